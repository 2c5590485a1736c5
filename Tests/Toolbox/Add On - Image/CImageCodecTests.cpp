/*
 * Checks decoding and encoding of JPEG and PNG pictures between byte data and bitmaps. Fixtures
 * build small pictures in memory, the codec decodes them, and sExpectPixels compares format, size,
 * row length and pixels with a function that computes the expected colour. PNG must match exactly,
 * while JPEG gets a small tolerance and, for colour halves, an unchecked strip in the middle.
 * Failures come back as an empty optional, so tests check hasValue before touching the bitmap.
 * Other tests cover cut-off input, the size limit, lack of memory, random damage and reading
 * written files with ffprobe.
 */
#include "CImageCodec.h"

#include "AddressSpaceLimit.h"
#include "CString.h"
#include "ImageFixtures.h"
#include "ProgramRunner.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace ImageFixtures;

namespace {

CData sData(const std::vector<uint8_t>& bytes)
{
    return CData(bytes.data(), (UInt32) bytes.size());
}

// An empty answer leaves the pixel unchecked.
using FExpectedPixel = std::function<std::vector<UInt8>(int x, int y)>;

// Smoothed chroma blurs the pixels next to the middle of a picture of two halves.
bool sIsNearMiddle(int x, int width)
{
    return std::abs(2 * x + 1 - width) <= 8;
}

// Every pixel of the declared format, within the tolerance of lossy coding.
void sExpectPixels(const CBitmap& bitmap, EPixelFormat format, int width, int height, const FExpectedPixel& expected,
                   int tolerance, const std::string& label)
{
    // A failed ASSERT leaves this helper but not the test that called it. It also requires the
    // helper to return void.
    ASSERT_EQ(bitmap.getPixelFormat(), format) << label;
    ASSERT_EQ(bitmap.getSize(), TSize<SInt32>(width, height)) << label;
    UInt32 bytesPerPixel = CBitmap::getBytesPerPixel(format);
    // Rows must be packed without padding; the size check below relies on the same rule.
    ASSERT_EQ(bitmap.getBytesPerRow(), width * bytesPerPixel) << label;
    ASSERT_EQ(bitmap.getPixelData().getSize(), bitmap.getBytesPerRow() * height) << label;
    const auto* bytes = static_cast<const UInt8*>(bitmap.getPixelData().getBytePtr());
    int failures = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            std::vector<UInt8> want = expected(x, y);
            if (want.empty())
                continue;
            for (UInt32 i = 0; i < bytesPerPixel; i++) {
                int got = bytes[(size_t) y * bitmap.getBytesPerRow() + x * bytesPerPixel + i];
                // Differences beyond the tolerance are counted, but just the first five are
                // reported, so a wholly wrong picture does not flood the output.
                if ((std::abs(got - want[i]) > tolerance) && (failures++ < 5))
                    ADD_FAILURE() << label << " pixel " << x << "," << y << " channel " << i << ": " << got
                                  << " instead of " << (int) want[i];
            }
        }
}

// Joins the bytes row by row from the top, without padding. The callback decides how many bytes a
// pixel has, so the same helper serves 3-byte RGB and 8-byte RGBA with 16-bit samples.
std::vector<uint8_t> sRepeat(const std::function<std::vector<uint8_t>(int x, int y)>& pixel, int width, int height)
{
    std::vector<uint8_t> bytes;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            std::vector<uint8_t> value = pixel(x, y);
            bytes.insert(bytes.end(), value.begin(), value.end());
        }

    return bytes;
}

// Solid halves, each a whole coding block so that lossy coding keeps them flat.
std::vector<uint8_t> sHalves(const std::vector<uint8_t>& left, const std::vector<uint8_t>& right, int width,
                             int height)
{
    return sRepeat([&](int x, int) { return (x < width / 2) ? left : right; }, width, height);
}

std::string sProbe(const CData& data, const std::string& name)
{
    // TMPDIR must be set, since a string cannot be made from a null pointer.
    std::string path = std::string(getenv("TMPDIR")) + "/" + name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // ffprobe opens the file.
    std::ofstream(path, std::ios::binary).write(static_cast<const char*>(data.getBytePtr()), data.getSize());

    std::string output;
    // Without wrappers ffprobe prints plain key=value lines, which the callers compare as a whole.
    sRunProgram({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,width,height", "-of",
            "default=noprint_wrappers=1", path}, &output);

    return output;
}

} // namespace

TEST(CImageCodecTests, DecodesJPEGsAsRGB)
{
    const std::vector<uint8_t> red = {255, 0, 0};
    const std::vector<uint8_t> blue = {0, 0, 255};
    TOptional<CBitmap> color = CImageCodec::decodeJPEG(sData(makeJPEG(kJPEGColor, 32, 16, sHalves(red, blue, 32, 16))));
    ASSERT_TRUE(color.hasValue());
    sExpectPixels(*color, kPixelFormatRGB888, 32, 16, [&](int x, int) {
        return sIsNearMiddle(x, 32) ? std::vector<UInt8>() : (x < 16) ? red : blue;
    }, 4, "colour");

    // A gray picture has no chroma to smooth, so pixels right up to the border are checked. The
    // single channel is repeated into three.
    TOptional<CBitmap> gray = CImageCodec::decodeJPEG(sData(makeJPEG(kJPEGGray, 16, 8, sHalves({50}, {200}, 16, 8))));
    ASSERT_TRUE(gray.hasValue());
    sExpectPixels(*gray, kPixelFormatRGB888, 16, 8,
            [](int x, int) { return (x < 8) ? std::vector<UInt8>(3, 50) : std::vector<UInt8>(3, 200); }, 2, "gray");

    // Inverted inks: all 255 is no ink (white); cyan 0 is full cyan.
    TOptional<CBitmap> cmyk = CImageCodec::decodeJPEG(
            sData(makeJPEG(kJPEGCMYK, 16, 8, sHalves({255, 255, 255, 255}, {0, 255, 255, 255}, 16, 8))));
    ASSERT_TRUE(cmyk.hasValue());
    sExpectPixels(*cmyk, kPixelFormatRGB888, 16, 8,
            [](int x, int) { return (x < 8) ? std::vector<UInt8>{255, 255, 255} : std::vector<UInt8>{0, 255, 255}; },
            3, "cmyk");

    TOptional<CBitmap> exif = CImageCodec::decodeJPEG(sData(makeJPEG(kJPEGExif, 16, 16, sHalves(red, red, 16, 16))));
    ASSERT_TRUE(exif.hasValue());
    sExpectPixels(*exif, kPixelFormatRGB888, 16, 16, [&](int, int) { return red; }, 4, "exif");
}

TEST(CImageCodecTests, DecodesPNGsInTheirDeclaredFormat)
{
    struct SCase {
        std::string mLabel;
        SPNG mPicture;
        EPixelFormat mFormat;
        FExpectedPixel mExpected;
    };
    // PNG stores 16-bit samples with the high byte first.
    auto word = [](int value) { return std::vector<uint8_t>{(uint8_t) (value >> 8), (uint8_t) value}; };
    std::vector<uint8_t> rgb16 = sRepeat([&](int x, int) {
        // The low byte of 0xFF tells cutting from rounding: for x = 3 the sample 0x30FF must
        // become 0x30, where rounding to the nearest 8-bit value would give 0x31.
        std::vector<uint8_t> r = word(x * 0x1000 + 0x00FF);
        r.insert(r.end(), {0xFF, 0xFF, 0x80, 0x00});
        return r;
    }, 4, 2);
    // The first row has alpha 0 and still expects 0x12, 0x56 and 0x9A, so colours must not be
    // multiplied by alpha.
    std::vector<uint8_t> rgba16 = sRepeat([&](int, int y) {
        return std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, (uint8_t) (y * 0x40), 0x00};
    }, 4, 2);
    // Gray and palette pictures come out as RGBA, whether or not they carry transparency. RGB
    // stays at three bytes even with a tRNS colour, which is then ignored. The lists after the row
    // bytes are the palette and the tRNS values; a palette entry without a tRNS value is opaque,
    // as index 1 of "palette+tRNS" shows.
    const SCase cases[] = {
            {"gray", {PNG_COLOR_TYPE_GRAY, 8, 3, 2, {0, 100, 255, 1, 2, 3}, {}, {}}, kPixelFormatRGBA8888,
             [](int x, int y) {
                 static const UInt8 sValues[] = {0, 100, 255, 1, 2, 3};
                 UInt8 v = sValues[y * 3 + x];
                 return std::vector<UInt8>{v, v, v, 255};
             }},
            {"gray 1-bit", {PNG_COLOR_TYPE_GRAY, 1, 8, 1, {0xA5}, {}, {}}, kPixelFormatRGBA8888,
             [](int x, int) {
                 // The leftmost pixel is the highest bit: 0xA5 is 10100101, so x = 0 is white and
                 // x = 1 black.
                 UInt8 v = ((0xA5 >> (7 - x)) & 1) ? 255 : 0;
                 return std::vector<UInt8>{v, v, v, 255};
             }},
            {"gray+tRNS", {PNG_COLOR_TYPE_GRAY, 8, 2, 1, {7, 9}, {}, {7}}, kPixelFormatRGBA8888,
             [](int x, int) { return (x == 0) ? std::vector<UInt8>{7, 7, 7, 0} : std::vector<UInt8>{9, 9, 9, 255}; }},
            {"gray+alpha", {PNG_COLOR_TYPE_GRAY_ALPHA, 8, 2, 1, {10, 20, 30, 40}, {}, {}}, kPixelFormatRGBA8888,
             [](int x, int) {
                 return (x == 0) ? std::vector<UInt8>{10, 10, 10, 20} : std::vector<UInt8>{30, 30, 30, 40};
             }},
            {"palette", {PNG_COLOR_TYPE_PALETTE, 2, 4, 1, {0x1B}, {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 8, 7}, {}},
             kPixelFormatRGBA8888,
             [](int x, int) {
                 // The row byte 0x1B is 00 01 10 11 in two-bit steps, so the four pixels use the
                 // entries 0 to 3 in order.
                 static const std::vector<UInt8> sColors[] = {
                         {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {9, 8, 7, 255}};
                 return sColors[x];
             }},
            {"palette+tRNS", {PNG_COLOR_TYPE_PALETTE, 8, 2, 1, {0, 1}, {1, 2, 3, 4, 5, 6}, {128}},
             kPixelFormatRGBA8888,
             [](int x, int) { return (x == 0) ? std::vector<UInt8>{1, 2, 3, 128} : std::vector<UInt8>{4, 5, 6, 255}; }},
            {"rgb 16-bit", {PNG_COLOR_TYPE_RGB, 16, 4, 2, rgb16, {}, {}}, kPixelFormatRGB888,
             [](int x, int) { return std::vector<UInt8>{(UInt8) (x * 0x10), 0xFF, 0x80}; }},
            {"rgb+tRNS", {PNG_COLOR_TYPE_RGB, 8, 1, 1, {1, 2, 3}, {}, {1, 2, 3}}, kPixelFormatRGB888,
             [](int, int) { return std::vector<UInt8>{1, 2, 3}; }},
            {"rgba 16-bit", {PNG_COLOR_TYPE_RGB_ALPHA, 16, 4, 2, rgba16, {}, {}}, kPixelFormatRGBA8888,
             [](int, int y) { return std::vector<UInt8>{0x12, 0x56, 0x9A, (UInt8) (y * 0x40)}; }},
    };
    for (const SCase& testCase : cases) {
        TOptional<CBitmap> bitmap = CImageCodec::decodePNG(sData(makePNG(testCase.mPicture)));
        ASSERT_TRUE(bitmap.hasValue()) << testCase.mLabel;
        sExpectPixels(*bitmap, testCase.mFormat, testCase.mPicture.mWidth, testCase.mPicture.mHeight,
                testCase.mExpected, 0, testCase.mLabel);
    }
}

TEST(CImageCodecTests, HoldsRowsOf65536BytesAndMore)
{
    // 16384 pixels of 4 bytes make rows of 65536 bytes, one more than 16 bits can hold. Red and
    // green carry the low and high byte of x, so a row length or column that wrapped would show as
    // wrong colours.
    SPNG picture{PNG_COLOR_TYPE_RGB_ALPHA, 8, 16384, 2, {}, {}, {}};
    picture.mRows = sRepeat([](int x, int y) {
        return std::vector<uint8_t>{(uint8_t) x, (uint8_t) (x >> 8), (uint8_t) y, 255};
    }, 16384, 2);
    TOptional<CBitmap> bitmap = CImageCodec::decodePNG(sData(makePNG(picture)));
    ASSERT_TRUE(bitmap.hasValue());
    EXPECT_EQ(bitmap->getBytesPerRow(), 65536U);
    sExpectPixels(*bitmap, kPixelFormatRGBA8888, 16384, 2,
            [](int x, int y) { return std::vector<UInt8>{(UInt8) x, (UInt8) (x >> 8), (UInt8) y, 255}; }, 0, "wide");
}

TEST(CImageCodecTests, RefusesBrokenAndHugePictures)
{
    std::vector<uint8_t> jpeg = makeJPEG(kJPEGColor, 32, 16, std::vector<uint8_t>(32 * 16 * 3, 90));
    std::vector<uint8_t> png = makePNG({PNG_COLOR_TYPE_RGB, 8, 4, 4, std::vector<uint8_t>(48, 7), {}, {}});
    // The longest cut takes off just the two-byte end marker, so even a picture with all its coded
    // data is refused without it.
    for (size_t length : {(size_t) 0, (size_t) 3, jpeg.size() / 2, jpeg.size() - 2})
        EXPECT_FALSE(CImageCodec::decodeJPEG(sData({jpeg.begin(), jpeg.begin() + length})).hasValue()) << length;
    // Eight bytes are the PNG signature alone. Taking 13 off the end removes the 12-byte IEND
    // chunk and one byte of the chunk before it.
    for (size_t length : {(size_t) 0, (size_t) 8, png.size() / 2, png.size() - 13})
        EXPECT_FALSE(CImageCodec::decodePNG(sData({png.begin(), png.begin() + length})).hasValue()) << length;
    EXPECT_FALSE(CImageCodec::decodePNG(sData(jpeg)).hasValue());
    EXPECT_FALSE(CImageCodec::decodeJPEG(sData(png)).hasValue());

    // Created after the refusals above, so that the single error expected below belongs to the
    // huge header.
    SLogRecorder log;
    EXPECT_FALSE(CImageCodec::decodeJPEG(sData(makeJPEGHeader(30000, 30000))).hasValue());
    std::vector<std::string> errors = SLogRecorder::getErrors();
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_NE(errors[0].find("\"image too large\" when decoding image"), std::string::npos) << errors[0];
}

// The limit counts the bytes each decoder's bitmap holds per pixel (3 for RGB, 4 with alpha); within it, pixels
// that cannot be had are a decode failure like any other, logged, never the fatal path.
TEST(CImageCodecTests, TheLimitCountsTheBitmapsBytesAndMissingMemoryIsADecodeFailure)
{
    // The sizes sit on both sides of 2^30 = 1073741824 bytes. JPEG 18918 needs 1073672172 and
    // passes the limit, 18919 needs 1073785683 and does not. RGBA 16384 x 16384 is exactly 2^30
    // and still allowed; one more row is too much. RGB 18000 needs 972000000, but would be over at
    // four bytes a pixel, so it shows that three are counted.
    struct SCase {
        std::string mLabel;
        std::vector<uint8_t> mBytes;
        bool mIsJPEG;
    } cases[] = {
            {"jpeg 18918", makeJPEGHeader(18918, 18918), true},
            {"jpeg 18919", makeJPEGHeader(18919, 18919), true},
            {"rgb 18000", makePNGHeader(PNG_COLOR_TYPE_RGB, 18000, 18000), false},
            {"rgba 16384", makePNGHeader(PNG_COLOR_TYPE_RGB_ALPHA, 16384, 16384), false},
            {"rgba 16385", makePNGHeader(PNG_COLOR_TYPE_RGB_ALPHA, 16384, 16385), false},
    };
    sLetChildAllocatorsAnswerNull();
    // The body runs in a child process, so the memory limit does not hamper later tests. Growth of
    // 256 MiB is far below the 972000000 bytes of the smallest allowed picture. Results go to
    // stderr as one summary because that is the text the death test matches; exit code 2 marks a
    // limit that could not be set.
    EXPECT_EXIT(
            {
                if (!sLimitAddressSpaceGrowth(256ULL << 20))
                    _exit(2);
                std::string summary;
                for (const SCase& testCase : cases) {
                    // A fresh recorder for each picture makes the count of one error apply to that
                    // decode alone.
                    SLogRecorder log;
                    bool isDecoded = testCase.mIsJPEG ? CImageCodec::decodeJPEG(sData(testCase.mBytes)).hasValue() :
                            CImageCodec::decodePNG(sData(testCase.mBytes)).hasValue();
                    std::vector<std::string> errors = SLogRecorder::getErrors();
                    bool isLogged =
                            (errors.size() == 1) && (errors[0].find(" when decoding image") != std::string::npos);
                    bool isTooLarge = isLogged && (errors[0].find("image too large") != std::string::npos);
                    // The order of the choices matters: " no memory" stands for one logged decode
                    // error that is not about size, and " unlogged" for no matching message or
                    // more than one.
                    summary += testCase.mLabel + (isDecoded ? " decoded" : isTooLarge ? " too large" :
                            isLogged ? " no memory" : " unlogged") + ", ";
                }
                std::fprintf(stderr, "%s\n", summary.c_str());
                _exit(0);
            },
            testing::ExitedWithCode(0),
            "jpeg 18918 no memory, jpeg 18919 too large, rgb 18000 no memory, rgba 16384 no memory, "
            "rgba 16385 too large, ");
}

TEST(CImageCodecTests, SurvivesMutatedPictures)
{
    // 12 x 9 is no multiple of 8 either way, so the JPEG has partly filled blocks at its edges.
    // The products stay below 256.
    std::vector<uint8_t> rows = sRepeat([](int x, int y) {
        return std::vector<uint8_t>{(uint8_t) (x * 20), (uint8_t) (y * 30), 0x55};
    }, 12, 9);
    std::vector<std::vector<uint8_t>> jpegs = {makeJPEG(kJPEGColor, 12, 9, rows),
            makeJPEG(kJPEGCMYK, 4, 4, std::vector<uint8_t>(64, 200))};
    // In the palette picture 5 pixels of 4 bits take 3 bytes a row, so 3 rows make 9 bytes. The
    // value 0x12 gives the indices 1 and 2, and the palette has just two entries, so index 2 lies
    // past its end even before any change.
    std::vector<std::vector<uint8_t>> pngs = {makePNG({PNG_COLOR_TYPE_RGB, 8, 12, 9, rows, {}, {}}),
            makePNG({PNG_COLOR_TYPE_PALETTE, 4, 5, 3, std::vector<uint8_t>(9, 0x12), {1, 2, 3, 4, 5, 6}, {9}})};
    // The fixed seed repeats the same damage on each run. Adding a picture or another random()
    // call shifts all later mutations.
    std::mt19937 random(20261216);
    // Works on its own copy, so each round starts from the intact picture. One to four bytes are
    // overwritten, and about one copy in four is then cut, possibly to nothing. The cut comes
    // last, because an empty vector would make the modulo divide by zero.
    auto mutate = [&](std::vector<uint8_t> bytes) {
        int changes = 1 + (int) (random() % 4);
        for (int i = 0; i < changes; i++)
            bytes[random() % bytes.size()] = (uint8_t) random();
        if (random() % 4 == 0)
            bytes.resize(random() % bytes.size());
        return bytes;
    };
    // Damaged pictures may still decode, so both outcomes are accepted; a bitmap that does come
    // back must have consistent sizes. The product is taken in 64 bits so that it cannot wrap and
    // match by chance.
    auto check = [](const TOptional<CBitmap>& bitmap) {
        if (!bitmap.hasValue())
            return;
        EXPECT_EQ((UInt64) bitmap->getPixelData().getSize(),
                (UInt64) bitmap->getBytesPerRow() * (UInt64) bitmap->getSize().mHeight);
        EXPECT_EQ(bitmap->getBytesPerRow(), bitmap->getSize().mWidth * bitmap->getBytesPerPixel());
    };
    for (int round = 0; round < 300; round++) {
        for (const std::vector<uint8_t>& jpeg : jpegs)
            check(CImageCodec::decodeJPEG(sData(mutate(jpeg))));
        for (const std::vector<uint8_t>& png : pngs)
            check(CImageCodec::decodePNG(sData(mutate(png))));
    }
}

TEST(CImageCodecTests, WritesPicturesThatReadBack)
{
    // Alpha is x * 16 + y, which takes each value from 0 to 255 once. The exact comparison after
    // decoding therefore covers all alpha values, including the colour kept under alpha 0.
    std::vector<uint8_t> rgba = sRepeat([](int x, int y) {
        return std::vector<uint8_t>{(uint8_t) (x * 16), (uint8_t) (y * 16), 0x40, (uint8_t) (x * 16 + y)};
    }, 16, 16);
    CBitmap source(TSize<SInt32>(16, 16), kPixelFormatRGBA8888, sData(rgba));
    TOptional<CData> png = CImageCodec::encodePNG(source);
    ASSERT_TRUE(png.hasValue());
    TOptional<CBitmap> decoded = CImageCodec::decodePNG(*png);
    ASSERT_TRUE(decoded.hasValue());
    EXPECT_TRUE(decoded->getPixelData() == source.getPixelData());
    // ffprobe reads the file independently, so an error shared by the encoder and decoder here
    // would not go unnoticed in the header fields.
    EXPECT_EQ(sProbe(*png, "written.png"), "codec_name=png\nwidth=16\nheight=16\n");

    CBitmap solid(TSize<SInt32>(32, 16), kPixelFormatRGB888, sData(sHalves({200, 30, 30}, {20, 20, 220}, 32, 16)));
    TOptional<CData> jpeg = CImageCodec::encodeJPEG(solid);
    ASSERT_TRUE(jpeg.hasValue());
    TOptional<CBitmap> decodedJPEG = CImageCodec::decodeJPEG(*jpeg);
    ASSERT_TRUE(decodedJPEG.hasValue());
    sExpectPixels(*decodedJPEG, kPixelFormatRGB888, 32, 16, [](int x, int) {
        if (sIsNearMiddle(x, 32))
            return std::vector<UInt8>();
        return (x < 16) ? std::vector<UInt8>{200, 30, 30} : std::vector<UInt8>{20, 20, 220};
    }, 6, "written jpeg");
    // ffprobe reports JPEG pictures under the codec name mjpeg.
    EXPECT_EQ(sProbe(*jpeg, "written.jpg"), "codec_name=mjpeg\nwidth=32\nheight=16\n");

    // A pixel format the PNG encoder does not take gives an empty result, not a converted picture.
    EXPECT_FALSE(CImageCodec::encodePNG(CBitmap(TSize<SInt32>(1, 1), kPixelFormatRGB565)).hasValue());
}
