// The production metadata chunks that AIFF and WAVE files share: 'bext', 'ID3 ', 'ANNO'/'anno', 'umid', 'minf',
// 'omfi', 'SNDM' and 'regn'. Readers hand each such chunk's body over during their walk and store them all at the
// end, once the track is known; writers build the bodies here. The two containers differ in the byte order of
// the numbers (AIFF big-endian, WAVE little-endian) and in the encoding other programs use for comments (MacRoman
// in AIFF, ISO Latin 1 in WAVE). Short 'bext' (under 602 bytes), 'umid' (24) and 'minf' (16) bodies of WAVE files
// store nothing.

#pragma once

#include "BasicTypes.h"

#include <vector>

class CAudioTrackMediaInfo;
class CFileMediaInfo;
class CMediaFileMetadata;
class CMetadataValueProvider;
struct CMediaFileMetadataChunksInternals;

class CMediaFileMetadataChunks {
public:
    explicit CMediaFileMetadataChunks(bool isBigEndian);
    ~CMediaFileMetadataChunks();

    CMediaFileMetadataChunks(const CMediaFileMetadataChunks&) = delete;
    CMediaFileMetadataChunks& operator=(const CMediaFileMetadataChunks&) = delete;

    static bool isMetadataChunk(UInt32 code);
    // The body's file position locates an ID3 tag's pictures.
    void add(UInt32 code, const std::vector<UInt8>& body, UInt64 bodyStart);
    // True when a usable broadcast extension was read.
    bool store(const CAudioTrackMediaInfo& track, CFileMediaInfo& info, CMediaFileMetadata& markup) const;

    // The 602-byte 'bext' body; the default description is 'FlPT', else 'anno'.
    std::vector<UInt8> makeBroadcastExtensionBody(const CMetadataValueProvider& metadata, Float32 sourceSampleRate,
            Float32 sampleRate) const;
    // The body of 'umid', 'minf', 'ovwf', 'regn', 'omfi' or 'anno'; empty when the chunk has nothing to hold.
    // withWholeFileEntry puts the file's time stamps first in 'regn'.
    std::vector<UInt8> makeMarkupBody(UInt32 code, const CMetadataValueProvider& metadata,
            const CMediaFileMetadata& markup, bool withWholeFileEntry, Float32 sourceSampleRate,
            CAudioTrackMediaInfo& track) const;

private:
    CMediaFileMetadataChunksInternals* mInternals;
};
