// The C library as the witness of our calendar code.

#pragma once

#include <ctime>

// Seconds since 1 January 2001 UTC of a UTC date and time.
inline double sGetUTCTime(int year, int month, int day, int hour, int minute, int second)
{
    struct tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;

    return (double) timegm(&fields) - 978307200.0;
}
