/*
 * Builds the English text of a date from two independent parts, one for the day and one for the
 * time, each laid out by its own style. The fields are read as they stand, and a month or weekday
 * outside its table gives an empty name. The parts are joined at the end, after the time zone has
 * been added to a full-style time. Adding a span in place goes through operator+, so the carrying
 * is done there.
 */
#include "SGregorianDate.h"

#include "CString.h"

#include <cmath>

namespace {

constexpr const char* kMonthAbbreviations[] =
        {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kMonthNames[] = {"January", "February", "March", "April", "May", "June", "July", "August",
        "September", "October", "November", "December"};
constexpr const char* kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// N is deduced from the table passed in, so the bound follows the table's own length.
template <size_t N> CString sGetName(const char* const (&names)[N], size_t index)
{
    return CString((index < N) ? names[index] : "");
}

CString sGetMonthName(const char* const (&names)[12], UInt8 month)
{
    // Months count from 1 and the table from 0: 12 reads entry 11, 13 finds none, and 0 gives the
    // empty text.
    return (month >= 1) ? sGetName(names, month - 1U) : CString::mEmpty;
}

// Fields set by hand may hold anything; only a representable second is written.
UInt32 sGetWholeSecond(Float32 second)
{
    // Not a number fails both comparisons and gives 0. Converting a float outside the range of
    // UInt32 is undefined, hence the test first. The fraction is cut off, not rounded: 59.9 gives
    // 59.
    return ((second >= 0.0f) && (second < 4294967296.0f)) ? (UInt32) second : 0;
}

CString sGetDatePart(const SGregorianDate& date, UInt32 style)
{
    CString day(date.mDay), year(date.mYear);
    switch (style) {
        case SGregorianDate::kStyleShort:
            return CString::make("%u/%u/%u", (unsigned) date.mMonth, (unsigned) date.mDay, (unsigned) date.mYear);
        case SGregorianDate::kStyleMedium:
            return sGetMonthName(kMonthAbbreviations, date.mMonth) + CString::mSpace + day + CString(", ") + year;
        case SGregorianDate::kStyleLong:
            return sGetMonthName(kMonthNames, date.mMonth) + CString::mSpace + day + CString(", ") + year;
        case SGregorianDate::kStyleFull:
            return sGetName(kDayNames, date.mDayOfWeek) + CString(", ") + sGetMonthName(kMonthNames, date.mMonth) +
                    CString::mSpace + day + CString(", ") + year;
        default:
            return CString::mEmpty;
    }
}

CString sGetTimePart(const SGregorianDate& date, UInt32 style)
{
    // On the 12-hour clock both 0 and 12 show as 12, and 15 shows as 3.
    unsigned hour = ((date.mHour % 12) == 0) ? 12 : (date.mHour % 12);
    const char* meridiem = (date.mHour >= 12) ? "pm" : "am";
    switch (style) {
        case SGregorianDate::kStyleShort:
        case SGregorianDate::kStyleMedium:
            return CString::make("%u:%02u%s", hour, (unsigned) date.mMinute, meridiem);
        case SGregorianDate::kStyleLong:
        case SGregorianDate::kStyleFull:
            return CString::make("%u:%02u:%02u%s", hour, (unsigned) date.mMinute,
                    (unsigned) sGetWholeSecond(date.mSecond), meridiem);
        default:
            return CString::mEmpty;
    }
}

} // namespace

SGregorianDate& SGregorianDate::operator+=(const SGregorianUnits& units)
{
    return *this = *this + units;
}

CString SGregorianDate::getString(UInt32 dateStyle, UInt32 timeStyle) const
{
    CString datePart = sGetDatePart(*this, dateStyle), timePart = sGetTimePart(*this, timeStyle);
    if (timeStyle == kStyleFull) {
        CString zone = getTimeZoneAbbreviation();
        // Without this test a missing abbreviation would leave a space at the end.
        if (!zone.isEmpty())
            timePart += CString::mSpace + zone;
    }
    // With one part empty the sum is just the other part, without a stray space.
    if (datePart.isEmpty() || timePart.isEmpty())
        return datePart + timePart;

    return datePart + CString::mSpace + timePart;
}
