/*
 * Stands in a pipeline for an inner converter unit and passes connecting, reading, logging and
 * pipeline resets on to it. setup() has to succeed first, since it makes the inner unit; the
 * formats it was given are what the format lists answer with.
 */
#include "CConverterAudioMPU.h"

#include "CAudioTrackMediaInfo.h"
#include "CLogServices.h"

CConverterAudioMPU::CConverterAudioMPU() : CAudioMPU(1, 1), mInner(nullptr) {}

CConverterAudioMPU::~CConverterAudioMPU()
{
    delete mInner;
}

SError CConverterAudioMPU::setup(const CAudioTrackMediaInfo& sourceFormat,
                                 const CAudioTrackMediaInfo& destinationFormat)
{
    if (sMakeConverter == nullptr)
        return kNoConverterError;
    SError error = kNoError;
    CAudioMPU* inner = sMakeConverter(sourceFormat, destinationFormat, error);
    if (inner == nullptr)
        return error;

    // The old unit goes only when its replacement exists, so a failed call leaves the earlier
    // converter in use. The new one knows nothing of an earlier source, which has to be connected
    // again.
    delete mInner;
    mInner = inner;
    setAudioTrackInFormat(0, sourceFormat);
    setAudioTrackOutFormat(0, destinationFormat);
    return kNoError;
}

// The line number logged is the same for all callers, so each passes its __func__ to show which
// operation came too early.
CAudioMPU* CConverterAudioMPU::getInner(const char* method) const
{
    if (mInner == nullptr)
        CLogServices::logFatalError(kNilValueError, __FILE__, method, __LINE__);

    return mInner;
}

void CConverterAudioMPU::setAudioTrackInSource(UInt32 input, CMPU* source, UInt32 sourceOutput)
{
    getInner(__func__)->setAudioTrackInSource(input, source, sourceOutput);
}

TPtrArray<CAudioTrackMediaInfo*> CConverterAudioMPU::getAudioTrackInFormats(UInt32 input)
{
    return TPtrArray<CAudioTrackMediaInfo*>(getAudioTrackInFormat(input));
}

TPtrArray<CAudioTrackMediaInfo*> CConverterAudioMPU::getAudioTrackOutFormats(UInt32 output)
{
    return TPtrArray<CAudioTrackMediaInfo*>(getAudioTrackOutFormat(output));
}

void CConverterAudioMPU::logAudioPipeline(UInt32 input, UInt32 indent)
{
    CAudioMPU* inner = getInner(__func__);
    inner->logAudioPipeline(input, indent);
    inner->logInstance(kKindAudio, input, indent);
}

void CConverterAudioMPU::logInstance(UInt32 kind, UInt32 index, UInt32 indent) {}

SError CConverterAudioMPU::readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                                         const SMPUReadRequest& request)
{
    return getInner(__func__)->readAudioData(output, buffers, info, request);
}

void CConverterAudioMPU::resetPipeline()
{
    getInner(__func__)->resetPipeline();
}

// The converter's state is in the inner unit, which resetPipeline() reaches.
void CConverterAudioMPU::reset() {}
