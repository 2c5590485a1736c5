#include "CCalendar.h"

#include "CText.h"

#include <unicode/ucal.h>
#include <unicode/udat.h>

#include <atomic>
#include <cmath>
#include <ctime>
#include <limits>
#include <memory>

namespace Host {

namespace {

constexpr double kSecondsFrom1970To2001 = 978307200.0;
// Well inside what ICU's calendar represents (about ±5.8 million years around 1970).
constexpr double kLimitSeconds = 1.0e14;
constexpr int64_t kMaximumField = std::numeric_limits<int32_t>::max();
// ICU counts days in 32 bits without checking: a year, month or day field beyond about a million years would wrap
// into a wrong date instead of failing.
constexpr int64_t kMaximumYears = 1000000;

using SCalendar = std::unique_ptr<UCalendar, decltype(&ucal_close)>;
using SDateFormat = std::unique_ptr<UDateFormat, decltype(&udat_close)>;

bool sIsInRange(double absoluteTime)
{
    return std::isfinite(absoluteTime) && (std::fabs(absoluteTime) <= kLimitSeconds);
}

// Gregorian whatever calendar the user's locale prefers: the fields are Gregorian by definition. Null zone: the
// default zone, which ICU reads once and reloadTimeZone() replaces.
SCalendar sOpenCalendar()
{
    UErrorCode error = U_ZERO_ERROR;
    UCalendar* calendar = ucal_open(nullptr, 0, nullptr, UCAL_GREGORIAN, &error);
    if (U_FAILURE(error) && (calendar != nullptr)) {
        ucal_close(calendar);
        calendar = nullptr;
    }

    return SCalendar(calendar, &ucal_close);
}

// Bumped by reloadTimeZone(): a calendar opened before holds the old zone.
std::atomic<uint64_t> sZoneGeneration{0};

// Opening a calendar loads its zone's rules, which costs far more than reading fields: each thread keeps one, and
// the fields of the second it read last (a log writes many lines a second).
struct SDecomposeCache {
    SCalendar mCalendar{nullptr, &ucal_close};
    uint64_t mGeneration = ~uint64_t(0);
    double mSecond = std::numeric_limits<double>::quiet_NaN();
    SCalendarFields mFields;

    UCalendar* getCalendar()
    {
        uint64_t generation = sZoneGeneration.load(std::memory_order_acquire);
        if (!mCalendar || (mGeneration != generation)) {
            mCalendar = sOpenCalendar();
            mGeneration = generation;
            mSecond = std::numeric_limits<double>::quiet_NaN();
        }

        return mCalendar.get();
    }
};

UDateFormatStyle sGetICUStyle(EDateFormatStyle style)
{
    switch (style) {
        case EDateFormatStyle::kShort:  return UDAT_SHORT;
        case EDateFormatStyle::kMedium: return UDAT_MEDIUM;
        case EDateFormatStyle::kLong:   return UDAT_LONG;
        case EDateFormatStyle::kFull:   return UDAT_FULL;
        default:                        return UDAT_NONE;
    }
}

} // namespace

double CCalendar::getCurrentAbsoluteTime()
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);

    return *getAbsoluteTime(now);
}

std::optional<double> CCalendar::getAbsoluteTime(const timespec& utcTime)
{
    if ((utcTime.tv_nsec < 0) || (utcTime.tv_nsec > 999999999))
        return std::nullopt;

    return ((double) utcTime.tv_sec - kSecondsFrom1970To2001) + (double) utcTime.tv_nsec * 1.0e-9;
}

std::optional<SCalendarFields> CCalendar::decompose(double absoluteTime)
{
    thread_local SDecomposeCache cache;
    UCalendar* calendar = cache.getCalendar();
    if ((calendar == nullptr) || !sIsInRange(absoluteTime))
        return std::nullopt;

    // Whole seconds only, so that a fraction rounded up in milliseconds cannot move the second.
    double second = std::floor(absoluteTime);
    if (second == cache.mSecond)
        return cache.mFields;
    UErrorCode error = U_ZERO_ERROR;
    ucal_setMillis(calendar, (second + kSecondsFrom1970To2001) * 1000.0, &error);
    auto get = [&](UCalendarDateFields field) { return ucal_get(calendar, field, &error); };
    SCalendarFields fields;
    fields.mYear = get(UCAL_EXTENDED_YEAR);
    fields.mMonth = get(UCAL_MONTH) + 1;
    fields.mDay = get(UCAL_DATE);
    fields.mHour = get(UCAL_HOUR_OF_DAY);
    fields.mMinute = get(UCAL_MINUTE);
    fields.mSecond = get(UCAL_SECOND);
    fields.mDayOfWeek = get(UCAL_DAY_OF_WEEK) - UCAL_SUNDAY;
    if (U_FAILURE(error))
        return std::nullopt;
    cache.mSecond = second;
    cache.mFields = fields;

    return fields;
}

std::optional<double> CCalendar::compose(const SCalendarFields& fields)
{
    const struct {
        UCalendarDateFields mField;
        int64_t mValue;
        int64_t mMaximum;
    } values[] = {
            {UCAL_EXTENDED_YEAR, fields.mYear, kMaximumYears}, {UCAL_MONTH, fields.mMonth - 1, 12 * kMaximumYears},
            {UCAL_DATE, fields.mDay, 366 * kMaximumYears}, {UCAL_HOUR_OF_DAY, fields.mHour, kMaximumField},
            {UCAL_MINUTE, fields.mMinute, kMaximumField}, {UCAL_SECOND, fields.mSecond, kMaximumField},
    };
    SCalendar calendar = sOpenCalendar();
    if (!calendar)
        return std::nullopt;

    // Cleared first: a fresh calendar holds the current time, milliseconds included.
    ucal_clear(calendar.get());
    for (const auto& value : values) {
        if ((value.mValue < -value.mMaximum) || (value.mValue > value.mMaximum))
            return std::nullopt;
        ucal_set(calendar.get(), value.mField, (int32_t) value.mValue);
    }
    UErrorCode error = U_ZERO_ERROR;
    double absoluteTime = ucal_getMillis(calendar.get(), &error) / 1000.0 - kSecondsFrom1970To2001;
    if (U_FAILURE(error) || !sIsInRange(absoluteTime))
        return std::nullopt;

    return absoluteTime;
}

std::optional<double> CCalendar::parse(const CText& text, EDateFormatStyle dateStyle, EDateFormatStyle timeStyle)
{
    // With neither part the format is empty and reads nothing (ICU would fall back to a pattern of its own).
    if ((dateStyle == EDateFormatStyle::kNone) && (timeStyle == EDateFormatStyle::kNone))
        return std::nullopt;

    UErrorCode error = U_ZERO_ERROR;
    SDateFormat format(udat_open(sGetICUStyle(timeStyle), sGetICUStyle(dateStyle), nullptr, nullptr, -1, nullptr,
            0, &error), &udat_close);
    if (U_FAILURE(error) || !format)
        return std::nullopt;
    UDate date = udat_parse(format.get(), (const UChar*) text.getUnits(), (int32_t) text.getLength(), nullptr,
            &error);
    if (U_FAILURE(error))
        return std::nullopt;

    return date / 1000.0 - kSecondsFrom1970To2001;
}

std::string CCalendar::getTimeZoneAbbreviation(double absoluteTime)
{
    if (!sIsInRange(absoluteTime))
        return std::string();
    time_t time = (time_t) (std::floor(absoluteTime) + kSecondsFrom1970To2001);
    struct tm fields;
    if ((localtime_r(&time, &fields) == nullptr) || (fields.tm_zone == nullptr))
        return std::string();

    return fields.tm_zone;
}

void CCalendar::reloadTimeZone()
{
    // The system's zone data (abbreviations) and ICU's default zone both follow TZ again.
    tzset();
    UChar zone[128];
    UErrorCode error = U_ZERO_ERROR;
    int32_t length = ucal_getHostTimeZone(zone, (int32_t) std::size(zone), &error);
    if (U_SUCCESS(error) && (length < (int32_t) std::size(zone)))
        ucal_setDefaultTimeZone(zone, &error);
    sZoneGeneration.fetch_add(1, std::memory_order_release);
}

}
