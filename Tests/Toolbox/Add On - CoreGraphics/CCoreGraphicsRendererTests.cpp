/*
 * Checks that the renderer draws straight into a bitmap's own pixel memory and that images made
 * from a bitmap use that memory too. Each drawing test wraps a bitmap in a renderer, sets a stroke
 * colour, strokes and then reads raw bytes. Drawing coordinates count y from the bottom while
 * pixel rows count from the top, so the expected rows are flipped.
 */
#include "CCoreGraphicsRenderer.h"

#include "CBitmap.h"
#include "CColor.h"
#include "CRasterImage.h"
#include "FatalPathExpectations.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Row 0 is the top one. The pointer leads into the bitmap's own bytes, so it is good only as long
// as they are.
const UInt8* sPixel(const CBitmap& bitmap, SInt32 x, SInt32 row)
{
    return static_cast<const UInt8*>(bitmap.getPixelData().getBytePtr()) + (size_t) row * bitmap.getBytesPerRow() +
            (size_t) x * bitmap.getBytesPerPixel();
}

} // namespace

TEST(CCoreGraphicsRendererTests, StrokesIntoThePixelsFromTheBottomLeft)
{
    CBitmap bitmap(TSize<SInt32>(10, 10), kPixelFormatRGBA8888);
    CBitmap sharing(bitmap);
    {
        CCoreGraphicsRenderer renderer(bitmap);
        renderer.setStrokeColor(CColor(0, 1.0F, 0.0F, 0.0F, 1.0F));
        renderer.strokeLine(TPoint<double>(0, 2), TPoint<double>(10, 2), false, 2);
    }
    // Drawing coordinates y 1 to 3 are the rows 7 and 8 from the top; copies sharing the pixels see them.
    for (SInt32 row = 0; row < 10; row++)
        EXPECT_EQ(sPixel(sharing, 4, row)[0], ((row == 7) || (row == 8)) ? 255 : 0) << row;
    EXPECT_EQ(sPixel(sharing, 4, 7)[3], 255);
}

TEST(CCoreGraphicsRendererTests, StrokesPolylinesThroughAllPoints)
{
    CBitmap bitmap(TSize<SInt32>(20, 20), kPixelFormatARGB8888);
    CCoreGraphicsRenderer renderer(bitmap);
    renderer.setStrokeColor(CColor(0, 0.0F, 0.0F, 1.0F, 1.0F));
    // The half coordinates put a line of width 1 exactly over whole pixels: y 0 to 1 is the bottom
    // row, 19, and x 10 to 11 is column 10. On whole coordinates it would straddle two pixels.
    TPoint<double> points[] = {{0.0, 0.5}, {10.5, 0.5}, {10.5, 20.0}};
    renderer.strokeLines(points, 3, false, 1);
    EXPECT_EQ(std::vector<UInt8>(sPixel(bitmap, 5, 19), sPixel(bitmap, 5, 19) + 4),
            (std::vector<UInt8>{255, 0, 0, 255}));
    // In ARGB order byte 3 is blue, the stroke's colour, and not alpha.
    EXPECT_EQ(sPixel(bitmap, 10, 3)[3], 255);
    EXPECT_EQ(sPixel(bitmap, 5, 3)[3], 0);
}

TEST(CCoreGraphicsRendererTests, LeavesBitmapsWithoutContextAlone)
{
    CBitmap bitmap(TSize<SInt32>(4, 4), kPixelFormatRGBA4444);
    CCoreGraphicsRenderer renderer(bitmap);
    renderer.setStrokeColor(CColor(0, 1.0F, 1.0F, 1.0F, 1.0F));
    renderer.strokeLine(TPoint<double>(0, 2), TPoint<double>(4, 2), true, 4);
    // 4 x 4 pixels of 2 bytes make 32 bytes, and the stroke has left them as they were.
    EXPECT_TRUE(bitmap.getPixelData() == CData(32U));
    EXPECT_EQ(cgImageFromCBitmap(bitmap), nullptr);
}

TEST(CCoreGraphicsRendererTests, ImagesShowLaterChanges)
{
    CBitmap bitmap(TSize<SInt32>(2, 2), kPixelFormatRGBA8888);
    Host::CRasterImage* image = cgImageFromCBitmap(bitmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 2);
    EXPECT_EQ(image->getBytesPerRow(), 8);
    EXPECT_EQ(image->getLayout(), Host::kPixelLayoutRGBA8888Premultiplied);
    bitmap.setPixels(TRect<SInt32>(1, 1, 1, 1), CColor(0, 1.0F, 1.0F, 1.0F, 1.0F));
    // Row 1 starts at byte 8 and the second pixel lies 4 bytes further, so byte 12 is the first
    // channel of the pixel changed after the image was made.
    EXPECT_EQ(image->getPixels()[12], 255);
    image->release();
}

TEST(CCoreGraphicsRendererDeathTests, PolylinesNeedTwoPoints)
{
    CBitmap bitmap(TSize<SInt32>(2, 2), kPixelFormatRGBA8888);
    CCoreGraphicsRenderer renderer(bitmap);
    TPoint<double> point;
    // The two calls break one condition each: null points with a sufficient count, then a real
    // point with a count of one.
    EXPECT_FATAL_IN(renderer.strokeLines(nullptr, 2, false, 1), "strokeLines");
    EXPECT_FATAL_IN(renderer.strokeLines(&point, 1, false, 1), "strokeLines");
}
