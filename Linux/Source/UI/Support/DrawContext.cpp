#include "DrawContext.h"

#include "CDrawingContext.h"
#include "CRasterImage.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace {

// What saving and restoring keeps: the translation and scale, and the drawing state.
struct SDrawState {
    double mScaleX = 1.0;
    double mScaleY = 1.0;
    double mTranslateX = 0.0;
    double mTranslateY = 0.0;
    SDrawColor mFillColor{0.0, 0.0, 0.0, 1.0};
    SDrawColor mStrokeColor{0.0, 0.0, 0.0, 1.0};
    double mLineWidth = 1.0;
    bool mIsAntialiased = true;

    Host::SPoint map(const Host::SPoint& point) const
            { return {mScaleX * point.mX + mTranslateX, mScaleY * point.mY + mTranslateY}; }
    Host::SRect map(const Host::SRect& rect) const
    {
        Host::SPoint a = map(Host::SPoint{rect.mX, rect.mY});
        Host::SPoint b = map(Host::SPoint{rect.mX + rect.mWidth, rect.mY + rect.mHeight});
        return {std::min(a.mX, b.mX), std::min(a.mY, b.mY), std::abs(b.mX - a.mX), std::abs(b.mY - a.mY)};
    }
};

class CDrawStates {
public:
    SDrawState& get() { return mStates.back(); }
    void save() { mStates.push_back(mStates.back()); }
    // The first state stays.
    bool restore()
    {
        if (mStates.size() < 2)
            return false;
        mStates.pop_back();
        return true;
    }
    void translate(double x, double y)
    {
        get().mTranslateX += get().mScaleX * x;
        get().mTranslateY += get().mScaleY * y;
    }
    void scale(double x, double y)
    {
        get().mScaleX *= x;
        get().mScaleY *= y;
    }

private:
    std::vector<SDrawState> mStates{SDrawState()};
};

QFont sQFont(const SDrawFont& font)
{
    QFont qFont(QString::fromStdString(font.mFamily));
    qFont.setPointSizeF(font.mPointSize);
    qFont.setBold(font.mIsBold);
    qFont.setItalic(font.mIsItalic);
    return qFont;
}

// Where a line of text of that width and metrics starts in the box: its left edge and its baseline.
Host::SPoint sTextOrigin(const Host::SRect& box, double width, double ascent, double height,
                         DrawContext::ETextAlignment alignment)
{
    double x = (alignment == DrawContext::kAlignLeft) ? box.mX :
            (alignment == DrawContext::kAlignRight) ? (box.mX + box.mWidth - width) :
            (box.mX + (box.mWidth - width) / 2.0);
    return {x, box.mY + (box.mHeight - height) / 2.0 + ascent};
}

} // namespace

Host::SRect DrawContext::measureText(const std::string& text, const SDrawFont& font)
{
    QFontMetricsF metrics(sQFont(font));
    return {0.0, 0.0, metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height()};
}

// Pixels

struct PixelDrawContext::SInternals {
    SInternals(int width, int height) :
            mImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGBA8888_Premultiplied)
    {
        mImage.fill(Qt::transparent);
        mContext.reset(Host::CDrawingContext::createOverPixels(mImage.bits(), mImage.width(), mImage.height(),
                (int) mImage.bytesPerLine(), Host::kPixelLayoutRGBA8888Premultiplied));
    }

    // View rectangles (top-down) to the context's bottom-up ones.
    Host::SRect toDevice(const Host::SRect& rect)
    {
        Host::SRect mapped = mStates.get().map(rect);
        return {mapped.mX, mImage.height() - mapped.mY - mapped.mHeight, mapped.mWidth, mapped.mHeight};
    }
    Host::SPoint toDevice(const Host::SPoint& point)
    {
        Host::SPoint mapped = mStates.get().map(point);
        return {mapped.mX, mImage.height() - mapped.mY};
    }
    void applyFill(const SDrawColor& color)
            { mContext->setFillColor(color.mRed, color.mGreen, color.mBlue, color.mAlpha); }
    void applyStroke()
    {
        const SDrawState& state = mStates.get();
        mContext->setStrokeColor(state.mStrokeColor.mRed, state.mStrokeColor.mGreen, state.mStrokeColor.mBlue,
                state.mStrokeColor.mAlpha);
        mContext->setLineWidth(state.mLineWidth * std::abs(state.mScaleX));
        mContext->setAllowsAntialiasing(state.mIsAntialiased);
    }

    QImage mImage;
    std::unique_ptr<Host::CDrawingContext> mContext;
    CDrawStates mStates;
};

PixelDrawContext::PixelDrawContext(int width, int height) : mInternals(std::make_unique<SInternals>(width, height))
{
}

PixelDrawContext::~PixelDrawContext() = default;

void PixelDrawContext::saveState()
{
    mInternals->mStates.save();
    mInternals->mContext->saveState();
}

void PixelDrawContext::restoreState()
{
    if (mInternals->mStates.restore())
        mInternals->mContext->restoreState();
}

void PixelDrawContext::translate(double x, double y)
{
    mInternals->mStates.translate(x, y);
}

void PixelDrawContext::scale(double x, double y)
{
    mInternals->mStates.scale(x, y);
}

void PixelDrawContext::clipToRect(const Host::SRect& rect)
{
    mInternals->mContext->clipToRect(mInternals->toDevice(rect));
}

void PixelDrawContext::setFillColor(const SDrawColor& color)
{
    mInternals->mStates.get().mFillColor = color;
}

void PixelDrawContext::setStrokeColor(const SDrawColor& color)
{
    mInternals->mStates.get().mStrokeColor = color;
}

void PixelDrawContext::setLineWidth(double width)
{
    mInternals->mStates.get().mLineWidth = width;
}

void PixelDrawContext::setAllowsAntialiasing(bool allows)
{
    mInternals->mStates.get().mIsAntialiased = allows;
}

void PixelDrawContext::fillRect(const Host::SRect& rect)
{
    mInternals->applyFill(mInternals->mStates.get().mFillColor);
    mInternals->mContext->fillRect(mInternals->toDevice(rect));
}

void PixelDrawContext::strokeRect(const Host::SRect& rect)
{
    mInternals->applyStroke();
    mInternals->mContext->strokeRect(mInternals->toDevice(rect));
}

void PixelDrawContext::strokeLines(const std::vector<Host::SPoint>& points)
{
    std::vector<Host::SPoint> device;
    for (const Host::SPoint& point : points)
        device.push_back(mInternals->toDevice(point));
    mInternals->applyStroke();
    mInternals->mContext->addLines(device.data(), device.size());
    mInternals->mContext->strokePath();
}

void PixelDrawContext::fillVerticalGradient(const Host::SRect& rect, const SDrawColor& top, const SDrawColor& bottom)
{
    Host::SRect device = mInternals->toDevice(rect);
    const double topColor[4] = {top.mRed, top.mGreen, top.mBlue, top.mAlpha};
    const double bottomColor[4] = {bottom.mRed, bottom.mGreen, bottom.mBlue, bottom.mAlpha};
    mInternals->mContext->saveState();
    mInternals->mContext->clipToRect(device);
    mInternals->mContext->drawLinearGradient({device.mX, device.mY + device.mHeight}, {device.mX, device.mY},
            topColor, bottomColor);
    mInternals->mContext->restoreState();
}

void PixelDrawContext::drawImage(const QImage& image, const Host::SRect& rect)
{
    QImage pixels = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (pixels.isNull())
        return;
    Host::CRasterImage* raster = Host::CRasterImage::createCopying(pixels.constBits(), pixels.width(),
            pixels.height(), (int) pixels.bytesPerLine(), Host::kPixelLayoutRGBA8888Premultiplied);
    mInternals->mContext->drawImage(*raster, mInternals->toDevice(rect));
    raster->release();
}

void PixelDrawContext::drawText(const std::string& text, const SDrawFont& font, const Host::SRect& box,
                                ETextAlignment alignment)
{
    // The pixel context draws in the application's font; the box is placed by that font's metrics.
    QFontMetricsF metrics(QGuiApplication::font());
    double width = metrics.horizontalAdvance(QString::fromStdString(text));
    Host::SPoint origin = sTextOrigin(box, width, metrics.ascent(), metrics.height(), alignment);
    mInternals->applyFill(mInternals->mStates.get().mFillColor);
    mInternals->mContext->showTextAtPoint(mInternals->toDevice(origin), text.data(), text.size());
}

QImage PixelDrawContext::getImage() const
{
    return mInternals->mImage;
}

void PixelDrawContext::paintOnto(QWidget* widget) const
{
    QPainter painter(widget);
    painter.drawImage(0, 0, mInternals->mImage);
}

// Recording

struct RecordingDrawContext::SInternals {
    SOperation& add(SOperation::EKind kind)
    {
        const SDrawState& state = mStates.get();
        SOperation operation;
        operation.mKind = kind;
        operation.mColor = state.mFillColor;
        operation.mLineWidth = state.mLineWidth;
        operation.mIsAntialiased = state.mIsAntialiased;
        mOperations.push_back(operation);
        return mOperations.back();
    }

    CDrawStates mStates;
    std::vector<SOperation> mOperations;
};

RecordingDrawContext::RecordingDrawContext() : mInternals(std::make_unique<SInternals>())
{
}

RecordingDrawContext::~RecordingDrawContext() = default;

void RecordingDrawContext::saveState()
{
    mInternals->mStates.save();
}

void RecordingDrawContext::restoreState()
{
    mInternals->mStates.restore();
}

void RecordingDrawContext::translate(double x, double y)
{
    mInternals->mStates.translate(x, y);
}

void RecordingDrawContext::scale(double x, double y)
{
    mInternals->mStates.scale(x, y);
}

void RecordingDrawContext::clipToRect(const Host::SRect& rect)
{
    mInternals->add(SOperation::kClip).mRect = mInternals->mStates.get().map(rect);
}

void RecordingDrawContext::setFillColor(const SDrawColor& color)
{
    mInternals->mStates.get().mFillColor = color;
}

void RecordingDrawContext::setStrokeColor(const SDrawColor& color)
{
    mInternals->mStates.get().mStrokeColor = color;
}

void RecordingDrawContext::setLineWidth(double width)
{
    mInternals->mStates.get().mLineWidth = width;
}

void RecordingDrawContext::setAllowsAntialiasing(bool allows)
{
    mInternals->mStates.get().mIsAntialiased = allows;
}

void RecordingDrawContext::fillRect(const Host::SRect& rect)
{
    mInternals->add(SOperation::kFillRect).mRect = mInternals->mStates.get().map(rect);
}

void RecordingDrawContext::strokeRect(const Host::SRect& rect)
{
    SOperation& operation = mInternals->add(SOperation::kStrokeRect);
    operation.mRect = mInternals->mStates.get().map(rect);
    operation.mColor = mInternals->mStates.get().mStrokeColor;
}

void RecordingDrawContext::strokeLines(const std::vector<Host::SPoint>& points)
{
    SOperation& operation = mInternals->add(SOperation::kStrokeLines);
    for (const Host::SPoint& point : points)
        operation.mPoints.push_back(mInternals->mStates.get().map(point));
    operation.mColor = mInternals->mStates.get().mStrokeColor;
}

void RecordingDrawContext::fillVerticalGradient(const Host::SRect& rect, const SDrawColor& top,
                                                const SDrawColor& bottom)
{
    SOperation& operation = mInternals->add(SOperation::kVerticalGradient);
    operation.mRect = mInternals->mStates.get().map(rect);
    operation.mColor = top;
    operation.mSecondColor = bottom;
}

void RecordingDrawContext::drawImage(const QImage& image, const Host::SRect& rect)
{
    SOperation& operation = mInternals->add(SOperation::kImage);
    operation.mRect = mInternals->mStates.get().map(rect);
    operation.mImageWidth = image.width();
    operation.mImageHeight = image.height();
}

void RecordingDrawContext::drawText(const std::string& text, const SDrawFont& font, const Host::SRect& box,
                                    ETextAlignment alignment)
{
    SOperation& operation = mInternals->add(SOperation::kText);
    operation.mRect = mInternals->mStates.get().map(box);
    operation.mText = text;
    operation.mFont = font;
    operation.mAlignment = alignment;
}

const std::vector<RecordingDrawContext::SOperation>& RecordingDrawContext::getOperations() const
{
    return mInternals->mOperations;
}
