/*
 * Keeps a search's text, ID and comment beside the assets its base collection holds, and turns
 * them into a dictionary and back. The dictionary constructor reads what getAsDictionary writes.
 */
#include "CMediaAssetRecentSearch.h"

#include "CDictionaryX.h"
#include "CString.h"
#include "CUUID.h"

namespace {

// Used for both reading and writing: after a change to one, dictionaries stored earlier read back
// as empty for that value.
const CString kUniqueIDKey("uniqueID");
const CString kSearchStringKey("searchString");
const CString kCommentKey("comment");

} // namespace

// Both constructors fill this by position. All the fields are strings, so reordering them would
// still compile but mix up the values.
struct CMediaAssetRecentSearchInternals {
    CString mUniqueID;
    CString mSearchString;
    CString mComment;
};

CMediaAssetRecentSearch::CMediaAssetRecentSearch(const CString& searchString) :
        CMediaAssetCollection(CDictionaryX(), false),
        mInternals(new CMediaAssetRecentSearchInternals{CUUID().getString(), searchString, CString()})
{
}

CMediaAssetRecentSearch::CMediaAssetRecentSearch(const CDictionaryX& dictionary, ResolverProc resolverProc,
        void* resolverUserData) :
        CMediaAssetCollection(dictionary, false, resolverProc, resolverUserData),
        mInternals(new CMediaAssetRecentSearchInternals{dictionary.getString(kUniqueIDKey, CString()),
                dictionary.getString(kSearchStringKey, CString()), dictionary.getString(kCommentKey, CString())})
{
}

CMediaAssetRecentSearch::~CMediaAssetRecentSearch()
{
    delete mInternals;
}

// The base makes the dictionary with the assets, then the three strings are added to it, even when
// empty.
CDictionaryX CMediaAssetRecentSearch::getAsDictionary(const CDocumentContext& documentContext) const
{
    CDictionaryX dictionary = CMediaAssetCollection::getAsDictionary(documentContext);
    dictionary.setString(kUniqueIDKey, mInternals->mUniqueID);
    dictionary.setString(kSearchStringKey, mInternals->mSearchString);
    dictionary.setString(kCommentKey, mInternals->mComment);
    return dictionary;
}

const CString& CMediaAssetRecentSearch::getUniqueID() const
{
    return mInternals->mUniqueID;
}

const CString& CMediaAssetRecentSearch::getSearchString() const
{
    return mInternals->mSearchString;
}

// Refers to the stored string: setComment changes what a holder sees, and deleting the search ends
// it.
const CString& CMediaAssetRecentSearch::getComment() const
{
    return mInternals->mComment;
}

void CMediaAssetRecentSearch::setComment(const CString& comment)
{
    mInternals->mComment = comment;
}

CString CMediaAssetRecentSearch::getDisplayName(bool withCount) const
{
    return sGetDisplayName(mInternals->mSearchString, withCount, getMediaAssetCount());
}
