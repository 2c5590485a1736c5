// The audio bytes of a file a format reads or writes: the range its codec decodes from (the range points at the
// codec data kept here, so the object stays in place) and the count of bytes its encoder has written.

#pragma once

#include "CMediaFileBytes.h"

#include <vector>

struct SMediaFileAudioBytes {
    explicit SMediaFileAudioBytes(CFileX& file) : mDataRange{&file, 0, 0, 0, UINT64_MAX, &mCodecData} {}
    SMediaFileAudioBytes(const SMediaFileAudioBytes&) = delete;
    SMediaFileAudioBytes& operator=(const SMediaFileAudioBytes&) = delete;

    // Where the audio is, found by the format's reader.
    void setRange(UInt64 start, UInt64 size, std::vector<UInt8> codecData = std::vector<UInt8>());
    // Tests only: moves the file on by that many audio bytes, leaving a hole (a sparse file).
    SError addDataHole(CFileX& file, UInt64 byteCount);

    std::vector<UInt8> mCodecData;
    SMediaFileDataRange mDataRange;
    UInt64 mWrittenDataSize = 0;
};
