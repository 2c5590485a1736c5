/*
 * Checks the conversion between calendar fields and absolute times, which count seconds from
 * 2001-01-01 00:00:00 UTC, along with time stamps, date parsing and zone abbreviations. Most tests
 * run a table of cases, with the expected instants built by sGetUTCTime. Where a result depends on
 * the zone, a STimeZoneScope is set up before the call under test. Failures to convert show as an
 * empty optional, or as an empty text for the abbreviation, and are tested next to the successes.
 */
#include "CCalendar.h"
#include "CText.h"
#include "STimeZoneScope.h"
#include "UTCTimeWitness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace Host;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The defaults give midnight and day of the week 0. A case that ends up in sExpectFields has to
// pass the real day of the week, since that is compared too: 0 is Sunday, as for 2000-12-31, and 1
// is Monday, as for 2001-01-01.
SCalendarFields sMakeFields(int64_t year, int64_t month, int64_t day, int64_t hour = 0, int64_t minute = 0,
        int64_t second = 0, int32_t dayOfWeek = 0)
{
    return SCalendarFields{year, month, day, hour, minute, second, dayOfWeek};
}

void sExpectFields(const std::optional<SCalendarFields>& fields, const SCalendarFields& expected)
{
    // A failed ASSERT returns from this helper only, so the fields below are not read from an
    // empty optional, while the caller's loop goes on to its next case.
    ASSERT_TRUE(fields.has_value());
    EXPECT_EQ(fields->mYear, expected.mYear);
    EXPECT_EQ(fields->mMonth, expected.mMonth);
    EXPECT_EQ(fields->mDay, expected.mDay);
    EXPECT_EQ(fields->mHour, expected.mHour);
    EXPECT_EQ(fields->mMinute, expected.mMinute);
    EXPECT_EQ(fields->mSecond, expected.mSecond);
    EXPECT_EQ(fields->mDayOfWeek, expected.mDayOfWeek);
}

// Holds the reference that createWithBytes hands out and releases it at the end of the scope. The
// destructor does not check for null, so the text given must be valid UTF-8. Do not copy it: a
// copy would release the same reference again.
struct SText {
    explicit SText(const char* utf8) : mText(CText::createWithBytes(utf8, std::strlen(utf8), kTextEncodingUTF8)) {}
    ~SText() { mText->release(); }

    const CText* mText;
};

} // namespace

// One second before zero must give 23:59:59 of the day before, so negative times round down and
// not towards zero. The Berlin cases take +1 hour in December and +2 in July. In New York, 03:00
// UTC on 1 January is 22:00 on 31 December, so year, month, day and weekday all change with the
// hour.
TEST(CCalendarTests, DecomposesInstantsInTheUsersZone)
{
    struct SCase {
        const char* mZone;
        double mTime;
        SCalendarFields mFields;
    } cases[] = {
            {"UTC", 0.0, sMakeFields(2001, 1, 1, 0, 0, 0, 1)},
            {"UTC", -1.0, sMakeFields(2000, 12, 31, 23, 59, 59, 0)},
            // The fraction is the caller's: whole seconds never round up into the next one.
            {"UTC", 0.9999999999, sMakeFields(2001, 1, 1, 0, 0, 0, 1)},
            {"UTC", sGetUTCTime(2026, 12, 14, 15, 7, 9) + 0.6, sMakeFields(2026, 12, 14, 15, 7, 9, 1)},
            {"Europe/Berlin", sGetUTCTime(2026, 12, 14, 15, 7, 9), sMakeFields(2026, 12, 14, 16, 7, 9, 1)},
            {"Europe/Berlin", sGetUTCTime(2026, 7, 1, 12, 0, 0), sMakeFields(2026, 7, 1, 14, 0, 0, 3)},
            {"America/New_York", sGetUTCTime(2026, 1, 1, 3, 0, 0), sMakeFields(2025, 12, 31, 22, 0, 0, 3)},
    };
    for (const SCase& testCase : cases) {
        STimeZoneScope zone(testCase.mZone);
        // The expectations fail inside sExpectFields, whose lines are the same for every case; the
        // trace tells which case it was.
        SCOPED_TRACE(testing::Message() << testCase.mZone << " " << testCase.mTime);
        sExpectFields(CCalendar::decompose(testCase.mTime), testCase.mFields);
    }
}

// Fields out of range carry into their neighbours. Month 13 of 2026 is January 2027, and day 0 of
// March is the last of February. Hour 48 of 1 January is midnight on the 3rd, 30 minutes less is
// 23:30 on the 2nd, and 61 seconds more is 23:31:01. 2024 is a leap year, so 30 February is 1
// March.
TEST(CCalendarTests, ComposesAndCarriesFieldsOutOfRange)
{
    STimeZoneScope zone("UTC");
    struct SCase {
        SCalendarFields mFields;
        double mTime;
    } cases[] = {
            {sMakeFields(2001, 1, 1), 0.0},
            {sMakeFields(2026, 12, 14, 15, 7, 9), sGetUTCTime(2026, 12, 14, 15, 7, 9)},
            {sMakeFields(2026, 13, 1), sGetUTCTime(2027, 1, 1, 0, 0, 0)},
            {sMakeFields(2026, 3, 0), sGetUTCTime(2026, 2, 28, 0, 0, 0)},
            {sMakeFields(2026, 3, -1), sGetUTCTime(2026, 2, 27, 0, 0, 0)},
            {sMakeFields(2026, 0, 1), sGetUTCTime(2025, 12, 1, 0, 0, 0)},
            {sMakeFields(2026, 1, 1, 48, -30, 61), sGetUTCTime(2026, 1, 2, 23, 31, 1)},
            {sMakeFields(2024, 2, 30), sGetUTCTime(2024, 3, 1, 0, 0, 0)},
    };
    for (const SCase& testCase : cases) {
        std::optional<double> time = CCalendar::compose(testCase.mFields);
        ASSERT_TRUE(time.has_value());
        EXPECT_EQ(*time, testCase.mTime) << testCase.mFields.mYear << "-" << testCase.mFields.mMonth << "-"
                << testCase.mFields.mDay;
    }

    // The day of the week is an output only.
    EXPECT_EQ(CCalendar::compose(sMakeFields(2001, 1, 1, 0, 0, 0, 5)), 0.0);
}

TEST(CCalendarTests, RefusesWhatTheCalendarCannotRepresent)
{
    for (double time : {kNaN, std::numeric_limits<double>::infinity(), 1.0e20, -1.0e20})
        EXPECT_FALSE(CCalendar::decompose(time).has_value()) << time;

    // This year does not fit in 32 bits; narrowed unchecked, it would turn into another, negative
    // year.
    EXPECT_FALSE(CCalendar::compose(sMakeFields(4000000000LL, 1, 1)).has_value());
    // The low 32 bits of this value are all zero, so narrowing it would read as second 0 and yield
    // a valid date. The cast comes before the shift because an int cannot be shifted by 40.
    EXPECT_FALSE(CCalendar::compose(sMakeFields(2026, 1, 1, 0, 0, (int64_t) 1 << 40)).has_value());
    // ICU itself would wrap these into some date in range.
    EXPECT_FALSE(CCalendar::compose(sMakeFields(2026, std::numeric_limits<int32_t>::max(), 1)).has_value());
    // The day fits in an int32_t, so a check of the width alone would let it pass, though it lies
    // about 1.1 million years ahead.
    EXPECT_FALSE(CCalendar::compose(sMakeFields(2026, 1, 400000000)).has_value());
}

TEST(CCalendarTests, ConvertsSystemTimeStamps)
{
    // 978307200 is the number of seconds from 1970-01-01 to 2001-01-01 in UTC. Comparing the
    // optional with a number also fails if it is empty.
    EXPECT_EQ(CCalendar::getAbsoluteTime(timespec{978307200, 0}), 0.0);
    EXPECT_EQ(CCalendar::getAbsoluteTime(timespec{978307200, 500000000}), 0.5);
    EXPECT_EQ(CCalendar::getAbsoluteTime(timespec{0, 0}), -978307200.0);
    // Nanoseconds run from 0 to 999999999; one past either end is refused and not carried into the
    // seconds.
    EXPECT_FALSE(CCalendar::getAbsoluteTime(timespec{978307200, 1000000000}).has_value());
    EXPECT_FALSE(CCalendar::getAbsoluteTime(timespec{978307200, -1}).has_value());

    double now = (double) time(nullptr) - 978307200.0;
    // time() drops the fraction of the second, so the two clocks may differ by almost a second,
    // plus whatever passes between the calls.
    EXPECT_NEAR(CCalendar::getCurrentAbsoluteTime(), now, 2.0);
}

// A text that names no zone is read in the user's zone, hence the fixed UTC. Without a time part
// the result is midnight, and a short time such as 3:07 PM leaves the seconds at 0.
TEST(CCalendarTests, ParsesTextInTheUsersLocale)
{
    STimeZoneScope zone("UTC");
    struct SCase {
        const char* mText;
        EDateFormatStyle mDateStyle;
        EDateFormatStyle mTimeStyle;
        std::optional<double> mTime;
    } cases[] = {
            {"Dec 14, 2026", EDateFormatStyle::kMedium, EDateFormatStyle::kNone,
                    sGetUTCTime(2026, 12, 14, 0, 0, 0)},
            {"December 14, 2026", EDateFormatStyle::kLong, EDateFormatStyle::kNone,
                    sGetUTCTime(2026, 12, 14, 0, 0, 0)},
            {"12/14/26, 3:07 PM", EDateFormatStyle::kShort, EDateFormatStyle::kShort,
                    sGetUTCTime(2026, 12, 14, 15, 7, 0)},
            {"yesterday-ish", EDateFormatStyle::kMedium, EDateFormatStyle::kShort, std::nullopt},
            {"", EDateFormatStyle::kMedium, EDateFormatStyle::kNone, std::nullopt},
            // With neither part the format reads nothing at all.
            {"Dec 14, 2026", EDateFormatStyle::kNone, EDateFormatStyle::kNone, std::nullopt},
    };
    for (const SCase& testCase : cases) {
        SText text(testCase.mText);
        // Two empty optionals compare equal and an empty one differs from any value, so this one
        // line covers both texts that parse and texts that are refused.
        EXPECT_EQ(CCalendar::parse(*text.mText, testCase.mDateStyle, testCase.mTimeStyle), testCase.mTime)
                << testCase.mText;
    }
}

// The same zone has to give different names on either side of the change to summer time, so the
// answer must come from the instant passed in and not from the current date. NaN is no instant and
// gives an empty text.
TEST(CCalendarTests, NamesTheZoneAsItWasAtTheInstant)
{
    struct SCase {
        const char* mZone;
        double mTime;
        const char* mAbbreviation;
    } cases[] = {
            {"UTC", 0.0, "UTC"},
            {"Europe/London", sGetUTCTime(2026, 12, 14, 15, 7, 9), "GMT"},
            {"Europe/London", sGetUTCTime(2026, 7, 1, 12, 0, 0), "BST"},
            {"Europe/Berlin", sGetUTCTime(2026, 12, 14, 15, 7, 9), "CET"},
            {"Europe/Berlin", sGetUTCTime(2026, 7, 1, 12, 0, 0), "CEST"},
            {"Europe/Berlin", kNaN, ""},
    };
    for (const SCase& testCase : cases) {
        STimeZoneScope zone(testCase.mZone);
        EXPECT_EQ(CCalendar::getTimeZoneAbbreviation(testCase.mTime), testCase.mAbbreviation)
                << testCase.mZone << " " << testCase.mTime;
    }
}
