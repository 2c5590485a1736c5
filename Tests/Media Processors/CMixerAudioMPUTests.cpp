#include "CMixerAudioMPU.h"

#include "CAudioTrackMediaInfo.h"
#include "TestMPUs.h"
#include "../Platform/Files/SLogRecorder.h"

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
    auto* source = new CTestScriptedSourceMPU("source", events, {}, kFailure);
    auto* mixer = new CMixerAudioMPU;
    mixer->setAudioTrackInSource(0, source, 0);
    CTestCaptureSinkMPU sink("sink", events);
    sink.setAudioTrackInSource(0, mixer, 0);
    EXPECT_EQ(sRunToEnd(sink), kFailure);
}

TEST(CMixerAudioMPUTests, StereoToMonoComparesTheChannelCounts)
{
    struct SCase {
        UInt16 mSource, mDestination;
        bool mExpected;
    };
    for (const SCase& each : {SCase{0x0102, 0x0001, true}, SCase{2, 2, false}, SCase{2, 1, true},
                              SCase{0x0106, 1, false}})
        EXPECT_EQ(CMixerAudioMPU::sIsStereoToMono(each.mSource, each.mDestination), each.mExpected)
                << each.mSource << " " << each.mDestination;
}

TEST(CMixerAudioMPUTests, TheLogLineNamesBothChannelCounts)
{
    SLogRecorder recorder;
    CMixerAudioMPU mixer;
    mixer.logInstance(CMPU::kKindAudio, 0, 1);
    ASSERT_FALSE(SLogRecorder::getMessages().empty());
    EXPECT_THAT(SLogRecorder::getMessages().back(), EndsWith(" \tMixer Audio MPU (2 to 1 channels)"));
}
