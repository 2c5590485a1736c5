// The tests' universal time, through the clock that the toolbox reads: set to go on from a given time, or to stand
// at it until set again, so that a stalled machine changes nothing. Process-wide, as the clock it stands in for.

#pragma once

#include "CCalendar.h"
#include "SUniversalTime.h"

#include <atomic>
#include <cmath>
#include <limits>

namespace TestClock {

inline std::atomic<Float64> sOffset(0.0);
// NaN while the clock runs.
inline std::atomic<Float64> sStoppedTime(std::numeric_limits<Float64>::quiet_NaN());

inline Float64 sRead()
{
    Float64 stoppedTime = sStoppedTime.load(std::memory_order_relaxed);
    if (!std::isnan(stoppedTime))
        return stoppedTime;
    return Host::CCalendar::getCurrentAbsoluteTime() + sOffset.load(std::memory_order_relaxed);
}

inline void setUniversalTime(Float64 time, bool isStopped = false)
{
    sOffset.store(time - Host::CCalendar::getCurrentAbsoluteTime(), std::memory_order_relaxed);
    sStoppedTime.store(isStopped ? time : std::numeric_limits<Float64>::quiet_NaN(), std::memory_order_relaxed);
    SUniversalTime::setClock(sRead);
}

} // namespace TestClock
