/*
 * Runs small modal dialogs, resizes windows or swaps their contents, and adds lookups and
 * conversions for tabs, boxes, images and fonts. The modal functions share one property on the
 * dialog: the run presets it to cancelled, confirmModal and cancelModal overwrite it before
 * closing, and the run reads it back once exec() returns. The image functions first convert to a
 * fixed pixel layout, so that the bytes match the format constant passed along with them.
 */
#include "WindowAdditions.h"

#include "CData.h"
#include "CImageCodec.h"
#include "CRasterImage.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <QTabWidget>

#include <cmath>

namespace {

// The code has a property of its own because QDialog's result codes run the other way: Accepted is
// 1 and Rejected 0, while kConfirmed is 0 and kCancelled 1.
constexpr const char* kModalCodeProperty = "modalCode";

// Without autoresizing the layout is held off while the window's size changes.
void sResize(QWidget& window, const QRect& frame, bool autoresizeSubviews)
{
    QLayout* layout = window.layout();
    bool holdsOff = !autoresizeSubviews && (layout != nullptr);
    // A window without a layout has nothing to hold off and simply takes the new frame.
    if (holdsOff)
        layout->setEnabled(false);
    window.setGeometry(frame);
    if (holdsOff)
        layout->setEnabled(true);
}

CBitmap sBitmap(const QImage& image)
{
    QImage pixels = image.convertToFormat(QImage::Format_RGBA8888);
    CData data(pixels.constBits(), (UInt32) pixels.sizeInBytes());
    // The stride is that of the converted copy; the source image may have another depth and so
    // another row length.
    return CBitmap(TSize<SInt32>(pixels.width(), pixels.height()), kPixelFormatRGBA8888, data,
            (UInt32) pixels.bytesPerLine());
}

} // namespace

// Modal dialogs

void NSWindowControllerAdditions::confirmModal(QDialog& dialog)
{
    // Stored before accept(), so that slots on the dialog's accepted and finished signals already
    // see the new code.
    dialog.setProperty(kModalCodeProperty, kConfirmed);
    dialog.accept();
}

void NSWindowControllerAdditions::cancelModal(QDialog& dialog)
{
    dialog.setProperty(kModalCodeProperty, kCancelled);
    dialog.reject();
}

void NSWindowControllerAdditions::setOKButton(QDialog& dialog, QAbstractButton& button)
{
    // The dialog is the connection's context object, so the connection ends with it and the
    // captured reference is never used after its destruction.
    QObject::connect(&button, &QAbstractButton::clicked, &dialog, [&dialog] { confirmModal(dialog); });
}

void NSWindowControllerAdditions::setCancelButton(QDialog& dialog, QAbstractButton& button)
{
    QObject::connect(&button, &QAbstractButton::clicked, &dialog, [&dialog] { cancelModal(dialog); });
}

// A dialog closed by a plain accept() or reject() keeps the preset 1, so an OK button has to go
// through confirmModal to be reported as 0.
int NSWindowControllerAdditions::runModalAndReturnClickedButtonTag(QDialog& dialog)
{
    // Ended any other way (Escape, the close box) the dialog was cancelled.
    dialog.setProperty(kModalCodeProperty, kCancelled);
    if (QScreen* screen = dialog.screen()) {
        QRect frame = dialog.geometry();
        // moveCenter() keeps the size; the available geometry leaves out panels and docks, so the
        // centre is that of the free area.
        frame.moveCenter(screen->availableGeometry().center());
        dialog.setGeometry(frame);
    }
    dialog.exec();
    dialog.hide();

    return dialog.property(kModalCodeProperty).toInt();
}

// Windows

void NSWindowAdditions::offsetHeight(QWidget& window, int offset, bool autoresizeSubviews, bool animate)
{
    QRect frame = window.geometry();
    frame.setHeight(frame.height() + offset);
    sResize(window, frame, autoresizeSubviews);
}

void NSWindowAdditions::offsetWidth(QWidget& window, int offset, bool autoresizeSubviews, bool animate)
{
    QRect frame = window.geometry();
    // setLeft() moves the left edge alone and so changes the width: left 100, width 400 and offset
    // 50 give left 50, width 450.
    frame.setLeft(frame.left() - offset);
    sResize(window, frame, autoresizeSubviews);
}

void NSWindowAdditions::setContentTo(QWidget& window, QWidget* view, bool resize, bool animate)
{
    // The view must not be a direct child of the window yet, or it would be hidden and deleted
    // with the old contents.
    for (QWidget* child : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // The window's own background stays behind whatever it shows.
        if (child->objectName() == QLatin1String("colorView"))
            continue;
        child->hide();
        // Deletion waits for the event loop, so a slot of an old child may itself trigger the swap
        // and still return into a live object.
        child->deleteLater();
    }
    if (resize) {
        QRect frame = window.geometry();
        frame.setSize(view->size());
        window.setGeometry(frame);
        view->setGeometry(window.rect());
    }
    // The window becomes the view's owner here. setParent() also hides the view, even one that was
    // visible, so show() has to follow.
    view->setParent(&window);
    view->show();
}

// Tabs, boxes

int NSTabViewAdditions::indexOfSelectedTab(const QTabWidget& tabView)
{
    return tabView.currentIndex();
}

// Gives the first page with a matching objectName, so a duplicate further right is not found; null
// when none matches.
QWidget* NSTabViewAdditions::tabViewItemForIdentifier(const QTabWidget& tabView, const QString& identifier)
{
    for (int i = 0; i < tabView.count(); i++) {
        if (tabView.widget(i)->objectName() == identifier)
            return tabView.widget(i);
    }
    return nullptr;
}

void NSTabViewAdditions::removeTabViewItemWithIdentifier(QTabWidget& tabView, const QString& identifier)
{
    if (QWidget* page = tabViewItemForIdentifier(tabView, identifier))
        tabView.removeTab(tabView.indexOf(page));
}

void NSBoxAdditions::setEnabled(QGroupBox& box, bool enabled)
{
    // Direct children are enough, since Qt disables nested widgets along with their parent. The
    // box's own enabled state is left as it is.
    for (QWidget* child : box.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        child->setEnabled(enabled);
}

// Images, fonts

Host::CRasterImage* NSImageAdditions::CGImageRef(const QImage& image)
{
    QImage pixels = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    return Host::CRasterImage::createCopying(pixels.constBits(), pixels.width(), pixels.height(),
            (int) pixels.bytesPerLine(), Host::kPixelLayoutRGBA8888Premultiplied);
}

QImage NSImageAdditions::resizedImageWithSize(const QImage& image, const QSize& size)
{
    QImage resized(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the image is blended over them, so they are cleared
    // first. The drawing below stretches the image to the size without keeping its proportions.
    resized.fill(Qt::transparent);
    QPainter painter(&resized);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), size), image);
    return resized;
}

std::optional<CData> NSImageAdditions::dataForImageFormatUTI(const QImage& image, const QString& typeIdentifier)
{
    TOptional<CData> data;
    // The identifiers are compared exactly, case included.
    if (typeIdentifier == QLatin1String("public.jpeg"))
        data = CImageCodec::encodeJPEG(sBitmap(image), 1.0F);
    else if (typeIdentifier == QLatin1String("public.png"))
        data = CImageCodec::encodePNG(sBitmap(image));

    return data.hasValue() ? std::optional<CData>(*data) : std::nullopt;
}

SDrawFont NSFontAdditions::boldFont(const SDrawFont& font)
{
    SDrawFont bold = font;
    bold.mIsBold = true;
    return bold;
}

bool NSFontAdditions::hasItalicFace(const QString& family)
{
    // A part of the style name is enough, so "Bold Italic" counts too. A family with no known
    // styles gives false, and italicFont then slants it.
    for (const QString& style : QFontDatabase::styles(family)) {
        if (style.contains(QLatin1String("Italic"), Qt::CaseInsensitive) ||
                style.contains(QLatin1String("Oblique"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

SDrawFont NSFontAdditions::italicFont(const SDrawFont& font)
{
    // A font that is already italic or slanted comes back unchanged, so a repeated call does not
    // add an italic face to a slant.
    if (font.mIsItalic || (font.mShear != 0.0))
        return font;
    // The shear is the tangent of the slant: 14 degrees give about 0.249, a sideways shift of a
    // quarter of the height.
    SDrawFont italic = font;
    if (hasItalicFace(QString::fromStdString(font.mFamily)))
        italic.mIsItalic = true;
    else
        italic.mShear = std::tan(14.0 * M_PI / 180.0);
    return italic;
}
