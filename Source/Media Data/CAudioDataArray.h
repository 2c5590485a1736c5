// The set of blocks that one pull through a processing pipeline fills, one block per buffer of a track, with the
// position of the set in its stream. The array owns its blocks. A count of 0 blocks or bytes at construction and
// an index out of range are programming errors.

#pragma once

#include "CTimeInfo.h"

class CAudioData;
struct CAudioDataArrayInternals;

class CAudioDataArray {
public:
    // blockCount owned blocks sharing totalBytes evenly (integer division).
    CAudioDataArray(UInt32 blockCount, UInt32 totalBytes);
    // One block viewing the memory of the given block, which must outlive the array; its counts start at 0.
    explicit CAudioDataArray(CAudioData& viewed);
    // One block per given block, in that order, each viewing its memory as above.
    CAudioDataArray(CAudioData* const* viewed, UInt32 count);
    CAudioDataArray(const CAudioDataArray&) = delete;
    ~CAudioDataArray();

    // New blocks copying the other's data; the position stays.
    CAudioDataArray& operator=(const CAudioDataArray& other);

    CTimeInfo& getTimeInfo() { return mTimeInfo; }
    const CTimeInfo& getTimeInfo() const { return mTimeInfo; }

    UInt32 getAudioDataCount() const;
    CAudioData* getAudioData(UInt32 index) const;

    void flipSignBit8();
    void clear();

private:
    CTimeInfo mTimeInfo;
    CAudioDataArrayInternals* mInternals;
};
