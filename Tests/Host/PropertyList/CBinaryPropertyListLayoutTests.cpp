/*
 * Pins down the byte layout of binary property lists: markers with their counts, integers, texts
 * and the 32-byte trailer. Expected bytes are written out by hand, and a trailer is also read back
 * into its struct. The last test varies a valid trailer and checks it under two rules about where
 * the objects may lie.
 */
#include "CBinaryPropertyListLayout.h"

#include "BinaryPropertyListShapes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Host;
using BinaryPropertyListShapes::sTrailer;

namespace {

std::string sString(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// Integers take the smallest of 1, 2, 4 and 8 bytes; counts from 15 follow their marker as such an integer.
TEST(CBinaryPropertyListLayoutTests, IntegersAndCountsTakeTheSmallestWidth)
{
    // The marker's high half gives the kind and its low half a count up to 14, so 14 data bytes
    // give 4E. For 15 the marker is 4F, followed by the integer 10 0F; 256 needs two bytes, 11 01
    // 00. Rows with zero bytes state their length, since a bare literal would end at the first
    // zero.
    struct SCase {
        uint64_t mValue;
        std::string mInteger;
        std::string mDataMarker;
    } cases[] = {
            {0, std::string("\x10\x00", 2), std::string("\x40", 1)},
            {14, "\x10\x0E", "\x4E"},
            {15, "\x10\x0F", "\x4F\x10\x0F"},
            {255, "\x10\xFF", "\x4F\x10\xFF"},
            {256, std::string("\x11\x01\x00", 3), std::string("\x4F\x11\x01\x00", 4)},
            {0x10000, std::string("\x12\x00\x01\x00\x00", 5), std::string("\x4F\x12\x00\x01\x00\x00", 6)},
            {0x100000000ULL, std::string("\x13\x00\x00\x00\x01\x00\x00\x00\x00", 9),
                    std::string("\x4F\x13\x00\x00\x00\x01\x00\x00\x00\x00", 10)},
            {~0ULL, "\x13\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", "\x4F\x13\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mValue);
        std::vector<uint8_t> integer, marker;
        CBinaryPropertyListLayout::appendInteger(integer, testCase.mValue);
        // Adds the marker and count alone, so even a count of 2^64 - 1 needs no data behind it.
        CBinaryPropertyListLayout::appendMarker(marker, CBinaryPropertyListLayout::kKindData, testCase.mValue);
        EXPECT_EQ(sString(integer), testCase.mInteger);
        EXPECT_EQ(sString(marker), testCase.mDataMarker);
    }
}

TEST(CBinaryPropertyListLayoutTests, TextsAreASCIIOrBigEndianUTF16)
{
    std::vector<uint8_t> ascii, utf16;
    const char16_t kASCII[] = u"key", kUTF16[] = u"\u00E9\u4E2D";
    CBinaryPropertyListLayout::appendText(ascii, kASCII, 3, true);
    CBinaryPropertyListLayout::appendText(utf16, kUTF16, 2, false);
    EXPECT_EQ(sString(ascii), "\x53key");
    // The count in 62 is in 16-bit units, not bytes, and each unit has its high byte first.
    EXPECT_EQ(sString(utf16), std::string("\x62\x00\xE9\x4E\x2D", 5));
}

TEST(CBinaryPropertyListLayoutTests, TrailersReadAsTheyAreWritten)
{
    std::vector<uint8_t> bytes;
    // The long count has eight different bytes, so a wrong byte order shows in the comparison.
    SBinaryPropertyListTrailer trailer = {2, 3, 0x0102030405060708ULL, 7, 0x1234};
    CBinaryPropertyListLayout::appendTrailer(bytes, trailer);
    ASSERT_EQ(sString(bytes), sTrailer(2, 3, 0x0102030405060708ULL, 7, 0x1234));

    SBinaryPropertyListTrailer read = SBinaryPropertyListTrailer::read(bytes.data());
    EXPECT_EQ(read.mOffsetWidth, 2u);
    EXPECT_EQ(read.mReferenceWidth, 3u);
    EXPECT_EQ(read.mObjectCount, 0x0102030405060708ULL);
    EXPECT_EQ(read.mTopObject, 7u);
    EXPECT_EQ(read.mOffsetTableOffset, 0x1234u);
}

// A list of 42 bytes has 10 bytes before its trailer: an offset table at 9 holds one 1-byte offset.
TEST(CBinaryPropertyListLayoutTests, TrailersMustDescribeTheList)
{
    constexpr auto kBeforeTable = SBinaryPropertyListTrailer::kObjectsBeforeTable;
    constexpr auto kBeforeTrailer = SBinaryPropertyListTrailer::kObjectsBeforeTrailer;
    // Where the two results differ, the table starts at 8, right after the header, which leaves no
    // room for an object before it. The last row tests the arithmetic: 8 × (2^64 - 1) + 9 wraps to
    // 1 in 64 bits and would seem to fit.
    struct SCase {
        const char* mName;
        SBinaryPropertyListTrailer mTrailer;
        bool mIsValidBeforeTable;
        bool mIsValidBeforeTrailer;
    } cases[] = {
            {"valid", {1, 1, 1, 0, 9}, true, true},
            {"two offsets", {1, 1, 2, 1, 8}, false, true},
            {"table at the header", {1, 1, 1, 0, 8}, false, true},
            {"table in the header", {1, 1, 1, 0, 7}, false, false},
            {"table past the trailer", {1, 1, 1, 0, 11}, false, false},
            {"offset width 0", {0, 1, 1, 0, 9}, false, false},
            {"offset width 9", {9, 1, 1, 0, 9}, false, false},
            {"reference width 0", {1, 0, 1, 0, 9}, false, false},
            {"reference width 9", {1, 9, 1, 0, 9}, false, false},
            {"no objects", {1, 1, 0, 0, 9}, false, false},
            {"top past the objects", {1, 1, 1, 1, 9}, false, false},
            {"more offsets than fit", {1, 1, 3, 0, 8}, false, false},
            {"a count of 2^64 - 1", {8, 1, ~0ULL, 0, 9}, false, false},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mName);
        EXPECT_EQ(testCase.mTrailer.isValid(42, kBeforeTable), testCase.mIsValidBeforeTable);
        EXPECT_EQ(testCase.mTrailer.isValid(42, kBeforeTrailer), testCase.mIsValidBeforeTrailer);
        // 39 bytes cannot hold both the 8-byte header and the 32-byte trailer, so even a trailer
        // that is valid at 42 must fail.
        EXPECT_FALSE(testCase.mTrailer.isValid(39, kBeforeTrailer));
    }
}
