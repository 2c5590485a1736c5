// Sonic Solutions sound files: big-endian IFF of form 'AIFF' with uncompressed PCM in an 'SSND' chunk, read only.
// No sure sign tells them from other AIFF files, so identification walks the chunks and always declines, leaving
// the file to the AIFF reader; a file whose media info already names the type 'SSYS' is read here. The walk is
// bounded by the form and the file, and a crafted rate exponent ends it. Reading answers 'MFil' 4 without an
// 'SSND' chunk or with an offset past it.

#pragma once

#include "CMediaFile.h"

class CMediaFileBytes;
class CMediaFileMetadata;
struct CSonicSolutionsMediaFileInternals;

class CSonicSolutionsMediaFile : public CMediaFile {
public:
    using CMediaFile::prepareForRead;

    enum : UInt32 { kFileTypeID = 'SSYS' };

    CSonicSolutionsMediaFile(const CFileX& file, const CFileMediaInfo& fileMediaInfo);
    ~CSonicSolutionsMediaFile() override;

    SError prepareForRead() override;

    // Fills one audio track of the info from 'COMM' where it can, and answers false.
    static bool sIdentify(const CFileX& file, CFileMediaInfo& info, CMediaFileMetadata& markup);
    // The same from bytes already at hand, a file's or a block of memory's (the fuzz entries).
    static bool sIdentifyFromBytes(CMediaFileBytes& bytes, CFileMediaInfo& info, CMediaFileMetadata& markup);
    // The audio's bytes behind the first 'SSND' header and its offset; 'MFil' 4 without one, or with an offset
    // past it.
    static SError sFindSoundData(CMediaFileBytes& bytes, UInt64& start, UInt64& size);

protected:
    SError prepareForRead(UInt32 track, CAudioCodec& codec) override;

private:
    CSonicSolutionsMediaFileInternals* mInternals;
};
