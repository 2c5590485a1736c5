#include "ID3AttachedPictureWindow.h"

#include "CID3TagAttachedPicture.h"
#include "CImageX.h"
#include "CMetadataValueStorage.h"
#include "ID3ValueTables.h"
#include "StringsTable.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

namespace {

// Compares everything the window can edit, so that an unchanged picture is not written again.
bool sSamePicture(const CID3TagAttachedPicture& picture, const CID3TagAttachedPicture& other)
{
    return (picture.getImageFormat() == other.getImageFormat()) && (picture.getImageData() == other.getImageData()) && (picture.getPictureType() == other.getPictureType()) &&
            picture.getDescription().equals(other.getDescription(), 0);
}

} // namespace

ID3AttachedPictureWindow::ID3AttachedPictureWindow(MetadataUIHelper& owner) :
        MetadataUIHelperImageWindow(owner, "attachedPictureWindowTitle"), mPictureTypePopUpButton(new QComboBox())
{
    setObjectName("ID3AttachedPictureWindow");
    mPictureTypePopUpButton->setObjectName("pictureTypePopUpButton");
    // The entries are added in table order, and collecting uses the index of the chosen entry
    // directly as the picture type.
    for (const CString* name : sGetID3PictureTypeNames())
        mPictureTypePopUpButton->addItem(sQString(*name));
    getForm().addRow(sQString(StringsTable::getLocalizedString(CString("MetadataUIHelper"),
                                                               CString("pictureTypeLabel"))),
                     mPictureTypePopUpButton);
    addImageRows();
    mDescriptionTextField = addTextField("descriptionTextField", "descriptionLabel");
    finishBuilding();
}

void ID3AttachedPictureWindow::setupUIWithMetadataValueProviders(const Storages& storages)
{
    CID3TagAttachedPicture common = CID3TagAttachedPicture::sGetCommonPicture(storages, sGetNoImagePicture(),
            sGetMultipleImagesPicture(), sGetMultipleValuesText());
    // Only format and data are handed over for the comparison, so objects with equal images but
    // different types or descriptions still count as having the same image.
    EShown shown = shownFor(storages, [](const CMetadataValueProvider& provider) {
        CID3TagAttachedPicture picture = CID3TagAttachedPicture::sGetFromMetadataValueProvider(provider);
        return SImage{picture.getImageFormat(), picture.getImageData()};
    });
    bool noneHas = shown == kShownNoImage;
    setupImage(shown, {common.getImageFormat(), common.getImageData()});
    mShownPictureType = noneHas ? 0 : (int) common.getPictureType();
    mPictureTypePopUpButton->setCurrentIndex((mShownPictureType < mPictureTypePopUpButton->count()) ?
                                                     mShownPictureType : 0);
    sSetText(*mDescriptionTextField, noneHas ? CString::mEmpty : common.getDescription());
}

void ID3AttachedPictureWindow::collectUIToMetadataValueStorages(const Storages& storages)
{
    SImage image;
    ECollected collected = collectImage(image);
    // A failed collection leaves before anything is stored or announced.
    if (collected == kCollectedFailed)
        return;
    // The removal method posts the update itself, hence the return without a second one.
    if (collected == kCollectedNoImage) {
        removeForMetadataValueStorages(storages);
        return;
    }
    int pictureType = mPictureTypePopUpButton->currentIndex();
    bool typeChanged = pictureType != mShownPictureType;
    for (CMetadataValueStorage* storage : storages) {
        CID3TagAttachedPicture own = CID3TagAttachedPicture::sGetFromMetadataValueProvider(*storage);
        // With differing pictures shown, an object without one stays without.
        if ((collected == kCollectedOwnImages) && own.isEmpty())
            continue;
        const bool keepsImage = collected == kCollectedOwnImages;
        // Each part is settled separately. With differing images shown, the object keeps its own
        // image. Its type is kept too unless the user chose another entry: objects of types 3 and
        // 6 stay so if the menu is untouched, and both become 4 if 4 is newly chosen. An object
        // without a picture takes the menu's type.
        CID3TagAttachedPicture picture(keepsImage ? own.getImageFormat() : image.mFormat,
                                       keepsImage ? own.getImageData() : image.mData,
                                       (typeChanged || own.isEmpty()) ? (UInt32) pictureType : own.getPictureType(),
                                       sTextOrOwn(*mDescriptionTextField, own.getDescription()));
        // Stored through a list of just this object, as each one may get a different picture.
        if (!sSamePicture(picture, own))
            picture.setInMetadataValueStorages(Storages(storage));
    }
    sPostMediaAssetsUpdated(storages);
}

void ID3AttachedPictureWindow::removeForMetadataValueStorages(const Storages& storages)
{
    CID3TagAttachedPicture::sRemoveFromMetadataValueStorages(storages);
    sPostMediaAssetsUpdated(storages);
}
