#include "COutputFileName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string sText(const CString& text)
{
    return std::string(text.getCString().getBytes());
}

CString sRepeat(const char* text, UInt32 count)
{
    CString result;
    for (UInt32 index = 0; index < count; index++)
        result += CString(text);
    return result;
}

bool sIsUTF8(const std::string& bytes)
{
    return CString(bytes.c_str()).getCString().getBytes() == bytes;
}

} // namespace

TEST(COutputFileNameTests, NamesNeitherHideNorPassForOptionsNorTurnTheirText)
{
    struct SCase {
        const char* mStem;
        const char* mEnding;
        const char* mExpected;
    };
    const SCase cases[] = {
            {"-rf", ".wav", "_rf.wav"},
            {"..", ".wav", "_..wav"},
            {".", ".wav", "_.wav"},
            {".profile", "", "_profile"},
            {"--", "", "_-"},
            {"", ".wav", "_.wav"},
            {"a-b.c", ".wav", "a-b.c.wav"},
            // U+202E, U+202A, U+2066 and U+2069 inside the stem.
            {"\xE2\x80\xAEvaw.exe", ".wav", "_vaw.exe.wav"},
            {"a\xE2\x80\xAA" "b\xE2\x81\xA6" "c\xE2\x81\xA9", ".wav", "a_b_c_.wav"},
            // U+2065 and U+202F are no controls.
            {"a\xE2\x81\xA5" "b\xE2\x80\xAF", ".wav", "a\xE2\x81\xA5" "b\xE2\x80\xAF.wav"},
    };
    for (const SCase& each : cases) {
        std::string name = sText(COutputFileName::make(CString(each.mStem), CString(each.mEnding), false));
        EXPECT_EQ(name, each.mExpected) << each.mStem;
        EXPECT_NE(name.front(), '-') << each.mStem;
        EXPECT_NE(name.front(), '.') << each.mStem;
    }
}

TEST(COutputFileNameTests, LongNamesAreCutOnACharacterBoundary)
{
    struct SCase {
        const char* mCharacter;
        UInt32 mCount;
        const char* mEnding;
    };
    // Two-, three- and four-byte characters, with endings that leave odd remainders.
    const SCase cases[] = {
            {"\xC3\xA9", 200, ".wav"},
            {"\xE2\x82\xAC", 100, ".aiff"},
            {"\xF0\x9F\x98\x80", 80, ".wav"},
            {"\xF0\x9F\x98\x80", 80, ""},
    };
    for (const SCase& each : cases) {
        std::string name = sText(COutputFileName::make(sRepeat(each.mCharacter, each.mCount), CString(each.mEnding),
                                                       false));
        EXPECT_LE(name.size(), COutputFileName::kMaximumByteCount) << each.mCharacter;
        EXPECT_GT(name.size() + std::string(each.mCharacter).size(), COutputFileName::kMaximumByteCount);
        EXPECT_TRUE(sIsUTF8(name)) << each.mCharacter;
        EXPECT_TRUE(name.ends_with(each.mEnding));
        EXPECT_EQ((name.size() - std::string(each.mEnding).size()) % std::string(each.mCharacter).size(), 0u);
    }
}
