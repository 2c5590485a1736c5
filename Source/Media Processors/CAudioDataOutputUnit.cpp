/*
 * Drives a pipeline from its far end and gathers the result in memory. readAll repeats
 * doAudioWork, which pulls one block from input 0 and appends it to the target, until a pull
 * returns something other than kNoError.
 */
#include "CAudioDataOutputUnit.h"

#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"

struct CAudioDataOutputUnitInternals {
    CAudioDataOutputUnitInternals(CAudioTrackMediaInfo* format, CData* target) :
        mBuffers(1, 16384), mFormat(format), mTarget(target)
    {
    }

    // Reused by every pull, so a block has to be appended before the next pull replaces it.
    CAudioDataArray mBuffers;
    CAudioTrackMediaInfo* mFormat;
    CData* mTarget;
};

CAudioDataOutputUnit::CAudioDataOutputUnit(CAudioTrackMediaInfo* format, CData* target) :
    CAudioOutputUnitMPU(1), mInternals(new CAudioDataOutputUnitInternals(format, target))
{
}

CAudioDataOutputUnit::~CAudioDataOutputUnit()
{
    delete mInternals;
}

SError CAudioDataOutputUnit::readAll()
{
    SMPUReadInfo info;
    SError error;
    while ((error = doAudioWork(info)) == kNoError) {}

    // The end of the data is the normal way out of the loop. After any other error the target
    // keeps the blocks appended so far.
    return (error == kEndOfDataError) ? kNoError : error;
}

TPtrArray<CAudioTrackMediaInfo*> CAudioDataOutputUnit::getAudioTrackInFormats(UInt32 input)
{
    return TPtrArray<CAudioTrackMediaInfo*>(mInternals->mFormat);
}

void CAudioDataOutputUnit::logInstance(UInt32 kind, UInt32 index, UInt32 indent)
{
    logIndentedLine(indent, CString("Audio Data Output Unit"));
}

SError CAudioDataOutputUnit::doAudioWork(SMPUReadInfo& info)
{
    SError error = readAudioDataFromSource(0, mInternals->mBuffers, info, SMPUReadRequest::getDefault());
    if (error != kNoError)
        return error;

    const CAudioData& block = *mInternals->mBuffers.getAudioData(0);
    mInternals->mTarget->appendBytes(block.getBytes(), block.getUsedByteCount());
    return kNoError;
}
