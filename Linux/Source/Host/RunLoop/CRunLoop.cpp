#include "CRunLoopInternals.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <semaphore>
#include <utility>
#include <vector>

namespace Host {

struct CRunLoopTimerInternals {
    CRunLoopTimerInternals(CRunLoopInternals& loop, CRunLoopTimer& timer, double interval, CRunLoopTimer::Proc proc,
            void* userData) :
            mLoop(loop), mTimer(timer), mProc(proc), mUserData(userData), mInterval(interval) {}

    // An interval of 0 repeats, firing again in a later pass; a negative, infinite or not-a-number
    // interval makes the timer fire once.
    bool repeats() const { return (mInterval >= 0.0) && (mInterval < std::numeric_limits<double>::infinity()); }
    bool isFiring() const { return mDestroyedFlag != nullptr; }

    CRunLoopInternals& mLoop;
    CRunLoopTimer& mTimer;
    CRunLoopTimer::Proc mProc;
    void* mUserData;
    double mInterval;
    SRunLoopTimerKey mKey{};
    bool mIsScheduled = false;
    bool* mDestroyedFlag = nullptr;     // while the procedure runs: the firing pass's flag, raised when the timer goes
};

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Not a number while the clock runs on its own.
constinit std::atomic<double> sSetTime(std::numeric_limits<double>::quiet_NaN());

constinit std::atomic<CRunLoop*> sMainLoop(nullptr);
// While set, getMain() returns this loop in preference to sMainLoop.
constinit std::atomic<CRunLoop*> sMainStandIn(nullptr);

pid_t sCurrentThreadID()
{
    thread_local pid_t sThreadID = gettid();

    return sThreadID;
}

void sRequireLoopThread(const CRunLoopInternals& loop)
{
    if (sCurrentThreadID() != loop.mThreadID)
        CRunLoopInternals::fail("a run loop or timer was used off the loop's thread");
}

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

// Never destroyed, so that getMain() can still lock it while static storage is being torn down.
std::mutex& sMainLock()
{
    static std::mutex& sLock = *new std::mutex;

    return sLock;
}

// Lives on the stack of the thread waiting in runAndWait(), which stays blocked until mDone is
// released.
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
    // Must come last: the waiting thread may return at once, and the call goes with its stack
    // frame. The result is stored before it for the same reason.
    call.mDone.release();
}

// A fire time of +infinity or not a number leaves the timer unarmed.
void sSetFireTime(CRunLoopTimerInternals& timer, double fireTime)
{
    auto& schedule = timer.mLoop.mSchedule;
    bool arm = fireTime < kInfinity;
    if (timer.mIsScheduled) {
        // Moving the timer reuses its map node, so rearming allocates nothing. Without arming, the
        // node is simply dropped here.
        auto node = schedule.extract(timer.mKey);
        if (arm) {
            timer.mKey = {fireTime, timer.mLoop.mNextSequence++};
            node.key() = timer.mKey;
            schedule.insert(std::move(node));
        }
    } else if (arm) {
        timer.mKey = {fireTime, timer.mLoop.mNextSequence++};
        schedule.emplace(timer.mKey, &timer);
    }
    timer.mIsScheduled = arm;
}

void sFire(CRunLoopTimerInternals& timer)
{
    // The flag lives in this frame because the procedure may destroy its own timer; the destructor
    // then raises it, and the timer must not be touched again. While it is set, isFiring() keeps
    // nested passes from firing the same timer a second time.
    bool destroyed = false;
    timer.mDestroyedFlag = &destroyed;
    timer.mProc(timer.mTimer, timer.mUserData);
    if (!destroyed)
        timer.mDestroyedFlag = nullptr;
}

// Runs posts until postLimit have been taken over the loop's life. With 3 posted and none taken,
// the limit is 3: a post queued by one of them is the fourth and waits for a later pass, which
// keeps a procedure that posts itself again from holding the loop forever.
void sRunPosts(CRunLoopInternals& loop, uint64_t postLimit)
{
    for (;;) {
        SRunLoopPost post;
        {
            std::lock_guard lock(loop.mPostLock);
            // A nested pass may have taken some: the count, not the queue, says where this pass ends.
            if (loop.mTakenCount >= postLimit)
                return;
            post = loop.mPosts.front();
            loop.mPosts.pop_front();
            loop.mTakenCount++;
        }
        // Called without the lock, so that the procedure may post, quit or run a nested pass.
        post.mProc(post.mUserData);
    }
}

void sRunTimers(CRunLoopInternals& loop, double now, uint64_t sequenceLimit)
{
    // Keys are collected rather than timers, as a procedure may destroy a timer later in the list;
    // a key that is no longer found is simply skipped.
    std::vector<SRunLoopTimerKey> due;
    // The schedule is sorted by fire time, so the first key in the future ends the search.
    for (const auto& [key, timer] : loop.mSchedule) {
        if (key.mFireTime > now)
            break;
        // Timers armed since the pass began, by its posts for example, have sequence numbers at or
        // above the limit and wait for the next pass.
        if ((key.mSequence < sequenceLimit) && !timer->isFiring())
            due.push_back(key);
    }

    for (const auto& key : due) {
        // Gone when an earlier procedure destroyed or moved the timer, or a nested pass fired it.
        auto entry = loop.mSchedule.find(key);
        if ((entry == loop.mSchedule.end()) || entry->second->isFiring())
            continue;
        CRunLoopTimerInternals& timer = *entry->second;
        // Rearmed before the call, so that the procedure can still move, stop or destroy the
        // timer. The next time counts from the pass, not from the time missed: due at 10.0 with an
        // interval of 1, fired in a pass at 10.7, it is next due at 11.7, and late firings do not
        // pile up.
        sSetFireTime(timer, timer.repeats() ? now + timer.mInterval : kInfinity);
        sFire(timer);
    }
}

} // namespace

// CRunLoopInternals

CRunLoopInternals::CRunLoopInternals(CRunLoop::EBody body) :
        mThreadID(sCurrentThreadID()),
        mBody((body == CRunLoop::EBody::kQt) ? CRunLoopBody::makeQt(*this) : CRunLoopBody::makePlain(*this)) {}

// The limits and the time are all taken before any procedure runs, so work that arrives during the
// pass cannot prolong it.
void CRunLoopInternals::runPass()
{
    uint64_t postLimit;
    {
        std::lock_guard lock(mPostLock);
        postLimit = mPostedCount;
    }
    uint64_t sequenceLimit = mNextSequence;
    double now = CRunLoop::getCurrentTime();

    sRunPosts(*this, postLimit);
    sRunTimers(*this, now, sequenceLimit);
}

// Firing timers are passed over because a nested pass would not fire them; reporting their time
// could wake it for nothing.
double CRunLoopInternals::getNextFireTime() const
{
    for (const auto& [key, timer] : mSchedule)
        if (!timer->isFiring())
            return key.mFireTime;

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
        // One wake is enough until the body takes it with takeWake(); further requests fold into
        // it.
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
    // Timers keep a reference to the loop's internals and use it in their destructors, so they
    // must go first.
    if (mInternals->mTimerCount != 0)
        CRunLoopInternals::fail("a run loop was destroyed before its timers");
    {
        SLoopRegistry& registry = sRegistry();
        std::lock_guard lock(registry.mLock);
        // Unregistered before the deletion, under the lock that setCurrentTime() holds while it
        // walks the list, so that it never reaches a freed loop.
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

// Creates the main loop on first use, under a lock so that racing threads get the same one. With
// isChoice an existing loop is an error, since its body can no longer be chosen.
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
    // The constructor recorded the calling thread; on Linux the main thread's ID equals the
    // process ID. This is done before the loop is published, as getMain() reads it without the
    // lock.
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
        // Queued, counted and flagged under one lock, so a body that clears the flag finds the
        // post in the queue. Only the post that raises the flag has to wake the body.
        wake = !std::exchange(mInternals->mWakePending, true);
    }
    if (wake)
        mInternals->mBody->wake();
}

void* CRunLoop::runAndWait(ResultProc proc, void* userData)
{
    // Waiting here on the loop's own thread would block the very thread that has to run the call.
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
    // The pass rearms timers through sSetFireTime(), which does not tell the body, so the body
    // learns of it here.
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
        // Set before the wake, so that the loop finds the request once it wakes.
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
    // Stored before the wakes, so that the woken loops judge their timers by the new time.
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
    // Counted whether armed or not, which lets the loop's destructor notice timers that are still
    // alive.
    mInternals->mLoop.mTimerCount++;
    setNextFireDelay(fireDelay);
}

CRunLoopTimer::~CRunLoopTimer()
{
    CRunLoopInternals& loop = mInternals->mLoop;
    sRequireLoopThread(loop);
    if (mInternals->isFiring())
        *mInternals->mDestroyedFlag = true;
    // Takes the timer out of the schedule, which holds a plain pointer to the internals deleted
    // below.
    sSetFireTime(*mInternals, kInfinity);
    loop.mTimerCount--;
    delete mInternals;
    loop.mBody->scheduleChanged();
}

// A negative or not-a-number delay leaves the timer unarmed.
void CRunLoopTimer::setNextFireDelay(double seconds)
{
    setNextFireTime((seconds >= 0.0) ? CRunLoop::getCurrentTime() + seconds : kInfinity);
}

// Called from the timer's own procedure, this overrides the time at which a repeating timer was
// already rearmed.
void CRunLoopTimer::setNextFireTime(double time)
{
    sRequireLoopThread(mInternals->mLoop);
    sSetFireTime(*mInternals, time);
    mInternals->mLoop.mBody->scheduleChanged();
}

// Within its own procedure a one-shot timer is no longer pending, while a repeating one already is
// again.
bool CRunLoopTimer::isPending() const
{
    return mInternals->mIsScheduled;
}

double CRunLoopTimer::getNextFireTime() const
{
    return mInternals->mIsScheduled ? mInternals->mKey.mFireTime : kInfinity;
}

}
