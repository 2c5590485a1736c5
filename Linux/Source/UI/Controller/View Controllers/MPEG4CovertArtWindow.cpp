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
    bool noneHas = true;
    bool allSame = true;
    TOptional<CMP4CoverArt> first;
    for (const CMetadataValueStorage* storage : storages) {
        providers.add(storage);
        CMP4CoverArt coverArt = CMP4CoverArtMetadataItem::sGetCoverArt(*storage);
        noneHas = noneHas && coverArt.getImageData().isEmpty();
        if (!first.hasValue())
            first = coverArt;
        allSame = allSame && (coverArt == *first);
    }
    CMP4CoverArt common = CMP4CoverArtMetadataItem::sGetCommonCoverArt(providers, sGetNoImagePicture(),
                                                                        sGetMultipleImagesPicture());
    setupImage(noneHas ? kShownNoImage : (allSame ? kShownImage : kShownMultipleImages),
               {common.getImageType(), common.getImageData()});
}

void MPEG4CovertArtWindow::collectUIToMetadataValueStorages(const Storages& storages)
{
    SImage image;
    ECollected collected = collectImage(image);
    if (collected == kCollectedFailed)
        return;
    if (collected == kCollectedNoImage) {
        removeForMetadataValueStorages(storages);
        return;
    }
    if (collected == kCollectedImage) {
        CMP4CoverArt coverArt(image.mFormat, image.mData);
        for (CMetadataValueStorage* storage : storages) {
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
