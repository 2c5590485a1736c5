#include "CMediaAssetCollection.h"

#include "Assertions.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CString.h"

#include <unordered_set>

namespace {

const CString& sLegacyKey()
{
    static const CString sKey("metaData");
    return sKey;
}

} // namespace

struct CMediaAssetCollectionInternals {
    explicit CMediaAssetCollectionInternals(bool ownsAssets) : mOwnsAssets(ownsAssets), mAssets(ownsAssets) {}

    bool mOwnsAssets;
    bool mModified = false;
    CMediaAssetArray mAssets;
    // Membership without a scan: a library adds up to millions of assets.
    std::unordered_set<const CMediaAsset*> mMembers;
};

CMediaAssetCollection::CMediaAssetCollection(const CDictionaryX& dictionary, bool ownsAssets) :
        CMetadataObject(dictionary, sLegacyKey(), CString()), mInternals(new CMediaAssetCollectionInternals(ownsAssets))
{
}

CMediaAssetCollection::~CMediaAssetCollection()
{
    delete mInternals;
}

bool CMediaAssetCollection::isModified() const
{
    return mInternals->mModified;
}

void CMediaAssetCollection::setModified(bool modified)
{
    mInternals->mModified = modified;
}

void CMediaAssetCollection::addMediaAsset(CMediaAsset* mediaAsset)
{
    AssertNotNil(mediaAsset);

    if (mInternals->mMembers.insert(mediaAsset).second)
        mInternals->mAssets.add(mediaAsset);
    setModified(true);
}

void CMediaAssetCollection::removeMediaAsset(CMediaAsset* mediaAsset)
{
    AssertNotNil(mediaAsset);

    if (mInternals->mMembers.erase(mediaAsset) != 0)
        mInternals->mAssets.remove(mediaAsset);
    setModified(true);
}

bool CMediaAssetCollection::ownsMediaAssets() const
{
    return mInternals->mOwnsAssets;
}

bool CMediaAssetCollection::containsMediaAsset(const CMediaAsset* mediaAsset) const
{
    return mInternals->mMembers.count(mediaAsset) != 0;
}

CMediaAssetArray CMediaAssetCollection::getMediaAssets() const
{
    CMediaAssetArray assets;
    assets.addFrom(mInternals->mAssets);
    return assets;
}
