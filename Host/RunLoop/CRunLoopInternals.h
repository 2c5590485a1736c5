// The state a run loop shares with its two bodies (private to the run loop's sources).

#pragma once

#include "CRunLoop.h"

#include <sys/types.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace Host {

// How a loop waits for work: the plain body blocks its thread, the Qt body rides on the thread's Qt event loop.
class CRunLoopBody {
public:
    virtual ~CRunLoopBody() = default;

    // Any thread, once each time the loop's wake-pending flag is raised; the body clears the flag when it acts.
    virtual void wake() = 0;
    // The loop's thread: a timer was armed, moved or removed.
    virtual void scheduleChanged() = 0;
    virtual bool run(double untilTime) = 0;

    static std::unique_ptr<CRunLoopBody> makePlain(CRunLoopInternals& internals);
    static std::unique_ptr<CRunLoopBody> makeQt(CRunLoopInternals& internals);
};

struct SRunLoopPost {
    CRunLoop::Proc mProc;
    void* mUserData;
};

// Equal fire times fire in arming order; every arming takes a new sequence number, so a key names one arming.
struct SRunLoopTimerKey {
    double mFireTime;
    uint64_t mSequence;
};

// The timers armed for one fire time, in arming order (linked through the timers).
struct SRunLoopTimerList {
    CRunLoopTimerInternals* mFirst = nullptr;
    CRunLoopTimerInternals* mLast = nullptr;
};

// A timer that a pass found due, with the arming it was due for.
struct SRunLoopDueTimer {
    CRunLoopTimerInternals* mTimer;     // null once the timer was destroyed
    uint64_t mSequence;
};

using SSchedule = std::map<double, SRunLoopTimerList>;

struct CRunLoopInternals {
    CRunLoopInternals(CRunLoop::EBody body);

    // Loop's thread.
    void runPass();
    // The earliest time a timer that is not firing wants the loop, +infinity for none.
    double getNextFireTime() const;
    bool takeQuitRequest();

    // Any thread.
    void requestWake();
    // The body, on the loop's thread: true when a wake was pending (and clears it).
    bool takeWake();

    static bool isClockSet();
    // A broken precondition of the caller: stops the program.
    [[noreturn]] static void fail(const char* message);

    pid_t mThreadID;
    // A procedure may run an event loop that is not the run loop's own (a modal dialog of Qt's): such a loop runs
    // a pass only when woken, so a pass wakes its loop before a procedure that has work behind it. The plain body's
    // nested runs take their passes themselves.
    const bool mWakesForNestedLoops;

    std::mutex mPostLock;
    std::deque<SRunLoopPost> mPosts;
    // Posts ever queued / taken: a pass runs those queued before it began. Both change under the post lock; the
    // loop's thread reads them without it to see whether anything waits.
    std::atomic<uint64_t> mPostedCount = 0;
    uint64_t mTakenCount = 0;
    bool mWakePending = false;
    bool mQuitRequested = false;

    // By fire time. Re-arming moves a timer from one list to another: a pass's re-armed timers share one time,
    // so the map itself changes only when a time comes or goes.
    SSchedule mSchedule;
    // The list of the latest time, where re-armed timers mostly go (end() while none is armed): kept at hand, as
    // finding the last node of the map is a call into the library on every re-arming.
    SSchedule::iterator mLatestSlot = mSchedule.end();
    SSchedule::node_type mSpareSlot;    // the last list that emptied, for the next time that comes
    // The due timers of every pass that runs, by depth (a procedure may run a nested pass); kept for reuse.
    std::deque<std::vector<SRunLoopDueTimer>> mDueTimers;
    uint32_t mPassDepth = 0;
    uint64_t mNextSequence = 0;
    uint32_t mTimerCount = 0;

    std::unique_ptr<CRunLoopBody> mBody;
};

}
