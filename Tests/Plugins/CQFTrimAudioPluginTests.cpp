/*
 * Runs the trimming effect on synthetic mono streams and checks which frames survive and how they
 * are faded. sStream makes the input, sMode picks the mode by its option number (0 automatic, 1
 * fixed, 3 maximum length) and sTrim pulls the whole stream through a fresh plug-in. Times become
 * frame counts at 44100 Hz, so the expected sizes can be worked out by hand.
 */
#include "CQFTrimAudioPlugin.h"

#include "CDictionary.h"
#include "PluginTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr Float32 kRate = 44100.0f;

// A mono stream of seconds, loud (0.5) between the two times and quiet (0.01) elsewhere; each sample also carries
// its frame number in its low bits, so that kept frames can be told apart.
std::vector<Float32> sStream(Float32 seconds, Float32 loudFrom = 0.0f, Float32 loudTo = 0.0f)
{
    std::vector<Float32> samples((size_t) (seconds * kRate));
    for (size_t frame = 0; frame < samples.size(); frame++) {
        bool loud = (frame >= loudFrom * kRate) && (frame < loudTo * kRate);
        // Near 0.01 neighbouring floats are about 9.3e-10 apart, so a step of 1e-9 still gives
        // successive quiet frames different values.
        samples[frame] = (loud ? 0.5f : 0.01f) + (Float32) frame * 1e-9f;
    }
    return samples;
}

CQFTrimAudioPluginSettings sMode(UInt32 options)
{
    CQFTrimAudioPluginSettings settings;
    settings.mOptions = options;
    return settings;
}

std::vector<Float32> sTrim(const CQFTrimAudioPluginSettings& settings, const std::vector<Float32>& input,
                           UInt32 blockFrames = 4096)
{
    CQFTrimAudioPlugin plugin(settings);
    SPluginRun run(plugin, {input}, 1, true);
    run.mSource->mBlockFrames = blockFrames;
    EXPECT_EQ(run.runToEnd(), kEndOfDataError);
    // A further pull after the end must report the end again rather than restart or deliver
    // leftovers.
    EXPECT_EQ(run.pull(), kEndOfDataError);
    return run.mSink.getAllFloats(0);
}

} // namespace

TEST(CQFTrimAudioPluginTests, SettingsRoundTripInBothDictionaryKinds)
{
    CAutoTrimSettings settings;
    settings.mDoFadeOut = false;
    settings.mThreshold = 0.25f;
    settings.mPreRollDur = CTimeInfo(1.5f);
    EXPECT_EQ(CAutoTrimSettings(settings.getAsDictionary()), settings);
    EXPECT_EQ(CAutoTrimSettings(settings.getAsCDictionary()), settings);
    // A dictionary without keys must give the same values as the default constructor.
    EXPECT_EQ(CAutoTrimSettings(CDictionaryX()), CAutoTrimSettings());
    CQFTrimAudioPluginSettings trim;
    trim.mOptions = 3;
    trim.mAutoTrimSettings = settings;
    CQFTrimAudioPluginSettings back(trim.getAsDictionary());
    EXPECT_EQ(back.mOptions, 3u);
    EXPECT_EQ(back.mAutoTrimSettings, settings);
    EXPECT_EQ(CQFTrimAudioPluginSettings(CDictionaryX()).mMaximumTime.getSecondCount(), 60.0f);
}

TEST(CQFTrimAudioPluginTests, FixedModeCutsBothEnds)
{
    std::vector<Float32> input = sStream(10.0f);
    std::vector<Float32> output = sTrim(sMode(1), input);
    // The default trims take two seconds, 88200 frames, from each end of the 441000. Frames 88200
    // to 352799 remain, the end position itself being excluded.
    ASSERT_EQ(output.size(), 352800u - 88200u);
    EXPECT_EQ(output.front(), input[88200]);
    EXPECT_EQ(output.back(), input[352799]);
}

TEST(CQFTrimAudioPluginTests, AnEndTrimLongerThanTheStreamLeavesNothing)
{
    CQFTrimAudioPluginSettings settings = sMode(1);
    settings.mBeginningTrimTime = CTimeInfo(0.0f);
    settings.mEndTrimTime = CTimeInfo(5.0f);
    EXPECT_TRUE(sTrim(settings, sStream(3.0f)).empty());
}

TEST(CQFTrimAudioPluginTests, MaximumModeCutsTheLastBlock)
{
    // The 60 s default allows 2646000 frames. That is 645 blocks of 4096 and 4080 frames more, so
    // the limit falls inside a block; the 30 s stream stays below it and passes whole.
    EXPECT_EQ(sTrim(sMode(3), sStream(90.0f)).size(), 2646000u);
    EXPECT_EQ(sTrim(sMode(3), sStream(30.0f)).size(), 1323000u);
}

TEST(CQFTrimAudioPluginTests, AutomaticModeOnQuietAudioDeliversNothing)
{
    EXPECT_TRUE(sTrim(sMode(0), sStream(4.0f)).empty());
}

TEST(CQFTrimAudioPluginTests, AutomaticModeKeepsTheRollsAroundTheSoundWithFades)
{
    std::vector<Float32> input = sStream(8.0f, 3.0f, 5.0f);
    std::vector<Float32> output = sTrim(sMode(0), input);
    // From 2.5 s to 5.5 s.
    ASSERT_NEAR((double) output.size(), 3.0 * kRate, 2.0);
    EXPECT_EQ(output[0], 0.0f);
    // Half a second into the output is the 3 s point of the input, where the fade-in has reached
    // half level. One second later the input comes through at full level.
    EXPECT_NEAR(output[(size_t) kRate / 2], input[(size_t) (3.0f * kRate)] * 0.5f, 1e-4);
    EXPECT_NEAR(output[(size_t) (1.5f * kRate)], input[(size_t) (4.0f * kRate)], 1e-6);
    EXPECT_LT(std::fabs(output.back()), 0.001f);
}

TEST(CQFTrimAudioPluginTests, WithoutABeginningTrimTheLeadingQuietStaysUnfaded)
{
    CQFTrimAudioPluginSettings settings = sMode(0);
    settings.mAutoTrimSettings.mDoTrimBeginning = false;
    std::vector<Float32> input = sStream(8.0f, 3.0f, 5.0f);
    std::vector<Float32> output = sTrim(settings, input);
    ASSERT_GT(output.size(), 3u * 44100u);
    // With the beginning kept, output and input share their frame numbers, and neither the first
    // frame nor the one at 1 s may be scaled by a fade.
    EXPECT_EQ(output[0], input[0]);
    EXPECT_EQ(output[44100], input[44100]);
}

TEST(CQFTrimAudioPluginTests, TheThresholdItselfIsLoudAndNaNToo)
{
    struct SCase {
        Float32 mSample;
        bool mIsLoud;
    };
    // The magnitude counts, so -0.1 is as loud as 0.1, and the limit itself is included. One such
    // sample in a silent second is enough to produce output.
    for (const SCase& entry : std::vector<SCase>{{0.1f, true}, {-0.1f, true}, {0.0999f, false},
                                                 {std::numeric_limits<Float32>::quiet_NaN(), true}}) {
        std::vector<Float32> input(44100, 0.0f);
        input[22050] = entry.mSample;
        EXPECT_EQ(!sTrim(sMode(0), input).empty(), entry.mIsLoud) << entry.mSample;
    }
}
