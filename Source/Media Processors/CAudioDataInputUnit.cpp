/*
 * Serves interleaved frames from memory as the start of a pipeline. One byte position in the
 * internals is the only state carried between pulls: each pull picks its start, hands out what
 * fits and stores the position behind it for the next continuing pull. Samples are copied, or lent
 * in place when the caller's array takes loans.
 */
#include "CAudioDataInputUnit.h"

#include "Assertions.h"
#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CMPUSupport.h"

#include <algorithm>
#include <cstring>

struct CAudioDataInputUnitInternals {
    CAudioTrackMediaInfo* mFormat;
    CData* mData;
    // In bytes.
    UInt64 mReadPosition = 0;
};

CAudioDataInputUnit::CAudioDataInputUnit(CAudioTrackMediaInfo* format, CData* data) :
    CAudioMPU(0, 1), mInternals(new CAudioDataInputUnitInternals{format, data})
{
}

CAudioDataInputUnit::~CAudioDataInputUnit()
{
    delete mInternals;
}

TPtrArray<CAudioTrackMediaInfo*> CAudioDataInputUnit::getAudioTrackOutFormats(UInt32 output)
{
    return TPtrArray<CAudioTrackMediaInfo*>(mInternals->mFormat);
}

void CAudioDataInputUnit::release()
{
    // The last release deletes the unit, so nothing may touch it afterwards.
    if (isFullyReleased())
        delete this;
}

void CAudioDataInputUnit::logInstance(UInt32 kind, UInt32 index, UInt32 indent)
{
    logIndentedLine(indent, CString("Audio Data Input Unit"));
}

SError CAudioDataInputUnit::readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                                          const SMPUReadRequest& request)
{
    AssertFailIf(output != 0);

    const CAudioTrackMediaInfo& format = *mInternals->mFormat;
    Float32 rate = format.getSampleRate(false);
    // Bytes in one frame of all channels: 16 bits and 2 channels give 4. Zero is refused because
    // it divides below.
    UInt64 frameBytes = (UInt64) format.getBitDepth() * format.getChannelCount() / 8;
    AssertFailIf(frameBytes == 0);
    UInt64 size = mInternals->mData->getSize();
    CAudioData& buffer = *buffers.getAudioData(0);
    UInt64 start = (request.mMode == SMPUReadRequest::kModeContinue) ? mInternals->mReadPosition :
                   (request.mMode == SMPUReadRequest::kModeSeek) ?
                           CMPUSupport::getSampleCount(request.mTime, rate) * frameBytes : 0;
    // A seek past the data lands on its end, so size - start cannot wrap and the pull answers the
    // end of data.
    start = std::min(start, size);
    // The capacity is cut to whole frames: of 16384 bytes, 6-byte frames use 2730 * 6 = 16380.
    UInt64 length = std::min(buffer.getByteCapacity() / frameBytes * frameBytes, size - start);
    if (length == 0) {
        buffer.clear();
        return kEndOfDataError;
    }

    UInt64 startFrame = start / frameBytes;
    mInternals->mReadPosition = start + length;
    info.mTime = CMPUSupport::makeSamples(startFrame, rate);
    buffers.getTimeInfo() = info.mTime;
    // The data stays as it is while the unit reads it, so a puller taking loans reads it where it is.
    auto* samples = const_cast<UInt8*>(static_cast<const UInt8*>(mInternals->mData->getBytePtr())) + start;
    UInt32 frames = (UInt32) (length / frameBytes);
    if (buffers.takesLoans()) {
        buffer.lend(samples, (UInt32) length, frames, frames);
        return kNoError;
    }
    std::memcpy(buffer.getBytes(), samples, length);
    buffer.setUsedByteCount((UInt32) length);
    buffer.setFrameCount(frames);
    buffer.setPacketCount(frames);

    return kNoError;
}
