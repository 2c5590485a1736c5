// A byte ring for one writing and one reading thread, without locks. Its memory is mapped twice, back to back, so
// that the bytes readable or writable from any position are one contiguous run; when the double mapping cannot be
// made the ring lives in ordinary memory and offers runs only up to its end (the messages of the failed steps go
// to the standard error stream, nothing else changes for the caller).
//
// Each side moves only its own position: the write and read counts grow without end (a position is the count
// modulo the length), the writer publishes its count after the data, the reader its count after it is done with
// the bytes. Empty is for when neither side is running.

#pragma once

#include "BasicTypes.h"

#include <atomic>

struct MirroredRingBuffer {
    bool isMirrored;
    UInt8* buffer;
    UInt8* bufferEnd;
    // Mirrored: the capacity rounded up to whole pages; otherwise the capacity.
    UInt32 length;
    std::atomic<UInt64> readCount;
    std::atomic<UInt64> writeCount;
    // The memory file both halves map; mirrored rings only.
    int memoryEntry;
};

MirroredRingBuffer* MirroredRingBufferCreate(UInt32 capacity);
void MirroredRingBufferDispose(MirroredRingBuffer* ring);
void MirroredRingBufferEmpty(MirroredRingBuffer* ring);

// The contiguous run readable at the read position; the pointer (when asked for) is null when the ring is empty.
UInt32 MirroredRingBufferGetReadable(MirroredRingBuffer* ring, UInt8** readPointer);
void MirroredRingBufferDidRead(MirroredRingBuffer* ring, UInt32 count);
// The contiguous run writable at the write position, and that position.
UInt32 MirroredRingBufferGetWritable(MirroredRingBuffer* ring, UInt8** writePointer);
void MirroredRingBufferDidWrite(MirroredRingBuffer* ring, UInt32 count);

// All bytes stored, wrapped or not; reading side.
UInt32 MirroredRingBufferGetStored(MirroredRingBuffer* ring);
// Copies count stored bytes from offset bytes past the read position, across the end of the memory.
void MirroredRingBufferCopyOut(MirroredRingBuffer* ring, UInt32 offset, UInt32 count, UInt8* target);
// The byte offset bytes past the write position, across the end of the memory; writing side.
UInt8* MirroredRingBufferGetWriteByte(MirroredRingBuffer* ring, UInt32 offset);
