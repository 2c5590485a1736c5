// The files that are one codec stream from the first byte to the last (Ogg, native FLAC): the file knows nothing
// of the format and hands its whole content to the codec through callbacks, which read, seek, tell and write the
// file itself. The codec finds the audio, the format and the comments; the file adds the bit rate of what it wrote.
//
// Reads deliver what is left of the file and 'OSSt' -39 only when nothing is. Writing opens the file read-write
// (the Ogg FLAC encoder reads back its first page); a file whose encoding fails stays open and is removed with
// the object. The comment values reach the encoder only with the metadata write option.

#pragma once

#include "CMediaFile.h"

#include <initializer_list>

class CByteSource;
class CMediaFileMetadata;
struct CCodecStreamMediaFileInternals;

class CCodecStreamMediaFile : public CMediaFile {
public:
    using CMediaFile::completeWriting;
    using CMediaFile::prepareForRead;
    using CMediaFile::prepareForWrite;
    using CMediaFile::writeAudioData;

    // The name starts the creation log line; Ogg files switch FLAC codecs to Ogg FLAC streams.
    CCodecStreamMediaFile(const CFileX& file, const CFileMediaInfo& fileMediaInfo, const char* logName, bool isOgg);
    ~CCodecStreamMediaFile() override;

    SError prepareForRead() override;
    SError prepareForWrite() override;
    SError completeWriting(UInt32& nameIndex) override;

    // The first of the codecs that recognises the file describes it as one audio track with its comments, under
    // the file type.
    static bool sIdentify(const CFileX& file, CFileMediaInfo& info, std::initializer_list<UInt32> codecIDs,
                          bool isOgg, UInt32 fileTypeID);
    // The same over the bytes of a file or of memory, read as the chunk readers' decode callbacks read: a seek
    // stops at either end.
    static bool sIdentify(const CByteSource& source, CFileMediaInfo& info,
                          std::initializer_list<UInt32> codecIDs, bool isOgg, UInt32 fileTypeID);
    // The bits per second of a written file: its size in bits over its duration, truncated.
    static UInt32 sGetBitRate(UInt64 fileSize, Float32 sampleRate, UInt64 sampleCount);

protected:
    SError prepareForRead(UInt32 track, CAudioCodec& codec) override;
    SError prepareForWrite(UInt32 track, CAudioCodec& codec) override;
    SError writeAudioData(UInt32 track, CAudioCodec& codec, const CAudioData& audioData) override;
    SError completeWriting(UInt32 track, CAudioCodec& codec, UInt32& nameIndex) override;

private:
    CCodecStreamMediaFileInternals* mInternals;
};
