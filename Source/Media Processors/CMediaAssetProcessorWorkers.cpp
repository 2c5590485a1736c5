#include "CMediaAssetProcessorWorkers.h"

#include "CLogServices.h"
#include "CMPU.h"
#include "CMediaFileWritingStop.h"
#include "CPreferences.h"
#include "CString.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const SUInt32Pref kMaxThreadsPref("processorMaxThreads", 0);
constexpr int kWorkerNiceness = 5;

std::atomic<CMediaAssetProcessorWorkers::FBlockHook> sBlockHook{nullptr};

// The cores this process may run on, which a machine shared with others narrows.
UInt32 sGetCoreCount()
{
    cpu_set_t cores;
    if (::sched_getaffinity(0, sizeof(cores), &cores) == 0)
        return (UInt32) CPU_COUNT(&cores);
    return std::max(std::thread::hardware_concurrency(), 1u);
}

void sKeepReport(CLogServices::EReportKind kind, const CString& text, void* work)
{
    static_cast<SProcessorWork*>(work)->mReports.push_back(SProcessorWork::SReport{kind, text});
}

} // namespace

SProcessorWork::SProcessorWork(UInt32 index, FSetup setup, FBlock block, FEnd end)
        : mIndex(index), mSetup(std::move(setup)), mBlock(std::move(block)), mEnd(std::move(end))
{
}

void SProcessorWork::makeReports()
{
    std::vector<SReport> reports;
    reports.swap(mReports);
    for (const SReport& report : reports)
        CLogServices::report(report.mKind, report.mText);
}

struct CMediaAssetProcessorWorkersInternals {
    // One unit from the queue to its end; false when the worker is to quit.
    bool runNext(std::unique_lock<std::mutex>& lock)
    {
        mWake.wait(lock, [this] { return mShouldQuit || !mQueue.empty(); });
        if (mShouldQuit)
            return false;
        std::shared_ptr<SProcessorWork> work = mQueue.front();
        mQueue.pop_front();
        mRunning++;
        lock.unlock();
        // A failed set-up's end is part of what the main loop reports for it.
        CLogServices::setCaptureOnThisThread(sKeepReport, work.get());
        SError result = setUp(*work);
        if (result == kNoError) {
            CLogServices::setCaptureOnThisThread(nullptr, nullptr);
            result = run(*work);
        }
        work->mEnd(result);
        CLogServices::setCaptureOnThisThread(nullptr, nullptr);
        work->mResult = result;
        work->mIsDone.store(true, std::memory_order_release);
        lock.lock();
        mRunning--;
        mEnded.notify_all();
        return true;
    }

    SError setUp(SProcessorWork& work)
    {
        if (!waitWhilePaused())
            return kProcessorCancelledError;
        SError error = kNoError;
        if (work.mSetup) {
            // Set-ups take turns, as when the main loop made every pipeline: making one copies format tables and
            // fills in the codecs' form answers, which all pipelines of the process share.
            std::lock_guard<std::mutex> turn(mSetupMutex);
            error = work.mSetup();
        }
        if (error == kNoError)
            work.mIsSetUp.store(true, std::memory_order_release);
        return error;
    }

    SError run(SProcessorWork& work)
    {
        for (;;) {
            if (!waitWhilePaused())
                return kProcessorCancelledError;
            if (FBlockHook hook = sBlockHook.load())
                hook(work.mIndex, mIsCancelled);
            SMPUReadInfo info;
            SError error = work.mBlock(info);
            work.mSeconds.store(work.mSeconds.load(std::memory_order_relaxed) + info.mTime.getSecondCount(),
                                std::memory_order_relaxed);
            if (error != kNoError)
                return error;
        }
    }

    // False when cancelled.
    bool waitWhilePaused()
    {
        if (!mIsPaused.load(std::memory_order_acquire))
            return !mIsCancelled.load(std::memory_order_acquire);
        std::unique_lock<std::mutex> lock(mMutex);
        mWake.wait(lock, [this] { return !mIsPaused.load() || mIsCancelled.load(); });
        return !mIsCancelled.load(std::memory_order_acquire);
    }

    void addThread()
    {
        try {
            mThreads.emplace_back([this] {
                pthread_setname_np(pthread_self(), "Media Asset Pro");
                // Below the main loop, which must take its pass at once however busy the cores are.
                (void) ::setpriority(PRIO_PROCESS, (id_t) ::gettid(), kWorkerNiceness);
                CLogServices::setLogOnlyOnThisThread(true);
                CMediaFileWritingStop::setOnThisThread(sIsCancelled, this);
                std::unique_lock<std::mutex> lock(mMutex);
                while (runNext(lock)) {
                }
            });
        } catch (const std::system_error&) {
            // The threads made so far take every unit.
        }
    }

    // A writer's finishing (an MP4's copy of its audio) asks this between its pieces: a cancel must not wait for it.
    static bool sIsCancelled(void* userData)
    {
        auto& internals = *static_cast<CMediaAssetProcessorWorkersInternals*>(userData);
        return internals.mIsCancelled.load(std::memory_order_acquire);
    }

    using FBlockHook = CMediaAssetProcessorWorkers::FBlockHook;

    std::mutex mMutex;
    std::mutex mSetupMutex;
    std::condition_variable mWake;
    std::condition_variable mEnded;
    std::deque<std::shared_ptr<SProcessorWork>> mQueue;
    std::vector<std::thread> mThreads;
    std::atomic<bool> mIsCancelled{false};
    std::atomic<bool> mIsPaused{false};
    bool mShouldQuit = false;
    UInt32 mRunning = 0;
    UInt32 mThreadCount = 1;
};

CMediaAssetProcessorWorkers::CMediaAssetProcessorWorkers() : mInternals(new CMediaAssetProcessorWorkersInternals)
{
}

CMediaAssetProcessorWorkers::~CMediaAssetProcessorWorkers()
{
    cancel();
    {
        std::lock_guard<std::mutex> lock(mInternals->mMutex);
        mInternals->mShouldQuit = true;
    }
    mInternals->mWake.notify_all();
    for (std::thread& thread : mInternals->mThreads)
        thread.join();
    delete mInternals;
}

UInt32 CMediaAssetProcessorWorkers::getPreferredThreadCount()
{
    UInt32 count = CPreferences::getUInt32(kMaxThreadsPref, CString::mEmpty);
    return (count == 0) ? sGetCoreCount() : count;
}

void CMediaAssetProcessorWorkers::setBlockHook(FBlockHook hook)
{
    sBlockHook.store(hook);
}

void CMediaAssetProcessorWorkers::begin(UInt32 threadCount)
{
    std::lock_guard<std::mutex> lock(mInternals->mMutex);
    mInternals->mIsCancelled.store(false);
    mInternals->mIsPaused.store(false);
    mInternals->mThreadCount = std::max<UInt32>(threadCount, 1);
}

UInt32 CMediaAssetProcessorWorkers::getThreadCount() const
{
    return mInternals->mThreadCount;
}

void CMediaAssetProcessorWorkers::add(const std::shared_ptr<SProcessorWork>& work)
{
    std::lock_guard<std::mutex> lock(mInternals->mMutex);
    mInternals->mQueue.push_back(work);
    // A new thread only when every one made is busy.
    if ((mInternals->mThreads.size() < mInternals->mThreadCount) &&
            (mInternals->mRunning + mInternals->mQueue.size() > mInternals->mThreads.size()))
        mInternals->addThread();
    mInternals->mWake.notify_one();
}

void CMediaAssetProcessorWorkers::setPaused(bool paused)
{
    if (mInternals->mIsPaused.load() == paused)
        return;
    {
        std::lock_guard<std::mutex> lock(mInternals->mMutex);
        mInternals->mIsPaused.store(paused);
    }
    mInternals->mWake.notify_all();
}

void CMediaAssetProcessorWorkers::cancel()
{
    std::unique_lock<std::mutex> lock(mInternals->mMutex);
    mInternals->mIsCancelled.store(true);
    mInternals->mWake.notify_all();
    // Units still queued end on a worker too, without a block.
    mInternals->mEnded.wait(lock, [this] { return mInternals->mQueue.empty() && (mInternals->mRunning == 0); });
}
