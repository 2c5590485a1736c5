// The block of audio that files, codecs, processing units and the editor hand each other: a byte buffer with its
// capacity, the bytes in use and the frames and packets they hold. A block owns its buffer or views memory its
// creator keeps alive (a codec's buffer, a CData), so audio passes on without copying.
//
// The used byte count never exceeds the capacity; asking for more, or for a sample size other than 8, 16, 24 or
// 32 bits when packing, is a programming error that takes the fatal path.

#pragma once

#include "CArray.h"
#include "CTimeInfo.h"

class CData;
struct CAudioDataInternals;

// One run of equal packets.
struct SAudioPacketsInfo {
    UInt32 mPacketCount;
    UInt32 mFramesPerPacket;
    UInt32 mBytesPerPacket;
};

// One packet of a packetized stream: its frames, its bytes and where it starts.
struct SAudioPacketLocationInfo {
    UInt32 mFrameCount;
    UInt32 mByteCount;
    UInt64 mByteOffset;
};

class CAudioData {
public:
    // An owned buffer of that size; its contents are undefined.
    explicit CAudioData(UInt32 byteCapacity);
    // Views the caller's memory, which must outlive the block.
    CAudioData(void* bytes, UInt32 byteCapacity, UInt32 usedByteCount, UInt32 packetCount, UInt32 frameCount);
    // Views the data's bytes; capacity and used bytes are its size.
    CAudioData(const CData& data, UInt32 packetCount, UInt32 frameCount);
    CAudioData(const CAudioData&) = delete;
    ~CAudioData();

    // Copies the other's buffer and counts into a buffer of this block's own, never into viewed memory; the time
    // value stays.
    CAudioData& operator=(const CAudioData& other);

    CTimeInfo& getTimeInfo() { return mTimeInfo; }
    const CTimeInfo& getTimeInfo() const { return mTimeInfo; }

    void* getBytes() const;
    UInt32 getByteCapacity() const;
    UInt32 getUsedByteCount() const;
    UInt32 getPacketCount() const;
    UInt32 getFrameCount() const;
    void setUsedByteCount(UInt32 count);
    void setPacketCount(UInt32 count);
    void setFrameCount(UInt32 count);
    // The counts become 0; the buffer stays.
    void clear();
    // Replaces the buffer by an owned one of exactly the size when it is smaller, or with exact when it differs;
    // the contents are not kept. Without exact the buffer never shrinks. A buffer that cannot be had throws
    // std::bad_alloc and leaves the block as it was.
    void setByteCapacity(UInt32 size, bool exact);
    // The bytes and counts of a block that viewed this one's memory for a pull; the bytes are copied only when
    // the source gave that block a buffer of its own or lent it memory.
    void takeFromView(const CAudioData& view);
    // The counts of the other block, with room for its used bytes; the bytes stay as they are.
    void takeCountsOf(const CAudioData& other);

    // Points the block at samples its source keeps unchanged until its next pull, reset or deletion, instead of
    // copying them, with these counts; only into an array that takes loans (CAudioDataArray::takesLoans). Lent
    // bytes are read, never written; the used bytes must fit the block's capacity, so that the borrower can
    // always copy them. The block's own buffer returns with endLoan (at its array's next pull), keepLoan, an
    // assignment or a new buffer.
    void lend(void* bytes, UInt32 usedByteCount, UInt32 packetCount, UInt32 frameCount);
    bool isLent() const;
    void endLoan();
    // Ends a loan keeping the lent samples: they are copied into the block's own buffer.
    void keepLoan();

    // Toggles the top bit of every used byte: signed 8-bit samples to offset binary and back.
    void flipSignBit8();
    // Interleaved 32-bit samples of frameCount frames into one buffer per channel.
    void deinterleave32(void** channelBuffers, UInt32 channelCount) const;
    // Appends frames 32-bit samples of each channel, interleaved; the capacity must suffice.
    void appendInterleaved32(void* const* channelBuffers, UInt32 channelCount, UInt32 frames);
    // Little-endian signed samples of 8, 16, 24 or 32 bits, sign-extended and unscaled; other sizes write
    // nothing.
    void unpackToInt32(SInt32* out, UInt32 bitsPerSample) const;
    // Appends the low bits of frames values of each channel, interleaved, little-endian.
    void appendPackedInterleaved(SInt32* const* channelBuffers, UInt32 channelCount, UInt32 frames,
                                 UInt32 bitsPerSample);

    // One location per packet of the runs, offsets from 0; the caller owns the array and its items.
    static TPtrArray<SAudioPacketLocationInfo*>* sMakePacketLocationInfos(const TPtrArray<SAudioPacketsInfo*>& runs);

private:
    // The used bytes and counts of the other, which must fit the capacity.
    void copyCounts(const CAudioData& other);
    // A new owned buffer of exactly the size; the old one is freed when owned.
    void replaceBuffer(UInt32 size);
    // Where byteCount more bytes go after the used ones; they must fit in the capacity.
    UInt8* getAppendPointer(UInt64 byteCount) const;
    void addAppended(UInt32 byteCount, UInt32 frames);

    CTimeInfo mTimeInfo;
    CAudioDataInternals* mInternals;
};
