#include "CDrawingContext.h"
#include "CRasterImage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

using namespace Host;

namespace {

struct SCanvas {
    SCanvas(int width, int height, EPixelLayout layout, uint8_t fill = 0) :
            mWidth(width), mHeight(height), mBytesPerRow(width * getBytesPerPixel(layout)),
            mPixels((size_t) mBytesPerRow * height, fill),
            mContext(CDrawingContext::createOverPixels(mPixels.data(), width, height, mBytesPerRow, layout)) {}

    const uint8_t* at(int x, int row) const
            { return mPixels.data() + (size_t) row * mBytesPerRow + (size_t) x * (mBytesPerRow / mWidth); }

    int mWidth;
    int mHeight;
    int mBytesPerRow;
    std::vector<uint8_t> mPixels;
    std::unique_ptr<CDrawingContext> mContext;
};

std::array<uint8_t, 4> sPixel(const SCanvas& canvas, int x, int row)
{
    const uint8_t* pixel = canvas.at(x, row);

    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

} // namespace

TEST(CDrawingContextTests, RefusesWhatItCannotDraw)
{
    uint8_t pixels[16] = {};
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
    EXPECT_EQ(sPixel(rgba, 0, 1), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(sPixel(rgba, 0, 0), (std::array<uint8_t, 4>{0, 0, 0, 0}));

    SCanvas argb(2, 2, kPixelLayoutARGB8888Premultiplied);
    argb.mContext->setFillColor(0.0, 0.0, 1.0, 1.0);
    argb.mContext->fillRect({1, 1, 1, 1});
    EXPECT_EQ(sPixel(argb, 1, 0), (std::array<uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_EQ(sPixel(argb, 0, 0), (std::array<uint8_t, 4>{0, 0, 0, 0}));
}

TEST(CDrawingContextTests, StrokesLinesWithWidthAndState)
{
    SCanvas canvas(10, 10, kPixelLayoutRGBA8888Premultiplied);
    canvas.mContext->setStrokeColor(0.0, 1.0, 0.0, 1.0);
    canvas.mContext->setAllowsAntialiasing(false);
    canvas.mContext->saveState();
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
    canvas.mContext->clipToRect({0, 0, 110, 2});
    canvas.mContext->drawLinearGradient({0, 0}, {100, 0}, black, white);
    canvas.mContext->restoreState();
    for (int x = 0; x < 120; x++) {
        double expected = (x < 100) ? (x + 0.5) / 100.0 * 255.0 : 255.0;
        if (x < 110)
            EXPECT_NEAR(sPixel(canvas, x, 3)[0], expected, 1.5) << x;
        else
            EXPECT_EQ(sPixel(canvas, x, 3)[3], 0) << x;
        EXPECT_EQ(sPixel(canvas, x, 1)[3], 0) << x;
    }
}

TEST(CDrawingContextTests, DrawsImagesUpright)
{
    // Two rows: red on top, blue below.
    uint8_t source[] = {255, 0, 0, 255, 0, 0, 255, 255};
    CRasterImage* image = CRasterImage::createCopying(source, 1, 2, 4, kPixelLayoutRGBA8888);
    SCanvas canvas(1, 2, kPixelLayoutARGB8888Premultiplied);
    canvas.mContext->drawImage(*image, {0, 0, 1, 2});
    image->release();
    EXPECT_EQ(sPixel(canvas, 0, 0), (std::array<uint8_t, 4>{255, 255, 0, 0}));
    EXPECT_EQ(sPixel(canvas, 0, 1), (std::array<uint8_t, 4>{255, 0, 0, 255}));
}

TEST(CRasterImageTests, ViewsShowChangesAndCropsCopy)
{
    uint8_t pixels[3 * 2 * 3] = {};
    CRasterImage* view = CRasterImage::createOverPixels(pixels, 3, 2, 9, kPixelLayoutRGB888);
    pixels[4] = 7;
    EXPECT_EQ(view->getPixels()[4], 7);

    CRasterImage* cropped = view->createCropped(1, 0, 5, 1);
    ASSERT_NE(cropped, nullptr);
    EXPECT_EQ(cropped->getWidth(), 2);
    EXPECT_EQ(cropped->getHeight(), 1);
    EXPECT_EQ(cropped->getBytesPerRow(), 6);
    EXPECT_EQ(cropped->getPixels()[1], 7);
    EXPECT_EQ(view->createCropped(0, 2, 3, 0), nullptr);
    cropped->release();
    view->release();
}
