/*
 * Records where a format's audio lies and counts bytes skipped over as if they had been written.
 */
#include "SMediaFileAudioBytes.h"

void SMediaFileAudioBytes::setRange(UInt64 start, UInt64 size, std::vector<UInt8> codecData)
{
    mDataRange.mStart = start;
    mDataRange.mSize = size;
    mCodecData = std::move(codecData);
}

SError SMediaFileAudioBytes::addDataHole(CFileX& file, UInt64 byteCount)
{
    SError error = file.setPos(CFileX::kPositionFromCurrent, byteCount);
    // A failed seek leaves the count unchanged.
    if (error == kNoError)
        mWrittenDataSize += byteCount;
    return error;
}
