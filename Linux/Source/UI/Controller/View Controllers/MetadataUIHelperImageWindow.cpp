/*
 * Takes PNG or JPEG bytes into a view, decodes them under a size cap, and works out from the
 * view's state what a confirm should write. Drop and paste both run through sImageBytes and
 * takeImageData, which sets the changed flag only for data that decodes. setupImage has to run
 * before collectImage: it records the case shown, the shared picture and whether that decoded, and
 * clears the flag. collectImage decides from these and the format pop-up, encoding through the
 * replaceable function held by sEncoder.
 */
#include "MetadataUIHelperImageWindow.h"

#include "CImageCodec.h"
#include "CImageX.h"
#include "CMetadataValueStorage.h"
#include "NSAlertAdditions.h"
#include "Resources.h"
#include "StringsTable.h"
#include "WindowAdditions.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFormLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QMimeData>

namespace {

constexpr int kImageSide = 180;

// Returns a reference to the one stored encoder, so that sSetEncoder can assign through it and
// collectImage sees the replacement.
MetadataUIHelperImageWindow::Encoder& sEncoder()
{
    static MetadataUIHelperImageWindow::Encoder sTheEncoder = NSImageAdditions::dataForImageFormatUTI;
    return sTheEncoder;
}

CImageX sResourcePicture(const char* name)
{
    SError error;
    std::string path = Resources::getPath(std::string("Images/") + name, &error);
    QFile file(QString::fromStdString(path));
    // A picture that is not found or cannot be opened ends up with empty data; sDecode then gives
    // a null image and the view stays blank.
    QByteArray bytes = (!path.empty() && file.open(QIODevice::ReadOnly)) ? file.readAll() : QByteArray();
    // The type follows the extension: both are PNG files.
    return CImageX(CData(bytes.constData(), (UInt32) bytes.size()), CImageX::kImageTypePNG);
}

QByteArray sBytes(const CData& data)
{
    return QByteArray(static_cast<const char*>(data.getBytePtr()), (qsizetype) data.getSize());
}

bool sIsPNGOrJPEG(const QByteArray& format)
{
    return (format == "png") || (format == "jpeg") || (format == "jpg");
}

// The first PNG or JPEG of a drop or paste: image bytes, else a local file of those types.
std::optional<QByteArray> sImageBytes(const QMimeData& data)
{
    for (const char* type : {"image/png", "image/jpeg"}) {
        if (data.hasFormat(type))
            return data.data(type);
    }
    // The first local file that opens is returned whatever its type; sDecode later refuses content
    // that is not PNG or JPEG.
    for (const QUrl& url : data.urls()) {
        QFile file(url.toLocalFile());
        if (url.isLocalFile() && file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
    return std::nullopt;
}

} // namespace

MetadataUIHelperImageView::MetadataUIHelperImageView(QWidget* parent) : QLabel(parent)
{
    setObjectName("imageView");
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::StyledPanel);
    setMinimumSize(kImageSide, kImageSide);
}

void MetadataUIHelperImageView::setImage(const QImage& image)
{
    mImage = image;
    showScaled();
}

void MetadataUIHelperImageView::showScaled()
{
    if (mImage.isNull()) {
        setPixmap(QPixmap());
        return;
    }
    // Bounding the room by the image's own size means a picture is shrunk but never enlarged. In a
    // room of 176 by 176, a 400 by 200 image is drawn at 176 by 88, while a 100 by 50 image keeps
    // its size.
    QSize room = contentsRect().size().boundedTo(mImage.size());
    setPixmap(QPixmap::fromImage(mImage.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

QImage MetadataUIHelperImageView::sDecode(const QByteArray& bytes)
{
    QBuffer buffer;
    // The buffer is declared before the reader, so it outlives the reader that points to it.
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    QSize size = reader.size();
    // The size comes from the reader before any pixels are decoded, so an oversized picture is
    // turned down without allocating its bitmap. Four bytes are counted per pixel: 1000 by 1000
    // counts as 4,000,000. The 64-bit casts keep the product from overflowing int.
    if (!sIsPNGOrJPEG(reader.format()) || !size.isValid() ||
        ((UInt64) size.width() * (UInt64) size.height() * 4 > CImageCodec::kMaximumDecodedBytes))
        return {};
    QImage image;
    return reader.read(&image) ? image : QImage();
}

bool MetadataUIHelperImageView::takeImageData(const QByteArray& bytes)
{
    QImage image = sDecode(bytes);
    if (image.isNull())
        return false;
    // Set only once the bytes have decoded, so refused data leaves both the picture and the flag
    // as they were. setImage does not touch the flag, because setupImage uses it for pictures the
    // user did not choose.
    mWasChangedByUser = true;
    setImage(image);
    return true;
}

void MetadataUIHelperImageView::dragEnterEvent(QDragEnterEvent* event)
{
    // This only lets the drag hover as a possible drop; the bytes are read and judged in
    // dropEvent.
    if (event->mimeData()->hasImage() || event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MetadataUIHelperImageView::dropEvent(QDropEvent* event)
{
    std::optional<QByteArray> bytes = sImageBytes(*event->mimeData());
    if (bytes && takeImageData(*bytes))
        event->acceptProposedAction();
}

void MetadataUIHelperImageView::keyPressEvent(QKeyEvent* event)
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // A paste is consumed here even when the clipboard holds no usable picture; other keys go on
    // to QLabel.
    if (event->matches(QKeySequence::Paste) && (data != nullptr)) {
        std::optional<QByteArray> bytes = sImageBytes(*data);
        if (bytes)
            takeImageData(*bytes);
        return;
    }
    QLabel::keyPressEvent(event);
}

void MetadataUIHelperImageView::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // Scaling starts again from the full-size mImage, so repeated resizing does not degrade the
    // picture, and getImage still hands the encoder the full resolution.
    showScaled();
}

void MetadataUIHelperImageWindow::sSetEncoder(Encoder encoder)
{
    // An empty function puts the default back, so sEncoder can be called without a check.
    sEncoder() = encoder ? std::move(encoder) : Encoder(NSImageAdditions::dataForImageFormatUTI);
}

const CImageX& MetadataUIHelperImageWindow::sGetNoImagePicture()
{
    static const CImageX sPicture = sResourcePicture("NoImage.png");
    return sPicture;
}

const CImageX& MetadataUIHelperImageWindow::sGetMultipleImagesPicture()
{
    static const CImageX sPicture = sResourcePicture("MultipleImages.png");
    return sPicture;
}

MetadataUIHelperImageWindow::MetadataUIHelperImageWindow(MetadataUIHelper& owner, const char* titleKey) :
        MetadataUIHelperEditorWindow(owner, titleKey)
{
}

void MetadataUIHelperImageWindow::addImageRows()
{
    mImageView = new MetadataUIHelperImageView();
    getForm().addRow(QString(), mImageView);
    mImageStorageTypePopUpButton = new QComboBox();
    mImageStorageTypePopUpButton->setObjectName("imageStorageTypePopUpButton");
    // The order matters: setupImage and collectImage both treat index 0 as JPEG and index 1 as
    // PNG.
    mImageStorageTypePopUpButton->addItems({"JPEG", "PNG"});
    getForm().addRow(sQString(StringsTable::getLocalizedString(CString("MetadataUIHelper"),
                                                               CString("imageStorageTypeLabel"))),
                     mImageStorageTypePopUpButton);
}

// Compares each image with the first by format and bytes. An object without an image beside one
// that has one gives kShownMultipleImages. When none has an image they are also all the same, so
// noneHas is tested first; an empty list ends there too.
MetadataUIHelperImageWindow::EShown MetadataUIHelperImageWindow::shownFor(
        const Storages& storages, const std::function<SImage(const CMetadataValueProvider&)>& imageOf)
{
    bool noneHas = true;
    bool allSame = true;
    std::optional<SImage> first;
    for (const CMetadataValueStorage* storage : storages) {
        SImage image = imageOf(*storage);
        noneHas = noneHas && (image.mFormat == 0) && image.mData.isEmpty();
        if (!first)
            first = image;
        allSame = allSame && (image.mFormat == first->mFormat) && (image.mData == first->mData);
    }
    return noneHas ? kShownNoImage : (allSame ? kShownImage : kShownMultipleImages);
}

void MetadataUIHelperImageWindow::setupImage(EShown shown, const SImage& image)
{
    mShown = shown;
    mShownImage = image;
    const CImageX* standIn = (shown == kShownNoImage) ? &sGetNoImagePicture() :
            (shown == kShownMultipleImages) ? &sGetMultipleImagesPicture() : nullptr;
    QImage decoded = MetadataUIHelperImageView::sDecode(sBytes((standIn != nullptr) ? standIn->getData() : image.mData));
    // Recorded before the fallback below replaces the picture, so that collectImage does not
    // encode the no-image picture in place of stored data that failed to decode.
    mShownImageDecodes = !decoded.isNull();
    mImageView->setImage(decoded.isNull() ? MetadataUIHelperImageView::sDecode(sBytes(sGetNoImagePicture().getData())) :
                                            decoded);
    // Clears what an earlier use of the window may have left, since the flag otherwise stays set
    // after a drop or paste.
    mImageView->setChangedByUser(false);
    UInt32 format = (standIn != nullptr) ? standIn->getType() : image.mFormat;
    // Any format other than JPEG selects PNG.
    mImageStorageTypePopUpButton->setCurrentIndex((format == CImageX::kImageTypeJPEG) ? 0 : 1);
}

// The untouched cases are settled first, and outImage is filled only when the result is
// kCollectedImage.
MetadataUIHelperImageWindow::ECollected MetadataUIHelperImageWindow::collectImage(SImage& outImage)
{
    int storage = mImageStorageTypePopUpButton->currentIndex();
    // A combo box with nothing selected has index -1, which counts as no image.
    if ((storage != 0) && (storage != 1))
        return kCollectedNoImage;
    UInt32 format = (storage == 0) ? CImageX::kImageTypeJPEG : CImageX::kImageTypePNG;
    bool changed = mImageView->wasChangedByUser();
    if (!changed && (mShown == kShownNoImage))
        return kCollectedNoImage;
    // Changing only the format pop-up does not convert differing images; each object keeps its own
    // bytes.
    if (!changed && (mShown == kShownMultipleImages))
        return kCollectedOwnImages;
    // An untouched picture in its own format goes back byte for byte, without recompression. A
    // shared JPEG left at index 0 returns as stored; switched to index 1 it is encoded as PNG from
    // the decoded image.
    if (!changed && (format == mShownImage.mFormat)) {
        outImage = mShownImage;
        return kCollectedImage;
    }
    if (changed && mImageView->getImage().isNull())
        return kCollectedNoImage;

    // A stored picture that could not be decoded has nothing to re-encode: that fails too.
    std::optional<CData> encoded = (changed || mShownImageDecodes) ?
            sEncoder()(mImageView->getImage(), (storage == 0) ? "public.jpeg" : "public.png") :
            std::nullopt;
    if (!encoded || encoded->isEmpty()) {
        NSAlertAdditions::showAppModalAlertStyleAndReturnButtonClickedIndexWithStringsTable(
                SAlertRequest::kStyleWarning, CString("MetadataUIHelper"), std::string(),
                CString("imageEncodingFailedMessageText"), CString("imageEncodingFailedInfoText"),
                CString("imageEncodingFailedButtonTitles"), TOptional<CString>(), {}, nullptr);
        return kCollectedFailed;
    }
    outImage = {format, *encoded};
    return kCollectedImage;
}
