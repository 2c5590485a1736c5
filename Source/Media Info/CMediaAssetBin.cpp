/*
 * Keeps an ID, a name and a comment beside a list of assets owned elsewhere, and stores all of
 * them in one dictionary. The base does the work on the list, while this class adds its three
 * strings to what the base reads and writes.
 */
#include "CMediaAssetBin.h"

#include "CDictionaryX.h"
#include "CString.h"
#include "CUUID.h"

namespace {

const CString kUniqueIDKey("uniqueID");
const CString kNameKey("name");
const CString kCommentKey("comment");

} // namespace

struct CMediaAssetBinInternals {
    CString mUniqueID;
    CString mName;
    CString mComment;
};

CMediaAssetBin::CMediaAssetBin(const CString& name) :
        CMediaAssetCollection(CDictionaryX(), false),
        mInternals(new CMediaAssetBinInternals{CUUID().getString(), name, CString()})
{
}

// The base resolves the references during construction, so whatever the resolver searches must be
// ready before a bin is read.
CMediaAssetBin::CMediaAssetBin(const CDictionaryX& dictionary, ResolverProc resolverProc, void* resolverUserData) :
        CMediaAssetCollection(dictionary, false, resolverProc, resolverUserData),
        mInternals(new CMediaAssetBinInternals{dictionary.getString(kUniqueIDKey, CString()),
                dictionary.getString(kNameKey, CString()), dictionary.getString(kCommentKey, CString())})
{
}

CMediaAssetBin::~CMediaAssetBin()
{
    delete mInternals;
}

CDictionaryX CMediaAssetBin::getAsDictionary(const CDocumentContext& documentContext) const
{
    CDictionaryX dictionary = CMediaAssetCollection::getAsDictionary(documentContext);
    // The three strings are written even when empty, unlike the asset list, which the base leaves
    // out when there is none.
    dictionary.setString(kUniqueIDKey, mInternals->mUniqueID);
    dictionary.setString(kNameKey, mInternals->mName);
    dictionary.setString(kCommentKey, mInternals->mComment);
    return dictionary;
}

const CString& CMediaAssetBin::getUniqueID() const
{
    return mInternals->mUniqueID;
}

const CString& CMediaAssetBin::getName() const
{
    return mInternals->mName;
}

void CMediaAssetBin::setName(const CString& name)
{
    mInternals->mName = name;
}

const CString& CMediaAssetBin::getComment() const
{
    return mInternals->mComment;
}

void CMediaAssetBin::setComment(const CString& comment)
{
    mInternals->mComment = comment;
}

// A bin named Kicks with 3 entries gives "Kicks (3)" with the count, else "Kicks".
CString CMediaAssetBin::getDisplayName(bool withCount) const
{
    return sGetDisplayName(mInternals->mName, withCount, getMediaAssetCount());
}
