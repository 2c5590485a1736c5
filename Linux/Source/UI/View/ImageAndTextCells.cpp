/*
 * Draws list cells made of one line of text with an optional icon or buttons, tells which part
 * lies under a point, and runs button presses. Painting lets the widget style draw the panel
 * without text, then draws the cell's parts in rectangles computed from its frame; hit tests and
 * the editor's placement use the same geometry, so these must change together. One delegate serves
 * many rows, so the pressed row is remembered by index. A left press on a button starts tracking
 * through an event filter on the viewport, and the next left button event there ends it and fires
 * the action.
 */
#include "ImageAndTextCells.h"

#include "WindowAdditions.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The right and bottom edges are excluded, so a point on the border of two adjoining slots belongs
// to one of them, and an empty rectangle contains nothing: x 0 with width 10 holds 9.9 but not 10.
bool sContains(const Host::SRect& rect, const Host::SPoint& point)
{
    return (point.mX >= rect.mX) && (point.mX < rect.mX + rect.mWidth) && (point.mY >= rect.mY) &&
            (point.mY < rect.mY + rect.mHeight);
}

Host::SRect sFrameOf(const QRect& rect)
{
    return {(double) rect.x(), (double) rect.y(), (double) rect.width(), (double) rect.height()};
}

SDrawColor sDrawColorOf(const QColor& color)
{
    return {color.redF(), color.greenF(), color.blueF(), color.alphaF()};
}

// A cell shows one line: line breaks and other controls become spaces.
std::string sOneLine(const QString& text)
{
    QString line = text;
    for (QChar& character : line) {
        if (character.category() == QChar::Other_Control || character == QChar::LineSeparator ||
                character == QChar::ParagraphSeparator)
            character = QLatin1Char(' ');
    }
    return line.toStdString();
}

} // namespace

// TextFieldCell

TextFieldCell::TextFieldCell(QObject* parent) : QStyledItemDelegate(parent)
{
}

SCellSize TextFieldCell::imageSize(const QImage& image)
{
    if (image.isNull())
        return {};
    // Measured in logical units, as the cell frames are: an image 32 pixels wide with a device
    // pixel ratio of 2 counts as 16.
    QSizeF size = image.deviceIndependentSize();
    return {size.width(), size.height()};
}

void TextFieldCell::fillBackground(DrawContext& context, const Host::SRect& rect) const
{
    context.saveState();
    context.setFillColor(mBackgroundColor);
    context.fillRect(rect);
    context.restoreState();
}

void TextFieldCell::drawTitle(DrawContext& context, const Host::SRect& titleRect, const SCellContent& content) const
{
    if (mDrawsBackground)
        fillBackground(context, titleRect);
    context.saveState();
    // Text longer than its rectangle is cut here; without the clip it could run over the buttons
    // to its right. The restore below takes the clip off again for whatever is drawn next.
    context.clipToRect(titleRect);
    context.setFillColor(content.mTextColor);
    context.drawText(content.mText, content.mFont, titleRect, DrawContext::kAlignLeft);
    context.restoreState();
}

void TextFieldCell::drawWithFrame(DrawContext& context, const Host::SRect& frame, const SCellContent& content) const
{
    drawTitle(context, titleRectForBounds(frame), content);
}

SCellSize TextFieldCell::cellSize(const SCellContent& content) const
{
    Host::SRect measured = DrawContext::measureText(content.mText, content.mFont);
    // Rounded up so that the last fraction of a glyph still fits: a measured width of 41.2 asks
    // for 42.
    return {std::ceil(measured.mWidth), std::ceil(measured.mHeight)};
}

unsigned TextFieldCell::hitTest(const Host::SPoint& point, const Host::SRect& frame) const
{
    if (!sContains(frame, point))
        return kCellHitNone;
    return mIsEditable ? (kCellHitContentArea | kCellHitEditableTextArea) : kCellHitContentArea;
}

unsigned TextFieldCell::hitTestText(const Host::SPoint& point, const Host::SRect& titleRect) const
{
    // The class is named because the subclasses' own hitTest calls back into this method; the
    // plain rectangle test is wanted here. When the cell is not editable the point is not
    // examined, and the answer is the content area.
    return mIsEditable ? TextFieldCell::hitTest(point, titleRect) : kCellHitContentArea;
}

SCellContent TextFieldCell::contentFor(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    SCellContent content;
    content.mText = sOneLine(index.data(Qt::DisplayRole).toString());
    content.mFont.mFamily = option.font.family().toStdString();
    content.mFont.mPointSize = option.font.pointSizeF();
    // Rows that show a state in their font (the playing asset bold, offline ones italic) set it on the option.
    if (option.font.bold())
        content.mFont = NSFontAdditions::boldFont(content.mFont);
    if (option.font.italic())
        content.mFont = NSFontAdditions::italicFont(content.mFont);
    bool selected = option.state.testFlag(QStyle::State_Selected);
    content.mTextColor = sDrawColorOf(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    // Ties the pressed look to the one row where the press began. With nothing tracked the index
    // is invalid, and the first test keeps it from matching.
    content.mIsTracked = mTrackedIndex.isValid() && (mTrackedIndex == index);
    // The pointer is asked for only over the list: on X11 every ask is a round trip to the server, for every cell.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    if ((view != nullptr) && view->isActiveWindow() && view->viewport()->underMouse()) {
        QPoint mouse = view->viewport()->mapFromGlobal(QCursor::pos());
        // The location is in viewport coordinates, like the option's rectangle, so it can be
        // compared with button rectangles directly. It stays unset when the window is inactive or
        // the pointer is elsewhere, and then no button shows its hover image.
        if (view->viewport()->rect().contains(mouse))
            content.mMouseLocation = Host::SPoint{(double) mouse.x(), (double) mouse.y()};
    }
    return content;
}

void TextFieldCell::drawItemPanel(QPainter* painter, const QStyleOptionViewItem& styled)
{
    // Hover too, for the styles that mark it.
    const QStyle::State drawnStates = QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver;
    const QStyleOptionViewItem::ViewItemFeatures drawnFeatures = QStyleOptionViewItem::HasCheckIndicator |
            QStyleOptionViewItem::Alternate;
    // Saves the style call for cells where it would have nothing to show. A state or feature
    // missing from this test would go unpainted on otherwise plain cells, so extend the two masks
    // when the panel has to show more.
    bool isPlain = !(styled.state & drawnStates) && !(styled.features & drawnFeatures) &&
            (styled.backgroundBrush.style() == Qt::NoBrush) && styled.icon.isNull() && styled.text.isEmpty();
    if (isPlain)
        return;
    const QWidget* widget = styled.widget;
    QStyle* style = (widget != nullptr) ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &styled, painter, widget);
}

void TextFieldCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem styled = option;
    initStyleOption(&styled, index);
    // The style would otherwise draw the text as well, beneath the text that drawWithFrame draws
    // below.
    styled.text.clear();
    drawItemPanel(painter, styled);

    QRect rect = option.rect;
    if (rect.isEmpty())
        return;
    PainterDrawContext context(*painter);
    // The font and colours come from the option as passed in, not from the styled copy made for
    // the panel.
    drawWithFrame(context, sFrameOf(rect), contentFor(option, index));
}

QSize TextFieldCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    SCellSize size = cellSize(contentFor(option, index));
    // An empty text still gets a full line: the height does not fall below that of the option's
    // font.
    return {(int) std::ceil(size.mWidth), std::max((int) std::ceil(size.mHeight), option.fontMetrics.height())};
}

void TextFieldCell::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    // The editor covers the title rectangle alone, so an icon or button beside the text stays
    // visible while editing.
    Host::SRect title = titleRectForBounds(sFrameOf(option.rect));
    editor->setGeometry((int) std::lround(title.mX), (int) std::lround(title.mY), (int) std::lround(title.mWidth),
            (int) std::lround(title.mHeight));
}

bool TextFieldCell::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                const QModelIndex& index)
{
    auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // One press is tracked at a time: while a viewport is being watched, a further press goes to
    // the base class and leaves the tracked row alone.
    if ((event->type() == QEvent::MouseButtonPress) && (view != nullptr) && !mTrackedViewport) {
        auto* press = static_cast<QMouseEvent*>(event);
        Host::SPoint point{press->position().x(), press->position().y()};
        if ((press->button() == Qt::LeftButton) && trackMouseDown(point, sFrameOf(option.rect))) {
            mTrackedIndex = index;
            mTrackedViewport = view->viewport();
            // The release is delivered to the viewport, not to this delegate, hence the filter;
            // eventFilter removes it again.
            mTrackedViewport->installEventFilter(this);
            mTrackedViewport->update(option.rect);
            // The press counts as handled here, so the base class does not process it as well, for
            // instance to toggle a check box.
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool TextFieldCell::eventFilter(QObject* watched, QEvent* event)
{
    // The event type is tested before the cast, since other events passing through the filter need
    // not be mouse events.
    bool isLeftEvent = ((event->type() == QEvent::MouseButtonPress) || (event->type() == QEvent::MouseButtonRelease) ||
                        (event->type() == QEvent::MouseButtonDblClick)) &&
            (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton);
    // A new left press or double click ends the tracking like a release does, so it cannot stay on
    // when a release does not arrive. Where the pointer is by then plays no part.
    if ((watched == mTrackedViewport) && isLeftEvent) {
        mTrackedViewport->removeEventFilter(this);
        mTrackedViewport->update();
        mTrackedViewport = nullptr;
        // Tracking is fully undone before trackingEnded runs the button's action, so an action
        // that changes the list or opens a window finds the delegate ready for the next press.
        mTrackedIndex = QPersistentModelIndex();
        trackingEnded();
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

// SCellButton

const QImage& SCellButton::imageToDraw(const SCellContent& content, const Host::SRect& rect) const
{
    // The pressed flag belongs to the delegate and so to the whole list; without the row's own
    // mark, the button would look pressed in each row. Pressed wins over hover.
    if (mIsPressed && content.mIsTracked)
        return mPressedImage;
    if (content.mMouseLocation && sContains(rect, *content.mMouseLocation))
        return mOverImage;
    return mNormalImage;
}

void SCellButton::fire(TextFieldCell& cell)
{
    if (!mIsPressed)
        return;
    // Cleared first, so that a repaint or a second call made during the action finds the button
    // released. A button without an action is just released.
    mIsPressed = false;
    if (mAction)
        mAction(cell);
}

namespace {

void sDrawButtonImage(DrawContext& context, const QImage& image, const Host::SRect& rect)
{
    // A button may have a normal image but lack one for another state; it then shows nothing in
    // that state.
    if (!image.isNull())
        context.drawImage(image, rect);
}

} // namespace

// ImageAndTextCell

Host::SRect ImageAndTextCell::imageRectForBounds(const Host::SRect& frame) const
{
    if (mImage.isNull())
        return {0.0, 0.0, 0.0, 0.0};
    SCellSize size = imageSize(mImage);
    // A maximum of 0 by 0 means no limit. Once either side is set, both sides are applied.
    if ((mImageMaxSize.mWidth != 0.0) || (mImageMaxSize.mHeight != 0.0)) {
        size.mWidth = std::min(size.mWidth, mImageMaxSize.mWidth);
        size.mHeight = std::min(size.mHeight, mImageMaxSize.mHeight);
    }
    // An image lower than the frame is centred, rounded downward on screen: height 15 in a frame
    // of 20 leaves 5, half is 2.5, so it starts 3 below the top. One higher than the frame is
    // squeezed to the frame's height and keeps its width.
    double drawnHeight = std::min(frame.mHeight, size.mHeight);
    return {frame.mX + mImageLeftSpacing, frame.mY + std::ceil((frame.mHeight - drawnHeight) * 0.5), size.mWidth,
            drawnHeight};
}

Host::SRect ImageAndTextCell::titleRectForBounds(const Host::SRect& frame) const
{
    Host::SRect title = frame;
    if (!mImage.isNull()) {
        // With a left spacing of 2, an image 16 wide and a right spacing of 4, the text starts 22
        // further right and has 22 less room; its right edge does not move.
        double inset = mImageLeftSpacing + imageRectForBounds(frame).mWidth + mImageRightSpacing;
        title.mX += inset;
        title.mWidth -= inset;
    }
    return title;
}

// Gives the width imageRectForBounds arrives at, without needing a frame. If the two differed, the
// strip filled behind the icon would no longer end where the title begins.
double ImageAndTextCell::getDrawnImageWidth() const
{
    double width = imageSize(mImage).mWidth;
    bool limited = (mImageMaxSize.mWidth != 0.0) || (mImageMaxSize.mHeight != 0.0);
    return (limited && (mImageMaxSize.mWidth < width)) ? mImageMaxSize.mWidth : width;
}

void ImageAndTextCell::drawImagePart(DrawContext& context, const Host::SRect& frame) const
{
    if (mImage.isNull())
        return;
    // The background is painted in two pieces: this strip up to the title, and the title's own
    // part in drawTitle.
    if (drawsBackground())
        fillBackground(context, {frame.mX, frame.mY, mImageLeftSpacing + getDrawnImageWidth() + mImageRightSpacing,
                frame.mHeight});
    context.drawImage(mImage, imageRectForBounds(frame));
}

void ImageAndTextCell::drawWithFrame(DrawContext& context, const Host::SRect& frame, const SCellContent& content) const
{
    drawImagePart(context, frame);
    drawTitle(context, titleRectForBounds(frame), content);
}

SCellSize ImageAndTextCell::cellSize(const SCellContent& content) const
{
    SCellSize size = TextFieldCell::cellSize(content);
    if (!mImage.isNull()) {
        double width = imageSize(mImage).mWidth;
        bool limits = (mImageMaxSize.mWidth > 0.0) && (mImageMaxSize.mWidth < width);
        // Only the width grows. The height stays that of the text, and an icon higher than the row
        // is reduced when drawn.
        size.mWidth += mImageLeftSpacing + mImageRightSpacing + (limits ? mImageMaxSize.mWidth : width);
    }
    return size;
}

unsigned ImageAndTextCell::hitTest(const Host::SPoint& point, const Host::SRect& frame) const
{
    if (sContains(imageRectForBounds(frame), point))
        return kCellHitContentArea;
    return hitTestText(point, titleRectForBounds(frame));
}

// TextAndButtonCell

Host::SRect TextAndButtonCell::imageRectForBounds(const Host::SRect& frame) const
{
    if (!mButton.hasImage())
        return {0.0, 0.0, 0.0, 0.0};
    SCellSize size = imageSize(mButton.mNormalImage);
    // The button sits at the right end, one margin in from the edge. This rectangle is also the
    // area that takes the press, so the margin beside the image does not react.
    return {frame.mX + frame.mWidth - (size.mWidth + kButtonMargin),
            frame.mY + std::ceil((frame.mHeight - size.mHeight) * 0.5), size.mWidth, size.mHeight};
}

Host::SRect TextAndButtonCell::titleRectForBounds(const Host::SRect& frame) const
{
    if (!mButton.hasImage())
        return TextFieldCell::titleRectForBounds(frame);
    // Gives up the button and its margin, the same slot that drawWithFrame fills behind the
    // button, so title and slot meet without a gap.
    return {frame.mX, frame.mY, frame.mWidth - (mButton.getWidth() + kButtonMargin), frame.mHeight};
}

void TextAndButtonCell::drawWithFrame(DrawContext& context, const Host::SRect& frame, const SCellContent& content) const
{
    if (mButton.hasImage()) {
        double slotWidth = mButton.getWidth() + kButtonMargin;
        if (drawsBackground())
            fillBackground(context, {frame.mX + frame.mWidth - slotWidth, frame.mY, slotWidth, frame.mHeight});
        Host::SRect buttonRect = imageRectForBounds(frame);
        sDrawButtonImage(context, mButton.imageToDraw(content, buttonRect), buttonRect);
    }
    drawTitle(context, titleRectForBounds(frame), content);
}

SCellSize TextAndButtonCell::cellSize(const SCellContent& content) const
{
    SCellSize size = TextFieldCell::cellSize(content);
    if (mButton.hasImage())
        size.mWidth += mButton.getWidth() + kButtonMargin;
    return size;
}

unsigned TextAndButtonCell::hitTest(const Host::SPoint& point, const Host::SRect& frame) const
{
    if (mButton.hasImage() && sContains(imageRectForBounds(frame), point))
        return kCellHitContentArea | kCellHitTrackableArea;
    return hitTestText(point, titleRectForBounds(frame));
}

bool TextAndButtonCell::trackMouseDown(const Host::SPoint& point, const Host::SRect& frame)
{
    // Set on each call, so a press beside the button also clears a flag left from before. The
    // result tells editorEvent whether to start tracking.
    mButton.mIsPressed = mButton.hasImage() && sContains(imageRectForBounds(frame), point);
    return mButton.mIsPressed;
}

void TextAndButtonCell::trackingEnded()
{
    mButton.fire(*this);
}

// ImageAndTextAndButtonAndButtonCell

double ImageAndTextAndButtonAndButtonCell::buttonWidth(int which) const
{
    // A button without an image takes no room, so the sums below need no special case and the
    // other button closes up.
    return mButtons[which].hasImage() ? mButtons[which].getWidth() : 0.0;
}

Host::SRect ImageAndTextAndButtonAndButtonCell::titleRectForBounds(const Host::SRect& frame) const
{
    Host::SRect title = ImageAndTextCell::titleRectForBounds(frame);
    // Both buttons are taken off the right: a frame 200 wide at x 0, with buttons 16 and 18 wide,
    // leaves a title ending at 166, the first button at 166 and the second at 182.
    title.mWidth -= buttonWidth(0) + buttonWidth(1);
    return title;
}

Host::SRect ImageAndTextAndButtonAndButtonCell::button1RectForBounds(const Host::SRect& frame) const
{
    if (!mButtons[0].hasImage())
        return {0.0, 0.0, 0.0, 0.0};
    return {frame.mX + frame.mWidth - buttonWidth(1) - buttonWidth(0), frame.mY, buttonWidth(0), frame.mHeight};
}

Host::SRect ImageAndTextAndButtonAndButtonCell::button2RectForBounds(const Host::SRect& frame) const
{
    if (!mButtons[1].hasImage())
        return {0.0, 0.0, 0.0, 0.0};
    return {frame.mX + frame.mWidth - buttonWidth(1), frame.mY, buttonWidth(1), frame.mHeight};
}

void ImageAndTextAndButtonAndButtonCell::drawWithFrame(DrawContext& context, const Host::SRect& frame,
                                                       const SCellContent& content) const
{
    drawImagePart(context, frame);
    Host::SRect title = titleRectForBounds(frame);
    drawTitle(context, title, content);
    // The buttons follow the text, each image placed as the icon is (its vertical position and size).
    Host::SRect imageRect = imageRectForBounds(frame);
    // Starting at the title's right edge and adding widths gives the same places as
    // button1RectForBounds and button2RectForBounds, which take the presses; keep the three in
    // step.
    double slotX = title.mX + title.mWidth;
    for (const SCellButton& button : mButtons) {
        if (!button.hasImage())
            continue;
        Host::SRect slot{slotX, title.mY, button.getWidth(), title.mHeight};
        if (drawsBackground())
            fillBackground(context, slot);
        // Hover is judged by the whole slot, not by the smaller image, so the picture changes
        // exactly where a press would be accepted.
        sDrawButtonImage(context, button.imageToDraw(content, slot),
                {slot.mX, imageRect.mY, imageRect.mWidth, imageRect.mHeight});
        slotX += slot.mWidth;
    }
}

SCellSize ImageAndTextAndButtonAndButtonCell::cellSize(const SCellContent& content) const
{
    SCellSize size = ImageAndTextCell::cellSize(content);
    size.mWidth += buttonWidth(0) + buttonWidth(1);
    return size;
}

unsigned ImageAndTextAndButtonAndButtonCell::hitTest(const Host::SPoint& point, const Host::SRect& frame) const
{
    if (sContains(imageRectForBounds(frame), point))
        return kCellHitContentArea;
    Host::SRect title = titleRectForBounds(frame);
    // What is neither icon nor title falls through to the trackable answer, including the spacing
    // around the icon. isOnButton is the exact test for the buttons.
    if (sContains(title, point))
        return hitTestText(point, title);
    return kCellHitContentArea | kCellHitTrackableArea;
}

bool ImageAndTextAndButtonAndButtonCell::isOnButton(const Host::SPoint& point, const Host::SRect& frame) const
{
    return sContains(button1RectForBounds(frame), point) || sContains(button2RectForBounds(frame), point);
}

bool ImageAndTextAndButtonAndButtonCell::trackMouseDown(const Host::SPoint& point, const Host::SRect& frame)
{
    // Both flags are set on each press, which clears old ones. The slots do not overlap and a
    // missing button has an empty rectangle, so at most one flag becomes true.
    mButtons[0].mIsPressed = sContains(button1RectForBounds(frame), point);
    mButtons[1].mIsPressed = sContains(button2RectForBounds(frame), point);
    return mButtons[0].mIsPressed || mButtons[1].mIsPressed;
}

void ImageAndTextAndButtonAndButtonCell::trackingEnded()
{
    if (mButtons[0].mIsPressed) {
        mButtons[1].mIsPressed = false;
        mButtons[0].fire(*this);
    } else {
        // No test is needed here, as fire does nothing for a button that is not pressed.
        mButtons[1].fire(*this);
    }
}
