/*
 * Passes bytes from one writing to one reading thread through two ever-growing 64-bit counts,
 * whose difference is what is stored. Each side asks for a run, works on the memory directly and
 * then reports the count with its DidWrite or DidRead call, which is what makes the change visible
 * to the other side.
 */
#include "MirroredRingBuffer.h"

#include "CMirroredMapping.h"

#include <algorithm>
#include <cstring>

using Host::CMirroredMapping;

namespace {

UInt32 sGetPosition(const MirroredRingBuffer* ring, UInt64 count)
{
    return (UInt32) (count % ring->length);
}

void sMakeFallback(MirroredRingBuffer* ring, UInt32 capacity)
{
    ring->isMirrored = false;
    ring->length = capacity;
    ring->buffer = new UInt8[std::max<UInt32>(capacity, 1)]();
    ring->memoryEntry = -1;
}

}

MirroredRingBuffer* MirroredRingBufferCreate(UInt32 capacity)
{
    MirroredRingBuffer* ring = new MirroredRingBuffer();
    size_t pageSize = CMirroredMapping::getPageSize();
    // Only whole pages can be mapped: with 4096-byte pages a capacity of 10000 becomes 3 pages,
    // 12288 bytes. A capacity of 0 still gets one page.
    size_t length = ((std::max<size_t>(capacity, 1) + pageSize - 1) / pageSize) * pageSize;
    ring->buffer = CMirroredMapping::map(length, &ring->memoryEntry);
    if (ring->buffer != nullptr) {
        ring->isMirrored = true;
        ring->length = (UInt32) length;
    } else
        sMakeFallback(ring, capacity);
    ring->bufferEnd = ring->buffer + ring->length;
    ring->readCount.store(0);
    ring->writeCount.store(0);
    return ring;
}

void MirroredRingBufferDispose(MirroredRingBuffer* ring)
{
    if (ring->isMirrored)
        CMirroredMapping::unmap(ring->buffer, ring->length, ring->memoryEntry);
    else
        delete[] ring->buffer;
    delete ring;
}

void MirroredRingBufferEmpty(MirroredRingBuffer* ring)
{
    // The two stores are not one step: with counts of 5000 and 6000, a look between them would
    // find 6000 bytes stored instead of 1000.
    ring->readCount.store(0, std::memory_order_release);
    ring->writeCount.store(0, std::memory_order_release);
}

UInt32 MirroredRingBufferGetStored(MirroredRingBuffer* ring)
{
    // The acquire pairs with the release in MirroredRingBufferDidWrite, so the counted bytes are
    // there to be read.
    UInt64 written = ring->writeCount.load(std::memory_order_acquire);
    return (UInt32) (written - ring->readCount.load(std::memory_order_relaxed));
}

UInt32 MirroredRingBufferGetReadable(MirroredRingBuffer* ring, UInt8** readPointer)
{
    UInt32 stored = MirroredRingBufferGetStored(ring);
    UInt32 position = sGetPosition(ring, ring->readCount.load(std::memory_order_relaxed));
    if (readPointer != nullptr)
        *readPointer = (stored == 0) ? nullptr : ring->buffer + position;
    // Without the mirror, 300 bytes stored from position 900 of 1000 come as a run of 100 and,
    // once that is reported read, one of 200.
    return ring->isMirrored ? stored : std::min(stored, ring->length - position);
}

void MirroredRingBufferDidRead(MirroredRingBuffer* ring, UInt32 count)
{
    // A plain load and store will do, as only the reading thread moves this count.
    if (count > 0)
        ring->readCount.store(ring->readCount.load(std::memory_order_relaxed) + count, std::memory_order_release);
}

UInt32 MirroredRingBufferGetWritable(MirroredRingBuffer* ring, UInt8** writePointer)
{
    UInt64 written = ring->writeCount.load(std::memory_order_relaxed);
    // The acquire pairs with the release in MirroredRingBufferDidRead, so room is reused only
    // after the reader has finished with it.
    UInt32 free = ring->length - (UInt32) (written - ring->readCount.load(std::memory_order_acquire));
    UInt32 position = sGetPosition(ring, written);
    if (writePointer != nullptr)
        *writePointer = ring->buffer + position;
    return ring->isMirrored ? free : std::min(free, ring->length - position);
}

void MirroredRingBufferDidWrite(MirroredRingBuffer* ring, UInt32 count)
{
    if (count > 0)
        ring->writeCount.store(ring->writeCount.load(std::memory_order_relaxed) + count, std::memory_order_release);
}

// Leaves the read count alone, so the bytes stay stored. The caller must know that offset plus
// count is stored; nothing here checks it.
void MirroredRingBufferCopyOut(MirroredRingBuffer* ring, UInt32 offset, UInt32 count, UInt8* target)
{
    UInt32 position = sGetPosition(ring, ring->readCount.load(std::memory_order_relaxed) + offset);
    UInt32 first = std::min(count, ring->length - position);
    memcpy(target, ring->buffer + position, first);
    memcpy(target + first, ring->buffer, count - first);
}

// The pointer is good for one byte: in a ring without the mirror the next one may lie at the start
// of the memory.
UInt8* MirroredRingBufferGetWriteByte(MirroredRingBuffer* ring, UInt32 offset)
{
    return ring->buffer + sGetPosition(ring, ring->writeCount.load(std::memory_order_relaxed) + offset);
}
