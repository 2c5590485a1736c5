// The editors of pictures (ID3 attached picture, MP4 cover art): an image view that takes a dropped or pasted
// PNG or JPEG, and the storage format (item 0 JPEG, item 1 PNG). The view shows the objects' shared picture, the
// no-image picture when none has one, or the multiple-images picture when they differ; until the user puts an
// image in, confirming writes no stand-in: the no-image picture counts as no image, and with the multiple-images
// picture each object keeps its own image. Pictures are decoded only up to the image codec's size limit; one that
// cannot be decoded shows the no-image picture and is kept as it is unless the user changes it. An image that
// cannot be encoded writes nothing and says so in an alert.

#pragma once

#include "MetadataUIHelperEditorWindow.h"

#include "CData.h"

#include <QImage>
#include <QLabel>

#include <functional>
#include <optional>

class CImageX;
class CMetadataValueProvider;
class QComboBox;

class MetadataUIHelperImageView : public QLabel {
public:
    explicit MetadataUIHelperImageView(QWidget* parent = nullptr);

    const QImage& getImage() const { return mImage; }
    void setImage(const QImage& image);
    bool wasChangedByUser() const { return mWasChangedByUser; }
    void setChangedByUser(bool changed) { mWasChangedByUser = changed; }
    // A PNG or JPEG from the user; false, nothing changed, for other data.
    bool takeImageData(const QByteArray& bytes);

    // Decoded within the image codec's limit; null when the bytes are no PNG or JPEG, damaged or too large.
    static QImage sDecode(const QByteArray& bytes);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showScaled();

    QImage mImage;
    bool mWasChangedByUser = false;
};

class MetadataUIHelperImageWindow : public MetadataUIHelperEditorWindow {
public:
    // As NSImageAdditions::dataForImageFormatUTI; tests put in one that fails.
    using Encoder = std::function<std::optional<CData>(const QImage& image, const QString& typeIdentifier)>;
    static void sSetEncoder(Encoder encoder);

    MetadataUIHelperImageView* imageView() const { return mImageView; }
    QComboBox* imageStorageTypePopUpButton() const { return mImageStorageTypePopUpButton; }

    static const CImageX& sGetNoImagePicture();
    static const CImageX& sGetMultipleImagesPicture();

protected:
    enum EShown : UInt8 { kShownNoImage, kShownMultipleImages, kShownImage };
    struct SImage {
        UInt32 mFormat = 0;
        CData mData;
    };
    // What a confirm writes: nothing anywhere (encoding failed, already told), no image, each object's own, or one.
    enum ECollected : UInt8 { kCollectedFailed, kCollectedNoImage, kCollectedOwnImages, kCollectedImage };

    MetadataUIHelperImageWindow(MetadataUIHelper& owner, const char* titleKey);
    // Built before the image rows.
    void addImageRows();

    // What the view shows for the objects' images: none has one, all the same, or they differ.
    static EShown shownFor(const Storages& storages, const std::function<SImage(const CMetadataValueProvider&)>& imageOf);
    void setupImage(EShown shown, const SImage& image);
    ECollected collectImage(SImage& outImage);

private:
    MetadataUIHelperImageView* mImageView = nullptr;
    QComboBox* mImageStorageTypePopUpButton = nullptr;
    EShown mShown = kShownNoImage;
    SImage mShownImage;
    bool mShownImageDecodes = false;
};
