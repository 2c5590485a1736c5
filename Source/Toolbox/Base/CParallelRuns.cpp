#include "CParallelRuns.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <sched.h>

namespace {

constexpr UInt64 kMostThreads = 8;

// The cores this process may run on, which a machine shared with others (or a measure of one core) narrows.
UInt64 sGetCoreCount()
{
    cpu_set_t cores;
    if (::sched_getaffinity(0, sizeof(cores), &cores) == 0)
        return (UInt64) CPU_COUNT(&cores);
    return std::thread::hardware_concurrency();
}

} // namespace

void CParallelRuns::run(UInt64 count, UInt64 runLength, const Body& body)
{
    runLength = std::max<UInt64>(runLength, 1);
    UInt64 runCount = (count + runLength - 1) / runLength;
    std::atomic<UInt64> nextRun = 0;
    std::atomic<bool> failed = false;
    std::exception_ptr failure;
    std::mutex failureLock;
    auto work = [&] {
        try {
            for (UInt64 run; !failed.load(std::memory_order_relaxed) && ((run = nextRun.fetch_add(1)) < runCount);)
                body(run * runLength, std::min(count, (run + 1) * runLength));
        } catch (...) {
            std::lock_guard<std::mutex> lock(failureLock);
            if (!failure)
                failure = std::current_exception();
            failed = true;
        }
    };

    UInt64 threadCount = std::clamp<UInt64>(sGetCoreCount(), 1, kMostThreads);
    UInt64 helperCount = std::min(threadCount, runCount) - ((runCount > 0) ? 1 : 0);
    std::vector<std::thread> helpers;
    try {
        for (UInt64 i = 0; i < helperCount; i++)
            helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // The threads made so far, and the caller, take every run.
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
    if (failure)
        std::rethrow_exception(failure);
}
