#include "CAudioWaveformOverview.h"

#include "Assertions.h"
#include "CAudioData.h"
#include "CData.h"
#include "CSmallBlocks.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CString.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The keys of the stored form, made once: every asset's track reads and writes them.
struct SKeys {
    const CString mBitsPerBlock{"bitsPerBlock"};
    const CString mChannelsPerBlock{"channelsPerBlock"};
    const CString mData{"data"};
    const CString mNumBlocks{"numBlocks"};
    const CString mSamplesPerBlock{"samplesPerBlock"};
};

const SKeys& sKeys()
{
    static const SKeys sKeys;
    return sKeys;
}

const SInt8 kOpenMinimum = 127;
const SInt8 kOpenMaximum = -127;
const Float32 kFullScale = 127.0f;

struct SMinMax {
    SInt8 mMinimum;
    SInt8 mMaximum;
};

// Clamping, scaling and truncating never reorder samples, so a run's extremes give its extreme values.
SInt8 sFloatValue(Float32 sample)
{
    return (SInt8) (std::clamp(sample, -1.0f, 1.0f) * kFullScale);
}

Float32 sFloatAt(const UInt8* bytes, UInt32 index)
{
    Float32 sample;
    std::memcpy(&sample, bytes + index * sizeof(Float32), sizeof(Float32));
    // A NaN has no integer value: it counts as silence.
    return (sample == sample) ? sample : 0.0f;
}

const UInt32 kLanes = 8;

#if defined(__SSE2__)
// NaN masked to zero, as sFloatAt does.
__m128 sLoadFloats(const UInt8* bytes, UInt32 index)
{
    __m128 samples = _mm_loadu_ps(reinterpret_cast<const float*>(bytes) + index);
    return _mm_and_ps(samples, _mm_cmpord_ps(samples, samples));
}

// The eight lanes of sFloatMinMax held in two registers, sixteen samples a step: each pair of registers is folded
// before it meets a running value, so that the running comparisons, which wait on one another, are half as many.
// A lane may end with another lane's value, or with the other zero, which leaves the run's extremes as they are.
// The samples taken.
UInt32 sVectorFloatMinMax(const UInt8* bytes, UInt32 count, Float32* minimum, Float32* maximum)
{
    const UInt32 kStep = 2 * kLanes;
    __m128 low[2] = {_mm_loadu_ps(minimum), _mm_loadu_ps(minimum + 4)};
    __m128 high[2] = {_mm_loadu_ps(maximum), _mm_loadu_ps(maximum + 4)};
    UInt32 index = 0;
    for (; (index + kStep) <= count; index += kStep)
        for (UInt32 half = 0; half < 2; half++) {
            __m128 first = sLoadFloats(bytes, index + half * 8), second = sLoadFloats(bytes, index + half * 8 + 4);
            low[half] = _mm_min_ps(_mm_min_ps(first, second), low[half]);
            high[half] = _mm_max_ps(_mm_max_ps(first, second), high[half]);
        }
    for (UInt32 half = 0; half < 2; half++) {
        _mm_storeu_ps(minimum + half * 4, low[half]);
        _mm_storeu_ps(maximum + half * 4, high[half]);
    }
    return index;
}
#endif

// Eight independent lanes let the compiler compare many samples at a time; it may not reorder one running float
// minimum by itself.
SMinMax sFloatMinMax(const UInt8* bytes, UInt32 count)
{
    Float32 minimum[kLanes];
    Float32 maximum[kLanes];
    std::fill(minimum, minimum + kLanes, 1.0f);
    std::fill(maximum, maximum + kLanes, -1.0f);
    UInt32 index = 0;
#if defined(__SSE2__)
    index = sVectorFloatMinMax(bytes, count, minimum, maximum);
#endif
    for (; (index + kLanes) <= count; index += kLanes)
        for (UInt32 lane = 0; lane < kLanes; lane++) {
            Float32 sample = sFloatAt(bytes, index + lane);
            minimum[lane] = (sample < minimum[lane]) ? sample : minimum[lane];
            maximum[lane] = (sample > maximum[lane]) ? sample : maximum[lane];
        }
    for (; index < count; index++) {
        Float32 sample = sFloatAt(bytes, index);
        minimum[0] = (sample < minimum[0]) ? sample : minimum[0];
        maximum[0] = (sample > maximum[0]) ? sample : maximum[0];
    }

    return {sFloatValue(*std::min_element(minimum, minimum + kLanes)),
            sFloatValue(*std::max_element(maximum, maximum + kLanes))};
}

// The value of an integer sample is its most significant byte. Samples of 1, 2 or 4 bytes are compared whole,
// since their top byte orders them the same way and whole words compare many at a time.
template <typename T, bool Swap> SMinMax sWholeMinMax(const UInt8* bytes, UInt32 count)
{
    using Unsigned = std::make_unsigned_t<T>;
    T minimum = std::numeric_limits<T>::max();
    T maximum = std::numeric_limits<T>::min();
    for (UInt32 index = 0; index < count; index++) {
        Unsigned word;
        std::memcpy(&word, bytes + index * sizeof(T), sizeof(T));
        if constexpr (Swap && (sizeof(T) == 2))
            word = __builtin_bswap16(word);
        else if constexpr (Swap && (sizeof(T) == 4))
            word = __builtin_bswap32(word);
        T value = (T) word;
        minimum = (value < minimum) ? value : minimum;
        maximum = (value > maximum) ? value : maximum;
    }

    const UInt32 shift = 8 * (sizeof(T) - 1);
    return {(SInt8) (minimum >> shift), (SInt8) (maximum >> shift)};
}

// Three-byte samples have no word of their own: their top bytes are read one by one.
SMinMax sTopByteMinMax(const UInt8* bytes, UInt32 count, UInt32 topByte)
{
    SInt32 minimum = 127;
    SInt32 maximum = -128;
    for (UInt32 index = 0; index < count; index++) {
        SInt32 value = (SInt8) bytes[index * 3 + topByte];
        minimum = (value < minimum) ? value : minimum;
        maximum = (value > maximum) ? value : maximum;
    }

    return {(SInt8) minimum, (SInt8) maximum};
}

SMinMax sIntegerMinMax(const UInt8* bytes, UInt32 count, UInt32 sampleBytes, bool bigEndian)
{
    switch (sampleBytes) {
        case 1:     return sWholeMinMax<SInt8, false>(bytes, count);
        case 2:     return bigEndian ? sWholeMinMax<SInt16, true>(bytes, count) :
                            sWholeMinMax<SInt16, false>(bytes, count);
        case 3:     return sTopByteMinMax(bytes, count, bigEndian ? 0 : 2);
        default:    return bigEndian ? sWholeMinMax<SInt32, true>(bytes, count) :
                            sWholeMinMax<SInt32, false>(bytes, count);
    }
}

// The block must hold every sample its frame count promises.
void sCheckBlock(const CAudioData& block, UInt16 channelCount, UInt32 sampleBytes)
{
    AssertFailIf((channelCount == 0) || (channelCount > 255));
    AssertFailIf((UInt64) block.getFrameCount() * channelCount * sampleBytes > block.getUsedByteCount());
}

} // namespace

struct CAudioWaveformOverviewInternals : Host::CSmallBlockObject {
    CData mData;
    SInt8 mCurrentMin = kOpenMinimum;
    SInt8 mCurrentMax = kOpenMaximum;
    UInt32 mBlockCount = 0;
    UInt32 mSamplesPerBlock = CAudioWaveformOverview::kDefaultSamplesPerBlock;
    UInt32 mSamplesInBlock = 0;
};

CAudioWaveformOverview::CAudioWaveformOverview(const CDictionaryX& dictionary, UInt32 defaultSamplesPerBlock) :
        mInternals(new CAudioWaveformOverviewInternals)
{
    AssertFailIf(defaultSamplesPerBlock == 0);

    UInt32 samplesPerBlock = dictionary.getUInt32(sKeys().mSamplesPerBlock, defaultSamplesPerBlock);
    mInternals->mSamplesPerBlock = (samplesPerBlock > 0) ? samplesPerBlock : defaultSamplesPerBlock;

    // Only whole pairs count, and no more of them than the form claims.
    CData data = dictionary.getData(sKeys().mData);
    mInternals->mBlockCount = std::min(dictionary.getUInt32(sKeys().mNumBlocks, 0), data.getSize() / 2);
    if (mInternals->mBlockCount > 0) {
        data.setSize(mInternals->mBlockCount * 2);
        mInternals->mData = data;
    }
}

CAudioWaveformOverview::~CAudioWaveformOverview()
{
    delete mInternals;
}

CAudioWaveformOverview& CAudioWaveformOverview::operator=(const CAudioWaveformOverview& other)
{
    *mInternals = *other.mInternals;

    return *this;
}

void CAudioWaveformOverview::addFloatSamples(const CAudioData& block, UInt16 channelCount)
{
    sCheckBlock(block, channelCount, sizeof(Float32));

    const UInt8* bytes = static_cast<const UInt8*>(block.getBytes());
    addFrames(block.getFrameCount(), [&](UInt32 firstFrame, UInt32 frames) {
        return sFloatMinMax(bytes + (UInt64) firstFrame * channelCount * sizeof(Float32), frames * channelCount);
    });
}

void CAudioWaveformOverview::addIntegerSamples(const CAudioData& block, UInt8 bitsPerSample, UInt16 channelCount,
                                               bool bigEndian)
{
    AssertFailIf((bitsPerSample < 8) || (bitsPerSample > 32));
    UInt32 sampleBytes = bitsPerSample / 8;
    sCheckBlock(block, channelCount, sampleBytes);

    const UInt8* bytes = static_cast<const UInt8*>(block.getBytes());
    addFrames(block.getFrameCount(), [&](UInt32 firstFrame, UInt32 frames) {
        return sIntegerMinMax(bytes + (UInt64) firstFrame * channelCount * sampleBytes, frames * channelCount,
                              sampleBytes, bigEndian);
    });
}

UInt32 CAudioWaveformOverview::getFramesLeftInBlock() const
{
    return mInternals->mSamplesPerBlock - mInternals->mSamplesInBlock;
}

void CAudioWaveformOverview::addFloatRun(UInt32 frameCount, Float32 lowest, Float32 highest)
{
    AssertFailIf(frameCount > getFramesLeftInBlock());
    addFrames(frameCount, [&](UInt32 firstFrame, UInt32 frames) {
        return SMinMax{sFloatValue(lowest), sFloatValue(highest)};
    });
}

template <typename MinMaxOfRun> void CAudioWaveformOverview::addFrames(UInt32 frameCount, MinMaxOfRun minMaxOfRun)
{
    // Runs end where the open block ends, so each run lands in one block.
    for (UInt32 frame = 0; frame < frameCount;) {
        UInt32 frames = std::min(frameCount - frame, mInternals->mSamplesPerBlock - mInternals->mSamplesInBlock);
        SMinMax run = minMaxOfRun(frame, frames);
        mInternals->mCurrentMin = std::min(mInternals->mCurrentMin, run.mMinimum);
        mInternals->mCurrentMax = std::max(mInternals->mCurrentMax, run.mMaximum);
        mInternals->mSamplesInBlock += frames;
        if (mInternals->mSamplesInBlock == mInternals->mSamplesPerBlock)
            closeBlock();
        frame += frames;
    }
}

void CAudioWaveformOverview::closeBlock()
{
    if (mInternals->mSamplesInBlock == 0)
        return;

    SInt8 pair[2] = {mInternals->mCurrentMin, mInternals->mCurrentMax};
    mInternals->mData.appendBytes(pair, 2);
    mInternals->mBlockCount++;
    mInternals->mCurrentMin = kOpenMinimum;
    mInternals->mCurrentMax = kOpenMaximum;
    mInternals->mSamplesInBlock = 0;
}

const CData& CAudioWaveformOverview::getData()
{
    closeBlock();

    return mInternals->mData;
}

void CAudioWaveformOverview::getFormatInfo(UInt32& samplesPerBlock, UInt32& bitsPerValue, UInt32& valuesPerBlock,
                                           UInt32& blockCount)
{
    closeBlock();
    samplesPerBlock = mInternals->mSamplesPerBlock;
    bitsPerValue = 8;
    valuesPerBlock = 1;
    blockCount = mInternals->mBlockCount;
}

CDictionaryX CAudioWaveformOverview::getDictionary(const CDocumentContext& documentContext)
{
    closeBlock();

    CDictionaryX dictionary = documentContext.createDictionary();
    dictionary.setUInt16(sKeys().mBitsPerBlock, 8);
    dictionary.setUInt16(sKeys().mChannelsPerBlock, 1);
    dictionary.setData(sKeys().mData, mInternals->mData);
    dictionary.setUInt32(sKeys().mNumBlocks, mInternals->mBlockCount);
    dictionary.setUInt32(sKeys().mSamplesPerBlock, mInternals->mSamplesPerBlock);

    return dictionary;
}

UInt32 CAudioWaveformOverview::getBlockCount() const
{
    return mInternals->mBlockCount;
}

void CAudioWaveformOverview::getMinMaxValues(UInt32 firstSample, UInt32 sampleCount, Float32& minimum,
                                             Float32& maximum) const
{
    UInt32 firstBlock = firstSample / mInternals->mSamplesPerBlock;
    if (firstBlock >= mInternals->mBlockCount) {
        minimum = 0.0f;
        maximum = 0.0f;
        return;
    }

    UInt64 lastBlock = std::min<UInt64>(((UInt64) firstSample + sampleCount) / mInternals->mSamplesPerBlock,
                                        mInternals->mBlockCount - 1);
    const SInt8* pairs = static_cast<const SInt8*>(mInternals->mData.getBytePtr());
    SInt8 lowest = pairs[firstBlock * 2];
    SInt8 highest = pairs[firstBlock * 2 + 1];
    for (UInt64 block = firstBlock + 1; block <= lastBlock; block++) {
        lowest = std::min(lowest, pairs[block * 2]);
        highest = std::max(highest, pairs[block * 2 + 1]);
    }
    minimum = lowest / kFullScale;
    maximum = highest / kFullScale;
}
