#include "CFadesAudioMPU.h"

#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CMPUSupport.h"
#include "CMediaFileMetadata.h"

#include <algorithm>
#include <cstdint>

struct CFadesAudioMPUInternals {
    explicit CFadesAudioMPUInternals(const TPtrArray<CFade*>& fades) : mFormat(nullptr), mFades(true)
    {
        CMPUSupport::setAudioFormat(mFormat, 'fPCM', 32, -10.0f, 0xFFFF, false);
        for (const CFade* fade : fades)
            mFades.add(fade->copy());
    }

    CAudioTrackMediaInfo mFormat;
    TPtrArray<CFade*> mFades;
};

CFadesAudioMPU::CFadesAudioMPU(const TPtrArray<CFade*>& fades) :
    CAudioMPU(1, 1), mInternals(new CFadesAudioMPUInternals(fades))
{
}

CFadesAudioMPU::~CFadesAudioMPU()
{
    delete mInternals;
}

TPtrArray<CAudioTrackMediaInfo*> CFadesAudioMPU::getAudioTrackInFormats(UInt32 input)
{
    return TPtrArray<CAudioTrackMediaInfo*>(&mInternals->mFormat);
}

TPtrArray<CAudioTrackMediaInfo*> CFadesAudioMPU::getAudioTrackOutFormats(UInt32 output)
{
    return TPtrArray<CAudioTrackMediaInfo*>(&mInternals->mFormat);
}

void CFadesAudioMPU::setAudioTrackOutFormat(UInt32 output, const CAudioTrackMediaInfo& info)
{
    CAudioMPU::setAudioTrackOutFormat(output, info);
    mInternals->mFormat = info;
    Float32 rate = info.getSampleRate(false);
    for (CFade* fade : mInternals->mFades) {
        fade->mStartTime.setSampleRate(rate);
        fade->mDuration.setSampleRate(rate);
    }
}

void CFadesAudioMPU::logInstance(UInt32 kind, UInt32 index, UInt32 indent)
{
    logIndentedLine(indent, CString("Fades Audio MPU"));
}

SError CFadesAudioMPU::readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                                     const SMPUReadRequest& request)
{
    SError error = readAudioDataFromSource(output, buffers, info, request);
    if ((error != kNoError) || mInternals->mFades.isEmpty())
        return error;

    SInt64 position =
            (SInt64) CMPUSupport::getSampleCount(buffers.getTimeInfo(), mInternals->mFormat.getSampleRate(false));
    // The buffers of a block hold the same frames, so each fade makes its gains once for the channels it touches
    // (over the fewest frames, should they differ).
    Float32* channels[64];
    for (const CFade* fade : mInternals->mFades) {
        UInt32 count = 0, frames = UINT32_MAX;
        for (UInt32 index = 0; (index < buffers.getAudioDataCount()) && (index < 64); index++)
            if ((fade->mChannelBitmap & (1ULL << index)) != 0) {
                CAudioData& buffer = *buffers.getAudioData(index);
                channels[count++] = static_cast<Float32*>(buffer.getBytes());
                frames = std::min(frames, buffer.getFrameCount());
            }
        if (count > 0)
            fade->applyToChannels(channels, count, frames, position);
    }

    return kNoError;
}
