// Runs a test in a time zone of its choice and puts the previous one back afterwards. The calendar keeps the zone
// it read at first use, so it is told to read TZ again both times.

#pragma once

#include "CCalendar.h"

#include <cstdlib>
#include <optional>
#include <string>

struct STimeZoneScope {
    explicit STimeZoneScope(const char* zone)
    {
        const char* previous = std::getenv("TZ");
        if (previous != nullptr)
            mPrevious = previous;
        setenv("TZ", zone, 1);
        Host::CCalendar::reloadTimeZone();
    }
    ~STimeZoneScope()
    {
        if (mPrevious)
            setenv("TZ", mPrevious->c_str(), 1);
        else
            unsetenv("TZ");
        Host::CCalendar::reloadTimeZone();
    }
    STimeZoneScope(const STimeZoneScope&) = delete;
    STimeZoneScope& operator=(const STimeZoneScope&) = delete;

    std::optional<std::string> mPrevious;
};
