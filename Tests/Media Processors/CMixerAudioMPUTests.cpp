/*
 * Checks a unit that mixes stereo down to mono and six channels down to stereo or mono. The audio
 * tests build a chain of scripted source, mixer and capturing sink, and the reads start at the
 * sink, so nothing flows until the chain is connected. The sink keeps a block for each read, and
 * the tests compare its samples, position and result with values worked out by hand. The other
 * tests need no chain: they check which pairs of formats call for a mix and how the mixer names
 * itself in the log.
 */
#include "CMixerAudioMPU.h"

#include "CAudioTrackMediaInfo.h"
#include "TestMPUs.h"
#include "SLogRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::EndsWith;

// From a source that copies, from one that lends its samples, and from a lending source behind another unit,
// which never passes loans on (it could work on the blocks in place).
TEST(CMixerAudioMPUTests, EachSampleIsTheMeanOfLeftAndRight)
{
    struct SCase {
        Float32 mLeft, mRight, mMono;
    };
    const SCase cases[] = {{1.0f, -1.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, {0.25f, -0.75f, -0.25f}};

    // The three cases become three frames of a single block, hence the frame count of 3 below. The
    // values and their means are exact in binary, as in (0.25 + -0.75) / 2 = -0.25, so whole
    // vectors can be compared with plain equality.
    std::vector<Float32> left, right, expected;
    for (const SCase& each : cases) {
        left.push_back(each.mLeft);
        right.push_back(each.mRight);
        expected.push_back(each.mMono);
    }
    for (UInt32 arrangement = 0; arrangement < 3; arrangement++) {
        SMPUEvents events;
        auto* source = new CTestScriptedSourceMPU("source", events, {STestBlock::sFloats({left, right}, 700)});
        source->mLends = arrangement > 0;
        auto* mixer = new CMixerAudioMPU;
        CMPU* input = source;
        if (arrangement == 2) {
            input = new CTestPassThroughMPU("between", events);
            input->setAudioTrackInSource(0, source, 0);
        }
        mixer->setAudioTrackInSource(0, input, 0);
        CTestCaptureSinkMPU sink("sink", events);
        sink.setAudioTrackInSource(0, mixer, 0);

        EXPECT_EQ(sRunToEnd(sink), kEndOfDataError);
        // The sink reads twice, once for the samples and once for the end, and a directly
        // connected lending source counts both. In arrangement 2 the count stays 0 although mLends
        // is set.
        EXPECT_EQ(source->mLentCount, (arrangement == 1) ? 2u : 0u) << arrangement;
        ASSERT_EQ(sink.mBlocks.size(), 2u);
        EXPECT_EQ(sink.mBlocks[0].getFloats(0), expected) << arrangement;
        EXPECT_EQ(sink.mBlocks[0].mBuffers[0].mFrameCount, 3u);
        EXPECT_EQ(sink.mBlocks[0].mPosition, 700u);
        EXPECT_EQ(sink.mBlocks[1].mResult, kEndOfDataError);
    }
}

TEST(CMixerAudioMPUTests, AnErrorOfTheInputPassesUnchanged)
{
    SMPUEvents events;
    constexpr SError kFailure = makeError('Test', 7);
    // With no blocks scripted, the failure is the source's first result, so it has to cross the
    // mixer without any samples before it.
    auto* source = new CTestScriptedSourceMPU("source", events, {}, kFailure);
    auto* mixer = new CMixerAudioMPU;
    mixer->setAudioTrackInSource(0, source, 0);
    CTestCaptureSinkMPU sink("sink", events);
    sink.setAudioTrackInSource(0, mixer, 0);
    EXPECT_EQ(sRunToEnd(sink), kFailure);
}

TEST(CMixerAudioMPUTests, StereoMixesToMonoAndFiveOneToStereoOrMono)
{
    struct SCase {
        UInt16 mSource, mDestination;
        bool mExpected;
    };
    // The low byte is the channel count: 0x0106 is six channels. Only a change of count can need a
    // mix, so 0x0106 to 0x0306, six channels in another order, gives false. So do five and eight
    // channels, and six under the high byte 6.
    for (const SCase& each : {SCase{0x0102, 0x0001, true}, SCase{2, 2, false}, SCase{2, 1, true},
                              SCase{0x0106, 1, true}, SCase{0x0406, 0x0102, true}, SCase{6, 2, true},
                              SCase{0x0106, 0x0306, false}, SCase{0x0606, 2, false}, SCase{0x0105, 2, false},
                              SCase{0x0108, 2, false}})
        EXPECT_EQ(CMixerAudioMPU::sIsMixNeeded(each.mSource, each.mDestination), each.mExpected)
                << each.mSource << " " << each.mDestination;
}

TEST(CMixerAudioMPUTests, TheLogLineNamesBothChannelCounts)
{
    SLogRecorder recorder;
    CMixerAudioMPU mixer;
    mixer.logInstance(CMPU::kKindAudio, 0, 1);
    // Stops the test here, because back() on an empty list is undefined.
    ASSERT_FALSE(SLogRecorder::getMessages().empty());
    EXPECT_THAT(SLogRecorder::getMessages().back(), EndsWith(" \tMixer Audio MPU (2 to 1 channels)"));
}

// Each speaker holds a sample of its own in whichever buffer its order puts it; six channels of no stated order
// are taken in WAVE's order.
TEST(CMixerAudioMPUTests, FiveOneMixesDownAsBS775WithoutTheLFE)
{
    struct SOrder {
        UInt16 mChannels;
        // The buffers of L, R, C, Ls, Rs and LFE.
        UInt32 mBuffers[6];
    };
    // For 0x0306, {0, 2, 1, 3, 4, 5} puts R in buffer 2 and C in buffer 1. Each row must use every
    // buffer once, or one would stay without a sample. The last row repeats the first, for the
    // format with no stated order.
    const SOrder orders[] = {{0x0106, {0, 1, 2, 4, 5, 3}}, {0x0306, {0, 2, 1, 3, 4, 5}},
                             {0x0406, {1, 2, 0, 3, 4, 5}}, {0x0206, {0, 1, 4, 2, 3, 5}},
                             {0x0006, {0, 1, 2, 4, 5, 3}}};
    // The values all differ, so a swapped pair shows up in the stereo sums: left is 0.5 + 0.0884 +
    // 0.7071, about 1.2955, and right about -0.8687. Mono, about 0.2134, can't reveal a left-right
    // swap.
    const Float32 speakers[6] = {0.5f, -0.25f, 0.125f, 1.0f, -1.0f, 0.75f};
    const Float32 weight = 0.70710678f;
    const Float32 left = speakers[0] + weight * speakers[2] + weight * speakers[3];
    const Float32 right = speakers[1] + weight * speakers[2] + weight * speakers[4];
    for (const SOrder& order : orders) {
        std::vector<std::vector<Float32>> buffers(6);
        for (UInt32 speaker = 0; speaker < 6; speaker++)
            buffers[order.mBuffers[speaker]] = {speakers[speaker]};
        for (UInt16 destination : {UInt16(2), UInt16(1)}) {
            SMPUEvents events;
            auto* source = new CTestScriptedSourceMPU("source", events, {STestBlock::sFloats(buffers, 90)});
            auto* mixer = new CMixerAudioMPU(order.mChannels, destination);
            mixer->setAudioTrackInSource(0, source, 0);
            CTestCaptureSinkMPU sink("sink", events, destination);
            sink.setAudioTrackInSource(0, mixer, 0);
            SMPUReadInfo info;
            // A single read is enough here, and the assertion guards the access to mBlocks[0].
            ASSERT_EQ(sink.doAudioWork(info), kNoError);
            const STestBlock& block = sink.mBlocks[0];
            EXPECT_EQ(block.mPosition, 90u);
            if (destination == 2) {
                EXPECT_FLOAT_EQ(block.getFloats(0).at(0), left) << order.mChannels;
                EXPECT_FLOAT_EQ(block.getFloats(1).at(0), right) << order.mChannels;
            } else {
                EXPECT_FLOAT_EQ(block.getFloats(0).at(0), (left + right) * 0.5f) << order.mChannels;
            }
        }
    }
}

// Past full scale, and the LFE left out however loud.
TEST(CMixerAudioMPUTests, FiveOneSumsAreNotLimited)
{
    SMPUEvents events;
    // In the order of 0x0106 the 5 is the LFE. Left comes to about 2.414, which a limiter would
    // cut, while on the right C and Rs cancel and leave -1.
    auto* source = new CTestScriptedSourceMPU("source", events,
                                              {STestBlock::sFloats({{1}, {-1}, {1}, {5}, {1}, {-1}})});
    auto* mixer = new CMixerAudioMPU(0x0106, 2);
    mixer->setAudioTrackInSource(0, source, 0);
    CTestCaptureSinkMPU sink("sink", events, 2);
    sink.setAudioTrackInSource(0, mixer, 0);
    SMPUReadInfo info;
    ASSERT_EQ(sink.doAudioWork(info), kNoError);
    EXPECT_FLOAT_EQ(sink.mBlocks[0].getFloats(0).at(0), 1.0f + 2.0f * 0.70710678f);
    EXPECT_FLOAT_EQ(sink.mBlocks[0].getFloats(1).at(0), -1.0f);
}

TEST(CMixerAudioMPUTests, TheLogLineNamesTheFiveOneCounts)
{
    SLogRecorder recorder;
    CMixerAudioMPU mixer(0x0306, 2);
    mixer.logInstance(CMPU::kKindAudio, 0, 0);
    ASSERT_FALSE(SLogRecorder::getMessages().empty());
    // With a last argument of 0 the name follows a space directly, where the 1 in the stereo test
    // puts a tab between them. The count is 6, without the order byte of 0x0306.
    EXPECT_THAT(SLogRecorder::getMessages().back(), EndsWith(" Mixer Audio MPU (6 to 2 channels)"));
}
