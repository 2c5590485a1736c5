/*
 * Sizes, silences and copies audio buffers while keeping each one's used bytes, frame count and
 * packet count in step, one packet being one frame. The functions hold no state; callers pass the
 * frame size, which getBytesPerFrame derives from a format.
 */
#include "CAudioBlockSupport.h"

#include "Assertions.h"
#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioTrackMediaInfo.h"

#include <cstring>

UInt32 CAudioBlockSupport::getBytesPerFrame(const CAudioTrackMediaInfo& format)
{
    // 16-bit stereo gives 2 * (16 / 8) = 4 bytes when interleaved, and 1 * 2 = 2 in each buffer
    // when not.
    return getSamplesPerFrame(format) * (format.getBitDepth() / 8);
}

UInt32 CAudioBlockSupport::getSamplesPerFrame(const CAudioTrackMediaInfo& format)
{
    return format.isInterleaved() ? format.getChannelCount() : 1;
}

void CAudioBlockSupport::setFrameCount(CAudioDataArray& blocks, UInt32 frames, UInt32 bytesPerFrame)
{
    for (UInt32 index = 0; index < blocks.getAudioDataCount(); index++)
        setFrameCount(*blocks.getAudioData(index), frames, bytesPerFrame);
}

void CAudioBlockSupport::setFrameCount(CAudioData& block, UInt32 frames, UInt32 bytesPerFrame)
{
    block.setUsedByteCount(frames * bytesPerFrame);
    block.setFrameCount(frames);
    block.setPacketCount(frames);
}

void CAudioBlockSupport::fillWithSilence(CAudioDataArray& blocks, UInt32 bytesPerFrame)
{
    // The frame size is a divisor below.
    AssertFailIf(bytesPerFrame == 0);
    for (UInt32 index = 0; index < blocks.getAudioDataCount(); index++) {
        CAudioData& block = *blocks.getAudioData(index);
        if (block.isLent())
            block.endLoan();
        std::memset(block.getBytes(), 0, block.getByteCapacity());
        block.setUsedByteCount(block.getByteCapacity());
        // A capacity of 16384 bytes at 4 bytes per frame counts as 4096 frames.
        block.setFrameCount(block.getByteCapacity() / bytesPerFrame);
        block.setPacketCount(block.getFrameCount());
    }
}

void CAudioBlockSupport::copyBlocks(CAudioDataArray& to, const CAudioDataArray& from)
{
    // The loop uses one index for both arrays.
    AssertFailUnless(to.getAudioDataCount() == from.getAudioDataCount());
    for (UInt32 index = 0; index < to.getAudioDataCount(); index++)
        *to.getAudioData(index) = *from.getAudioData(index);
}

void CAudioBlockSupport::copyFrames(CAudioData& to, const CAudioData& from, UInt32 first, UInt32 frames,
                                    UInt32 bytesPerFrame)
{
    // With 4096 frames in from, a first of 4000 leaves room for at most 96.
    AssertFailUnless(first + frames <= from.getFrameCount());
    if (to.isLent())
        to.endLoan();
    // The capacity is set before getBytes is called, so the copy goes to the buffer as resized.
    to.setByteCapacity(frames * bytesPerFrame, false);
    if (frames > 0)
        std::memmove(to.getBytes(), static_cast<const UInt8*>(from.getBytes()) + (first * bytesPerFrame),
                     frames * bytesPerFrame);
    // Also runs for 0 frames, which leaves to with all its counts at 0.
    setFrameCount(to, frames, bytesPerFrame);
}
