/*
 * Pulls multichannel blocks from one input and hands each output its own buffer of every block. An
 * output with an empty queue triggers the pull, which appends the block to all queues, so outputs
 * may be read at different paces. A block is kept until the last output has taken it, so an output
 * that lags makes blocks pile up.
 */
#include "CAudioChannelSplitterAudioMPU.h"

#include "Assertions.h"
#include "CAudioData.h"
#include "CAudioDataArray.h"

#include <deque>
#include <list>
#include <vector>

namespace {

// A pulled block and the outputs that have not taken it yet.
struct SPendingBlock {
    // One buffer for each output, and a countdown that starts at the number of outputs.
    SPendingBlock(UInt32 outputCount) : mBlock(outputCount, 16384), mOutputsLeft(outputCount) {}

    CAudioDataArray mBlock;
    UInt32 mOutputsLeft;
};

}

struct CAudioChannelSplitterAudioMPUInternals {
    explicit CAudioChannelSplitterAudioMPUInternals(UInt32 outputCount) : mQueues(outputCount) {}

    // Owns the blocks; the queues point into it, oldest first.
    std::list<SPendingBlock> mPendingBlocks;
    // The pointers stay valid while other blocks come and go, because std::list does not move its
    // elements.
    std::vector<std::deque<SPendingBlock*>> mQueues;
    bool mInputEnded = false;
};

CAudioChannelSplitterAudioMPU::CAudioChannelSplitterAudioMPU(SInt32 outputCount) :
    CAudioMPU(1, (UInt32) outputCount), mInternals(new CAudioChannelSplitterAudioMPUInternals((UInt32) outputCount))
{
}

CAudioChannelSplitterAudioMPU::~CAudioChannelSplitterAudioMPU()
{
    delete mInternals;
}

void CAudioChannelSplitterAudioMPU::logInstance(UInt32 kind, UInt32 index, UInt32 indent)
{
    logIndentedLine(indent, CString("Audio Channel Splitter (") + CString(getAudioTrackOutCount()) +
                                    CString(" channels)"));
}

SError CAudioChannelSplitterAudioMPU::readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                                                    const SMPUReadRequest& request)
{
    AssertFailIf(buffers.getAudioDataCount() > 1);
    AssertFailUnless(output < mInternals->mQueues.size());

    std::deque<SPendingBlock*>& queue = mInternals->mQueues[output];
    if (queue.empty()) {
        // Asked only once this queue is empty, so an output that lags still gets the blocks pulled
        // before the end.
        if (mInternals->mInputEnded)
            return kEndOfDataError;

        UInt32 outputCount = (UInt32) mInternals->mQueues.size();
        // The block is pulled into a local list, so on an error it vanishes without having reached
        // a queue.
        std::list<SPendingBlock> pulled;
        SPendingBlock& block = pulled.emplace_back(outputCount);
        SError error = readAudioDataFromSource(0, block.mBlock, info, request);
        if (error == kEndOfDataError)
            mInternals->mInputEnded = true;
        if (error != kNoError)
            return error;

        // Splicing relinks the node without copying it, which keeps the reference block valid for
        // the queues.
        mInternals->mPendingBlocks.splice(mInternals->mPendingBlocks.end(), pulled);
        for (std::deque<SPendingBlock*>& eachQueue : mInternals->mQueues)
            eachQueue.push_back(&block);
    }

    SPendingBlock* oldest = queue.front();
    const CAudioData& channel = *oldest->mBlock.getAudioData(output);
    CAudioData& target = *buffers.getAudioData(0);
    target = channel;
    buffers.getTimeInfo() = oldest->mBlock.getTimeInfo();

    queue.pop_front();
    // With 2 outputs the count goes from 2 to 1 at the first take and to 0 at the second, which
    // frees the block. By then each queue has dropped its pointer to it.
    if (--oldest->mOutputsLeft == 0)
        mInternals->mPendingBlocks.remove_if([oldest](const SPendingBlock& each) { return &each == oldest; });

    return kNoError;
}

void CAudioChannelSplitterAudioMPU::reset()
{
    // The queues are emptied along with the list, since their pointers would outlive the blocks.
    for (std::deque<SPendingBlock*>& queue : mInternals->mQueues)
        queue.clear();
    mInternals->mPendingBlocks.clear();
    // Lets the next read ask the source again after an end of data.
    mInternals->mInputEnded = false;
}
