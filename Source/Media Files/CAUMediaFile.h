// AU sound files: a big-endian ".snd" header, then interleaved big-endian samples, linear 8 (signed) to 32 bits,
// µ-law or A-law. No metadata, markers or overview.
//
// Reading: a data offset below the 24-byte header refuses the file, as do zero channels or rate 0; a data size
// of 0xFFFFFFFF (the format's "unknown") or one past the file end (logged once at identification) reads to the end
// of the file. Writing patches the data size at completion; audio of 0xFFFFFFFF bytes or more gets the "unknown"
// size.

#pragma once

#include "CMediaFile.h"

class CMediaFileBytes;
class CMediaFileMetadata;
struct SMediaFileAudioBytes;

class CAUMediaFile : public CMediaFile {
public:
    using CMediaFile::completeWriting;
    using CMediaFile::prepareForRead;
    using CMediaFile::prepareForWrite;
    using CMediaFile::writeAudioData;

    CAUMediaFile(const CFileX& file, const CFileMediaInfo& fileMediaInfo);
    ~CAUMediaFile() override;

    SError prepareForRead() override;
    SError prepareForWrite() override;
    SError completeWriting(UInt32& nameIndex) override;

    static bool sIdentify(const CFileX& file, CFileMediaInfo& info, CMediaFileMetadata& markup);
    // The same from bytes already at hand, a file's or a block of memory's (the fuzz entries).
    static bool sIdentifyFromBytes(CMediaFileBytes& bytes, CFileMediaInfo& info, CMediaFileMetadata& markup);

    // Tests only: leaves a hole of that many audio bytes (a sparse file), to reach the size limit cheaply.
    SError addDataHoleForTesting(UInt64 byteCount);

protected:
    SError prepareForRead(UInt32 track, CAudioCodec& codec) override;
    SError prepareForWrite(UInt32 track, CAudioCodec& codec) override;
    SError writeAudioData(UInt32 track, CAudioCodec& codec, const CAudioData& audioData) override;
    SError completeWriting(UInt32 track, CAudioCodec& codec, UInt32& nameIndex) override;

private:
    SMediaFileAudioBytes* mInternals;
};
