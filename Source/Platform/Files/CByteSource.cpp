#include "CByteSource.h"

#include "CFileX.h"

#include <cstring>

UInt64 CByteSource::getSize() const
{
    return (mFile != nullptr) ? mFile->getSize() : mSize;
}

CString CByteSource::getName() const
{
    return (mFile != nullptr) ? mFile->getName() : CString::mEmpty;
}

SError CByteSource::read(UInt64 position, void* buffer, UInt64 count, UInt64& filePosition) const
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
