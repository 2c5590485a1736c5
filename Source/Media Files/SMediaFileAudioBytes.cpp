#include "SMediaFileAudioBytes.h"

SError SMediaFileAudioBytes::addDataHole(CFileX& file, UInt64 byteCount)
{
    SError error = file.setPos(CFileX::kPositionFromCurrent, byteCount);
    if (error == kNoError)
        mWrittenDataSize += byteCount;
    return error;
}
