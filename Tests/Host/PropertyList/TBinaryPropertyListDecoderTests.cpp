#include "TBinaryPropertyListDecoder.h"

#include "BinaryPropertyListShapes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Host;
using BinaryPropertyListShapes::sAssemble;
using BinaryPropertyListShapes::sBigEndian;
using BinaryPropertyListShapes::sMarker;

namespace {

using TDecoder = TBinaryPropertyListDecoder<SBinaryPropertyListBytes>;

// A decoder of the list that has taken its trailer.
struct SDecodedList {
    explicit SDecodedList(const std::string& list,
            SBinaryPropertyListTrailer::EObjectsEnd objectsEnd = SBinaryPropertyListTrailer::kObjectsBeforeTable,
            TDecoder::ECountMarkers countMarkers = TDecoder::kCountMarkersChecked) :
        mBytes(list.begin(), list.end()),
        mDecoder(SBinaryPropertyListBytes{mBytes.data()}, mBytes.size(), objectsEnd, countMarkers),
        mIsValid(mDecoder.readTrailer(mBytes.data() + mBytes.size() - CBinaryPropertyListLayout::kTrailerSize))
    {}

    std::vector<uint8_t> mBytes;
    TDecoder mDecoder;
    bool mIsValid;
};

// A source that reads through a buffer, as a file would, and fails to read one byte.
struct SBufferedBytes {
    const uint8_t* get(uint64_t position, uint64_t count, uint8_t* buffer)
    {
        if ((position <= mUnreadable) && (mUnreadable < position + count))
            return nullptr;
        std::memcpy(buffer, mBytes + position, count);
        return buffer;
    }

    const uint8_t* mBytes;
    uint64_t mUnreadable;
};

}  // namespace

// Each header gives its marker, its count and where its contents begin.
TEST(TBinaryPropertyListDecoderTests, HeadersGiveMarkerCountAndContents)
{
    struct SCase {
        const char* mName;
        std::string mObject;
        uint64_t mCount;
        uint64_t mContentOffset;
    } cases[] = {
            {"true", "\x09", 9, 1},
            {"integer", std::string("\x11\x01\x00", 3), 1, 1},
            {"short string", "\x53" "abc", 3, 1},
            {"count in 1 byte", sMarker(0x50, 20) + std::string(20, 'a'), 20, 3},
            {"count in 2 bytes", sMarker(0x40, 300) + std::string(300, 'a'), 300, 4},
            {"count in 4 bytes", sMarker(0x40, 70000) + std::string(70000, 'a'), 70000, 6},
            {"array of 15", sMarker(0xA0, 15) + std::string(15, '\0'), 15, 3},
            {"set of 15", sMarker(0xC0, 15) + std::string(15, '\0'), 15, 3},
            // A unique identifier carries its size, not a count: nothing follows its marker as one.
            {"identifier", std::string(1, (char) (CBinaryPropertyListLayout::kKindUID | 0x0F)) + std::string(16, '\x7F'),
                    15, 1},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mName);
        SDecodedList list(sAssemble({testCase.mObject}, 0));
        ASSERT_TRUE(list.mIsValid);
        SBinaryPropertyListObjectHeader header;
        uint64_t offset;
        ASSERT_TRUE(list.mDecoder.readObjectHeader(0, offset, header));
        EXPECT_EQ(offset, CBinaryPropertyListLayout::kHeaderSize);
        EXPECT_EQ(header.mMarker, (uint8_t) testCase.mObject[0]);
        EXPECT_EQ(header.mCount, testCase.mCount);
        EXPECT_EQ(header.mContentStart, offset + testCase.mContentOffset);
    }
}

// A count tells its width by an integer marker; lenient readers take any other marker for a 1-byte count.
TEST(TBinaryPropertyListDecoderTests, CountMarkersAreCheckedUnlessLenient)
{
    struct SCase {
        uint8_t mCountMarker;
        bool mIsChecked;
        uint64_t mLenientCount;
    } cases[] = {
            {0x10, true, 0x14}, {0x11, true, 0x1415}, {0x13, true, 0x1415161718191A1BULL},
            {0x14, false, 0x14}, {0x20, false, 0x14}, {0x00, false, 0x14},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE((int) testCase.mCountMarker);
        std::string object = std::string("\x5F") + (char) testCase.mCountMarker + "\x14\x15\x16\x17\x18\x19\x1A\x1B";
        SBinaryPropertyListObjectHeader header;
        SDecodedList checked(sAssemble({object}, 0));
        EXPECT_EQ(checked.mDecoder.readHeader(8, header), testCase.mIsChecked);
        SDecodedList lenient(sAssemble({object}, 0), SBinaryPropertyListTrailer::kObjectsBeforeTrailer,
                TDecoder::kCountMarkersOfAnyKind);
        ASSERT_TRUE(lenient.mDecoder.readHeader(8, header));
        EXPECT_EQ(header.mCount, testCase.mLenientCount);
    }
}

// Objects end at the offset table, or (for readers that allow it) at the trailer; table entries end at the trailer.
TEST(TBinaryPropertyListDecoderTests, ReadsStopAtTheEndOfTheObjects)
{
    std::string list = sAssemble({"\x13" + sBigEndian(7, 8)}, 0);
    SDecodedList beforeTable(list), beforeTrailer(list, SBinaryPropertyListTrailer::kObjectsBeforeTrailer);
    uint64_t tableOffset = beforeTable.mDecoder.getTrailer().mOffsetTableOffset, value;
    ASSERT_EQ(tableOffset, 17u);

    EXPECT_TRUE(beforeTable.mDecoder.readUnsigned(9, 8, value));
    EXPECT_EQ(value, 7u);
    EXPECT_FALSE(beforeTable.mDecoder.readUnsigned(10, 8, value));
    EXPECT_TRUE(beforeTrailer.mDecoder.readUnsigned(10, 8, value));
    EXPECT_FALSE(beforeTrailer.mDecoder.readUnsigned(list.size() - 32, 1, value));
    EXPECT_FALSE(beforeTable.mDecoder.readUnsigned(7, 1, value));
    EXPECT_FALSE(beforeTable.mDecoder.hasBytes(9, ~0ULL, 2));
    EXPECT_TRUE(beforeTable.mDecoder.hasBytes(tableOffset, 0, 1));
    EXPECT_FALSE(beforeTable.mDecoder.hasBytes(tableOffset + 1, 0, 1));

    // A count that claims more than the bytes still reads; its contents do not fit.
    SDecodedList claiming(sAssemble({sMarker(0x40, 1000)}, 0));
    SBinaryPropertyListObjectHeader header;
    ASSERT_TRUE(claiming.mDecoder.readHeader(8, header));
    EXPECT_FALSE(claiming.mDecoder.hasBytes(header.mContentStart, header.mCount, 1));
    // A count whose bytes run into the table is no header.
    SDecodedList cut(sAssemble({"\x4F\x11\x01"}, 0));
    EXPECT_FALSE(cut.mDecoder.readHeader(8, header));
}

// Offsets come from the table; an index past it, or a source that cannot give the bytes, reads nothing.
TEST(TBinaryPropertyListDecoderTests, OffsetsComeFromTheTableThroughTheSource)
{
    std::string list = sAssemble({"\x08", "\x09", "\x53" "abc"}, 2);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(list.data());
    SBufferedBytes source = {bytes, ~0ULL};
    TBinaryPropertyListDecoder<SBufferedBytes> decoder(source, list.size(),
            SBinaryPropertyListTrailer::kObjectsBeforeTable);
    ASSERT_TRUE(decoder.readTrailer(bytes + list.size() - 32));
    uint64_t offset;
    SBinaryPropertyListObjectHeader header;
    ASSERT_TRUE(decoder.readObjectHeader(2, offset, header));
    EXPECT_EQ(offset, 10u);
    EXPECT_EQ(header.mCount, 3u);
    EXPECT_FALSE(decoder.readObjectHeader(3, offset, header));
    // An index whose entry would wrap around to the table's start is past the count all the same.
    EXPECT_FALSE(decoder.readOffset(1ULL << 63, offset));

    decoder.getSource().mUnreadable = 10;
    EXPECT_TRUE(decoder.readObjectHeader(1, offset, header));
    EXPECT_FALSE(decoder.readObjectHeader(2, offset, header));
    decoder.getSource().mUnreadable = decoder.getTrailer().mOffsetTableOffset;
    EXPECT_FALSE(decoder.readOffset(0, offset));
    EXPECT_TRUE(decoder.readOffset(1, offset));
}

// Offsets and references of a checked list are read 8 bytes at once: the trailer always follows them.
TEST(TBinaryPropertyListDecoderTests, ReadsBeforeTheTrailerTakeTheirWidthOnly)
{
    const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    for (uint32_t width = 1; width <= 8; width++)
        EXPECT_EQ(SBinaryPropertyListBytes::getBeforeTrailer(bytes, width), getBigEndian64(bytes) >> (64 - 8 * width));
    EXPECT_EQ(SBinaryPropertyListBytes::getBeforeTrailer(bytes, 2), 0x0102u);
}
