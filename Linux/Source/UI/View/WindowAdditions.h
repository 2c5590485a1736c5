// Small modal dialogs, growing windows and the conveniences of tab widgets, group boxes, images and fonts.
// Main thread only.

#pragma once

#include "DrawContext.h"

#include <optional>
#include <vector>

class CData;
class QAbstractButton;
class QDialog;
class QFont;
class QGroupBox;
class QImage;
class QSize;
class QString;
class QTabWidget;
class QWidget;

namespace Host {
class CRasterImage;
}

namespace NSWindowControllerAdditions {

constexpr int kConfirmed = 0;
constexpr int kCancelled = 1;

// The button ends the dialog's modal run with 0 (OK) or 1 (Cancel).
void setOKButton(QDialog& dialog, QAbstractButton& button);
void setCancelButton(QDialog& dialog, QAbstractButton& button);
void confirmModal(QDialog& dialog);
void cancelModal(QDialog& dialog);
// Centres the dialog on its screen, runs it modally and answers its code; Escape and the close box give 1.
int runModalAndReturnClickedButtonTag(QDialog& dialog);

} // namespace NSWindowControllerAdditions

namespace NSWindowAdditions {

// Grows the window by the offset (shrinks for a negative one), its top edge in place; without autoresizing, its
// contents keep their frames.
void offsetHeight(QWidget& window, int offset, bool autoresizeSubviews, bool animate);
// The same in width, its right edge in place.
void offsetWidth(QWidget& window, int offset, bool autoresizeSubviews, bool animate);
// Replaces the window's contents by the view: with resizing, the window takes the view's size and the view fills
// it; without, the view keeps its frame.
void setContentTo(QWidget& window, QWidget* view, bool resize, bool animate);

} // namespace NSWindowAdditions

namespace NSTabViewAdditions {

int indexOfSelectedTab(const QTabWidget& tabView);
// A tab's identifier is its page's objectName.
QWidget* tabViewItemForIdentifier(const QTabWidget& tabView, const QString& identifier);
void removeTabViewItemWithIdentifier(QTabWidget& tabView, const QString& identifier);

} // namespace NSTabViewAdditions

namespace NSBoxAdditions {

// Every direct child widget of the box.
void setEnabled(QGroupBox& box, bool enabled);

} // namespace NSBoxAdditions

namespace NSImageAdditions {

// The caller releases it.
Host::CRasterImage* CGImageRef(const QImage& image);
QImage resizedImageWithSize(const QImage& image, const QSize& size);
// JPEG at full quality for "public.jpeg", PNG for "public.png", none for any other identifier.
std::optional<CData> dataForImageFormatUTI(const QImage& image, const QString& typeIdentifier);

} // namespace NSImageAdditions

namespace NSFontAdditions {

SDrawFont boldFont(const SDrawFont& font);
// An italic face when the family has one (Italic or Oblique); else the upright face slanted by 14 degrees.
SDrawFont italicFont(const SDrawFont& font);
bool hasItalicFace(const QString& family);

} // namespace NSFontAdditions
