// The ID3 byte-access procedures over bytes in memory, so that tags in buffers read exactly as tags in files.

#pragma once

#include "CData.h"
#include "SError.h"

class CID3MemoryRegion {
public:
    // The bytes must outlive the region.
    explicit CID3MemoryRegion(const CData& bytes) : mBytes(bytes), mPosition(0) {}

    static UInt64 sGetSize(void* userData);
    // 'Core' 'Parm' for a position outside the bytes or an unknown origin.
    static SError sSeek(void* userData, UInt32 origin, UInt64 offset);
    // kEndOfDataError when fewer bytes are left than asked for; nothing is read then.
    static SError sRead(void* userData, void* buffer, UInt64 count);

private:
    const CData& mBytes;
    UInt64 mPosition;
};
