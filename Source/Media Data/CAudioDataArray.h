// The set of blocks that one pull through a processing pipeline fills, one block per buffer of a track, with the
// position of the set in its stream. The array owns its blocks. A count of 0 blocks or bytes at construction and
// an index out of range are programming errors.

#pragma once

#include "CArray.h"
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
    explicit CAudioDataArray(const TPtrArray<CAudioData*>& viewed);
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

    // Loans (CAudioData::lend): the borrower, the unit pulling into the array, lets the sources it pulls from
    // itself lend their samples instead of copying them; a unit pulling on its behalf, which would work on the
    // blocks in place, never passes loans on.
    // Loans stay closed until the next pull; the previous borrower is answered, for a unit that borrows the
    // caller's blocks for its own pull.
    const void* offerLoans(const void* borrower);
    // Asked by a source: whether it may lend into the blocks.
    bool takesLoans() const;
    // Before each pull by the puller: the blocks get their own buffers back, and loans are open to the
    // borrower's pulls alone.
    void beginPull(const void* puller);
    // Every block gets its own buffer back; what was lent is dropped.
    void endLoans();

private:
    CTimeInfo mTimeInfo;
    CAudioDataArrayInternals* mInternals;
};
