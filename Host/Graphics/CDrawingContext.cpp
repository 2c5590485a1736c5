#include "CDrawingContext.h"

#include "CRasterImage.h"

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace Host {

namespace {

struct SState {
    QColor mFillColor = Qt::black;
    QColor mStrokeColor = Qt::black;
    double mLineWidth = 1.0;
    bool mAntialias = true;
    // None selected: the application's font.
    std::optional<QFont> mFont;
};

QColor sColor(double red, double green, double blue, double alpha)
{
    auto clamp = [](double value) { return std::clamp(value, 0.0, 1.0); };

    return QColor::fromRgbF((float) clamp(red), (float) clamp(green), (float) clamp(blue), (float) clamp(alpha));
}

QImage::Format sGetFormat(EPixelLayout layout)
{
    switch (layout) {
        case kPixelLayoutRGBA8888:              return QImage::Format_RGBA8888;
        case kPixelLayoutRGBA8888Premultiplied: return QImage::Format_RGBA8888_Premultiplied;
        case kPixelLayoutARGB8888Premultiplied: return QImage::Format_RGBA8888_Premultiplied;
        case kPixelLayoutRGB888:                return QImage::Format_RGB888;
        case kPixelLayoutRGB565:                return QImage::Format_RGB16;
    }

    return QImage::Format_Invalid;
}

// Turns alpha-first pixels into alpha-last ones and back, in place: the painter knows only alpha last.
void sRotatePixels(uint8_t* pixels, int width, int height, int bytesPerRow, bool toAlphaLast)
{
    for (int row = 0; row < height; row++) {
        uint8_t* pixel = pixels + (size_t) row * bytesPerRow;
        for (int column = 0; column < width; column++, pixel += 4) {
            if (toAlphaLast)
                std::rotate(pixel, pixel + 1, pixel + 4);
            else
                std::rotate(pixel, pixel + 3, pixel + 4);
        }
    }
}

QImage sImageFor(const CRasterImage& image)
{
    QImage wrapped(image.getPixels(), image.getWidth(), image.getHeight(), image.getBytesPerRow(),
            sGetFormat(image.getLayout()));
    if (image.getLayout() != kPixelLayoutARGB8888Premultiplied)
        return wrapped;
    QImage copy = wrapped.copy();
    sRotatePixels(copy.bits(), copy.width(), copy.height(), (int) copy.bytesPerLine(), true);

    return copy;
}

QRectF sRect(const SRect& rect)
{
    return QRectF(rect.mX, rect.mY, rect.mWidth, rect.mHeight).normalized();
}

// The raster engine hands a step of more than 95 spans (rows, or runs of a row) to the global thread pool and waits
// for it: for the thin lines and small tabs views draw, the hand-off costs many times the drawing (all the more on a
// busy machine). Taller steps are drawn in strips of this many rows, which keeps them on the calling thread. A pixel
// is covered the same whatever the clip, so the strips draw the same pixels as one pass.
constexpr int kStripRows = 32;

} // namespace

struct SDrawingContextInternals {
    SDrawingContextInternals(uint8_t* pixels, int width, int height, int bytesPerRow, EPixelLayout layout) :
            mPixels(pixels), mWidth(width), mHeight(height), mBytesPerRow(bytesPerRow), mLayout(layout),
            mImage(pixels, width, height, bytesPerRow, sGetFormat(layout)), mPainter(&mImage)
    {
        // The painter draws in the context's coordinates: origin bottom-left, y upward.
        mPainter.translate(0.0, height);
        mPainter.scale(1.0, -1.0);
        mStates.emplace_back();
    }

    SState& getState() { return mStates.back(); }

    void applyPen()
    {
        QPen pen(getState().mStrokeColor, getState().mLineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        mPainter.setPen(pen);
        mPainter.setBrush(Qt::NoBrush);
        mPainter.setRenderHint(QPainter::Antialiasing, getState().mAntialias);
    }

    // Every drawing step runs inside one, given the rows it may touch (device rectangle, rows from the top):
    // alpha-first pixels are alpha last while the painter works on them, and a step over more rows than a strip
    // runs once per strip, clipped to it (see kStripRows).
    template <typename F> void draw(const QRectF& deviceBounds, F&& body)
    {
        bool rotate = (mLayout == kPixelLayoutARGB8888Premultiplied);
        if (rotate)
            sRotatePixels(mPixels, mWidth, mHeight, mBytesPerRow, true);
        drawInStrips(deviceBounds, body);
        if (rotate)
            sRotatePixels(mPixels, mWidth, mHeight, mBytesPerRow, false);
    }
    template <typename F> void drawInStrips(const QRectF& deviceBounds, F& body)
    {
        int top = std::max(0, (int) std::floor(deviceBounds.top()));
        int bottom = std::min(mHeight, (int) std::ceil(deviceBounds.bottom()));
        if (bottom - top <= kStripRows) {
            body();
            return;
        }
        QTransform toLogical = mPainter.transform().inverted();
        for (int row = top; row < bottom; row += kStripRows) {
            mPainter.save();
            mPainter.setClipRect(toLogical.mapRect(QRectF(0.0, row, mWidth, std::min(kStripRows, bottom - row))),
                    Qt::IntersectClip);
            body();
            mPainter.restore();
        }
    }
    // A rectangle in the context's coordinates, grown by the pen's reach and a pixel of antialiasing, in device
    // rows. A miter join reaches up to the painter's default miter limit, twice the width, from its point.
    QRectF toDevice(const QRectF& rect, double penWidth) const
    {
        double reach = 2.0 * penWidth + 1.0;
        return toDevice(rect).adjusted(-reach, -reach, reach, reach);
    }
    QRectF getClipDeviceBounds() const
    {
        QRectF whole(0, 0, mWidth, mHeight);
        return mPainter.hasClipping() ? toDevice(mPainter.clipBoundingRect()).intersected(whole) : whole;
    }

    // The rectangle in pixel rows counted from the top.
    QRectF toDevice(const QRectF& rect) const { return mPainter.transform().mapRect(rect); }

    uint8_t* mPixels;
    int mWidth;
    int mHeight;
    int mBytesPerRow;
    EPixelLayout mLayout;
    QImage mImage;
    QPainter mPainter;
    QPainterPath mPath;
    std::vector<SState> mStates;
};

CDrawingContext::CDrawingContext(std::unique_ptr<SDrawingContextInternals> internals) :
        mInternals(std::move(internals))
{
}

CDrawingContext::~CDrawingContext()
{
    mInternals->mPainter.end();
}

CDrawingContext* CDrawingContext::createOverPixels(void* pixels, int width, int height, int bytesPerRow,
                                                   EPixelLayout layout)
{
    if ((pixels == nullptr) || (width < 1) || (height < 1) || (layout == kPixelLayoutRGBA8888) ||
            (bytesPerRow < width * getBytesPerPixel(layout)))
        return nullptr;

    return new CDrawingContext(std::make_unique<SDrawingContextInternals>(static_cast<uint8_t*>(pixels), width,
            height, bytesPerRow, layout));
}

void CDrawingContext::saveState()
{
    mInternals->mPainter.save();
    mInternals->mStates.push_back(mInternals->getState());
}

void CDrawingContext::restoreState()
{
    if (mInternals->mStates.size() < 2)
        return;
    mInternals->mPainter.restore();
    mInternals->mStates.pop_back();
}

void CDrawingContext::clipToRect(const SRect& rect)
{
    mInternals->mPainter.setClipRect(sRect(rect), Qt::IntersectClip);
}

void CDrawingContext::setFillColor(double red, double green, double blue, double alpha)
{
    mInternals->getState().mFillColor = sColor(red, green, blue, alpha);
}

void CDrawingContext::selectFont(const char* family, double pointSize, bool isBold, bool isItalic)
{
    QFont font(QString::fromUtf8(family));
    font.setPointSizeF(pointSize);
    font.setBold(isBold);
    font.setItalic(isItalic);
    mInternals->getState().mFont = font;
}

void CDrawingContext::setStrokeColor(double red, double green, double blue, double alpha)
{
    mInternals->getState().mStrokeColor = sColor(red, green, blue, alpha);
}

void CDrawingContext::setLineWidth(double width)
{
    mInternals->getState().mLineWidth = width;
}

void CDrawingContext::setAllowsAntialiasing(bool allows)
{
    mInternals->getState().mAntialias = allows;
}

void CDrawingContext::clearRect(const SRect& rect)
{
    QPainter& painter = mInternals->mPainter;
    mInternals->draw(mInternals->toDevice(sRect(rect), 0.0), [&] {
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(sRect(rect), Qt::transparent);
        painter.restore();
    });
}

void CDrawingContext::fillRect(const SRect& rect)
{
    mInternals->draw(mInternals->toDevice(sRect(rect), 0.0),
            [&] { mInternals->mPainter.fillRect(sRect(rect), mInternals->getState().mFillColor); });
}

void CDrawingContext::strokeRect(const SRect& rect)
{
    mInternals->draw(mInternals->toDevice(sRect(rect), mInternals->getState().mLineWidth), [&] {
        mInternals->applyPen();
        mInternals->mPainter.drawRect(sRect(rect));
    });
}

void CDrawingContext::moveTo(const SPoint& point)
{
    mInternals->mPath.moveTo(point.mX, point.mY);
}

void CDrawingContext::addLineTo(const SPoint& point)
{
    mInternals->mPath.lineTo(point.mX, point.mY);
}

void CDrawingContext::addLines(const SPoint* points, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        if (i == 0)
            moveTo(points[i]);
        else
            addLineTo(points[i]);
    }
}

void CDrawingContext::strokePath()
{
    QRectF bounds = mInternals->toDevice(mInternals->mPath.controlPointRect(), mInternals->getState().mLineWidth);
    mInternals->draw(bounds, [&] {
        mInternals->applyPen();
        mInternals->mPainter.drawPath(mInternals->mPath);
    });
    mInternals->mPath = QPainterPath();
}

void CDrawingContext::drawLinearGradient(const SPoint& start, const SPoint& end, const double startColor[4],
                                         const double endColor[4])
{
    QLinearGradient gradient(start.mX, start.mY, end.mX, end.mY);
    gradient.setSpread(QGradient::PadSpread);
    gradient.setColorAt(0.0, sColor(startColor[0], startColor[1], startColor[2], startColor[3]));
    gradient.setColorAt(1.0, sColor(endColor[0], endColor[1], endColor[2], endColor[3]));
    mInternals->draw(mInternals->getClipDeviceBounds(), [&] {
        QRectF whole = mInternals->mPainter.transform().inverted().mapRect(
                QRectF(0, 0, mInternals->mWidth, mInternals->mHeight));
        mInternals->mPainter.fillRect(whole, QBrush(gradient));
    });
}

void CDrawingContext::drawImage(const CRasterImage& image, const SRect& rect)
{
    QImage source = sImageFor(image);
    QPainter& painter = mInternals->mPainter;
    QRectF target = mInternals->toDevice(sRect(rect));
    mInternals->draw(target.adjusted(-1.0, -1.0, 1.0, 1.0), [&] {
        // Upright: the picture's top row goes to the top of the rectangle.
        painter.save();
        painter.resetTransform();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(target, source);
        painter.restore();
    });
}

void CDrawingContext::showTextAtPoint(const SPoint& point, const char* bytes, size_t count)
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    QPainter& painter = mInternals->mPainter;
    QPointF origin = painter.transform().map(QPointF(point.mX, point.mY));
    QString text = QString::fromUtf8(bytes, (qsizetype) count);
    mInternals->draw(QRectF(), [&] {
        painter.save();
        painter.resetTransform();
        painter.setPen(mInternals->getState().mFillColor);
        if (mInternals->getState().mFont)
            painter.setFont(*mInternals->getState().mFont);
        painter.drawText(origin, text);
        painter.restore();
    });
}

CRasterImage* CDrawingContext::createImage() const
{
    return CRasterImage::createCopying(mInternals->mPixels, mInternals->mWidth, mInternals->mHeight,
            mInternals->mBytesPerRow, mInternals->mLayout);
}

} // namespace Host
