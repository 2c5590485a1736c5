// Records of one fixed size kept in a file of their own and written in place through a shared mapping of it:
// records kept for a long time and read now and then, whose pages the kernel may write out and drop under
// pressure and read back when touched, as it does a file's own pages (the heap's would stay resident). Pages that
// no record reached take no memory.
//
// The file is made owner-only and new (mkostemp) in the given folder and unlinked at once, so that it goes with
// its descriptor however the process ends. It grows a region at a time, each twice the one before (from a
// megabyte on, up to the largest region given), so that a few records cost little; each region's blocks are
// reserved on the disk before it is mapped, so that a full disk refuses the region instead of faulting a write
// into it. Regions never move: a record stays where it was given until it is released. No locks: one caller
// thread at a time.

#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Host {

class CMappedRecords {
public:
    static constexpr size_t kFirstRegionBytes = 1 << 20;
    static constexpr size_t kRegionBytes = 32 << 20;

    // A region holds as many records as fit in its bytes, one at least. Nothing is made before the first record.
    CMappedRecords(std::string folderPath, size_t recordBytes, size_t largestRegionBytes = kRegionBytes);
    CMappedRecords(const CMappedRecords&) = delete;
    CMappedRecords& operator=(const CMappedRecords&) = delete;
    // After every record is released or no longer read.
    ~CMappedRecords();

    size_t getRecordBytes() const { return mRecordBytes; }
    // Room for one record, page aligned, holding what its last holder left (zeros at first); null once the file
    // could not be made, grown or mapped (nothing is tried again).
    void* allocate();
    // A record allocate gave, for the next allocate.
    void release(void* record);

private:
    struct SRegion {
        char* mStart;
        size_t mRecordCount;
    };

    bool addRegion();

    std::string mFolderPath;
    size_t mRecordBytes;
    // A record's room: whole pages.
    size_t mStride;
    size_t mLargestRegionRecords;
    int mDescriptor = -1;
    bool mHasFailed = false;
    size_t mFileBytes = 0;
    std::vector<SRegion> mRegions;
    // Records of the last region handed out from its start, released ones aside.
    size_t mLastRegionUsed = 0;
    std::vector<void*> mReleased;
};

}
