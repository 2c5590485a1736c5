// The state a run loop shares with its two bodies (private to the run loop's sources).

#pragma once

#include "CRunLoop.h"

#include <sys/types.h>

#include <compare>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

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

    auto operator<=>(const SRunLoopTimerKey&) const = default;
};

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

    std::mutex mPostLock;
    std::deque<SRunLoopPost> mPosts;
    uint64_t mPostedCount = 0;      // posts ever queued / taken: a pass runs those queued before it began
    uint64_t mTakenCount = 0;
    bool mWakePending = false;
    bool mQuitRequested = false;

    std::map<SRunLoopTimerKey, CRunLoopTimerInternals*> mSchedule;
    uint64_t mNextSequence = 0;
    uint32_t mTimerCount = 0;

    std::unique_ptr<CRunLoopBody> mBody;
};

}
