/*
 * Measures known audio with the audio analyzer and checks peak, RMS and waveform overview. A test
 * builds a source, and SAnalysis attaches it and runs the analyzer to the end at once, so the
 * figures are final when levels() is asked for them. The expected figures come from arithmetic,
 * from a second, plain measurement in SReference or from the sox program. Comparisons with
 * SReference are made byte for byte, so the order of its additions is part of what is tested.
 */
#include "CAudioAnalyzerOutputUnit.h"

#include "CAudioDataInputUnit.h"
#include "CAudioTrackMediaInfo.h"
#include "CAudioWaveformOverview.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CMPUSupport.h"
#include "ProgramRunner.h"
#include "TestMPUs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>

namespace {

// Does the whole analysis in its constructor: it sets the input format, connects the source and
// pulls until the data ends. The end of the data is the expected result, so a source that stops
// with another error fails the test.
struct SAnalysis {
    explicit SAnalysis(UInt16 channels, CMPU* source, bool makesWaveformOverview = true) :
        mAnalyzer(makesWaveformOverview)
    {
        CAudioTrackMediaInfo format(nullptr);
        CMPUSupport::setAudioFormat(format, 'fPCM', 32, 44100.0f, channels, true);
        mAnalyzer.setAudioTrackInFormat(0, format);
        mAnalyzer.setAudioTrackInSource(0, source, 0);
        EXPECT_EQ(sRunToEnd(mAnalyzer), kEndOfDataError);
    }

    std::pair<Float32, Float32> levels(UInt16 channel) const
    {
        // No peak or RMS can be negative, so a value the analyzer doesn't write shows up as -1.
        Float32 peak = -1.0f, rms = -1.0f;
        mAnalyzer.getPeakRMSValues(channel, &peak, &rms);
        return {peak, rms};
    }

    CAudioAnalyzerOutputUnit mAnalyzer;
};

CMPU* sNewSource(SMPUEvents& events, const std::vector<std::vector<Float32>>& interleavedBlocks, UInt32 channels)
{
    std::vector<STestBlock> script;
    for (const std::vector<Float32>& samples : interleavedBlocks)
        script.push_back(STestBlock::sFloats({samples}, 0, channels));
    return new CTestScriptedSourceMPU("source", events, script);
}

// Endless blocks of one value, frames at a time, until the count is reached.
class CConstantSourceMPU : public CAudioMPU {
public:
    CConstantSourceMPU(Float32 value, UInt64 frames) : CAudioMPU(0, 1), mValue(value), mFramesLeft(frames) {}

    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override {}
    void reset() override {}
    // Fills as much of the buffer as the remaining count allows. The request is ignored, so the
    // source only runs forwards; once the count is 0 the buffer is left untouched and the end is
    // reported.
    SError readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override
    {
        if (mFramesLeft == 0)
            return kEndOfDataError;
        CAudioData& buffer = *buffers.getAudioData(0);
        // Samples are mono and 4 bytes each, so a 16384-byte buffer takes 4096 frames. The smaller
        // number is chosen in 64 bits, before the cast can cut off a large count.
        UInt32 frames = (UInt32) std::min<UInt64>(mFramesLeft, buffer.getByteCapacity() / 4);
        std::fill_n(static_cast<Float32*>(buffer.getBytes()), frames, mValue);
        buffer.setUsedByteCount(frames * 4);
        buffer.setFrameCount(frames);
        buffer.setPacketCount(frames);
        mFramesLeft -= frames;
        return kNoError;
    }

private:
    Float32 mValue;
    UInt64 mFramesLeft;
};

// The figures measured the plain way: each block's channels one after another, a channel's sum of the block in
// frame order added to its total, and the overview made from the whole blocks.
struct SReference {
    SReference(const std::vector<std::vector<Float32>>& blocks, UInt16 channels) :
        mPeaks(channels, 0.0f), mSums(channels, 0.0),
        mOverview(CDictionaryX(), CAudioWaveformOverview::kDefaultSamplesPerBlock)
    {
        for (const std::vector<Float32>& samples : blocks) {
            UInt32 frames = (UInt32) samples.size() / channels;
            for (UInt16 channel = 0; channel < channels; channel++) {
                // A sum for each block, added to the total afterwards, can round differently from
                // one long sum, and the results are compared to the bit.
                Float64 sum = 0.0;
                for (UInt32 frame = 0; frame < frames; frame++) {
                    Float32 x = samples[(size_t) frame * channels + channel];
                    // std::max returns its first argument unless that is less than the second.
                    // With the peak first, a NaN sample compares false and leaves the peak alone;
                    // in the other order NaN would take its place.
                    mPeaks[channel] = std::max(mPeaks[channel], std::fabs(x));
                    // Two 24-bit fractions multiply to at most 48 bits, so in 64-bit floats the
                    // square of a finite sample is exact and only the addition rounds.
                    sum += (Float64) x * x;
                }
                mSums[channel] += sum;
            }
            mFrames += frames;
            CAudioData block(const_cast<Float32*>(samples.data()), (UInt32) (samples.size() * sizeof(Float32)),
                             (UInt32) (samples.size() * sizeof(Float32)), frames, frames);
            mOverview.addFloatSamples(block, channels);
        }
    }

    std::vector<Float32> mPeaks;
    std::vector<Float64> mSums;
    UInt64 mFrames = 0;
    CAudioWaveformOverview mOverview;
};

// Noise of a fixed seed, with or without a few samples that compare oddly: NaN, both zeros, an infinity and values
// past full scale.
std::vector<std::vector<Float32>> sNoiseBlocks(UInt16 channels, const std::vector<UInt32>& frameCounts,
                                               bool hasOddSamples)
{
    const Float32 kOdd[] = {std::numeric_limits<Float32>::quiet_NaN(), -0.0f, 0.0f, 1.5f, -2.0f,
                            std::numeric_limits<Float32>::infinity()};
    UInt32 state = 12345;
    std::vector<std::vector<Float32>> blocks;
    for (UInt32 frames : frameCounts) {
        std::vector<Float32> samples((size_t) frames * channels);
        for (Float32& sample : samples) {
            state = state * 1664525u + 1013904223u;
            // Read as signed and divided by 2^31, the state lies between -1 and 1; the factor
            // keeps plain samples within 0.9 of zero.
            sample = ((Float32) (SInt32) state) / 2147483648.0f * 0.9f;
            // One value in 256 of the top byte is 7. Lower bits then pick the odd sample:
            // 0x07000200 shifted by 8 is 458754, which 6 divides, so it gives the NaN at index 0.
            if (hasOddSamples && ((state >> 24) == 7))
                sample = kOdd[(state >> 8) % std::size(kOdd)];
        }
        blocks.push_back(samples);
    }
    return blocks;
}

Float32 sReferenceRMS(Float64 sum, UInt64 samples)
{
    // With no samples the division would be 0 by 0, which is NaN.
    return (samples == 0) ? 0.0f : (Float32) std::sqrt(sum / (Float64) samples);
}

}

// Each channel's peak and RMS and the overview's bytes are those of the plain measure, to the bit, whatever the
// channel count and however the blocks fall against the overview's blocks.
TEST(CAudioAnalyzerOutputUnitTests, TheFiguresAreThoseOfThePlainMeasure)
{
    struct SCase {
        UInt16 mChannels;
        std::vector<UInt32> mFrameCounts;
        bool mHasOddSamples;
    };
    // The largest count in each case with audio is the whole frames that fit in 16384 bytes: 4096,
    // 2048, 1365 and 682 for one, two, three and six channels. The small counts shift where the
    // next block begins, and the last case has no audio at all.
    const SCase kCases[] = {{1, {4096, 1, 255, 3000}, false}, {1, {4096, 1, 255, 3000}, true},
                            {2, {2048, 2048, 100, 257, 1}, false}, {2, {2048, 2048, 100, 257, 1}, true},
                            {3, {1000, 17, 1365}, false}, {3, {1000, 17, 1365}, true},
                            {6, {682, 300, 1, 600}, false}, {6, {682, 300, 1, 600}, true}, {2, {}, false}};
    for (const SCase& test : kCases) {
        std::vector<std::vector<Float32>> blocks = sNoiseBlocks(test.mChannels, test.mFrameCounts,
                                                                test.mHasOddSamples);
        SReference reference(blocks, test.mChannels);
        SMPUEvents events;
        SAnalysis analysis(test.mChannels, sNewSource(events, blocks, test.mChannels));
        Float64 total = 0.0;
        Float32 peak = 0.0f;
        for (UInt16 channel = 0; channel < test.mChannels; channel++) {
            std::pair<Float32, Float32> expected = {reference.mPeaks[channel],
                    sReferenceRMS(reference.mSums[channel], reference.mFrames)};
            std::pair<Float32, Float32> levels = analysis.levels(channel);
            // Bytes are compared because NaN is never equal to itself, and a NaN sample makes the
            // channel's RMS NaN. The two floats leave no padding in the pair.
            EXPECT_EQ(std::memcmp(&levels, &expected, sizeof(levels)), 0)
                    << test.mChannels << " " << test.mHasOddSamples << " " << channel;
            total += reference.mSums[channel];
            peak = std::max(peak, reference.mPeaks[channel]);
        }
        if (reference.mFrames > 0) {
            std::pair<Float32, Float32> expected = {peak, sReferenceRMS(total, reference.mFrames * test.mChannels)};
            std::pair<Float32, Float32> levels = analysis.levels(CAudioAnalyzerOutputUnit::kAllChannels);
            EXPECT_EQ(std::memcmp(&levels, &expected, sizeof(levels)), 0)
                    << test.mChannels << " " << test.mHasOddSamples;
        }
        const CData& ours = analysis.mAnalyzer.getWaveformOverview()->getData();
        const CData& theirs = reference.mOverview.getData();
        // Stops the test if the sizes differ, so the memcmp below stays within both.
        ASSERT_EQ(ours.getSize(), theirs.getSize()) << test.mChannels;
        EXPECT_EQ(std::memcmp(ours.getBytePtr(), theirs.getBytePtr(), ours.getSize()), 0)
                << test.mChannels << " " << test.mHasOddSamples;
    }
}

// The levels are the same whether the unit makes the overview or not.
TEST(CAudioAnalyzerOutputUnitTests, EachChannelAndAllChannelsGetTheirLevels)
{
    for (bool makesOverview : {true, false}) {
        SMPUEvents events;
        std::vector<Float32> frames;
        for (UInt32 frame = 0; frame < 3000; frame++)
            frames.insert(frames.end(), {0.5f, 0.0f});
        SAnalysis analysis(2, sNewSource(events, {frames, frames}, 2), makesOverview);
        // Exact equality holds: 0.25 and its sums are exact in binary, 6000 of them make 1500, and
        // the root of 1500 / 6000 is 0.5.
        EXPECT_EQ(analysis.levels(0), std::make_pair(0.5f, 0.5f)) << makesOverview;
        EXPECT_EQ(analysis.levels(1), std::make_pair(0.0f, 0.0f)) << makesOverview;
        EXPECT_EQ(analysis.levels(CAudioAnalyzerOutputUnit::kAllChannels).first, 0.5f) << makesOverview;
        EXPECT_NEAR(analysis.levels(CAudioAnalyzerOutputUnit::kAllChannels).second, 0.3536f, 1e-4)
                << makesOverview;
        // 6000 frames make 23 blocks of 256, and the 112 frames left over don't count. Without an
        // overview the object is still there, with no blocks.
        EXPECT_EQ(analysis.mAnalyzer.getWaveformOverview()->getBlockCount(), makesOverview ? 6000u / 256 : 0u);
    }
}

TEST(CAudioAnalyzerOutputUnitTests, AFullScaleSineAndANegativePeak)
{
    SMPUEvents events;
    std::vector<Float32> sine, click(1000, 0.0f);
    // A cycle is exactly 100 samples, and the shift by a quarter cycle puts the first sample on
    // the crest, so the peak is 1 and whole cycles give an RMS of 1 / sqrt(2).
    for (UInt32 frame = 0; frame < 44100; frame++)
        sine.push_back((Float32) std::sin(2.0 * M_PI * 441.0 * frame / 44100.0 + M_PI / 2));
    click[500] = -0.8f;
    SAnalysis sineAnalysis(1, sNewSource(events, {sine}, 1));
    EXPECT_NEAR(sineAnalysis.levels(0).first, 1.0f, 1e-6);
    EXPECT_NEAR(sineAnalysis.levels(0).second, 0.7071f, 1e-4);
    SAnalysis clickAnalysis(1, sNewSource(events, {click}, 1));
    EXPECT_EQ(clickAnalysis.levels(0).first, 0.8f);
}

TEST(CAudioAnalyzerOutputUnitTests, NothingReadGivesZeros)
{
    SMPUEvents events;
    SAnalysis analysis(2, sNewSource(events, {}, 2));
    EXPECT_EQ(analysis.levels(CAudioAnalyzerOutputUnit::kAllChannels), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(analysis.levels(0), std::make_pair(0.0f, 0.0f));
}

TEST(CAudioAnalyzerOutputUnitTests, AnHourOfHalfScaleMeasuresHalfScale)
{
    // This makes 158760000 squares of 0.25. A running sum in 32-bit floats would stop growing at
    // 4194304, where 0.25 is half a step, and give an RMS of about 0.16.
    SAnalysis analysis(1, new CConstantSourceMPU(0.5f, 3600ULL * 44100));
    EXPECT_NEAR(analysis.levels(0).second, 0.5f, 1e-6);
}

TEST(CAudioAnalyzerOutputUnitTests, APullErrorEndsTheWork)
{
    SMPUEvents events;
    constexpr SError kFailure = makeError('Test', 4);
    CAudioAnalyzerOutputUnit analyzer;
    analyzer.setAudioTrackInSource(0, new CTestScriptedSourceMPU("source", events, {}, kFailure), 0);
    // SAnalysis can't be used here, as it expects the end of the data; the source's own error has
    // to come out unchanged.
    EXPECT_EQ(sRunToEnd(analyzer), kFailure);
}

TEST(CAudioAnalyzerOutputUnitTests, TheLevelsOfNoiseAgreeWithSoxStats)
{
    if (sRunProgram({"sox", "--version"}) != 0)
        GTEST_SKIP() << "sox is not installed";

    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string((folder != nullptr) ? folder : "/tmp") + "/CAudioAnalyzerOutputUnitTests-" +
                       std::to_string(getpid()) + ".wav";
    ASSERT_EQ(sRunProgram({"sox", "-n", "-r", "48000", "-b", "24", "-c", "2", path, "synth", "3", "pinknoise",
                           "synth", "3", "whitenoise", "vol", "0.6"}), 0);
    std::string raw, stats;
    ASSERT_EQ(sRunProgram({"sox", path, "-t", "raw", "-e", "floating-point", "-b", "32", "-"}, &raw), 0);
    // sox writes its statistics to standard error.
    const char* script = "import subprocess, sys\n"
                         "sys.stdout.write(subprocess.run(['sox', sys.argv[1], '-n', 'stats'],"
                         " capture_output=True, text=True).stderr)\n";
    ASSERT_EQ(sRunProgram({"python3", "-c", script, path}, &stats), 0);
    std::remove(path.c_str());

    CAudioTrackMediaInfo format(nullptr);
    CMPUSupport::setAudioFormat(format, 'fPCM', 32, 48000.0f, 2, true);
    CData data(raw.data(), (UInt32) raw.size());
    SAnalysis analysis(2, new CAudioDataInputUnit(&format, &data));
    std::istringstream lines(stats);
    int found = 0;
    for (std::string line; std::getline(lines, line);) {
        bool isPeak = line.rfind("Pk lev dB", 0) == 0, isRMS = line.rfind("RMS lev dB", 0) == 0;
        if (!isPeak && !isRMS)
            continue;
        // Both labels lie within the first 10 characters ('RMS lev dB' has 10, 'Pk lev dB' 9), and
        // >> skips the spaces before each number.
        std::istringstream fields(line.substr(10));
        Float64 overall, left, right;
        fields >> overall >> left >> right;
        for (UInt16 channel = 0; channel < 2; channel++) {
            std::pair<Float32, Float32> levels = analysis.levels(channel);
            // Levels become decibels relative to full scale: 0.5 is about -6.02.
            Float64 ours = 20.0 * std::log10(isPeak ? levels.first : levels.second);
            EXPECT_NEAR(ours, (channel == 0) ? left : right, 0.01) << line;
        }
        found++;
    }
    // Without this the test would pass if neither line were found.
    EXPECT_EQ(found, 2) << stats;
}
