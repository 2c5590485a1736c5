/*
 * Exercises CBitmap by building tiny bitmaps from literal bytes, changing or converting them, and
 * comparing the stored bytes with values worked out by hand. The helpers at the top turn vectors
 * into pixel data and back, so the tests see padding, channel order and sharing directly. Two
 * kinds of writing are told apart: setPixel leaves an earlier copy untouched, while clearPixels
 * and setPixels show through in a bitmap that shares the pixels. Row numbering differs too, since
 * clearPixels counts from the bottom and setPixels from the top. The last test covers arguments
 * that end the program.
 */
#include "CBitmap.h"
#include "CColor.h"
#include "FatalPathExpectations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

CData sBytes(const std::vector<UInt8>& bytes)
{
    return CData(bytes.data(), (UInt32) bytes.size());
}

// Takes the whole buffer, so any padding at the end of a row is part of the result.
std::vector<UInt8> sBytesOf(const CBitmap& bitmap)
{
    const auto* bytes = static_cast<const UInt8*>(bitmap.getPixelData().getBytePtr());

    return std::vector<UInt8>(bytes, bytes + bitmap.getPixelData().getSize());
}

CData sWords(const std::vector<UInt16>& words)
{
    return CData(words.data(), (UInt32) (words.size() * 2));
}

// The index counts 16-bit words, not bytes. The word is read in the machine's own byte order, the
// same order in which sWords stores it.
UInt16 sWordAt(const CBitmap& bitmap, UInt32 index)
{
    UInt16 word;
    bitmap.getPixelData().copyBytes(&word, index * 2, 2U);

    return word;
}

// A W × H RGBA8888 bitmap whose pixel in column c of row r holds c, r, 0, 1.
CBitmap sNumbered(SInt32 width, SInt32 height)
{
    std::vector<UInt8> bytes;
    for (SInt32 r = 0; r < height; r++)
        for (SInt32 c = 0; c < width; c++)
            bytes.insert(bytes.end(), {(UInt8) c, (UInt8) r, 0, 1});

    return CBitmap(TSize<SInt32>(width, height), kPixelFormatRGBA8888, sBytes(bytes));
}

// Row 0 is the first row in memory. Stepping by getBytesPerRow rather than width times pixel size
// keeps the result right for padded rows.
const UInt8* sPixel(const CBitmap& bitmap, SInt32 x, SInt32 row)
{
    return static_cast<const UInt8*>(bitmap.getPixelData().getBytePtr()) + (size_t) row * bitmap.getBytesPerRow() +
            (size_t) x * bitmap.getBytesPerPixel();
}

} // namespace

TEST(CBitmapTests, MakesZeroPixelsWithComputedRows)
{
    CBitmap bitmap(TSize<SInt32>(5, 2), kPixelFormatRGB888);
    // Five pixels of 3 bytes make a row of 15 bytes, and two rows make the 30 zero bytes expected
    // below.
    EXPECT_EQ(bitmap.getBytesPerRow(), 15U);
    EXPECT_EQ(bitmap.getBytesPerPixel(), 3);
    EXPECT_EQ(sBytesOf(bitmap), std::vector<UInt8>(30, 0));

    // Three 2-byte pixels need only 6 bytes, but the given row size of 8 is kept, so two rows take
    // 16.
    CBitmap padded(TSize<SInt32>(3, 2), kPixelFormatRGB565, 8);
    EXPECT_EQ(padded.getPixelData().getSize(), 16U);

    // Rows of 65536 bytes and more are held whole.
    CBitmap wide(TSize<SInt32>(16384, 2), kPixelFormatRGBA8888);
    // 16384 pixels of 4 bytes give 65536, the first row size that no longer fits in 16 bits and
    // would wrap to 0 there.
    EXPECT_EQ(wide.getBytesPerRow(), 65536U);
    EXPECT_EQ(wide.getPixelData().getSize(), 131072U);
}

TEST(CBitmapTests, SharesGivenPixels)
{
    CData pixels = sBytes({1, 2, 3, 4, 5, 6, 7, 8});
    CBitmap bitmap(TSize<SInt32>(2, 1), kPixelFormatRGBA8888, pixels);
    // Equal addresses, not just equal contents, show that the constructor made no copy.
    EXPECT_EQ(bitmap.getPixelData().getBytePtr(), pixels.getBytePtr());
    EXPECT_EQ(bitmap.getPixelFormat(), kPixelFormatRGBA8888);
    EXPECT_EQ(bitmap.getSize(), TSize<SInt32>(2, 1));
}

TEST(CBitmapTests, ConvertsSixteenBitPixelsToRGBA8888)
{
    struct SCase {
        EPixelFormat mFormat;
        UInt16 mWord;
        std::vector<UInt8> mExpected;
    };
    // Red sits in the highest bits of the word here. Narrow channels are stretched to the full 0
    // to 255 range: in 0x8000 red is 16 of 31 and becomes 132, and in 0xF807 the nibbles 15, 8, 0
    // and 7 are multiplied by 17 to give 255, 136, 0 and 119. A format without alpha becomes
    // opaque, and the single alpha bit of RGBA5551 becomes 0 or 255.
    const SCase cases[] = {
            {kPixelFormatRGB565, 0xF800, {255, 0, 0, 255}},
            {kPixelFormatRGB565, 0x001F, {0, 0, 255, 255}},
            {kPixelFormatRGB565, 0x07E0, {0, 255, 0, 255}},
            {kPixelFormatRGB565, 0x8000, {132, 0, 0, 255}},
            {kPixelFormatRGBA4444, 0xF807, {255, 136, 0, 119}},
            {kPixelFormatRGBA5551, 0xFC00, {255, 132, 0, 0}},
            {kPixelFormatRGBA5551, 0x0001, {0, 0, 0, 255}},
    };
    for (const SCase& testCase : cases) {
        CBitmap source(TSize<SInt32>(1, 1), testCase.mFormat, sWords({testCase.mWord}));
        CBitmap converted(source, kPixelFormatRGBA8888);
        EXPECT_EQ(sBytesOf(converted), testCase.mExpected) << testCase.mFormat << " " << testCase.mWord;
    }

    CBitmap rgb(TSize<SInt32>(1, 1), kPixelFormatRGB888, sBytes({1, 2, 3}));
    EXPECT_EQ(sBytesOf(CBitmap(rgb, kPixelFormatRGBA8888)), (std::vector<UInt8>{1, 2, 3, 255}));
}

TEST(CBitmapTests, ConvertsRGBA8888ToSixteenBits)
{
    CBitmap source(TSize<SInt32>(1, 1), kPixelFormatRGBA8888, sBytes({255, 128, 0, 127}));
    // Each channel keeps its top bits. Green 128 becomes 16 of 31 in RGBA5551 and 32 of 63 in
    // RGB565, which is 0x0400 in both words, and red adds 0xF800. Alpha 127 has its top bit clear,
    // so the alpha bit stays 0.
    EXPECT_EQ(sWordAt(CBitmap(source, kPixelFormatRGBA5551), 0), 0xFC00);
    EXPECT_EQ(sWordAt(CBitmap(source, kPixelFormatRGBA4444), 0), 0xF807);
    EXPECT_EQ(sWordAt(CBitmap(source, kPixelFormatRGB565), 0), 0xFC00);

    // Alpha 128 is the smallest value that sets the one alpha bit, the counterpart of 127 above.
    CBitmap opaque(TSize<SInt32>(1, 1), kPixelFormatRGBA8888, sBytes({0, 0, 0, 128}));
    EXPECT_EQ(sWordAt(CBitmap(opaque, kPixelFormatRGBA5551), 0), 0x0001);
}

TEST(CBitmapTests, ConversionReadsRowsWithTheSourceStride)
{
    // Two rows of one RGB888 pixel, each row padded to 4 bytes.
    CBitmap source(TSize<SInt32>(1, 2), kPixelFormatRGB888, sBytes({1, 2, 3, 99, 4, 5, 6, 99}), 4);
    // The 99s are padding. If rows were taken as 3 bytes apart, the second pixel would start with
    // a 99 instead of 4.
    CBitmap converted(source, kPixelFormatRGBA8888);
    EXPECT_EQ(converted.getBytesPerRow(), 4U);
    EXPECT_EQ(sBytesOf(converted), (std::vector<UInt8>{1, 2, 3, 255, 4, 5, 6, 255}));
}

TEST(CBitmapTests, TurnsAndMirrors)
{
    CBitmap source = sNumbered(3, 2);
    CBitmap turned(source, kBitmapTransformRotate90CW);
    EXPECT_EQ(turned.getSize(), TSize<SInt32>(2, 3));
    // Its top-right pixel is the source's top-left one.
    EXPECT_EQ(sPixel(turned, 1, 0)[0], 0);
    EXPECT_EQ(sPixel(turned, 1, 0)[1], 0);
    // The top-left pixel comes from source row 1, the bottom-left corner, which tells a clockwise
    // turn from a counterclockwise one.
    EXPECT_EQ(sPixel(turned, 0, 0)[1], 1);

    struct SCase {
        EBitmapTransform mTransform;
        SInt32 mWidth;
        SInt32 mHeight;
        // Where the source pixel at column 2 of row 0 lands.
        SInt32 mX;
        SInt32 mY;
    };
    // The source's top-right corner is followed because its landing place, together with the new
    // size, differs in all eight cases. Turning clockwise sends column x of row y to column height
    // - 1 - y of row x, so (2, 0) in the 3 × 2 source lands at (1, 2).
    const SCase cases[] = {
            {kBitmapTransformNone, 3, 2, 2, 0},        {kBitmapTransformRotate90CW, 2, 3, 1, 2},
            {kBitmapTransformRotate180, 3, 2, 0, 1},   {kBitmapTransformRotate90CCW, 2, 3, 0, 0},
            {kBitmapTransformMirrorLeftRight, 3, 2, 0, 0}, {kBitmapTransformTranspose, 2, 3, 0, 2},
            {kBitmapTransformMirrorTopBottom, 3, 2, 2, 1}, {kBitmapTransformTransverse, 2, 3, 1, 0},
    };
    for (const SCase& testCase : cases) {
        CBitmap result(source, testCase.mTransform);
        EXPECT_EQ(result.getSize(), TSize<SInt32>(testCase.mWidth, testCase.mHeight)) << testCase.mTransform;
        EXPECT_EQ(sPixel(result, testCase.mX, testCase.mY)[0], 2) << testCase.mTransform;
        EXPECT_EQ(sPixel(result, testCase.mX, testCase.mY)[1], 0) << testCase.mTransform;
    }

    // Transposing twice, or turning one way and then back, must restore every byte, not just the
    // corner followed above.
    EXPECT_EQ(sBytesOf(CBitmap(CBitmap(source, kBitmapTransformTranspose), kBitmapTransformTranspose)),
            sBytesOf(source));
    EXPECT_EQ(sBytesOf(CBitmap(turned, kBitmapTransformRotate90CCW)), sBytesOf(source));
}

TEST(CBitmapTests, SetPixelPacksRedLowAndCopiesOnWrite)
{
    struct SCase {
        EPixelFormat mFormat;
        CColor mColor;
        std::vector<UInt8> mExpected;
    };
    // Splits a word low byte first, to match how a little-endian machine holds it in memory.
    auto word = [](UInt16 value) { return std::vector<UInt8>{(UInt8) value, (UInt8) (value >> 8)}; };
    // Here red takes the lowest bits of a 16-bit word, the reverse of the order the conversions
    // read: full red in RGB565 is 0x001F. Channel values are cut, not rounded: 0.5 × 255 = 127.5
    // gives 127, and 0.5 × 15 = 7.5 gives the 7 in 0xF07F. For the same reason an alpha of 0.99
    // leaves the single alpha bit of RGBA5551 clear.
    const SCase cases[] = {
            {kPixelFormatRGB565, CColor(0, 1.0F, 0.0F, 0.0F, 1.0F), word(0x001F)},
            {kPixelFormatRGB565, CColor(0, 0.0F, 0.0F, 1.0F, 1.0F), word(0xF800)},
            {kPixelFormatRGBA4444, CColor(0, 1.0F, 0.5F, 0.0F, 1.0F), word(0xF07F)},
            {kPixelFormatRGBA5551, CColor(0, 0.0F, 0.0F, 1.0F, 1.0F), word(0xFC00)},
            {kPixelFormatRGBA5551, CColor(0, 0.0F, 0.0F, 1.0F, 0.99F), word(0x7C00)},
            {kPixelFormatRGB888, CColor(0, 1.0F, 0.5F, 0.25F, 0.0F), {255, 127, 63}},
            {kPixelFormatRGBA8888, CColor(0, 1.0F, 0.5F, 0.25F, 0.1F), {255, 127, 63, 25}},
            {kPixelFormatARGB8888, CColor(0, 1.0F, 0.5F, 0.25F, 0.1F), {25, 255, 127, 63}},
    };
    for (const SCase& testCase : cases) {
        CBitmap bitmap(TSize<SInt32>(2, 1), testCase.mFormat);
        CBitmap copy(bitmap);
        bitmap.setPixel(TPoint<SInt32>(1, 0), testCase.mColor);
        std::vector<UInt8> bytes = sBytesOf(bitmap);
        // Skips the pixel at column 0, leaving just the one that was set at column 1.
        std::vector<UInt8> pixel(bytes.begin() + bitmap.getBytesPerPixel(), bytes.end());
        EXPECT_EQ(pixel, testCase.mExpected) << testCase.mFormat;
        // The copy was made before the write and must still be all zero.
        EXPECT_EQ(sBytesOf(copy), std::vector<UInt8>(bytes.size(), 0)) << testCase.mFormat;
    }

    // Only the channel's own bits change.
    CBitmap bitmap(TSize<SInt32>(1, 1), kPixelFormatRGB565, sWords({0xFFFF}));
    bitmap.setPixel(TPoint<SInt32>(0, 0), CColor(0, 0.0F, 1.0F, 1.0F, 1.0F));
    EXPECT_EQ(sWordAt(bitmap, 0), 0xFFE0);
}

TEST(CBitmapTests, ClearsRowsCountedFromTheBottom)
{
    for (EPixelFormat format : {kPixelFormatRGBA8888, kPixelFormatARGB8888, kPixelFormatRGB888, kPixelFormatRGBA4444}) {
        UInt32 bytesPerPixel = CBitmap::getBytesPerPixel(format);
        CBitmap bitmap(TSize<SInt32>(4, 5), format, sBytes(std::vector<UInt8>(20 * bytesPerPixel, 0xAA)));
        // Shares the pixels and is the bitmap examined below, so the test also fixes that
        // clearPixels writes in place.
        CBitmap sharing(bitmap);
        bitmap.clearPixels(TRect<SInt32>(1, 1, 2, 2));
        // A rectangle of zero width is accepted and clears nothing, so column 0 must keep its
        // 0xAA.
        bitmap.clearPixels(TRect<SInt32>(0, 0, 0, 5));
        for (SInt32 row = 0; row < 5; row++)
            for (SInt32 x = 0; x < 4; x++) {
                // The rectangle starts one row above the bottom and is two high. In a bitmap of
                // five rows that is rows 5 - 1 - 2 = 2 and 3 counted from the top.
                bool cleared = (x >= 1) && (x <= 2) && (row >= 2) && (row <= 3);
                EXPECT_EQ(sPixel(sharing, x, row)[0], cleared ? 0 : 0xAA) << format << " " << x << "," << row;
            }
    }
}

TEST(CBitmapTests, FillsRowsFromTheTopAndIgnoresRectanglesOutside)
{
    CColor color(0, 1.0F, 0.5F, 0.0F, 0.5F);
    CBitmap rgba(TSize<SInt32>(3, 3), kPixelFormatRGBA8888);
    CBitmap sharing(rgba);
    rgba.setPixels(TRect<SInt32>(1, 0, 2, 1), color);
    // Read through the other bitmap, because setPixels writes into the shared pixels without
    // copying them first.
    EXPECT_EQ(std::vector<UInt8>(sPixel(sharing, 1, 0), sPixel(sharing, 1, 0) + 4),
            (std::vector<UInt8>{255, 127, 0, 127}));
    EXPECT_EQ(sPixel(sharing, 0, 0)[0], 0);
    EXPECT_EQ(sPixel(sharing, 1, 1)[0], 0);

    CBitmap argb(TSize<SInt32>(2, 2), kPixelFormatARGB8888);
    argb.setPixels(TRect<SInt32>(0, 1, 1, 1), color);
    // Alpha comes first in this format, so the half alpha of 127 leads and blue ends the pixel.
    EXPECT_EQ(std::vector<UInt8>(sPixel(argb, 0, 1), sPixel(argb, 0, 1) + 4), (std::vector<UInt8>{127, 255, 127, 0}));

    CBitmap rgb(TSize<SInt32>(2, 2), kPixelFormatRGB888);
    rgb.setPixels(TRect<SInt32>(1, 0, 1, 2), CColor(0, 0.0F, 0.0F, 1.0F, 1.0F));
    EXPECT_EQ(std::vector<UInt8>(sPixel(rgb, 1, 1), sPixel(rgb, 1, 1) + 3), (std::vector<UInt8>{0, 0, 255}));
    EXPECT_EQ(sPixel(rgb, 0, 1)[2], 0);

    CBitmap untouched(TSize<SInt32>(2, 2), kPixelFormatRGBA8888);
    for (const TRect<SInt32>& rect : {TRect<SInt32>(0, 0, 0, 1), TRect<SInt32>(1, 0, 2, 1),
                                      TRect<SInt32>(-1, 0, 1, 1), TRect<SInt32>(0, 2, 1, 1)})
        untouched.setPixels(rect, color);
    // A rectangle that sticks out is dropped whole, not clipped: the second one covers column 1,
    // which is inside, yet that pixel stays zero.
    EXPECT_EQ(sBytesOf(untouched), std::vector<UInt8>(16, 0));
}

TEST(CBitmapDeathTests, BrokenPreconditionsAreFatal)
{
    CBitmap bitmap(TSize<SInt32>(2, 2), kPixelFormatRGBA8888);
    // In order: an empty size, 3 bytes of data where 12 are needed, a row size of 5 where two
    // pixels take 6, a conversion that is not supported, and a conversion to the format the bitmap
    // already has.
    EXPECT_FATAL_IN(CBitmap(TSize<SInt32>(0, 1), kPixelFormatRGB888), "CBitmap");
    EXPECT_FATAL_IN(CBitmap(TSize<SInt32>(2, 2), kPixelFormatRGB888, sBytes({1, 2, 3})), "CBitmap");
    EXPECT_FATAL_IN(CBitmap(TSize<SInt32>(2, 2), kPixelFormatRGB888, 5), "CBitmap");
    EXPECT_FATAL_IN(CBitmap(bitmap, kPixelFormatARGB8888), "sConvertRGBA8888ToARGB8888");
    EXPECT_FATAL_IN(CBitmap(bitmap, kPixelFormatRGBA8888), "CBitmap");
    EXPECT_FATAL_IN(bitmap.setPixel(TPoint<SInt32>(2, 0), CColor(0, 0.0F, 0.0F, 0.0F, 0.0F)), "setPixel");
    // Unlike setPixels, clearPixels does not ignore a rectangle that reaches past the edge, nor
    // one of negative height.
    EXPECT_FATAL_IN(bitmap.clearPixels(TRect<SInt32>(1, 0, 2, 1)), "clearPixels");
    EXPECT_FATAL_IN(bitmap.clearPixels(TRect<SInt32>(0, 0, 1, -1)), "clearPixels");
}
