// Audio Interchange File Format files, plain AIFF and the compressed AIFC: PCM big-endian ('NONE', 'twos'),
// little-endian ('sowt') and offset binary ('raw '), the compressed types of the platform codecs, channel layouts
// ('CHAN'), markers ('MARK'), the sustain and release loops ('INST') and the production metadata chunks shared with
// WAVE ('bext', Pro Tools, Soundminer, ID3; CMediaFileMetadataChunks). The file's time stamps travel as a region
// over the whole file, as in WAVE, so that they survive a conversion through AIFF.
//
// Reading is tolerant and bounded: chunk sizes past the form or the file are cut to it (each cut logged once at
// identification), nothing is read outside a chunk, a chunk read whole over 16 MiB is skipped with a warning, and
// records that do not fit end their walk.
// Writing starts the header with zero sizes and frame count and patches them at completion; a file that never
// completes (or would pass the 32-bit form size) is removed with the object.

#pragma once

#include "CMediaFile.h"

class CMediaFileBytes;
class CMediaFileMetadata;
struct CAIFFMediaFileInternals;

class CAIFFMediaFile : public CMediaFile {
public:
    using CMediaFile::completeWriting;
    using CMediaFile::prepareForRead;
    using CMediaFile::prepareForWrite;
    using CMediaFile::writeAudioData;

    // Names markers stored without a name. The editing model owns the sequence and fills this at start-up;
    // while it is unset such markers keep an empty name.
    using DefaultMarkerNameProc = CString (*)();

    CAIFFMediaFile(const CFileX& file, const CFileMediaInfo& fileMediaInfo);
    ~CAIFFMediaFile() override;

    SError prepareForRead() override;
    SError prepareForWrite() override;
    SError completeWriting(UInt32& nameIndex) override;

    static bool sIdentify(const CFileX& file, CFileMediaInfo& info, CMediaFileMetadata& markup);
    // The same from bytes already at hand, a file's or a block of memory's (the fuzz entries).
    static bool sIdentifyFromBytes(CMediaFileBytes& bytes, CFileMediaInfo& info, CMediaFileMetadata& markup);
    static void setDefaultMarkerNameProc(DefaultMarkerNameProc proc);

    // Tests only: leaves a hole of that many audio bytes (a sparse file), to reach the size limit cheaply.
    SError addDataHoleForTesting(UInt64 byteCount);

protected:
    SError prepareForRead(UInt32 track, CAudioCodec& codec) override;
    SError prepareForWrite(UInt32 track, CAudioCodec& codec) override;
    SError writeAudioData(UInt32 track, CAudioCodec& codec, const CAudioData& audioData) override;
    SError completeWriting(UInt32 track, CAudioCodec& codec, UInt32& nameIndex) override;

private:
    CAIFFMediaFileInternals* mInternals;
};
