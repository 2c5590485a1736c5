/*
 * Checks the raw bytes a bitmap holds after it is built, copied, resized, filled, cleared or made
 * from a picture. The tests change a bitmap through its own calls and then read single pixels with
 * sPixel, which counts rows in memory order. Rectangles given to clearPixels count from the bottom
 * instead, so the two numberings must not be mixed. The last test passes sizes and positions that
 * do not fit and expects a fatal stop.
 */
#include "CBitmapX.h"

#include "CColor.h"
#include "CImageX.h"
#include "FatalPathExpectations.h"
#include "GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace GraphicsTestSupport;

namespace {

// Steps by the bitmap's own row length, so padded rows are read correctly too. Nothing checks x or
// row here: both must lie inside the bitmap.
std::vector<UInt8> sPixel(const CBitmapX& bitmap, SInt32 x, SInt32 row)
{
    const UInt8* pixel =
            bitmap.getPixels() + (size_t) row * bitmap.getBytesPerRow() + (size_t) x * bitmap.getBytesPerPixel();

    return std::vector<UInt8>(pixel, pixel + bitmap.getBytesPerPixel());
}

// The half green shows how channels are rounded: 0.5 * 255 = 127.5 is stored as 127.
const CColor kColor(0, 1.0F, 0.5F, 0.0F, 1.0F);

} // namespace

TEST(CBitmapXTests, OwnsOrBorrowsItsPixels)
{
    CBitmapX owned(TSize<SInt32>(3, 2), kPixelFormatRGB888, nullptr, 0, false);
    EXPECT_EQ(owned.getBytesPerRow(), 9U);
    EXPECT_EQ(sPixel(owned, 2, 1), std::vector<UInt8>(3, 0));

    // Two rows of 8 bytes, each with one 4-byte pixel and 4 bytes of padding. The copy below gets
    // its own buffer with rows packed to 4 bytes.
    std::vector<UInt8> borrowed(16, 7);
    {
        CBitmapX view(TSize<SInt32>(1, 2), kPixelFormatRGBA8888, borrowed.data(), 8, false);
        EXPECT_EQ(view.getPixels(), borrowed.data());
        view.setPixel(TPoint<SInt32>(0, 1), kColor);
        CBitmapX copy(view);
        EXPECT_NE(copy.getPixels(), borrowed.data());
        EXPECT_EQ(copy.getBytesPerRow(), 4U);
        EXPECT_EQ(sPixel(copy, 0, 1), (std::vector<UInt8>{255, 127, 0, 255}));
    }
    // Row 1 of the view starts at byte 8, so the write went to the caller's buffer, which outlives
    // the view.
    EXPECT_EQ(borrowed[8], 255);
}

TEST(CBitmapXTests, KeepsPixelsOnlyForTheSameSize)
{
    CBitmapX bitmap(TSize<SInt32>(2, 2), kPixelFormatRGBA8888, nullptr, 0, false);
    bitmap.setPixels(TRect<SInt32>(0, 0, 2, 2), kColor);
    bitmap.setSize(TSize<SInt32>(2, 2));
    EXPECT_EQ(sPixel(bitmap, 1, 1)[0], 255);
    // Another size drops the old pixels: the new row of 3 * 4 = 12 bytes starts zeroed.
    bitmap.setSize(TSize<SInt32>(3, 1));
    EXPECT_EQ(bitmap.getBytesPerRow(), 12U);
    EXPECT_EQ(sPixel(bitmap, 2, 0), std::vector<UInt8>(4, 0));
}

TEST(CBitmapXTests, ClearsAndFillsLikeTheToolboxBitmap)
{
    CBitmapX bitmap(TSize<SInt32>(3, 3), kPixelFormatARGB8888, nullptr, 0, false);
    bitmap.setPixels(TRect<SInt32>(0, 0, 3, 3), kColor);
    EXPECT_EQ(sPixel(bitmap, 2, 2), (std::vector<UInt8>{255, 255, 127, 0}));
    // With 3 rows, y = 0 and height 1 mean memory row 2, so row 1 keeps its colour.
    bitmap.clearPixels(TRect<SInt32>(0, 0, 3, 1));
    EXPECT_EQ(sPixel(bitmap, 1, 2), std::vector<UInt8>(4, 0));
    EXPECT_EQ(sPixel(bitmap, 1, 1)[0], 255);
    bitmap.clearPixels();
    EXPECT_EQ(sPixel(bitmap, 0, 0), std::vector<UInt8>(4, 0));

    CBitmapX packed(TSize<SInt32>(1, 1), kPixelFormatRGB565, nullptr, 0, false);
    packed.setPixel(TPoint<SInt32>(0, 0), CColor(0, 1.0F, 0.0F, 0.0F, 1.0F));
    EXPECT_EQ(sPixel(packed, 0, 0), (std::vector<UInt8>{0x1F, 0x00}));
    packed.setPixels(TRect<SInt32>(0, 0, 1, 1), CColor(0, 1.0F, 0.0F, 0.0F, 1.0F));
    EXPECT_EQ(sPixel(packed, 0, 0), (std::vector<UInt8>{0x00, 0xF8}));
}

TEST(CBitmapXTests, DrawsImagesOverItself)
{
    CImageX image(makePNG(2, 3, TRect<SInt32>(0, 0, 2, 1), {0, 0, 255, 255}), CImageX::kImageTypePNG);
    CBitmapX bitmap(image);
    EXPECT_EQ(bitmap.getPixelFormat(), kPixelFormatRGBA8888);
    EXPECT_EQ(bitmap.getSize(), TSize<SInt32>(2, 3));
    EXPECT_EQ(sPixel(bitmap, 1, 0), (std::vector<UInt8>{0, 0, 255, 255}));
    EXPECT_EQ(sPixel(bitmap, 1, 2), std::vector<UInt8>(4, 0));
    EXPECT_NE(bitmap.getContext(), nullptr);
}

TEST(CBitmapXDeathTests, BrokenPreconditionsAreFatal)
{
    CBitmapX bitmap(TSize<SInt32>(2, 2), kPixelFormatRGBA8888, nullptr, 0, false);
    EXPECT_FATAL_IN(CBitmapX(TSize<SInt32>(0, 2), kPixelFormatRGBA8888, nullptr, 0, false), "CBitmapX");
    // x = 1 plus width 2 reaches 3, past the width of 2.
    EXPECT_FATAL_IN(bitmap.clearPixels(TRect<SInt32>(1, 0, 2, 1)), "clearPixels");
    EXPECT_FATAL_IN(bitmap.setPixels(TRect<SInt32>(0, 0, 1, -1), kColor), "setPixels");
    EXPECT_FATAL_IN(bitmap.setPixel(TPoint<SInt32>(0, 2), kColor), "setPixel");
}
