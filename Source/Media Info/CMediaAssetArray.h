// The array of assets passed between the database, the search engine, the sessions and the interface. It owns
// nothing unless made owning; an owning array deletes its assets when they are removed or when its last holder
// goes.
//
// The assets-updated event: class 'Cust', kind 'AsUp', object parameter 'MeAA' pointing at an array of the
// changed assets (and 'SECN' the sender, when one is given), sent at once on the caller's thread to every
// registered handler. The array lives only while the event is delivered.

#pragma once

#include "CArray.h"

class CMediaAsset;
class CMetadataValueStorage;

class CMediaAssetArray : public TPtrArray<CMediaAsset*> {
public:
    using MatchProc = bool (*)(const CMediaAsset* mediaAsset, void* userData);

    static constexpr OSType kAssetsUpdatedKind = 'AsUp';
    static constexpr OSType kAssetsParameter = 'MeAA';

    explicit CMediaAssetArray(bool ownsAssets = false);
    CMediaAssetArray(CMediaAsset* mediaAsset, bool ownsAssets);
    // The storages that are assets, in order.
    explicit CMediaAssetArray(const TPtrArray<CMetadataValueStorage*>& storages);

    // The assets in order, valid while the array does not change.
    CMediaAsset* const* getMediaAssets() const { return reinterpret_cast<CMediaAsset* const*>(getItemRefs()); }

    // A null procedure is a programming error.
    CMediaAsset* getFirstMatching(MatchProc matchProc, void* userData) const;
    // All assets for a null procedure.
    CMediaAssetArray getAllMatching(MatchProc matchProc, void* userData) const;

    static void sPostMediaAssetUpdated(const CMediaAsset* mediaAsset, const void* sender);
    // Nothing for an empty array.
    static void sPostMediaAssetsUpdated(const CMediaAssetArray& mediaAssets, const void* sender);
};
