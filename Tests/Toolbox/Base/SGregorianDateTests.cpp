/*
 * Checks the way from instants, in seconds since the start of 2001, to calendar fields and back,
 * and the adding of spans, writing and reading of text built on it. Fields and zone names depend
 * on the user's zone, so the fixture sets UTC and a test that needs another zone opens a scope of
 * its own inside. Expected instants come from sGetUTCTime, expected dates from sMakeDate, with the
 * day of the week counted from 0 for Sunday. What the calendar cannot hold shows up as a date of
 * zeros or as NaN.
 */
#include "CString.h"
#include "SGregorianDate.h"
#include "STimeZoneScope.h"
#include "SUniversalTime.h"
#include "UTCTimeWitness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

std::string sUTF8(const CString& string)
{
    return std::string(string.getCString());
}

// A date made from its fields, as a caller may fill them in.
SGregorianDate sMakeDate(UInt32 year, UInt8 month, UInt8 day, UInt8 hour = 0, UInt8 minute = 0,
        Float32 second = 0.0f, UInt8 dayOfWeek = 0)
{
    // The instant is only a starting value, since the fields compared by sExpectDate are all
    // replaced below. They are stored as given, so a test can make month 13 or hour 24.
    SGregorianDate date(0.0);
    date.mYear = year;
    date.mMonth = month;
    date.mDay = day;
    date.mHour = hour;
    date.mMinute = minute;
    date.mSecond = second;
    date.mDayOfWeek = dayOfWeek;

    return date;
}

// A Monday afternoon whose minute and second have one digit, so that the zero filling and the
// twelve hour clock show. The 0.6 shows that written seconds are cut, not rounded: 9.6 gives 09.
SGregorianDate sMakeExampleDate()
{
    return sMakeDate(2026, 12, 14, 15, 7, 9.6f, 1);
}

void sExpectDate(const SGregorianDate& date, const SGregorianDate& expected)
{
    EXPECT_EQ(date.mYear, expected.mYear);
    EXPECT_EQ(date.mMonth, expected.mMonth);
    EXPECT_EQ(date.mDay, expected.mDay);
    EXPECT_EQ(date.mHour, expected.mHour);
    EXPECT_EQ(date.mMinute, expected.mMinute);
    // A fraction such as 9.6 has no exact binary form, so seconds are compared within a
    // millisecond and the other fields exactly.
    EXPECT_NEAR(date.mSecond, expected.mSecond, 1.0e-3);
    EXPECT_EQ(date.mDayOfWeek, expected.mDayOfWeek);
}

// googletest makes a new fixture object for each test, so the UTC scope is opened before each test
// body and closed after it.
class SGregorianDateTests : public testing::Test {
protected:
    STimeZoneScope mZone{"UTC"};
};

} // namespace

TEST_F(SGregorianDateTests, TakesInstantsApartInTheUsersZone)
{
    sExpectDate(SGregorianDate(0.0), sMakeDate(2001, 1, 1, 0, 0, 0.0f, 1));
    // sGetUTCTime is given whole seconds here, so the fraction is added to its result.
    sExpectDate(SGregorianDate(sGetUTCTime(2026, 12, 14, 15, 7, 9) + 0.6), sMakeExampleDate());
    // The fraction comes from the instant, also before the reference date.
    sExpectDate(SGregorianDate(-0.25), sMakeDate(2000, 12, 31, 23, 59, 59.75f, 0));

    // Berlin is one hour ahead of UTC in January, so the same instant reads 1:00. This scope ends
    // before the fixture's, which keeps the two nested.
    STimeZoneScope berlin("Europe/Berlin");
    sExpectDate(SGregorianDate(0.0), sMakeDate(2001, 1, 1, 1, 0, 0.0f, 1));
}

TEST_F(SGregorianDateTests, GivesTheInstantOfItsFields)
{
    Float64 example = sGetUTCTime(2026, 12, 14, 15, 7, 9) + 0.6;
    // The instant passes through the seconds field, which holds 9.6 only nearly, so the way back
    // is not exact to the last bit.
    EXPECT_NEAR(SGregorianDate(example).getUniversalTime(), example, 1.0e-5);

    // Fields past their range carry into the next larger one: month 13 is January of the next
    // year, and day 0 the last day of the month before. For January 31 at 24:60:60.5, the 24 hours
    // give February 1, the 60 minutes 1:00 and the 60.5 seconds 1:01:00.5.
    struct SCase {
        SGregorianDate mDate;
        Float64 mTime;
    } cases[] = {
            {sMakeDate(2001, 1, 1), 0.0},
            {sMakeDate(2026, 13, 1), sGetUTCTime(2027, 1, 1, 0, 0, 0)},
            {sMakeDate(2026, 3, 0), sGetUTCTime(2026, 2, 28, 0, 0, 0)},
            {sMakeDate(2026, 1, 31, 24, 60, 60.5f), sGetUTCTime(2026, 2, 1, 1, 1, 0) + 0.5},
            // The day of the week is not read.
            {sMakeDate(2001, 1, 1, 0, 0, 0.0f, 6), 0.0},
    };
    for (const SCase& testCase : cases)
        EXPECT_DOUBLE_EQ(testCase.mDate.getUniversalTime(), testCase.mTime)
                << sUTF8(testCase.mDate.getString(1, 3));
}

TEST_F(SGregorianDateTests, AddsSpansThroughTheCalendar)
{
    // The sum is carried like fields out of range: February 29, 2024 plus a year names February
    // 29, 2025, which becomes March 1. 300 hours are 12 days and 12 hours, more than a UInt8 hour
    // could hold before carrying. The day of the week is worked out anew, as the starting dates
    // mostly leave it at 0.
    struct SCase {
        SGregorianDate mDate;
        SGregorianUnits mUnits;
        SGregorianDate mResult;
    } cases[] = {
            {sMakeDate(2026, 3, 1), {.mDays = -2}, sMakeDate(2026, 2, 27, 0, 0, 0.0f, 5)},
            {sMakeDate(2026, 1, 1), {.mMonths = -1}, sMakeDate(2025, 12, 1, 0, 0, 0.0f, 1)},
            {sMakeExampleDate(), {.mYears = 400}, sMakeDate(2426, 12, 14, 15, 7, 9.6f, 1)},
            {sMakeDate(2024, 2, 29), {.mYears = 1}, sMakeDate(2025, 3, 1, 0, 0, 0.0f, 6)},
            {sMakeDate(2026, 12, 31, 23, 59, 30.0f), {.mSeconds = 45.0f}, sMakeDate(2027, 1, 1, 0, 0, 15.0f, 5)},
            {sMakeDate(2026, 1, 1, 0, 0, 10.0f), {.mHours = -1, .mMinutes = -1, .mSeconds = -10.5f},
                    sMakeDate(2025, 12, 31, 22, 58, 59.5f, 3)},
            {sMakeDate(2026, 1, 1), {.mHours = 300}, sMakeDate(2026, 1, 13, 12, 0, 0.0f, 2)},
            {sMakeDate(2026, 1, 1), {.mDays = 1000}, sMakeDate(2028, 9, 27, 0, 0, 0.0f, 3)},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(sUTF8(testCase.mDate.getString(1, 3)));
        sExpectDate(testCase.mDate + testCase.mUnits, testCase.mResult);
        // The sum above leaves its operand alone, while += changes its left side, so it works on a
        // copy. Both must give the same date.
        SGregorianDate changed = testCase.mDate;
        changed += testCase.mUnits;
        sExpectDate(changed, testCase.mResult);
    }
}

TEST_F(SGregorianDateTests, WritesTheStyles)
{
    // Date and time styles are chosen apart, and 0 or a number past the last style writes nothing
    // for its half. The space between them appears only when both halves have text. Time styles 1
    // and 2 give the same text here; 3 adds the seconds and 4 the zone.
    struct SCase {
        UInt32 mDateStyle;
        UInt32 mTimeStyle;
        const char* mText;
    } cases[] = {
            {2, 1, "Dec 14, 2026 3:07pm"},
            {1, 0, "12/14/2026"},
            {3, 3, "December 14, 2026 3:07:09pm"},
            {4, 4, "Monday, December 14, 2026 3:07:09pm UTC"},
            {0, 3, "3:07:09pm"},
            {0, 2, "3:07pm"},
            {2, 5, "Dec 14, 2026"},
            {0, 0, ""},
            {5, 7, ""},
    };
    for (const SCase& testCase : cases)
        EXPECT_EQ(sUTF8(sMakeExampleDate().getString(testCase.mDateStyle, testCase.mTimeStyle)), testCase.mText)
                << testCase.mDateStyle << ", " << testCase.mTimeStyle;
}

TEST_F(SGregorianDateTests, WritesATwelveHourClock)
{
    struct SCase {
        UInt8 mHour;
        // Hours 0 and 12 are both written as 12, and the change from am to pm falls between 11 and
        // 12.
        const char* mText;
    } cases[] = {{0, "12:07am"}, {1, "1:07am"}, {11, "11:07am"}, {12, "12:07pm"}, {13, "1:07pm"}, {23, "11:07pm"}};
    for (const SCase& testCase : cases) {
        SGregorianDate date = sMakeExampleDate();
        date.mHour = testCase.mHour;
        EXPECT_EQ(sUTF8(date.getString(0, 1)), testCase.mText) << (int) testCase.mHour;
    }
}

// A month or weekday without a name leaves its place empty, but the separators around it stay. The
// numeric style needs no name and writes the month as it is, even 0.
TEST_F(SGregorianDateTests, LeavesNamesOutOfRangeEmpty)
{
    SGregorianDate date = sMakeExampleDate();
    date.mMonth = 0;
    EXPECT_EQ(sUTF8(date.getString(2, 0)), " 14, 2026");
    EXPECT_EQ(sUTF8(date.getString(1, 0)), "0/14/2026");
    date.mMonth = 13;
    EXPECT_EQ(sUTF8(date.getString(3, 0)), " 14, 2026");
    date = sMakeExampleDate();
    // Saturday is 6, so 7 is the first value without a name.
    date.mDayOfWeek = 7;
    EXPECT_EQ(sUTF8(date.getString(4, 0)), ", December 14, 2026");
}

TEST_F(SGregorianDateTests, NamesTheUsersZoneAtTheDatesInstant)
{
    // The fields count as local time, so the hour stays 3pm in each zone and only the zone's short
    // name changes. The July rows show that the name follows the date, not the present day: GMT
    // becomes BST, and CET becomes CEST.
    struct SCase {
        const char* mZone;
        SGregorianDate mDate;
        const char* mText;
    } cases[] = {
            {"Europe/London", sMakeExampleDate(), "Monday, December 14, 2026 3:07:09pm GMT"},
            {"Europe/Berlin", sMakeExampleDate(), "Monday, December 14, 2026 3:07:09pm CET"},
            {"Europe/London", sMakeDate(2026, 7, 1, 15, 7, 9.6f, 3), "Wednesday, July 1, 2026 3:07:09pm BST"},
            {"Europe/Berlin", sMakeDate(2026, 7, 1, 15, 7, 9.6f, 3), "Wednesday, July 1, 2026 3:07:09pm CEST"},
    };
    for (const SCase& testCase : cases) {
        // Opened anew in each round, so one zone is given back before the next is set.
        STimeZoneScope zone(testCase.mZone);
        EXPECT_EQ(sUTF8(testCase.mDate.getString(4, 4)), testCase.mText) << testCase.mZone;
    }
}

TEST_F(SGregorianDateTests, ReadsTextInTheUsersLocale)
{
    // The texts put the month before the day, as US English does, so this test relies on such a
    // locale. A text without a time gives midnight, the year 26 is read as 2026, and the day of
    // the week is filled in even where the text does not name it.
    struct SCase {
        const char* mText;
        UInt32 mDateStyle;
        UInt32 mTimeStyle;
        SGregorianDate mDate;
    } cases[] = {
            {"Dec 14, 2026", 2, 0, sMakeDate(2026, 12, 14, 0, 0, 0.0f, 1)},
            {"Monday, December 14, 2026", 4, 0, sMakeDate(2026, 12, 14, 0, 0, 0.0f, 1)},
            {"12/14/26, 3:07 PM", 1, 1, sMakeDate(2026, 12, 14, 15, 7, 0.0f, 1)},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mText);
        sExpectDate(SGregorianDate(CString(testCase.mText), testCase.mDateStyle, testCase.mTimeStyle),
                testCase.mDate);
    }

    // Unreadable text, and styles that read nothing, give the current time.
    for (UInt32 style : {2U, 0U}) {
        Float64 before = SUniversalTime::getCurrent();
        Float64 read = SGregorianDate(CString("not a date"), style, 0).getUniversalTime();
        // The lower bound is cut to a whole second, so the result may lose its fraction on the way
        // through the fields.
        EXPECT_GE(read, std::floor(before));
        EXPECT_LE(read, SUniversalTime::getCurrent());
    }
}

// Unlike the constructor, which falls back to the current time, parse gives an empty optional, so
// a caller can tell a failure from a date.
TEST_F(SGregorianDateTests, ParseReportsTextItCannotRead)
{
    TOptional<SGregorianDate> read = SGregorianDate::parse(CString("12/14/26, 3:07 PM"), 1, 1);
    // An ASSERT, because reading the value of an empty optional below would be undefined.
    ASSERT_TRUE(read.hasValue());
    sExpectDate(*read, sMakeDate(2026, 12, 14, 15, 7, 0.0f, 1));

    for (const char* text : {"not a date", "31/02/xyz", ""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(SGregorianDate::parse(CString(text), 2, 1).hasValue());
    }
    // This text is readable in date style 2, so it is the two zero styles that make it fail.
    EXPECT_FALSE(SGregorianDate::parse(CString("Dec 14, 2026"), 0, 0).hasValue());
}

// The mark depends on the direction: an instant without a date gives zero in each field, which no
// real date has as its month or day, and fields without an instant give NaN. A sum goes through
// the same limits, so adding 2000000000 years also ends in zeros. NaN equals nothing, itself
// included, hence std::isnan.
TEST_F(SGregorianDateTests, MarksInstantsTheCalendarCannotHold)
{
    sExpectDate(SGregorianDate(std::numeric_limits<Float64>::quiet_NaN()), sMakeDate(0, 0, 0));
    sExpectDate(SGregorianDate(1.0e300), sMakeDate(0, 0, 0));
    EXPECT_TRUE(std::isnan(sMakeDate(4000000000U, 1, 1).getUniversalTime()));
    EXPECT_TRUE(std::isnan(sMakeDate(2026, 1, 1, 0, 0, std::numeric_limits<Float32>::infinity()).getUniversalTime()));
    sExpectDate(sMakeDate(2026, 1, 1) + SGregorianUnits{.mYears = 2000000000}, sMakeDate(0, 0, 0));
}
