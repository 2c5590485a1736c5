/*
 * Checks how CString turns numbers into text and text back into numbers, sizes, codes, pieces and
 * sort order. Most tests walk a table whose rows sit on either side of a limit, so a changed
 * threshold or rounding shows up as one named row. The helpers copy CStrings into standard
 * strings, which lets whole lists be compared at once and printed readably on failure. Each test
 * builds its own strings, so the tests share no state and can run in any order.
 */
#include "CArray.h"
#include "CString.h"
#include "CStringUtilities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string sUTF8(const CString& string)
{
    return std::string(string.getCString());
}

// Keeps the order and the empty pieces, since both are part of what the splitting and sorting
// tests compare.
std::vector<std::string> sPieces(const TArray<CString>& pieces)
{
    std::vector<std::string> texts;
    for (const CString& piece : pieces)
        texts.push_back(sUTF8(piece));

    return texts;
}

} // namespace

TEST(CStringUtilitiesTests, ShowsByteCountsAndAmounts)
{
    struct SCase {
        UInt64 mValue;
        // The bits choose which forms may appear. For the value 1000, 0x000D gives "1,000" while
        // 0x0001 gives an empty text.
        UInt32 mOptions;
        const char* mText;
    };
    // Rows come in pairs around each switch of unit. In decimal 3997 stays in bytes and 3998
    // becomes 4.00KB; in binary the step lies between 4097 and 4098. The step to MiB comes just
    // above 1000 KiB, so 1024001 / 1048576 shows as 0.98MiB, but the step to GiB comes just above
    // 1024 MiB. Grouping separates the last four groups of three, which leaves 1234567 unsplit at
    // the front of the longest number. Amounts are in hundredths and are cut, not rounded: 199
    // gives 1.
    const SCase cases[] = {
            {3997, 0x0003, "3997 bytes"},
            {3998, 0x0003, "4.00KB"},
            {1000000, 0x0003, "1000.00KB"},
            {1000001, 0x0003, "1.00MB"},
            {1000000000, 0x0003, "1000.00MB"},
            {1500000000, 0x0003, "1.50GB"},
            {1234567, 0x001F, "1.23MB (1,234,567 bytes)"},
            {500, 0x001F, "500 bytes"},
            {1000, 0x000D, "1,000"},
            {1000, 0x0001, ""},
            {1234567890123456789ULL, 0x000D, "1234567,890,123,456,789"},
            {4097, 0x0060, "4097 bytes"},
            {4098, 0x0060, "4.00KiB"},
            {1024000, 0x0060, "1000.00KiB"},
            {1024001, 0x0060, "0.98MiB"},
            {1073741824, 0x0060, "1024.00MiB"},
            {1073741825, 0x0060, "1.00GiB"},
            {5000, 0x03E0, "4.88KiB (5,000 bytes)"},
            {4000, 0x03E0, "4,000 bytes"},
            {1234567, 0x3C00, "$12,345.67"},
            {5, 0x3C00, "$0.05"},
            {199, 0x0400, "1"},
            {123456789, 0x1400, "1,234,567"},
            {1234567, 0, ""},
            // The decimal group wins over the others.
            {3998, 0x0063, "4.00KB"},
    };
    for (const SCase& testCase : cases)
        EXPECT_EQ(sUTF8(CString(testCase.mValue, SNumberTextOptions{testCase.mOptions})), testCase.mText)
                << testCase.mValue << " " << testCase.mOptions;
    // The options have a type of their own, so a plain UInt32 as second argument still selects the
    // width form checked below.
    EXPECT_EQ(sUTF8(CString((UInt64) 4098, SNumberTextOptions{SNumberTextOptions::kFileSize})), "4.00KiB");
    // The width form stays what it was.
    EXPECT_EQ(sUTF8(CString((UInt64) 42, (UInt32) 4)), "  42");
}

TEST(CStringUtilitiesTests, ParsesIntegersAndCodes)
{
    // Narrow results keep the low bits of the parsed number: 200 - 256 is -56, and -1 becomes 255.
    EXPECT_EQ(CString("200").getSInt8(10), -56);
    EXPECT_EQ(CString("-1").getUInt8(10), 255);
    EXPECT_EQ(CString("ff").getUInt32(16), 255U);
    EXPECT_EQ(CString("0x1F").getUInt32(16), 31U);
    EXPECT_EQ(CString("12abc").getUInt32(10), 12U);
    // Leading spaces are skipped, and the value wraps in 16 bits: -40000 + 65536 is 25536.
    EXPECT_EQ(CString("  -40000").getSInt16(10), (SInt16) -40000);
    // Base 0 lets the prefix decide: 0x means sixteen and a leading 0 means eight.
    EXPECT_EQ(CString("0x10").getSInt32(0), 16);
    EXPECT_EQ(CString("010").getSInt32(0), 8);
    // This number fits in 64 bits, so it is cut to its low 32 bits, 1215752191. The numbers below
    // exceed 64 bits and stop at the limit instead.
    EXPECT_EQ(CString("99999999999").getSInt32(10), (SInt32) 99999999999LL);
    EXPECT_EQ(CString("99999999999999999999").getSInt64(10), INT64_MAX);
    EXPECT_EQ(CString("-99999999999999999999").getSInt64(10), INT64_MIN);
    EXPECT_EQ(CString("99999999999999999999").getUInt64(10), UINT64_MAX);
    EXPECT_EQ(CString("-1").getUInt64(10), UINT64_MAX);
    EXPECT_EQ(CString("65537").getUInt16(10), 1);
    EXPECT_EQ(CString("none").getSInt32(10), 0);
    EXPECT_EQ(CString("").getUInt64(10), 0U);

    // The first character fills the highest byte. Shorter text is padded with zero bytes at the
    // end, and characters after the fourth are ignored.
    EXPECT_EQ(CString("TEXT").getOSType(), (OSType) 'TEXT');
    EXPECT_EQ(CString("ab").getOSType(), 0x61620000U);
    EXPECT_EQ(CString("WAVE and more").getOSType(), (OSType) 'WAVE');
    EXPECT_EQ(CString("").getOSType(), 0U);
}

TEST(CStringUtilitiesTests, ParsesSizesWithUnits)
{
    struct SCase {
        const char* mText;
        UInt64 mSize;
    };
    // Units ignore case, and KiB counts 1024 where KB counts 1000, so 1.5 KiB is 1536. A missing
    // number or a negative one gives 0, and a size too large for 64 bits stops at the maximum.
    const SCase cases[] = {
            {"1.5 KiB", 1536}, {"1.5 kib", 1536}, {"1.5KIB", 1536}, {"2 kb", 2000}, {"2 MB", 2000000},
            {"3 MiB", 3145728}, {"1 GiB", 1073741824}, {"2gb", 2000000000}, {"300", 300}, {"KB", 0},
            {"-1 KB", 0}, {"1e30 GB", UINT64_MAX}, {"", 0},
    };
    for (const SCase& testCase : cases)
        EXPECT_EQ(CString(testCase.mText).getByteSize(), testCase.mSize) << testCase.mText;
}

TEST(CStringUtilitiesTests, ChecksEmailAddressesByTheirDomain)
{
    struct SCase {
        const char* mText;
        bool mIsValid;
    };
    // The part before the @ may be empty, but the domain needs a dot, no empty label and an
    // accepted ending in lower case.
    const SCase cases[] = {
            {"someone@example.com", true}, {"someone@example.de", true}, {"someone@example.COM", false},
            {"someone@example", false}, {"someone@example..com", false}, {"@example.com", true},
            {"someone.example.com", false}, {"a@b@example.museum", true}, {"someone@.com", false},
            {"someone@example.com.", false}, {"someone@example.coop", false}, {"", false},
    };
    for (const SCase& testCase : cases)
        EXPECT_EQ(CString(testCase.mText).isValidEmailAddress(), testCase.mIsValid) << testCase.mText;
}

TEST(CStringUtilitiesTests, SplitsRespectingQuotes)
{
    struct SCase {
        const char* mText;
        const char* mSeparator;
        std::vector<std::string> mPieces;
    };
    // Quotes are removed, even doubled ones, and an unclosed quote runs to the end of the text. A
    // trailing separator adds no empty piece, so "a,b," gives two pieces and "," gives one. An
    // empty separator leaves the text whole.
    const SCase cases[] = {
            {"a,\"b,c\",d", ",", {"a", "b,c", "d"}},
            {"a,,b", ",", {"a", "", "b"}},
            {"a,b,", ",", {"a", "b"}},
            {"", ",", {}},
            {",", ",", {""}},
            {"say \"\"hi\"\"", ",", {"say hi"}},
            {"x\ty\t\"1\t2\"", "\t", {"x", "y", "1\t2"}},
            {"a::b:c", "::", {"a", "b:c"}},
            {"\"open,to the end", ",", {"open,to the end"}},
            {"a,b", "", {"a,b"}},
    };
    for (const SCase& testCase : cases)
        EXPECT_EQ(sPieces(CString(testCase.mText).componentsRespectingQuotes(CString(testCase.mSeparator))),
                testCase.mPieces) << testCase.mText;
}

TEST(CStringUtilitiesTests, ComparesForSorting)
{
    TNArray<CString> strings;
    strings.add(CString("b10")).add(CString("B2")).add(CString("a"));
    // The comparison reads the options through a pointer, so this variable has to live through
    // both sorts. Sorting by name ignores case and compares digits as numbers, which puts B2
    // before b10.
    UInt32 options = CString::kCompareSortByName;
    strings.sort(sCompareStrings, &options);
    EXPECT_EQ(sPieces(strings), (std::vector<std::string>{"a", "B2", "b10"}));
    options = 0;
    strings.sort(sCompareStrings, &options);
    EXPECT_EQ(sUTF8(strings[2]), "b10");

    EXPECT_EQ(compareUInt32(1, 2), -1);
    EXPECT_EQ(compareUInt32(2, 1), 1);
    EXPECT_EQ(compareUInt32(7, 7), 0);
    // A comparison by subtraction would fail here: 0 - 0xFFFFFFFF wraps to 1, the wrong sign.
    EXPECT_EQ(compareUInt32(0, 0xFFFFFFFF), -1);
}
