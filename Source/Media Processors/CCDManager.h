// Raw access to the audio CD in the optical drive (or the disc image standing in for one): its table of contents
// as a track table, index boundaries found from the subchannel Q, audio sectors, and ejecting. One drive and one
// disc at a time, as static operations over module state, which a lock keeps whole for callers on several
// threads. The engine declares it; the host's adapters implement it over the host's optical drive.
//
// Sectors count 2352-byte CD-DA frames from the start of the program area. Every end, whether stored, searched or
// the track's own, is the sector after the last one that belongs (exclusive), so that gapless tracks lose nothing.

#pragma once

#include "SError.h"

#include <functional>
#include <memory>
#include <vector>

struct SCDIndexInfo {
    // 0: not known yet.
    UInt32 mStartSector = 0;
    UInt32 mEndSector = 0;
};

struct SCDTrackInfo {
    UInt32 mStartSector = 0;
    // The start of the next track, or the lead-out.
    UInt32 mEndSector = 0;
    // Entry k - 1 is index k; a new record has one entry.
    std::vector<SCDIndexInfo> mIndexes = std::vector<SCDIndexInfo>(1);
};

struct SCDReadRequest {
    UInt8 mTrackNumber = 0;
    UInt8 mIndexNumber = 0;
    void* mDestination = nullptr;
    UInt32 mBytesRequested = 0;
    // The next sector to read.
    UInt32 mPosition = 0;
    UInt32 mBytesRead = 0;
    // The sector after the last one read.
    UInt32 mReadEnd = 0;
    UInt32 mPositionInTrack = 0;
    // Raised when the index's end is reached.
    UInt8 mEndFlag = 0;
};

// Slots 1 to 99 are tracks; empty slots are null.
struct SCDTrackTable {
    std::unique_ptr<SCDTrackInfo> mTracks[101];
};

class CCDManager {
public:
    static constexpr SError kNotAudioCDError = makeError('CDMa', 1);
    static constexpr SError kInvalidTrackError = makeError('CDMa', 2);
    static constexpr SError kNoCDError = makeError('CDMa', 3);
    static constexpr SError kTOCReadError = makeError('CDMa', 4);
    static constexpr SError kReadError = makeError('CDMa', 5);
    static constexpr SError kNoOpticalDriveError = makeError('CDMa', 6);
    static constexpr UInt32 kSectorBytes = 2352;
    static constexpr UInt32 kFramesPerSector = 588;

    // Opens the drive of the mounted audio CD and replaces the whole track table with the disc's audio tracks;
    // first and last are 0 when there is none.
    static SError readAudioCDTOC(UInt8& firstTrack, UInt8& lastTrack);
    // Clears the table, closes the drive and ejects every audio-CD volume.
    static SError ejectDisc();
    static bool isAudioCDFileSystem(UInt16 fileSystemID);
    static SError getIndexStart(UInt8 track, UInt8 index, UInt32& sector);
    // The sector after the index's last one.
    static SError getIndexEnd(UInt8 track, UInt8 index, UInt32& sector);
    static SError getAudioData(SCDReadRequest& request);
    // True when the disc in place reads through paranoia (a drive): reads of several tracks in turn would make it
    // seek between them and verify again after each seek, so it is read one track at a time.
    static bool readsInOrder();

    // The parse of a format-2 table of contents, over any bytes: the records of its audio tracks. Reads nothing
    // past its length field or the buffer.
    static void parseTOC(const UInt8* bytes, size_t size, SCDTrackTable& table, UInt8& firstTrack,
                         UInt8& lastTrack);
    // Reads three sectors with their Q (3 × 2368 bytes) from the given sector on; false on failure.
    using FReadSectorsWithQ = std::function<bool(UInt32 sector, UInt8* bytes)>;
    // The last sector of [low, high) inside the track whose Q index is at most k, index 0 (the next track's pregap)
    // counting as above it; 0 when a reading fails.
    static UInt32 findIndexBoundary(const SCDTrackInfo& track, UInt8 k, UInt32 low, UInt32 high,
                                    const FReadSectorsWithQ& read);
};
