// The base of every long-running job. A job runs in one of two modes, chosen at construction:
//   - cooperative (flag 1): doWork() is called once per pass of the main loop, on the main thread, and does one
//     bounded slice of work each time; the job ends only through stop() or its destruction;
//   - real thread: doWork() runs once, start to end, on a detached thread named after the job, and polls
//     shouldStop() to end early.
// With flag 4 and an event handler, the job posts its events to that handler: 'Thr1' progress, 'Thr2' when the
// body of a real thread returned by itself, and the subclass's own kinds; each carries 'CThr' = the job.
//
// Threads: a cooperative job is made, started, stopped, put to sleep and destroyed on the main thread. A real
// job's owner starts, stops and destroys it from its own thread, never from the job's thread, since stop() waits
// for the job's thread to end.

#pragma once

#include "CEventHandler.h"

class CCondition;
class CString;
struct CThreadInternalsX;

class CThreadX : public CEventHandler {
public:
    enum : UInt32 {
        kFlagCooperative = 1,
        // The base constructor starts the job. A real thread's body could then run before the subclass is made,
        // so a real-thread subclass clears this bit and calls start() at the end of its own constructor.
        kFlagStartAtOnce = 2,
        kFlagPostEvents = 4,
    };

    static constexpr SError kAlreadyRunningError = makeError('CThr', 1);
    static constexpr OSType kProgressKind = 'Thr1';
    static constexpr OSType kEndedKind = 'Thr2';
    static constexpr OSType kJobParameter = 'CThr';
    static constexpr OSType kProgressParameter = 'Prg%';
    static constexpr OSType kStatusParameter = 'StSt';

    // Other flag bits are kept for the subclasses. The handler is not owned and may be null.
    CThreadX(const CString& name, UInt32 flags, CEventHandler* handler);
    // Stops the job first: for a real thread this waits until its body has returned. By then a subclass's own
    // members are gone, so a subclass whose body uses them calls stop() in its own destructor.
    ~CThreadX() override;

    // A job handles no events.
    SError handleEvent(const CEvent& event) override;
    // kAlreadyRunningError (logged) while the job runs; a failure to make the thread is logged, returned, and
    // still posts 'Thr2', so that an owner waiting for it is released.
    virtual SError start();
    virtual bool isRunning() const;
    // A cooperative job: its slices end at once, and it may be started again. A real thread: asks the body to
    // stop and waits until it has returned; no 'Thr2' is posted then. A body that waits on a condition does so
    // with CCondition::waitUntil over shouldStop(); pass that condition as wake.
    virtual void stop(CCondition* wake = nullptr);
    // The body; the value is returned by the thread and read by nobody.
    virtual UInt64 doWork() = 0;

    // Set by stop() of a real thread and never cleared, so a stopped real job does not run again.
    bool shouldStop() const;

    void setEventHandler(CEventHandler* handler);
    CEventHandler* getEventHandler() const;
    UInt32 getFlags() const;

    // Take effect at the next start of a real thread. Linux's normal scheduler never decays a thread's priority,
    // so there is nothing to change for timeshare; importance raises (above 0) or lowers the thread's priority,
    // where the system allows it (a refusal is logged and the job runs as it is).
    void setExtendedPolicy(UInt32 timeshare);
    void setPrecedencePolicy(SInt32 importance);

    // With flag 4 and a handler: 'CThr' = this job is set and the event posted (its minimum interval respected).
    void postEvent(CEvent& event);
    // 'Thr1' with 'Prg%' (sing, the fraction done) and 'StSt' (the status text).
    void postProgress(const CString& status, Float32 progress);

    // A real thread sleeps on its own thread (ending early when a stop is asked for); a cooperative job runs its
    // next slice that many seconds from now (0: the next pass; +infinity parks it until runNow()).
    void sleepFor(Float64 seconds);
    // The same until a universal time (seconds, SUniversalTime).
    void sleepUntil(Float64 time);
    // A cooperative job's next slice comes at the next pass.
    void runNow();
    // This class's start when the job is not running, else runNow(): how a parked job is resumed.
    SError startOrRunNow();
    // No slice comes until runNow() or startOrRunNow().
    void park();

    // While any hold lasts, co-operative jobs take no slices: a real thread may then walk state that they
    // change. Any thread; every hold is released once.
    static void holdCooperativeJobs(bool hold);
    static bool isMainThread();

private:
    CThreadInternalsX* mInternals;
};

using FMainThreadProc = void* (*)(void* userData);

// Runs the procedure on the main thread and returns its result; the calling thread waits for it (on the main
// thread it runs at once). The main thread must not be waiting for the caller meanwhile.
void* executeProcOnMainThread(FMainThreadProc proc, void* userData);
