/*
 * Checks free functions that turn times, money, hexadecimal numbers, geometry and paths into text
 * and back, and that split, wrap and generate text. Nearly every test is a table of inputs with
 * exact results, where the odd rows fix what happens on empty, malformed, negative or overflowing
 * input. Failed parsing mostly shows as zero or an empty value, so callers can't tell it from a
 * real zero. The helpers convert lists both ways between CString and standard strings.
 */
#include "NSStringAdditions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

using namespace NSStringAdditions;

namespace {

std::string sUTF8(const CString& text)
{
    return std::string(text.getCString().getBytes());
}

std::vector<std::string> sStrings(const TArray<CString>& strings)
{
    std::vector<std::string> texts;
    for (const CString& text : strings)
        texts.push_back(sUTF8(text));
    return texts;
}

// Builds the list arguments for the path and joining tests; an empty vector gives an empty list,
// which is a case of its own there.
TNArray<CString> sArray(const std::vector<std::string>& texts)
{
    TNArray<CString> strings;
    for (const std::string& text : texts)
        strings.add(CString(text.c_str()));
    return strings;
}

} // namespace

// Rounded first, then split: no field ever shows 60.
TEST(NSStringAdditionsTests, ClockTimesInEachFormat)
{
    struct SCase {
        Float64 mSeconds;
        UInt32 mFormat;
        const char* mText;
    };
    // Format 1 shows hundredths, 2 whole seconds and 4 frames at 24 per second, so half a second
    // is frame 12. The formats don't combine: 3 gives an empty text, as 0 does. Rounding carries
    // through all fields, so 119.5 becomes 120 and then 00:02:00. Hours go past 99, and negative
    // or non-finite times show as zero.
    const SCase cases[] = {
            {3725.5, 1, "01:02:05.50"}, {3725.5, 2, "01:02:06"}, {3725.5, 3, ""}, {3725.5, 0, ""},
            {119.5, 2, "00:02:00"},    {59.5, 2, "00:01:00"},    {59.996, 1, "00:01:00.00"},
            {59.994, 1, "00:00:59.99"}, {3661.5, 4, "01:01:01:12"}, {360000.0, 2, "100:00:00"},
            {-5.0, 1, "00:00:00.00"},  {NAN, 2, "00:00:00"},      {INFINITY, 1, "00:00:00.00"},
    };
    for (const SCase& row : cases)
        EXPECT_EQ(sUTF8(stringWithTime(row.mSeconds, row.mFormat)), row.mText) << row.mSeconds << " " << row.mFormat;
}

TEST(NSStringAdditionsTests, TimecodesOfTimesAndFrameCounts)
{
    struct SIntervalCase {
        Float64 mSeconds;
        Float64 mFPS;
        const char* mDelimiter;
        const char* mText;
    };
    // The clock wraps after 24 hours: 90000 seconds are 25 hours and show as 01. Frames are
    // rounded, so 0.5 * 25 = 12.5 becomes 13. In 1.99 seconds the rest is 0.99 * 24 = 23.76, which
    // rounds to 24 and moves on to the next second. A rate of 0 or NaN gives an empty text, while
    // a negative time shows as zero.
    const SIntervalCase intervals[] = {
            {3661.5, 24.0, ":", "01:01:01:12"}, {90000.0, 24.0, ":", "01:00:00:00"},
            // A frame that reaches the rate is the next second's first, before the clock wraps.
            {1.99, 24.0, ":", "00:00:02:00"},   {86399.99, 24.0, ":", "00:00:00:00"},
            {0.5, 25.0, ";", "00;00;00;13"},    {1.0, 0.0, ":", ""}, {1.0, NAN, ":", ""}, {-3.0, 24.0, ":", "00:00:00:00"},
    };
    for (const SIntervalCase& row : intervals)
        EXPECT_EQ(sUTF8(timecodeStringForTimeInterval(row.mSeconds, row.mFPS, CString(row.mDelimiter))), row.mText)
                << row.mSeconds << " at " << row.mFPS;
    // Without a delimiter argument the fields are joined by colons.
    EXPECT_EQ(sUTF8(timecodeStringForTimeInterval(3661.5, 24.0)), "01:01:01:12");

    struct SFramesCase {
        UInt64 mFrames;
        Float64 mFPS;
        const char* mText;
    };
    // 90 frames at 24 are 3 seconds and 18 frames. Frame counts don't wrap at a day, so 25 hours
    // stay 25, unlike in the time interval form above.
    const SFramesCase frames[] = {
            {90, 24.0, "00:00:03:18"}, {24 * 3600 * 25, 24.0, "25:00:00:00"}, {30, 29.97, "00:00:01:01"},
            {5, 0.0, ""},
    };
    for (const SFramesCase& row : frames)
        EXPECT_EQ(sUTF8(timecodeStringForFrameCount(row.mFrames, row.mFPS)), row.mText) << row.mFrames;
}

TEST(NSStringAdditionsTests, TimecodesAndClockTimesRead)
{
    struct SCase {
        const char* mText;
        Float64 mFPS;
        UInt64 mFrames;
        Float64 mInterval;
    };
    // Exactly four fields are needed, so 00:03:18 reads as 0. At rate 25, 3600 * 25 + 12 gives
    // 90012 frames, and 12 / 25 adds 0.48 seconds. A negative timecode keeps its sign as an
    // interval but gives 0 as an unsigned frame count.
    const SCase cases[] = {
            {"00:00:03:18", 24.0, 90, 3.75}, {"00:03:18", 24.0, 0, 0.0}, {"01:00:00:12", 25.0, 90012, 3600.48},
            {"-1:00:00:00", 24.0, 0, -3600.0}, {"00:00:01:00", 0.0, 0, 0.0},
            // The whole seconds saturate; so does the count.
            {"99999999999999999999:00:00:00", 24.0, UINT64_MAX, 9223372036854775807.0},
    };
    for (const SCase& row : cases) {
        EXPECT_EQ(frameCountFromTimeCodeWithFPS(CString(row.mText), row.mFPS), row.mFrames) << row.mText;
        EXPECT_DOUBLE_EQ(timeIntervalFromTimeCodeWithFPS(CString(row.mText), row.mFPS), row.mInterval) << row.mText;
    }
    // Here exactly three fields are needed, and the last may have a fraction: 3600 + 120 + 5.5 is
    // 3725.5.
    EXPECT_DOUBLE_EQ(seconds(CString("1:02:05.5")), 3725.5);
    EXPECT_DOUBLE_EQ(seconds(CString("1:2")), 0.0);
    EXPECT_DOUBLE_EQ(seconds(CString("1:2:3:4")), 0.0);
}

TEST(NSStringAdditionsTests, AmountsInCents)
{
    // A single digit after the point counts as tenths, so 12.5 is 1250, and a third digit is cut,
    // so 12.345 is 1234. Other characters are skipped, as in 7x.9y, but a second point makes the
    // result 0. Amounts beyond 64 bits stop at the signed limits.
    struct SCase {
        const char* mText;
        SInt64 mCents;
    };
    // The part after "." is hundredths, with the amount's sign.
    const SCase cases[] = {
            {"$123.45", 12345}, {"12.5", 1250},  {"12.345", 1234}, {"-12.5", -1250}, {"12.05", 1205},
            {"1.2.3", 0},       {"-0.5", -50},   {" 7", 700},      {"7x.9y", 790},   {"", 0},
            {"99999999999999999999", INT64_MAX}, {"-99999999999999999999.5", INT64_MIN},
    };
    for (const SCase& row : cases)
        EXPECT_EQ(currencyValueInCents(CString(row.mText)), row.mCents) << row.mText;
    EXPECT_EQ(sUTF8(currencyStringWithValueInCents(12345, true)), "$123.45");
    // Cents are padded to two digits and the whole part shows at least one 0.
    EXPECT_EQ(sUTF8(currencyStringWithValueInCents(5, false)), "0.05");
    // Dividing by 1000 keeps the amount well inside the signed range, so the round trip is exact
    // and doesn't saturate.
    EXPECT_EQ(currencyValueInCents(currencyStringWithValueInCents(UINT64_MAX / 1000, true)),
              (SInt64) (UINT64_MAX / 1000));
}

TEST(NSStringAdditionsTests, SeparatedFields)
{
    struct SCase {
        const char* mText;
        bool mTabs;
        std::vector<std::string> mFields;
    };
    // A trailing separator does add an empty last field, and an empty text gives one empty field.
    // A blank between two commas gives an empty field, but a blank at the end of the text is kept.
    // Quotes may start in the middle of a field, so a"b"c joins to abc. In tab mode a comma is
    // ordinary text.
    const SCase cases[] = {
            {"\"x,y\", ,", false, {"x,y", "", ""}},
            // Two double quotes inside quotes are one literal double quote.
            {"\"a \"\"b\"\" c\",d", false, {"a \"b\" c", "d"}},
            {"\"\",x", false, {"", "x"}},
            {"", false, {""}},
            {"a,", false, {"a", ""}},
            {"a, ", false, {"a", " "}},
            {"a\"b\"c,d", false, {"abc", "d"}},
            {"a\tb, c\t\"d\te\"", true, {"a", "b, c", "d\te"}},
    };
    for (const SCase& row : cases) {
        TArray<CString> fields = row.mTabs ? tabDelimitedComponents(CString(row.mText)) : csvComponents(CString(row.mText));
        EXPECT_EQ(sStrings(fields), row.mFields) << row.mText;
    }
}

TEST(NSStringAdditionsTests, NumberedNames)
{
    struct SCase {
        const char* mText;
        SInt64 mValue;
        const char* mResult;
    };
    // The digits at the end are read as a number, so leading zeros are lost: A007 plus 1 is A8. A
    // name without digits counts as 0. The sum stops at the largest signed value, and a negative
    // sum brings its minus sign into the name.
    const SCase cases[] = {
            {"Take9", 1, "Take10"}, {"A007", 1, "A8"}, {"Name", 1, "Name1"}, {"", 5, "5"}, {"x5", -10, "x-5"},
            {"x9223372036854775807", 1, "x9223372036854775807"}, {"Take 12", 0, "Take 12"},
    };
    for (const SCase& row : cases)
        EXPECT_EQ(sUTF8(stringByAddingValue(CString(row.mText), row.mValue)), row.mResult) << row.mText;
}

TEST(NSStringAdditionsTests, EmailAddresses)
{
    struct SCase {
        const char* mAddress;
        bool mWithCheck;
        bool mWithoutCheck;
    };
    // The check compares the domain's ending with known ones, in lower case only. Without it the
    // form still counts: a missing @, a domain without a dot or an empty label fails both ways.
    const SCase cases[] = {
            {"someone@example.de", true, true},   {"someone@example.xyz", false, true},
            {"someone@example..com", false, false}, {"someone@example.travel", true, true},
            {"someone@com", false, false},        {"someone", false, false},
            {"a@b@example.org", true, true},      {"someone@example.COM", false, true},
    };
    for (const SCase& row : cases) {
        EXPECT_EQ(isValidEmailAddress(CString(row.mAddress), true), row.mWithCheck) << row.mAddress;
        EXPECT_EQ(isValidEmailAddress(CString(row.mAddress), false), row.mWithoutCheck) << row.mAddress;
    }
}

TEST(NSStringAdditionsTests, HexadecimalNumbers)
{
    // Widths 0 and 12 both give six digits here. The width is a minimum, so a nine-digit value is
    // shown whole at width 2.
    EXPECT_EQ(sUTF8(hexStringForValue(255, 0)), "0000ff");
    EXPECT_EQ(sUTF8(hexStringForValue(255, 12)), "0000ff");
    EXPECT_EQ(sUTF8(hexStringForValue(0x123456789, 2)), "123456789");
    struct SCase {
        const char* mText;
        UInt64 mValue;
    };
    // Reading stops at the first character that isn't a digit or an upper-case A to F, so 1Fg is
    // 31 and ff is 0. Seventeen digits exceed 64 bits and stop at the maximum.
    const SCase cases[] = {{"1Fg", 31}, {"ff", 0}, {"", 0}, {"FFFFFFFFFFFFFFFFF", UINT64_MAX}, {"10 0", 16}};
    for (const SCase& row : cases)
        EXPECT_EQ(valueAsHexString(CString(row.mText)), row.mValue) << row.mText;
}

TEST(NSStringAdditionsTests, GeometryTextForms)
{
    EXPECT_EQ(rectFromString(CString("{{1,2},{3,4}}")), TRect<Float64>(1, 2, 3, 4));
    // A wrong count of numbers gives the empty value and not a partly filled one; the same holds
    // for points.
    EXPECT_EQ(rectFromString(CString("{1,2}")), TRect<Float64>());
    EXPECT_EQ(pointFromString(CString("{1.5,-2}")), TPoint<Float64>(1.5, -2));
    EXPECT_EQ(pointFromString(CString("{1,2,3}")), TPoint<Float64>());
    EXPECT_EQ(sizeFromString(CString("{3,4}")), TSize<Float64>(3, 4));
    EXPECT_EQ(sUTF8(stringFromPoint(TPoint<Float64>(1, 2))), "{1.000000,2.000000}");
    EXPECT_EQ(sUTF8(stringFromSize(TSize<Float64>(0.5, 4))), "{0.500000,4.000000}");
    EXPECT_EQ(sUTF8(stringFromRect(TRect<Float64>(1, 2, 3, 4))), "{{1.000000,2.000000},{3.000000,4.000000}}");
    // These numbers have exact 32-bit float forms, so the round trip can be compared for equality.
    EXPECT_EQ(rectFromString(stringFromRect(TRect<Float64>(1.25, -2, 300, 40.5))), TRect<Float64>(1.25, -2, 300, 40.5));
    // Read through 32-bit floats.
    EXPECT_EQ(pointFromString(CString("{0.1,0}")).mX, (Float64) 0.1f);
    // Sizes are cut to whole numbers, not rounded, and then held between 0 and the largest
    // unsigned 32-bit value.
    EXPECT_EQ(sUTF8(stringWithSize(TSize<Float64>(3.9, 4.1))), "3 x 4");
    EXPECT_EQ(sUTF8(stringWithSize(TSize<Float64>(-1, 1e20))), "0 x 4294967295");
    TRect<Float64> box(0, 10, 100, 30);
    // Mode 1 centres a height of 12 in the box: 10 + (30 - 12) / 2 is 19. Mode 2 moves it to the
    // far end: 10 + 18 is 28. Only the vertical origin changes, and the height stays 30.
    EXPECT_EQ(getVerticallyAlignedRect(box, 1, 12), TRect<Float64>(0, 19, 100, 30));
    EXPECT_EQ(getVerticallyAlignedRect(box, 2, 12), TRect<Float64>(0, 28, 100, 30));
    EXPECT_EQ(getVerticallyAlignedRect(box, 0, 12), box);
}

TEST(NSStringAdditionsTests, PathComponents)
{
    // The slashes at both ends remain as components, while the doubled one in the middle adds
    // none.
    EXPECT_EQ(sStrings(getPathComponents(CString("/a//b/"))), (std::vector<std::string>{"/", "a", "b", "/"}));
    EXPECT_EQ(sUTF8(firstPathComponent(CString("/a/b"))), "/");
    EXPECT_EQ(sUTF8(firstPathComponent(CString("a/b"))), "a");
    EXPECT_EQ(sUTF8(firstPathComponent(CString(""))), "");
    EXPECT_EQ(sUTF8(stringByDeletingFirstPathComponent(CString("/a/b"))), "a/b");
    EXPECT_EQ(sUTF8(stringByDeletingFirstPathComponent(CString("a/b/c"))), "b/c");
    EXPECT_EQ(sUTF8(stringByDeletingFirstPathComponent(CString(""))), "");
    EXPECT_EQ(sUTF8(stringByDeletingFirstPathComponents(CString("/Users/x/Music/a.wav"), CString("/Users/x"))),
              "Music/a.wav");
    // The path doesn't start with all the components given, so it comes back unchanged and not
    // shortened by the part that matches.
    EXPECT_EQ(sUTF8(stringByDeletingFirstPathComponents(CString("/Users/y/a.wav"), CString("/Users/x"))),
              "/Users/y/a.wav");
    EXPECT_TRUE(startsWithPathComponents(CString("/a/b/c"), sArray({"/", "a"})));
    // The leading slash is a component too, so a list starting with "a" can't match an absolute
    // path. Case matters, an empty list matches, and a list longer than the path doesn't.
    EXPECT_FALSE(startsWithPathComponents(CString("/a/b/c"), sArray({"a"})));
    EXPECT_FALSE(startsWithPathComponents(CString("/a/b/c"), sArray({"/", "A"})));
    EXPECT_TRUE(startsWithPathComponents(CString("/a"), sArray({})));
    EXPECT_FALSE(startsWithPathComponents(CString("/a"), sArray({"/", "a", "b"})));
    EXPECT_EQ(sUTF8(stringWithComponents(sArray({}), CString(","))), "");
    EXPECT_EQ(sUTF8(stringWithComponents(sArray({"a", "b", "c"}), CString(", "))), "a, b, c");
}

// Ten points a character, as a monospaced font measures.
TEST(NSStringAdditionsTests, WordWrapping)
{
    // The wrapping gets its widths from this function, so the expected lines don't depend on an
    // installed font.
    FMeasure measure = [](const CString& line) { return 10.0 * line.getLength(); };
    struct SCase {
        const char* mText;
        Float64 mFirst;
        Float64 mOthers;
        std::vector<std::string> mLines;
    };
    // The first line has its own width. "aa bb" measures exactly 50 and still fits, then the width
    // of 20 holds one word a line. A word wider than the line stays whole, and one placed after a
    // break is followed by an empty line.
    const SCase cases[] = {
            {"LONGWORD", 30, 30, {"LONGWORD"}},
            {"ab LONGWORD", 50, 50, {"ab", "LONGWORD", ""}},
            {"aa bb cc dd", 50, 20, {"aa bb", "cc", "dd"}},
            {"aa bb", 50, 20, {"aa bb"}},
            {"", 50, 50, {""}},
    };
    for (const SCase& row : cases)
        EXPECT_EQ(sStrings(stringsWrappedForFont(CString(row.mText), measure, row.mFirst, row.mOthers)), row.mLines)
                << row.mText;
}

TEST(NSStringAdditionsTests, RandomStringsDifferWithinASecond)
{
    const CString alphabet("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    std::set<std::string> seen;
    // A generator seeded anew from the clock in seconds would repeat itself within this loop. With
    // 62 characters and length 16, a chance repeat is practically ruled out.
    for (int i = 0; i < 1000; i++) {
        std::string text = sUTF8(randomCharactersOfLength(16, alphabet));
        ASSERT_EQ(text.size(), 16u);
        EXPECT_EQ(text.find_first_not_of(sUTF8(alphabet)), std::string::npos) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 1000u);
    // With no characters to draw from, the result is empty whatever length is asked for.
    EXPECT_EQ(sUTF8(randomCharactersOfLength(5, CString())), "");
    EXPECT_EQ(sUTF8(randomCharactersOfLength(3, CString("\xF0\x9D\x84\x9E"))), "\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E\xF0\x9D\x84\x9E")
            << "a character beyond 16 bits is drawn whole";
}

TEST(NSStringAdditionsTests, NewUUIDsAreUpperCaseAndNew)
{
    std::string first = sUTF8(stringForNewUUID()), second = sUTF8(stringForNewUUID());
    // Stops the test on a wrong length, because the loop below relies on the hyphen positions of
    // the 8-4-4-4-12 form.
    ASSERT_EQ(first.size(), 36u);
    for (size_t i = 0; i < first.size(); i++) {
        if ((i == 8) || (i == 13) || (i == 18) || (i == 23))
            EXPECT_EQ(first[i], '-');
        else
            EXPECT_NE(std::string("0123456789ABCDEF").find(first[i]), std::string::npos) << first;
    }
    EXPECT_NE(first, second);
}
