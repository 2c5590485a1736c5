// Sound Designer II files: the data fork holds nothing but big-endian interleaved integer PCM; the sample size,
// rate and channel count and the production metadata (identifier, comment, regions, overview, OMF data) live in
// resources of the file's resource fork (CAppleResourceFile).
//
// A file is SD2 only when its fork holds a sample size of 1 to 4 bytes, a finite rate above 0 and a channel code
// that fits 16 bits with a channel count; a trailing partial frame of the data fork is not read. Region values of
// 2^32 frames or more do not fit the region list: they are written as 0 with a warning. Writing removes a
// companion fork left by an earlier file of the same name, and writes the new fork once the audio is complete.

#pragma once

#include "CMediaFile.h"

class CAppleResourceFile;
class CMediaFileMetadata;
struct SMediaFileAudioBytes;

class CSD2MediaFile : public CMediaFile {
public:
    using CMediaFile::completeWriting;
    using CMediaFile::prepareForRead;
    using CMediaFile::prepareForWrite;
    using CMediaFile::writeAudioData;

    CSD2MediaFile(const CFileX& file, const CFileMediaInfo& fileMediaInfo);
    ~CSD2MediaFile() override;

    SError prepareForRead() override;
    SError prepareForWrite() override;
    SError completeWriting(UInt32& nameIndex) override;

    static bool sIdentify(const CFileX& file, CFileMediaInfo& info, CMediaFileMetadata& markup);
    // The same from a fork already read and the data fork's size (the fuzz entry).
    static bool sIdentifyFromFork(const CAppleResourceFile& fork, UInt64 dataForkSize, CFileMediaInfo& info,
                                  CMediaFileMetadata& markup);

protected:
    SError prepareForRead(UInt32 track, CAudioCodec& codec) override;
    SError prepareForWrite(UInt32 track, CAudioCodec& codec) override;
    SError writeAudioData(UInt32 track, CAudioCodec& codec, const CAudioData& audioData) override;
    SError completeWriting(UInt32 track, CAudioCodec& codec, UInt32& nameIndex) override;

private:
    SMediaFileAudioBytes* mInternals;
};
