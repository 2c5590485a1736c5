// MPEG audio layer 3 files: an optional ID3v2 tag at the start, the MPEG frames, an optional 128-byte ID3v1 tag at
// the end. The file parses no frames: it fences the audio between the tags as a byte window and lets its codec
// work inside it, the MPEG decoder when reading ('.mp3' with a seek table, 0x6D730055 without) and LAME when
// writing, which puts its tag frame at the window's start.
//
// A file that no decoder takes is not identified. Read and write errors come back as they come; a read past the
// window gives 'OSSt' -39. A file whose writing fails stays open and is removed with the object.

#pragma once

#include "CMediaFile.h"

class CByteSource;
class CMediaFileMetadata;
struct CMP3MediaFileInternals;

class CMP3MediaFile : public CMediaFile {
public:
    using CMediaFile::completeWriting;
    using CMediaFile::prepareForRead;
    using CMediaFile::prepareForWrite;
    using CMediaFile::writeAudioData;

    CMP3MediaFile(const CFileX& file, const CFileMediaInfo& fileMediaInfo);
    ~CMP3MediaFile() override;

    SError prepareForRead() override;
    SError prepareForWrite() override;
    SError completeWriting(UInt32& nameIndex) override;

    // The identify procedure: leaves the markup untouched.
    static bool sIsMP3File(const CFileX& file, CFileMediaInfo& info, CMediaFileMetadata& markup);
    // The same over the bytes of a file or of memory.
    static bool sIsMP3File(const CByteSource& source, CFileMediaInfo& info, CMediaFileMetadata& markup);

protected:
    SError prepareForRead(UInt32 track, CAudioCodec& codec) override;
    SError prepareForWrite(UInt32 track, CAudioCodec& codec) override;
    SError writeAudioData(UInt32 track, CAudioCodec& codec, const CAudioData& audioData) override;
    SError completeWriting(UInt32 track, CAudioCodec& codec, UInt32& nameIndex) override;

private:
    CMP3MediaFileInternals* mInternals;
};
