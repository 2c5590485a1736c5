// Native FLAC files ("flac"), read and written whole by the FLAC codec; Ogg FLAC files are the Ogg files'.

#pragma once

#include "CCodecStreamMediaFile.h"

class CFLACMediaFile : public CCodecStreamMediaFile {
public:
    enum : UInt32 { kFileTypeID = 'FLAC' };

    CFLACMediaFile(const CFileX& file, const CFileMediaInfo& fileMediaInfo);

    static bool sIsFLACFile(const CFileX& file, CFileMediaInfo& info, CMediaFileMetadata& markup);
    static bool sIsFLACFile(const CByteSource& source, CFileMediaInfo& info, CMediaFileMetadata& markup);
};
