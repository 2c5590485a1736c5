/*
 * Draws waveforms from edit files and from track overviews into small bitmaps and checks the
 * result pixel by pixel. Most tests build a source, set the range of samples to show and compare
 * the opaque pixels of a column with rows worked out from the samples' extremes. The alpha channel
 * tells the drawing styles apart: stroked lines leave partly transparent pixels, while columns and
 * sample squares are fully opaque. Other tests cover the conversion between pixels and samples,
 * the check of the range against the duration, and redrawing after edits.
 */
#include "CAudioWaveformBitmap.h"

#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CAudioWaveformOverview.h"
#include "CColor.h"
#include "CDictionaryX.h"
#include "FatalPathExpectations.h"
#include "../Media Files/SEditMediaFileFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

const CColor kBackground(CColor::kKindRGB, (UInt8) 10, (UInt8) 20, (UInt8) 30, (UInt8) 255);
const CColor kWaveform(CColor::kKindRGB, (UInt8) 0, (UInt8) 255, (UInt8) 0, (UInt8) 255);

// The alpha of the pixel x in row y from the top.
UInt8 sAlpha(const CBitmap& bitmap, SInt32 x, SInt32 y)
{
    // A pixel takes four bytes with alpha last. Rows are stepped by getBytesPerRow, since a row
    // may be longer than its pixels need.
    const auto* bytes = static_cast<const UInt8*>(bitmap.getPixelData().getBytePtr());
    return bytes[(size_t) y * bitmap.getBytesPerRow() + (size_t) x * 4 + 3];
}

// The rows of column x whose alpha is full.
std::vector<SInt32> sOpaqueRows(const CBitmap& bitmap, SInt32 x)
{
    // This finds the waveform only once a range is set: with an empty range the background itself
    // is opaque.
    std::vector<SInt32> rows;
    for (SInt32 y = 0; y < bitmap.getSize().mHeight; y++)
        if (sAlpha(bitmap, x, y) == 255)
            rows.push_back(y);
    return rows;
}

// Both ends are included, and a last row above the first gives an empty list.
std::vector<SInt32> sRows(SInt32 first, SInt32 last)
{
    std::vector<SInt32> rows;
    for (SInt32 row = first; row <= last; row++)
        rows.push_back(row);
    return rows;
}

// Pixels neither transparent nor opaque: only a stroked line leaves them.
UInt32 sPartialPixels(const CBitmap& bitmap)
{
    UInt32 count = 0;
    for (SInt32 y = 0; y < bitmap.getSize().mHeight; y++)
        for (SInt32 x = 0; x < bitmap.getSize().mWidth; x++)
            count += ((sAlpha(bitmap, x, y) != 0) && (sAlpha(bitmap, x, y) != 255)) ? 1 : 0;
    return count;
}

// Opaque 4 x 4 blocks, each counted by its top-left pixel.
UInt32 sOpaqueSquares(const CBitmap& bitmap)
{
    UInt32 count = 0;
    TSize<SInt32> size = bitmap.getSize();
    // The window moves one pixel at a time, so the count equals the number of squares only while
    // they stay apart: an opaque area 5 wide and 4 high would count twice.
    for (SInt32 y = 0; y + 4 <= size.mHeight; y++)
        for (SInt32 x = 0; x + 4 <= size.mWidth; x++) {
            bool opaque = true;
            for (SInt32 dy = 0; opaque && (dy < 4); dy++)
                for (SInt32 dx = 0; opaque && (dx < 4); dx++)
                    opaque = sAlpha(bitmap, x + dx, y + dy) == 255;
            count += opaque ? 1 : 0;
        }
    return count;
}

std::unique_ptr<CEditMediaFile> sMakeFile(const std::vector<Float32>& samples, UInt16 channels)
{
    auto file = sMakeEditMediaFile(channels);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_EQ(sInsertFrames(*file, samples, 0), kNoError);
    return file;
}

// A sine of the period in frames, the same on every channel.
std::vector<Float32> sSine(UInt64 frames, UInt16 channels, Float64 period)
{
    // The samples are interleaved: all channels of a frame come before the next frame.
    std::vector<Float32> samples;
    for (UInt64 frame = 0; frame < frames; frame++)
        for (UInt16 channel = 0; channel < channels; channel++)
            samples.push_back((Float32) (0.8 * std::sin(2.0 * M_PI * (Float64) frame / period)));
    return samples;
}

// A track of the samples (mono), with the overview a writer would have built.
std::unique_ptr<CAudioTrackMediaInfo> sMakeTrack(const std::vector<Float32>& samples)
{
    auto track = std::make_unique<CAudioTrackMediaInfo>(nullptr);
    track->setChannels(1);
    // The track is built without any media, so its duration has to be set by hand to match the
    // samples.
    track->getDuration() = CTimeInfo(CTimeInfo::kFormatSamples, samples.size(), 44100.0f);
    CAudioWaveformOverview overview(CDictionaryX(), CAudioWaveformOverview::kDefaultSamplesPerBlock);
    auto bytes = (UInt32) (samples.size() * sizeof(Float32));
    CAudioData block(const_cast<Float32*>(samples.data()), bytes, bytes, (UInt32) samples.size(),
                     (UInt32) samples.size());
    overview.addFloatSamples(block, 1);
    overview.closeBlock();
    track->setWaveformOverview(overview);
    return track;
}

}  // namespace

TEST(CAudioWaveformBitmapTests, AnEditFileIsAPolylineBelowItsOverviewStepAndColumnsAbove)
{
    auto file = sMakeFile(sSine(4000, 1, 37.0), 1);
    struct SZoomCase {
        UInt64 mSamplesPerPixel;
        bool mPolyline;
    };
    // At 10 samples for each pixel the file is drawn as a line, at 20 as columns, so the switch
    // lies between the two.
    for (const SZoomCase& test : {SZoomCase{10, true}, SZoomCase{20, false}}) {
        SCOPED_TRACE(test.mSamplesPerPixel);
        CAudioWaveformBitmap bitmap(TSize<SInt32>(100, 41), kBackground, kWaveform, file.get(), 0);
        bitmap.setDisplaySamples(500, 100 * test.mSamplesPerPixel);
        EXPECT_EQ(sPartialPixels(bitmap) > 0, test.mPolyline);
        if (test.mPolyline)
            continue;
        // Each column spans its samples' extremes.
        for (SInt32 x = 0; x < 100; x++) {
            Float32 minimum = 0.0f, maximum = 0.0f;
            ASSERT_EQ(file->getMinMaxSample(500 + x * 20, 20, 0, minimum, maximum), kNoError);
            // The bitmap is 41 high, so zero lies at row 20 and full scale is 20 rows. A maximum
            // of 0.8 gives 16 and top row 4. A minimum of -0.8 gives -15.5, which the cast cuts to
            // -15, so bottom is 35 and the last row 34. No flat column can occur: 20 samples span
            // more than half of the 37-frame period.
            SInt32 top = 20 - (SInt32) (maximum * 20.0 + 0.5), bottom = 20 - (SInt32) (minimum * 20.0 + 0.5);
            EXPECT_EQ(sOpaqueRows(bitmap, x), sRows(top, bottom - 1)) << x;
        }
    }
}

TEST(CAudioWaveformBitmapTests, ATrackOverviewIsColumnsAtAnyZoom)
{
    auto track = sMakeTrack(sSine(256 * 64, 1, 256.0 * 16));
    // These counts put about 82, 10 and 0.5 samples on a pixel. Even the last, where pixels
    // outnumber samples, must give columns, unlike an edit file.
    for (UInt64 count : {256ull * 64, 256ull * 8, 100ull}) {
        SCOPED_TRACE(count);
        CAudioWaveformBitmap bitmap(TSize<SInt32>(200, 41), kBackground, kWaveform, track.get());
        bitmap.setDisplaySamples(0, count);
        EXPECT_EQ(sPartialPixels(bitmap), 0u);
        for (SInt32 x = 0; x < 200; x += 13) {
            UInt64 first = (UInt64) std::floor(x * (count / 200.0));
            // At half a sample for each pixel, a column can start and end in the same sample:
            // column 26 runs from 13 to 13.5, and both round down to 13. The maximum makes it
            // cover that one sample.
            UInt64 last = std::max<UInt64>((UInt64) std::floor((x + 1) * (count / 200.0)), first + 1);
            Float32 minimum = 0.0f, maximum = 0.0f;
            track->getWaveformOverview()->getMinMaxValues((UInt32) first, (UInt32) (last - first), minimum, maximum);
            SInt32 high = (SInt32) (maximum * 20.0 + 0.5), low = (SInt32) (minimum * 20.0 + 0.5);
            // When both extremes round to the same row, the column would be empty, so it gets one
            // row.
            SInt32 top = 20 - high, bottom = 20 - low + ((high == low) ? 1 : 0);
            EXPECT_EQ(sOpaqueRows(bitmap, x), sRows(top, bottom - 1)) << x;
        }
    }
}

TEST(CAudioWaveformBitmapTests, FarApartSamplesGetSquares)
{
    auto file = sMakeFile(std::vector<Float32>(100, 0.25f), 1);
    struct SSquareCase {
        SInt32 mWidth;
        bool mSquares;
    };
    // Fifty samples leave 49 gaps, so they lie about 8.2 pixels apart at width 400 and 4.1 at
    // width 200. Only the wider spacing gets squares.
    for (const SSquareCase& test : {SSquareCase{400, true}, SSquareCase{200, false}}) {
        SCOPED_TRACE(test.mWidth);
        CAudioWaveformBitmap bitmap(TSize<SInt32>(test.mWidth, 40), kBackground, kWaveform, file.get(), 0);
        bitmap.setDisplaySamples(10, 50);
        // y = 20 + 0.25 x 20 = 25 from the bottom: squares over rows 13 to 16 from the top.
        UInt32 squares = sOpaqueSquares(bitmap);
        if (!test.mSquares) {
            EXPECT_EQ(squares, 0u);
            continue;
        }
        // The first and last of the 50 samples sit on the bitmap's edges, which cut their squares,
        // so 48 whole ones remain.
        EXPECT_EQ(squares, 48u);
        Float64 step = test.mWidth / 49.0;
        for (int k = 1; k <= 49; k++) {
            // A square starts 2 pixels left of its sample. For k = 1 that is -2, which is skipped;
            // for k = 2 it is 8.16 - 2, so column 6.
            auto left = (SInt32) std::floor((k - 1) * step - 2.0);
            if (left < 0)
                continue;
            for (SInt32 row = 13; row < 17; row++)
                EXPECT_EQ(sAlpha(bitmap, left, row), 255) << k << " " << row;
        }
    }
}

TEST(CAudioWaveformBitmapTests, ColumnsRoundTheirEndsAsTheDisplayDoes)
{
    // The two values alternate over 64 samples shown on 2 pixels, so each column covers 32 samples
    // and has both values as its extremes.
    struct SColumnCase {
        Float32 mHigh, mLow;
        std::vector<SInt32> mRows;
    };
    // A bitmap 21 high: mid 10, scale 10. Max 0.5 gives H = 5; min -0.5 gives I = (int) (-5 + 0.5) = -4.
    const SColumnCase cases[] = {{0.5f, -0.5f, sRows(5, 13)}, {0.02f, 0.02f, {10}}, {1.0f, -1.0f, sRows(0, 18)},
                                 {0.04f, 0.0f, {10}}};
    // For the first case the rows run from 10 - 5 = 5 to 10 + 4 - 1 = 13. For 1 and -1 the ends
    // are 10 and -9, so rows 0 to 18. The values 0.02 and 0.04 both round to 0, as does their
    // lower end, which leaves the single row 10.
    for (const SColumnCase& test : cases) {
        SCOPED_TRACE(test.mHigh);
        std::vector<Float32> samples;
        for (int index = 0; index < 64; index++)
            samples.push_back((index % 2 == 0) ? test.mHigh : test.mLow);
        auto file = sMakeFile(samples, 1);
        CAudioWaveformBitmap bitmap(TSize<SInt32>(2, 21), kBackground, kWaveform, file.get(), 0);
        bitmap.setDisplaySamples(0, 64);
        EXPECT_EQ(sOpaqueRows(bitmap, 0), test.mRows);
        EXPECT_EQ(sOpaqueRows(bitmap, 1), test.mRows);
    }
}

TEST(CAudioWaveformBitmapTests, AnEmptyRangeShowsTheBackgroundAndTheCentreLine)
{
    auto file = sMakeFile(sSine(1000, 2, 50.0), 2);
    // No range is set after construction, so this shows the state before the first
    // setDisplaySamples.
    CAudioWaveformBitmap bitmap(TSize<SInt32>(30, 21), kBackground, kWaveform, file.get(), CEditMediaFile::kAllChannels);
    const auto* bytes = static_cast<const UInt8*>(bitmap.getPixelData().getBytePtr());
    auto pixel = [&](SInt32 x, SInt32 y) {
        const UInt8* at = bytes + (size_t) y * bitmap.getBytesPerRow() + (size_t) x * 4;
        return std::vector<UInt8>(at, at + 4);
    };
    for (SInt32 x = 0; x < 30; x++) {
        EXPECT_EQ(pixel(x, 0), (std::vector<UInt8>{10, 20, 30, 255}));
        EXPECT_EQ(pixel(x, 20), (std::vector<UInt8>{10, 20, 30, 255}));
        // The line lies on the rows around the middle: green there.
        UInt8 green = std::max(pixel(x, 10)[1], std::max(pixel(x, 9)[1], pixel(x, 11)[1]));
        // The line's colour may be spread over neighbouring rows, so the test asks only for
        // clearly more green than the background's 20.
        EXPECT_GT(green, 100) << x;
    }
}

TEST(CAudioWaveformBitmapTests, PixelsAndSamplesConvertBothWays)
{
    auto file = sMakeFile(std::vector<Float32>(1000, 0.0f), 1);
    CAudioWaveformBitmap bitmap(TSize<SInt32>(100, 10), kBackground, kWaveform, file.get(), 0);
    // With no range set there is no scale to convert with, and the answer is 0.
    EXPECT_EQ(bitmap.getPixelForSample(5, false), 0);
    struct SPixelCase {
        UInt64 mStart, mCount, mSample;
        bool mCentred;
        SInt32 mPixel;
    };
    // Eleven samples span 100 pixels in ten steps of 10, so sample 105 lies at 50, and centring
    // takes off half a step to give 45. The first shown sample stays at 0 when centred instead of
    // going to -5, while 99, before the range, does go to -15. Sample 111, just past the range,
    // lands on the width, 100.
    const SPixelCase cases[] = {
            {100, 11, 105, false, 50}, {100, 11, 105, true, 45}, {100, 11, 100, true, 0},
            {100, 11, 111, false, 100}, {100, 11, 99, false, -10}, {100, 11, 99, true, -15},
            // One shown sample steps by the whole width on either side.
            {100, 1, 99, false, -100}, {100, 1, 100, false, 0}, {100, 1, 101, false, 100},
    };
    for (const SPixelCase& test : cases) {
        SCOPED_TRACE(std::to_string(test.mCount) + " " + std::to_string(test.mSample));
        bitmap.setDisplaySamples(test.mStart, test.mCount);
        EXPECT_EQ(bitmap.getPixelForSample(test.mSample, test.mCentred), test.mPixel);
    }
    bitmap.setDisplaySamples(100, 11);
    struct SSampleCase {
        SInt32 mX;
        UInt64 mSample;
    };
    // The nearest sample wins: 44 is 4.4 steps and gives 104, while 46 is 4.6 steps and gives 105.
    // Pixels outside the bitmap give the first or last shown sample.
    for (const SSampleCase& test : {SSampleCase{0, 100}, SSampleCase{44, 104}, SSampleCase{46, 105},
                                    SSampleCase{100, 110}, SSampleCase{150, 110}, SSampleCase{-30, 100}})
        EXPECT_EQ(bitmap.getSampleForPixel(test.mX), test.mSample) << test.mX;
}

TEST(CAudioWaveformBitmapTests, ARangePastTheDurationIsFatalAndNotStored)
{
    auto file = sMakeFile(std::vector<Float32>(1000, 0.0f), 1);
    CAudioWaveformBitmap bitmap(TSize<SInt32>(100, 10), kBackground, kWaveform, file.get(), 0);
    bitmap.setDisplaySamples(0, 1000);
    EXPECT_FATAL_IN(bitmap.setDisplaySamples(990, 11), "setDisplaySamples");
    // The sum of this start and count wraps round to 1, so a check of the sum alone would let the
    // range through.
    EXPECT_FATAL_IN(bitmap.setDisplaySamples(~0ull, 2), "setDisplaySamples");
    EXPECT_EQ(bitmap.getDisplayStart(), 0u);
    EXPECT_EQ(bitmap.getDisplayCount(), 1000u);
}

TEST(CAudioWaveformBitmapTests, EditsRedrawForTheNewRange)
{
    auto file = sMakeFile(sSine(2000, 1, 100.0), 1);
    CAudioWaveformBitmap bitmap(TSize<SInt32>(50, 21), kBackground, kWaveform, file.get(), 0);
    bitmap.setDisplaySamples(0, 2000);
    // The file is changed before the bitmap is told, because the new range, 1000 to 3000, only
    // fits the new duration.
    ASSERT_EQ(sInsertFrames(*file, std::vector<Float32>(1000, 0.9f), 2000), kNoError);
    bitmap.samplesAdded(2000, 1000, 1000, 2000);
    // A bitmap that draws the same range from scratch is the reference for the one that was
    // updated.
    CAudioWaveformBitmap fresh(TSize<SInt32>(50, 21), kBackground, kWaveform, file.get(), 0);
    fresh.setDisplaySamples(1000, 2000);
    EXPECT_EQ(bitmap.getDisplayStart(), 1000u);
    EXPECT_TRUE(bitmap.getPixelData() == fresh.getPixelData());

    ASSERT_EQ(file->deleteSamples(0, 1500), kNoError);
    bitmap.samplesRemoved(0, 1500, 0, 1500);
    fresh.setDisplaySamples(0, 1500);
    EXPECT_EQ(bitmap.getDisplayCount(), 1500u);
    EXPECT_TRUE(bitmap.getPixelData() == fresh.getPixelData());
    // The file now holds 1500 samples. The new range of 1501 is caught by setDisplaySamples, so
    // samplesRemoved sets its range through that check.
    EXPECT_FATAL_IN(bitmap.samplesRemoved(0, 1500, 0, 1501), "setDisplaySamples");
}
