// Shows what a running job changes at most once per display refresh: the job asks for a refresh after each change,
// and the procedure runs on the main loop's next pass or, when the last run was less than the wait ago, once the
// wait is over. Views changed more often than the display refreshes would repaint unseen, and their repaints would
// take the time of the work they show. Main thread only.

#pragma once

#include <functional>
#include <limits>
#include <memory>

namespace Host {
class CRunLoopTimer;
}

class DisplayRefreshTimer {
public:
    static constexpr double kDisplayRefresh = 1.0 / 60.0;

    explicit DisplayRefreshTimer(std::function<void()> proc);
    ~DisplayRefreshTimer();

    DisplayRefreshTimer(const DisplayRefreshTimer&) = delete;
    DisplayRefreshTimer& operator=(const DisplayRefreshTimer&) = delete;

    // Nothing when a run is due already.
    void schedule();
    // The next run may come at the next pass (a new job shows its first change at once).
    void reset();
    // The least time between runs from the last one on; never under a display refresh.
    void setWait(double seconds);
    // No run is due any more.
    void cancel();

private:
    static void timerProc(Host::CRunLoopTimer& timer, void* userData);

    std::function<void()> mProc;
    std::unique_ptr<Host::CRunLoopTimer> mTimer;
    double mLastRunTime = -std::numeric_limits<double>::infinity();
    double mWait = kDisplayRefresh;
};
