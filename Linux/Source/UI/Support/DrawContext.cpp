/*
 * Draws rectangles, lines, gradients, images and text through one interface onto three back ends:
 * an image in memory, a QPainter, or a list of recorded operations. The base class keeps a stack
 * of states, and each back end maps view coordinates through the top one itself before it draws,
 * so the target never learns of the scale or the translation. Saving and restoring also reach the
 * back end through hooks, which keep its clip in step. Text is placed and measured through a cache
 * of fonts kept per thread. The painter back end borrows the image one for bitmaps whose format Qt
 * cannot read.
 */
#include "DrawContext.h"

#include "CBitmap.h"
#include "CCoreGraphicsRenderer.h"
#include "CDrawingContext.h"
#include "CRasterImage.h"
#include "ColorConversion.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <unordered_map>

namespace {

QFont sQFont(const SDrawFont& font)
{
    QFont qFont(QString::fromStdString(font.mFamily));
    qFont.setPointSizeF(font.mPointSize);
    qFont.setBold(font.mIsBold);
    qFont.setItalic(font.mIsItalic);
    return qFont;
}

// How far the top of the text, laid out as a static text lays it out (leading included), stands above its first
// baseline.
double sLaidOutAscent(const QString& text, const QFont& font)
{
    // The line is given no width, so endLayout is what lays it out, unbroken; its ascent can be
    // read only after that.
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLeadingIncluded(true);
    layout.endLayout();
    // A negative leading counts as none: ascent 12 with leading 1 gives 13, with leading -1 it
    // gives 12.
    return line.ascent() + std::max(0.0, line.leading());
}

// The metrics of the fonts last measured with, and the widths of the texts measured in each: views measure the
// same few labels over and over, every redraw, and resolving a font and shaping a text cost far more than drawing
// it. A list draws its rows in a few fonts by turns (small, bold, italic), so that a few fonts are kept; all are
// dropped when the application's font changes.
class STextMetrics {
public:
    // Finds the entry of the font or makes one. The reference holds until a later call on the same
    // thread evicts the entry or clears the cache, so use it at once and do not store it.
    static STextMetrics& forFont(const SDrawFont& font)
    {
        // Held by pointer, so that an entry stays where it is when the vector grows or its first
        // element is erased.
        thread_local std::vector<std::unique_ptr<STextMetrics>> sFonts;
        thread_local QFont sApplicationFont;
        // Qt fills in what a font leaves unset from the application's font, so entries resolved
        // under another one no longer hold.
        QFont applicationFont = QGuiApplication::font();
        if (!(applicationFont == sApplicationFont)) {
            sFonts.clear();
            sApplicationFont = applicationFont;
        }
        for (const std::unique_ptr<STextMetrics>& metrics : sFonts) {
            if (metrics->isFor(font))
                return *metrics;
        }
        // The entry made first goes, however recently it was used: with eight fonts kept, a ninth
        // pushes out the oldest.
        if (sFonts.size() >= kMaxFonts)
            sFonts.erase(sFonts.begin());
        sFonts.push_back(std::make_unique<STextMetrics>(font));
        return *sFonts.back();
    }

    explicit STextMetrics(const SDrawFont& font) : mFont(font), mQFont(sQFont(font)), mMetrics(mQFont) {}

    const QFontMetricsF& getMetrics() const { return mMetrics; }
    // Resolved once: a painter given the same font object need not match it again.
    const QFont& getFont() const { return mQFont; }
    // The advance width of the text, shaped on the first request only. The map is emptied as a
    // whole at its limit, which bounds the memory without tracking what was used last.
    double getWidth(const std::string& text)
    {
        if (mWidths.size() >= kMaxWidths)
            mWidths.clear();
        // One lookup serves both cases: a known text returns its width, a new one gets a place
        // that is filled just below.
        auto [entry, isNew] = mWidths.try_emplace(text, 0.0);
        if (isNew)
            entry->second = mMetrics.horizontalAdvance(QString::fromStdString(text));
        return entry->second;
    }
    // A text laid out once in the font, and how far above its baseline stands its top, where a laid out text is
    // drawn from: the ascent of the tallest font its line falls back to, a CJK font's often above the font's own.
    struct SLine {
        QStaticText mText;
        double mAscent = 0.0;
    };
    // A list's columns repeat the same few texts row after row, and shaping a text costs as much as drawing it.
    const SLine& getLine(const std::string& text)
    {
        // Emptying the map ends every line handed out before, so a caller must be done with one
        // line before it asks for the next.
        if (mLines.size() >= kMaxLines)
            mLines.clear();
        auto [entry, isNew] = mLines.try_emplace(text);
        if (isNew) {
            QString line = QString::fromStdString(text);
            entry->second.mText.setText(line);
            // By default a static text guesses its format, and a label such as "<b>" would be
            // taken for markup.
            entry->second.mText.setTextFormat(Qt::PlainText);
            // Lays the text out now for an unscaled painter with this very font; a painter with
            // another font would have to lay it out again.
            entry->second.mText.prepare(QTransform(), mQFont);
            entry->second.mAscent = sLaidOutAscent(line, mQFont);
        }
        return entry->second;
    }

private:
    static constexpr size_t kMaxFonts = 8;
    static constexpr size_t kMaxWidths = 4096;
    static constexpr size_t kMaxLines = 2048;

    bool isFor(const SDrawFont& font) const
    {
        return (font.mFamily == mFont.mFamily) && (font.mPointSize == mFont.mPointSize) &&
                (font.mIsBold == mFont.mIsBold) && (font.mIsItalic == mFont.mIsItalic);
    }

    // The declaration order matters: the metrics are built from mQFont, which is built from the
    // font given, so mQFont must stay ahead of mMetrics.
    SDrawFont mFont;
    QFont mQFont;
    QFontMetricsF mMetrics;
    std::unordered_map<std::string, double> mWidths;
    std::unordered_map<std::string, SLine> mLines;
};

// Where a line of the text in the metrics' font starts in the box: its left edge and its baseline.
Host::SPoint sTextOrigin(STextMetrics& metrics, const std::string& text, const Host::SRect& box,
                         DrawContext::ETextAlignment alignment)
{
    // Left-aligned text starts at the box's edge whatever its width, so it is not measured.
    double width = (alignment == DrawContext::kAlignLeft) ? 0.0 : metrics.getWidth(text);
    double ascent = metrics.getMetrics().ascent();
    double height = metrics.getMetrics().height();
    // In a box at 100 of width 50, a text 30 wide starts at 120 when right-aligned and at 110 when
    // centred. A text wider than the box starts left of it in both cases.
    double x = (alignment == DrawContext::kAlignLeft) ? box.mX :
            (alignment == DrawContext::kAlignRight) ? (box.mX + box.mWidth - width) :
            (box.mX + (box.mWidth - width) / 2.0);
    // Centres the font's line height, not the ink of this text, so that labels in one font share a
    // baseline. A box at 10 of height 20 with height 14 and ascent 11 gives 10 + 3 + 11 = 24.
    return {x, box.mY + (box.mHeight - height) / 2.0 + ascent};
}

} // namespace

// The height is the font's line height even for an empty text, whose width is 0.
Host::SRect DrawContext::measureText(const std::string& text, const SDrawFont& font)
{
    STextMetrics& metrics = STextMetrics::forFont(font);
    return {0.0, 0.0, metrics.getWidth(text), metrics.getMetrics().height()};
}

double DrawContext::measureTextWidth(const std::string& text, const SDrawFont& font)
{
    return STextMetrics::forFont(font).getWidth(text);
}

// Scales first, then translates: with scale 2 and translation 10, 3 becomes 16.
Host::SPoint SDrawState::map(const Host::SPoint& point) const
{
    return {mScaleX * point.mX + mTranslateX, mScaleY * point.mY + mTranslateY};
}

// Maps two opposite corners and sorts them, since a negative scale swaps them. With scale -1 and
// translation 100, a top of 10 and height of 20 map to 90 and 70, giving top 70 and height 20.
Host::SRect SDrawState::map(const Host::SRect& rect) const
{
    Host::SPoint a = map(Host::SPoint{rect.mX, rect.mY});
    Host::SPoint b = map(Host::SPoint{rect.mX + rect.mWidth, rect.mY + rect.mHeight});
    return {std::min(a.mX, b.mX), std::min(a.mY, b.mY), std::abs(b.mX - a.mX), std::abs(b.mY - a.mY)};
}

// The stack starts with one state and restoreState never removes the last, so mStates.back() can
// be used without a check.
DrawContext::DrawContext() : mStates{SDrawState()}
{
}

DrawContext::~DrawContext() = default;

void DrawContext::saveState()
{
    mStates.push_back(mStates.back());
    didSaveState();
}

void DrawContext::restoreState()
{
    // A restore without a save is ignored before the hook runs, so the back end is not popped
    // either and both stacks keep the same depth.
    if (mStates.size() < 2)
        return;
    mStates.pop_back();
    didRestoreState();
}

// The distance is in the current, scaled units: under scale 2 a move by 5 shifts the target by 10.
void DrawContext::translate(double x, double y)
{
    mStates.back().mTranslateX += mStates.back().mScaleX * x;
    mStates.back().mTranslateY += mStates.back().mScaleY * y;
}

// The translation stays, so the scale works about the current origin. Translating by 10 and then
// scaling by 2 maps 3 to 16; the other order maps it to 26.
void DrawContext::scale(double x, double y)
{
    mStates.back().mScaleX *= x;
    mStates.back().mScaleY *= y;
}

// This and the setters below change only the top state. Back ends read it when they draw, so a
// restored state takes effect without further calls.
void DrawContext::setFillColor(const SDrawColor& color)
{
    mStates.back().mFillColor = color;
}

void DrawContext::setStrokeColor(const SDrawColor& color)
{
    mStates.back().mStrokeColor = color;
}

void DrawContext::setLineWidth(double width)
{
    mStates.back().mLineWidth = width;
}

void DrawContext::setAllowsAntialiasing(bool allows)
{
    mStates.back().mIsAntialiased = allows;
}

// Pixels

struct PixelDrawContext::SInternals {
    // The image is at least one pixel each way, because a QImage of size zero is null and has no
    // pixels to draw on. Its memory starts uninitialised, hence the fill before the context is
    // made over it.
    SInternals(int width, int height) :
            mImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGBA8888_Premultiplied)
    {
        mImage.fill(Qt::transparent);
        mContext.reset(Host::CDrawingContext::createOverPixels(mImage.bits(), mImage.width(), mImage.height(),
                (int) mImage.bytesPerLine(), Host::kPixelLayoutRGBA8888Premultiplied));
    }

    // View rectangles (top-down) to the context's bottom-up ones.
    Host::SRect toDevice(const SDrawState& state, const Host::SRect& rect)
    {
        // The lower edge becomes the origin: in an image 100 high, a rectangle at 10 of height 20
        // lands at 100 - 10 - 20 = 70.
        Host::SRect mapped = state.map(rect);
        return {mapped.mX, mImage.height() - mapped.mY - mapped.mHeight, mapped.mWidth, mapped.mHeight};
    }
    Host::SPoint toDevice(const SDrawState& state, const Host::SPoint& point)
    {
        Host::SPoint mapped = state.map(point);
        return {mapped.mX, mImage.height() - mapped.mY};
    }
    void applyFill(const SDrawColor& color)
            { mContext->setFillColor(color.mRed, color.mGreen, color.mBlue, color.mAlpha); }
    // The context is told of the stroke settings just before each stroke, since the state's
    // setters do not reach it.
    void applyStroke(const SDrawState& state)
    {
        mContext->setStrokeColor(state.mStrokeColor.mRed, state.mStrokeColor.mGreen, state.mStrokeColor.mBlue,
                state.mStrokeColor.mAlpha);
        // The context sees no scale, so the width is scaled here, by the horizontal factor alone;
        // abs keeps it positive in a mirrored view.
        mContext->setLineWidth(state.mLineWidth * std::abs(state.mScaleX));
        mContext->setAllowsAntialiasing(state.mIsAntialiased);
    }

    // Declared before the context that draws into its pixels, so that the context is destroyed
    // first.
    QImage mImage;
    std::unique_ptr<Host::CDrawingContext> mContext;
};

PixelDrawContext::PixelDrawContext(int width, int height) : mInternals(std::make_unique<SInternals>(width, height))
{
}

PixelDrawContext::~PixelDrawContext() = default;

// The context holds the clip, which SDrawState does not, so its own stack must follow each save
// and restore.
void PixelDrawContext::didSaveState()
{
    mInternals->mContext->saveState();
}

void PixelDrawContext::didRestoreState()
{
    mInternals->mContext->restoreState();
}

void PixelDrawContext::clipToRect(const Host::SRect& rect)
{
    mInternals->mContext->clipToRect(mInternals->toDevice(getState(), rect));
}

void PixelDrawContext::fillRect(const Host::SRect& rect)
{
    mInternals->applyFill(getState().mFillColor);
    mInternals->mContext->fillRect(mInternals->toDevice(getState(), rect));
}

void PixelDrawContext::strokeRect(const Host::SRect& rect)
{
    mInternals->applyStroke(getState());
    mInternals->mContext->strokeRect(mInternals->toDevice(getState(), rect));
}

// The points form one open path stroked once, each point mapped separately.
void PixelDrawContext::strokeLines(const std::vector<Host::SPoint>& points)
{
    std::vector<Host::SPoint> device;
    for (const Host::SPoint& point : points)
        device.push_back(mInternals->toDevice(getState(), point));
    mInternals->applyStroke(getState());
    mInternals->mContext->addLines(device.data(), device.size());
    mInternals->mContext->strokePath();
}

void PixelDrawContext::fillVerticalGradient(const Host::SRect& rect, const SDrawColor& top, const SDrawColor& bottom)
{
    Host::SRect device = mInternals->toDevice(getState(), rect);
    const double topColor[4] = {top.mRed, top.mGreen, top.mBlue, top.mAlpha};
    const double bottomColor[4] = {bottom.mRed, bottom.mGreen, bottom.mBlue, bottom.mAlpha};
    // The clip confines the gradient to the rectangle, and the save around it keeps that clip from
    // later drawing.
    mInternals->mContext->saveState();
    mInternals->mContext->clipToRect(device);
    // The context counts upwards, so the top colour belongs to the larger y: a device rectangle at
    // 70 of height 20 runs from 90 down to 70.
    mInternals->mContext->drawLinearGradient({device.mX, device.mY + device.mHeight}, {device.mX, device.mY},
            topColor, bottomColor);
    mInternals->mContext->restoreState();
}

void PixelDrawContext::drawImage(const QImage& image, const Host::SRect& rect)
{
    // The raster is declared with this layout, so other formats are converted first. A null image
    // stays null and draws nothing.
    QImage pixels = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (pixels.isNull())
        return;
    Host::CRasterImage* raster = Host::CRasterImage::createCopying(pixels.constBits(), pixels.width(),
            pixels.height(), (int) pixels.bytesPerLine(), Host::kPixelLayoutRGBA8888Premultiplied);
    mInternals->mContext->drawImage(*raster, mInternals->toDevice(getState(), rect));
    // The raster was made for this one draw, and its reference is given up here.
    raster->release();
}

void PixelDrawContext::drawText(const std::string& text, const SDrawFont& font, const Host::SRect& box,
                                ETextAlignment alignment)
{
    // The origin is found in view coordinates and mapped afterwards. The font itself keeps its
    // point size under any scale.
    Host::SPoint origin = sTextOrigin(STextMetrics::forFont(font), text, box, alignment);
    mInternals->applyFill(getState().mFillColor);
    mInternals->mContext->selectFont(font.mFamily.c_str(), font.mPointSize, font.mIsBold, font.mIsItalic);
    mInternals->mContext->showTextAtPoint(mInternals->toDevice(getState(), origin), text.data(), text.size());
}

void PixelDrawContext::drawBitmap(const CBitmap& bitmap, const Host::SRect& rect)
{
    if ((bitmap.getSize().mWidth <= 0) || (bitmap.getSize().mHeight <= 0))
        return;
    Host::CRasterImage* raster = cgImageFromCBitmap(bitmap);
    if (raster == nullptr)
        return;
    mInternals->mContext->drawImage(*raster, mInternals->toDevice(getState(), rect));
    raster->release();
}

// The result shares its pixels instead of copying them and may outlive this object. Take it when
// the drawing is done: the context writes through its own pointer, so later drawing would show in
// it too.
QImage PixelDrawContext::getImage() const
{
    return mInternals->mImage;
}

void PixelDrawContext::paintOnto(QWidget* widget) const
{
    QPainter painter(widget);
    painter.drawImage(0, 0, mInternals->mImage);
}

// Painter

namespace {

QRectF sQRect(const Host::SRect& rect)
{
    return {rect.mX, rect.mY, rect.mWidth, rect.mHeight};
}

// The Qt format holding a bitmap's pixels byte for byte (RGBA8888 bitmaps are premultiplied), if there is one.
std::optional<QImage::Format> sQImageFormat(EPixelFormat format)
{
    switch (format) {
        case kPixelFormatRGBA8888: return QImage::Format_RGBA8888_Premultiplied;
        case kPixelFormatRGB888: return QImage::Format_RGB888;
        case kPixelFormatRGB565: return QImage::Format_RGB16;
        default: return std::nullopt;
    }
}

} // namespace

// The save here and the restore in the destructor give the caller its painter back with its pen,
// font, clip and hints. Saves and restores in between must balance, as the destructor undoes one
// level only.
PainterDrawContext::PainterDrawContext(QPainter& painter) : mPainter(painter)
{
    mPainter.save();
}

PainterDrawContext::~PainterDrawContext()
{
    mPainter.restore();
}

void PainterDrawContext::didSaveState()
{
    mPainter.save();
}

void PainterDrawContext::didRestoreState()
{
    mPainter.restore();
}

// Sets pen, brush and antialiasing from the state. Strokes drawn as fills need this call too,
// since fillPixels looks at the painter's antialiasing hint.
void PainterDrawContext::applyPen()
{
    const SDrawState& state = getState();
    mPainter.setPen(QPen(ColorConversion::toQColor(state.mStrokeColor), state.mLineWidth * std::abs(state.mScaleX),
            Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    // Without this, drawRect and drawPath would also fill the shape with whatever brush the
    // painter had.
    mPainter.setBrush(Qt::NoBrush);
    mPainter.setRenderHint(QPainter::Antialiasing, state.mIsAntialiased);
}

void PainterDrawContext::clipToRect(const Host::SRect& rect)
{
    // Intersecting can only narrow the clip; a wider one comes back through restoreState.
    mPainter.setClipRect(sQRect(getState().map(rect)), Qt::IntersectClip);
}

void PainterDrawContext::fillRect(const Host::SRect& rect)
{
    fillPixels(sQRect(getState().map(rect)), ColorConversion::toQColor(getState().mFillColor));
}

// An antialiased flat-capped, mitred stroke along the axes covers rectangles that the painter fills far faster than
// its stroker strokes them, with the same coverage: views draw their grids, ticks and boxes this way by the hundred.
bool PainterDrawContext::fillsStrokes() const
{
    // A pen of width 0 is left to the stroker, as Qt draws it one pixel wide, while a filled
    // rectangle of width 0 would show nothing.
    return getState().mIsAntialiased && (getState().mLineWidth > 0.0);
}

double PainterDrawContext::getPenWidth() const
{
    return getState().mLineWidth * std::abs(getState().mScaleX);
}

// A rectangle on whole device pixels covers each wholly or not at all, with antialiasing or without. A tall one is
// filled without: its rows are then written straight, where the rasterizer would hand a long column's one-pixel
// spans out to the painter's blending threads. A short one is not worth turning antialiasing off and on again.
void PainterDrawContext::fillPixels(const QRectF& rect, const QColor& color)
{
    constexpr double kTallRows = 64.0;
    const QTransform& device = mPainter.deviceTransform();
    QRectF box = rect.normalized();
    // The test is made in device pixels, since the painter may carry a scale of its own: at 1.5 an
    // edge at 1 falls on 1.5 and is not whole, one at 2 falls on 3 and is.
    QRectF pixels = device.mapRect(box);
    auto isWhole = [](double value) { return value == std::floor(value); };
    // Anything rotated, short or off the pixel grid keeps the painter's setting. A column 1 wide
    // and 200 high at x 0 passes all the tests; at x 0.5 it needs antialiasing for its
    // half-covered pixels.
    if (!mPainter.testRenderHint(QPainter::Antialiasing) || (pixels.height() <= kTallRows) ||
            (device.type() > QTransform::TxScale) || !isWhole(pixels.left()) || !isWhole(pixels.top()) ||
            !isWhole(pixels.right()) || !isWhole(pixels.bottom())) {
        mPainter.fillRect(rect, color);
        return;
    }
    mPainter.setRenderHint(QPainter::Antialiasing, false);
    mPainter.fillRect(box, color);
    // Antialiasing was on, as tested above, so turning it on again restores the painter.
    mPainter.setRenderHint(QPainter::Antialiasing, true);
}

void PainterDrawContext::fillStroke(const QRectF& rect)
{
    fillPixels(rect, ColorConversion::toQColor(getState().mStrokeColor));
}

void PainterDrawContext::strokeRect(const Host::SRect& rect)
{
    applyPen();
    QRectF box = sQRect(getState().map(rect)).normalized();
    if (!fillsStrokes()) {
        mPainter.drawRect(box);
        return;
    }
    double pen = getPenWidth();
    // The stroke lies half outside the box. A box at 10, 10 of 100 by 50 with pen 2 has the outer
    // edge 9, 9, 102 by 52.
    QRectF outer = box.adjusted(-pen / 2.0, -pen / 2.0, pen / 2.0, pen / 2.0);
    // The two sides meet: nothing is left inside.
    if ((box.width() <= pen) || (box.height() <= pen)) {
        fillStroke(outer);
        return;
    }
    // Top and bottom take the full width and the sides only what lies between, so no corner is
    // painted twice and a translucent colour stays even. In the example above, the sides start at
    // 11 and are 48 high.
    fillStroke({outer.left(), outer.top(), outer.width(), pen});
    fillStroke({outer.left(), outer.bottom() - pen, outer.width(), pen});
    fillStroke({outer.left(), outer.top() + pen, pen, outer.height() - 2.0 * pen});
    fillStroke({outer.right() - pen, outer.top() + pen, pen, outer.height() - 2.0 * pen});
}

void PainterDrawContext::strokeLines(const std::vector<Host::SPoint>& points)
{
    if (points.empty())
        return;
    if ((points.size() == 2) && fillsStrokes()) {
        Host::SPoint a = getState().map(points[0]), b = getState().map(points[1]);
        double pen = getPenWidth();
        // Compared after mapping, in the coordinates that are filled. From 10, 20 to 50, 20 with
        // pen 1 fills 40 by 1 at 10, 19.5. Flat caps add nothing at the ends, so two equal points
        // draw nothing.
        if ((a.mY == b.mY) || (a.mX == b.mX)) {
            applyPen();
            if (a.mY == b.mY)
                fillStroke({std::min(a.mX, b.mX), a.mY - pen / 2.0, std::abs(b.mX - a.mX), pen});
            else
                fillStroke({a.mX - pen / 2.0, std::min(a.mY, b.mY), pen, std::abs(b.mY - a.mY)});
            return;
        }
    }
    // Slanted lines, longer runs and pens that cannot be filled go through the stroker as one
    // path, which gives the corners their mitred joins.
    QPainterPath path;
    for (size_t index = 0; index < points.size(); index++) {
        Host::SPoint point = getState().map(points[index]);
        if (index == 0)
            path.moveTo(point.mX, point.mY);
        else
            path.lineTo(point.mX, point.mY);
    }
    applyPen();
    mPainter.drawPath(path);
}

void PainterDrawContext::fillVerticalGradient(const Host::SRect& rect, const SDrawColor& top, const SDrawColor& bottom)
{
    QRectF target = sQRect(getState().map(rect));
    // The painter counts downwards like the views, so the gradient runs from top to bottom without
    // a flip.
    QLinearGradient gradient(target.topLeft(), target.bottomLeft());
    gradient.setColorAt(0.0, ColorConversion::toQColor(top));
    gradient.setColorAt(1.0, ColorConversion::toQColor(bottom));
    mPainter.fillRect(target, QBrush(gradient));
}

void PainterDrawContext::drawImage(const QImage& image, const Host::SRect& rect)
{
    // Saved so that the smoothing hint ends with this image.
    mPainter.save();
    mPainter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    mPainter.drawImage(sQRect(getState().map(rect)), image);
    mPainter.restore();
}

void PainterDrawContext::drawText(const std::string& text, const SDrawFont& font, const Host::SRect& box,
                                  ETextAlignment alignment)
{
    STextMetrics& metrics = STextMetrics::forFont(font);
    Host::SPoint origin = getState().map(sTextOrigin(metrics, text, box, alignment));
    mPainter.setPen(ColorConversion::toQColor(getState().mFillColor));
    mPainter.setFont(metrics.getFont());
    // The same pixels as drawing the text at its baseline, but for the line and paragraph separators, which a laid
    // out text breaks at.
    if ((text.find("\xE2\x80\xA8") != std::string::npos) || (text.find("\xE2\x80\xA9") != std::string::npos)) {
        mPainter.drawText(QPointF(origin.mX, origin.mY), QString::fromStdString(text));
        return;
    }
    const STextMetrics::SLine& line = metrics.getLine(text);
    // A static text is placed by its top left corner, not its baseline: a baseline at 50 with an
    // ascent of 13 puts the top at 37.
    mPainter.drawStaticText(QPointF(origin.mX, origin.mY - line.mAscent), line.mText);
}

void PainterDrawContext::drawBitmap(const CBitmap& bitmap, const Host::SRect& rect)
{
    QRectF target = sQRect(getState().map(rect));
    if ((bitmap.getSize().mWidth <= 0) || (bitmap.getSize().mHeight <= 0))
        return;
    // Pixels that Qt reads as they are go straight to the painter, scaled as the pixel back end scales them.
    if (std::optional<QImage::Format> format = sQImageFormat(bitmap.getPixelFormat())) {
        // Wraps the bitmap's own memory without copying it, so the bitmap must stay alive and
        // unchanged until the drawing below is done.
        QImage pixels(static_cast<const uchar*>(bitmap.getPixelData().getBytePtr()), bitmap.getSize().mWidth,
                bitmap.getSize().mHeight, (qsizetype) bitmap.getBytesPerRow(), *format);
        mPainter.save();
        mPainter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        mPainter.drawImage(target, pixels);
        mPainter.restore();
        return;
    }
    // Others reach Qt through the pixel back end's picture of them.
    int width = (int) std::ceil(target.width());
    // Rounded up so that a fractional size fits: a target 10.4 wide gets 11 columns, and the
    // bitmap still covers only 10.4 of them.
    int height = (int) std::ceil(target.height());
    if ((width <= 0) || (height <= 0))
        return;
    // The target is already mapped and the new context starts without a scale, so the state is not
    // applied twice; the picture is then drawn at its own size.
    PixelDrawContext picture(width, height);
    picture.drawBitmap(bitmap, {0.0, 0.0, target.width(), target.height()});
    mPainter.drawImage(target.topLeft(), picture.getImage());
}

// Recording

struct RecordingDrawContext::SInternals {
    // Appends an operation filled from the state, with the fill colour as default. The reference
    // holds only until the next one is added, so callers complete it at once.
    SOperation& add(SOperation::EKind kind, const SDrawState& state)
    {
        SOperation operation;
        operation.mKind = kind;
        operation.mColor = state.mFillColor;
        operation.mLineWidth = state.mLineWidth;
        operation.mIsAntialiased = state.mIsAntialiased;
        mOperations.push_back(operation);
        return mOperations.back();
    }

    std::vector<SOperation> mOperations;
};

RecordingDrawContext::RecordingDrawContext() : mInternals(std::make_unique<SInternals>())
{
}

RecordingDrawContext::~RecordingDrawContext() = default;

void RecordingDrawContext::clipToRect(const Host::SRect& rect)
{
    // Shapes are recorded in mapped coordinates, where a real back end would draw them, not in
    // those the view passed.
    mInternals->add(SOperation::kClip, getState()).mRect = getState().map(rect);
}

void RecordingDrawContext::fillRect(const Host::SRect& rect)
{
    mInternals->add(SOperation::kFillRect, getState()).mRect = getState().map(rect);
}

void RecordingDrawContext::strokeRect(const Host::SRect& rect)
{
    SOperation& operation = mInternals->add(SOperation::kStrokeRect, getState());
    operation.mRect = getState().map(rect);
    // Replaces the fill colour that add put in.
    operation.mColor = getState().mStrokeColor;
}

void RecordingDrawContext::strokeLines(const std::vector<Host::SPoint>& points)
{
    SOperation& operation = mInternals->add(SOperation::kStrokeLines, getState());
    for (const Host::SPoint& point : points)
        operation.mPoints.push_back(getState().map(point));
    operation.mColor = getState().mStrokeColor;
}

void RecordingDrawContext::fillVerticalGradient(const Host::SRect& rect, const SDrawColor& top,
                                                const SDrawColor& bottom)
{
    SOperation& operation = mInternals->add(SOperation::kVerticalGradient, getState());
    operation.mRect = getState().map(rect);
    operation.mColor = top;
    operation.mSecondColor = bottom;
}

void RecordingDrawContext::drawImage(const QImage& image, const Host::SRect& rect)
{
    SOperation& operation = mInternals->add(SOperation::kImage, getState());
    operation.mRect = getState().map(rect);
    // Only the size is kept, not the pixels. Bitmaps are recorded the same way and under the same
    // kind, so the two cannot be told apart later.
    operation.mImageWidth = image.width();
    operation.mImageHeight = image.height();
}

void RecordingDrawContext::drawText(const std::string& text, const SDrawFont& font, const Host::SRect& box,
                                    ETextAlignment alignment)
{
    SOperation& operation = mInternals->add(SOperation::kText, getState());
    // This is the whole box, not where the text starts: the alignment is kept beside it and
    // nothing is measured.
    operation.mRect = getState().map(box);
    operation.mText = text;
    operation.mFont = font;
    operation.mAlignment = alignment;
}

void RecordingDrawContext::drawBitmap(const CBitmap& bitmap, const Host::SRect& rect)
{
    SOperation& operation = mInternals->add(SOperation::kImage, getState());
    operation.mRect = getState().map(rect);
    operation.mImageWidth = bitmap.getSize().mWidth;
    operation.mImageHeight = bitmap.getSize().mHeight;
}

// The list belongs to the context and grows with further drawing, so references to its elements
// should not be held across a draw.
const std::vector<RecordingDrawContext::SOperation>& RecordingDrawContext::getOperations() const
{
    return mInternals->mOperations;
}
