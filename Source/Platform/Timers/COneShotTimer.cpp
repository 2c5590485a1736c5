/*
 * Puts a caller's handler or procedure behind a Host::CRunLoopTimer on the main loop. The stored
 * delay and interval are settings until start() builds the loop timer from them; that loop timer
 * exists exactly while the timer is installed, and stop() drops it. Each fire comes back through a
 * static procedure that gets the internals as user data. Fire-once timers are heap objects on a
 * shared pending list, which delete themselves after their procedure has run.
 */
#include "COneShotTimer.h"

#include "CArray.h"
#include "CEvent.h"
#include "CRunLoop.h"
#include "SUniversalTime.h"

#include <limits>
#include <memory>

namespace {

constexpr Float64 kInfinity = std::numeric_limits<Float64>::infinity();

// The fire-once timers that have not fired yet. Never freed: some may still wait when the program ends.
TPtrArray<COneShotTimer*>& sPendingFireOnceTimers()
{
    static TPtrArray<COneShotTimer*>& sTimers = *new TPtrArray<COneShotTimer*>;

    return sTimers;
}

} // namespace

// The loop timer holds the address of this object as its user data, so it stays in one place on
// the heap for the whole life of its owner.
struct COneShotTimerInternals {
    COneShotTimerInternals(COneShotTimer& owner, CEventHandler* handler, COneShotTimer::Proc proc, UInt64 userData,
            Float64 fireDelay, Float64 interval) :
            mHandler(handler), mOwner(owner), mProc(proc), mFireDelay(fireDelay), mInterval(interval),
            mUserData(userData) {}

    // The main loop's timer re-arms itself for the interval before this runs, so the handler or procedure may
    // still move, stop or destroy the timer. Nothing is touched after the call.
    static void sFire(Host::CRunLoopTimer&, void* userData)
    {
        COneShotTimerInternals& internals = *static_cast<COneShotTimerInternals*>(userData);
        // A handler takes precedence: while one is set, a procedure given with setProc is not
        // called.
        if (internals.mHandler != nullptr) {
            CEvent event(COneShotTimer::kFireKind);
            event.setObjectParameter(COneShotTimer::kTimerParameter, &internals.mOwner);
            event.send(internals.mHandler);
        } else if (internals.mProc != nullptr)
            internals.mProc(&internals.mOwner, internals.mUserData);
    }

    CEventHandler* mHandler;
    COneShotTimer& mOwner;
    COneShotTimer::Proc mProc;
    std::unique_ptr<Host::CRunLoopTimer> mTimer;
    Float64 mFireDelay;
    Float64 mInterval;
    UInt64 mUserData;
};

namespace {

// A timer that calls its caller's procedure once and then deletes itself.
struct SFireOnceTimer : COneShotTimer {
    // Made unstarted, because mProc is set after the base constructor has run. The infinite
    // interval allows a single fire.
    SFireOnceTimer(COneShotTimer::FireOnceProc proc, UInt64 value, Float64 delay) :
            COneShotTimer(sFire, value, false, delay, kInfinity), mProc(proc) {}

    static void sFire(COneShotTimer* timer, UInt64 value)
    {
        SFireOnceTimer* fireOnceTimer = static_cast<SFireOnceTimer*>(timer);
        fireOnceTimer->mProc(value);
        // The timer leaves the list after its procedure returns, so getFireOnceTimerCount() still
        // counts it during the call. It is deleted as its own type since the base destructor is
        // not virtual.
        sPendingFireOnceTimers().remove(timer);
        delete fireOnceTimer;
    }

    COneShotTimer::FireOnceProc mProc;
};

} // namespace

COneShotTimer::COneShotTimer() : mInternals(new COneShotTimerInternals(*this, nullptr, nullptr, 0, kInfinity, -1.0))
{
}

COneShotTimer::COneShotTimer(CEventHandler* handler, UInt64 referenceValue, bool start, Float64 fireDelay,
        Float64 interval) :
        mInternals(new COneShotTimerInternals(*this, handler, nullptr, referenceValue, fireDelay, interval))
{
    if (start)
        COneShotTimer::start();
}

COneShotTimer::COneShotTimer(Proc proc, UInt64 userData, bool start, Float64 fireDelay, Float64 interval) :
        mInternals(new COneShotTimerInternals(*this, nullptr, proc, userData, fireDelay, interval))
{
    if (start)
        COneShotTimer::start();
}

COneShotTimer::~COneShotTimer()
{
    delete mInternals;
}

void COneShotTimer::start()
{
    if (mInternals->mTimer == nullptr)
        mInternals->mTimer = std::make_unique<Host::CRunLoopTimer>(Host::CRunLoop::getMain(),
                mInternals->mFireDelay, mInternals->mInterval, COneShotTimerInternals::sFire, mInternals);
}

void COneShotTimer::stop()
{
    mInternals->mTimer.reset();
}

bool COneShotTimer::isRunning() const
{
    return mInternals->mTimer != nullptr;
}

void COneShotTimer::setFireDelay(Float64 seconds)
{
    mInternals->mFireDelay = seconds;
}

void COneShotTimer::setInterval(Float64 seconds)
{
    mInternals->mInterval = seconds;
}

void COneShotTimer::setProc(Proc proc, UInt64 userData)
{
    // Both are read at each fire, so an installed timer uses the new pair from its next fire on,
    // while a new delay or interval waits for start().
    mInternals->mProc = proc;
    mInternals->mUserData = userData;
}

void COneShotTimer::setNextFireDelay(Float64 seconds)
{
    // Stored as well, so a stop and a new start use this delay too.
    mInternals->mFireDelay = seconds;
    if (mInternals->mTimer != nullptr)
        mInternals->mTimer->setNextFireDelay(seconds);
}

void COneShotTimer::setFireTime(Float64 time)
{
    if (mInternals->mTimer == nullptr)
        return;
    // At time 100, a fire time of 103.5 gives a delay of 3.5, and 98 gives -2, raised to 0. The
    // stored fire delay stays as it was.
    Float64 delay = (time == kInfinity) ? kInfinity : time - SUniversalTime::getCurrent();
    mInternals->mTimer->setNextFireDelay((delay > 0.0) ? delay : 0.0);
}

void COneShotTimer::sFireOnce(FireOnceProc proc, UInt64 value, Float64 delay)
{
    SFireOnceTimer* timer = new SFireOnceTimer(proc, value, delay);
    timer->start();
    sPendingFireOnceTimers().add(timer);
}

UInt32 COneShotTimer::getFireOnceTimerCount()
{
    return sPendingFireOnceTimers().getCount();
}
