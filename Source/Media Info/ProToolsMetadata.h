// The Pro Tools family ('ProT', file-format tags): the file comment 'FlPT' and the original and user time stamps,
// each kept as seconds ('PTOT', 'PTUT') and samples ('PTOt', 'PTUt'). Also the 88-byte region record and the
// 24-byte 'umid' record, the generator of the identifiers in both, and the 'regn' chunk body that AIFF and WAVE
// files share. Records are built and read in host order (little-endian); swapNumbers gives the big-endian form
// of AIFF files. Region times are moved to the track's rate to the nearest sample, never through Float32 seconds.

#pragma once

#include "CString.h"

#include <vector>

class CAudioTrackMediaInfo;
class CMediaFileMetadata;
class CMetadataValueProvider;
class CMetadataValueStorage;
class CRegion;
class CTimeInfo;

struct SProToolsRegionRecord {
    // Offsets of the fields.
    enum : UInt32 {
        kIdentifier = 0,
        kStart = 16,
        kEnd = 24,
        kSynchPoint = 32,
        kUserTimeStamp = 40,
        kOriginalTimeStamp = 48,
        kNameLength = 56,
        kName = 57,
        kNameSize = 31,
        kSize = 88,
    };

    UInt8 mBytes[kSize];

    // The five sample counts between host order and the other byte order.
    void swapNumbers();
};

struct SProToolsUMIDRecord {
    enum : UInt32 { kValue = 16, kSize = 24 };

    UInt8 mBytes[kSize];

    void swapNumbers();
};

void sRegisterProToolsMetadata();
CString sGetProToolsFamilyName();
// 'FlPT', 'PTUT' and 'PTOT'; the empty text for other IDs.
CString sGetProToolsItemName(UInt32 itemID, bool withFamily);

// Seconds only when the track has a sample rate above 0; the samples always.
void sSetProToolsOriginalTimeStamp(CMetadataValueStorage& storage, UInt64 samples, const CAudioTrackMediaInfo& track);
void sSetProToolsUserTimeStamp(CMetadataValueStorage& storage, UInt64 samples, const CAudioTrackMediaInfo& track);

// The time as a sample count at the rate, to the nearest sample.
UInt64 sGetProToolsSampleCount(const CTimeInfo& time, Float32 sampleRate);
void sMakeProToolsRegionRecord(const CRegion& region, SProToolsRegionRecord& record, const CAudioTrackMediaInfo& track);
void sReadProToolsRegionRecord(const SProToolsRegionRecord& record, CRegion& region, const CAudioTrackMediaInfo& track);
// 16 bytes of a new identifier, from the one process-wide counter.
void sMakeProToolsIdentifier(UInt8* bytes);
// A stored 'umid' (16 bytes and a big-endian UInt64) of at least 24 bytes, else a new identifier and 0.
void sMakeProToolsUMIDRecord(SProToolsUMIDRecord& record, const CMetadataValueProvider& metadata);

// The 'regn' body: a UInt32 count and the records. With withWholeFileEntry a first record named " " spans the
// track and carries the user and original stamps of the metadata ('PTUt'/'PTOt' samples at the source rate
// when present, else the seconds).
std::vector<UInt8> sMakeProToolsRegionChunk(const CMediaFileMetadata& markup, const CMetadataValueProvider& metadata,
        bool withWholeFileEntry, Float32 sourceSampleRate, const CAudioTrackMediaInfo& track, bool bigEndian);
// The count may be in either byte order; a count that fits neither reads no regions. A region from 0 over the
// whole track gives the time stamps (and the broadcast time reference while 'BETS' is unset) instead.
void sReadProToolsRegionChunk(const UInt8* body, size_t size, const CAudioTrackMediaInfo& track,
        CMetadataValueStorage& storage, CMediaFileMetadata& markup);
// The regions of records in host order, the whole-file one giving the time stamps as above.
void sStoreProToolsRegionRecords(const std::vector<SProToolsRegionRecord>& records, const CAudioTrackMediaInfo& track,
        CMetadataValueStorage& storage, CMediaFileMetadata& markup);

// The next identifier counter value, for tests; the counter starts at the time of start-up.
void sSetProToolsIdentifierCounter(UInt32 value);
