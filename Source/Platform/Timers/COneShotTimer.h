// A timer on the main loop that, when it fires, sends 'Tim1' (with 'CTim' = the timer) to a handler or calls a
// procedure. It fires after its fire delay, then again every interval: +infinity fires once, 0 at every pass of
// the main loop, -1 (the forever duration) never again. A fired timer stays installed until stop() or its
// destruction, and can be moved with setNextFireDelay or setFireTime.
//
// Threads: made, started, stopped and destroyed on the main thread, where it fires. A handler or procedure may
// stop or destroy its own timer.

#pragma once

#include "BasicTypes.h"

class CEventHandler;
struct COneShotTimerInternals;

class COneShotTimer {
public:
    using Proc = void (*)(COneShotTimer* timer, UInt64 userData);
    using FireOnceProc = void (*)(UInt64 value);

    static constexpr OSType kFireKind = 'Tim1';
    static constexpr OSType kTimerParameter = 'CTim';

    // Unset: no handler, no procedure, fire delay +infinity, interval -1.
    COneShotTimer();
    // The reference value does not travel with the event; a handler tells its timers apart by 'CTim'.
    COneShotTimer(CEventHandler* handler, UInt64 referenceValue, bool start, Float64 fireDelay, Float64 interval);
    COneShotTimer(Proc proc, UInt64 userData, bool start, Float64 fireDelay, Float64 interval);
    ~COneShotTimer();
    COneShotTimer(const COneShotTimer&) = delete;
    COneShotTimer& operator=(const COneShotTimer&) = delete;

    // Installs the timer unless it is installed already.
    void start();
    // Removes it; it can be started again.
    void stop();
    bool isRunning() const;

    // For the next start.
    void setFireDelay(Float64 seconds);
    void setInterval(Float64 seconds);
    void setProc(Proc proc, UInt64 userData);

    // Stores the fire delay and, when installed, moves the next fire to that many seconds from now.
    void setNextFireDelay(Float64 seconds);
    // When installed, moves the next fire to a universal time (SUniversalTime); a time past fires at the next pass.
    void setFireTime(Float64 time);

    // Calls the procedure with the value once, after the delay, on the main thread; the timer then goes by itself.
    static void sFireOnce(FireOnceProc proc, UInt64 value, Float64 delay);
    // Fire-once timers that have not fired yet.
    static UInt32 getFireOnceTimerCount();

private:
    COneShotTimerInternals* mInternals;
};
