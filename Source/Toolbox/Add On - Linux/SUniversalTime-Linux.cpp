#include "SUniversalTime.h"

#include "CCalendar.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <ctime>

namespace {

// Set rarely (tests, a user's clock correction) and read from any thread.
std::atomic<Float64> sClockOffset(0.0);
// NaN while the clock runs.
std::atomic<Float64> sStoppedTime(std::numeric_limits<Float64>::quiet_NaN());

} // namespace

Float64 SUniversalTime::getCurrent()
{
    Float64 stoppedTime = sStoppedTime.load(std::memory_order_relaxed);
    if (!std::isnan(stoppedTime))
        return stoppedTime;
    return Host::CCalendar::getCurrentAbsoluteTime() + sClockOffset.load(std::memory_order_relaxed);
}

void SUniversalTime::setCurrent(Float64 time, bool isStopped)
{
    sClockOffset.store(time - Host::CCalendar::getCurrentAbsoluteTime(), std::memory_order_relaxed);
    sStoppedTime.store(isStopped ? time : std::numeric_limits<Float64>::quiet_NaN(), std::memory_order_relaxed);
}

Float64 SUniversalTime::getFromUTCDateTime(const timespec& dateTime)
{
    std::optional<double> time = Host::CCalendar::getAbsoluteTime(dateTime);

    return time ? *time : getCurrent();
}
