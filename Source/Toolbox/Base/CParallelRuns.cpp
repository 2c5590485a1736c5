#include "CParallelRuns.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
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

// The helper threads, kept for the process and parked between runs: a sort of a few hundred thousand names asks
// for a dozen runs, and making and ending seven threads for each would cost about as much as their work. One caller
// at a time has them; another, or a body that runs in parallel itself, makes threads of its own as before.
class CHelpers {
public:
    static CHelpers& get()
    {
        static CHelpers& sHelpers = *new CHelpers;
        return sHelpers;
    }

    // A flag, not a mutex: the body of the holder's own runs may ask again.
    bool tryAcquire() { return !mBusy.exchange(true, std::memory_order_acquire); }
    void release() { mBusy.store(false, std::memory_order_release); }

    // Up to count helpers join the body while the caller does it too; returns once the caller is done and every
    // helper that joined has left. Helpers that had not woken by then do not join: every run is taken.
    void work(UInt64 count, const std::function<void()>& body)
    {
        while ((mThreadCount < count) && addThread()) {}
        std::unique_lock<std::mutex> lock(mLock);
        mWork = &body;
        mWanted = std::min(count, mThreadCount);
        lock.unlock();
        mWake.notify_all();
        body();
        lock.lock();
        mWanted = 0;
        mDone.wait(lock, [this] { return mWorking == 0; });
        mWork = nullptr;
    }

private:
    bool addThread()
    {
        try {
            std::thread(&CHelpers::serve, this).detach();
            mThreadCount++;
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }

    void serve()
    {
        std::unique_lock<std::mutex> lock(mLock);
        for (;;) {
            mWake.wait(lock, [this] { return mWanted > 0; });
            mWanted--;
            mWorking++;
            const std::function<void()>& body = *mWork;
            lock.unlock();
            body();
            lock.lock();
            if (--mWorking == 0)
                mDone.notify_one();
        }
    }

    std::atomic<bool> mBusy = false;
    // The helpers made so far, counted by the holder.
    UInt64 mThreadCount = 0;
    // The rest is guarded by mLock.
    std::mutex mLock;
    std::condition_variable mWake;
    std::condition_variable mDone;
    const std::function<void()>* mWork = nullptr;
    UInt64 mWanted = 0;
    UInt64 mWorking = 0;
};

// The body on as many threads made for it, and the caller.
void sWorkOnNewThreads(UInt64 count, const std::function<void()>& body)
{
    std::vector<std::thread> helpers;
    try {
        for (UInt64 i = 0; i < count; i++)
            helpers.emplace_back(body);
    } catch (const std::system_error&) {
        // The threads made so far, and the caller, take every run.
    }
    body();
    for (std::thread& helper : helpers)
        helper.join();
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
    CHelpers& kept = CHelpers::get();
    if ((helperCount > 0) && kept.tryAcquire()) {
        kept.work(helperCount, work);
        kept.release();
    } else
        sWorkOnNewThreads(helperCount, work);
    if (failure)
        std::rethrow_exception(failure);
}
