/*
 * Feeds a two-input joiner from scripted sources and lets a capturing sink pull from it. The pull
 * runs from the sink through the joiner to the inputs in order, and the samples come back with one
 * buffer for each input. The tests check that placement, then how a source's end and a source's
 * failure are treated differently on the way back.
 */
#include "CAudioChannelJoinerAudioMPU.h"

#include "TestMPUs.h"

#include <gtest/gtest.h>

namespace {

struct SJoinerRun {
    explicit SJoinerRun(bool useOwnBlock)
    {
        auto* joiner = new CAudioChannelJoinerAudioMPU(2, useOwnBlock);
        mFirst = new CTestScriptedSourceMPU("first", mEvents, {STestBlock::sFloats({{1, 2, 3}}, 40)});
        // The second source holds one block more than the first, so on the second pull the first
        // input has ended while this one still has data.
        mSecond = new CTestScriptedSourceMPU("second", mEvents, {STestBlock::sFloats({{4, 5, 6}}, 40),
                                                                STestBlock::sFloats({{7}}, 43)});
        joiner->setAudioTrackInSource(0, mFirst, 0);
        joiner->setAudioTrackInSource(1, mSecond, 0);
        mSink.setAudioTrackInSource(0, joiner, 0);
    }

    SMPUEvents mEvents;
    CTestScriptedSourceMPU* mFirst;
    CTestScriptedSourceMPU* mSecond;
    // This must stay below mEvents, which its initializer uses: members are built in the order of
    // their declaration.
    CTestCaptureSinkMPU mSink{"sink", mEvents, 2, 16384};
};

}

TEST(CAudioChannelJoinerAudioMPUTests, EachInputFillsItsOwnBuffer)
{
    for (bool useOwnBlock : {false, true}) {
        SJoinerRun run(useOwnBlock);
        SMPUReadInfo info;
        ASSERT_EQ(run.mSink.doAudioWork(info), kNoError);
        EXPECT_EQ(run.mSink.mBlocks[0].getFloats(0), (std::vector<Float32>{1, 2, 3})) << useOwnBlock;
        EXPECT_EQ(run.mSink.mBlocks[0].getFloats(1), (std::vector<Float32>{4, 5, 6})) << useOwnBlock;
        EXPECT_EQ(run.mSink.mBlocks[0].mPosition, 40u);
    }
}

TEST(CAudioChannelJoinerAudioMPUTests, AnInputsEndIsAnsweredAfterTheOthersAreServed)
{
    SJoinerRun run(false);
    SMPUReadInfo info;
    ASSERT_EQ(run.mSink.doAudioWork(info), kNoError);
    EXPECT_EQ(run.mSink.doAudioWork(info), kEndOfDataError);
    // The count of two proves that the second input was still pulled after the first had answered
    // its end.
    EXPECT_EQ(run.mSecond->getPullCount(), 2u);
}

TEST(CAudioChannelJoinerAudioMPUTests, AnotherErrorIsAnsweredAtOnce)
{
    SMPUEvents events;
    constexpr SError kFailure = makeError('Test', 3);
    auto* joiner = new CAudioChannelJoinerAudioMPU(2, true);
    auto* second = new CTestScriptedSourceMPU("second", events, {STestBlock::sFloats({{1}})});
    // With an empty script, this source answers kFailure on its first pull.
    joiner->setAudioTrackInSource(0, new CTestScriptedSourceMPU("first", events, {}, kFailure), 0);
    joiner->setAudioTrackInSource(1, second, 0);
    CTestCaptureSinkMPU sink("sink", events, 2, 16384);
    sink.setAudioTrackInSource(0, joiner, 0);
    SMPUReadInfo info;
    EXPECT_EQ(sink.doAudioWork(info), kFailure);
    EXPECT_EQ(second->getPullCount(), 0u);
}
