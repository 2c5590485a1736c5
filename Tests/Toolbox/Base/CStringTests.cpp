/*
 * Checks CString from decoding and formatting through hashing, comparing, sorting and searching to
 * reading numbers. Tables of cases drive many of the tests, and sUTF8 turns results into bytes,
 * because CString's own == treats composed and decomposed accents as equal and would hide a
 * difference. The sorting tests use the array sort with sCompareStrings as the reference for
 * CString::sorted and sortIndexes, on names drawn with fixed seeds so that a failure repeats.
 * Broken preconditions abort, which is checked in child processes.
 */
#include "CArray.h"
#include "CString.h"
#include "CStringUtilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string sUTF8(const CString& string)
{
    // Returns its own copy of the bytes, so the result outlives a temporary CString passed in. The
    // copy ends at the first zero byte.
    return std::string(string.getCString(CString::kEncodingUTF8));
}

// Bytes that cannot be decoded give this visible text, not an empty string.
const CString kUnableToCreate("<Unable to create string - likely bad characters or wrong encoding>");

} // namespace

TEST(CStringTests, DecodesBytesByEncodingIndex)
{
    struct SCase {
        const char* mBytes;
        // -1 takes the bytes up to the terminating zero; other lengths count bytes, so 3 of
        // "plain" gives "pla".
        SInt32 mLength;
        UInt32 mEncoding;
        std::string mExpected;
    };
    // The same bytes can fail or succeed by encoding: FF FE is never valid UTF-8 but is two
    // characters in Mac Roman, and E9 is a letter in Latin-1 but lies outside ASCII. The index 42
    // reads its bytes as UTF-8.
    const SCase cases[] = {
            {"\xFF\xFE", -1, CString::kEncodingUTF8, sUTF8(kUnableToCreate)},
            {"\xFF\xFE", -1, CString::kEncodingMacRoman, "\xCB\x87\xCB\x9B"},      // ˇ˛
            {"ab\0cd", 5, CString::kEncodingUTF8, "ab"},
            {"caf\xC3\xA9", -1, 42, "caf\xC3\xA9"},
            {"\x8E", -1, CString::kEncodingMacRoman, "\xC3\xA9"},
            {"\xE9", 1, CString::kEncodingISOLatin1, "\xC3\xA9"},
            {"\xE9", 1, CString::kEncodingASCII, sUTF8(kUnableToCreate)},
            {"plain", 3, CString::kEncodingASCII, "pla"},
            {"\xED\xA0\x80", -1, CString::kEncodingUTF8, sUTF8(kUnableToCreate)},   // an encoded surrogate
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(sUTF8(CString(testCase.mBytes, testCase.mLength, testCase.mEncoding)), testCase.mExpected)
                << testCase.mBytes;
}

TEST(CStringTests, DecodesUnitsAndCodePointsInTheirByteOrder)
{
    // On a little-endian machine 0x4100 is stored as the bytes 00 41, which is a big-endian "A".
    const UInt16 bigEndian[] = {0x4100, 0xE900};        // "Aé" as big-endian bytes in memory
    EXPECT_EQ(sUTF8(CString(bigEndian, 2, CString::kEncodingUTF16BE)), "A\xC3\xA9");
    const UInt16 native[] = {'h', 'i'};
    EXPECT_EQ(sUTF8(CString(native, 2, CString::kEncodingUTF16Native)), "hi");

    const UInt32 littleEndian[] = {0x1F3B5};
    CString note(littleEndian, 1, CString::kEncodingUTF32LE);
    // A code point above 0xFFFF takes two UTF-16 units, here D83C DFB5, and the length counts
    // units. Reading the character at index 0 joins the pair again.
    EXPECT_EQ(note.getLength(), 2U);
    EXPECT_EQ(note.getCharacterAtIndex(0), 0x1F3B5U);

    // One past the last code point, 0x10FFFF. Unlike undecodable bytes, this gives an empty string
    // and not the substitute text.
    const UInt32 invalid[] = {0x110000};
    EXPECT_TRUE(CString(invalid, 1, CString::kEncodingUTF32LE).isEmpty());
}

TEST(CStringTests, FormatsNumbers)
{
    struct SCase {
        CString mString;
        const char* mExpected;
    };
    const SCase cases[] = {
            {CString((SInt32) 5, 3, true), "005"},
            {CString((SInt32) 5, 3, false), "  5"},
            {CString((SInt32) 5), "5"},
            {CString((SInt32) -5, 3, true), "-005"},
            {CString((SInt16) -7, 2, true), "-07"},
            {CString((SInt64) -9000000000LL), "-9000000000"},
            {CString((UInt32) 255, 4, true, true), "0x00ff"},
            {CString((UInt32) 255, 4, false, true), "0xff"},
            {CString((UInt32) 255, 0, false, true), "255"},
            {CString((UInt32) 0, 4, true, true), "0000"},
            {CString((UInt8) 200, 3, true), "200"},
            {CString((UInt64) 18446744073709551615ULL), "18446744073709551615"},
            {CString((UInt64) 255, 6, true, true), "0x0000ff"},
            {CString(1.5f, 6, 2, true), "001.50"},
            {CString(1.5f, 6, 2, false), "  1.50"},
            {CString(1.5f, 0, 2, true), "1.50"},
            {CString(2.25, 0, 1), "2.2"},
            {CString('TEXT', CString::EOSTypeForm::kUnquoted), "TEXT"},
            {CString('TEXT', CString::EOSTypeForm::kQuoted), "'TEXT'"},
            {CString(0x41420043, CString::EOSTypeForm::kUnquoted), "AB"},
            {CString(0xA96E616D, CString::EOSTypeForm::kUnquoted), "\xC2\xA9nam"},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(sUTF8(testCase.mString), testCase.mExpected);

    EXPECT_EQ(sUTF8(CString((const void*) 0x1234)), "0x1234");
}

TEST(CStringTests, FormattedTextIsUTF8WithMacRomanFallback)
{
    EXPECT_EQ(sUTF8(CString::make("%s", "\xC3\xA9")), "\xC3\xA9");
    // A lone 8E is not valid UTF-8, so the formatted text is read again as Mac Roman, where 8E is
    // "é".
    EXPECT_EQ(sUTF8(CString::make("%s", "\x8E")), "\xC3\xA9");
    EXPECT_EQ(sUTF8(CString::make("%d files in %s", 3, "Foley")), "3 files in Foley");
    EXPECT_EQ(sUTF8(CString::make("%lld/%llu", -1LL, 2ULL)), "-1/2");

    // Long enough to show that the result is not cut to a small fixed buffer: 1000 characters and
    // the two brackets make 1002.
    std::string large(1000, 'x');
    EXPECT_EQ(CString::make("<%s>", large.c_str()).getLength(), 1002U);
}

TEST(CStringTests, HashesUTF8Bytes)
{
    // These exact numbers pin the hash function. Changing it would also change the order in which
    // a CSet visits its items.
    EXPECT_EQ(getHashValue(CString()), 37U);
    EXPECT_EQ(getHashValue(CString("abc")), 1235186391U);
    EXPECT_EQ(getHashValue(CString("abc")), getHashValue(CString("ab") + CString("c")));

    // Bytes from 0x80 count as negative values; the composed and decomposed forms hash apart.
    EXPECT_NE(getHashValue(CString("\xC3\xA9")), getHashValue(CString("e\xCC\x81")));

    // The bytes up to the first zero byte, '?' for a surrogate without its partner; the same whether the text
    // keeps the value from an earlier hash or works it out again into a hasher that holds other bytes.
    const std::u16string texts[] = {u"", u"abc", u"Caf\u00E9 Cr\u00E8me", u"e\u0301", u"\U0001F3B5 Music",
            u"a\xD800" u"b", u"\xDC00", std::u16string(u"ab\0cd", 5), std::u16string(u"\u00E9\0\u00E9", 3),
            u"\u00FF\u0100\u07FF\u0800\uFFFF"};
    for (const std::u16string& units : texts) {
        CString text((const UInt16*) units.data(), (UInt32) units.size(), CString::kEncodingUTF16Native);
        std::string bytes;
        for (UInt32 i = 0; (i < text.getLength()) && (units[i] != 0); i++) {
            UInt32 character = text.getCharacterAtIndex(i);
            // A character above 0xFFFF fills two units, so the second one is skipped; otherwise it
            // would be read as a surrogate on its own.
            i += (character > 0xFFFF) ? 1 : 0;
            // A surrogate without its partner has no UTF-8 form and counts as "?", so the units a,
            // D800, b are hashed as "a?b".
            bytes += ((character >= 0xD800) && (character < 0xE000)) ? std::string("?") :
                    sUTF8(CString((const UInt32*) &character, 1, CString::kEncodingUTF32LE));
        }
        CHasher expected;
        expected.add(bytes.c_str());
        EXPECT_EQ(getHashValue(text), expected.getValue()) << bytes;
        EXPECT_EQ(getHashValue(text), expected.getValue()) << bytes;

        CHasher holding, expectedHolding;
        // With "/" already in the hasher, the hash of the text alone cannot be used as the answer;
        // the bytes have to continue from the earlier state.
        holding.add("/");
        expectedHolding.add(("/" + bytes).c_str());
        text.hashInto(holding);
        EXPECT_EQ(holding.getValue(), expectedHolding.getValue()) << bytes;
    }
}

// Names whose order the collator, the case and normal forms and the numeric rule decide, equal ones among them in
// other objects and forms, and a larger set drawn from them.
TEST(CStringTests, SortsInTheOrderOfTheArraySort)
{
    // Several entries are the same name in another form: composed and decomposed accents, upper
    // and lower case, a ligature, the Kelvin sign, and two marks in either order. Others differ
    // only in how their digits read.
    const char* pieces[] = {"file9", "file10", "File010", "file 1", "FILE01", "caf\xC3\xA9", "cafe\xCC\x81",
            "CAF\xC3\x89", "cafe", "Stra\xC3\x9F" "e", "STRASSE", "\xEF\xAC\x81le", "file", "\xE2\x84\xAA" "elvin",
            "kelvin", "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", "z", "", "a\xCC\x81\xCC\xA3", "a\xCC\xA3\xCC\x81",
            "\xCE\xB1\xCD\x85", "\xE1\xBE\xB3", "\xEA\xB0\x80", "\xE1\x84\x80\xE1\x85\xA1", "12", "12.0", "x 2 y",
            "x 10 y", "Ambience_Distant_Traffic_", "ambience_distant_traffic_01", "Ambience_Distant_Traffic_1"};
    // The fixed seed gives the same names on each run.
    std::mt19937 random(7);
    TNArray<CString> none, one, small, large;
    one.add(CString(pieces[0]));
    // Each piece goes in twice as separate objects, so equal texts meet even in the small list.
    for (const char* piece : pieces)
        small.add(CString(piece)).add(CString(piece));
    for (int i = 0; i < 3000; i++)
        large.add(CString(pieces[random() % std::size(pieces)]) + CString(pieces[random() % std::size(pieces)]));

    auto utf8 = [](const TArray<CString>& strings) {
        std::vector<std::string> texts;
        for (const CString& string : strings)
            texts.push_back(sUTF8(string));
        return texts;
    };
    // The lists cover no items, one item, a few and several thousand. The results are compared as
    // UTF-8 bytes, so two names that are equal under the options but have changed places still
    // fail the check.
    for (UInt32 options : {0x00U, 0x01U, 0x08U, 0x0CU, 0x0DU, 0x18U, 0x1DU})
        for (const TNArray<CString>* strings : {&none, &one, &small, &large})
            EXPECT_EQ(utf8(CString::sorted(*strings, options)), utf8(TArray<CString>(*strings, sCompareStrings,
                    &options))) << options;
}

// A list long enough to be keyed and sorted on several threads: the same order as the array sort, and equal texts
// (names made of pieces, digits, case and composed or decomposed accents) in their first order.
TEST(CStringSortThreadsTests, ALongListSortsOnSeveralThreadsInTheOrderOfTheArraySort)
{
    const char* pieces[] = {"Take", "take", "TAKE", "caf\xC3\xA9", "cafe\xCC\x81", "CAF\xC3\x89", "cafe", "9", "10",
            "010", " ", "-", "\xC3\x85", "A\xCC\x8A", "\xE2\x84\xAB", "z", "\xEF\xAC\x81", "door_metal_000",
            "Door_Metal_0001"};
    std::mt19937 random(11);
    TNArray<CString> strings;
    // Three picks from 19 pieces give at most 6859 different texts, so a list of 40000 is bound to
    // contain repeats for the check of equal texts below.
    for (int i = 0; i < 40000; i++)
        strings.add(CString(pieces[random() % std::size(pieces)]) + CString(pieces[random() % std::size(pieces)]) +
                CString(pieces[random() % std::size(pieces)]));
    for (UInt32 options : {0x0CU, 0x1DU}) {
        TArray<CString> expected(strings, sCompareStrings, &options);
        std::vector<CString> texts;
        for (const CString& string : strings)
            texts.push_back(string);
        // The caller provides room for one index per text. After the sort, order[i] is the
        // position in the original list of the text that belongs at place i.
        std::vector<UInt32> order(texts.size());
        CString::sortIndexes(texts.data(), (UInt32) texts.size(), options, order.data());
        TArray<CString> sorted = CString::sorted(strings, options);
        for (UInt32 i = 0; i < strings.getCount(); i++) {
            ASSERT_EQ(sUTF8(strings[order[i]]), sUTF8(expected[i])) << options << " at " << i;
            ASSERT_EQ(sUTF8(sorted[i]), sUTF8(expected[i])) << options << " at " << i;
            // Texts with the same bytes must keep their first order: if one text stands at
            // positions 12 and 700, 12 has to come first. Only neighbours need checking, as
            // identical texts end up side by side.
            if ((i > 0) && (sUTF8(strings[order[i]]) == sUTF8(strings[order[i - 1]])))
                ASSERT_LT(order[i - 1], order[i]) << options << " at " << i;
        }
    }
}

TEST(CStringTests, ComparesWithOptions)
{
    struct SCase {
        const char* mFirst;
        const char* mSecond;
        UInt32 mOptions;
        SInt32 mExpected;
    };
    // The options decide the outcome: with 0 the units are compared, so "9" comes after "1" and
    // file9 after file10, while 0x10 reads the digits as the numbers 9 and 10. 0x01 ignores case
    // and 0x04 makes composed and decomposed accents equal. With 0 "Banana" comes first, since B
    // is 0x42 and a is 0x61; with 0x0C "apple" does.
    const SCase cases[] = {
            {"file9", "file10", 0x10, -1},
            {"file9", "file10", 0, 1},
            {"file9", "file10", 0x1D, -1},
            {"file010", "file10", 0x10, -1},            // equal values are told apart by their units
            {"ABC", "abc", 0x01, 0},
            {"ABC", "abc", 0x0D, 0},
            {"\xC3\xA9", "e\xCC\x81", 0x0C, 0},
            {"\xC3\xA9", "e\xCC\x81", 0x04, 0},
            {"\xC3\xA9", "e\xCC\x81", 0, 1},
            {"\xC3\x89", "e\xCC\x81", 0x0D, 0},
            {"apple", "Banana", 0x0C, -1},             // localized order, not code units
            {"apple", "Banana", 0, 1},
            {"same", "same", 0, 0},
    };
    for (const auto& testCase : cases) {
        CString first(testCase.mFirst), second(testCase.mSecond);
        EXPECT_EQ(first.compareTo(second, testCase.mOptions), testCase.mExpected)
                << testCase.mFirst << " / " << testCase.mSecond << " / " << testCase.mOptions;
        // Swapping the two strings must exactly negate the result. A sort relies on this, and
        // equals must agree with a result of 0.
        EXPECT_EQ(second.compareTo(first, testCase.mOptions), -testCase.mExpected);
        EXPECT_EQ(first.equals(second, testCase.mOptions), testCase.mExpected == 0);
    }

    EXPECT_FALSE(CString("ABC").equals(CString("abc"), 0x0C));
    EXPECT_FALSE(CString("ABC") == CString("abc"));
    // The == operator ignores the difference between composed and decomposed accents but, as the
    // line above shows, not case.
    EXPECT_TRUE(CString("\xC3\xA9") == CString("e\xCC\x81"));
}

TEST(CStringTests, CopiesWholeCharactersIntoByteBuffers)
{
    char buffer[8];
    std::memset(buffer, 'x', sizeof(buffer));
    // The text is the four bytes 61 C3 A9 62. One byte of the four is kept for the terminator, so
    // "b" is left out; the returned 4 includes the terminator.
    EXPECT_EQ(CString("a\xC3\xA9" "b").get(buffer, 4, true, CString::kEncodingUTF8), 4U);
    EXPECT_STREQ(buffer, "a\xC3\xA9");

    std::memset(buffer, 'x', sizeof(buffer));
    // After "a" one byte is left, but "é" needs two. It is left out whole, the count is 1 and the
    // next byte of the buffer stays untouched.
    EXPECT_EQ(CString("a\xC3\xA9" "b").get(buffer, 2, false, CString::kEncodingUTF8), 1U);
    EXPECT_EQ(buffer[1], 'x');

    // Conversion stops at the first character the encoding cannot represent.
    EXPECT_EQ(CString("ab\xE2\x82\xAC" "cd").get(buffer, 8, true, CString::kEncodingISOLatin1), 3U);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(CString("\xE2\x82\xAC").get(buffer, 8, true, CString::kEncodingMacRoman), 2U);
    EXPECT_EQ((UInt8) buffer[0], 0xDB);

    UInt16 units[4];
    // For this overload the size and the result count 16-bit units, not bytes. 0x6800 is the
    // big-endian "h" as a little-endian machine reads it.
    EXPECT_EQ(CString("hey!").get(units, 2, CString::kEncodingUTF16BE), 2U);
    EXPECT_EQ(units[0], 0x6800);

    EXPECT_EQ(CString("\xE2\x82\xAC").getByteCount(), 3U);
    // With a substitute of 0 the count stops at the euro sign, giving 2; with '?' the sign counts
    // as one byte, giving 3.
    EXPECT_EQ(CString("ab\xE2\x82\xAC").getByteCount(CString::kEncodingASCII, 0), 2U);
    EXPECT_EQ(CString("ab\xE2\x82\xAC").getByteCount(CString::kEncodingASCII, '?'), 3U);
    EXPECT_EQ(CString("ab").getByteCount(CString::kEncodingUTF16, 0, true), 6U);
    // getCString puts "?" in place of the sign and goes on, unlike get above, which stops there.
    EXPECT_STREQ(CString("\xE2\x82\xAC" "1").getCString(CString::kEncodingASCII), "?1");
}

TEST(CStringTests, DerivesStrings)
{
    // A length past the end is clipped, and a start past the end gives an empty string instead of
    // an abort.
    EXPECT_EQ(sUTF8(CString("abcdef").getSubString(2, 100)), "cdef");
    EXPECT_EQ(sUTF8(CString("abcdef").getSubString(10, 1)), "");
    EXPECT_EQ(sUTF8(CString(CString("abcdef"), TOptional<UInt32>(3))), "abc");
    EXPECT_EQ(sUTF8(CString("aXbXXc").replacingSubStrings(CString("X"), CString("--"))), "a--b----c");
    // Matches are taken from the left and do not overlap: the first two letters become "b" and the
    // third stays.
    EXPECT_EQ(sUTF8(CString("aaa").replacingSubStrings(CString("aa"), CString("b"))), "ba");
    EXPECT_EQ(sUTF8(CString("abcdef").replacingCharacters(1, 100, CString("Z"))), "aZ");
    EXPECT_EQ(sUTF8(CString("\xC3\x89T\xC3\xA9").lowercased()), "\xC3\xA9t\xC3\xA9");
    // Upper case can be longer than the source, since "ß" becomes "SS"; do not assume the length
    // is kept.
    EXPECT_EQ(sUTF8(CString("stra\xC3\x9F" "e").uppercased()), "STRASSE");
    EXPECT_EQ(sUTF8(CString(" \t\r\nx y\n ").removingLeadingAndTrailingWhitespace()), "x y");
    EXPECT_EQ(sUTF8(CString(" \t\r\n ").removingLeadingAndTrailingWhitespace()), "");
    EXPECT_EQ(sUTF8(CString(" a\tb\nc\r").removingWhitespace()), "abc");
    EXPECT_EQ(sUTF8(CString("\"x\"").removingQuotes()), "x");
    // A single quote character is both the first and the last, and removing it must leave an empty
    // string, not a negative length.
    EXPECT_EQ(sUTF8(CString("\"").removingQuotes()), "");
    EXPECT_EQ(sUTF8(CString("abc").getCommonPrefix(CString("abd"))), "ab");
    EXPECT_EQ(sUTF8(CString("ab").getCommonPrefix(CString("abc"))), "ab");
    EXPECT_EQ(sUTF8(CString("ab") + CString("cd")), "abcd");

    CString appended("x");
    appended += CString("y");
    EXPECT_EQ(sUTF8(appended), "xy");
}

TEST(CStringTests, SplitsIntoComponents)
{
    // The flag says whether empty pieces are kept: "a,,b" gives two pieces without them and three
    // with them. When they are kept, a separator at the end adds a last empty piece, so "a," gives
    // two.
    TArray<CString> pieces = CString("a,,b").components(CString::mComma, false);
    ASSERT_EQ(pieces.getCount(), 2U);
    EXPECT_EQ(sUTF8(pieces[0]), "a");
    EXPECT_EQ(sUTF8(pieces[1]), "b");

    pieces = CString("a,,b").components(CString::mComma, true);
    ASSERT_EQ(pieces.getCount(), 3U);
    EXPECT_TRUE(pieces[1].isEmpty());

    EXPECT_EQ(CString().components(CString::mComma, false).getCount(), 0U);
    EXPECT_EQ(CString("a,").components(CString::mComma, true).getCount(), 2U);
}

TEST(CStringTests, SearchesLiterally)
{
    EXPECT_EQ(CString("hello").find(CString("lo"), 0, 5), (SStringRange{3, 2}));
    // The search is limited to the first three characters, "hel". A failed search gives the range
    // {0, 0}, so a hit at the start differs from a miss only by its length.
    EXPECT_EQ(CString("hello").find(CString("lo"), 0, 3), (SStringRange{0, 0}));
    // An empty text counts as not found in all three kinds of search.
    EXPECT_FALSE(CString("hello").contains(CString()));
    EXPECT_FALSE(CString("hello").hasPrefix(CString()));
    EXPECT_FALSE(CString("hello").hasSuffix(CString()));
    EXPECT_TRUE(CString("hello").hasPrefix(CString("he")));
    EXPECT_TRUE(CString("hello").hasSuffix(CString("llo")));
    EXPECT_FALSE(CString("he").hasPrefix(CString("hello")));
    EXPECT_TRUE(CString("Caf\xC3\xA9 Noir").contains(CString("CAFE\xCC\x81"), 0x0D));
    EXPECT_FALSE(CString("Caf\xC3\xA9 Noir").contains(CString("CAFE\xCC\x81"), 0));
}

TEST(CStringTests, ReadsCharactersAndNumbers)
{
    EXPECT_EQ(CString("a\xC3\xA9").getCharacterAtIndex(1), 0xE9U);
    // Leading spaces are skipped and reading stops at the first character that cannot belong to
    // the number: -12.5e1 is -125 and "xyz" is ignored. An "e" without digits after it is dropped,
    // and a text that does not begin with a number gives 0.
    EXPECT_FLOAT_EQ(CString("  -12.5e1xyz").getFloat32(), -125.0f);
    EXPECT_DOUBLE_EQ(CString("3.").getFloat64(), 3.0);
    EXPECT_DOUBLE_EQ(CString("1e").getFloat64(), 1.0);
    EXPECT_DOUBLE_EQ(CString("x1").getFloat64(), 0.0);
    EXPECT_DOUBLE_EQ(CString(".25").getFloat64(), 0.25);

    // Beyond a double's range the reading saturates as written: too large is infinite, too small is zero.
    const std::string nines(10000, '9');
    // The limit applies to the value as a whole and not to the exponent alone: 0.001e309 is 1e306
    // and still fits, although 1e309 would not. With 10000 nines the exponent itself is too large
    // for an integer type, and the result must still saturate.
    const std::pair<std::string, double> beyond[] = {
            {nines, HUGE_VAL},          {"-" + nines, -HUGE_VAL},   {"1e400", HUGE_VAL},
            {"0." + std::string(400, '0') + "1", 0.0}, {"1e-400", 0.0}, {"-1e-400", -0.0},
            {"0.001e309", 1e306},       {"1e" + nines, HUGE_VAL},  {"1e-" + nines, 0.0},
    };
    // Only the first 20 characters go into a failure message, since some texts are over 10000
    // long.
    for (const auto& [text, value] : beyond)
        EXPECT_EQ(CString(text.c_str()).getFloat64(), value) << text.substr(0, 20);

    EXPECT_TRUE(CString::isCharacterInSet('7', CString::kCharacterSetDecimalDigit));
    EXPECT_TRUE(CString::isCharacterInSet(0x0663, CString::kCharacterSetDecimalDigit));   // Arabic-Indic three
    EXPECT_FALSE(CString::isCharacterInSet('x', CString::kCharacterSetDecimalDigit));
    EXPECT_TRUE(CString::isCharacterInSet('\t', CString::kCharacterSetWhitespace));
    // A newline belongs only to the set that names it; the plain whitespace set takes a tab but
    // not a line break.
    EXPECT_FALSE(CString::isCharacterInSet('\n', CString::kCharacterSetWhitespace));
    EXPECT_TRUE(CString::isCharacterInSet('\n', CString::kCharacterSetWhitespaceAndNewline));
    EXPECT_TRUE(CString::isCharacterInSet(0x0301, CString::kCharacterSetNonBase));
    EXPECT_TRUE(CString::isCharacterInSet(0xE9, CString::kCharacterSetDecomposable));
    // U+01C5 is a single title-case letter, a capital D with a small z and caron.
    EXPECT_TRUE(CString::isCharacterInSet(0x01C5, CString::kCharacterSetCapitalizedLetter));
    EXPECT_FALSE(CString::isCharacterInSet('a', 14));
}

TEST(CStringTests, SharesConstantsAndValues)
{
    EXPECT_EQ(sUTF8(CString::mSpaceX4), "    ");
    EXPECT_EQ(sUTF8(CString::mNewlineReturn), "\n\r");
    EXPECT_TRUE(CString::mEmpty == CString());

    CString first("shared");
    CString second(first);
    // A copy shares the underlying system string, so both return the same pointer. Assigning to
    // one then gives it another string and leaves the first unchanged.
    EXPECT_EQ(first.getOSString(), second.getOSString());
    second = CString("other");
    EXPECT_EQ(sUTF8(first), "shared");
    // Assigning a string to itself must not release the text it is about to keep.
    second = second;
    EXPECT_EQ(sUTF8(second), "other");
}

TEST(CStringDeathTests, BrokenPreconditionsAreFatal)
{
    const auto aborted = testing::KilledBySignal(SIGABRT);
    // Index 2 equals the length, the first position that is out of range.
    EXPECT_EXIT(CString("ab").getCharacterAtIndex(2), aborted, "");
    EXPECT_EXIT(CString((const char*) nullptr), aborted, "");
    const UInt16 units[] = {'a'};
    // 16-bit units need a UTF-16 encoding; naming UTF-8 for them aborts instead of giving the
    // substitute text.
    EXPECT_EXIT(CString(units, 1, CString::kEncodingUTF8), aborted, "");
    char buffer[1];
    EXPECT_EXIT(CString("a").get(buffer, 0), aborted, "");
}
