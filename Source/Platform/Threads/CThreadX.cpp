/*
 * Runs a job's doWork() either in slices from a main-loop timer or once on a detached pthread. The
 * internals serve both modes: a cooperative job counts as started while mTimer exists, a real one
 * while mHasThread is raised. To end a real job, stop() raises the stop flag, wakes a sleeping
 * body and polls until the thread has lowered mHasThread. That store is the thread's last access
 * to the job, so the owner may delete it afterwards. mLock settles whether the job ended by itself
 * or was stopped.
 */
#include "CThreadX.h"

#include "Assertions.h"
#include "CErrorRegistry.h"
#include "CEvent.h"
#include "CLock.h"
#include "CLogServices.h"
#include "CRunLoop.h"
#include "CString.h"
#include "SUniversalTime.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

namespace {

constexpr Float64 kInfinity = std::numeric_limits<Float64>::infinity();
// Longer sleeps of a real thread last until a stop (31 years: no clock duration overflows).
constexpr Float64 kLongestSleep = 1.0e9;
// The system keeps at most 15 bytes of a thread's name.
constexpr size_t kSystemNameLength = 15;

void sRegisterErrorTexts()
{
    // Jobs may be constructed on several threads; the message is registered once for them all.
    static std::once_flag sOnce;
    std::call_once(sOnce, [] {
        CErrorRegistry::registerMessage(CThreadX::kAlreadyRunningError, CString("thread already running"));
    });
}

// A delay for the main loop's timer: never negative, +infinity parks.
Float64 sGetTimerDelay(Float64 seconds)
{
    // A wake time already past arrives here as a negative number and becomes 0, the next pass.
    return (seconds > 0.0) ? seconds : 0.0;
}

void sNameCurrentThread(const CString& name)
{
    SCString bytes = name.getCString();
    size_t fullLength = std::strlen(bytes);
    // With 14 ASCII bytes and then a two-byte character, the full length is 16 and the first cut
    // is 15. Byte 15 is a continuation byte, so the cut moves to 14 and the split character is
    // left out whole.
    size_t length = std::min(fullLength, kSystemNameLength);
    // Cut at a character boundary, so that the system's name stays valid UTF-8.
    while ((length > 0) && (length < fullLength) && ((bytes.getBytes()[length] & 0xC0) == 0x80))
        length--;
    char systemName[kSystemNameLength + 1];
    std::memcpy(systemName, bytes.getBytes(), length);
    systemName[length] = 0;
    pthread_setname_np(pthread_self(), systemName);
}

} // namespace

struct CThreadInternalsX {
    CThreadInternalsX(CThreadX& owner, const CString& name, UInt32 flags, CEventHandler* handler) :
            mEventHandler(handler), mName(name), mOwner(owner), mFlags(flags) {}

    bool isCooperative() const { return (mFlags & CThreadX::kFlagCooperative) != 0; }
    bool hasThread() const { return mHasThread.load(std::memory_order_acquire); }

    void postEnded()
    {
        CEvent event(CThreadX::kEndedKind);
        mOwner.postEvent(event);
    }

    // Under the wake condition's mutex too, so that a body waiting with waitUntil over shouldStop() sees it.
    void requestStop(CCondition* wake)
    {
        if (wake != nullptr)
            wake->lock();
        {
            // The flag changes under the mutex that sleep() waits with. Otherwise a sleeper could
            // find the flag down, miss the notification sent just then, and sleep on.
            std::lock_guard lock(mSleepLock);
            mStopRequested.store(true, std::memory_order_release);
        }
        if (wake != nullptr)
            wake->unlock();
        mSleepCondition.notify_all();
    }

    void sleep(Float64 seconds)
    {
        // Checked before and after each wait: a stop asked for earlier ends the sleep at once, and
        // a spurious wakeup does not.
        auto isStopped = [this] { return mStopRequested.load(std::memory_order_acquire); };
        std::unique_lock lock(mSleepLock);
        // Park's +infinity takes the untimed wait too. Zero and negative times pass both branches
        // and return without sleeping.
        if (seconds >= kLongestSleep)
            mSleepCondition.wait(lock, isStopped);
        else if (seconds > 0.0)
            mSleepCondition.wait_for(lock, std::chrono::duration<Float64>(seconds), isStopped);
    }

    void applyPolicies()
    {
        if (!mPrecedencePolicySet)
            return;
        // Nice values run against importance: 5 becomes -5, a higher priority, while -30 becomes
        // 30 and is clamped to 19.
        int niceValue = std::clamp(-mImportance, -20, 19);
        // Linux keeps the nice value per thread, so this has to run on the job's own thread, where
        // gettid() names it.
        if (setpriority(PRIO_PROCESS, (id_t) gettid(), niceValue) != 0)
            LogErrorCode(makePOSIXError(errno), CString("setting precedence policy"));
    }

    std::atomic<bool> mStopRequested = false;
    bool mExtendedPolicySet = false;
    bool mPrecedencePolicySet = false;
    // Atomic because the owner may change the handler while the job's thread is posting.
    std::atomic<CEventHandler*> mEventHandler;
    CString mName;
    CThreadX& mOwner;
    // Held by stop() for its whole wait. The ending thread may only try it: blocking would leave
    // each side waiting for the other.
    CLock mLock;
    // Raised by start once the thread exists, lowered by the thread as the last thing it does with the job.
    std::atomic<bool> mHasThread = false;
    pthread_t mThread{};
    UInt32 mTimeshare = 1;
    SInt32 mImportance = 0;
    UInt32 mFlags;
    // Exists from start() to stop() of a cooperative job, parked or not.
    std::unique_ptr<Host::CRunLoopTimer> mTimer;
    std::mutex mSleepLock;
    std::condition_variable mSleepCondition;
};

namespace {

// A count, so that holds may overlap: after two holds and one release it is 1, and slices are
// still skipped.
std::atomic<UInt32> sCooperativeHolds{0};

// One slice of a cooperative job. It touches nothing after doWork(): a slice may end or destroy its own job.
// A held slice is skipped; its timer stays armed, so the job goes on once the hold ends.
void sRunSlice(Host::CRunLoopTimer&, void* userData)
{
    if (sCooperativeHolds == 0)
        static_cast<CThreadInternalsX*>(userData)->mOwner.doWork();
}

void* sRunThread(void* userData)
{
    CThreadInternalsX& internals = *static_cast<CThreadInternalsX*>(userData);
    // Waits until start() has filled in mThread and raised the flag. A short body could otherwise
    // lower the flag before start() raises it, and the job would seem to run for ever.
    while (!internals.hasThread())
        usleep(100);
    sNameCurrentThread(internals.mName);
    internals.applyPolicies();

    // Kept in a local, since the job may no longer exist when the value is returned.
    UInt64 result = internals.mOwner.doWork();
    // A stop that holds the lock waits for this thread: then it ended the job, and no 'Thr2' goes out.
    if (internals.mLock.tryLock()) {
        internals.postEnded();
        internals.mLock.unlock();
    }
    // From here on the job may be gone.
    internals.mHasThread.store(false, std::memory_order_release);

    return (void*) (uintptr_t) result;
}

} // namespace

CThreadX::CThreadX(const CString& name, UInt32 flags, CEventHandler* handler) :
        mInternals(new CThreadInternalsX(*this, name, flags, handler))
{
    sRegisterErrorTexts();
    if ((flags & kFlagStartAtOnce) == 0)
        return;
    // A real thread could call doWork() while only the base part of the object exists. A
    // cooperative job made on the main thread gets its first slice from the main loop, after the
    // constructors have finished.
    AssertFailUnless(mInternals->isCooperative());
    CThreadX::start();
}

CThreadX::~CThreadX()
{
    CThreadX::stop();
    delete mInternals;
}

SError CThreadX::handleEvent(const CEvent& event)
{
    return CEvent::kNotHandledError;
}

SError CThreadX::start()
{
    CThreadInternalsX& internals = *mInternals;
    // Tests for the thread itself and not isRunning(), so a job that is still stopping also counts
    // as running.
    if (internals.isCooperative() ? (internals.mTimer != nullptr) : internals.hasThread()) {
        LogErrorCode(kAlreadyRunningError, CString("starting co-op thread"));
        return kAlreadyRunningError;
    }
    if (internals.isCooperative()) {
        internals.mTimer = std::make_unique<Host::CRunLoopTimer>(Host::CRunLoop::getMain(), 0.0, 0.0, sRunSlice,
                &internals);
        return kNoError;
    }

    // The pthread calls return their error number and do not set errno, so the result is passed
    // in.
    auto fail = [&internals](int result, const char* when) {
        SError error = makePOSIXError(result);
        LogErrorCode(error, CString(when));
        internals.postEnded();
        return error;
    };
    pthread_attr_t attributes;
    int result = pthread_attr_init(&attributes);
    if (result != 0)
        return fail(result, "initing pthread attrs");
    // Nobody joins the thread; its end is seen through mHasThread, and the system frees its
    // resources.
    result = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (result != 0) {
        pthread_attr_destroy(&attributes);
        return fail(result, "setting pthread detached state");
    }
    result = pthread_create(&internals.mThread, &attributes, sRunThread, &internals);
    pthread_attr_destroy(&attributes);
    if (result != 0)
        return fail(result, "creating pthread");
    // Lets the waiting thread go on, so it must come after pthread_create() has written mThread.
    internals.mHasThread.store(true, std::memory_order_release);

    return kNoError;
}

// A parked job counts as running. A real job stops counting as soon as a stop is requested, even
// while its body is still returning.
bool CThreadX::isRunning() const
{
    bool exists = mInternals->isCooperative() ? (mInternals->mTimer != nullptr) : mInternals->hasThread();

    return exists && !shouldStop();
}

void CThreadX::stop(CCondition* wake)
{
    CThreadInternalsX& internals = *mInternals;
    if (internals.isCooperative()) {
        // Dropping the timer is the whole stop: the stop flag stays down, which is why the job can
        // be started again.
        internals.mTimer.reset();
        return;
    }
    if (!internals.hasThread())
        return;
    // The job's own thread would wait for itself for ever.
    AssertFailIf(pthread_equal(pthread_self(), internals.mThread));

    // Taken before the request. If the body has just returned and is posting its end, this waits
    // for that; otherwise the thread's tryLock() fails and nothing is posted.
    internals.mLock.lock();
    internals.requestStop(wake);
    // The signal is repeated every millisecond, which also reaches a body that began to wait after
    // the previous one.
    while (internals.hasThread()) {
        if (wake != nullptr)
            wake->signal();
        usleep(1000);
    }
    internals.mLock.unlock();
}

bool CThreadX::shouldStop() const
{
    return mInternals->mStopRequested.load(std::memory_order_acquire);
}

void CThreadX::setEventHandler(CEventHandler* handler)
{
    mInternals->mEventHandler.store(handler, std::memory_order_release);
}

CEventHandler* CThreadX::getEventHandler() const
{
    return mInternals->mEventHandler.load(std::memory_order_acquire);
}

UInt32 CThreadX::getFlags() const
{
    return mInternals->mFlags;
}

void CThreadX::setExtendedPolicy(UInt32 timeshare)
{
    mInternals->mTimeshare = timeshare;
    mInternals->mExtendedPolicySet = true;
}

void CThreadX::setPrecedencePolicy(SInt32 importance)
{
    mInternals->mImportance = importance;
    mInternals->mPrecedencePolicySet = true;
}

void CThreadX::postEvent(CEvent& event)
{
    // Read once into a local, so a handler cleared by another thread cannot turn null between the
    // test and the post.
    CEventHandler* handler = getEventHandler();
    if (((mInternals->mFlags & kFlagPostEvents) == 0) || (handler == nullptr))
        return;
    event.setObjectParameter(kJobParameter, this);
    event.post(handler);
}

void CThreadX::postProgress(const CString& status, Float32 progress)
{
    CEvent event(kProgressKind);
    event.setParameter(kProgressParameter, 'sing', sizeof(progress), &progress);
    event.setStringParameter(kStatusParameter, status);
    postEvent(event);
}

// For a real thread this blocks the caller, so it belongs in the body. For a cooperative job it
// only moves the timer and returns. A job that is not started ignores it.
void CThreadX::sleepFor(Float64 seconds)
{
    if (mInternals->hasThread())
        mInternals->sleep(seconds);
    else if (mInternals->mTimer != nullptr)
        mInternals->mTimer->setNextFireDelay(sGetTimerDelay(seconds));
}

// At time 100, a target of 102.5 sleeps 2.5 seconds; a target already past gives no sleep, or the
// next pass for a cooperative job.
void CThreadX::sleepUntil(Float64 time)
{
    Float64 now = SUniversalTime::getCurrent();
    sleepFor((time == kInfinity) ? kInfinity : time - now);
}

void CThreadX::runNow()
{
    sleepFor(0.0);
}

SError CThreadX::startOrRunNow()
{
    // The qualified calls bypass a subclass's overrides. A parked job still has its timer, so it
    // takes the runNow() path.
    if (!CThreadX::isRunning())
        return CThreadX::start();
    runNow();

    return kNoError;
}

void CThreadX::park()
{
    sleepFor(kInfinity);
}

// fetch_sub gives the count before the decrement, so 0 there means a release without a hold.
void CThreadX::holdCooperativeJobs(bool hold)
{
    if (hold)
        sCooperativeHolds++;
    else
        AssertFailIf(sCooperativeHolds.fetch_sub(1) == 0);
}

bool CThreadX::isMainThread()
{
    return Host::CRunLoop::isMainThread();
}

void* executeProcOnMainThread(FMainThreadProc proc, void* userData)
{
    return Host::CRunLoop::getMain().runAndWait(proc, userData);
}
