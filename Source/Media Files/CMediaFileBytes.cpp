/*
 * Reads byte ranges of a file or memory block after checking them against its size, and serves one
 * such range to an audio codec through plain callback functions. The codec's callbacks find their
 * state in the SMediaFileDataRange passed as user data, so that object must stay in place for as
 * long as they may be called. sSeek and sRead move its position, which never passes the range's
 * size, even where the file itself goes on.
 */
#include "CMediaFileBytes.h"

#include "CAudioData.h"
#include "CData.h"
#include "CLogServices.h"
#include "MetadataTextFields.h"

#include <algorithm>

bool CMediaFileBytes::isInSource(UInt64 position, UInt64 count) const
{
    // The second test subtracts only once the position is known to be within the size, so nothing
    // wraps however large the count is. With a size of 100, position 90 passes with count 10 and
    // fails with 11.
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
    // Whence 2 counts back from the end: in a range of 1000 bytes, offset 100 gives 900. A whence
    // other than 0, 1 or 2 keeps the position.
    SInt64 target = (whence == 0) ? offset : (whence == 1) ? (SInt64) range.mPosition + offset :
                    (whence == 2) ? (SInt64) range.mSize - offset : (SInt64) range.mPosition;
    // The clamp keeps the position within the size, on which the subtraction in sRead relies.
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
    // The used count and the position advance only after a successful read.
    audioData.setUsedByteCount(audioData.getUsedByteCount() + (UInt32) count);
    range.mPosition += count;
    return kNoError;
}

} // namespace

SAudioCodecDecodeCallbacks SMediaFileDataRange::getCallbacks()
{
    return {sGetSize, sGetCodecData, nullptr, sSeek, sGetPosition, sRead, this};
}
