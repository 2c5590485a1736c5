/*
 * Builds and filters lists of media assets and announces changed assets to the rest of the
 * program. A filter passes each asset to the caller's procedure along with a pointer that only the
 * procedure understands, and collects matches in a new array that does not own them. The notice
 * for one asset wraps it in an array and goes through the notice for many, which sends the event.
 */
#include "CMediaAssetArray.h"

#include "Assertions.h"
#include "CEvent.h"
#include "CMediaAsset.h"

CMediaAssetArray::CMediaAssetArray(bool ownsAssets) : TPtrArray<CMediaAsset*>(ownsAssets)
{
}

CMediaAssetArray::CMediaAssetArray(CMediaAsset* mediaAsset, bool ownsAssets) :
        TPtrArray<CMediaAsset*>(mediaAsset, ownsAssets)
{
}

// The type code says which storages are assets; the cast checks it, since any class may answer any code.
CMediaAssetArray::CMediaAssetArray(const TPtrArray<CMetadataValueStorage*>& storages)
{
    for (CMetadataValueStorage* storage : storages)
        if (storage->getTypeID() == 'MeAs') {
            auto* mediaAsset = dynamic_cast<CMediaAsset*>(storage);
            if (mediaAsset != nullptr)
                add(mediaAsset);
        }
}

CMediaAsset* CMediaAssetArray::getFirstMatching(MatchProc matchProc, void* userData) const
{
    AssertNotNil(matchProc);

    for (CMediaAsset* mediaAsset : *this)
        if (matchProc(mediaAsset, userData))
            return mediaAsset;

    return nullptr;
}

CMediaAssetArray CMediaAssetArray::getAllMatching(MatchProc matchProc, void* userData) const
{
    CMediaAssetArray matching;
    for (CMediaAsset* mediaAsset : *this)
        if ((matchProc == nullptr) || matchProc(mediaAsset, userData))
            matching.add(mediaAsset);

    return matching;
}

void CMediaAssetArray::sPostMediaAssetUpdated(const CMediaAsset* mediaAsset, const void* sender)
{
    // The temporary array must not own the asset, or the asset would be deleted with it once the
    // event was delivered.
    sPostMediaAssetsUpdated(CMediaAssetArray(const_cast<CMediaAsset*>(mediaAsset), false), sender);
}

void CMediaAssetArray::sPostMediaAssetsUpdated(const CMediaAssetArray& mediaAssets, const void* sender)
{
    if (mediaAssets.isEmpty())
        return;

    CEvent event(CEvent::kClassCustom, kAssetsUpdatedKind);
    event.setObjectParameter(kAssetsParameter, &mediaAssets);
    event.sendToRegisteredHandlers(sender);
}
