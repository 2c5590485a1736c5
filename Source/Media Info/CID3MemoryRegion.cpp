/*
 * Answers size, seek and read requests from bytes in memory; the procedures take the region as an
 * untyped pointer and share its one position.
 */
#include "CID3MemoryRegion.h"

#include <cstring>

UInt64 CID3MemoryRegion::sGetSize(void* userData)
{
    return ((CID3MemoryRegion*) userData)->mBytes.getSize();
}

SError CID3MemoryRegion::sSeek(void* userData, UInt32 origin, UInt64 offset)
{
    CID3MemoryRegion& region = *(CID3MemoryRegion*) userData;
    UInt64 size = region.mBytes.getSize();
    UInt64 position;
    switch (origin) {
        case 0: position = offset; break;
        case 1:
            // Offsets are unsigned, so a move past the end becomes size + 1, which the check below
            // refuses, rather than a sum that could wrap. With 10 bytes and position 4, offset 6
            // gives 10, still allowed, and offset 7 gives 11.
            position = (offset <= (size - region.mPosition)) ? (region.mPosition + offset) : (size + 1);
            break;
        // Counts back from the end: offset 3 of 10 bytes gives position 7.
        case 2: position = (offset <= size) ? (size - offset) : (size + 1); break;
        default: return kParameterError;
    }
    if (position > size)
        return kParameterError;
    region.mPosition = position;

    return kNoError;
}

SError CID3MemoryRegion::sRead(void* userData, void* buffer, UInt64 count)
{
    CID3MemoryRegion& region = *(CID3MemoryRegion*) userData;
    if (count > (region.mBytes.getSize() - region.mPosition))
        return kEndOfDataError;
    if (count > 0)
        std::memcpy(buffer, (const UInt8*) region.mBytes.getBytePtr() + region.mPosition, count);
    region.mPosition += count;

    return kNoError;
}
