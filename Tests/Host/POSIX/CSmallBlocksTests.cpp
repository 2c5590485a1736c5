#include "CSmallBlocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

using namespace Host;

// Blocks of every size, empty, short and long, live at once: none overlaps another, and each keeps what was
// written into it until it is freed; sizes freed and asked for again come back whole.
TEST(CSmallBlocksTests, BlocksOfEverySizeKeepTheirBytes)
{
    for (int round = 0; round < 2; round++) {
        std::vector<std::pair<uint8_t*, size_t>> blocks;
        for (size_t size = 0; size <= 1100; size++)
            for (int copy = 0; copy < 3; copy++) {
                auto* block = static_cast<uint8_t*>(CSmallBlocks::allocate(size));
                ASSERT_EQ((uintptr_t) block % 16, 0u) << size;
                std::memset(block, (int) (blocks.size() & 0xFF), size);
                blocks.emplace_back(block, size);
            }
        for (size_t i = 0; i < blocks.size(); i++) {
            for (size_t at = 0; at < blocks[i].second; at++)
                ASSERT_EQ(blocks[i].first[at], (uint8_t) (i & 0xFF)) << blocks[i].second;
            CSmallBlocks::deallocate(blocks[i].first, blocks[i].second);
        }
    }
}

// Blocks are taken on one thread and freed on another, as a database's objects are when it is read on all cores
// and emptied on one: every block keeps its bytes whatever thread took it, and blocks freed on a thread are taken
// again there while others are still being taken.
TEST(CSmallBlocksTests, BlocksTakenAndFreedOnDifferentThreads)
{
    constexpr int kThreads = 8, kBlocks = 20000;
    struct SBlock {
        uint8_t* mBytes;
        size_t mSize;
    };
    std::vector<std::vector<SBlock>> taken(kThreads);
    auto sizeOf = [](int i) { return (size_t) (8 + (i * 37) % 500); };
    auto fill = [](int thread, int i) { return (uint8_t) (thread * 31 + i); };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kBlocks; i++) {
                SBlock block = {static_cast<uint8_t*>(CSmallBlocks::allocate(sizeOf(i))), sizeOf(i)};
                std::memset(block.mBytes, fill(t, i), block.mSize);
                taken[t].push_back(block);
                if (i % 3 == 0) {
                    CSmallBlocks::deallocate(block.mBytes, block.mSize);
                    taken[t].back().mBytes = nullptr;
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    threads.clear();

    std::atomic<int> wrong = 0;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([&, t] {
            int owner = (t + 1) % kThreads;
            for (int i = 0; i < kBlocks; i++) {
                SBlock block = taken[owner][i];
                if (block.mBytes == nullptr)
                    continue;
                int wrongBytes = 0;
                for (size_t at = 0; at < block.mSize; at++)
                    wrongBytes += (block.mBytes[at] != fill(owner, i)) ? 1 : 0;
                wrong += wrongBytes;
                CSmallBlocks::deallocate(block.mBytes, block.mSize);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A database read on all cores and emptied on one leaves its blocks in that one thread's pool: they must serve
// the threads of the next read, not wait there while those carve fresh memory.
TEST(CSmallBlocksTests, BlocksFreedOnOneThreadServeTheNext)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "every block is a heap block of its own under the address sanitizer";
#endif
    constexpr size_t kBlocks = 10000, kSize = 48;
    std::vector<void*> taken;
    std::thread([&] {
        for (size_t i = 0; i < kBlocks; i++)
            taken.push_back(CSmallBlocks::allocate(kSize));
    }).join();
    std::set<void*> freed(taken.begin(), taken.end());
    for (void* block : taken)
        CSmallBlocks::deallocate(block, kSize);

    size_t reused = 0;
    std::thread([&] {
        std::vector<void*> again;
        for (size_t i = 0; i < kBlocks; i++)
            again.push_back(CSmallBlocks::allocate(kSize));
        for (void* block : again) {
            reused += freed.count(block);
            CSmallBlocks::deallocate(block, kSize);
        }
    }).join();
    // The freeing thread keeps fewer than two chains of 256.
    EXPECT_GE(reused, kBlocks - 512);
}
