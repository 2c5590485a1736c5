// Ogg files ("ogg") of Ogg Vorbis or Ogg FLAC audio. The file itself knows only the page signature "OggS"; the
// Vorbis codec, else the FLAC codec switched to Ogg streams, recognises, decodes and encodes the audio and its
// comments. A file that begins "OggS" but holds neither (Opus, say) is not identified.

#pragma once

#include "CCodecStreamMediaFile.h"

class COggMediaFile : public CCodecStreamMediaFile {
public:
    enum : UInt32 { kFileTypeID = 'OGG ' };

    COggMediaFile(const CFileX& file, const CFileMediaInfo& fileMediaInfo);

    static bool sIsOggFile(const CFileX& file, CFileMediaInfo& info, CMediaFileMetadata& markup);
    static bool sIsOggFile(const CByteSource& source, CFileMediaInfo& info, CMediaFileMetadata& markup);
};
