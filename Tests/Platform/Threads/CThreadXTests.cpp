/*
 * Tests CThreadX in its two forms: a cooperative job, which gets its slices from passes of the
 * main run loop, and a real job, which has a pthread of its own. STestJob takes its body as a
 * lambda and counts the calls, so the tests can tell from the count whether and how often a job
 * ran. Cooperative tests drive the loop pass by pass, while real ones run it until the end event
 * quits it, or poll isRunning(). Whatever a real job's body or handler uses is declared before the
 * job, so that the job's destructor has waited for the thread before those objects go.
 */
#include "CThreadX.h"

#include "../Events/EventTestSupport.h"
#include "CEvent.h"
#include "CLock.h"
#include "CString.h"
#include "SLogRecorder.h"
#include "SUniversalTime.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <limits>
#include <semaphore>
#include <string>
#include <thread>

using namespace EventTestSupport;

namespace {

constexpr Float64 kInfinity = std::numeric_limits<Float64>::infinity();
constexpr UInt32 kCooperative = CThreadX::kFlagCooperative;
constexpr UInt32 kPostEvents = CThreadX::kFlagPostEvents;

// A job whose body is given by the test; it counts the calls of its body.
class STestJob : public CThreadX {
public:
    using Body = std::function<UInt64(STestJob& job)>;

    // The base constructor runs before mCalls and mBody exist, so a job started from there must
    // not reach doWork() until construction is over. A cooperative job keeps to this because its
    // first slice comes with a later loop pass. Without a body the job only counts its calls and
    // returns 0.
    STestJob(UInt32 flags, CEventHandler* handler, Body body = nullptr, const char* name = "Test Job") :
            CThreadX(CString(name), flags, handler), mBody(std::move(body)) {}
    // The body uses this object's members, so the thread must be gone before they are.
    ~STestJob() override { stop(); }

    // Counts before calling the body, so a body that reads mCalls sees 1 in its first call;
    // several tests choose their step by that number.
    UInt64 doWork() override
    {
        mCalls++;
        return mBody ? mBody(*this) : 0;
    }

    // Atomic because a real job counts on its own thread while the test reads the value on the
    // main thread.
    std::atomic<int> mCalls = 0;
    Body mBody;
};

class CThreadXTests : public testing::Test {
protected:
    // Passes until the handler got the job's 'Thr2' (each pass waits for the loop's work).
    void runUntilEnded(SRecordingHandler& handler)
    {
        // May be set after the job has started: posted events reach the handler on the main
        // thread, through the loop, which is not running yet at this point. It replaces an action
        // set earlier.
        handler.mAction = [this](const CEvent& event) {
            if (event.getKind() == CThreadX::kEndedKind)
                mMain.getLoop().quit();
        };
        // Must live across run(), which would otherwise have nothing to end it if the end event
        // failed to arrive.
        SWatchdog watchdog(mMain.getLoop());
        EXPECT_TRUE(mMain.getLoop().run());
    }

    // Built anew with the fixture for each test, so no timers or queued events carry over from one
    // test to the next.
    SMainLoopScope mMain;
};

} // namespace

TEST_F(CThreadXTests, GivesACooperativeJobOneSlicePerPass)
{
    STestJob job(kCooperative, nullptr);
    EXPECT_FALSE(job.isRunning());
    EXPECT_EQ(job.start(), kNoError);
    // A cooperative job counts as running from start() on, even though it has had no slice yet.
    EXPECT_TRUE(job.isRunning());
    for (int pass = 1; pass <= 5; pass++) {
        mMain.runPassAt(kStartTime + pass * 0.25);
        EXPECT_EQ(job.mCalls, pass);
    }

    SLogRecorder log;
    // The second start is refused with an error and leaves the running job as it was; it must not
    // add a second timer, which would give two slices per pass.
    EXPECT_EQ(job.start(), makeError('CThr', 1));
    std::vector<std::string> errors = SLogRecorder::getErrors();
    ASSERT_EQ(errors.size(), 1U);
    // The expected text stops before the line number, so edits in CThreadX.cpp do not break the
    // test.
    EXPECT_NE(errors[0].find("CThreadX.cpp - error \"thread already running\" when starting co-op thread, "
            "in start(), line: "), std::string::npos) << errors[0];
    // The first timer runs on, alone.
    mMain.runPass();
    EXPECT_EQ(job.mCalls, 6);

    job.stop();
    EXPECT_FALSE(job.isRunning());
    mMain.runPass();
    EXPECT_EQ(job.mCalls, 6);
    // A cooperative job may be started again.
    EXPECT_EQ(job.start(), kNoError);
    mMain.runPass();
    // The count goes on from 6, as a restart reuses the same object and does not reset its
    // members.
    EXPECT_EQ(job.mCalls, 7);
}

TEST_F(CThreadXTests, StartsACooperativeJobAtOnceWithFlag2)
{
    STestJob job(kCooperative | CThreadX::kFlagStartAtOnce, nullptr);
    EXPECT_TRUE(job.isRunning());
    // The start flag stays set after it has been acted on; getFlags() gives back what the
    // constructor got.
    EXPECT_EQ(job.getFlags(), kCooperative | CThreadX::kFlagStartAtOnce);
    mMain.runPass();
    EXPECT_EQ(job.mCalls, 1);

    // A real thread started by the base constructor could run its body before the subclass exists.
    EXPECT_DEATH(STestJob(CThreadX::kFlagStartAtOnce, nullptr), "");
}

// Slices at the passes of the loop's clock: "x" where the job ran.
TEST_F(CThreadXTests, SleepsParksAndWakesACooperativeJob)
{
    std::string pattern;
    // Each slice decides when the next one may come. A fifth or later call sets no sleep, so the
    // job is due again at the following pass.
    STestJob job(kCooperative, nullptr, [&](STestJob& job) -> UInt64 {
        switch (job.mCalls) {
            case 1: job.sleepUntil(kInfinity); break;                               // parked
            case 2: job.sleepFor(2.0); break;
            case 3: job.sleepUntil(SUniversalTime::getCurrent() - 60.0); break;     // past: the next pass
            case 4: job.sleepFor(-1.0); break;                                      // as 0
        }
        return 0;
    });
    job.start();
    // Runs one pass with the loop's clock at the given second and notes whether the job got a
    // slice in it.
    auto pass = [&](double time) {
        int before = job.mCalls;
        mMain.runPassAt(kStartTime + time);
        pattern += (job.mCalls > before) ? "x" : ".";
    };
    pass(0);
    pass(1);
    pass(100);
    // Lifts the endless sleep of the first slice; the pass at 100 before it gave nothing, the one
    // after it gives a slice.
    job.runNow();
    pass(100);
    pass(101);
    pass(102);
    pass(102);
    pass(102);
    pass(102);
    // Slice 1 at 0 parks, so 1 and 100 stay empty. After runNow() slice 2 runs at 100 and sleeps
    // to 102, which leaves 101 empty. Slices 3 to 6 all run at 102, since a past date and a
    // negative delay hold nothing back.
    EXPECT_EQ(pattern, "x..x.xxxx");
    EXPECT_TRUE(job.isRunning());
}

// How a parked job is resumed: the first call starts it, a later one gives it the next pass instead of refusing.
TEST_F(CThreadXTests, StartOrRunNowStartsThenWakesAParkedJob)
{
    STestJob job(kCooperative, nullptr, [](STestJob& job) -> UInt64 {
        // Parks anew in each slice, so one wake-up is worth exactly one slice.
        job.park();
        return 0;
    });
    std::string pattern;
    auto pass = [&](double time) {
        int before = job.mCalls;
        mMain.runPassAt(kStartTime + time);
        pattern += (job.mCalls > before) ? "x" : ".";
    };
    EXPECT_EQ(job.startOrRunNow(), kNoError);
    pass(0);
    pass(1);
    // Here start() would return the "already running" error; this call only makes the parked job
    // due, which gives the slice at pass 2 and none at pass 3.
    EXPECT_EQ(job.startOrRunNow(), kNoError);
    pass(2);
    pass(3);
    EXPECT_EQ(pattern, "x.x.");
}

TEST_F(CThreadXTests, PostsProgressAndOneEndedEventForARealThread)
{
    SRecordingHandler handler;
    STestJob job(kPostEvents, &handler, [](STestJob& job) -> UInt64 {
        job.postProgress(CString("Halfway"), 0.5f);
        return 42;
    });
    EXPECT_EQ(job.getEventHandler(), &handler);
    EXPECT_EQ(job.start(), kNoError);
    runUntilEnded(handler);

    // The events arrive in the order in which the job's thread posted them, progress before end.
    EXPECT_EQ(handler.takeKinds(), "Thr1 Thr2");
    EXPECT_TRUE(handler.mOnMainThread);
    // Two further passes would deliver a second end event if one had been queued.
    mMain.runPass();
    mMain.runPass();
    EXPECT_EQ(handler.takeKinds(), "");
    EXPECT_EQ(job.mCalls, 1);
    // The thread lets go of the job just after it posts its end, which a loaded machine can deliver first.
    for (int wait = 0; job.isRunning() && (wait < 10000); wait++)
        usleep(1000);
    EXPECT_FALSE(job.isRunning());
}

TEST_F(CThreadXTests, FillsTheProgressAndEndedEvents)
{
    // Looks into each event on arrival, besides the recording of kinds that it inherits.
    struct SChecker : SRecordingHandler {
        void check(const CEvent& event)
        {
            // The upper 32 bits of the combined value hold the event's class, the lower ones its
            // kind.
            EXPECT_EQ(event.getClassAndKind() >> 32, (UInt64) 'Cust');
            // Checked before the kind is looked at, so it holds for 'Own1' too. The body builds
            // that event from a kind alone, which means postEvent() has to add the job as 'CThr'.
            EXPECT_EQ(event.getObjectParameter('CThr'), mJob);
            if (event.getKind() != 'Thr1')
                return;
            Float32 progress = 0.0f;
            // A parameter that is missing would leave the 0.0f from above, which then fails
            // against 0.75f.
            event.getParameter('Prg%', 'sing', 4, &progress);
            EXPECT_EQ(progress, 0.75f);
            EXPECT_EQ(*static_cast<const CString*>(event.getObjectParameter('StSt')), CString("Reading"));
        }

        CThreadX* mJob = nullptr;
    } handler;
    STestJob job(kPostEvents | kCooperative, &handler, [](STestJob& job) -> UInt64 {
        job.postProgress(CString("Reading"), 0.75f);
        CEvent event('Own1');
        job.postEvent(event);
        // Stops the job after it has posted: events already queued are still delivered.
        job.stop();
        return 0;
    });
    // Job and handler refer to each other; the job needs the handler in its constructor, so this
    // direction is filled in afterwards and before the first pass.
    handler.mJob = &job;
    handler.mAction = [&](const CEvent& event) { handler.check(event); };
    job.start();
    // One pass for the slice and a second one for events that are still queued after it.
    mMain.runPass();
    mMain.runPass();
    // A cooperative job announces its end with its own kinds: no 'Thr2'.
    EXPECT_EQ(handler.takeKinds(), "Thr1 Own1");
}

TEST_F(CThreadXTests, PostsNothingWithoutFlag4OrWithoutAHandler)
{
    SRecordingHandler handler;
    auto body = [](STestJob& job) -> UInt64 {
        job.postProgress(CString("Quiet"), 1.0f);
        CEvent event('Own1');
        job.postEvent(event);
        return 0;
    };
    // One job lacks the flag and the other the handler; either gap alone has to silence progress,
    // own events and the end.
    STestJob withoutFlag(0, &handler, body);
    STestJob withoutHandler(kPostEvents, nullptr, body);
    withoutFlag.start();
    withoutHandler.start();
    // No end event can come from these two jobs, so the end is polled here instead of running the
    // loop for it.
    while (withoutFlag.isRunning() || withoutHandler.isRunning())
        std::this_thread::yield();
    mMain.runPass();
    EXPECT_EQ(withoutFlag.mCalls + withoutHandler.mCalls, 2);
    EXPECT_EQ(handler.mCount, 0);

    // Given a handler later, the job posts to it.
    withoutHandler.setEventHandler(&handler);
    // A real job whose thread has ended may be started again. Now flag and handler are both there,
    // so the same body posts all its events.
    withoutHandler.start();
    runUntilEnded(handler);
    EXPECT_EQ(handler.takeKinds(), "Thr1 Own1 Thr2");
}

TEST_F(CThreadXTests, RefusesASecondStartOfARunningRealThread)
{
    // Holds the body until the test lets it go, so the second start() is certain to meet a running
    // thread.
    std::binary_semaphore release(0);
    SRecordingHandler handler;
    STestJob job(kPostEvents, &handler, [&](STestJob&) -> UInt64 {
        release.acquire();
        return 0;
    });
    EXPECT_EQ(job.start(), kNoError);
    EXPECT_TRUE(job.isRunning());
    SLogRecorder errors;
    EXPECT_EQ(job.start(), makeError('CThr', 1));
    EXPECT_EQ(SLogRecorder::getErrors().size(), 1U);
    // Has to come before the loop runs: the body posts no end while it still waits here.
    release.release();
    runUntilEnded(handler);
    EXPECT_EQ(job.mCalls, 1);
    EXPECT_EQ(handler.takeKinds(), "Thr2");
}

TEST_F(CThreadXTests, DestroyingARunningRealJobWaitsForItsBodyAndPostsNoEnd)
{
    SRecordingHandler handler;
    std::binary_semaphore started(0);
    std::atomic<bool> returned = false;
    // Held by pointer so that the test picks the moment of destruction.
    auto job = std::make_unique<STestJob>(kPostEvents, &handler, [&](STestJob& job) -> UInt64 {
        started.release();
        // shouldStop() is the body's only way out, so the destructor's stop() must both raise the
        // request and wait for the return.
        while (!job.shouldStop())
            usleep(100);
        returned = true;
        return 0;
    });
    job->start();
    // Makes sure that the body has begun; a stop that came earlier would not show that destruction
    // waits for it.
    started.acquire();
    EXPECT_TRUE(job->isRunning());
    job.reset();
    // Set at the very end of the body, so true here proves that reset() did not return before the
    // body did.
    EXPECT_TRUE(returned);
    mMain.runPass();
    mMain.runPass();
    EXPECT_EQ(handler.mCount, 0);
}

// It would wait for its own end for ever.
TEST_F(CThreadXTests, StopsTheProgramWhenARealJobStopsItself)
{
    // All of this runs in the child process of the death test, so its end leaves the test program
    // alone. The polling loop keeps the statement from finishing before the job's thread has
    // brought the child down. The empty pattern accepts any output.
    EXPECT_DEATH({
        STestJob job(0, nullptr, [](STestJob& job) -> UInt64 {
            job.stop();
            return 0;
        });
        job.start();
        while (job.isRunning())
            std::this_thread::yield();
    }, "");
}

TEST_F(CThreadXTests, StopsAndDestroysJobsThatNeverStarted)
{
    // Covers a real job, with flags 0, and a cooperative one. The destructor calls stop() again,
    // so each job is stopped twice without having run.
    for (UInt32 flags : {0U, kCooperative}) {
        STestJob job(flags | kPostEvents, nullptr);
        job.stop();
        EXPECT_FALSE(job.isRunning());
        // Stopping a job that was not started leaves no stop request behind.
        EXPECT_FALSE(job.shouldStop());
    }
}

// A body that waits on a condition under its mutex cannot miss the stop, however the two meet.
TEST_F(CThreadXTests, WakesABodyWaitingOnTheGivenCondition)
{
    // Many rounds, because the order in which stop and wait meet is up to the scheduler.
    for (int round = 0; round < 200; round++) {
        CCondition wake;
        std::binary_semaphore started(0);
        STestJob job(0, nullptr, [&](STestJob& job) -> UInt64 {
            started.release();
            // The predicate is what ends the wait, not the signal alone: a stop raised before the
            // body gets here is seen at the first check.
            wake.waitUntil([&] { return job.shouldStop(); });
            return 0;
        });
        job.start();
        // Even rounds let the body begin first, so the stop lands near its wait. Odd rounds stop
        // right after start(), perhaps before the thread has reached the body.
        if (round % 2 == 0)
            started.acquire();
        job.stop(&wake);
        EXPECT_FALSE(job.isRunning());
        // Once a job was started, its stop request stays readable after the end.
        EXPECT_TRUE(job.shouldStop());
    }
}

TEST_F(CThreadXTests, EndsARealThreadsSleepAtAStop)
{
    std::binary_semaphore slept(0);
    STestJob job(0, nullptr, [&](STestJob& job) -> UInt64 {
        job.sleepUntil(SUniversalTime::getCurrent() - 1.0);      // past: no sleep
        job.sleepFor(0.0);
        // Reached only if the two sleeps above return. The stop then comes just before or during
        // the endless sleep, and must end it in both cases.
        slept.release();
        job.sleepUntil(kInfinity);
        return 0;
    });
    job.start();
    slept.acquire();
    job.stop();
    EXPECT_EQ(job.mCalls, 1);
    EXPECT_FALSE(job.isRunning());
}

TEST_F(CThreadXTests, NamesTheThreadAndAppliesItsPrecedence)
{
    struct SCase {
        const char* mName;
        const char* mSystemName;
    };
    // Linux keeps 15 bytes of a thread name plus the terminator. "Media Asset Cop" has exactly 15.
    // Of the eight two-byte letters seven remain, 14 bytes, because a cut at 15 would leave half a
    // character.
    const SCase kCases[] = {
            {"Media Asset Copier", "Media Asset Cop"},
            {"Short", "Short"},
            {"\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84",        // 8 x "Ä": 16 bytes
                    "\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84\xC3\x84"},
    };
    for (const SCase& testCase : kCases) {
        SRecordingHandler handler;
        std::string systemName;
        int niceValue = 0;
        STestJob job(kPostEvents, &handler, [&](STestJob&) -> UInt64 {
            // Name and nice value are read on the job's own thread and left in locals of the test,
            // which reads them only after the end event.
            char name[32] = {};
            pthread_getname_np(pthread_self(), name, sizeof(name));
            systemName = name;
            // Linux keeps a nice value for each thread, so the thread's own id gives the job's
            // value and not that of the main thread.
            niceValue = getpriority(PRIO_PROCESS, (id_t) gettid());
            return 0;
        }, testCase.mName);
        // A lower importance is always allowed.
        job.setPrecedencePolicy(-5);
        job.setExtendedPolicy(1);
        SLogRecorder errors;
        job.start();
        runUntilEnded(handler);
        EXPECT_EQ(systemName, testCase.mSystemName);
        // A precedence of -5 shows as a nice value of 5, since niceness rises as importance falls.
        EXPECT_EQ(niceValue, 5);
        EXPECT_TRUE(SLogRecorder::getErrors().empty());
    }
}

// A listener that ends the job while the job sends its end event, from inside the job's own slice.
TEST_F(CThreadXTests, SurvivesAJobDestroyedFromInsideItsOwnSlice)
{
    struct SOwner : CEventHandler {
        SError handleEvent(const CEvent& event) override
        {
            // Runs while doWork() is still on the call stack and destroys the job along with the
            // lambda being executed. After the send, neither the lambda nor the code that gave the
            // slice may touch the job or the captures.
            mJob.reset();
            return kNoError;
        }

        std::unique_ptr<STestJob> mJob;
    } owner;
    // The first slice does nothing, which shows that the job works normally; the second sends the
    // event that destroys it.
    owner.mJob = std::make_unique<STestJob>(kCooperative, &owner, [&owner](STestJob& job) -> UInt64 {
        if (job.mCalls == 2)
            CEvent('Done').send(&owner);
        return 0;
    });
    owner.mJob->start();
    mMain.runPass();
    EXPECT_NE(owner.mJob, nullptr);
    mMain.runPass();
    EXPECT_EQ(owner.mJob, nullptr);
    // A timer left behind by the destroyed job would fire in this pass.
    mMain.runPass();

    // A job that stops itself in its slice.
    STestJob job(kCooperative, nullptr, [](STestJob& job) -> UInt64 {
        // Allowed for a cooperative job, which has no thread to wait for; a real job would wait
        // for itself here.
        job.stop();
        return 0;
    });
    job.start();
    mMain.runPass();
    mMain.runPass();
    EXPECT_EQ(job.mCalls, 1);
    EXPECT_FALSE(job.isRunning());
}

// The owner of a real job ends it when its 'Thr2' arrives, which may be before the job's thread has let go of it.
TEST_F(CThreadXTests, SurvivesARealJobDestroyedOnItsEndedEvent)
{
    // Repeated so that both orders get a chance: the thread gone before the event arrives, and the
    // thread still on its way out.
    for (int round = 0; round < 50; round++) {
        struct SOwner : CEventHandler {
            SError handleEvent(const CEvent& event) override
            {
                // Compared before the reset, while mJob still holds the pointer that the event
                // carries.
                EXPECT_EQ(event.getObjectParameter('CThr'), mJob.get());
                mJob.reset();
                mLoop->quit();
                return kNoError;
            }

            std::unique_ptr<STestJob> mJob;
            Host::CRunLoop* mLoop = nullptr;
        } owner;
        owner.mLoop = &mMain.getLoop();
        // With no body the thread ends at once, which brings its end and the destruction close
        // together.
        owner.mJob = std::make_unique<STestJob>(kPostEvents, &owner);
        owner.mJob->start();
        SWatchdog watchdog(mMain.getLoop());
        EXPECT_TRUE(mMain.getLoop().run());
        EXPECT_EQ(owner.mJob, nullptr);
    }
}

TEST_F(CThreadXTests, RunsAProcedureOnTheMainThreadForAWaitingThread)
{
    // The members start at the opposite of what is expected, so a procedure that does not run
    // cannot pass.
    struct SCall {
        bool mRanOnMainThread = false;
        void* mResult = nullptr;
        bool mCallerIsMainThread = true;
    } call;
    auto procedure = [](void* userData) -> void* {
        static_cast<SCall*>(userData)->mRanOnMainThread = CThreadX::isMainThread();
        return userData;
    };
    EXPECT_TRUE(CThreadX::isMainThread());
    // No loop is running at this point, so a call from the main thread has to run the procedure
    // directly instead of queueing it.
    EXPECT_EQ(executeProcOnMainThread(procedure, &call), &call);

    // The direct call above has set this to true, and the second half must prove it anew.
    call.mRanOnMainThread = false;
    std::jthread caller([&] {
        call.mCallerIsMainThread = CThreadX::isMainThread();
        // Blocks until the main thread has run the procedure, which it can only do once the loop
        // below is running.
        call.mResult = executeProcOnMainThread(procedure, &call);
        mMain.getLoop().quit();
    });
    SWatchdog watchdog(mMain.getLoop());
    EXPECT_TRUE(mMain.getLoop().run());
    // After the join the caller thread has written its results, so they can be read without a
    // lock.
    caller.join();
    EXPECT_FALSE(call.mCallerIsMainThread);
    EXPECT_TRUE(call.mRanOnMainThread);
    EXPECT_EQ(call.mResult, &call);
}

TEST_F(CThreadXTests, HandlesNoEvents)
{
    STestJob job(0, nullptr);
    // STestJob does not override handleEvent(), so this is the answer that CThreadX gives or
    // inherits.
    EXPECT_EQ(job.handleEvent(CEvent('Any ')), makeError('CEvt', 1));
}
