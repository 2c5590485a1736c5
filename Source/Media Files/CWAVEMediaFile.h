// The RIFF WAVE family: plain WAVE, RF64 (64-bit sizes in a 'ds64' chunk) and Wave64 (GUID-tagged chunks), with
// PCM of 8 to 32 bits, 32-bit float, A-law, u-law and IMA ADPCM audio, channel masks, 'cue '/'adtl' markers and
// regions, 'smpl' loops, 'r64m' markers and Wave64 marker chunks, the INFO list of the registered 'INFO' family and
// the production metadata chunks (Broadcast WAVE's 'bext', Pro Tools, Soundminer, ID3; CMediaFileMetadataChunks).
//
// Reading is tolerant: a size past the file (or 0xFFFFFFFF, a file being recorded) is clamped to the bytes there,
// a data size of 0 with bytes behind it (a recorder stopped before closing) takes their whole blocks, each such
// repair is logged once at identification, nothing is read outside a chunk, a record that does not fit ends its
// walk, and a chunk read whole over 16 MiB is skipped with a warning. A file without a usable format or data (a
// data size of 0 at the end of the file), or whose codec has no decoder, is refused. Markers are written as
// 'cue ' points with little-endian IDs and a 'LIST' 'adtl' of 'labl' names.
// Writing always starts a RIFF file with reserved room, so that completion can rewrite the header in place as
// RF64 or Wave64 when the audio (or the chunks after it) would pass the 32-bit sizes; Wave64 results take their
// second name (name index 1). A failed write ends the operation with its error and leaves the unfinished file to
// be removed with the object.

#pragma once

#include "CMediaFile.h"

class CMediaFileBytes;
class CMediaFileMetadata;
struct CWAVEMediaFileInternals;

class CWAVEMediaFile : public CMediaFile {
public:
    using CMediaFile::completeWriting;
    using CMediaFile::prepareForRead;
    using CMediaFile::prepareForWrite;
    using CMediaFile::writeAudioData;

    CWAVEMediaFile(const CFileX& file, const CFileMediaInfo& fileMediaInfo);
    ~CWAVEMediaFile() override;

    SError prepareForRead() override;
    SError prepareForWrite() override;
    SError completeWriting(UInt32& nameIndex) override;

    // The identify procedure of the family.
    static bool sIdentify(const CFileX& file, CFileMediaInfo& info, CMediaFileMetadata& markup);
    // The same from bytes already at hand, a file's or a block of memory's (the fuzz entries).
    static bool sIdentifyFromBytes(CMediaFileBytes& bytes, CFileMediaInfo& info, CMediaFileMetadata& markup);

    // Tests only: leaves a hole of that many audio bytes (a sparse file), to try the large forms cheaply.
    SError addDataHoleForTesting(UInt64 byteCount);

protected:
    SError prepareForRead(UInt32 track, CAudioCodec& codec) override;
    SError prepareForWrite(UInt32 track, CAudioCodec& codec) override;
    SError writeAudioData(UInt32 track, CAudioCodec& codec, const CAudioData& audioData) override;
    SError completeWriting(UInt32 track, CAudioCodec& codec, UInt32& nameIndex) override;

private:
    CWAVEMediaFileInternals* mInternals;
};
