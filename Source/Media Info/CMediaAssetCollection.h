// The base of every grouping of media assets: a metadata object with an ordered list of assets, a flag telling
// whether it owns them (a library does, and deletes them with itself) and a modified flag, from which the
// database knows that it must save. Adding an asset that is already held keeps one entry.

#pragma once

#include "CMetadataObject.h"

class CMediaAsset;
class CMediaAssetArray;
struct CMediaAssetCollectionInternals;

class CMediaAssetCollection : public CMetadataObject {
public:
    // The values of the dictionary's "metadataMapInfo" (older: "metaData"); not modified afterwards.
    CMediaAssetCollection(const CDictionaryX& dictionary, bool ownsAssets);
    CMediaAssetCollection(const CMediaAssetCollection&) = delete;
    ~CMediaAssetCollection() override;

    bool isModified() const;
    virtual void setModified(bool modified);
    // Appends unless held already, then marks the collection modified.
    virtual void addMediaAsset(CMediaAsset* mediaAsset);
    // Removes it (deleting it when owning; nothing when absent), then marks the collection modified.
    virtual void removeMediaAsset(CMediaAsset* mediaAsset);

    bool ownsMediaAssets() const;
    bool containsMediaAsset(const CMediaAsset* mediaAsset) const;
    // The same assets, owned by nobody.
    CMediaAssetArray getMediaAssets() const;

private:
    CMediaAssetCollectionInternals* mInternals;
};
