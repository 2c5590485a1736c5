#include "CSmallBlocks.h"

#include "CLargePages.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

namespace Host {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kLargestPooledSize = 0;
#else
constexpr size_t kLargestPooledSize = 512;
#endif
constexpr size_t kGranule = 16;
constexpr size_t kSizeCount = kLargestPooledSize / kGranule + 1;
constexpr size_t kRegionSize = 16 * CLargePages::kPageSize;
// Free blocks move between a thread and the others this many at a time.
constexpr uint32_t kChainLength = 256;

struct SFreeBlock {
    SFreeBlock* mNext;
};

// No block is empty: each has room for the link of a free block.
bool sIsPooled(size_t size)
{
    return (size > 0) && (size <= kLargestPooledSize);
}

size_t sGetBlockSize(size_t size)
{
    return (size + kGranule - 1) & ~(kGranule - 1);
}

// Chains of free blocks of each size that no thread holds. A database read on all cores and emptied on one frees
// its blocks into one thread's pool; they come back here, for the threads of the next read.
class CDepot {
public:
    void give(size_t sizeIndex, SFreeBlock* chain)
    {
        std::lock_guard<std::mutex> lock(mLock);
        mChains[sizeIndex].push_back(chain);
    }
    SFreeBlock* take(size_t sizeIndex)
    {
        std::lock_guard<std::mutex> lock(mLock);
        std::vector<SFreeBlock*>& chains = mChains[sizeIndex];
        if (chains.empty())
            return nullptr;
        SFreeBlock* chain = chains.back();
        chains.pop_back();
        return chain;
    }

private:
    std::mutex mLock;
    std::array<std::vector<SFreeBlock*>, kSizeCount> mChains;
};

// Never destroyed: blocks are freed until the very end of the program.
CDepot& sDepot()
{
    static CDepot* sDepot = new CDepot;
    return *sDepot;
}

// The blocks of one thread at a time, so that taking and freeing one needs no lock: free blocks of each multiple
// of kGranule, and the rest of a region to carve new ones from. A block freed goes to the pool of the thread that
// frees it; past two chains of one size, a chain goes to the depot.
class CBlockPool {
public:
    void* allocate(size_t blockSize)
    {
        size_t sizeIndex = blockSize / kGranule;
        SFreeBlock*& free = mFree[sizeIndex];
        if ((free == nullptr) && ((free = sDepot().take(sizeIndex)) != nullptr))
            mFreeCount[sizeIndex] = kChainLength;
        void* block = free;
        if (block != nullptr) {
            free = free->mNext;
            mFreeCount[sizeIndex]--;
        } else {
            if ((size_t) (mEnd - mNext) < blockSize)
                addRegion();
            block = mNext;
            mNext += blockSize;
        }
        count((ptrdiff_t) blockSize);

        return block;
    }
    void deallocate(void* block, size_t blockSize)
    {
        size_t sizeIndex = blockSize / kGranule;
        SFreeBlock*& free = mFree[sizeIndex];
        free = new (block) SFreeBlock{free};
        if (++mFreeCount[sizeIndex] == 2 * kChainLength)
            giveChain(sizeIndex);
        count(-(ptrdiff_t) blockSize);
    }

    // Read by any thread while the pool's own changes it: negative where the pool took back more than it gave.
    ptrdiff_t getByteCount() const { return mByteCount.load(std::memory_order_relaxed); }

private:
    void count(ptrdiff_t change) { mByteCount.store(getByteCount() + change, std::memory_order_relaxed); }
    // What is left of the current region goes unused: less than one largest block.
    void addRegion()
    {
        mNext = static_cast<char*>(CLargePages::map(kRegionSize));
        mEnd = mNext + kRegionSize;
    }
    // The first kChainLength free blocks of the size, cut from the rest.
    void giveChain(size_t sizeIndex)
    {
        SFreeBlock* chain = mFree[sizeIndex];
        SFreeBlock* last = chain;
        for (uint32_t i = 1; i < kChainLength; i++)
            last = last->mNext;
        mFree[sizeIndex] = last->mNext;
        last->mNext = nullptr;
        mFreeCount[sizeIndex] -= kChainLength;
        sDepot().give(sizeIndex, chain);
    }

    std::array<SFreeBlock*, kSizeCount> mFree = {};
    std::array<uint32_t, kSizeCount> mFreeCount = {};
    char* mNext = nullptr;
    char* mEnd = nullptr;
    std::atomic<ptrdiff_t> mByteCount = 0;
};

// Every pool made, and those no thread holds; a thread takes one at its first block and gives it back as it ends.
struct SPools {
    std::mutex mLock;
    std::vector<CBlockPool*> mAll;
    std::vector<CBlockPool*> mIdle;
};

SPools& sPools()
{
    static SPools* sPools = new SPools;
    return *sPools;
}

thread_local CBlockPool* tPool = nullptr;
thread_local bool tHasGivenBackPool = false;

struct SPoolReturn {
    ~SPoolReturn()
    {
        SPools& pools = sPools();
        std::lock_guard<std::mutex> lock(pools.mLock);
        pools.mIdle.push_back(tPool);
        tPool = nullptr;
        tHasGivenBackPool = true;
    }
};

CBlockPool& sPool()
{
    if (tPool != nullptr)
        return *tPool;

    SPools& pools = sPools();
    {
        std::lock_guard<std::mutex> lock(pools.mLock);
        if (pools.mIdle.empty()) {
            pools.mAll.push_back(new CBlockPool);
            pools.mIdle.push_back(pools.mAll.back());
        }
        tPool = pools.mIdle.back();
        pools.mIdle.pop_back();
    }
    // A block freed after the thread gave its pool back (by what its ending destroys later) takes a pool for good.
    if (!tHasGivenBackPool) {
        thread_local SPoolReturn tReturn;
        (void) tReturn;
    }

    return *tPool;
}

} // namespace

void* CSmallBlocks::allocate(size_t size)
{
    return sIsPooled(size) ? sPool().allocate(sGetBlockSize(size)) : ::operator new(size);
}

void CSmallBlocks::deallocate(void* block, size_t size)
{
    if (sIsPooled(size))
        sPool().deallocate(block, sGetBlockSize(size));
    else
        ::operator delete(block);
}

size_t CSmallBlocks::getBlockByteCount()
{
    SPools& pools = sPools();
    std::lock_guard<std::mutex> lock(pools.mLock);
    ptrdiff_t count = 0;
    for (const CBlockPool* pool : pools.mAll)
        count += pool->getByteCount();
    return (size_t) count;
}

}
