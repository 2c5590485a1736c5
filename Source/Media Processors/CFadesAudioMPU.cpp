#include "CFadesAudioMPU.h"

#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CMPUSupport.h"
#include "CMediaFileMetadata.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr UInt32 kMostChannels = 64;

// The buffers of a block hold the same frames, so the fade makes its gains once for the channels it touches
// (over the fewest frames, should they differ). When the source lent them all alike, the fade reads the lent
// samples and writes them scaled into the blocks' own buffers; otherwise the blocks keep their samples first
// and it works in place.
void sApplyFade(const CFade& fade, CAudioData* const* buffers, UInt32 bufferCount, SInt64 position)
{
    CAudioData* blocks[kMostChannels];
    UInt32 count = 0, frames = UINT32_MAX;
    bool isLent = true;
    for (UInt32 index = 0; index < bufferCount; index++)
        if ((fade.mChannelBitmap & (1ULL << index)) != 0) {
            CAudioData* block = buffers[index];
            UInt32 blockFrames = block->getFrameCount();
            isLent = isLent && block->isLent() && ((count == 0) || (blockFrames == frames)) &&
                     (block->getUsedByteCount() == blockFrames * sizeof(Float32));
            blocks[count++] = block;
            frames = std::min(frames, blockFrames);
        }
    if (count == 0)
        return;

    const Float32* sources[kMostChannels];
    Float32* channels[kMostChannels];
    for (UInt32 channel = 0; channel < count; channel++) {
        sources[channel] = static_cast<const Float32*>(blocks[channel]->getBytes());
        if (isLent)
            blocks[channel]->endLoan();
        else
            blocks[channel]->keepLoan();
        channels[channel] = static_cast<Float32*>(blocks[channel]->getBytes());
    }
    if (isLent)
        fade.applyToChannels(sources, channels, count, frames, position);
    else
        fade.applyToChannels(channels, count, frames, position);
}

}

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
    if (mInternals->mFades.isEmpty())
        return readAudioDataFromSource(output, buffers, info, request);

    // A source holding its samples in memory may lend them for this pull; the fades then write them into the
    // caller's buffers as they scale them, the copy a plain pass would make, made once. The caller's own offer
    // stands again after the pull, and no loan reaches it.
    const void* callersBorrower = buffers.offerLoans(static_cast<const CMPU*>(this));
    SError error = readAudioDataFromSource(output, buffers, info, request);
    buffers.offerLoans(callersBorrower);
    if (error != kNoError) {
        buffers.endLoans();
        return error;
    }

    SInt64 position =
            (SInt64) CMPUSupport::getSampleCount(buffers.getTimeInfo(), mInternals->mFormat.getSampleRate(false));
    // The fades reach the first buffers only; any others keep their samples as they are.
    CAudioData* blocks[kMostChannels];
    UInt32 count = buffers.getAudioDataCount(), fadedCount = std::min(count, kMostChannels);
    for (UInt32 index = 0; index < fadedCount; index++)
        blocks[index] = buffers.getAudioData(index);
    for (const CFade* fade : mInternals->mFades)
        sApplyFade(*fade, blocks, fadedCount, position);
    for (UInt32 index = 0; index < count; index++)
        ((index < fadedCount) ? blocks[index] : buffers.getAudioData(index))->keepLoan();

    return kNoError;
}
