// The toolbox's clock: seconds since 1 January 2001 00:00:00 UTC.

#pragma once

#include "BasicTypes.h"

struct timespec;

struct SUniversalTime {
    // A source of the current time, in the same seconds.
    using FClock = Float64 (*)();

    static Float64 getCurrent();
    // From now on getCurrent() reads the given clock (a caller that moves time itself, as a test, so that a stalled
    // machine changes nothing); null gives back the system's.
    static void setClock(FClock clock);
    // A UTC time stamp of the system (seconds and nanoseconds since 1970, as file times come); the current time
    // when its nanoseconds are out of range.
    static Float64 getFromUTCDateTime(const timespec& dateTime);
};
