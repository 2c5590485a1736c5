// Where a reader's bytes come from: an open file, or a block of memory that outlives every read. A file converts
// to one, so a reader over a file names just the file. A reader given memory reads exactly what it would read from
// the file holding those bytes, which is how the format readers are fuzzed without a file per round.

#pragma once

#include "CFileX.h"
#include "CString.h"
#include "SError.h"

#include <cstring>

class CByteSource {
public:
    CByteSource(CFileX* file) : mFile(file) {}
    CByteSource(const UInt8* bytes, UInt64 size) : mBytes(bytes), mSize(size) {}

    // A file's size is what is on disk.
    UInt64 getSize() const { return (mFile != nullptr) ? mFile->getSize() : mSize; }
    CString getName() const { return (mFile != nullptr) ? mFile->getName() : CString::mEmpty; }
    // The count of bytes at the position; memory answers kEndOfDataError for bytes it does not hold. The file
    // position is where the file stands (UINT64_MAX when not known): a read from there needs no seek. It is where
    // the file stands after. Inline, as stream scanners read a few bytes at a time through it.
    SError read(UInt64 position, void* buffer, UInt64 count, UInt64& filePosition) const
    {
        if (mFile == nullptr) {
            // A range may claim more than the memory holds, as one may claim more than a file holds.
            if ((position > mSize) || (count > mSize - position))
                return kEndOfDataError;
            if (count != 0)
                std::memcpy(buffer, mBytes + position, count);
            return kNoError;
        }
        SError error = (position == filePosition) ? kNoError : mFile->setPos(CFileX::kPositionFromStart, position);
        if (error == kNoError)
            error = mFile->readData(buffer, count);
        filePosition = (error == kNoError) ? position + count : UINT64_MAX;

        return error;
    }

private:
    CFileX* mFile = nullptr;
    const UInt8* mBytes = nullptr;
    UInt64 mSize = 0;
};
