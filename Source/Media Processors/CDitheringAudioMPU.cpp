#include "CDitheringAudioMPU.h"

#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CMPUSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr UInt32 kErrorCount = 9;
constexpr Float64 kRandomMaximum = 2147483647.0;

struct SShapingFilter {
    const Float64* mCoefficients;
    UInt32 mCount;
};

constexpr Float64 kFirstLow[] = {-0.411287, -0.25, 1.564645, 0.7301};
constexpr Float64 kFirstHigh[] = {0.528, -0.273, 2.234, 0.553};
constexpr Float64 kSecondLow[] = {1.45, -1.25, 0.67, -0.2, 0.06};
constexpr Float64 kSecondHigh[] = {2.065, -1.597, 0.445};
constexpr Float64 kThirdLow[] = {2.202739, -3.209792, 3.970114, -4.403745, 3.667517, -2.65633, 1.644083, -0.767123,
                                 0.117737};
constexpr Float64 kThirdHigh[] = {2.84847, -3.81317, 2.86369, -1.17808, 0.20538};

SShapingFilter sGetShapingFilter(UInt32 ditherType, bool isHighRate)
{
    if (ditherType == 'POW2')
        return isHighRate ? SShapingFilter{kSecondHigh, 3} : SShapingFilter{kSecondLow, 5};

    return isHighRate ? SShapingFilter{kThirdHigh, 5} : SShapingFilter{kThirdLow, 9};
}

// Sign-extended little-endian samples of 8, 16, 24 or 32 bits.
SInt32 sReadSample(const UInt8* bytes, UInt32 sampleBytes)
{
    switch (sampleBytes) {
        case 1:
            return (SInt8) bytes[0];
        case 2:
            return (SInt16) (bytes[0] | (bytes[1] << 8));
        case 3:
            return (SInt32) ((UInt32) (bytes[0] << 8) | ((UInt32) bytes[1] << 16) | ((UInt32) bytes[2] << 24)) >> 8;
        default:
            return (SInt32) ((UInt32) bytes[0] | ((UInt32) bytes[1] << 8) | ((UInt32) bytes[2] << 16) |
                             ((UInt32) bytes[3] << 24));
    }
}

void sWriteSample(UInt8* bytes, UInt32 sampleBytes, SInt32 value)
{
    for (UInt32 index = 0; index < sampleBytes; index++)
        bytes[index] = (UInt8) ((UInt32) value >> (8 * index));
}

Float64 sClamp(Float64 value, Float64 minimum, Float64 maximum)
{
    return (value < minimum) ? minimum : (value > maximum) ? maximum : value;
}

// The same as the clamp to [-maximum, maximum], as a branch that is almost never taken: the processor goes on
// with the value while the test runs beside it, where a minimum and a maximum would wait on it.
Float64 sClampOffPath(Float64 value, Float64 maximum)
{
    if (__builtin_expect((value < -maximum) || (value > maximum), 0))
        return sClamp(value, -maximum, maximum);
    return value;
}

// The frames shaped at a time when the channels are shaped a pair after another: their noise is drawn first.
constexpr UInt32 kNoiseFrames = 256;

// One stretch of interleaved frames and what shaping it needs.
struct SShapingRun {
    const UInt8* mIn;
    UInt8* mOut;
    UInt32 mFrames, mChannels, mSourceBytes, mTargetBytes;
    Float64 mScale, mMaximum;
    const Float64* mCoefficients;
};

// The error feedback of Lanes neighbouring channels from channel first on, their state in registers for the
// stretch. Each sample waits for the filtered error of the one before it, so the lanes run side by side; the
// filter sums its terms in the written order, newest error first, so that results stay those of the formulas.
// Where the processor has the newer instructions, floor is one of them, on that wait.
template <UInt32 Taps, UInt32 Lanes, typename Noise>
__attribute__((target_clones("avx2", "default"))) void sShapeLanes(const SShapingRun& run, Float64* state,
                                                                   UInt32 first, Noise& noise)
{
    Float64 past[Lanes][Taps - 1], filtered[Lanes];
    for (UInt32 lane = 0; lane < Lanes; lane++) {
        const Float64* p = state + (kErrorCount + 1) * (first + lane);
        for (UInt32 index = 0; index + 1 < Taps; index++)
            past[lane][index] = p[index];
        filtered[lane] = p[kErrorCount];
    }
    const Float64* h = run.mCoefficients;
    for (UInt32 frame = 0; frame < run.mFrames; frame++)
        for (UInt32 lane = 0; lane < Lanes; lane++) {
            UInt32 sample = frame * run.mChannels + first + lane;
            Float64 noise0 = noise.get(sample, 0), noise1 = noise.get(sample, 1);
            Float64 x = sReadSample(run.mIn + sample * run.mSourceBytes, run.mSourceBytes);
            Float64 w = sClampOffPath(x * run.mScale - filtered[lane], run.mMaximum);
            Float64 y = sClampOffPath(std::floor(noise0 + w + noise1 + 0.5), run.mMaximum);
            Float64 q = y - w;
            Float64 f = h[0] * q;
            for (UInt32 index = 1; index < Taps; index++)
                f += h[index] * past[lane][index - 1];
            for (UInt32 index = Taps - 2; index > 0; index--)
                past[lane][index] = past[lane][index - 1];
            past[lane][0] = q;
            filtered[lane] = f;
            sWriteSample(run.mOut + sample * run.mTargetBytes, run.mTargetBytes, (SInt32) y);
        }
    for (UInt32 lane = 0; lane < Lanes; lane++) {
        Float64* p = state + (kErrorCount + 1) * (first + lane);
        for (UInt32 index = 0; index + 1 < Taps; index++)
            p[index] = past[lane][index];
        p[kErrorCount] = filtered[lane];
    }
}

template <UInt32 Taps, typename Noise> void sShapeChannels(const SShapingRun& run, Float64* state, Noise& noise)
{
    UInt32 channel = 0;
    for (; channel + 1 < run.mChannels; channel += 2)
        sShapeLanes<Taps, 2>(run, state, channel, noise);
    if (channel < run.mChannels)
        sShapeLanes<Taps, 1>(run, state, channel, noise);
}

// Noise drawn ahead, two values a sample in the order of the samples.
struct SDrawnNoise {
    Float64 get(UInt32 sample, UInt32 index) const { return mValues[2 * sample + index]; }

    const Float64* mValues;
};

// Noise drawn as it is used: where one call shapes every channel, it takes the values in the samples' order too,
// and the generator's work overlaps the wait on the filtered error.
template <typename Generator> struct SInlineNoise {
    Float64 get(UInt32 sample, UInt32 index) { return mGenerator.nextNoise(); }

    Generator& mGenerator;
};

}

struct CDitheringAudioMPUInternals {
    CDitheringAudioMPUInternals(UInt32 ditherType, UInt8 sourceBits, UInt8 targetBits, Float32 sampleRate,
                                UInt32 seed) :
        mInputFormat(nullptr), mOutputFormat(nullptr), mDitherType(ditherType),
        mGeneratorState(0x9E3779B97F4A7C15ULL ^ (UInt64) seed), mLocalBlock(1, 16384)
    {
        CMPUSupport::setAudioFormat(mInputFormat, 'NONE', sourceBits, sampleRate, 0xFFFF, true);
        mInputFormat.setBigEndian(false);
        CMPUSupport::setAudioFormat(mOutputFormat, 'NONE', targetBits, sampleRate, 0xFFFF, true);
        mOutputFormat.setBigEndian(false);
    }

    // u(): a value in [-0.5, 0.5].
    Float64 nextNoise()
    {
        UInt32 value = (mRandomProc != nullptr) ? mRandomProc(mRandomUserData) : nextRandom();
        return (Float64) value / kRandomMaximum - 0.5;
    }

    // xorshift64*: the top 31 bits, uniform from 0 to 2^31 - 1, a few cycles a sample.
    UInt32 nextRandom()
    {
        mGeneratorState ^= mGeneratorState >> 12;
        mGeneratorState ^= mGeneratorState << 25;
        mGeneratorState ^= mGeneratorState >> 27;
        return (UInt32) ((mGeneratorState * 0x2545F4914F6CDD1DULL) >> 33);
    }

    void ditherFirst(const UInt8* in, UInt8* out, UInt32 frames, UInt32 channels);
    void ditherShaped(const UInt8* in, UInt8* out, UInt32 frames, UInt32 channels);
    template <typename Noise> void shape(const SShapingFilter& filter, const SShapingRun& run, Noise& noise);

    CAudioTrackMediaInfo mInputFormat;
    CAudioTrackMediaInfo mOutputFormat;
    UInt32 mDitherType;
    UInt64 mGeneratorState;
    CDitheringAudioMPU::RandomProc mRandomProc = nullptr;
    void* mRandomUserData = nullptr;
    CAudioDataArray mLocalBlock;
    // Empty until the first read of the variant: 3 values per channel, or 9 past errors and the filtered error.
    std::vector<Float64> mFirstState;
    std::vector<Float64> mShapingState;
    // Of the stretch being shaped, kept so that reads allocate nothing.
    std::vector<Float64> mNoise;
    // Of the current read.
    UInt32 mSourceBytes = 0, mTargetBytes = 0;
    Float64 mScale = 1.0, mMaximum = 0.0;
    bool mIsHighRate = false;
};

void CDitheringAudioMPUInternals::ditherFirst(const UInt8* in, UInt8* out, UInt32 frames, UInt32 channels)
{
    const Float64* k = mIsHighRate ? kFirstHigh : kFirstLow;
    if (mFirstState.size() != 3 * channels)
        mFirstState.assign(3 * channels, 0.0);
    for (UInt32 frame = 0; frame < frames; frame++)
        for (UInt32 channel = 0; channel < channels; channel++) {
            Float64* s = &mFirstState[3 * channel];
            Float64 x = sReadSample(in, mSourceBytes);
            Float64 e = nextNoise() - s[2];
            Float64 y = sClamp(std::floor(x * mScale + e + 0.5), -mMaximum, mMaximum);
            Float64 t = k[0] * s[0] + k[1] * s[1] + e;
            s[1] = s[0];
            s[0] = t;
            Float64 v = k[2] * t + k[3] * s[1];
            s[2] = v - 0.0233 * std::fabs(v) * v;
            sWriteSample(out, mTargetBytes, (SInt32) y);
            in += mSourceBytes;
            out += mTargetBytes;
        }
}

void CDitheringAudioMPUInternals::ditherShaped(const UInt8* in, UInt8* out, UInt32 frames, UInt32 channels)
{
    SShapingFilter filter = sGetShapingFilter(mDitherType, mIsHighRate);
    if (mShapingState.size() != (kErrorCount + 1) * channels)
        mShapingState.assign((kErrorCount + 1) * channels, 0.0);
    SShapingRun run{in, out, frames, channels, mSourceBytes, mTargetBytes, mScale, mMaximum, filter.mCoefficients};
    if (channels <= 2) {
        SInlineNoise<CDitheringAudioMPUInternals> noise{*this};
        shape(filter, run, noise);
        return;
    }

    mNoise.resize(2 * (size_t) kNoiseFrames * channels);
    SDrawnNoise noise{mNoise.data()};
    for (UInt32 done = 0; done < frames; done += kNoiseFrames) {
        run.mFrames = std::min(kNoiseFrames, frames - done);
        // The noise in the order of the samples, so that the channels may be shaped one pair after another.
        for (UInt32 index = 0; index < 2 * run.mFrames * channels; index++)
            mNoise[index] = nextNoise();
        shape(filter, run, noise);
        run.mIn += run.mFrames * channels * mSourceBytes;
        run.mOut += run.mFrames * channels * mTargetBytes;
    }
}

template <typename Noise> void CDitheringAudioMPUInternals::shape(const SShapingFilter& filter, const SShapingRun& run,
                                                                  Noise& noise)
{
    switch (filter.mCount) {
        case 3:
            sShapeChannels<3>(run, mShapingState.data(), noise);
            break;
        case 5:
            sShapeChannels<5>(run, mShapingState.data(), noise);
            break;
        default:
            sShapeChannels<9>(run, mShapingState.data(), noise);
            break;
    }
}

CDitheringAudioMPU::CDitheringAudioMPU(UInt32 ditherType, UInt8 sourceBits, UInt8 targetBits, Float32 sampleRate) :
    CDitheringAudioMPU(ditherType, sourceBits, targetBits, sampleRate, (UInt32) std::rand())
{
}

CDitheringAudioMPU::CDitheringAudioMPU(UInt32 ditherType, UInt8 sourceBits, UInt8 targetBits, Float32 sampleRate,
                                       UInt32 seed) :
    CAudioMPU(1, 1), mInternals(new CDitheringAudioMPUInternals(ditherType, sourceBits, targetBits, sampleRate, seed))
{
}

CDitheringAudioMPU::~CDitheringAudioMPU()
{
    delete mInternals;
}

bool CDitheringAudioMPU::sIsDitheringNeeded(UInt32 ditherType, UInt8 sourceBits, UInt8 targetBits,
                                            Float32 sampleRate)
{
    return (ditherType != 0) && (sourceBits > targetBits) && (sampleRate >= 44100.0f) && (sampleRate <= 96000.0f);
}

void CDitheringAudioMPU::setRandomProc(RandomProc randomProc, void* userData)
{
    mInternals->mRandomProc = randomProc;
    mInternals->mRandomUserData = userData;
}

TPtrArray<CAudioTrackMediaInfo*> CDitheringAudioMPU::getAudioTrackInFormats(UInt32 input)
{
    return TPtrArray<CAudioTrackMediaInfo*>(&mInternals->mInputFormat);
}

TPtrArray<CAudioTrackMediaInfo*> CDitheringAudioMPU::getAudioTrackOutFormats(UInt32 output)
{
    return TPtrArray<CAudioTrackMediaInfo*>(&mInternals->mOutputFormat);
}

void CDitheringAudioMPU::setAudioTrackInFormat(UInt32 input, const CAudioTrackMediaInfo& info)
{
    mInternals->mInputFormat = info;
}

void CDitheringAudioMPU::setAudioTrackOutFormat(UInt32 output, const CAudioTrackMediaInfo& info)
{
    mInternals->mOutputFormat = info;
    // Only the bits change: the source must deliver the channels and rate given, or a converter comes between.
    mInternals->mInputFormat.setChannels(info.getChannels());
    mInternals->mInputFormat.setSampleRate(info.getSampleRate(false));
}

void CDitheringAudioMPU::logInstance(UInt32 kind, UInt32 index, UInt32 indent)
{
    logIndentedLine(indent, CString("Dithering Audio MPU: ") + CString(mInternals->mInputFormat.getBitDepth()) +
                                    CString(" => ") + CString(mInternals->mOutputFormat.getBitDepth()) +
                                    CString(", using:") +
                                    CString(mInternals->mDitherType, CString::EOSTypeForm::kQuoted));
}

SError CDitheringAudioMPU::readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                                         const SMPUReadRequest& request)
{
    CDitheringAudioMPUInternals& internals = *mInternals;
    CAudioDataArray& local = internals.mLocalBlock;
    SError error = readAudioDataFromSource(output, local, info, request);
    if (error != kNoError)
        return error;

    UInt32 n = internals.mInputFormat.getBitDepth(), m = internals.mOutputFormat.getBitDepth();
    UInt32 channels = internals.mOutputFormat.getChannelCount();
    const CAudioData& in = *local.getAudioData(0);
    UInt32 frames = in.getFrameCount();
    UInt32 byteCount = frames * m / 8 * channels;
    CAudioData& out = *buffers.getAudioData(0);
    out.setByteCapacity(byteCount, false);
    out.setUsedByteCount(byteCount);
    out.setFrameCount(frames);
    out.setPacketCount(frames);
    buffers.getTimeInfo() = local.getTimeInfo();

    internals.mSourceBytes = n / 8;
    internals.mTargetBytes = m / 8;
    internals.mMaximum = std::ldexp(1.0, (int) m - 1) - 1.0;
    internals.mScale = 1.0 / std::ldexp(1.0, (int) n - (int) m);
    internals.mIsHighRate = internals.mOutputFormat.getSampleRate(true) >= 88200.0f;
    const auto* inBytes = static_cast<const UInt8*>(in.getBytes());
    auto* outBytes = static_cast<UInt8*>(out.getBytes());
    if (internals.mDitherType == 'POW1')
        internals.ditherFirst(inBytes, outBytes, frames, channels);
    else
        internals.ditherShaped(inBytes, outBytes, frames, channels);

    return kNoError;
}

void CDitheringAudioMPU::reset()
{
    mInternals->mFirstState.clear();
    mInternals->mShapingState.clear();
}
