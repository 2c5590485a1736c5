// Block-level chores that the units which hold back, cut or make audio share: frame sizes, cutting every buffer of
// a block to a frame count, silence over a block's whole capacity, and copies that keep the receiving array's own
// blocks (a caller's array may view memory that must stay its own).

#pragma once

#include "BasicTypes.h"

class CAudioData;
class CAudioDataArray;
class CAudioTrackMediaInfo;

class CAudioBlockSupport {
public:
    // Bytes of one frame in one buffer: all channels when interleaved, else one.
    static UInt32 getBytesPerFrame(const CAudioTrackMediaInfo& format);
    // Samples of one frame in one buffer.
    static UInt32 getSamplesPerFrame(const CAudioTrackMediaInfo& format);
    // Every buffer holds frames frames (frame and packet counts, used bytes); frames must fit the capacity.
    static void setFrameCount(CAudioDataArray& blocks, UInt32 frames, UInt32 bytesPerFrame);
    static void setFrameCount(CAudioData& block, UInt32 frames, UInt32 bytesPerFrame);
    // Zero bytes over every buffer's whole capacity, counted as frames.
    static void fillWithSilence(CAudioDataArray& blocks, UInt32 bytesPerFrame);
    // Each block of to takes the bytes and counts of the same block of from; both have the same block count.
    static void copyBlocks(CAudioDataArray& to, const CAudioDataArray& from);
    // to holds frames frames of from, starting at from's frame first; to grows when it must.
    static void copyFrames(CAudioData& to, const CAudioData& from, UInt32 first, UInt32 frames,
                           UInt32 bytesPerFrame);
};
