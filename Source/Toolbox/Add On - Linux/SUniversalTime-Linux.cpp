/*
 * Gives the current time from a replaceable clock, or from the calendar when none is set, and
 * converts UTC times.
 */
#include "SUniversalTime.h"

#include "CCalendar.h"

#include <atomic>
#include <ctime>

namespace {

// Set rarely (tests) and read from any thread.
std::atomic<SUniversalTime::FClock> sClock(nullptr);

} // namespace

Float64 SUniversalTime::getCurrent()
{
    FClock clock = sClock.load(std::memory_order_acquire);
    return (clock != nullptr) ? clock() : Host::CCalendar::getCurrentAbsoluteTime();
}

// Null brings the calendar's clock back.
void SUniversalTime::setClock(FClock clock)
{
    sClock.store(clock, std::memory_order_release);
}

Float64 SUniversalTime::getFromUTCDateTime(const timespec& dateTime)
{
    std::optional<double> time = Host::CCalendar::getAbsoluteTime(dateTime);

    // The fallback follows a replaced clock too.
    return time ? *time : getCurrent();
}
