// The toolbox's clock: seconds since 1 January 2001 00:00:00 UTC.

#pragma once

#include "BasicTypes.h"

struct timespec;

struct SUniversalTime {
    static Float64 getCurrent();
    // From now on getCurrent() continues from the given time; or, stopped, stands at it until set again (a caller
    // that moves time itself, as a test's clock, so that a stalled machine changes nothing).
    static void setCurrent(Float64 time, bool isStopped = false);
    // A UTC time stamp of the system (seconds and nanoseconds since 1970, as file times come); the current time
    // when its nanoseconds are out of range.
    static Float64 getFromUTCDateTime(const timespec& dateTime);
};
