#include "CRunLoopInternals.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <semaphore>
#include <utility>
#include <vector>

namespace Host {

struct CRunLoopTimerInternals {
    CRunLoopTimerInternals(CRunLoopInternals& loop, CRunLoopTimer& timer, double interval, CRunLoopTimer::Proc proc,
            void* userData) :
            mLoop(loop), mTimer(timer), mProc(proc), mUserData(userData), mInterval(interval),
            mRepeats((interval >= 0.0) && (interval < std::numeric_limits<double>::infinity())) {}

    bool isFiring() const { return mDestroyedFlag != nullptr; }

    CRunLoopInternals& mLoop;
    CRunLoopTimer& mTimer;
    CRunLoopTimer::Proc mProc;
    void* mUserData;
    double mInterval;
    bool mRepeats;      // worked out once, as the interval never changes: every fire asks
    SRunLoopTimerKey mKey{};
    bool mIsScheduled = false;
    // While scheduled: the list of its fire time and the neighbours in it.
    SSchedule::iterator mSlot;
    CRunLoopTimerInternals* mPrevious = nullptr;
    CRunLoopTimerInternals* mNext = nullptr;
    bool* mDestroyedFlag = nullptr;     // while the procedure runs: the firing pass's flag, raised when the timer goes
};

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Not a number while the clock runs on its own.
constinit std::atomic<double> sSetTime(std::numeric_limits<double>::quiet_NaN());

constinit std::atomic<CRunLoop*> sMainLoop(nullptr);
constinit std::atomic<CRunLoop*> sMainStandIn(nullptr);

// Every live loop, so that setting the clock can wake them all. Never destroyed: loops may outlive static storage.
struct SLoopRegistry {
    std::mutex mLock;
    std::vector<CRunLoopInternals*> mLoops;
};

SLoopRegistry& sRegistry()
{
    static SLoopRegistry& sLoopRegistry = *new SLoopRegistry;

    return sLoopRegistry;
}

// Cached per thread. A forked child's one thread is another thread than the one it was forked from: it takes its
// own id, and the loops of the thread it was forked from become its loops.
thread_local pid_t tThreadID = 0;

void sForkPrepare()
{
    sRegistry().mLock.lock();
}

void sForkParent()
{
    sRegistry().mLock.unlock();
}

void sForkChild()
{
    pid_t parentThreadID = tThreadID;
    tThreadID = gettid();
    for (CRunLoopInternals* loop : sRegistry().mLoops) {
        if ((parentThreadID != 0) && (loop->mThreadID == parentThreadID))
            loop->mThreadID = tThreadID;
    }
    sRegistry().mLock.unlock();
}

pid_t sCurrentThreadID()
{
    if (tThreadID == 0) {
        static const int sForkHandlers = pthread_atfork(sForkPrepare, sForkParent, sForkChild);
        (void) sForkHandlers;
        tThreadID = gettid();
    }

    return tThreadID;
}

void sRequireLoopThread(const CRunLoopInternals& loop)
{
    if (sCurrentThreadID() != loop.mThreadID)
        CRunLoopInternals::fail("a run loop or timer was used off the loop's thread");
}

std::mutex& sMainLock()
{
    static std::mutex& sLock = *new std::mutex;

    return sLock;
}

struct SWaitingCall {
    CRunLoop::ResultProc mProc;
    void* mUserData;
    void* mResult = nullptr;
    std::binary_semaphore mDone{0};
};

void sRunWaitingCall(void* userData)
{
    SWaitingCall& call = *static_cast<SWaitingCall*>(userData);
    call.mResult = call.mProc(call.mUserData);
    call.mDone.release();
}

// The timer's list emptied: out of the map, kept for the next time that comes.
void sRemoveSlot(CRunLoopTimerInternals& timer)
{
    CRunLoopInternals& loop = timer.mLoop;
    if (timer.mSlot == loop.mLatestSlot)
        loop.mLatestSlot = (timer.mSlot == loop.mSchedule.begin()) ? loop.mSchedule.end() : std::prev(timer.mSlot);
    loop.mSpareSlot = loop.mSchedule.extract(timer.mSlot);
}

// Inline: every re-arming unlinks, and most lists stay.
inline void sUnlink(CRunLoopTimerInternals& timer)
{
    SRunLoopTimerList& list = timer.mSlot->second;
    (timer.mPrevious != nullptr ? timer.mPrevious->mNext : list.mFirst) = timer.mNext;
    (timer.mNext != nullptr ? timer.mNext->mPrevious : list.mLast) = timer.mPrevious;
    if (list.mFirst == nullptr)
        sRemoveSlot(timer);
}

SSchedule::iterator sMakeSlot(CRunLoopInternals& loop, SSchedule::iterator hint, double fireTime)
{
    if (loop.mSpareSlot.empty())
        return loop.mSchedule.emplace_hint(hint, fireTime, SRunLoopTimerList());
    loop.mSpareSlot.key() = fireTime;

    return loop.mSchedule.insert(hint, std::move(loop.mSpareSlot));
}

void sAppend(CRunLoopTimerInternals& timer, double fireTime)
{
    // Mostly the latest time.
    CRunLoopInternals& loop = timer.mLoop;
    SSchedule& schedule = loop.mSchedule;
    SSchedule::iterator latest = loop.mLatestSlot;
    SSchedule::iterator slot;
    if ((latest != schedule.end()) && (latest->first == fireTime))
        slot = latest;
    else if ((latest == schedule.end()) || (latest->first < fireTime))
        slot = loop.mLatestSlot = sMakeSlot(loop, schedule.end(), fireTime);
    else {
        slot = schedule.lower_bound(fireTime);
        if ((slot == schedule.end()) || (slot->first != fireTime))
            slot = sMakeSlot(loop, slot, fireTime);
    }

    SRunLoopTimerList& list = slot->second;
    timer.mSlot = slot;
    timer.mPrevious = list.mLast;
    timer.mNext = nullptr;
    (list.mLast != nullptr ? list.mLast->mNext : list.mFirst) = &timer;
    list.mLast = &timer;
}

// A fire time of +infinity or not a number leaves the timer unarmed.
void sSetFireTime(CRunLoopTimerInternals& timer, double fireTime)
{
    bool arm = fireTime < kInfinity;
    if (timer.mIsScheduled)
        sUnlink(timer);
    if (arm) {
        timer.mKey = {fireTime, timer.mLoop.mNextSequence++};
        sAppend(timer, fireTime);
    }
    timer.mIsScheduled = arm;
}

void sFire(CRunLoopTimerInternals& timer)
{
    bool destroyed = false;
    timer.mDestroyedFlag = &destroyed;
    timer.mProc(timer.mTimer, timer.mUserData);
    if (!destroyed)
        timer.mDestroyedFlag = nullptr;
}

void sRunPosts(CRunLoopInternals& loop, uint64_t postLimit)
{
    // A nested pass may have taken some: the count, not the queue, says where this pass ends. Only this thread
    // takes posts, so it reads its own count without the lock.
    while (loop.mTakenCount < postLimit) {
        SRunLoopPost post;
        bool wakesNestedPass;
        {
            std::lock_guard lock(loop.mPostLock);
            post = loop.mPosts.front();
            loop.mPosts.pop_front();
            loop.mTakenCount++;
            // The posts this pass counted behind this one reach an event loop it runs.
            wakesNestedPass = loop.mWakesForNestedLoops && (loop.mTakenCount < postLimit) &&
                    !std::exchange(loop.mWakePending, true);
        }
        if (wakesNestedPass)
            loop.mBody->wake();
        post.mProc(post.mUserData);
    }
}

void sRunTimers(CRunLoopInternals& loop, double now, uint64_t sequenceLimit)
{
    if (loop.mDueTimers.size() <= loop.mPassDepth)
        loop.mDueTimers.emplace_back();
    // A deque: nested passes that add their lists leave this one where it is.
    std::vector<SRunLoopDueTimer>& due = loop.mDueTimers[loop.mPassDepth];
    for (const auto& [fireTime, list] : loop.mSchedule) {
        if (fireTime > now)
            break;
        for (CRunLoopTimerInternals* timer = list.mFirst; timer != nullptr; timer = timer->mNext)
            if ((timer->mKey.mSequence < sequenceLimit) && !timer->isFiring())
                due.push_back({timer, timer->mKey.mSequence});
    }

    loop.mPassDepth++;
    // One wake serves the pass: it stays pending until a nested event loop or the next turn takes it.
    bool isWakeRequested = false;
    for (const SRunLoopDueTimer& entry : due) {
        // Gone when an earlier procedure destroyed, moved or parked the timer, or a nested pass fired it.
        CRunLoopTimerInternals* timer = entry.mTimer;
        if ((timer == nullptr) || !timer->mIsScheduled || (timer->mKey.mSequence != entry.mSequence) ||
                timer->isFiring())
            continue;
        sSetFireTime(*timer, timer->mRepeats ? now + timer->mInterval : kInfinity);
        // As with posts: the timers due behind this one reach an event loop it runs.
        if (loop.mWakesForNestedLoops && !isWakeRequested && (&entry != &due.back())) {
            loop.requestWake();
            isWakeRequested = true;
        }
        sFire(*timer);
    }
    loop.mPassDepth--;
    due.clear();
}

// The due lists of the passes that run must not keep a destroyed timer.
void sForgetDue(CRunLoopTimerInternals& timer)
{
    CRunLoopInternals& loop = timer.mLoop;
    for (uint32_t depth = 0; depth < loop.mPassDepth; depth++)
        for (SRunLoopDueTimer& entry : loop.mDueTimers[depth])
            if (entry.mTimer == &timer)
                entry.mTimer = nullptr;
}

} // namespace

// CRunLoopInternals

CRunLoopInternals::CRunLoopInternals(CRunLoop::EBody body) :
        mThreadID(sCurrentThreadID()),
        mWakesForNestedLoops(body == CRunLoop::EBody::kQt),
        mBody((body == CRunLoop::EBody::kQt) ? CRunLoopBody::makeQt(*this) : CRunLoopBody::makePlain(*this)) {}

void CRunLoopInternals::runPass()
{
    uint64_t postLimit = mPostedCount.load(std::memory_order_acquire);
    uint64_t sequenceLimit = mNextSequence;
    double now = CRunLoop::getCurrentTime();

    sRunPosts(*this, postLimit);
    sRunTimers(*this, now, sequenceLimit);
}

double CRunLoopInternals::getNextFireTime() const
{
    for (const auto& [fireTime, list] : mSchedule)
        for (const CRunLoopTimerInternals* timer = list.mFirst; timer != nullptr; timer = timer->mNext)
            if (!timer->isFiring())
                return fireTime;

    return kInfinity;
}

bool CRunLoopInternals::takeQuitRequest()
{
    std::lock_guard lock(mPostLock);

    return std::exchange(mQuitRequested, false);
}

void CRunLoopInternals::requestWake()
{
    {
        std::lock_guard lock(mPostLock);
        if (std::exchange(mWakePending, true))
            return;
    }
    mBody->wake();
}

bool CRunLoopInternals::takeWake()
{
    std::lock_guard lock(mPostLock);

    return std::exchange(mWakePending, false);
}

bool CRunLoopInternals::isClockSet()
{
    return !std::isnan(sSetTime.load(std::memory_order_acquire));
}

void CRunLoopInternals::fail(const char* message)
{
    std::fprintf(stderr, "Run loop: %s\n", message);
    std::fflush(stderr);
    std::abort();
}

// CRunLoop

CRunLoop::CRunLoop(EBody body) : mInternals(new CRunLoopInternals(body))
{
    SLoopRegistry& registry = sRegistry();
    std::lock_guard lock(registry.mLock);
    registry.mLoops.push_back(mInternals);
}

CRunLoop::~CRunLoop()
{
    if (mInternals->mTimerCount != 0)
        CRunLoopInternals::fail("a run loop was destroyed before its timers");
    {
        SLoopRegistry& registry = sRegistry();
        std::lock_guard lock(registry.mLock);
        std::erase(registry.mLoops, mInternals);
    }
    delete mInternals;
}

CRunLoop& CRunLoop::getMain()
{
    CRunLoop* loop = sMainStandIn.load(std::memory_order_acquire);
    if (loop == nullptr)
        loop = sMainLoop.load(std::memory_order_acquire);

    return (loop != nullptr) ? *loop : getMain(EBody::kPlain, false);
}

void CRunLoop::setUpMain(EBody body)
{
    if (!isMainThread())
        CRunLoopInternals::fail("the main run loop was set up off the main thread");
    getMain(body, true);
}

CRunLoop& CRunLoop::getMain(EBody body, bool isChoice)
{
    std::lock_guard lock(sMainLock());
    CRunLoop* loop = sMainLoop.load(std::memory_order_acquire);
    if (loop != nullptr) {
        if (isChoice)
            CRunLoopInternals::fail("the main run loop was set up after its first use");
        return *loop;
    }

    // The first use may come from any thread; the loop belongs to the main thread all the same.
    loop = new CRunLoop(body);
    loop->mInternals->mThreadID = getpid();
    sMainLoop.store(loop, std::memory_order_release);

    return *loop;
}

void CRunLoop::setMainStandIn(CRunLoop* loop)
{
    if (!isMainThread() || ((loop != nullptr) && (loop->mInternals->mThreadID != getpid())))
        CRunLoopInternals::fail("a stand-in main loop was set off the main thread");
    sMainStandIn.store(loop, std::memory_order_release);
}

bool CRunLoop::isMainThread()
{
    return sCurrentThreadID() == getpid();
}

void CRunLoop::post(Proc proc, void* userData)
{
    bool wake;
    {
        std::lock_guard lock(mInternals->mPostLock);
        mInternals->mPosts.push_back({proc, userData});
        mInternals->mPostedCount++;
        wake = !std::exchange(mInternals->mWakePending, true);
    }
    if (wake)
        mInternals->mBody->wake();
}

void* CRunLoop::runAndWait(ResultProc proc, void* userData)
{
    if (sCurrentThreadID() == mInternals->mThreadID)
        return proc(userData);

    SWaitingCall call{proc, userData};
    post(sRunWaitingCall, &call);
    call.mDone.acquire();

    return call.mResult;
}

void CRunLoop::runOnePass()
{
    sRequireLoopThread(*mInternals);
    mInternals->runPass();
    mInternals->mBody->scheduleChanged();
}

bool CRunLoop::run(double untilTime)
{
    sRequireLoopThread(*mInternals);

    return mInternals->mBody->run(untilTime);
}

void CRunLoop::quit()
{
    {
        std::lock_guard lock(mInternals->mPostLock);
        mInternals->mQuitRequested = true;
    }
    mInternals->requestWake();
}

double CRunLoop::getCurrentTime()
{
    double time = sSetTime.load(std::memory_order_acquire);
    if (!std::isnan(time))
        return time;

    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void CRunLoop::setCurrentTime(double time)
{
    sSetTime.store(time, std::memory_order_release);

    SLoopRegistry& registry = sRegistry();
    std::lock_guard lock(registry.mLock);
    for (CRunLoopInternals* loop : registry.mLoops)
        loop->requestWake();
}

void CRunLoop::useMonotonicClock()
{
    sSetTime.store(std::numeric_limits<double>::quiet_NaN(), std::memory_order_release);
}

// CRunLoopTimer

CRunLoopTimer::CRunLoopTimer(CRunLoop& runLoop, double fireDelay, double interval, Proc proc, void* userData) :
        mInternals(new CRunLoopTimerInternals(*runLoop.mInternals, *this, interval, proc, userData))
{
    sRequireLoopThread(mInternals->mLoop);
    mInternals->mLoop.mTimerCount++;
    setNextFireDelay(fireDelay);
}

CRunLoopTimer::~CRunLoopTimer()
{
    CRunLoopInternals& loop = mInternals->mLoop;
    sRequireLoopThread(loop);
    if (mInternals->isFiring())
        *mInternals->mDestroyedFlag = true;
    sSetFireTime(*mInternals, kInfinity);
    sForgetDue(*mInternals);
    loop.mTimerCount--;
    delete mInternals;
    loop.mBody->scheduleChanged();
}

void CRunLoopTimer::setNextFireDelay(double seconds)
{
    setNextFireTime((seconds >= 0.0) ? CRunLoop::getCurrentTime() + seconds : kInfinity);
}

void CRunLoopTimer::setNextFireTime(double time)
{
    sRequireLoopThread(mInternals->mLoop);
    sSetFireTime(*mInternals, time);
    mInternals->mLoop.mBody->scheduleChanged();
}

bool CRunLoopTimer::isPending() const
{
    return mInternals->mIsScheduled;
}

double CRunLoopTimer::getNextFireTime() const
{
    return mInternals->mIsScheduled ? mInternals->mKey.mFireTime : kInfinity;
}

}
