/*
 * Draws into plain pixel buffers through the drawing context and checks the resulting bytes.
 * Drawing coordinates have their origin at the bottom left while buffer rows run from the top, so
 * most expectations convert y into a row. Early tests use small canvases with hand-computed
 * pixels, and the last one compares tall drawings with what a single Qt painter produces. Raster
 * images are reference counted here, so the tests release the ones they create.
 */
#include "CDrawingContext.h"
#include "CRasterImage.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLinearGradient>
#include <QPainterPath>
#include <QPainter>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

using namespace Host;

namespace {

// Owns a tightly packed pixel buffer together with a context that draws into it, so a test can
// draw and then read the bytes directly.
struct SCanvas {
    SCanvas(int width, int height, EPixelLayout layout, uint8_t fill = 0) :
            mWidth(width), mHeight(height), mBytesPerRow(width * getBytesPerPixel(layout)),
            mPixels((size_t) mBytesPerRow * height, fill),
            mContext(CDrawingContext::createOverPixels(mPixels.data(), width, height, mBytesPerRow, layout)) {}

    // Rows count from the top, in memory order. Since rows have no padding, mBytesPerRow / mWidth
    // gives back the bytes per pixel.
    const uint8_t* at(int x, int row) const
            { return mPixels.data() + (size_t) row * mBytesPerRow + (size_t) x * (mBytesPerRow / mWidth); }

    // Members are initialised in this order: the row size needs the width, the buffer needs the
    // row size, and the context needs the buffer's address. Destruction runs backwards, so the
    // context goes before its pixels.
    int mWidth;
    int mHeight;
    int mBytesPerRow;
    std::vector<uint8_t> mPixels;
    std::unique_ptr<CDrawingContext> mContext;
};

// Reads four bytes, so it suits the 4-byte layouts alone. The bytes come in memory order, which
// puts alpha first for ARGB.
std::array<uint8_t, 4> sPixel(const SCanvas& canvas, int x, int row)
{
    const uint8_t* pixel = canvas.at(x, row);

    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

} // namespace

TEST(CDrawingContextTests, RefusesWhatItCannotDraw)
{
    uint8_t pixels[16] = {};
    // The refusals in turn: a layout that is not premultiplied, a width of zero, a row of 4 bytes
    // where 2 pixels need 8, and no buffer.
    EXPECT_EQ(CDrawingContext::createOverPixels(pixels, 2, 2, 8, kPixelLayoutRGBA8888), nullptr);
    EXPECT_EQ(CDrawingContext::createOverPixels(pixels, 0, 2, 8, kPixelLayoutRGBA8888Premultiplied), nullptr);
    EXPECT_EQ(CDrawingContext::createOverPixels(pixels, 2, 2, 4, kPixelLayoutRGBA8888Premultiplied), nullptr);
    EXPECT_EQ(CDrawingContext::createOverPixels(nullptr, 2, 2, 8, kPixelLayoutRGBA8888Premultiplied), nullptr);
}

TEST(CDrawingContextTests, ClearsRowsCountedFromTheBottom)
{
    for (EPixelLayout layout : {kPixelLayoutRGBA8888Premultiplied, kPixelLayoutARGB8888Premultiplied,
                                kPixelLayoutRGB888, kPixelLayoutRGB565}) {
        // Five pixels make rows of odd lengths for the 2- and 3-byte layouts.
        SCanvas canvas(5, 5, layout, 0xFF);
        ASSERT_NE(canvas.mContext, nullptr);
        canvas.mContext->clearRect({1, 1, 2, 2});
        int bytesPerPixel = getBytesPerPixel(layout);
        for (int row = 0; row < 5; row++)
            for (int x = 0; x < 5; x++) {
                // The rectangle spans y from 1 to 3 above the bottom, which in a height of 5 is
                // rows 5 - 3 = 2 and 3 from the top.
                bool cleared = (x >= 1) && (x <= 2) && (row >= 2) && (row <= 3);
                for (int i = 0; i < bytesPerPixel; i++)
                    EXPECT_EQ(canvas.at(x, row)[i], cleared ? 0 : 0xFF) << layout << " " << x << "," << row;
            }
    }
}

TEST(CDrawingContextTests, FillsInTheByteOrderOfTheLayout)
{
    SCanvas rgba(2, 2, kPixelLayoutRGBA8888Premultiplied);
    rgba.mContext->setFillColor(1.0, 0.0, 0.0, 1.0);
    rgba.mContext->fillRect({0, 0, 1, 1});
    // y = 0 is the bottom, so the filled pixel is in row 1 of the buffer and row 0 stays empty.
    EXPECT_EQ(sPixel(rgba, 0, 1), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(sPixel(rgba, 0, 0), (std::array<uint8_t, 4>{0, 0, 0, 0}));

    SCanvas argb(2, 2, kPixelLayoutARGB8888Premultiplied);
    argb.mContext->setFillColor(0.0, 0.0, 1.0, 1.0);
    argb.mContext->fillRect({1, 1, 1, 1});
    // Opaque blue in ARGB order is alpha 255, red 0, green 0, blue 255. An RGBA order would give
    // 0, 0, 255, 255.
    EXPECT_EQ(sPixel(argb, 1, 0), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(sPixel(argb, 0, 0), (std::array<uint8_t, 4>{0, 0, 0, 0}));
}

TEST(CDrawingContextTests, StrokesLinesWithWidthAndState)
{
    SCanvas canvas(10, 10, kPixelLayoutRGBA8888Premultiplied);
    canvas.mContext->setStrokeColor(0.0, 1.0, 0.0, 1.0);
    // Without antialiasing, the rows touched by the line are exactly 0 or 255 and can be compared
    // for equality.
    canvas.mContext->setAllowsAntialiasing(false);
    canvas.mContext->saveState();
    // Red is set inside the saved state and must be gone after the restore, so the line comes out
    // green. The red channel check at the end confirms it.
    canvas.mContext->setStrokeColor(1.0, 0.0, 0.0, 1.0);
    canvas.mContext->restoreState();
    canvas.mContext->setLineWidth(2.0);
    SPoint points[] = {{0, 5}, {10, 5}};
    canvas.mContext->addLines(points, 2);
    canvas.mContext->strokePath();
    // A 2-pixel line along y = 5 covers the rows just above and below it: 4 and 5 from the top.
    for (int row = 0; row < 10; row++)
        EXPECT_EQ(sPixel(canvas, 3, row)[1], ((row == 4) || (row == 5)) ? 255 : 0) << row;
    EXPECT_EQ(sPixel(canvas, 3, 4)[0], 0);
}

TEST(CDrawingContextTests, GradientRunsAlongTheAxisInsideTheClip)
{
    SCanvas canvas(120, 4, kPixelLayoutRGBA8888Premultiplied);
    double black[4] = {0, 0, 0, 1};
    double white[4] = {1, 1, 1, 1};
    canvas.mContext->saveState();
    // The clip is 110 wide but the gradient axis ends at 100, so columns 100 to 109 show the end
    // color continuing past the axis. Its height of 2 covers buffer rows 2 and 3.
    canvas.mContext->clipToRect({0, 0, 110, 2});
    canvas.mContext->drawLinearGradient({0, 0}, {100, 0}, black, white);
    canvas.mContext->restoreState();
    for (int x = 0; x < 120; x++) {
        // The color is sampled at the pixel center: for x = 50 that is 50.5 / 100 * 255, about
        // 128.8. The tolerance of 1.5 leaves room for rounding.
        double expected = (x < 100) ? (x + 0.5) / 100.0 * 255.0 : 255.0;
        if (x < 110)
            EXPECT_NEAR(sPixel(canvas, x, 3)[0], expected, 1.5) << x;
        else
            EXPECT_EQ(sPixel(canvas, x, 3)[3], 0) << x;
        // Row 1 lies just above the clip and must stay transparent at every column.
        EXPECT_EQ(sPixel(canvas, x, 1)[3], 0) << x;
    }
}

TEST(CDrawingContextTests, DrawsImagesUpright)
{
    // Two rows: red on top, blue below.
    uint8_t source[] = {255, 0, 0, 255, 0, 0, 255, 255};
    CRasterImage* image = CRasterImage::createCopying(source, 1, 2, 4, kPixelLayoutRGBA8888);
    // The canvas layout differs from the image's, so the bytes have to be reordered as well as
    // placed.
    SCanvas canvas(1, 2, kPixelLayoutARGB8888Premultiplied);
    canvas.mContext->drawImage(*image, {0, 0, 1, 2});
    image->release();
    // The image's first row lands at the top of the buffer although y grows upwards. Red reads as
    // 255, 255, 0, 0 in ARGB order.
    EXPECT_EQ(sPixel(canvas, 0, 0), (std::array<uint8_t, 4>{255, 255, 0, 0}));
    EXPECT_EQ(sPixel(canvas, 0, 1), (std::array<uint8_t, 4>{255, 0, 0, 255}));
}

TEST(CRasterImageTests, ViewsShowChangesAndCropsCopy)
{
    uint8_t pixels[3 * 2 * 3] = {};
    CRasterImage* view = CRasterImage::createOverPixels(pixels, 3, 2, 9, kPixelLayoutRGB888);
    // Changed after the view was made, so the view can show the 7 only if it uses this memory.
    // Byte 4 is the green of the second pixel in the first row.
    pixels[4] = 7;
    EXPECT_EQ(view->getPixels()[4], 7);

    // Five columns are asked for from x = 1, but the width is cut to the 2 that remain. The new
    // rows are packed at 2 * 3 = 6 bytes, and byte 1 of the crop is byte 3 + 1 = 4 of the view.
    CRasterImage* cropped = view->createCropped(1, 0, 5, 1);
    ASSERT_NE(cropped, nullptr);
    EXPECT_EQ(cropped->getWidth(), 2);
    EXPECT_EQ(cropped->getHeight(), 1);
    EXPECT_EQ(cropped->getBytesPerRow(), 6);
    EXPECT_EQ(cropped->getPixels()[1], 7);
    // Row 2 is already past the last row and the height is zero, so there is nothing to crop and
    // the result is null.
    EXPECT_EQ(view->createCropped(0, 2, 3, 0), nullptr);
    cropped->release();
    view->release();
}

// Steps taller than the strips the context draws them in (fills, strokes, gradients, images over 96 rows or more
// would go to the raster engine's thread pool) draw the pixels a painter draws in one pass.
TEST(CDrawingContextTests, TallStepsDrawWhatOnePassDraws)
{
    constexpr int kWidth = 60;
    constexpr int kHeight = 200;
    const QColor color = QColor::fromRgbF(0.2f, 0.4f, 0.8f, 0.7f);
    const QColor endColor = QColor::fromRgbF(1.0f, 0.9f, 0.1f, 1.0f);
    uint8_t source[] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 40, 40, 40, 255, 200, 100, 0, 255, 9, 9, 9, 9};
    CRasterImage* image = CRasterImage::createCopying(source, 2, 3, 8, kPixelLayoutRGBA8888Premultiplied);
    // This QImage wraps the source array without copying it, so the array must outlive it. Both
    // ways of drawing thus start from the same bytes.
    QImage sourceImage(source, 2, 3, 8, QImage::Format_RGBA8888_Premultiplied);
    SPoint polyline[] = {{2.0, 3.0}, {50.0, 190.0}, {55.0, 20.0}};
    // Sets up the reference painter with flat caps, miter joins and antialiasing. The context's
    // strokes must match these choices exactly, since the rows are compared byte for byte.
    auto pen = [&](QPainter& painter, double width) {
        painter.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.setRenderHint(QPainter::Antialiasing, true);
    };
    // Pairs one drawing step with its equivalent on a plain painter. Both functions capture the
    // surrounding locals by reference, so they must run before this test returns.
    struct SStep {
        const char* mName;
        std::function<void(CDrawingContext&)> mOurs;
        std::function<void(QPainter&)> mOnePass;
    };
    const SStep steps[] = {
        {"rectangle outline",
         [&](CDrawingContext& context) {
             // No line width is set here, so the reference pen of 1.0 also pins the context's
             // default width.
             context.setStrokeColor(0.2, 0.4, 0.8, 0.7);
             context.strokeRect({10.5, 5.5, 20.0, 180.0});
         },
         [&](QPainter& painter) {
             pen(painter, 1.0);
             painter.drawRect(QRectF(10.5, 5.5, 20.0, 180.0));
         }},
        {"polyline",
         [&](CDrawingContext& context) {
             context.setStrokeColor(0.2, 0.4, 0.8, 0.7);
             context.setLineWidth(1.5);
             context.addLines(polyline, 3);
             context.strokePath();
         },
         [&](QPainter& painter) {
             pen(painter, 1.5);
             QPainterPath path;
             path.moveTo(2.0, 3.0);
             path.lineTo(50.0, 190.0);
             path.lineTo(55.0, 20.0);
             painter.drawPath(path);
         }},
        {"translucent fill",
         [&](CDrawingContext& context) {
             // The reference painter does not turn on antialiasing for this step, so the
             // fractional edges must snap to the same whole pixels here.
             context.setFillColor(0.2, 0.4, 0.8, 0.7);
             context.fillRect({3.25, 2.5, 40.0, 190.0});
         },
         [&](QPainter& painter) { painter.fillRect(QRectF(3.25, 2.5, 40.0, 190.0), color); }},
        {"clipped gradient",
         [&](CDrawingContext& context) {
             double start[4] = {0.2, 0.4, 0.8, 0.7};
             double end[4] = {1.0, 0.9, 0.1, 1.0};
             context.clipToRect({5.0, 5.0, 30.0, 150.0});
             context.drawLinearGradient({0.0, 5.0}, {0.0, 160.0}, start, end);
         },
         [&](QPainter& painter) {
             // The axis runs to y = 160 while the clip ends at 5 + 150 = 155, so the end color is
             // not quite reached inside it. The fill covers the whole canvas and leaves the limits
             // to the clip.
             QLinearGradient gradient(0.0, 5.0, 0.0, 160.0);
             gradient.setColorAt(0.0, color);
             gradient.setColorAt(1.0, endColor);
             painter.setClipRect(QRectF(5.0, 5.0, 30.0, 150.0));
             painter.fillRect(QRectF(0.0, 0.0, kWidth, kHeight), QBrush(gradient));
         }},
        {"scaled image",
         [&](CDrawingContext& context) { context.drawImage(*image, {1.5, 1.0, 50.0, 190.5}); },
         [&](QPainter& painter) {
             // Under the flipped transform the image would come out upside down, so the target is
             // mapped to device space first and the transform dropped. With a height of 200, y
             // from 1 to 191.5 becomes 8.5 to 199.
             QRectF target = painter.transform().mapRect(QRectF(1.5, 1.0, 50.0, 190.5));
             painter.resetTransform();
             painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
             painter.drawImage(target, sourceImage);
         }},
    };
    for (const SStep& step : steps) {
        // The fill of 90 is 0x5A, the same background as the expected image below, so translucent
        // colors blend over equal pixels on both sides.
        SCanvas canvas(kWidth, kHeight, kPixelLayoutRGBA8888Premultiplied, 90);
        step.mOurs(*canvas.mContext);
        // Destroying the context ends its drawing before the pixels are read. The buffer belongs
        // to the canvas and stays valid.
        canvas.mContext.reset();
        QImage expected(kWidth, kHeight, QImage::Format_RGBA8888_Premultiplied);
        expected.fill(0x5a5a5a5au);
        {
            QPainter painter(&expected);
            // Together with the scale this maps y to 200 - y, giving the painter the context's
            // bottom-left origin: y = 5.5 lands at 194.5.
            painter.translate(0.0, kHeight);
            painter.scale(1.0, -1.0);
            step.mOnePass(painter);
        }
        int differing = 0;
        // Counts the rows with a differing byte, so a mismatch gives one message for the step
        // instead of one for every row.
        for (int row = 0; row < kHeight; row++)
            differing += (std::memcmp(canvas.at(0, row), expected.constScanLine(row), (size_t) kWidth * 4) != 0);
        EXPECT_EQ(differing, 0) << step.mName;
    }
    image->release();
}
