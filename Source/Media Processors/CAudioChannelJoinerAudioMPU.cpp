/*
 * Fills the caller's buffers one after another, each from the input of the same index. A pull
 * lands in the unit's own block or in a temporary block over the target, and the target then takes
 * the result before the next input is pulled.
 */
#include "CAudioChannelJoinerAudioMPU.h"

#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioTrackMediaInfo.h"

struct CAudioChannelJoinerAudioMPUInternals {
    explicit CAudioChannelJoinerAudioMPUInternals(bool useOwnBlock) :
        mOwnBlock(useOwnBlock ? new CAudioDataArray(1, 16384) : nullptr)
    {
    }
    ~CAudioChannelJoinerAudioMPUInternals() { delete mOwnBlock; }

    // Null when the inputs are read over the targets. Otherwise one block serves all inputs in
    // turn, and this struct deletes it.
    CAudioDataArray* mOwnBlock;
};

CAudioChannelJoinerAudioMPU::CAudioChannelJoinerAudioMPU(SInt32 inputCount, bool useOwnBlock) :
    CAudioMPU((UInt32) inputCount, 1), mInternals(new CAudioChannelJoinerAudioMPUInternals(useOwnBlock))
{
}

CAudioChannelJoinerAudioMPU::~CAudioChannelJoinerAudioMPU()
{
    delete mInternals;
}

void CAudioChannelJoinerAudioMPU::logInstance(UInt32 kind, UInt32 index, UInt32 indent)
{
    logIndentedLine(indent, CString("Audio Channel Joiner (") + CString(getAudioTrackOutFormat(0)->getChannelCount()) +
                                    CString(" channels)"));
}

SError CAudioChannelJoinerAudioMPU::readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                                                  const SMPUReadRequest& request)
{
    bool ended = false;
    // The caller's buffer count, not the input count, decides how many inputs are pulled.
    for (UInt32 index = 0; index < buffers.getAudioDataCount(); index++) {
        CAudioData& target = *buffers.getAudioData(index);
        CAudioDataArray* ownBlock = mInternals->mOwnBlock;
        // Gives the own block the target's capacity before each pull, as the targets may differ in
        // size.
        if (ownBlock != nullptr)
            ownBlock->getAudioData(0)->setByteCapacity(target.getByteCapacity(), true);
        CAudioDataArray overTarget(target);
        CAudioDataArray& block = (ownBlock != nullptr) ? *ownBlock : overTarget;
        SError error = readAudioDataFromSource(index, block, info, request);
        if (error == kEndOfDataError) {
            // If input 0 of 2 ends, input 1 is still pulled and its buffer filled, and only then
            // is the end returned.
            ended = true;
            continue;
        }
        if (error != kNoError)
            return error;

        target.takeFromView(*block.getAudioData(0));
        target.getTimeInfo() = block.getTimeInfo();
        // The time of the whole block is that of input 0; when that input has ended, it stays as
        // the caller passed it.
        if (index == 0)
            buffers.getTimeInfo() = block.getTimeInfo();
    }

    return ended ? kEndOfDataError : kNoError;
}
