/*
 * Draws audio samples into the pixels of a bitmap and converts between samples and pixel columns.
 * Each setter stores its part of the shared state (range, scale) and calls redraw, which picks one
 * of three drawing paths from the range's length and the kind of source. Columns take their
 * extremes through getMinMax, the polyline its points through getSampleValue, and these two hide
 * which source lies behind. A new bitmap has an empty range, so it shows the centre line until
 * setDisplaySamples is called.
 */
#include "CAudioWaveformBitmap.h"

#include "Assertions.h"
#include "CAudioTrackMediaInfo.h"
#include "CAudioWaveformOverview.h"
#include "CColor.h"
#include "CCoreGraphicsRenderer.h"
#include "CEditMediaFile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

struct CAudioWaveformBitmapInternals {
    // The constructors fill the two colours by position, so these must stay the first members, in
    // this order.
    CColor mBackgroundColor;
    CColor mWaveformColor;
    Float32 mVerticalScale = 1.0f;
    UInt16 mChannel = CAudioWaveformBitmap::kAllChannels;
    UInt64 mStart = 0;
    UInt64 mCount = 0;
    // Each constructor sets one of the two sources and leaves the other null; the null tests
    // elsewhere tell by this which one to ask.
    CAudioTrackMediaInfo* mAudioTrack = nullptr;
    CEditMediaFile* mEditMediaFile = nullptr;
};

namespace {

// Truncated towards zero and kept within the integer range.
SInt32 sTruncate(Float64 value)
{
    // Clamping lets a NaN through, and converting that to an integer is undefined.
    if (std::isnan(value))
        return 0;
    return (SInt32) std::clamp(value, (Float64) std::numeric_limits<SInt32>::min(),
                               (Float64) std::numeric_limits<SInt32>::max());
}

// Rounded as the columns are: half added, then truncated.
SInt64 sRound(Float64 value)
{
    // Because truncation goes towards zero, negative values round differently from positive ones:
    // 2.6 gives 3, but -2.6 becomes -2.1 and then -2.
    return sTruncate(value + 0.5);
}

}  // namespace

CAudioWaveformBitmap::CAudioWaveformBitmap(const TSize<SInt32>& size, const CColor& backgroundColor,
                                           const CColor& waveformColor, CAudioTrackMediaInfo* audioTrack) :
    CBitmap(size, kPixelFormatRGBA8888),
    mInternals(new CAudioWaveformBitmapInternals{backgroundColor, waveformColor})
{
    AssertNotNil(audioTrack);
    mInternals->mAudioTrack = audioTrack;
    redraw();
}

CAudioWaveformBitmap::CAudioWaveformBitmap(const TSize<SInt32>& size, const CColor& backgroundColor,
                                           const CColor& waveformColor, CEditMediaFile* editMediaFile,
                                           UInt16 channel) :
    CBitmap(size, kPixelFormatRGBA8888),
    mInternals(new CAudioWaveformBitmapInternals{backgroundColor, waveformColor})
{
    AssertNotNil(editMediaFile);
    mInternals->mEditMediaFile = editMediaFile;
    // Unless it is kAllChannels, the channel indexes straight into a frame of the file, so it must
    // be below the file's channel count.
    mInternals->mChannel = channel;
    redraw();
}

CAudioWaveformBitmap::~CAudioWaveformBitmap()
{
    delete mInternals;
}

void CAudioWaveformBitmap::setDisplaySamples(UInt64 start, UInt64 count)
{
    UInt64 duration = (mInternals->mAudioTrack != nullptr) ?
                      mInternals->mAudioTrack->getDuration().getSampleCount() :
                      mInternals->mEditMediaFile->getDuration().getSampleCount();
    // Written with a subtraction so that start + count cannot overflow. The count is tested first,
    // which keeps duration - count from wrapping: with a duration of 100 and a count of 40, the
    // start may be at most 60.
    AssertFailIf((count > duration) || (start > duration - count));
    mInternals->mStart = start;
    mInternals->mCount = count;
    redraw();
}

void CAudioWaveformBitmap::samplesAdded(UInt64 position, UInt64 count, UInt64 newStart, UInt64 newCount)
{
    setDisplaySamples(newStart, newCount);
}

void CAudioWaveformBitmap::samplesRemoved(UInt64 position, UInt64 count, UInt64 newStart, UInt64 newCount)
{
    setDisplaySamples(newStart, newCount);
}

void CAudioWaveformBitmap::redraw()
{
    // Both other paths divide by the count or step through it, so an empty range must not reach
    // them.
    if (mInternals->mCount == 0) {
        drawEmpty();
        return;
    }
    Float64 samplesPerPixel = (Float64) mInternals->mCount / getSize().mWidth;
    if ((mInternals->mEditMediaFile != nullptr) && (samplesPerPixel < CEditMediaFile::getMinMaxResolution()))
        drawSamples();
    else
        drawColumns();
}

void CAudioWaveformBitmap::setVerticalScale(Float32 verticalScale)
{
    mInternals->mVerticalScale = verticalScale;
    redraw();
}

UInt64 CAudioWaveformBitmap::getDisplayStart() const
{
    return mInternals->mStart;
}

UInt64 CAudioWaveformBitmap::getDisplayCount() const
{
    return mInternals->mCount;
}

SInt32 CAudioWaveformBitmap::getPixelForSample(UInt64 sample, bool centred) const
{
    UInt64 start = mInternals->mStart, count = mInternals->mCount;
    SInt32 width = getSize().mWidth;
    // The first sample sits at pixel 0 even when centred.
    if ((count == 0) || (sample == start))
        return 0;
    if ((sample > start) && (sample - start >= count))
        return width;

    // Signed, so that a sample before the range lies left of it; one shown sample steps by the whole width.
    Float64 offset = (sample > start) ? (Float64) (sample - start) : -(Float64) (start - sample);
    // The range spans count - 1 steps, as in drawSamples. With a width of 100, start 10 and count
    // 11, sample 15 lies 5 of 10 steps in, at pixel 50, or at 45 when centred.
    Float64 steps = (count >= 2) ? (Float64) (count - 1) : 1.0;
    return sTruncate(width * (offset - (centred ? 0.5 : 0.0)) / steps);
}

UInt64 CAudioWaveformBitmap::getSampleForPixel(SInt32 x) const
{
    UInt64 start = mInternals->mStart, count = mInternals->mCount;
    if (count == 0)
        return start;
    // The reverse of getPixelForSample, rounded to the nearest sample: with a width of 100, start
    // 10 and count 11, pixel 47 gives 4.7 + 0.5 = 5.2, so sample 15. Pixels outside the bitmap are
    // held to the first or last sample of the range, which also keeps a negative offset away from
    // the unsigned conversion.
    Float64 offset = ((Float64) x / getSize().mWidth) * (Float64) (count - 1) + 0.5;
    if (offset <= 0.0)
        return start;
    return start + ((offset >= (Float64) (count - 1)) ? count - 1 : (UInt64) offset);
}

void CAudioWaveformBitmap::drawEmpty()
{
    TSize<SInt32> size = getSize();
    SInt32 mid = size.mHeight / 2;
    setPixels(TRect<SInt32>(0, 0, size.mWidth, size.mHeight), mInternals->mBackgroundColor);
    // The line goes on after the background, which would otherwise cover it.
    CCoreGraphicsRenderer renderer(*this);
    renderer.setStrokeColor(mInternals->mWaveformColor);
    renderer.strokeLine(TPoint<double>(0.0, mid + 0.5), TPoint<double>(size.mWidth, mid), true, 1.0);
}

void CAudioWaveformBitmap::drawColumns()
{
    TSize<SInt32> size = getSize();
    SInt64 width = size.mWidth, height = size.mHeight, mid = height / 2;
    clearPixels(TRect<SInt32>(0, 0, size.mWidth, size.mHeight));

    // Each column's rows from the top, [top, bottom); an empty span draws nothing.
    std::vector<SInt32> tops(size.mWidth, 0), bottoms(size.mWidth, 0);
    UInt64 start = mInternals->mStart, end = start + mInternals->mCount;
    Float64 samplesPerPixel = (Float64) mInternals->mCount / (Float64) width;
    Float64 yScale = mid * mInternals->mVerticalScale;
    for (SInt64 x = 0; x < width; x++) {
        UInt64 first = start + (UInt64) std::floor(x * samplesPerPixel);
        // A column covers at least one sample, so a range shorter than the width repeats samples
        // instead of leaving gaps: with 3 samples on 10 pixels, column 4 runs from floor(1.2) = 1
        // to floor(1.5) = 1, which is widened to 2.
        UInt64 last = std::min(std::max(start + (UInt64) std::floor((x + 1) * samplesPerPixel), first + 1), end);
        Float32 minimum = 0.0f, maximum = 0.0f;
        // A skipped column keeps its span of 0 to 0 and stays transparent.
        if (!getMinMax(first, last - first, minimum, maximum) || (maximum < minimum))
            continue;
        // Rows count downwards, so the levels are subtracted from the middle. With a height of 100
        // and scale 1, extremes of 0.5 and -0.5 give high 25 and low -24, hence rows 25 to 73.
        SInt64 high = sRound(maximum * yScale);
        SInt64 low = sRound(minimum * yScale);
        SInt64 top = std::clamp<SInt64>(mid - high, 0, height);
        // Equal levels would give an empty span; the extra row makes silence a line one pixel
        // thick.
        SInt64 bottom = std::clamp<SInt64>(mid - low + ((high == low) ? 1 : 0), 0, height);
        tops[x] = (SInt32) top;
        bottoms[x] = (SInt32) std::min<SInt64>(std::max(bottom, top + 1), height);
    }

    // Filled row by row in runs: the pixels of one rectangle per column, without striding down the rows.
    for (SInt32 y = 0; y < size.mHeight; y++)
        for (SInt32 x = 0; x < size.mWidth;) {
            if ((y < tops[x]) || (y >= bottoms[x])) {
                x++;
                continue;
            }
            SInt32 runStart = x;
            // Neighbouring columns that both cover this row join into one rectangle. With spans 2
            // to 6, 2 to 6 and 5 to 8, row 3 fills two pixels at once and row 5 fills three.
            while ((x < size.mWidth) && (y >= tops[x]) && (y < bottoms[x]))
                x++;
            setPixels(TRect<SInt32>(runStart, y, x - runStart, 1), mInternals->mWaveformColor);
        }
}

void CAudioWaveformBitmap::drawSamples()
{
    TSize<SInt32> size = getSize();
    Float64 width = size.mWidth, height = size.mHeight, mid = size.mHeight / 2;
    clearPixels(TRect<SInt32>(0, 0, size.mWidth, size.mHeight));

    UInt64 start = mInternals->mStart, count = mInternals->mCount;
    // Puts the first sample on the left edge and the last on the right: 5 samples on 100 pixels
    // lie 25 apart. The extra points at either end then fall outside, at -25 and 125, so the line
    // runs on to both edges.
    Float64 step = (count >= 2) ? width / (Float64) (count - 1) : width;
    Float64 yScale = height * 0.5 * mInternals->mVerticalScale;
    // Point 0 is the sample before the range, the others the samples from its start on; once the file cannot be
    // read, the rest lie on the centre line.
    std::vector<TPoint<double>> points(count + 2);
    bool available = true;
    for (UInt64 k = 0; k < count + 2; k++) {
        Float32 value = 0.0f;
        if (k > 0)
            value = getSampleValue(start + k - 1, available);
        else if (start > 0)
            value = getSampleValue(start - 1, available);
        // This height counts up from the bottom edge; the squares below turn it into a row from
        // the top with height - mY.
        points[k] = TPoint<double>(((Float64) k - 1.0) * step, mid + (available ? value * yScale : 0.0));
    }
    CCoreGraphicsRenderer renderer(*this);
    renderer.setStrokeColor(mInternals->mWaveformColor);
    renderer.strokeLines(points.data(), (UInt32) points.size(), true, 1.0);

    // A whole-number division: on 100 pixels, 20 samples give 5 and get squares, while 24 give 4
    // and do not.
    if (size.mWidth / count <= 4)
        return;
    for (const TPoint<double>& point : points) {
        // Cut to the bitmap; wholly outside is skipped.
        SInt64 left = (SInt64) std::floor(point.mX - 2.0), top = (SInt64) std::floor(height - point.mY - 2.0);
        // The far edges are taken before the near ones are cut, so a square over the border loses
        // pixels instead of moving: at x = 0 it runs from -2 to 2 and keeps columns 0 and 1.
        SInt64 right = std::min<SInt64>(left + 4, size.mWidth), bottom = std::min<SInt64>(top + 4, size.mHeight);
        left = std::max<SInt64>(left, 0);
        top = std::max<SInt64>(top, 0);
        if ((left < right) && (top < bottom))
            setPixels(TRect<SInt32>((SInt32) left, (SInt32) top, (SInt32) (right - left), (SInt32) (bottom - top)),
                      mInternals->mWaveformColor);
    }
}

bool CAudioWaveformBitmap::getMinMax(UInt64 start, UInt64 count, Float32& minimum, Float32& maximum) const
{
    if (mInternals->mAudioTrack != nullptr) {
        // The overview takes 32-bit values; larger ones are held at the limit, since a plain cast
        // would wrap to an unrelated place.
        constexpr UInt64 kLimit = std::numeric_limits<UInt32>::max();
        mInternals->mAudioTrack->getWaveformOverview()->getMinMaxValues(
                (UInt32) std::min(start, kLimit), (UInt32) std::min(count, kLimit), minimum, maximum);
        return true;
    }
    return mInternals->mEditMediaFile->getMinMaxSample(start, count, mInternals->mChannel, minimum, maximum) ==
           kNoError;
}

Float32 CAudioWaveformBitmap::getSampleValue(UInt64 position, bool& available) const
{
    // The flag is shared by all calls of one drawing: after the first failure the file is not
    // asked again.
    if (!available)
        return 0.0f;
    CEditMediaFile& file = *mInternals->mEditMediaFile;
    bool isSilence = false;
    const Float32* frames = nullptr;
    UInt64 frameCount = 0;
    if ((file.getSamplePointer(position, isSilence, frames, frameCount) != kNoError) || (frameCount == 0)) {
        available = false;
        return 0.0f;
    }
    if (isSilence)
        return 0.0f;
    UInt16 channels = file.getChannels();
    if (mInternals->mChannel != kAllChannels)
        return frames[mInternals->mChannel];
    Float32 sum = 0.0f;
    for (UInt16 channel = 0; channel < channels; channel++)
        sum += frames[channel];
    // The mix is the mean of the channels, so it stays within their range: 0.5 and -0.1 show as
    // 0.2.
    return sum / channels;
}
