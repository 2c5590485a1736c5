#include "SUniversalTime.h"

#include "CCalendar.h"

#include <atomic>
#include <ctime>

namespace {

// Set rarely (tests, a user's clock correction) and read from any thread.
std::atomic<Float64> sClockOffset(0.0);

} // namespace

Float64 SUniversalTime::getCurrent()
{
    return Host::CCalendar::getCurrentAbsoluteTime() + sClockOffset.load(std::memory_order_relaxed);
}

void SUniversalTime::setCurrent(Float64 time)
{
    sClockOffset.store(time - Host::CCalendar::getCurrentAbsoluteTime(), std::memory_order_relaxed);
}

Float64 SUniversalTime::getFromUTCDateTime(const timespec& dateTime)
{
    std::optional<double> time = Host::CCalendar::getAbsoluteTime(dateTime);

    return time ? *time : getCurrent();
}
