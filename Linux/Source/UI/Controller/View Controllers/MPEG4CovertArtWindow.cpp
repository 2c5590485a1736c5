/*
 * Edits one cover image for several storages at once. Filling the window reduces the storages to a
 * common cover, with placeholder pictures supplied for the none and several cases. Collecting
 * turns the user's result into a removal, a write or no change, then posts that the assets were
 * updated.
 */
#include "MPEG4CovertArtWindow.h"

#include "CMP4CoverArt.h"
#include "CMP4CoverArtMetadataItem.h"
#include "CMetadataValueStorage.h"

MPEG4CovertArtWindow::MPEG4CovertArtWindow(MetadataUIHelper& owner) :
        MetadataUIHelperImageWindow(owner, "coverArtWindowTitle")
{
    setObjectName("MPEG4CovertArtWindow");
    addImageRows();
    finishBuilding();
}

void MPEG4CovertArtWindow::setupUIWithMetadataValueProviders(const Storages& storages)
{
    TPtrArray<const CMetadataValueProvider*> providers;
    for (const CMetadataValueStorage* storage : storages)
        providers.add(storage);
    CMP4CoverArt common = CMP4CoverArtMetadataItem::sGetCommonCoverArt(providers, sGetNoImagePicture(),
                                                                        sGetMultipleImagesPicture());
    EShown shown = shownFor(storages, [](const CMetadataValueProvider& provider) {
        CMP4CoverArt coverArt = CMP4CoverArtMetadataItem::sGetCoverArt(provider);
        return SImage{coverArt.getImageType(), coverArt.getImageData()};
    });
    setupImage(shown, {common.getImageType(), common.getImageData()});
}

void MPEG4CovertArtWindow::collectUIToMetadataValueStorages(const Storages& storages)
{
    SImage image;
    ECollected collected = collectImage(image);
    // A failed collection leaves the storages as they were and posts nothing.
    if (collected == kCollectedFailed)
        return;
    if (collected == kCollectedNoImage) {
        // The removal posts the update itself, so returning here avoids a second post.
        removeForMetadataValueStorages(storages);
        return;
    }
    if (collected == kCollectedImage) {
        CMP4CoverArt coverArt(image.mFormat, image.mData);
        for (CMetadataValueStorage* storage : storages) {
            // Storages that already hold this cover are not written: of three storages with one
            // equal, two are set.
            if (!(CMP4CoverArtMetadataItem::sGetCoverArt(*storage) == coverArt))
                CMP4CoverArtMetadataItem::sSetCoverArt(coverArt, Storages(storage));
        }
    }
    sPostMediaAssetsUpdated(storages);
}

void MPEG4CovertArtWindow::removeForMetadataValueStorages(const Storages& storages)
{
    CMP4CoverArtMetadataItem::sRemoveCoverArt(storages);
    sPostMediaAssetsUpdated(storages);
}
