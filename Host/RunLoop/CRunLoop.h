// The main loop of a thread: procedures posted from any thread, and timers, run on the loop's thread in passes.
//
// A pass handles what was due when it began, in this order:
//   1. every procedure posted before the pass began, in posting order (FIFO across all threads; what is posted
//      during the pass runs in the next pass);
//   2. every timer whose fire time had come at the start of the pass, in order of fire time and, for equal times,
//      in the order they were armed. A timer armed during the pass fires in a later pass, so a timer fires at most
//      once per pass, and a timer never fires again while its own procedure still runs (a nested pass skips it).
// A procedure or timer may post, create, re-arm and destroy timers (itself included) and run a nested pass or loop.
//
// Two bodies give the same order of delivery: the plain body runs only inside runOnePass() and run(), on the
// thread that calls them (tests, Vetrix, headless runs); the Qt body rides on the Qt event loop of its thread
// (QTimer and queued calls), so its passes also happen while the application's or a modal dialog's Qt loop runs.
//
// Time is the loops' clock: seconds from the monotonic clock, where only differences mean anything, until a test
// sets it; from then on it stands at the time set, so throttle and timer tests step it instead of sleeping.
//
// Threads: post, runAndWait, quit, getCurrentTime, setCurrentTime and isMainThread may be called from any thread.
// Everything else, and everything on CRunLoopTimer, belongs to the loop's thread (a misuse stops the program).
//
// How the platform layer builds on it:
//   - a posted event: post() a procedure whose user data is the post record; it runs on the main thread in
//     posting order (posts from one thread keep their order, whatever other threads post in between);
//   - a cooperative job: a CRunLoopTimer with delay 0 and interval 0 calls one slice per pass; sleeping moves it
//     with setNextFireDelay (0 at the next pass), parking is setNextFireDelay(+infinity), waking setNextFireDelay(0);
//     stopping the job destroys the timer, which its own slice may do;
//   - a one-shot timer: a CRunLoopTimer with the fire delay and interval (+infinity fires once); a fire-once timer
//     destroys itself in its own procedure;
//   - running a procedure on the main thread and waiting for it: runAndWait();
//   - "is this the main thread": isMainThread().
// Callers that hold a universal time convert it to a delay with their own "now"; a delay computed from a time
// already past is negative, so clamp it at 0 (a negative delay means "never", as the platform's forever duration).

#pragma once

#include <limits>

namespace Host {

class CRunLoopTimer;
struct CRunLoopInternals;
struct CRunLoopTimerInternals;

class CRunLoop {
public:
    enum class EBody { kPlain, kQt };

    using Proc = void (*)(void* userData);
    using ResultProc = void* (*)(void* userData);

    // A loop of the calling thread. The Qt body needs the thread's QCoreApplication, alive as long as the loop.
    explicit CRunLoop(EBody body);
    // Posts still queued are dropped without a call; every timer of the loop must be gone first.
    ~CRunLoop();

    CRunLoop(const CRunLoop&) = delete;
    CRunLoop& operator=(const CRunLoop&) = delete;

    // The process's main loop, on the main thread. Its body is chosen once, at start-up, with setUpMain; a process
    // that never chooses (tests, Vetrix, headless runs) gets the plain body on first use. It lives until the end.
    static CRunLoop& getMain();
    // On the main thread, before anything uses the main loop (for the Qt body, after making the QCoreApplication).
    static void setUpMain(EBody body);
    // The process's initial thread, which runs the main loop.
    static bool isMainThread();
    // Tests and benchmarks, on the main thread: from now on getMain() gives this loop of the main thread, until
    // the next call; nullptr gives back the process's own. Whoever swaps makes sure that nothing still posts to,
    // or keeps timers on, the loop that is swapped out.
    static void setMainStandIn(CRunLoop* loop);

    // Any thread. The procedure runs once, on the loop's thread, in the next pass.
    void post(Proc proc, void* userData);
    // Any thread: runs the procedure on the loop's thread and returns its result once it ran. On the loop's thread
    // it runs at once. The caller waits: the loop's thread must not be waiting for the caller at the same time.
    void* runAndWait(ResultProc proc, void* userData);

    // Runs one pass now, without waiting (both bodies).
    void runOnePass();
    // Runs passes, waiting in between for posts, timers and clock changes, until quit() is called (true) or the
    // clock reaches untilTime (false). A quit() that came before the call ends it after its first pass.
    bool run(double untilTime = std::numeric_limits<double>::infinity());
    // Any thread: the innermost run() returns after its current pass.
    void quit();

    // Any thread: the loops' clock, in seconds.
    static double getCurrentTime();
    // Any thread: stops the clock at the given time and wakes every loop, so that timers that came due fire.
    static void setCurrentTime(double time);
    // Back to the monotonic clock (the time may jump: for the end of a test).
    static void useMonotonicClock();

private:
    friend class CRunLoopTimer;

    static CRunLoop& getMain(EBody body, bool isChoice);

    CRunLoopInternals* mInternals;
};

// A timer on a run loop: calls its procedure on the loop's thread when its fire time comes. Made, re-armed and
// destroyed on the loop's thread only; destroying it removes it at once, also from inside its own procedure.
class CRunLoopTimer {
public:
    using Proc = void (*)(CRunLoopTimer& timer, void* userData);

    // The forever duration: as a delay, the timer does not fire again until re-armed; as an interval, it fires once.
    static constexpr double kNever = -1.0;

    // First fire as setNextFireDelay(fireDelay). An interval from 0 up re-arms the timer for that many seconds
    // after each fire (0: every pass), before the procedure runs, so the procedure can still move or destroy it;
    // an interval of +infinity or below 0 makes the timer fire once (it stays made and can be re-armed).
    CRunLoopTimer(CRunLoop& runLoop, double fireDelay, double interval, Proc proc, void* userData);
    ~CRunLoopTimer();

    CRunLoopTimer(const CRunLoopTimer&) = delete;
    CRunLoopTimer& operator=(const CRunLoopTimer&) = delete;

    // Seconds from now: from 0 up, the next fire comes then (0: the next pass); +infinity parks the timer until it
    // is re-armed; below 0 (kNever) it does not fire again until re-armed.
    void setNextFireDelay(double seconds);
    // A time of the loops' clock: a time already past fires at the next pass; +infinity parks the timer.
    void setNextFireTime(double time);

    // Armed for a finite time: false once a one-shot timer fired, and while parked or never.
    bool isPending() const;
    // The armed time, +infinity when not pending.
    double getNextFireTime() const;

private:
    CRunLoopTimerInternals* mInternals;
};

}
