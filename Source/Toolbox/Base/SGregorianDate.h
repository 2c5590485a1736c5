// Calendar dates in the user's Gregorian calendar and time zone, their arithmetic and their fixed English texts.

#pragma once

#include "BasicTypes.h"
#include "TOptional.h"

class CString;

// A span added to a date; every field may be negative.
struct SGregorianUnits {
    SInt32 mYears = 0;
    SInt32 mMonths = 0;
    SInt32 mDays = 0;
    SInt32 mHours = 0;
    SInt32 mMinutes = 0;
    Float32 mSeconds = 0.0f;
};

struct SGregorianDate {
    // Date and time styles: 1 short, 2 medium, 3 long, 4 full; any other value leaves that part out.
    enum : UInt32 { kStyleShort = 1, kStyleMedium = 2, kStyleLong = 3, kStyleFull = 4 };

    // An instant outside the calendar's range (or not a number) gives a date with every field 0.
    explicit SGregorianDate(Float64 universalTime);
    // Read by the user's locale's date formatter; text it cannot read gives the current date and time.
    SGregorianDate(const CString& text, UInt32 dateStyle, UInt32 timeStyle);

    // The same reading; nothing when the formatter cannot read the text.
    static TOptional<SGregorianDate> parse(const CString& text, UInt32 dateStyle, UInt32 timeStyle);

    // The instant of the fields (they carry when out of range; the day of the week is not read); not a number
    // when the calendar cannot represent it.
    Float64 getUniversalTime() const;

    // Each field of the span is added in full and the calendar carries and borrows (1 March - 2 days is
    // 27 February).
    SGregorianDate operator+(const SGregorianUnits& units) const;
    SGregorianDate& operator+=(const SGregorianUnits& units);

    // English, not localized: "Dec 14, 2026 3:07pm" for the styles 2 and 1. The full time style names the user's
    // time zone as it was at the date's instant.
    CString getString(UInt32 dateStyle, UInt32 timeStyle) const;

    UInt32 mYear = 0;
    UInt8 mMonth = 0;           // 1 to 12
    UInt8 mDay = 0;             // 1 to 31
    UInt8 mHour = 0;            // 0 to 23
    UInt8 mMinute = 0;          // 0 to 59
    Float32 mSecond = 0.0f;     // with its fraction
    UInt8 mDayOfWeek = 0;       // 0 for Sunday to 6 for Saturday

private:
    CString getTimeZoneAbbreviation() const;
};
