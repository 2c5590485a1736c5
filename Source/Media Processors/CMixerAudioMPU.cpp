#include "CMixerAudioMPU.h"

#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CMPUSupport.h"

namespace {

// The pass costs about what copying the block does, so it gets the wider vector unit where the processor has one.
__attribute__((target_clones("avx2", "default"))) void sMix(const Float32* __restrict left,
                                                             const Float32* __restrict right,
                                                             Float32* __restrict mono, UInt32 frames)
{
    for (UInt32 frame = 0; frame < frames; frame++)
        mono[frame] = (left[frame] + right[frame]) * 0.5f;
}

}

struct CMixerAudioMPUInternals {
    CMixerAudioMPUInternals() : mWorkBlock(2, 16384), mInputFormat(nullptr), mOutputFormat(nullptr)
    {
        CMPUSupport::setAudioFormat(mInputFormat, 'fPCM', 32, -10.0f, 2, false);
        CMPUSupport::setAudioFormat(mOutputFormat, 'fPCM', 32, -10.0f, 1, false);
    }

    CAudioDataArray mWorkBlock;
    CAudioTrackMediaInfo mInputFormat;
    CAudioTrackMediaInfo mOutputFormat;
};

// A source holding its samples in memory may lend them, so that the mix reads them where they are.
CMixerAudioMPU::CMixerAudioMPU() : CAudioMPU(1, 1), mInternals(new CMixerAudioMPUInternals)
{
    mInternals->mWorkBlock.offerLoans(static_cast<const CMPU*>(this));
}

CMixerAudioMPU::~CMixerAudioMPU()
{
    delete mInternals;
}

bool CMixerAudioMPU::sIsStereoToMono(UInt16 sourceChannels, UInt16 destinationChannels)
{
    return ((sourceChannels & 0xFF) == 2) && ((destinationChannels & 0xFF) == 1);
}

TPtrArray<CAudioTrackMediaInfo*> CMixerAudioMPU::getAudioTrackInFormats(UInt32 input)
{
    return TPtrArray<CAudioTrackMediaInfo*>(&mInternals->mInputFormat);
}

TPtrArray<CAudioTrackMediaInfo*> CMixerAudioMPU::getAudioTrackOutFormats(UInt32 output)
{
    return TPtrArray<CAudioTrackMediaInfo*>(&mInternals->mOutputFormat);
}

void CMixerAudioMPU::setAudioTrackInFormat(UInt32 input, const CAudioTrackMediaInfo& info)
{
    CAudioMPU::setAudioTrackInFormat(input, info);
    mInternals->mInputFormat = info;
}

void CMixerAudioMPU::setAudioTrackOutFormat(UInt32 output, const CAudioTrackMediaInfo& info)
{
    CAudioMPU::setAudioTrackOutFormat(output, info);
    mInternals->mOutputFormat = info;
}

void CMixerAudioMPU::logInstance(UInt32 kind, UInt32 index, UInt32 indent)
{
    logIndentedLine(indent, CString("Mixer Audio MPU (") + CString(mInternals->mInputFormat.getChannelCount()) +
                                    CString(" to ") + CString(mInternals->mOutputFormat.getChannelCount()) +
                                    CString(" channels)"));
}

SError CMixerAudioMPU::readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                                     const SMPUReadRequest& request)
{
    CAudioDataArray& work = mInternals->mWorkBlock;
    SError error = readAudioDataFromSource(0, work, info, request);
    if (error != kNoError)
        return error;

    const CAudioData& left = *work.getAudioData(0);
    const CAudioData& right = *work.getAudioData(1);
    CAudioData& mono = *buffers.getAudioData(0);
    mono.takeCountsOf(left);

    sMix(static_cast<const Float32*>(left.getBytes()), static_cast<const Float32*>(right.getBytes()),
         static_cast<Float32*>(mono.getBytes()), left.getFrameCount());
    buffers.getTimeInfo() = work.getTimeInfo();

    return kNoError;
}
