/*
 * Passes audio and per-frame flags from a writer to a reader through parallel rings. The writer
 * calls AudioRingBufferGetWriteBuffers, fills the memory and publishes it with
 * AudioRingBufferDidWrite; the reader calls AudioRingBufferRead, uses the block and releases it
 * with AudioRingBufferDidRead. pendingBytes links the two reading calls and has no
 * synchronisation, so AudioRingBufferEmpty, which clears it, must not run during a read.
 */
#include "AudioRingBuffer.h"

#include "Assertions.h"
#include "CAudioConverter.h"
#include "CMirroredMapping.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using Host::CAudioConverter;
using Host::SAudioBufferList;
using Host::SAudioStreamBasicDescription;

namespace {

bool sHasBufferCount(const AudioRingBufferInfo* info, const SAudioBufferList* bufferList)
{
    if (bufferList->mNumberBuffers == info->mBuffersCount)
        return true;
    fprintf(stderr, "AudioRingBuffer bufferList->mNumberBuffers %lu != info->mBuffersCount %lu\n",
            (unsigned long) bufferList->mNumberBuffers, (unsigned long) info->mBuffersCount);
    return false;
}

UInt32 sGetRingBytes(const SAudioStreamBasicDescription& format, UInt32 buffersCount, Float32 seconds)
{
    // All channels count even when interleaved, so that every ring holds the seconds asked for.
    Float64 frames = seconds * format.mSampleRate;
    // The factor 0.125 turns bits into bytes. One second of 48000 Hz, 32-bit stereo is 384000
    // bytes: one ring of that size when interleaved, else two of 192000.
    return (UInt32) (format.mChannelsPerFrame * (format.mBitsPerChannel * frames * 0.125)) / buffersCount;
}

// The OR of the flag bytes of the frames from the read position on.
UInt32 sReadFlags(MirroredRingBuffer* flagsRing, UInt32 frames)
{
    UInt8* run = nullptr;
    // Flags stored beyond the frames asked for belong to later reads and are left out.
    UInt32 contiguous = std::min(MirroredRingBufferGetReadable(flagsRing, &run), frames);
    UInt32 flags = 0;
    for (UInt32 index = 0; index < contiguous; index++)
        flags |= run[index];
    // Without the double mapping the rest continues at the start of the memory.
    for (UInt32 index = 0; index < frames - contiguous; index++)
        flags |= flagsRing->buffer[index];
    return flags;
}

}

AudioRingBufferInfo* AudioRingBufferCreate(const SAudioStreamBasicDescription& format, UInt32 maxBytesPerCall,
                                           Float32 seconds)
{
    AudioRingBufferInfo* info = new AudioRingBufferInfo();
    info->mASBD = format;
    info->endFlag.store(0);
    bool nonInterleaved = (format.mFormatFlags & CAudioConverter::kFormatFlagIsNonInterleaved) != 0;
    // At least one, since the count is a divisor below and mBuffers[0] is used without a test.
    info->mBuffersCount = std::max<UInt32>(nonInterleaved ? format.mChannelsPerFrame : 1, 1);
    size_t pageSize = Host::CMirroredMapping::getPageSize();
    UInt32 ringBytes = sGetRingBytes(format, info->mBuffersCount, seconds);
    // Rounded up to whole pages: with pages of 4096, 192000 bytes become 47 pages or 192512 bytes,
    // and a size of 0 becomes one page.
    ringBytes = (UInt32) (((std::max<size_t>(ringBytes, 1) + pageSize - 1) / pageSize) * pageSize);
    // The scratch areas are allocated here so that a read never has to allocate.
    for (UInt32 index = 0; index < info->mBuffersCount; index++)
        info->mBuffers.push_back({maxBytesPerCall, new UInt8[std::max<UInt32>(maxBytesPerCall, 1)](),
                                  MirroredRingBufferCreate(ringBytes), 0});
    // One flag byte per frame that the empty data ring reports as writable: 192512 bytes at 4
    // bytes per frame make 48128 flags.
    UInt32 ringFrames = MirroredRingBufferGetWritable(info->mBuffers[0].ring, nullptr) / format.mBytesPerFrame;
    info->flagsRing = MirroredRingBufferCreate(ringFrames);
    return info;
}

// Neither thread may still use the info or a pointer it was handed, as those lead into the memory
// released here.
void AudioRingBufferDispose(AudioRingBufferInfo* info)
{
    for (SAudioRingBufferBuffer& buffer : info->mBuffers) {
        delete[] buffer.scratch;
        MirroredRingBufferDispose(buffer.ring);
    }
    MirroredRingBufferDispose(info->flagsRing);
    delete info;
}

void AudioRingBufferEmpty(AudioRingBufferInfo* info)
{
    for (SAudioRingBufferBuffer& buffer : info->mBuffers) {
        MirroredRingBufferEmpty(buffer.ring);
        // Otherwise a later AudioRingBufferDidRead would consume bytes the emptied ring no longer
        // holds.
        buffer.pendingBytes = 0;
    }
    MirroredRingBufferEmpty(info->flagsRing);
    info->endFlag.store(0, std::memory_order_release);
}

void AudioRingBufferGetWriteBuffers(AudioRingBufferInfo* info, SAudioBufferList* bufferList, UInt32* frames)
{
    // On a mismatch the frame count is not written, so the caller's own value stays in it.
    if (!sHasBufferCount(info, bufferList))
        return;

    UInt32 writable = 0xFFFFFFFF;
    for (UInt32 index = 0; index < info->mBuffersCount; index++) {
        UInt8* pointer = nullptr;
        writable = std::min(writable, MirroredRingBufferGetWritable(info->mBuffers[index].ring, &pointer));
        bufferList->mBuffers[index].mData = pointer;
    }
    // A second pass, because the smallest room is known only once every ring has been asked. The
    // size is an upper limit: the writer sets it to what it filled before AudioRingBufferDidWrite.
    for (UInt32 index = 0; index < info->mBuffersCount; index++)
        bufferList->mBuffers[index].mDataByteSize = writable;
    *frames = writable / info->mASBD.mBytesPerFrame;
}

void AudioRingBufferDidWrite(AudioRingBufferInfo* info, const SAudioBufferList* bufferList, UInt32 frames,
                             const SAudioRingBufferFlagItem* items, UInt32 itemCount)
{
    if (!sHasBufferCount(info, bufferList))
        return;
    UInt32 listFrames = bufferList->mBuffers[0].mDataByteSize / info->mASBD.mBytesPerFrame;
    if (frames != listFrames) {
        fprintf(stderr,
                "AudioRingBuffer frameCount %lu != (bufferList->mBuffers[0].mDataByteSize / "
                "info->mASBD.mBytesPerFrame) %lu\n",
                (unsigned long) frames, (unsigned long) listFrames);
        AssertFailUnless(false);
    }

    // Byte by byte from the write position: without the double mapping the flags may wrap where the data does not.
    MirroredRingBuffer* flagsRing = info->flagsRing;
    // The bytes may still hold flags from an earlier lap of the ring, and the items below are only
    // ORed in.
    for (UInt32 frame = 0; frame < frames; frame++)
        *MirroredRingBufferGetWriteByte(flagsRing, frame) = 0;
    // Several items on one frame combine. An end item may lie past the last frame, for example
    // offset 0 in a write of 0 frames; no flag byte then carries it, only endFlag.
    for (UInt32 index = 0; index < itemCount; index++) {
        if (items[index].mFrameOffset < frames)
            *MirroredRingBufferGetWriteByte(flagsRing, items[index].mFrameOffset) |= items[index].mFlags;
        if ((items[index].mFlags & kAudioRingBufferFlagEnd) != 0)
            info->endFlag.store(1, std::memory_order_release);
    }
    MirroredRingBufferDidWrite(flagsRing, frames);
    // Each ring advances by its own list size, so the sizes must be equal for the channels to stay
    // in step.
    for (UInt32 index = 0; index < info->mBuffersCount; index++)
        MirroredRingBufferDidWrite(info->mBuffers[index].ring, bufferList->mBuffers[index].mDataByteSize);
}

void AudioRingBufferRead(AudioRingBufferInfo* info, UInt32 frames, SAudioBufferList* bufferList, UInt32* flags,
                         UInt32* framesRead)
{
    UInt32 wanted = frames * info->mASBD.mBytesPerFrame;
    UInt32 available = wanted;
    bool contiguous = true;
    for (SAudioRingBufferBuffer& buffer : info->mBuffers) {
        // The scratch area holds maxBytes, and a short read fills it up to the wanted size.
        AssertFailIf(wanted > buffer.maxBytes);
        UInt32 stored = MirroredRingBufferGetStored(buffer.ring);
        // The smallest amount stored in any ring counts, so that all channels deliver the same
        // frames even while the writer is advancing the rings one by one.
        available = std::min(available, stored);
        // Compared with the minimum so far, which is never below the final one, so at worst a copy
        // is made that was not needed.
        contiguous = contiguous && (MirroredRingBufferGetReadable(buffer.ring, nullptr) >= available);
    }

    for (UInt32 index = 0; index < info->mBuffersCount; index++) {
        SAudioRingBufferBuffer& buffer = info->mBuffers[index];
        Host::SAudioBuffer& target = bufferList->mBuffers[index];
        if ((available < wanted) || !contiguous) {
            // Stored frames that wrap round the end of an unmirrored ring are joined here, so the read is not cut.
            MirroredRingBufferCopyOut(buffer.ring, 0, available, buffer.scratch);
            // With 2048 bytes wanted and 1536 available, 1536 are copied and 512 zeroed.
            memset(buffer.scratch + available, 0, wanted - available);
            target.mData = buffer.scratch;
        } else {
            UInt8* run = nullptr;
            MirroredRingBufferGetReadable(buffer.ring, &run);
            target.mData = run;
        }
        // Only stored bytes are pending, never the padding. The value is replaced, not added to: a
        // second read before AudioRingBufferDidRead starts at the same position again.
        buffer.pendingBytes = available;
        // The size is the full request even when padded; framesRead tells how many frames are
        // real.
        target.mDataByteSize = wanted;
    }
    *framesRead = available / info->mASBD.mBytesPerFrame;

    // The writer advances the flags ring before the data rings, so every frame read has its flag byte.
    if ((*framesRead > 0) && (MirroredRingBufferGetStored(info->flagsRing) == 0)) {
        fprintf(stderr, "AudioRingBuffer flagsDataBytesAvailable is 0\n");
        AssertFailUnless(false);
    }
    *flags = sReadFlags(info->flagsRing, *framesRead);
    // Once the writer has ended, each read that gets no frames reports the end, until the ring is
    // emptied.
    if ((*framesRead == 0) && (info->endFlag.load(std::memory_order_acquire) != 0))
        *flags |= kAudioRingBufferFlagEnd;
}

UInt32 AudioRingBufferGetPendingFrames(AudioRingBufferInfo* info)
{
    // The first buffer stands for all, since a read gives every buffer the same pending count.
    return info->mBuffers[0].pendingBytes / info->mASBD.mBytesPerFrame;
}

void AudioRingBufferDidRead(AudioRingBufferInfo* info)
{
    // Flags go first: the count comes from pendingBytes, which the loop clears, and the writer
    // measures its room by the data rings, so flag space must be free before data space is.
    MirroredRingBufferDidRead(info->flagsRing, AudioRingBufferGetPendingFrames(info));
    for (SAudioRingBufferBuffer& buffer : info->mBuffers) {
        MirroredRingBufferDidRead(buffer.ring, buffer.pendingBytes);
        buffer.pendingBytes = 0;
    }
}
