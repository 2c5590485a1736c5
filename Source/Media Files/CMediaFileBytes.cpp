#include "CMediaFileBytes.h"

#include "ByteLayout.h"
#include "CAudioData.h"
#include "CData.h"
#include "CLogServices.h"
#include "MetadataTextFields.h"

#include <algorithm>
#include <cstring>

UInt64 CMediaFileByteSource::getSize() const
{
    return (mFile != nullptr) ? mFile->getSize() : mSize;
}

CString CMediaFileByteSource::getName() const
{
    return (mFile != nullptr) ? mFile->getName() : CString::mEmpty;
}

SError CMediaFileByteSource::read(UInt64 position, void* buffer, UInt64 count, UInt64& filePosition) const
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

bool CMediaFileBytes::isInSource(UInt64 position, UInt64 count) const
{
    return (position <= mSize) && (count <= mSize - position);
}

bool CMediaFileBytes::read(UInt64 position, void* buffer, UInt64 count)
{
    if (!isInSource(position, count))
        return false;
    bool isRead = mSource.read(position, buffer, count, mPosition) == kNoError;
    // Others may move the file between reads: only the first is spared its seek.
    mPosition = UINT64_MAX;
    return isRead;
}

bool CMediaFileBytes::read(UInt64 position, UInt64 count, std::vector<UInt8>& bytes)
{
    if (!isInSource(position, count))
        return false;
    bytes.resize(count);
    return read(position, bytes.data(), count);
}

void CMediaFileBytes::noteRepairedSize(UInt32 code, UInt64 sizeFound, UInt64 sizeUsed) const
{
    if (mRepairLogName != nullptr)
        CLogServices::logWarningText(CString(mRepairLogName) + CString(" - Size repaired in ") +
                                     (mName.isEmpty() ? mSource.getName() : mName) +
                                     CString(": ") + CString(code, CString::EOSTypeForm::kQuoted) + CString(" : ") +
                                     CString(sizeFound) + CString(" (should be ") + CString(sizeUsed) +
                                     CString(")"));
}

bool CMediaFileBytes::isValidUTF8(const UInt8* bytes, size_t count)
{
    return sIsValidUTF8(bytes, count);
}

UInt64 CMediaFileBytes::getBigEndian(const UInt8* bytes, UInt32 byteCount)
{
    return Host::getUnsigned(bytes, byteCount, Host::EByteOrder::kBigEndian);
}

void CMediaFileBytes::putBigEndian(std::vector<UInt8>& bytes, UInt64 value, UInt32 byteCount)
{
    bytes.resize(bytes.size() + byteCount);
    Host::putUnsigned(bytes.data() + bytes.size() - byteCount, value, byteCount, Host::EByteOrder::kBigEndian);
}

namespace {

SMediaFileDataRange& sGet(void* userData)
{
    return *static_cast<SMediaFileDataRange*>(userData);
}

UInt64 sGetSize(void* userData)
{
    return sGet(userData).mSize;
}

CData sGetCodecData(void* userData)
{
    const std::vector<UInt8>& codecData = *sGet(userData).mCodecData;
    return CData(codecData.data(), (UInt32) codecData.size());
}

SError sSeek(void* userData, SInt32 whence, SInt64 offset)
{
    SMediaFileDataRange& range = sGet(userData);
    SInt64 target = (whence == 0) ? offset : (whence == 1) ? (SInt64) range.mPosition + offset :
                    (whence == 2) ? (SInt64) range.mSize - offset : (SInt64) range.mPosition;
    range.mPosition = (UInt64) std::clamp<SInt64>(target, 0, (SInt64) range.mSize);
    return kNoError;
}

UInt64 sGetPosition(void* userData)
{
    return sGet(userData).mPosition;
}

SError sRead(void* userData, CAudioData& audioData)
{
    SMediaFileDataRange& range = sGet(userData);
    UInt64 count = std::min<UInt64>(audioData.getByteCapacity() - audioData.getUsedByteCount(),
                                    range.mSize - range.mPosition);
    if (count == 0)
        return kEndOfDataError;
    SError error = range.mFile.read(range.mStart + range.mPosition,
                                    static_cast<UInt8*>(audioData.getBytes()) + audioData.getUsedByteCount(), count,
                                    range.mFilePosition);
    if (error != kNoError)
        return error;
    audioData.setUsedByteCount(audioData.getUsedByteCount() + (UInt32) count);
    range.mPosition += count;
    return kNoError;
}

} // namespace

SAudioCodecDecodeCallbacks SMediaFileDataRange::getCallbacks()
{
    return {sGetSize, sGetCodecData, nullptr, sSeek, sGetPosition, sRead, this};
}
