/*
 * Tests the run loop, its posts and its timers, mostly on a clock that stands still until a test
 * sets it. The parameterized tests run once with the plain body and once with the Qt body, so both
 * must deliver in the same order. Procedures are plain functions that get their state through a
 * void pointer; many append names to a shared log, which the test then compares with the expected
 * sequence. Tests without parameters cover the main loop, misuse that must abort, and passes
 * driven by Qt's own event loops.
 */
#include "CRunLoop.h"
#include "SWatchdog.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <semaphore>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace Host;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The tests add steps such as 0.25 or 1.5 to this, which a double holds exactly, so fire times can
// be compared with EXPECT_EQ.
constexpr double kStartTime = 100.0;

// The cast is unchecked: the type has to be the one whose address was handed over. A procedure
// that was given an SScript must ask for SScript, not for its base.
template <typename T> T& sAs(void* userData)
{
    return *static_cast<T*>(userData);
}

// A QCoreApplication for the length of a test.
class SApplication {
public:
    SApplication()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        mApplication = std::make_unique<QCoreApplication>(mArgumentCount, mArguments);
    }

private:
    // QCoreApplication keeps a reference to the count and uses the argument array for as long as
    // it lives. Both are therefore members declared before mApplication, which makes them outlast
    // it.
    int mArgumentCount = 1;
    char mName[20] = "HostRunLoopTests";
    char* mArguments[2] = {mName, nullptr};
    std::unique_ptr<QCoreApplication> mApplication;
};

// A loop of either body on a stopped clock.
class SLoopFixture {
public:
    explicit SLoopFixture(CRunLoop::EBody body)
    {
        // Comes before the loop is made, so that the loop and its first timers start at a known
        // time.
        CRunLoop::setCurrentTime(kStartTime);
        // The Qt body needs an application object to exist already; without one the constructor
        // aborts, as the misuse test shows.
        if (body == CRunLoop::EBody::kQt)
            mApplication = std::make_unique<SApplication>();
        mLoop = std::make_unique<CRunLoop>(body);
    }
    // Takes things down in reverse: the loop while its application still exists, then the
    // application. The clock is static, so it goes back to the monotonic one for whatever test
    // runs next.
    ~SLoopFixture()
    {
        mLoop.reset();
        mApplication.reset();
        CRunLoop::useMonotonicClock();
    }

    CRunLoop& getLoop() { return *mLoop; }

private:
    std::unique_ptr<SApplication> mApplication;
    std::unique_ptr<CRunLoop> mLoop;
};

class CRunLoopTests : public testing::TestWithParam<CRunLoop::EBody> {
protected:
    // mLoop is bound to the fixture's loop, so mFixture has to stay declared before it.
    CRunLoopTests() : mFixture(GetParam()), mLoop(mFixture.getLoop()) {}

    // A pass at the given time of the clock.
    void runPassAt(double time)
    {
        // The clock stays at this time after the pass, so delays set later in the test count from
        // here.
        CRunLoop::setCurrentTime(time);
        mLoop.runOnePass();
    }

    SLoopFixture mFixture;
    CRunLoop& mLoop;
};

std::string sBodyName(const testing::TestParamInfo<CRunLoop::EBody>& info)
{
    return (info.param == CRunLoop::EBody::kQt) ? "Qt" : "Plain";
}

// What a test's procedures share: the loop and what happened, in order.
struct SRecorder {
    explicit SRecorder(CRunLoop& loop) : mLoop(loop) {}

    void add(const std::string& entry) { mLog += mLog.empty() ? entry : " " + entry; }
    // Empties the log as it returns it, so each check sees only what happened since the one
    // before.
    std::string take() { return std::exchange(mLog, std::string()); }

    CRunLoop& mLoop;
    std::string mLog;
};

// A post or timer procedure's data: it appends its name.
struct SNamed {
    SRecorder& mRecorder;
    std::string mName;
};

void sAddName(void* userData)
{
    sAs<SNamed>(userData).mRecorder.add(sAs<SNamed>(userData).mName);
}

// Lets sAddName serve as a timer procedure, which gets the timer as an extra argument.
void sAddTimerName(CRunLoopTimer&, void* userData)
{
    sAddName(userData);
}

void sCountFire(CRunLoopTimer&, void* userData)
{
    sAs<int>(userData)++;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Bodies, CRunLoopTests, testing::Values(CRunLoop::EBody::kPlain, CRunLoop::EBody::kQt),
        sBodyName);

// One script of posts and timers that change one another; both bodies deliver it in the same order.
TEST_P(CRunLoopTests, DeliversPostsAndTimersInPassOrder)
{
    // The timers are owned here so that procedures can create, move and destroy them through the
    // user data while a pass is running.
    struct SScript : SRecorder {
        using SRecorder::SRecorder;

        std::unique_ptr<CRunLoopTimer> mT1, mD, mP, mR, mNever;
        int mRepeats = 0;
    } script(mLoop);

    mLoop.post([](void* userData) {
        sAs<SScript>(userData).add("A");
        // Posted while the pass runs, so C waits for the next one.
        sAs<SScript>(userData).mLoop.post([](void* userData) { sAs<SScript>(userData).add("C"); }, userData);
    }, &script);
    mLoop.post([](void* userData) {
        SScript& script = sAs<SScript>(userData);
        script.add("B");
        // Armed during the pass, so due in the next one; there T1 removes D, which comes after it.
        script.mT1 = std::make_unique<CRunLoopTimer>(script.mLoop, 0.0, kInfinity, [](CRunLoopTimer&, void* userData) {
            sAs<SScript>(userData).add("T1");
            sAs<SScript>(userData).mD.reset();
        }, userData);
        script.mD = std::make_unique<CRunLoopTimer>(script.mLoop, 0.0, kInfinity, [](CRunLoopTimer&, void* userData) {
            sAs<SScript>(userData).add("D");
        }, userData);
    }, &script);
    CRunLoopTimer t0(mLoop, 0.0, kInfinity, [](CRunLoopTimer&, void* userData) {
        sAs<SScript>(userData).add("T0");
        // P was parked at infinity. Moving it to now during this pass makes it due in the next
        // one, behind T1, which was armed earlier.
        sAs<SScript>(userData).mP->setNextFireDelay(0.0);
    }, &script);
    // An interval of 0 makes R due again in each following pass, and being armed anew each time
    // puts it behind timers armed before it for the same time.
    script.mR = std::make_unique<CRunLoopTimer>(mLoop, 0.0, 0.0, [](CRunLoopTimer&, void* userData) {
        SScript& script = sAs<SScript>(userData);
        script.add("R" + std::to_string(++script.mRepeats));
        if (script.mRepeats < 3)
            return;
        // Destroys the timer whose procedure is running. What follows touches only the script,
        // which lives on, and neither the timer nor its reference.
        script.mR.reset();
        script.mLoop.post([](void* userData) {
            sAs<SScript>(userData).add("Q");
            sAs<SScript>(userData).mLoop.quit();
        }, userData);
    }, &script);
    script.mP = std::make_unique<CRunLoopTimer>(mLoop, kInfinity, kInfinity, [](CRunLoopTimer&, void* userData) {
        sAs<SScript>(userData).add("P");
    }, &script);
    // The interval of 0 has no effect, because an interval only counts after a first fire and
    // kNever allows none.
    script.mNever = std::make_unique<CRunLoopTimer>(mLoop, CRunLoopTimer::kNever, 0.0,
            [](CRunLoopTimer&, void* userData) { sAs<SScript>(userData).add("N"); }, &script);

    SWatchdog watchdog(mLoop);
    // True means that quit ended the run, here from Q; a run that reaches its deadline gives
    // false.
    EXPECT_TRUE(mLoop.run());
    // Pass 1 gives A B T0 R1. Pass 2 gives C, then T1, P and R2 in arming order, with D destroyed
    // by T1 before its turn. Pass 3 gives R3, which posts Q, and pass 4 runs it.
    EXPECT_EQ(script.take(), "A B T0 R1 C T1 P R2 R3 Q");
    EXPECT_EQ(script.mR, nullptr);
    EXPECT_FALSE(t0.isPending());
    EXPECT_FALSE(script.mP->isPending());
    EXPECT_FALSE(script.mNever->isPending());
}

TEST_P(CRunLoopTests, RunsPostsInOrderAndWhatTheyPostInTheNextPass)
{
    SRecorder recorder(mLoop);
    SNamed names[] = {{recorder, "0"}, {recorder, "1"}, {recorder, "2"}, {recorder, "late"}};
    mLoop.post(sAddName, &names[0]);
    // Gets the whole array, as it both logs "1" and posts the entry named "late". Although "2" is
    // queued after this procedure, it was there before the pass began and so still belongs to it.
    mLoop.post([](void* userData) {
        SNamed* names = static_cast<SNamed*>(userData);
        sAddName(&names[1]);
        names[1].mRecorder.mLoop.post(sAddName, &names[3]);
    }, names);
    mLoop.post(sAddName, &names[2]);

    mLoop.runOnePass();
    EXPECT_EQ(recorder.take(), "0 1 2");
    mLoop.runOnePass();
    EXPECT_EQ(recorder.take(), "late");
    // One more pass with nothing queued shows that no post is kept and run again.
    mLoop.runOnePass();
    EXPECT_EQ(recorder.take(), "");
}

// A procedure that runs a pass of its own (as a modal dialog does) sees the queue in order, and the outer pass
// does not run the posts twice.
TEST_P(CRunLoopTests, KeepsPostingOrderAcrossANestedPass)
{
    SRecorder recorder(mLoop);
    SNamed later[] = {{recorder, "Y"}, {recorder, "X"}};
    mLoop.post([](void* userData) {
        SNamed* later = static_cast<SNamed*>(userData);
        SRecorder& recorder = later[0].mRecorder;
        recorder.add("N<");
        // Y is already waiting behind this procedure when X is posted, so the nested pass has to
        // run Y first and then X. The outer pass had counted Y as its own and must find it gone.
        recorder.mLoop.post(sAddName, &later[1]);
        recorder.mLoop.runOnePass();
        recorder.add(">N");
    }, later);
    mLoop.post(sAddName, &later[0]);

    mLoop.runOnePass();
    EXPECT_EQ(recorder.take(), "N< Y X >N");
    mLoop.runOnePass();
    EXPECT_EQ(recorder.take(), "");
}

TEST_P(CRunLoopTests, DeliversEveryPostOfFourThreadsInEachThreadsOrder)
{
    static constexpr uint32_t kThreadCount = 4;
    static constexpr uint32_t kPostsPerThread = 25000;
    // Plain fields are enough because only procedures on the loop's thread change them, and the
    // test reads them after the run has ended.
    struct SReceived {
        CRunLoop& mLoop;
        std::vector<uint32_t> mNextIndex = std::vector<uint32_t>(kThreadCount, 0);
        uint32_t mCount = 0;
        uint32_t mOutOfOrder = 0;
    } received{mLoop};
    struct SPost {
        SReceived* mReceived;
        uint32_t mThread;
        uint32_t mIndex;
    };
    // Filled completely before any thread starts, since the threads hand out addresses of its
    // elements and growth would move them. Being declared before the threads, it also outlives
    // them.
    std::vector<SPost> posts;
    for (uint32_t thread = 0; thread < kThreadCount; thread++)
        for (uint32_t index = 0; index < kPostsPerThread; index++)
            posts.push_back({&received, thread, index});

    std::vector<std::jthread> threads;
    for (uint32_t thread = 0; thread < kThreadCount; thread++)
        threads.emplace_back([&, thread] {
            for (uint32_t index = 0; index < kPostsPerThread; index++)
                mLoop.post([](void* userData) {
                    SPost& post = sAs<SPost>(userData);
                    SReceived& received = *post.mReceived;
                    // Counts a post whose index is not the one expected next from its thread, then
                    // goes on from the index received, so a single gap is not counted again for
                    // later posts.
                    received.mOutOfOrder += (post.mIndex != received.mNextIndex[post.mThread]);
                    received.mNextIndex[post.mThread] = post.mIndex + 1;
                    // Quits at the last of the 100000 posts. The threads may post before run is
                    // entered; those posts wait in the queue.
                    if (++received.mCount == kThreadCount * kPostsPerThread)
                        received.mLoop.quit();
                }, &posts[thread * kPostsPerThread + index]);
        });

    SWatchdog watchdog(mLoop);
    EXPECT_TRUE(mLoop.run());
    EXPECT_EQ(received.mCount, kThreadCount * kPostsPerThread);
    EXPECT_EQ(received.mOutOfOrder, 0U);
    EXPECT_EQ(received.mNextIndex, std::vector<uint32_t>(kThreadCount, kPostsPerThread));
}

TEST_P(CRunLoopTests, RunAndWaitReturnsOnceTheProcedureRanOnTheLoopsThread)
{
    // mLoopThread is taken where the object is made, which is the test's thread and the one that
    // runs the loop. The flag is atomic because one thread sets it and another reads it.
    struct SCall {
        std::thread::id mLoopThread = std::this_thread::get_id();
        std::atomic<bool> mRanOnLoopThread = false;
        bool mSawItRun = false;
    } call;
    auto procedure = [](void* userData) -> void* {
        sAs<SCall>(userData).mRanOnLoopThread = (std::this_thread::get_id() == sAs<SCall>(userData).mLoopThread);
        return userData;
    };

    // On the loop's own thread it runs at once, without a pass.
    EXPECT_EQ(mLoop.runAndWait(procedure, &call), &call);
    EXPECT_TRUE(call.mRanOnLoopThread);

    // Cleared, so that the second call has to set it again and cannot pass on the result of the
    // first.
    call.mRanOnLoopThread = false;
    std::jthread caller([&] {
        void* result = mLoop.runAndWait(procedure, &call);
        // Runs after runAndWait has returned on the other thread. If the call came back before the
        // procedure had run, the flag would still be false here.
        call.mSawItRun = (result == &call) && call.mRanOnLoopThread;
        mLoop.quit();
    });
    SWatchdog watchdog(mLoop);
    EXPECT_TRUE(mLoop.run());
    // mSawItRun is a plain bool written by the other thread, so it may be read only after the
    // join.
    caller.join();
    EXPECT_TRUE(call.mSawItRun);
}

// Passes at the clock times 100, 101, ... 105: "x" where the timer fired.
TEST_P(CRunLoopTests, FiresTimersAsTheClockSays)
{
    struct SCase {
        double mFireDelay;
        double mInterval;
        const char* mFires;
        bool mIsPendingAfter;
    };
    // In the row with 1.5 and 2.0 the timer is due at 101.5, so the pass at 102 is the first to
    // find it due, and the one at 104 is the second. With 0.5 and 0.25 several intervals go by
    // between two passes; the pattern tells only that the timer fired in a pass, not how often.
    const SCase kCases[] = {
            {kInfinity, 0.0, "......", false},                  // parked
            {CRunLoopTimer::kNever, 0.0, "......", false},
            {0.0, 0.0, "xxxxxx", true},                         // every pass, however far the clock moves
            {0.0, kInfinity, "x.....", false},                  // one-shot
            {0.0, CRunLoopTimer::kNever, "x.....", false},
            {2.0, 1.0, "..xxxx", true},
            {1.5, 2.0, "..x.x.", true},
            {0.5, 0.25, ".xxxxx", true},
    };
    for (const SCase& testCase : kCases) {
        // The case before left the clock at 105, so it goes back before the new timer counts its
        // delay.
        CRunLoop::setCurrentTime(kStartTime);
        int fires = 0;
        CRunLoopTimer timer(mLoop, testCase.mFireDelay, testCase.mInterval, sCountFire, &fires);
        std::string pattern;
        for (int pass = 0; pass < 6; pass++) {
            int before = fires;
            runPassAt(kStartTime + pass);
            pattern += (fires > before) ? "x" : ".";
        }
        EXPECT_EQ(pattern, testCase.mFires) << testCase.mFireDelay << " " << testCase.mInterval;
        EXPECT_EQ(timer.isPending(), testCase.mIsPendingAfter) << testCase.mFireDelay << " " << testCase.mInterval;

        // Whatever it did, a re-armed timer fires at the next pass.
        fires = 0;
        // Also wakes timers that were parked or spent, and gives exactly one fire for the
        // repeating ones.
        timer.setNextFireDelay(0.0);
        mLoop.runOnePass();
        EXPECT_EQ(fires, 1) << testCase.mFireDelay << " " << testCase.mInterval;
    }
}

TEST_P(CRunLoopTests, MovesTimersToTimesOfTheClock)
{
    int fires = 0;
    CRunLoopTimer timer(mLoop, kInfinity, kInfinity, sCountFire, &fires);
    EXPECT_EQ(timer.getNextFireTime(), kInfinity);

    timer.setNextFireTime(kStartTime - 5.0);            // already past: the next pass
    EXPECT_TRUE(timer.isPending());
    // The time is kept as given and not raised to the present.
    EXPECT_EQ(timer.getNextFireTime(), kStartTime - 5.0);
    mLoop.runOnePass();
    EXPECT_EQ(fires, 1);

    timer.setNextFireTime(kStartTime + 3.0);
    // Half a second early, so nothing fires; the next pass is at exactly the fire time, which
    // counts as due.
    runPassAt(kStartTime + 2.5);
    EXPECT_EQ(fires, 1);
    runPassAt(kStartTime + 3.0);
    EXPECT_EQ(fires, 2);

    timer.setNextFireDelay(1.5);
    // The delay counts from the clock, which stands at 103, and not from the fire at the start:
    // 103 + 1.5 = 104.5.
    EXPECT_EQ(timer.getNextFireTime(), kStartTime + 4.5);
    timer.setNextFireTime(kInfinity);
    EXPECT_FALSE(timer.isPending());
    // Well past 104.5, so a fire here would mean that the earlier time had survived the move to
    // infinity.
    runPassAt(kStartTime + 10.0);
    EXPECT_EQ(fires, 2);
}

// The shape of a cooperative job: one slice per pass, parked by its own slice and woken from outside.
TEST_P(CRunLoopTests, LetsAProcedureMoveParkOrDestroyItsOwnTimer)
{
    struct SJob {
        std::unique_ptr<CRunLoopTimer> mTimer;
        int mSlices = 0;
    } job;
    job.mTimer = std::make_unique<CRunLoopTimer>(mLoop, 0.0, 0.0, [](CRunLoopTimer& timer, void* userData) {
        SJob& job = sAs<SJob>(userData);
        switch (++job.mSlices) {
            case 2: timer.setNextFireDelay(kInfinity); break;   // parks, over the interval of 0
            // A time that the procedure sets takes the place of the interval once. From 103 this
            // gives 105, and after slice 4, which sets nothing, the interval of 0 holds again.
            case 3: timer.setNextFireDelay(2.0); break;
            // Destroys the timer from inside its own procedure; nothing after this touches it.
            case 5: job.mTimer.reset(); break;
        }
    }, &job);

    std::string pattern;
    auto pass = [&](double time) {
        int before = job.mSlices;
        runPassAt(time);
        pattern += (job.mSlices > before) ? "x" : ".";
    };
    pass(100);
    pass(101);
    pass(102);
    pass(103);
    job.mTimer->setNextFireDelay(0.0);      // woken
    pass(103);
    pass(104);
    pass(105);
    pass(106);
    pass(107);
    // Slices 1 and 2 run at 100 and 101, and the second parks the timer, so 102 and 103 stay
    // empty. Woken, it runs slice 3 at the second pass at 103, slice 4 at 105 and slice 5 at 106,
    // which ends it.
    EXPECT_EQ(pattern, "xx..x.xx.");
    EXPECT_EQ(job.mTimer, nullptr);
    EXPECT_EQ(job.mSlices, 5);
}

// A timer whose procedure runs a nested pass does not fire inside itself; the others do, once.
TEST_P(CRunLoopTests, SkipsARunningTimerInANestedPass)
{
    struct SState : SRecorder {
        using SRecorder::SRecorder;

        int mRepeats = 0;
    } state(mLoop);
    // Its first fire runs a nested pass. The timer has an interval of 0 but must not start again
    // there, or R2 would appear inside R1.
    CRunLoopTimer repeating(mLoop, 0.0, 0.0, [](CRunLoopTimer&, void* userData) {
        SState& state = sAs<SState>(userData);
        std::string name = "R" + std::to_string(++state.mRepeats);
        state.add(name + "<");
        if (state.mRepeats == 1)
            state.mLoop.runOnePass();
        state.add(">" + name);
    }, &state);
    SNamed other{state, "O"};
    CRunLoopTimer oneShot(mLoop, 0.0, kInfinity, sAddTimerName, &other);

    mLoop.runOnePass();
    // O fires in the nested pass, between the two marks of R1. The outer pass had also found it
    // due and must not fire it again.
    EXPECT_EQ(state.take(), "R1< O >R1");
    mLoop.runOnePass();
    EXPECT_EQ(state.take(), "R2< >R2");
}

// Timers of one fire time keep their arming order wherever they are armed or moved to, also to a time before all
// others and on a clock set back.
TEST_P(CRunLoopTests, FiresByTimeThenArmingOrder)
{
    SRecorder recorder(mLoop);
    SNamed names[] = {{recorder, "A"}, {recorder, "B"}, {recorder, "C"}, {recorder, "D"}, {recorder, "E"}};
    CRunLoopTimer a(mLoop, 5.0, kInfinity, sAddTimerName, &names[0]);
    CRunLoopTimer b(mLoop, 3.0, kInfinity, sAddTimerName, &names[1]);
    CRunLoopTimer c(mLoop, 5.0, kInfinity, sAddTimerName, &names[2]);
    CRunLoopTimer d(mLoop, 3.0, kInfinity, sAddTimerName, &names[3]);
    CRunLoopTimer every(mLoop, 0.0, 0.0, sAddTimerName, &names[4]);
    // One pass far behind every fire time, so the order comes from the times alone: E at 100, B
    // and D at 103, A and C at 105, with equal times in arming order.
    runPassAt(kStartTime + 10.0);
    EXPECT_EQ(recorder.take(), "E B D A C");

    a.setNextFireTime(kStartTime + 20.0);
    c.setNextFireTime(kStartTime + 15.0);
    b.setNextFireTime(kStartTime + 15.0);
    // Moving D twice shows that the last move counts: it arrives at 115 after C and B and so fires
    // behind them.
    d.setNextFireTime(kStartTime + 12.0);
    d.setNextFireTime(kStartTime + 15.0);
    runPassAt(kStartTime + 30.0);
    EXPECT_EQ(recorder.take(), "E C B D A");

    // Set back: a time before every other comes first.
    b.setNextFireTime(kStartTime - 50.0);
    // E was last armed for 130, the time of the pass before, so on the clock set back to 50 it is
    // not due and B fires alone. The pass at 130 then finds E due again.
    runPassAt(kStartTime - 50.0);
    EXPECT_EQ(recorder.take(), "B");
    runPassAt(kStartTime + 30.0);
    EXPECT_EQ(recorder.take(), "E");
}

// A pass that found a timer due leaves it alone once a nested pass in an earlier procedure fired and destroyed it.
TEST_P(CRunLoopTests, SkipsATimerThatANestedPassDestroyed)
{
    struct SState : SRecorder {
        using SRecorder::SRecorder;

        std::unique_ptr<CRunLoopTimer> mLater;
    } state(mLoop);
    CRunLoopTimer nesting(mLoop, 0.0, kInfinity, [](CRunLoopTimer&, void* userData) {
        SState& state = sAs<SState>(userData);
        state.add("N<");
        // Both timers were due when the outer pass started. The nested pass fires the later one,
        // which destroys itself, so the outer pass must notice that it is gone before it touches
        // it.
        state.mLoop.runOnePass();
        state.add(">N");
    }, &state);
    state.mLater = std::make_unique<CRunLoopTimer>(mLoop, 0.0, 0.0, [](CRunLoopTimer&, void* userData) {
        sAs<SState>(userData).add("L");
        // With its interval of 0 the timer would be due again if it lived on, so a single L shows
        // that it is gone.
        sAs<SState>(userData).mLater.reset();
    }, &state);

    mLoop.runOnePass();
    EXPECT_EQ(state.take(), "N< L >N");
    EXPECT_EQ(state.mLater, nullptr);
}

TEST_P(CRunLoopTests, WakesAWaitingRunWhenTheClockIsSet)
{
    // The semaphore lets the thread that sets the clock wait until the timer has fired.
    struct SState {
        int mFires = 0;
        std::binary_semaphore mFired{0};
    } state;
    CRunLoopTimer timer(mLoop, 2.0, kInfinity, [](CRunLoopTimer&, void* userData) {
        sAs<SState>(userData).mFires++;
        sAs<SState>(userData).mFired.release();
    }, &state);

    std::jthread clockSetter([&] {
        // The clock does not move by itself, so a waiting run goes on only if setting the time
        // wakes it.
        CRunLoop::setCurrentTime(kStartTime + 2.0);
        // Holds back the next jump. Otherwise the clock could pass the deadline of 103 before the
        // timer due at 102 had its pass.
        state.mFired.acquire();
        CRunLoop::setCurrentTime(kStartTime + 4.0);
    });
    SWatchdog watchdog(mLoop);
    // False, as the deadline ended the run and nobody called quit.
    EXPECT_FALSE(mLoop.run(kStartTime + 3.0));
    EXPECT_EQ(state.mFires, 1);
}

TEST(CRunLoopMainTests, IsTheLoopOfTheInitialThread)
{
    EXPECT_TRUE(CRunLoop::isMainThread());
    CRunLoop& main = CRunLoop::getMain();
    EXPECT_EQ(&CRunLoop::getMain(), &main);

    bool ran = false;
    // The temporary thread is joined within this statement, so the post is queued before the pass
    // below. It reads and posts only; the procedure itself runs on the initial thread and sets the
    // flag there.
    std::jthread([&] {
        EXPECT_FALSE(CRunLoop::isMainThread());
        EXPECT_EQ(&CRunLoop::getMain(), &main);
        main.post([](void* userData) { sAs<bool>(userData) = CRunLoop::isMainThread(); }, &ran);
    }).join();
    main.runOnePass();
    EXPECT_TRUE(ran);
}

// Tests of the layers above swap in a loop of either body for the main loop.
TEST(CRunLoopMainTests, GivesAStandInAsTheMainLoopUntilSwappedBack)
{
    CRunLoop& main = CRunLoop::getMain();
    CRunLoop standIn(CRunLoop::EBody::kPlain);
    CRunLoop::setMainStandIn(&standIn);
    EXPECT_EQ(&CRunLoop::getMain(), &standIn);

    bool ran = false;
    std::jthread([&] {
        CRunLoop::getMain().post([](void* userData) { sAs<bool>(userData) = true; }, &ran);
    }).join();
    main.runOnePass();
    EXPECT_FALSE(ran);
    standIn.runOnePass();
    EXPECT_TRUE(ran);

    CRunLoop::setMainStandIn(nullptr);
    EXPECT_EQ(&CRunLoop::getMain(), &main);
}

TEST(CRunLoopMainTests, StopsTheProgramOnMisuse)
{
    auto aborted = testing::KilledBySignal(SIGABRT);
    EXPECT_EXIT({
        CRunLoop::getMain();
        CRunLoop::setUpMain(CRunLoop::EBody::kPlain);
    }, aborted, "");
    EXPECT_EXIT({
        CRunLoop loop(CRunLoop::EBody::kPlain);
        std::thread([&] { CRunLoopTimer timer(loop, 0.0, 0.0, sCountFire, nullptr); }).join();
    }, aborted, "");
    EXPECT_EXIT({
        auto* loop = new CRunLoop(CRunLoop::EBody::kPlain);
        CRunLoopTimer timer(*loop, 0.0, 0.0, sCountFire, nullptr);
        delete loop;
    }, aborted, "");
    EXPECT_EXIT({ CRunLoop loop(CRunLoop::EBody::kQt); }, aborted, "");      // no QCoreApplication
    EXPECT_EXIT({
        std::thread([] { CRunLoop::setMainStandIn(nullptr); }).join();
    }, aborted, "");
}

// The application runs the Qt event loop itself; the passes come with it, in nested event loops too.
TEST(CRunLoopQtTests, RunsPassesInsideTheApplicationsEventLoops)
{
    SLoopFixture fixture(CRunLoop::EBody::kQt);
    struct SState : SRecorder {
        using SRecorder::SRecorder;

        // Points to a local of the timer procedure, so it may be used only while that procedure is
        // in its nested loop, which is when "inner" runs.
        QEventLoop* mNested = nullptr;
    } state(fixture.getLoop());
    std::jthread([&] {
        state.mLoop.post([](void* userData) { sAs<SState>(userData).add("posted"); }, &state);
    }).join();
    CRunLoopTimer timer(state.mLoop, 0.0, kInfinity, [](CRunLoopTimer&, void* userData) {
        SState& state = sAs<SState>(userData);
        state.add("timer");
        // As a modal dialog does.
        QEventLoop nested;
        state.mNested = &nested;
        // Posted before the nested loop starts. Only a pass made inside that loop can run it, and
        // only it ends the loop, so "outer" is reached just when nested loops make passes.
        state.mLoop.post([](void* userData) {
            sAs<SState>(userData).add("inner");
            sAs<SState>(userData).mNested->quit();
        }, &state);
        nested.exec();
        state.add("outer");
        QCoreApplication::quit();
    }, &state);
    // A limit in real time, apart from the test's stopped clock: if nothing ends the loops, exec
    // returns 1 and the test fails instead of hanging.
    QTimer::singleShot(20000, QCoreApplication::instance(), [] { QCoreApplication::exit(1); });

    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(state.take(), "posted timer inner outer");
}

// A procedure that runs an event loop of its own (as a modal alert does) still sees the posts and due timers that
// its pass had counted behind it: the second one ends the first one's loop.
TEST(CRunLoopQtTests, RunsWhatWaitsBehindAProcedureInsideItsEventLoop)
{
    struct SState : SRecorder {
        using SRecorder::SRecorder;

        QEventLoop* mModal = nullptr;
    };
    // Captures nothing, so it converts to the plain function pointer that post takes. The timers
    // reach the same function through an entry.
    auto modal = [](void* userData) {
        SState& state = sAs<SState>(userData);
        state.add("modal<");
        QEventLoop loop;
        state.mModal = &loop;
        loop.exec();
        // The loop object is about to go out of scope, so the pointer is cleared for "behind",
        // which checks it before calling quit.
        state.mModal = nullptr;
        state.add(">modal");
        QCoreApplication::quit();
    };
    auto behind = [](void* userData) {
        SState& state = sAs<SState>(userData);
        state.add("behind");
        if (state.mModal != nullptr)
            state.mModal->quit();
    };
    // Runs the same pair first as posts and then as timers, each with a fresh application, loop
    // and log.
    for (bool isTimers : {false, true}) {
        SLoopFixture fixture(CRunLoop::EBody::kQt);
        SState state(fixture.getLoop());
        using SEntry = std::pair<CRunLoop::Proc, SState*>;
        // A fixed array, because the timers keep the address of their entry until they are
        // destroyed.
        SEntry entries[] = {{modal, &state}, {behind, &state}};
        // Declared after the fixture, so the timers go before the loop does; a loop destroyed
        // while a timer is left on it stops the program.
        std::vector<std::unique_ptr<CRunLoopTimer>> timers;
        for (SEntry& entry : entries) {
            if (!isTimers) {
                state.mLoop.post(entry.first, entry.second);
                continue;
            }
            // Both are due at once and fire in arming order, so "modal" starts while "behind" is
            // still waiting in the same pass. The procedure only unpacks the entry and calls its
            // function.
            timers.push_back(std::make_unique<CRunLoopTimer>(state.mLoop, 0.0, kInfinity,
                    [](CRunLoopTimer&, void* userData) { sAs<SEntry>(userData).first(sAs<SEntry>(userData).second); },
                    &entry));
        }
        // If "behind" never ran inside the modal loop, nothing would end that loop. This then
        // stops both loops after five seconds, and exec returns 1 instead of the 0 that quit
        // gives.
        QTimer::singleShot(5000, QCoreApplication::instance(), [] { QCoreApplication::exit(1); });

        EXPECT_EQ(QCoreApplication::exec(), 0) << (isTimers ? "timers" : "posts");
        EXPECT_EQ(state.take(), "modal< behind >modal") << (isTimers ? "timers" : "posts");
    }
}
