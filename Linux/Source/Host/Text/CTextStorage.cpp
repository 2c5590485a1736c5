#include "CTextStorage.h"

#include "CLargePages.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>

namespace Host {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kLargestPooledSize = 0;
#else
constexpr size_t kLargestPooledSize = 256;
#endif
constexpr size_t kGranule = 16;
constexpr size_t kRegionSize = 16 * CLargePages::kPageSize;

// Blocks of each multiple of kGranule, one lock for all its sizes: a text is made or freed in a few dozen nanoseconds, far
// less than what the texts' users do with them.
class CTextPool {
public:
    void* allocate(size_t size)
    {
        size_t blockSize = getBlockSize(size);
        std::lock_guard<std::mutex> lock(mLock);
        void*& free = mFree[blockSize / kGranule];
        void* block = free;
        if (block != nullptr) {
            free = *static_cast<void**>(block);
        } else {
            if ((size_t) (mEnd - mNext) < blockSize)
                addRegion();
            block = mNext;
            mNext += blockSize;
        }
        mByteCount += (ptrdiff_t) blockSize;

        return block;
    }
    void deallocate(void* block, size_t size)
    {
        size_t blockSize = getBlockSize(size);
        std::lock_guard<std::mutex> lock(mLock);
        void*& free = mFree[blockSize / kGranule];
        mByteCount -= (ptrdiff_t) blockSize;
        *static_cast<void**>(block) = free;
        free = block;
    }

    // Negative where the pool took back more than it gave: a block goes back to the pool of the thread freeing it.
    ptrdiff_t getByteCount()
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mByteCount;
    }

private:
    static size_t getBlockSize(size_t size) { return (size + kGranule - 1) & ~(kGranule - 1); }

    // What is left of the current region goes unused: less than one largest block.
    void addRegion()
    {
        mNext = static_cast<char*>(CLargePages::map(kRegionSize));
        mEnd = mNext + kRegionSize;
    }

    std::mutex mLock;
    std::array<void*, kLargestPooledSize / kGranule + 1> mFree = {};
    char* mNext = nullptr;
    char* mEnd = nullptr;
    ptrdiff_t mByteCount = 0;
};

// Threads that make texts side by side (a database read on all cores) would queue on one lock: each thread takes
// the pool of its turn, and a block freed goes to the pool of the thread that frees it.
constexpr size_t kPoolCount = 8;

// Never destroyed: texts are freed until the very end of the program.
CTextPool* sPools()
{
    static CTextPool* sPools = new CTextPool[kPoolCount];
    return sPools;
}

CTextPool& sPool()
{
    static std::atomic<size_t> sNextPool = 0;
    thread_local CTextPool& tPool = sPools()[sNextPool.fetch_add(1, std::memory_order_relaxed) % kPoolCount];
    return tPool;
}

} // namespace

void* CTextStorage::allocate(size_t size)
{
    return (size <= kLargestPooledSize) ? sPool().allocate(size) : ::operator new(size);
}

void CTextStorage::deallocate(void* block, size_t size)
{
    if (size <= kLargestPooledSize)
        sPool().deallocate(block, size);
    else
        ::operator delete(block);
}

size_t CTextStorage::getBlockByteCount()
{
    ptrdiff_t count = 0;
    for (size_t i = 0; i < kPoolCount; i++)
        count += sPools()[i].getByteCount();
    return (size_t) count;
}

}
