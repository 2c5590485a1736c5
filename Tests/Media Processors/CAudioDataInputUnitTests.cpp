/*
 * Streams raw 16-bit stereo bytes from a data object through the input unit, and in the later
 * tests on into the output unit, which collects them in another data object. The tests pull
 * through a capturing sink, or call the input unit directly where they need control over the
 * lending of blocks. They check frame boundaries, positions, seeking and the end of data, and then
 * how reading everything turns the end into success but passes a failure on.
 */
#include "CAudioDataInputUnit.h"

#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioDataOutputUnit.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CMPUSupport.h"
#include "TestMPUs.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A frame takes 4 bytes here, two channels of 2 bytes, so the tests' byte counts divided by 4 give
// frames. Each byte holds the low 8 bits of its own offset, which lets a test tell from a byte
// where it was read.
struct SStereo16 {
    explicit SStereo16(UInt32 byteCount) : mData(byteCount)
    {
        CMPUSupport::setAudioFormat(mFormat, 'NONE', 16, 44100.0f, 2, true);
        auto* bytes = static_cast<UInt8*>(mData.getMutableBytePtr());
        for (UInt32 index = 0; index < byteCount; index++)
            bytes[index] = (UInt8) index;
    }

    CAudioTrackMediaInfo mFormat{nullptr};
    CData mData;
};

}

TEST(CAudioDataInputUnitTests, TheDataArrivesInWholeFramesAndThenEnds)
{
    SStereo16 stereo(10000);
    SMPUEvents events;
    CTestCaptureSinkMPU sink("sink", events);
    sink.setAudioTrackInSource(0, new CAudioDataInputUnit(&stereo.mFormat, &stereo.mData), 0);
    EXPECT_EQ(sRunToEnd(sink), kEndOfDataError);
    // One block carries all the data and the other records the end.
    ASSERT_EQ(sink.mBlocks.size(), 2u);
    EXPECT_EQ(sink.mBlocks[0].mBuffers[0].mBytes.size(), 10000u);
    EXPECT_EQ(sink.mBlocks[0].mBuffers[0].mFrameCount, 2500u);
    EXPECT_EQ(sink.mBlocks[0].mBuffers[0].mBytes[9999], (UInt8) 9999);
    EXPECT_EQ(sink.mBlocks[0].mPosition, 0u);
    EXPECT_EQ(sink.mBlocks[1].mResult, kEndOfDataError);
}

TEST(CAudioDataInputUnitTests, ASeekStartsAtTheFrameOfItsTimeAndBlocksCarryTheirPositions)
{
    SStereo16 stereo(40000);
    SMPUEvents events;
    CTestCaptureSinkMPU sink("sink", events, 1, 4000);
    sink.setAudioTrackInSource(0, new CAudioDataInputUnit(&stereo.mFormat, &stereo.mData), 0);
    // Frame 5000 starts at byte 5000 x 4 = 20000, whose low 8 bits are 32. The blocks of 4000
    // bytes hold 1000 frames, so the next one starts at 6000.
    sink.mNextRequest = SMPUReadRequest{SMPUReadRequest::kModeSeek, CMPUSupport::makeSamples(5000, 44100.0f)};
    SMPUReadInfo info;
    ASSERT_EQ(sink.doAudioWork(info), kNoError);
    EXPECT_EQ(info.mTime.getSampleCount(), 5000u);
    ASSERT_EQ(sink.doAudioWork(info), kNoError);
    EXPECT_EQ(sink.mBlocks[0].mPosition, 5000u);
    EXPECT_EQ(sink.mBlocks[0].mBuffers[0].mBytes[0], (UInt8) (20000 & 0xFF));
    EXPECT_EQ(sink.mBlocks[1].mPosition, 6000u);
    EXPECT_EQ(sRunToEnd(sink), kEndOfDataError);
    // The 5000 frames left after the seek fill five blocks, and the sixth records the end.
    EXPECT_EQ(sink.mBlocks.size(), 6u);
}

// A puller taking loans reads the data where it is, whole frames that fit its block, block after block; one
// that does not gets copies.
TEST(CAudioDataInputUnitTests, APullerTakingLoansReadsTheDataWhereItIs)
{
    SStereo16 stereo(10000);
    CAudioDataInputUnit unit(&stereo.mFormat, &stereo.mData);
    int borrower = 0;
    // 4002 bytes is deliberately not a multiple of the 4-byte frame: only 4000 bytes, or 1000
    // frames, may be used. The 10000 bytes therefore arrive as 4000, 4000 and 2000.
    CAudioDataArray blocks(1, 4002);
    blocks.offerLoans(&borrower);
    SMPUReadInfo info;
    const auto* data = static_cast<const UInt8*>(stereo.mData.getBytePtr());
    for (UInt32 pull = 0; pull < 3; pull++) {
        // The borrower is named again before each read; a pull begun with nullptr, as further
        // down, gets a copy instead of a loan.
        blocks.beginPull(&borrower);
        ASSERT_EQ(unit.readAudioData(0, blocks, info, SMPUReadRequest::getDefault()), kNoError);
        const CAudioData& block = *blocks.getAudioData(0);
        EXPECT_TRUE(block.isLent());
        // A lent block points into stereo's own data, so that data has to outlive the use of the
        // block.
        EXPECT_EQ(block.getBytes(), data + pull * 4000);
        EXPECT_EQ(block.getUsedByteCount(), (pull < 2) ? 4000u : 2000u);
        EXPECT_EQ(block.getFrameCount(), (pull < 2) ? 1000u : 500u);
        EXPECT_EQ(blocks.getTimeInfo().getSampleCount(), pull * 1000u);
    }
    blocks.beginPull(&borrower);
    EXPECT_EQ(unit.readAudioData(0, blocks, info, SMPUReadRequest::getDefault()), kEndOfDataError);

    CAudioDataInputUnit copying(&stereo.mFormat, &stereo.mData);
    blocks.beginPull(nullptr);
    ASSERT_EQ(copying.readAudioData(0, blocks, info, SMPUReadRequest::getDefault()), kNoError);
    EXPECT_FALSE(blocks.getAudioData(0)->isLent());
    EXPECT_EQ(std::memcmp(blocks.getAudioData(0)->getBytes(), data, 4000), 0);
}

TEST(CAudioDataInputUnitTests, ASeekPastTheEndEndsAtOnce)
{
    SStereo16 stereo(10000);
    SMPUEvents events;
    CTestCaptureSinkMPU sink("sink", events);
    sink.setAudioTrackInSource(0, new CAudioDataInputUnit(&stereo.mFormat, &stereo.mData), 0);
    // The data lasts 2500 frames, about 0.06 seconds, so one second lies well past its end.
    sink.mNextRequest = SMPUReadRequest{SMPUReadRequest::kModeSeek, CTimeInfo(1.0f)};
    SMPUReadInfo info;
    EXPECT_EQ(sink.doAudioWork(info), kEndOfDataError);
}

TEST(CAudioDataOutputUnitTests, ReadAllCollectsTheWholeStream)
{
    SStereo16 stereo(40000);
    CData target;
    CAudioDataOutputUnit output(&stereo.mFormat, &target);
    output.setAudioTrackInSource(0, new CAudioDataInputUnit(&stereo.mFormat, &stereo.mData), 0);
    // The end of data is the normal way for readAll to finish and is answered as success.
    EXPECT_EQ(output.readAll(), kNoError);
    EXPECT_EQ(target, stereo.mData);
}

TEST(CAudioDataOutputUnitTests, ReadAllOfAnEmptySourceAnswersSuccessAndAddsNothing)
{
    SStereo16 stereo(0);
    CData target;
    CAudioDataOutputUnit output(&stereo.mFormat, &target);
    output.setAudioTrackInSource(0, new CAudioDataInputUnit(&stereo.mFormat, &stereo.mData), 0);
    EXPECT_EQ(output.readAll(), kNoError);
    EXPECT_TRUE(target.isEmpty());
}

TEST(CAudioDataOutputUnitTests, ReadAllAnswersTheSourcesError)
{
    SMPUEvents events;
    CAudioTrackMediaInfo format(nullptr);
    CData target;
    CAudioDataOutputUnit output(&format, &target);
    constexpr SError kFailure = makeError('Test', 9);
    output.setAudioTrackInSource(0, new CTestScriptedSourceMPU("source", events, {STestBlock::sFloats({{1, 2}})},
                                                               kFailure), 0);
    EXPECT_EQ(output.readAll(), kFailure);
    // What arrived before the failure stays in the target: two samples of 4 bytes each.
    EXPECT_EQ(target.getSize(), 8u);
}
