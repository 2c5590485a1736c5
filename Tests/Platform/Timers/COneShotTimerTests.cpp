/*
 * Checks when a COneShotTimer fires, by moving the run loop clock by hand and counting what
 * arrives in each pass, so no test has to wait for real time. A timer reports either to a
 * recording handler, as an event, or to a plain procedure with a user value. The fixture's mMain
 * runs the passes, and the tests set delays, intervals and stops between them. Later tests cover
 * timers that are destroyed or stopped from inside their own fire, and the fire-once calls that
 * need no timer object.
 */
#include "COneShotTimer.h"

#include "../Events/EventTestSupport.h"
#include "CEvent.h"
#include "SUniversalTime.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace EventTestSupport;

namespace {

constexpr Float64 kInfinity = std::numeric_limits<Float64>::infinity();

class COneShotTimerTests : public testing::Test {
protected:
    // Passes at the clock times now + 0, 1, ... 5: "x" where the handler got a fire.
    std::string runPasses(SRecordingHandler& handler)
    {
        std::string pattern;
        // Offsets count from the clock as it stands at the call, so a second pattern in the same
        // test is measured from that moment and not from kStartTime.
        double start = Host::CRunLoop::getCurrentTime();
        for (int pass = 0; pass < 6; pass++) {
            int before = handler.mCount;
            mMain.runPassAt(start + pass);
            // Only growth of the count matters: two fires in one pass would still give a single
            // "x".
            pattern += (handler.mCount > before) ? "x" : ".";
        }
        return pattern;
    }

    SMainLoopScope mMain;
};

// The user value carries the address of an int, which must therefore outlive the timer's last
// fire.
void sCount(COneShotTimer*, UInt64 userData)
{
    (*reinterpret_cast<int*>(userData))++;
}

} // namespace

TEST_F(COneShotTimerTests, FiresAsItsDelayAndIntervalSay)
{
    struct SCase {
        Float64 mFireDelay;
        Float64 mInterval;
        const char* mFires;
    };
    // With delay 1 and interval 2 the fires fall at 1, 3 and 5, hence ".x.x.x". A negative delay
    // never fires here, even with interval zero.
    const SCase kCases[] = {
            {0.0, kInfinity, "x....."},         // once
            {0.0, 0.0, "xxxxxx"},               // every pass
            {0.0, -1.0, "x....."},              // never again
            {2.0, kInfinity, "..x..."},
            {1.0, 2.0, ".x.x.x"},
            {kInfinity, 0.0, "......"},         // parked until moved
            {-1.0, 0.0, "......"},
    };
    for (const SCase& testCase : kCases) {
        // Set before the timer is built, because the timer starts in its constructor and its delay
        // counts from the clock at that point.
        Host::CRunLoop::setCurrentTime(kStartTime);
        SRecordingHandler handler;
        COneShotTimer timer(&handler, 99, true, testCase.mFireDelay, testCase.mInterval);
        handler.mAction = [&timer](const CEvent& event) {
            // The class fills the upper 32 bits and the kind the lower, so one comparison covers
            // both.
            EXPECT_EQ(event.getClassAndKind(), ((UInt64) 'Cust' << 32) | 'Tim1');
            EXPECT_EQ(event.getObjectParameter('CTim'), &timer);
        };
        EXPECT_EQ(runPasses(handler), testCase.mFires) << testCase.mFireDelay << " " << testCase.mInterval;
        // A fired timer stays installed until stopped.
        EXPECT_TRUE(timer.isRunning());
    }
}

TEST_F(COneShotTimerTests, InstallsOnceAndStopsAndStartsAgain)
{
    SRecordingHandler handler;
    COneShotTimer timer(&handler, 0, false, 0.0, 0.0);
    EXPECT_FALSE(timer.isRunning());
    mMain.runPass();
    EXPECT_EQ(handler.mCount, 0);

    timer.start();
    // A second start must not install the timer twice, or the next pass would bring the count to
    // 2.
    timer.start();
    EXPECT_TRUE(timer.isRunning());
    mMain.runPass();
    EXPECT_EQ(handler.mCount, 1);

    timer.stop();
    EXPECT_FALSE(timer.isRunning());
    mMain.runPass();
    EXPECT_EQ(handler.mCount, 1);

    timer.setFireDelay(1.0);
    timer.setInterval(kInfinity);
    timer.start();
    EXPECT_EQ(runPasses(handler), ".x....");
}

TEST_F(COneShotTimerTests, MovesItsNextFire)
{
    SRecordingHandler handler;
    COneShotTimer timer(&handler, 0, false, kInfinity, kInfinity);
    // Not installed: nothing to move, and nothing stored.
    timer.setFireTime(SUniversalTime::getCurrent() - 10.0);
    // Had the past time been kept, this start would lead to a fire in the next pass.
    timer.start();
    mMain.runPass();
    EXPECT_EQ(handler.mCount, 0);

    timer.setFireTime(SUniversalTime::getCurrent() - 10.0);       // past: the next pass
    mMain.runPass();
    EXPECT_EQ(handler.mCount, 1);

    // The timer has fired and its interval is infinite, but it is still installed, so a new delay
    // brings one more fire.
    timer.setNextFireDelay(3.0);
    EXPECT_EQ(runPasses(handler), "...x..");

    timer.setFireTime(kInfinity);
    EXPECT_EQ(runPasses(handler), "......");

    // The stored delay counts for the next start as well.
    timer.stop();
    Host::CRunLoop::setCurrentTime(kStartTime);
    timer.setNextFireDelay(4.0);
    timer.start();
    EXPECT_EQ(runPasses(handler), "....x.");
}

TEST_F(COneShotTimerTests, SendsNothingOnceDestroyedOrStoppedByItsHandler)
{
    SRecordingHandler handler;
    auto timer = std::make_unique<COneShotTimer>(&handler, 0, true, 1.0, 0.0);
    timer.reset();
    EXPECT_EQ(runPasses(handler), "......");

    // A handler that destroys its repeating timer while it fires.
    std::unique_ptr<COneShotTimer> own = std::make_unique<COneShotTimer>(&handler, 0, true, 0.0, 0.0);
    // The timer is deleted while its call to the handler is still running, so the firing code must
    // not touch the timer once that call returns.
    handler.mAction = [&own](const CEvent&) { own.reset(); };
    EXPECT_EQ(runPasses(handler), "x.....");
    EXPECT_EQ(own, nullptr);

    COneShotTimer stopped(&handler, 0, true, 0.0, 0.0);
    handler.mAction = [&stopped](const CEvent&) { stopped.stop(); };
    EXPECT_EQ(runPasses(handler), "x.....");
    EXPECT_FALSE(stopped.isRunning());
}

TEST_F(COneShotTimerTests, CallsItsProcedureWithTheUserData)
{
    int fires = 0;
    COneShotTimer timer(sCount, reinterpret_cast<UInt64>(&fires), true, 0.0, 0.0);
    mMain.runPass();
    mMain.runPass();
    EXPECT_EQ(fires, 2);

    int others = 0;
    timer.setProc(sCount, reinterpret_cast<UInt64>(&others));
    mMain.runPass();
    EXPECT_EQ(fires, 2);
    EXPECT_EQ(others, 1);

    // An unset timer does nothing when it fires.
    COneShotTimer unset;
    unset.start();
    EXPECT_TRUE(unset.isRunning());
    unset.setNextFireDelay(0.0);
    mMain.runPass();
    // The first timer still repeats and accounts for the second count; the unset one adds nothing.
    EXPECT_EQ(others, 2);
}

TEST_F(COneShotTimerTests, FiresOnceThenLeavesThePendingList)
{
    // Static, so that lambdas without captures can reach it.
    static std::vector<UInt64> sValues;
    sValues.clear();
    // The pending list is shared by all callers, so counts are compared with this base and not
    // with zero.
    UInt32 before = COneShotTimer::getFireOnceTimerCount();
    COneShotTimer::sFireOnce([](UInt64 value) { sValues.push_back(value); }, 7, 1.5);
    COneShotTimer::sFireOnce([](UInt64 value) { sValues.push_back(value); }, 8, 0.0);
    EXPECT_EQ(COneShotTimer::getFireOnceTimerCount(), before + 2);

    // Value 8 was added second but is due at once; 7 is due at 1.5 and waits for the pass at 2.0.
    // The pass at 3.0 shows that neither repeats.
    mMain.runPassAt(kStartTime + 1.0);
    EXPECT_EQ(sValues, std::vector<UInt64>({8}));
    EXPECT_EQ(COneShotTimer::getFireOnceTimerCount(), before + 1);
    mMain.runPassAt(kStartTime + 2.0);
    mMain.runPassAt(kStartTime + 3.0);
    EXPECT_EQ(sValues, std::vector<UInt64>({8, 7}));
    EXPECT_EQ(COneShotTimer::getFireOnceTimerCount(), before);
}
