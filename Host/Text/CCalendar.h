// The user's clock, Gregorian calendar, time zone and date formatter. Times are absolute times: seconds since
// 1 January 2001 00:00:00 UTC.

#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct timespec;

namespace Host {

class CText;

// Calendar fields in the user's time zone. Composing reads every field but the day of the week, and fields out of
// their range carry (month 13 is January of the next year, day 0 the last day of the month before).
struct SCalendarFields {
    int64_t mYear = 0;
    int64_t mMonth = 0;         // 1 to 12
    int64_t mDay = 0;           // 1 to 31
    int64_t mHour = 0;          // 0 to 23
    int64_t mMinute = 0;        // 0 to 59
    int64_t mSecond = 0;        // whole seconds
    int32_t mDayOfWeek = 0;     // 0 for Sunday to 6 for Saturday
};

enum class EDateFormatStyle { kNone, kShort, kMedium, kLong, kFull };

class CCalendar {
public:
    static double getCurrentAbsoluteTime();
    // Null when the nanoseconds are outside 0 to 999999999.
    static std::optional<double> getAbsoluteTime(const timespec& utcTime);

    // Both null for instants outside the calendar's range (about ±3 million years); composing also refuses year,
    // month and day fields beyond a million years and the others beyond 32 bits.
    static std::optional<SCalendarFields> decompose(double absoluteTime);
    static std::optional<double> compose(const SCalendarFields& fields);

    // The text read by the user's locale's date formatter with these styles; null when it cannot be read.
    static std::optional<double> parse(const CText& text, EDateFormatStyle dateStyle, EDateFormatStyle timeStyle);

    // The user's time zone's abbreviation at that instant from the system's zone data ("GMT", "BST", "CET"); empty
    // when there is none.
    static std::string getTimeZoneAbbreviation(double absoluteTime);

    // The zone is read from TZ (else the system's setting) at first use and then kept; this reads it again.
    static void reloadTimeZone();
};

}
