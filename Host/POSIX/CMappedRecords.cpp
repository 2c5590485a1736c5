/*
 * Hands out page-aligned records from regions of one unlinked file. A request takes the most
 * recently released record first, then the next unused one of the last region, and adds a region
 * when that is full. A failure to grow is remembered, yet released records can still be handed
 * out.
 */
#include "CMappedRecords.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace Host {

CMappedRecords::CMappedRecords(std::string folderPath, size_t recordBytes, size_t largestRegionBytes) :
        mFolderPath(std::move(folderPath)), mRecordBytes(recordBytes)
{
    auto page = (size_t) ::sysconf(_SC_PAGESIZE);
    // Whole pages also keep each region's file offset page aligned, as mmap requires. With
    // 4096-byte pages a 5000-byte record takes 8192.
    mStride = (std::max<size_t>(recordBytes, 1) + page - 1) / page * page;
    mLargestRegionRecords = std::max<size_t>(largestRegionBytes / mStride, 1);
}

CMappedRecords::~CMappedRecords()
{
    for (const SRegion& region : mRegions)
        ::munmap(region.mStart, region.mRecordCount * mStride);
    if (mDescriptor >= 0)
        ::close(mDescriptor);
}

void* CMappedRecords::allocate()
{
    if (!mReleased.empty()) {
        void* record = mReleased.back();
        mReleased.pop_back();
        return record;
    }
    if ((mRegions.empty() || (mLastRegionUsed == mRegions.back().mRecordCount)) && !addRegion())
        return nullptr;

    return mRegions.back().mStart + (mLastRegionUsed++ * mStride);
}

void CMappedRecords::release(void* record)
{
    mReleased.push_back(record);
}

bool CMappedRecords::addRegion()
{
    if ((mDescriptor < 0) && !mHasFailed) {
        std::string path = mFolderPath + "/.records-XXXXXX";
        mDescriptor = ::mkostemp(path.data(), O_CLOEXEC);
        if (mDescriptor >= 0)
            ::unlink(path.c_str());
    }
    mHasFailed = mHasFailed || (mDescriptor < 0);
    if (mHasFailed)
        return false;

    // With a stride of 8192 the regions hold 128 records, then 256, 512 and so on, up to 4096 for
    // the default largest region.
    size_t count = mRegions.empty() ? std::max<size_t>(kFirstRegionBytes / mStride, 1) :
            2 * mRegions.back().mRecordCount;
    count = std::min(count, mLargestRegionRecords);
    size_t bytes = count * mStride;
    void* mapped = MAP_FAILED;
    if (::posix_fallocate(mDescriptor, (off_t) mFileBytes, (off_t) bytes) == 0)
        mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, mDescriptor, (off_t) mFileBytes);
    mHasFailed = mapped == MAP_FAILED;
    if (mHasFailed)
        return false;
    mRegions.push_back({static_cast<char*>(mapped), count});
    mFileBytes += bytes;
    // Starting again at 0 loses no record, because a region is added when the one before is used
    // up.
    mLastRegionUsed = 0;
    return true;
}

}
