/*
 * Checks the current time and the conversion of time stamps, both in seconds since the start of
 * 2001. A reading of the real clock can't be known ahead, so it must lie between two others taken
 * just before and after it. The clock can be replaced for all callers, so a test that sets one
 * must put the system's back.
 */
#include "SUniversalTime.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// The C library's clock as the witness, in seconds since 2001.
Float64 sGetSystemTime()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);

    // 978307200 is the Unix time of January 1, 2001, 0:00 UTC: 11323 days of 86400 seconds.
    return (Float64) now.tv_sec - 978307200.0 + (Float64) now.tv_nsec * 1.0e-9;
}

} // namespace

TEST(SUniversalTimeTests, FollowsTheSystemClock)
{
    Float64 before = sGetSystemTime();
    Float64 current = SUniversalTime::getCurrent();
    EXPECT_GE(current, before);
    EXPECT_LE(current, sGetSystemTime());
}

TEST(SUniversalTimeTests, ReadsTheClockGivenUntilTheSystemsIsGivenBack)
{
    SUniversalTime::setClock([]() -> Float64 { return 1000.0; });
    Float64 given = SUniversalTime::getCurrent();
    // Given back before anything is checked, as later tests in the same process read this clock
    // too.
    SUniversalTime::setClock(nullptr);
    Float64 before = sGetSystemTime();
    Float64 system = SUniversalTime::getCurrent();

    EXPECT_EQ(given, 1000.0);
    EXPECT_GE(system, before);
    EXPECT_LE(system, sGetSystemTime());
}

TEST(SUniversalTimeTests, ConvertsSystemTimeStamps)
{
    struct SCase {
        timespec mDateTime;
        Float64 mTime;
    } cases[] = {
            {{978307200, 0}, 0.0},
            {{978307200, 250000000}, 0.25},
            {{0, 0}, -978307200.0},
            {{1797260829, 0}, 818953629.0},
    };
    for (const SCase& testCase : cases)
        EXPECT_EQ(SUniversalTime::getFromUTCDateTime(testCase.mDateTime), testCase.mTime);

    // A record that is not a time stamp gives the current time.
    Float64 before = SUniversalTime::getCurrent();
    // Valid nanoseconds end at 999999999, so this is the first value past them.
    Float64 invalid = SUniversalTime::getFromUTCDateTime(timespec{978307200, 1000000000});
    EXPECT_GE(invalid, before);
    EXPECT_LE(invalid, SUniversalTime::getCurrent());
}
