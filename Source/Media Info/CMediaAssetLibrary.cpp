#include "CMediaAssetLibrary.h"

#include "Assertions.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CFolderX.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CString.h"
#include "CURLCFImplementation.h"

#include <atomic>

namespace {

const CString kNameKey("name");
const CString kLocationPathKey("locationPath");
const CString kLibraryNameKey("libraryName");
const CString kObjectIDKey("objectID");

CFolderX sGetFolderAtPath(const CString& path)
{
    return CFolderX(CURLCFImplementation(path, true, 0));
}

} // namespace

struct CMediaAssetLibraryInternals {
    CMediaAssetLibraryInternals(CMediaAssetLibrary* parent, const CDictionaryX& dictionary) :
            mParent(parent), mFolder(sGetFolderAtPath(dictionary.getString(kLocationPathKey, CString()))),
            mName(dictionary.getString(kNameKey, CString())) {}

    CMediaAssetLibrary* mParent;
    UInt32 mAvailability = 0;
    CFolderX mFolder;
    CString mName;
    std::atomic<UInt32> mNextAssetNumber{1};
};

CMediaAssetLibrary::CMediaAssetLibrary(CMediaAssetLibrary* parent, const CDictionaryX& dictionary, UInt32 mode) :
        CMediaAssetCollection(dictionary, true), mInternals(new CMediaAssetLibraryInternals(parent, dictionary))
{
    updateAvailability();
    setModified(false);
}

CMediaAssetLibrary::~CMediaAssetLibrary()
{
    delete mInternals;
}

void CMediaAssetLibrary::setModified(bool modified)
{
    CMediaAssetCollection::setModified(modified);
    if (mInternals->mParent != nullptr)
        mInternals->mParent->setModified(modified);
}

CMediaAssetLibrary* CMediaAssetLibrary::getParent() const
{
    return mInternals->mParent;
}

const CString& CMediaAssetLibrary::getName() const
{
    return mInternals->mName;
}

CString CMediaAssetLibrary::getDisplayName(bool withCount) const
{
    if (!withCount)
        return mInternals->mName;

    return mInternals->mName + CString(" (") + CString(getMediaAssets().getCount()) + CString(")");
}

const CFolderX& CMediaAssetLibrary::getFolder() const
{
    return mInternals->mFolder;
}

UInt32 CMediaAssetLibrary::getAvailability() const
{
    return mInternals->mAvailability;
}

void CMediaAssetLibrary::updateAvailability()
{
    mInternals->mAvailability = mInternals->mFolder.doesExist() ? 1 : 0;
}

UInt32 CMediaAssetLibrary::takeNextAssetNumber()
{
    return mInternals->mNextAssetNumber.fetch_add(1);
}

CDictionaryX CMediaAssetLibrary::getMediaAssetReference(const CMediaAsset* mediaAsset) const
{
    CDocumentContext documentContext;
    return getMediaAssetReference(mediaAsset, documentContext);
}

CDictionaryX CMediaAssetLibrary::getMediaAssetReference(const CMediaAsset* mediaAsset,
        const CDocumentContext& documentContext) const
{
    AssertNotNil(mediaAsset);

    CDictionaryX reference = documentContext.createDictionary();
    reference.setString(kLibraryNameKey, mInternals->mFolder.getName());
    reference.setUInt64(kObjectIDKey, mediaAsset->getNumber());
    return reference;
}
