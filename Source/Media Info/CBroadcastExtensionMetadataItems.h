// The broadcast extension family ('bext', file-format tags): description, originator, origination date and time,
// and the time reference, kept as seconds 'BETS' and samples 'BETR'. Builds the 602-byte chunk body for writers
// and stores the fields of a chunk that readers found. A chunk under 602 bytes stores nothing; bytes after 602
// (coding history) are not read. Texts read as UTF-8 when valid, else as ISO Latin 1.

#pragma once

#include "CStringMetadataItem.h"

class CAudioTrackMediaInfo;
class CData;
class CMetadataValueProvider;
class CMetadataValueStorage;

struct SBroadcastExtensionChunk {
    // Offsets and sizes of the fields.
    enum : UInt32 {
        kDescription = 0,
        kDescriptionSize = 256,
        kOriginator = 256,
        kOriginatorSize = 32,
        kOriginatorReference = 288,
        kOriginatorReferenceSize = 32,
        kOriginationDate = 320,
        kOriginationDateSize = 10,
        kOriginationTime = 330,
        kOriginationTimeSize = 8,
        kTimeReference = 338,
        kVersion = 346,
        kSize = 602,
    };

    UInt8 mBytes[kSize];

    // The time reference and version from the byte order of WAVE files (little-endian) to that of AIFF files, or
    // back.
    void swapNumbers();
};

class CBroadcastExtensionStringMetadataItem : public CStringMetadataItem {
public:
    explicit CBroadcastExtensionStringMetadataItem(UInt32 itemID);
};

void sRegisterBroadcastExtensionMetadata();
// The time reference and version are little-endian, the order of WAVE files.
void sCreateBroadcastExtensionChunk(SBroadcastExtensionChunk& chunk, const CMetadataValueProvider& metadata,
        const CString& defaultDescription, Float32 sourceSampleRate, Float32 outputSampleRate);
// 'BETS' seconds, else 'BETR' samples rescaled when the source rate is known, to the nearest sample; else 0.
UInt64 sGetBroadcastExtensionTimeReference(const CMetadataValueProvider& metadata, Float32 sourceSampleRate,
        Float32 outputSampleRate);
// The chunk's time reference is big-endian, the order of AIFF files.
void sReadBroadcastExtensionChunk(CMetadataValueStorage& storage, const CAudioTrackMediaInfo& track, const CData& chunk);
// Seconds only when the track has a sample rate above 0; the samples always.
void sSetBroadcastExtensionTimeReference(CMetadataValueStorage& storage, UInt64 samples,
        const CAudioTrackMediaInfo& track);
// The next originator reference counter value, for tests; the counter starts at the time of start-up.
void sSetBroadcastExtensionReferenceCounter(UInt32 value);
