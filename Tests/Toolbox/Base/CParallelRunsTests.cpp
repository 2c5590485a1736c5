#include "CParallelRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

// Every index is done once, in runs of the given length that start at its multiples, whatever the split across
// threads; a short last run and a range of one run, which the caller does alone, included.
TEST(CParallelRunsTests, EveryIndexOnceInWholeRuns)
{
    struct SCase {
        UInt64 mCount;
        UInt64 mRunLength;
    };
    for (SCase testCase : {SCase{0, 16}, SCase{1, 16}, SCase{16, 16}, SCase{17, 16}, SCase{100000, 64},
                           SCase{100001, 1000}, SCase{5, 0}}) {
        std::vector<std::atomic<UInt32>> done(testCase.mCount);
        std::mutex lock;
        std::set<std::pair<UInt64, UInt64>> runs;
        std::set<std::thread::id> threads;
        CParallelRuns::run(testCase.mCount, testCase.mRunLength, [&](UInt64 start, UInt64 end) {
            for (UInt64 i = start; i < end; i++)
                done[i]++;
            std::lock_guard<std::mutex> guard(lock);
            runs.emplace(start, end);
            threads.insert(std::this_thread::get_id());
        });

        UInt64 runLength = std::max<UInt64>(testCase.mRunLength, 1);
        for (UInt64 i = 0; i < testCase.mCount; i++)
            ASSERT_EQ(done[i], 1u) << testCase.mCount << " at " << i;
        EXPECT_EQ(runs.size(), (testCase.mCount + runLength - 1) / runLength) << testCase.mCount;
        for (auto [start, end] : runs)
            EXPECT_TRUE((start % runLength == 0) && ((end - start == runLength) || (end == testCase.mCount)))
                    << start << ".." << end;
        if (runs.size() == 1) {
            EXPECT_EQ(*threads.begin(), std::this_thread::get_id());
        }
    }
}

// A failing run stops the others from taking more, and its exception reaches the caller once all have stopped.
TEST(CParallelRunsTests, TheFirstFailureIsThrownToTheCaller)
{
    std::atomic<UInt64> doneRuns = 0;
    EXPECT_THROW(CParallelRuns::run(1000000, 10, [&](UInt64 start, UInt64) {
        if (start == 50)
            throw std::runtime_error("bad run");
        doneRuns++;
    }), std::runtime_error);
    UInt64 doneOnReturn = doneRuns;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(doneRuns.load(), doneOnReturn);
    EXPECT_LT(doneOnReturn, 100000u);
}

// The kept helpers serve one caller at a time: callers on several threads at once, and runs whose bodies run in
// parallel themselves, each still do every index once, again and again.
TEST(CParallelRunsThreadsTests, CallersAtOnceAndNestedRunsDoEveryIndexOnce)
{
    auto calls = [](UInt64 count) {
        for (int call = 0; call < 10; call++) {
            std::vector<std::atomic<UInt32>> done(count);
            CParallelRuns::run(count, 64, [&](UInt64 start, UInt64 end) {
                CParallelRuns::run(end - start, 16, [&](UInt64 innerStart, UInt64 innerEnd) {
                    for (UInt64 i = start + innerStart; i < start + innerEnd; i++)
                        done[i]++;
                });
            });
            for (UInt64 i = 0; i < done.size(); i++)
                ASSERT_EQ(done[i], 1u) << count << " at " << i;
        }
    };
    std::thread first(calls, 3000), second(calls, 5000);
    calls(7000);
    first.join();
    second.join();
}
