// The level summary of one channel of one block (at most 65536 frames) of the editor's working file: minimum and
// maximum over groups of 16, 256, 4096 and 65536 frames, filled as the frames are written. A query is answered at
// the level its whole length chooses, so it may take in a few frames around the stretch asked for, and it visits
// at most 17 entries, each holding at least one frame. Its record lies on the heap, or among mapped records (an
// hour of stereo has some 180 MB of them, read now and then).

#pragma once

#include "BasicTypes.h"

struct CChannelOverviewInternals;

namespace Host {
class CMappedRecords;
}

class CChannelOverview {
public:
    enum : UInt64 { kMaxFrameCount = 65536 };

    CChannelOverview();
    // Its record from the records (of getRecordBytes each), or from the heap when they give none. The records go
    // after the overview.
    explicit CChannelOverview(Host::CMappedRecords& records);
    CChannelOverview(const CChannelOverview&) = delete;
    CChannelOverview& operator=(const CChannelOverview&) = delete;
    ~CChannelOverview();

    // The next frame's sample of this channel; past kMaxFrameCount frames a programming error.
    void addSample(Float32 x);
    // The next count frames' samples of this channel, stride samples apart (interleaved frames).
    void addSamples(const Float32* samples, UInt64 count, UInt64 stride);
    // The next count interleaved stereo frames into the overviews of their two channels, which hold as many frames:
    // the same entries as addSamples of each channel, made faster.
    static void addStereoSamples(CChannelOverview& left, CChannelOverview& right, const Float32* frames,
                                 UInt64 count);
    UInt64 getCount() const;
    // Widens min and max over the stretch from frame start of the block; remaining, the frames the caller still
    // wants, is lowered by those this block supplies (none from a start at or past the count).
    void getMinMax(UInt64 start, UInt64& remaining, Float32& min, Float32& max) const;

    static size_t getRecordBytes();
    // The level, 1 (16 frames an entry) to 4 (65536), that a request of that many frames is answered at.
    static UInt32 sGetLevel(UInt64 requestFrames);

private:
    // One run within a finest entry, folded to its minimum and maximum, into each level's entry.
    void widen(UInt64 run, Float32 low, Float32 high);

    CChannelOverviewInternals* mInternals;
    // Where the record came from; null for the heap.
    Host::CMappedRecords* mRecords = nullptr;
};
