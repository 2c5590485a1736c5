/*
 * Pulls the two outputs of one channel splitter through separate sinks, in differing orders. Both
 * outputs share one source, so a pull on one output reads a block for both, and the channel not
 * asked for has to wait in a queue. The source's pull count shows whether a block was read anew or
 * came from the queue, and the tests follow that queue through running ahead, the end of data and
 * a reset.
 */
#include "CAudioChannelSplitterAudioMPU.h"

#include "FatalPathExpectations.h"
#include "TestMPUs.h"

#include <gtest/gtest.h>

namespace {

struct SSplitterRun {
    SSplitterRun()
    {
        mSource = new CTestScriptedSourceMPU("source", mEvents, {STestBlock::sFloats({{1, 2}, {3, 4}}, 0),
                                                                STestBlock::sFloats({{5}, {6}}, 2)});
        auto* splitter = new CAudioChannelSplitterAudioMPU(2);
        splitter->setAudioTrackInSource(0, mSource, 0);
        mLeft = new CTestCaptureSinkMPU("left", mEvents);
        mRight = new CTestCaptureSinkMPU("right", mEvents);
        mLeft->setAudioTrackInSource(0, splitter, 0);
        mRight->setAudioTrackInSource(0, splitter, 1);
    }
    // The sinks go in the destructor body, so they are gone before mEvents, which they were
    // constructed with, is destroyed.
    ~SSplitterRun()
    {
        delete mLeft;
        delete mRight;
    }

    SError pull(CTestCaptureSinkMPU* sink)
    {
        SMPUReadInfo info;
        return sink->doAudioWork(info);
    }

    SMPUEvents mEvents;
    CTestScriptedSourceMPU* mSource;
    CTestCaptureSinkMPU* mLeft;
    CTestCaptureSinkMPU* mRight;
};

}

TEST(CAudioChannelSplitterAudioMPUTests, AnOutputRunningAheadQueuesBlocksForTheOthers)
{
    SSplitterRun run;
    EXPECT_EQ(run.pull(run.mLeft), kNoError);
    EXPECT_EQ(run.pull(run.mLeft), kNoError);
    EXPECT_EQ(run.mSource->getPullCount(), 2u);
    EXPECT_EQ(run.pull(run.mRight), kNoError);
    EXPECT_EQ(run.pull(run.mRight), kNoError);
    // The count stays at two because the right output is served from the blocks queued during the
    // left output's pulls.
    EXPECT_EQ(run.mSource->getPullCount(), 2u);

    EXPECT_EQ(run.mLeft->getAllFloats(), (std::vector<Float32>{1, 2, 5}));
    EXPECT_EQ(run.mRight->getAllFloats(), (std::vector<Float32>{3, 4, 6}));
    // A queued block keeps its own position: the second block starts at frame 2.
    EXPECT_EQ(run.mRight->mBlocks[1].mPosition, 2u);
}

TEST(CAudioChannelSplitterAudioMPUTests, AfterTheEndEachOutputDrainsAndNothingIsPulledAgain)
{
    SSplitterRun run;
    EXPECT_EQ(run.pull(run.mLeft), kNoError);
    EXPECT_EQ(run.pull(run.mLeft), kNoError);
    EXPECT_EQ(run.pull(run.mLeft), kEndOfDataError);
    // The third pull is the one that meets the end; later pulls must not reach the source.
    EXPECT_EQ(run.mSource->getPullCount(), 3u);
    EXPECT_EQ(run.pull(run.mRight), kNoError);
    EXPECT_EQ(run.pull(run.mRight), kNoError);
    EXPECT_EQ(run.pull(run.mRight), kEndOfDataError);
    EXPECT_EQ(run.pull(run.mLeft), kEndOfDataError);
    EXPECT_EQ(run.mSource->getPullCount(), 3u);
}

TEST(CAudioChannelSplitterAudioMPUTests, AResetDropsTheHeldBlocks)
{
    SSplitterRun run;
    EXPECT_EQ(run.pull(run.mLeft), kNoError);
    run.mLeft->resetPipeline();
    EXPECT_EQ(run.pull(run.mRight), kNoError);
    // The first left pull queued {3, 4} for the right output. The reset drops it and does not
    // rewind the scripted source, so the right output gets 6 from the second block.
    EXPECT_EQ(run.mRight->getAllFloats(), (std::vector<Float32>{6}));
    EXPECT_EQ(run.mSource->getPullCount(), 2u);
}

TEST(CAudioChannelSplitterAudioMPUTests, ABlockOfTwoBuffersIsAProgrammingError)
{
    CAudioChannelSplitterAudioMPU splitter(2);
    CAudioDataArray buffers(2, 64);
    SMPUReadInfo info;
    EXPECT_FATAL_IN(splitter.readAudioData(0, buffers, info, SMPUReadRequest::getDefault()), "readAudioData");
}
