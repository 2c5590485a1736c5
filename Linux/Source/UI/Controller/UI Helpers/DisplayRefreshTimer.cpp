/*
 * Spaces the runs of mProc by measuring from the last one. schedule() works out what is left of
 * the wait and arms a timer, made on first use and set again after that; timerProc() notes the
 * time and calls mProc.
 */
#include "DisplayRefreshTimer.h"

#include "CRunLoop.h"

#include <algorithm>

DisplayRefreshTimer::DisplayRefreshTimer(std::function<void()> proc) : mProc(std::move(proc))
{
}

DisplayRefreshTimer::~DisplayRefreshTimer() = default;

void DisplayRefreshTimer::schedule()
{
    if ((mTimer != nullptr) && mTimer->isPending())
        return;
    // With a wait of 1/60 s and a last run 5 ms ago, about 11.7 ms are left. Before the first run
    // the sum is minus infinity, so the maximum gives 0.
    double wait = std::max(0.0, mLastRunTime + mWait - Host::CRunLoop::getCurrentTime());
    if (mTimer == nullptr)
        mTimer = std::make_unique<Host::CRunLoopTimer>(Host::CRunLoop::getMain(), wait, Host::CRunLoopTimer::kNever,
                                                       &timerProc, this);
    else
        mTimer->setNextFireDelay(wait);
}

void DisplayRefreshTimer::reset()
{
    mLastRunTime = -std::numeric_limits<double>::infinity();
    mWait = kDisplayRefresh;
    if ((mTimer != nullptr) && mTimer->isPending())
        mTimer->setNextFireDelay(0.0);
}

void DisplayRefreshTimer::setWait(double seconds)
{
    mWait = std::max(kDisplayRefresh, seconds);
}

void DisplayRefreshTimer::cancel()
{
    // Gone, not only disarmed: a closed window keeps no timer on the loop.
    mTimer.reset();
}

void DisplayRefreshTimer::timerProc(Host::CRunLoopTimer&, void* userData)
{
    auto& refresh = *static_cast<DisplayRefreshTimer*>(userData);
    refresh.mLastRunTime = Host::CRunLoop::getCurrentTime();
    refresh.mProc();
}
