/*
 * Converts between calendar fields and universal time, reads dates from text and adds spans to
 * them. The calendar work is done by CCalendar: the fields are copied into its wider
 * SCalendarFields, composed into a time and, for a sum, decomposed again into a new date.
 * Fractions of a second do not pass through the calendar; they are split off before composing and
 * added back afterwards.
 */
#include "SGregorianDate.h"

#include "CCalendar.h"
#include "CString.h"
#include "SUniversalTime.h"

#include <cmath>
#include <limits>

namespace {

// Stands for a date the calendar cannot compose; as a NaN it compares unequal even to itself, so
// test it with std::isnan.
constexpr Float64 kNotATime = std::numeric_limits<Float64>::quiet_NaN();

Host::EDateFormatStyle sGetFormatStyle(UInt32 style)
{
    switch (style) {
        case SGregorianDate::kStyleShort:   return Host::EDateFormatStyle::kShort;
        case SGregorianDate::kStyleMedium:  return Host::EDateFormatStyle::kMedium;
        case SGregorianDate::kStyleLong:    return Host::EDateFormatStyle::kLong;
        case SGregorianDate::kStyleFull:    return Host::EDateFormatStyle::kFull;
        default:                            return Host::EDateFormatStyle::kNone;
    }
}

std::optional<double> sParse(const CString& text, UInt32 dateStyle, UInt32 timeStyle)
{
    return Host::CCalendar::parse(*text.getOSString(), sGetFormatStyle(dateStyle), sGetFormatStyle(timeStyle));
}

// The fields are wider than a date's, so that a span is added in full before the calendar carries.
Float64 sGetUniversalTime(Host::SCalendarFields fields, Float64 second)
{
    // The bound keeps the conversion to SInt64 below in range, and the first test stops NaN and
    // infinity.
    if (!std::isfinite(second) || (std::fabs(second) > 1.0e15))
        return kNotATime;
    // Rounding down keeps the fraction from 0 up to 1 for negative seconds too: -0.25 becomes
    // second -1 and fraction 0.75.
    Float64 wholeSecond = std::floor(second);
    fields.mSecond = (SInt64) wholeSecond;
    std::optional<double> time = Host::CCalendar::compose(fields);

    return time ? (*time + (second - wholeSecond)) : kNotATime;
}

// The seconds are left out, since sGetUniversalTime sets them from a separate argument.
Host::SCalendarFields sGetFields(const SGregorianDate& date)
{
    Host::SCalendarFields fields;
    fields.mYear = date.mYear;
    fields.mMonth = date.mMonth;
    fields.mDay = date.mDay;
    fields.mHour = date.mHour;
    fields.mMinute = date.mMinute;

    return fields;
}

} // namespace

SGregorianDate::SGregorianDate(Float64 universalTime)
{
    std::optional<Host::SCalendarFields> fields = Host::CCalendar::decompose(universalTime);
    // A time that cannot be decomposed leaves the fields as their declarations initialise them.
    if (!fields)
        return;

    mYear = (UInt32) fields->mYear;
    mMonth = (UInt8) fields->mMonth;
    mDay = (UInt8) fields->mDay;
    mHour = (UInt8) fields->mHour;
    mMinute = (UInt8) fields->mMinute;
    mSecond = (Float32) ((Float64) fields->mSecond + (universalTime - std::floor(universalTime)));
    mDayOfWeek = (UInt8) fields->mDayOfWeek;
}

// Text that cannot be read silently gives the current time; use parse to tell the difference.
SGregorianDate::SGregorianDate(const CString& text, UInt32 dateStyle, UInt32 timeStyle) :
        SGregorianDate(sParse(text, dateStyle, timeStyle).value_or(SUniversalTime::getCurrent()))
{
}

TOptional<SGregorianDate> SGregorianDate::parse(const CString& text, UInt32 dateStyle, UInt32 timeStyle)
{
    std::optional<double> time = sParse(text, dateStyle, timeStyle);
    if (!time)
        return TOptional<SGregorianDate>();

    return TOptional<SGregorianDate>(SGregorianDate(*time));
}

Float64 SGregorianDate::getUniversalTime() const
{
    return sGetUniversalTime(sGetFields(*this), mSecond);
}

SGregorianDate SGregorianDate::operator+(const SGregorianUnits& units) const
{
    Host::SCalendarFields fields = sGetFields(*this);
    // Sums may leave the usual range: month 11 plus 3 is passed on as 14.
    fields.mYear += units.mYears;
    fields.mMonth += units.mMonths;
    fields.mDay += units.mDays;
    fields.mHour += units.mHours;
    fields.mMinute += units.mMinutes;

    return SGregorianDate(sGetUniversalTime(fields, (Float64) mSecond + (Float64) units.mSeconds));
}

CString SGregorianDate::getTimeZoneAbbreviation() const
{
    return CString(Host::CCalendar::getTimeZoneAbbreviation(getUniversalTime()).c_str());
}
