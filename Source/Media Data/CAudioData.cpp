/*
 * Holds a block of audio bytes with its used byte, packet and frame counts, and converts its
 * samples between interleaved and per-channel layouts. The bytes are either a buffer of the
 * block's own or a view of someone else's memory, and on top of either the block can be lent other
 * memory for a while. Each change of the buffer goes through replaceBuffer, which ends a loan
 * first and frees only what the block owns. The counts are kept apart from the bytes, so whoever
 * writes through getBytes has to set them too.
 */
#include "CAudioData.h"

#include "Assertions.h"
#include "CData.h"

#include <cstring>
#include <new>

struct CAudioDataInternals {
    // Speaks of the block's regular buffer, not of lent memory: during a loan it tells whether
    // mHomeBytes is ours to free.
    bool mOwnsBytes;
    UInt8* mBytes;
    // Stays the regular buffer's capacity during a loan, so it does not tell how large the lent
    // memory is.
    UInt32 mByteCapacity;
    UInt32 mUsedByteCount;
    UInt32 mPacketCount;
    UInt32 mFrameCount;
    // The block's own buffer while mBytes points at lent memory.
    UInt8* mHomeBytes = nullptr;
};

namespace {

const UInt32 kSampleBytes32 = 4;

// Owned buffers start on a cache line, so that the vector loops over samples neither load nor store across two.
constexpr std::align_val_t kBufferAlignment{64};

// The bytes are not initialised. A buffer made here must go back through sDeleteBuffer, because
// aligned memory needs the matching aligned delete.
UInt8* sNewBuffer(UInt32 size)
{
    return new (kBufferAlignment) UInt8[size];
}

void sDeleteBuffer(UInt8* bytes)
{
    ::operator delete[](bytes, kBufferAlignment);
}

bool sIsPackedSampleSize(UInt32 bitsPerSample)
{
    return (bitsPerSample == 8) || (bitsPerSample == 16) || (bitsPerSample == 24) || (bitsPerSample == 32);
}

// The sample size is a template argument so that each size gets its own loop with the byte loop unrolled: the
// lossless codecs pass every sample through here.
template <UInt32 kBytes>
void sUnpack(const UInt8* source, SInt32* out, UInt32 count)
{
    // For 24-bit samples 8 bits are unused: the bytes FE FF FF read as 0x00FFFFFE, move up to
    // 0xFFFFFE00 and come back down as -2.
    constexpr UInt32 kUnusedBits = 32 - (8 * kBytes);
    for (UInt32 index = 0; index < count; index++, source += kBytes) {
        UInt32 value = 0;
        for (UInt32 byte = 0; byte < kBytes; byte++)
            value |= (UInt32) source[byte] << (8 * byte);
        // Shifting the top byte into place and back extends the sign.
        out[index] = (SInt32) (value << kUnusedBits) >> kUnusedBits;
    }
}

// Writes the low bytes of each value, lowest first, and drops the rest without clipping: 0x12345
// packed to 16 bits becomes 0x2345. Going through the channels inside each frame is what
// interleaves them.
template <UInt32 kBytes>
void sPack(SInt32* const* channelBuffers, UInt32 channelCount, UInt32 frames, UInt8* target)
{
    for (UInt32 frame = 0; frame < frames; frame++)
        for (UInt32 channel = 0; channel < channelCount; channel++, target += kBytes) {
            UInt32 value = (UInt32) channelBuffers[channel][frame];
            for (UInt32 byte = 0; byte < kBytes; byte++)
                target[byte] = (UInt8) (value >> (8 * byte));
        }
}

} // namespace

CAudioData::CAudioData(UInt32 byteCapacity) :
        mInternals(new CAudioDataInternals{true, sNewBuffer(byteCapacity), byteCapacity, 0, 0, 0})
{
}

CAudioData::CAudioData(void* bytes, UInt32 byteCapacity, UInt32 usedByteCount, UInt32 packetCount,
                       UInt32 frameCount) :
        mInternals(new CAudioDataInternals{false, static_cast<UInt8*>(bytes), byteCapacity, 0, packetCount,
                                           frameCount})
{
    // The count starts at 0 above and is set here, so that it passes the check against the
    // capacity.
    setUsedByteCount(usedByteCount);
}

// A view straight onto the pointer the data hands out: it must stay valid as long as the block
// uses it, and changes made in place, such as flipSignBit8, write through it.
CAudioData::CAudioData(const CData& data, UInt32 packetCount, UInt32 frameCount) :
        CAudioData(const_cast<void*>(data.getBytePtr()), data.getSize(), data.getSize(), packetCount, frameCount)
{
}

CAudioData::~CAudioData()
{
    // Puts the regular buffer back into mBytes; otherwise the delete below would be given the lent
    // memory and the buffer would leak.
    endLoan();
    if (mInternals->mOwnsBytes)
        sDeleteBuffer(mInternals->mBytes);
    delete mInternals;
}

CAudioData& CAudioData::operator=(const CAudioData& other)
{
    // Without this, assigning a lent block to itself would end the loan and lose the lent samples.
    if (this == &other)
        return *this;

    endLoan();
    // Viewed memory belongs to someone else: the copy goes into a buffer of our own.
    if (mInternals->mOwnsBytes)
        setByteCapacity(other.mInternals->mByteCapacity, false);
    else
        replaceBuffer(other.mInternals->mByteCapacity);
    // Lent memory holds the used bytes only.
    UInt32 copied = other.isLent() ? other.mInternals->mUsedByteCount : other.mInternals->mByteCapacity;
    if (copied > 0)
        std::memcpy(mInternals->mBytes, other.mInternals->mBytes, copied);
    mInternals->mUsedByteCount = other.mInternals->mUsedByteCount;
    mInternals->mPacketCount = other.mInternals->mPacketCount;
    mInternals->mFrameCount = other.mInternals->mFrameCount;

    return *this;
}

void* CAudioData::getBytes() const
{
    return mInternals->mBytes;
}

UInt32 CAudioData::getByteCapacity() const
{
    return mInternals->mByteCapacity;
}

UInt32 CAudioData::getUsedByteCount() const
{
    return mInternals->mUsedByteCount;
}

UInt32 CAudioData::getPacketCount() const
{
    return mInternals->mPacketCount;
}

UInt32 CAudioData::getFrameCount() const
{
    return mInternals->mFrameCount;
}

void CAudioData::setUsedByteCount(UInt32 count)
{
    AssertFailIf(count > mInternals->mByteCapacity);

    mInternals->mUsedByteCount = count;
}

void CAudioData::setPacketCount(UInt32 count)
{
    mInternals->mPacketCount = count;
}

void CAudioData::setFrameCount(UInt32 count)
{
    mInternals->mFrameCount = count;
}

// Only the counts go to 0; the buffer, its capacity and a loan stay as they are.
void CAudioData::clear()
{
    mInternals->mUsedByteCount = 0;
    mInternals->mPacketCount = 0;
    mInternals->mFrameCount = 0;
}

// Not exact, the buffer only ever grows: a capacity of 4096 also serves a request for 1024, while
// exact replaces it. A replacement does not carry the old bytes over, so the size has to be
// settled before the samples are written.
void CAudioData::setByteCapacity(UInt32 size, bool exact)
{
    if ((mInternals->mByteCapacity < size) || (exact && (mInternals->mByteCapacity != size)))
        replaceBuffer(size);
}

void CAudioData::replaceBuffer(UInt32 size)
{
    endLoan();
    // Allocated first: a block whose new buffer cannot be had keeps its old one.
    UInt8* bytes = sNewBuffer(size);
    // Viewed memory is simply let go; from here on the block owns its buffer.
    if (mInternals->mOwnsBytes)
        sDeleteBuffer(mInternals->mBytes);
    mInternals->mBytes = bytes;
    mInternals->mOwnsBytes = true;
    mInternals->mByteCapacity = size;
    // A shrunk buffer must not claim used bytes it does not have.
    if (mInternals->mUsedByteCount > size)
        mInternals->mUsedByteCount = size;
}

void CAudioData::takeFromView(const CAudioData& view)
{
    // The samples are already in place when both blocks share the same memory, so the counts are
    // all that is left to take.
    if (view.getBytes() == getBytes()) {
        copyCounts(view);
        return;
    }
    takeCountsOf(view);
    std::memcpy(getBytes(), view.getBytes(), view.getUsedByteCount());
}

// Makes room for the other block's used bytes and takes its counts, but copies no samples; the
// caller has to fill them in.
void CAudioData::takeCountsOf(const CAudioData& other)
{
    setByteCapacity(other.getUsedByteCount(), false);
    copyCounts(other);
}

void CAudioData::copyCounts(const CAudioData& other)
{
    AssertFailIf(other.mInternals->mUsedByteCount > mInternals->mByteCapacity);

    mInternals->mUsedByteCount = other.mInternals->mUsedByteCount;
    mInternals->mFrameCount = other.mInternals->mFrameCount;
    mInternals->mPacketCount = other.mInternals->mPacketCount;
}

void CAudioData::lend(void* bytes, UInt32 usedByteCount, UInt32 packetCount, UInt32 frameCount)
{
    // Checked against the regular buffer although the bytes stay outside it, so that keepLoan can
    // later copy them home.
    AssertFailIf(usedByteCount > mInternals->mByteCapacity);

    // Lending again during a loan keeps the first home; saving mBytes once more would overwrite
    // the only pointer to the regular buffer.
    if (mInternals->mHomeBytes == nullptr)
        mInternals->mHomeBytes = mInternals->mBytes;
    mInternals->mBytes = static_cast<UInt8*>(bytes);
    mInternals->mUsedByteCount = usedByteCount;
    mInternals->mPacketCount = packetCount;
    mInternals->mFrameCount = frameCount;
}

bool CAudioData::isLent() const
{
    return mInternals->mHomeBytes != nullptr;
}

// Only the pointer goes back. The counts remain those of the loan while the bytes are whatever the
// regular buffer held before, which is why keepLoan copies.
void CAudioData::endLoan()
{
    if (mInternals->mHomeBytes == nullptr)
        return;
    mInternals->mBytes = mInternals->mHomeBytes;
    mInternals->mHomeBytes = nullptr;
}

void CAudioData::keepLoan()
{
    if (mInternals->mHomeBytes == nullptr)
        return;
    // Remembered first, because endLoan overwrites the only pointer to the lent bytes.
    const UInt8* lent = mInternals->mBytes;
    endLoan();
    std::memcpy(mInternals->mBytes, lent, mInternals->mUsedByteCount);
}

// Turns unsigned 8-bit samples into signed ones and back: 0x80, the unsigned midpoint, becomes 0,
// and 0x00 becomes -128. A second call restores the block.
void CAudioData::flipSignBit8()
{
    UInt8* bytes = mInternals->mBytes;
    UInt32 count = mInternals->mUsedByteCount;
    UInt32 index = 0;
    // Eight bytes at a time, with the rest done singly: 19 bytes are two words and three bytes.
    // The copies through word keep this independent of the address's alignment.
    for (; (index + 8) <= count; index += 8) {
        UInt64 word;
        std::memcpy(&word, bytes + index, 8);
        word ^= 0x8080808080808080ULL;
        std::memcpy(bytes + index, &word, 8);
    }
    for (; index < count; index++)
        bytes[index] ^= 0x80;
}

// Samples are moved as plain 4-byte groups, so integers and floats both work. In stereo, channel 1
// of frame 3 comes from byte (3 * 2 + 1) * 4 = 28 and goes to byte 12 of its buffer.
void CAudioData::deinterleave32(void** channelBuffers, UInt32 channelCount) const
{
    if (channelCount == 0)
        return;
    if (channelCount == 1) {
        // One channel is copied by used bytes, several by the frame count, so both counts have to
        // be right before the call.
        std::memcpy(channelBuffers[0], mInternals->mBytes, mInternals->mUsedByteCount);
        return;
    }

    const UInt8* source = mInternals->mBytes;
    for (UInt32 frame = 0; frame < mInternals->mFrameCount; frame++)
        for (UInt32 channel = 0; channel < channelCount; channel++, source += kSampleBytes32)
            std::memcpy(static_cast<UInt8*>(channelBuffers[channel]) + frame * kSampleBytes32, source,
                        kSampleBytes32);
}

void CAudioData::appendInterleaved32(void* const* channelBuffers, UInt32 channelCount, UInt32 frames)
{
    // Multiplied in 64 bits so that the capacity check sees the true size: 2 channels of 536870912
    // frames need 4294967296 bytes, which would be 0 in 32 bits.
    UInt64 byteCount = (UInt64) channelCount * frames * kSampleBytes32;
    UInt8* target = getAppendPointer(byteCount);
    if (channelCount == 1)
        std::memcpy(target, channelBuffers[0], byteCount);
    else
        for (UInt32 frame = 0; frame < frames; frame++)
            for (UInt32 channel = 0; channel < channelCount; channel++, target += kSampleBytes32)
                std::memcpy(target, static_cast<const UInt8*>(channelBuffers[channel]) + frame * kSampleBytes32,
                            kSampleBytes32);
    addAppended((UInt32) byteCount, frames);
}

void CAudioData::unpackToInt32(SInt32* out, UInt32 bitsPerSample) const
{
    // An unsupported size returns with out untouched, whereas appendPackedInterleaved asserts on
    // it.
    if (!sIsPackedSampleSize(bitsPerSample))
        return;

    // Counts samples over all channels, which stay interleaved in out. Trailing bytes short of a
    // sample are dropped: 10 bytes of 24-bit audio give 3 samples.
    UInt32 count = mInternals->mUsedByteCount / (bitsPerSample / 8);
    const UInt8* source = mInternals->mBytes;
    switch (bitsPerSample) {
        case 8: sUnpack<1>(source, out, count); break;
        case 16: sUnpack<2>(source, out, count); break;
        case 24: sUnpack<3>(source, out, count); break;
        default: sUnpack<4>(source, out, count); break;
    }
}

void CAudioData::appendPackedInterleaved(SInt32* const* channelBuffers, UInt32 channelCount, UInt32 frames,
                                         UInt32 bitsPerSample)
{
    AssertFailUnless(sIsPackedSampleSize(bitsPerSample));

    UInt32 sampleBytes = bitsPerSample / 8;
    UInt64 byteCount = (UInt64) channelCount * frames * sampleBytes;
    UInt8* target = getAppendPointer(byteCount);
    switch (sampleBytes) {
        case 1: sPack<1>(channelBuffers, channelCount, frames, target); break;
        case 2: sPack<2>(channelBuffers, channelCount, frames, target); break;
        case 3: sPack<3>(channelBuffers, channelCount, frames, target); break;
        default: sPack<4>(channelBuffers, channelCount, frames, target); break;
    }
    addAppended((UInt32) byteCount, frames);
}

// Lists each packet's byte offset as the sum of the sizes before it: a run of two 100-byte packets
// and then one of 50 bytes gives 0, 100 and 200. The array and its entries are newly allocated and
// pass to the caller.
TPtrArray<SAudioPacketLocationInfo*>* CAudioData::sMakePacketLocationInfos(const TPtrArray<SAudioPacketsInfo*>& runs)
{
    auto* locations = new TPtrArray<SAudioPacketLocationInfo*>();
    UInt64 offset = 0;
    for (const SAudioPacketsInfo* run : runs)
        for (UInt32 packet = 0; packet < run->mPacketCount; packet++) {
            locations->add(new SAudioPacketLocationInfo{run->mFramesPerPacket, run->mBytesPerPacket, offset});
            offset += run->mBytesPerPacket;
        }

    return locations;
}

UInt8* CAudioData::getAppendPointer(UInt64 byteCount) const
{
    // Room is only checked, never made: the caller has to set the capacity before appending.
    AssertFailIf(mInternals->mUsedByteCount + byteCount > mInternals->mByteCapacity);

    return mInternals->mBytes + mInternals->mUsedByteCount;
}

// Called after the samples are written, since the append pointer is worked out from the used
// count. Each frame counts as one packet, as in linear PCM.
void CAudioData::addAppended(UInt32 byteCount, UInt32 frames)
{
    mInternals->mUsedByteCount += byteCount;
    mInternals->mPacketCount += frames;
    mInternals->mFrameCount += frames;
}
