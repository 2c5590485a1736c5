/*
 * Checks a unit that shortens integer samples with dither and noise shaping, in the variants
 * 'POW1', 'POW2' and 'POW3'. SDitherRun links a scripted source, the unit and a capturing sink,
 * and each pull moves one block through them. The exact test feeds the same noise sequence to the
 * unit and to sReference, a plain Float64 version of the formulas, and compares their samples one
 * for one. That works only if both draw noise in an equivalent order and carry their state across
 * blocks.
 */
#include "CDitheringAudioMPU.h"

#include "CAudioTrackMediaInfo.h"
#include "CMPUSupport.h"
#include "TestMPUs.h"
#include "SLogRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

using testing::EndsWith;

namespace {

// Injected noise: a fixed sequence of generator values, repeated.
struct SNoise {
    // Has the shape setRandomProc() takes, with the SNoise itself as user data. The index keeps
    // growing and wraps by the modulo, so mValues must not be empty.
    static UInt32 sNext(void* userData)
    {
        auto& noise = *static_cast<SNoise*>(userData);
        return noise.mValues[noise.mIndex++ % noise.mValues.size()];
    }

    // Maps 0 to -0.5 and 2147483647 to 0.5, one step of the shorter width from end to end.
    Float64 u() { return (Float64) sNext(this) / 2147483647.0 - 0.5; }

    std::vector<UInt32> mValues;
    size_t mIndex = 0;
};

std::vector<UInt8> sPack(const std::vector<SInt32>& samples, UInt32 bytes)
{
    std::vector<UInt8> packed;
    // Lowest byte first: -2 in 3 bytes becomes FE FF FF.
    for (SInt32 sample : samples)
        for (UInt32 index = 0; index < bytes; index++)
            packed.push_back((UInt8) ((UInt32) sample >> (8 * index)));
    return packed;
}

std::vector<SInt32> sUnpack(const std::vector<UInt8>& bytes, UInt32 sampleBytes)
{
    std::vector<SInt32> samples;
    for (size_t offset = 0; offset + sampleBytes <= bytes.size(); offset += sampleBytes) {
        UInt32 value = 0;
        for (UInt32 index = 0; index < sampleBytes; index++)
            value |= (UInt32) bytes[offset + index] << (8 * index);
        // Moves the sample's sign bit to bit 31, and the signed shift back then fills the upper
        // bits with it. For 2 bytes the shift is 16: 0xFFFE becomes 0xFFFE0000 and then -2. A
        // trailing partial sample is left out by the loop's condition.
        UInt32 shift = 32 - 8 * sampleBytes;
        samples.push_back((SInt32) (value << shift) >> shift);
    }
    return samples;
}

struct SDitherRun {
    SDitherRun(UInt32 type, UInt8 from, UInt8 to, Float32 rate, UInt16 channels,
               const std::vector<std::vector<SInt32>>& blocks) :
        mUnit(new CDitheringAudioMPU(type, from, to, rate))
    {
        // One script block per input vector. Samples are interleaved, so a vector's size must be a
        // multiple of the channel count, or the frame count would be cut short.
        std::vector<STestBlock> script;
        for (const std::vector<SInt32>& samples : blocks) {
            STestBlock block;
            block.mBuffers.push_back({sPack(samples, from / 8), (UInt32) samples.size() / channels,
                                      (UInt32) samples.size() / channels});
            script.push_back(block);
        }
        mUnit->setAudioTrackInSource(0, new CTestScriptedSourceMPU("source", mEvents, script), 0);
        CAudioTrackMediaInfo format(nullptr);
        CMPUSupport::setAudioFormat(format, 'NONE', from, rate, channels, true);
        mUnit->setAudioTrackInFormat(0, format);
        CMPUSupport::setAudioFormat(format, 'NONE', to, rate, channels, true);
        mUnit->setAudioTrackOutFormat(0, format);
        mSink.setAudioTrackInSource(0, mUnit, 0);
    }

    std::vector<SInt32> pull()
    {
        SMPUReadInfo info;
        // One call takes one block from the script, so there can be no more pulls than blocks. The
        // newest captured block is the one unpacked.
        EXPECT_EQ(mSink.doAudioWork(info), kNoError);
        return sUnpack(mSink.mBlocks.back().mBuffers[0].mBytes, mTargetBytes);
    }

    // Declared before mSink, which is built with it, and therefore destroyed after it.
    SMPUEvents mEvents;
    CDitheringAudioMPU* mUnit;
    CTestCaptureSinkMPU mSink{"sink", mEvents, 1, 65536};
    // Must match the target width before pull() is called: 2 suits 16 bits, while runs to 8 or 24
    // bits set it themselves.
    UInt32 mTargetBytes = 2;
};

// The formulas over Float64, one channel state after another, frame by frame.
std::vector<SInt32> sReference(UInt32 type, UInt32 n, UInt32 m, Float64 rate, UInt32 channels,
                               const std::vector<SInt32>& input, SNoise& noise)
{
    bool high = rate >= 88200.0;
    // For 24 to 16 bits the maximum is 32767 and the scale 1/256. The clamp is symmetric, so
    // -32768 is never produced.
    Float64 maximum = std::pow(2.0, m - 1) - 1, scale = 1.0 / std::pow(2.0, n - m);
    auto clamp = [maximum](Float64 value) { return std::fmin(std::fmax(value, -maximum), maximum); };
    // Feedback weights for the newest error first. 'POW1' does not use them; it works with a to d
    // below.
    std::vector<Float64> h;
    if (type == 'POW2')
        h = high ? std::vector<Float64>{2.065, -1.597, 0.445} : std::vector<Float64>{1.45, -1.25, 0.67, -0.2, 0.06};
    else
        h = high ? std::vector<Float64>{2.84847, -3.81317, 2.86369, -1.17808, 0.20538} :
                   std::vector<Float64>{2.202739, -3.209792, 3.970114, -4.403745, 3.667517, -2.65633, 1.644083,
                                        -0.767123, 0.117737};
    Float64 a = high ? 0.528 : -0.411287, b = high ? -0.273 : -0.25, c = high ? 2.234 : 1.564645,
            d = high ? 0.553 : 0.7301;
    // State is kept per channel, while the noise is shared and drawn in sample order. The longest
    // filter has 9 weights, one for the current error and 8 for past ones, so 10 past values are
    // enough.
    std::vector<std::vector<Float64>> s(channels, std::vector<Float64>(3)), p(channels, std::vector<Float64>(10));
    std::vector<Float64> f(channels);
    std::vector<SInt32> output;
    for (size_t index = 0; index < input.size(); index++) {
        UInt32 channel = (UInt32) (index % channels);
        Float64 x = input[index], y;
        if (type == 'POW1') {
            std::vector<Float64>& state = s[channel];
            // One draw per sample, less the feedback left by the channel's previous one. With x =
            // 256, scale 1/256, a draw of -0.5 and no history, y = floor(1 - 0.5 + 0.5) = 1.
            Float64 e = noise.u() - state[2];
            y = clamp(std::floor(x * scale + e + 0.5));
            Float64 t = a * state[0] + b * state[1] + e;
            // t has to be computed before this shift, as it needs both older values. Afterwards
            // state[1] is the previous t, which is what the d term uses.
            state[1] = state[0];
            state[0] = t;
            Float64 v = c * t + d * state[1];
            // Shrinks the feedback by an amount that grows with its square, keeping its sign: at
            // the lower rates t = -0.5 gives v = -0.782 and a stored -0.768.
            state[2] = v - 0.0233 * std::fabs(v) * v;
        } else {
            std::vector<Float64>& past = p[channel];
            Float64 w = clamp(x * scale - f[channel]);
            // Two draws are added per sample, so the dither spans -1 to 1. Taking the first in its
            // own statement fixes their order.
            Float64 first = noise.u();
            y = clamp(std::floor(first + w + noise.u() + 0.5));
            // The error includes the dither and is measured against the clamped w. For 'POW3' at
            // 44100, w = 2 with two draws of 0.5 gives y = 3 and q = 1, so without earlier errors
            // the channel's next sample is lowered by 2.202739.
            Float64 q = y - w;
            Float64 filtered = h[0] * q;
            for (size_t k = 1; k < h.size(); k++)
                filtered += h[k] * past[k - 1];
            f[channel] = filtered;
            past.insert(past.begin(), q);
            past.pop_back();
        }
        output.push_back((SInt32) y);
    }
    return output;
}

std::vector<SInt32> sRamp(UInt32 count, SInt32 step, SInt32 limit)
{
    std::vector<SInt32> samples;
    for (UInt32 index = 0; index < count; index++)
        samples.push_back((SInt32) (((SInt64) index * 7919 * step) % limit));
    // The product needs 64 bits: index 599 with step 4096 is about 19 billion. With that step and
    // the limit 8388608, index 1 gives 32436224 % 8388608 = 7270400. Positive steps give no
    // negative samples.
    return samples;
}

}

TEST(CDitheringAudioMPUTests, DitheringIsNeededForAShorterWidthInTheRateRange)
{
    struct SCase {
        UInt32 mType;
        UInt8 mFrom, mTo;
        Float32 mRate;
        bool mExpected;
    };
    // Besides a shorter width and a known variant, the rate counts: 44100 and 96000 are accepted,
    // 32000 and 192000 are not.
    const SCase cases[] = {{'POW1', 24, 16, 44100, true},  {'POW1', 16, 16, 44100, false},
                           {'POW1', 24, 16, 32000, false}, {'POW1', 24, 16, 96000, true},
                           {'POW1', 24, 16, 192000, false}, {0, 24, 16, 48000, false}};
    for (const SCase& each : cases)
        EXPECT_EQ(CDitheringAudioMPU::sIsDitheringNeeded(each.mType, each.mFrom, each.mTo, each.mRate),
                  each.mExpected);
}

TEST(CDitheringAudioMPUTests, FullScaleNeverOverflowsNorReachesTheMostNegativeValue)
{
    for (UInt32 type : {(UInt32) 'POW1', (UInt32) 'POW2', (UInt32) 'POW3'}) {
        std::vector<SInt32> loud;
        // With two interleaved channels, one stays at the positive extreme and the other at the
        // negative. Scaled by 1/256 they are 32767.996 and -32768, both beyond the allowed range
        // before any noise is added, and 200 blocks give the feedback time to build up.
        for (UInt32 index = 0; index < 5000; index++)
            loud.push_back((index % 2 == 0) ? 8388607 : -8388608);
        SDitherRun run(type, 24, 16, 44100.0f, 2, std::vector<std::vector<SInt32>>(200, loud));
        for (UInt32 block = 0; block < 200; block++)
            for (SInt32 sample : run.pull()) {
                ASSERT_LE(sample, 32767);
                ASSERT_GT(sample, -32768);
            }
        EXPECT_EQ(run.mSink.mBlocks[0].mBuffers[0].mBytes.size(), 2500u * 16 / 8 * 2);
        EXPECT_EQ(run.mSink.mBlocks[0].mBuffers[0].mFrameCount, 2500u);
    }
}

TEST(CDitheringAudioMPUTests, EachVariantFollowsItsFormulasAtBothRates)
{
    struct SCase {
        UInt32 mType;
        Float32 mRate;
        UInt8 mFrom, mTo;
    };
    // 88200 is the first rate that uses the high-rate coefficients, so it is tested as well as
    // rates on either side.
    const SCase cases[] = {{'POW1', 48000, 24, 16}, {'POW1', 88200, 24, 16}, {'POW2', 48000, 24, 16},
                           {'POW2', 96000, 24, 16}, {'POW3', 44100, 24, 16}, {'POW3', 88200, 24, 16},
                           {'POW3', 96000, 32, 24}, {'POW2', 44100, 16, 8}};
    // One and two channels draw their noise as they shape, more channels ahead of it.
    for (UInt16 channels : {1, 2, 3})
        for (const SCase& each : cases) {
            SNoise noise{{7, 2147483647, 1073741823, 123456789, 0, 2000000000, 99, 1500000000, 333333333}};
            // Copied before the unit draws anything, so both sides start at the first value and
            // advance their own index.
            SNoise reference = noise;
            // 600 and 300 samples divide evenly by 1, 2 and 3 channels. The unit gets them as two
            // blocks and the reference as one run, so state lost at the block boundary would show.
            std::vector<SInt32> first = sRamp(600, 1 << (each.mFrom - 12), 1 << (each.mFrom - 1));
            std::vector<SInt32> second = sRamp(300, 3 << (each.mFrom - 14), 1 << (each.mFrom - 1));
            SDitherRun run(each.mType, each.mFrom, each.mTo, each.mRate, channels, {first, second});
            run.mTargetBytes = each.mTo / 8;
            run.mUnit->setRandomProc(SNoise::sNext, &noise);
            std::vector<SInt32> both = first;
            both.insert(both.end(), second.begin(), second.end());
            std::vector<SInt32> expected =
                    sReference(each.mType, each.mFrom, each.mTo, each.mRate, channels, both, reference);
            // The declarators are evaluated from left to right, so delivered is the first block
            // and more the second.
            std::vector<SInt32> delivered = run.pull(), more = run.pull();
            delivered.insert(delivered.end(), more.begin(), more.end());
            EXPECT_EQ(delivered, expected)
                    << CString(each.mType, CString::EOSTypeForm::kQuoted).getCString().getBytes() << " " << each.mRate
                    << " " << channels;
        }
}

TEST(CDitheringAudioMPUTests, AfterAResetTheSameInputAndNoiseGiveTheSameOutput)
{
    for (UInt32 type : {(UInt32) 'POW1', (UInt32) 'POW3'}) {
        std::vector<SInt32> samples = sRamp(900, 1 << 12, 1 << 23);
        // The block is scripted twice because reset() is called on the unit alone; the second pull
        // then meets equal input.
        SDitherRun run(type, 24, 16, 44100.0f, 2, {samples, samples});
        SNoise noise{{5, 2147483647, 77777777, 1234567890}};
        run.mUnit->setRandomProc(SNoise::sNext, &noise);
        std::vector<SInt32> before = run.pull();
        run.mUnit->reset();
        // The injected sequence belongs to the test, so it is rewound here by hand.
        noise.mIndex = 0;
        EXPECT_EQ(run.pull(), before);
    }
}

TEST(CDitheringAudioMPUTests, TheLogLineNamesTheWidthsAndTheVariant)
{
    SLogRecorder recorder;
    CDitheringAudioMPU unit('POW2', 24, 16, 44100.0f);
    unit.logInstance(CMPU::kKindAudio, 0, 0);
    ASSERT_FALSE(SLogRecorder::getMessages().empty());
    // The widths and the variant passed to the constructor are enough for this line; no source or
    // format has to be set.
    EXPECT_THAT(SLogRecorder::getMessages().back(), EndsWith(" Dithering Audio MPU: 24 => 16, using:'POW2'"));
}

TEST(CDitheringAudioMPUTests, ItOffersLittleEndianIntegers)
{
    CDitheringAudioMPU unit('POW3', 24, 16, 48000.0f);
    EXPECT_FALSE(unit.getAudioTrackInFormats(0)[0]->isBigEndian());
    EXPECT_EQ(unit.getAudioTrackInFormats(0)[0]->getBitDepth(), 24);
    EXPECT_EQ(unit.getAudioTrackOutFormats(0)[0]->getBitDepth(), 16);
}

// The unit changes only the width: once its output is linked, what it takes has that output's channels and rate, so
// that a mono source ahead of a stereo output is linked through a converter.
TEST(CDitheringAudioMPUTests, ItTakesTheChannelsAndRateOfItsLinkedOutput)
{
    CDitheringAudioMPU unit('POW2', 24, 16, 44100.0f);
    CAudioTrackMediaInfo stereo(nullptr);
    // Copies the offered format, so the change to two channels reaches the unit through
    // setAudioTrackOutFormat() and not by editing its own object.
    stereo = *unit.getAudioTrackOutFormats(0)[0];
    stereo.setChannels(2);
    unit.setAudioTrackOutFormat(0, stereo);
    const CAudioTrackMediaInfo& taken = *unit.getAudioTrackInFormats(0)[0];
    EXPECT_EQ(taken.getChannelCount(), 2);
    EXPECT_EQ(taken.getSampleRate(false), 44100.0f);
    // The depth is the one property not taken from the output: it stays at the 24 bits given to
    // the constructor.
    EXPECT_EQ(taken.getBitDepth(), 24);
}
