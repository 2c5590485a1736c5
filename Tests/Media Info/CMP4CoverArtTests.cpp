/*
 * Pins down the byte form of a cover art value and how values compare. getStoredData() writes the
 * form and the constructor taking data reads it, so the first test goes through both in turn. The
 * second feeds hand-made forms to the reading side alone, including incomplete ones.
 */
#include "CMP4CoverArt.h"

#include "CData.h"

#include <gtest/gtest.h>

#include <string>

namespace {

CData sBytes(const std::string& bytes)
{
    return CData(bytes.data(), (UInt32) bytes.size());
}

std::string sString(const CData& data)
{
    // Pointer and size are passed together because stored forms contain a zero byte that would end
    // a C string.
    return std::string(static_cast<const char*>(data.getBytePtr()), data.getSize());
}

const std::string kPNGBytes("\x89PNG", 4);

} // namespace

TEST(CMP4CoverArt, StoredFormIsTheMIMETypeAZeroByteAndThePicture)
{
    CMP4CoverArt png('PNG ', sBytes(kPNGBytes));
    CData stored = png.getStoredData();
    // 9 characters of "image/png", the zero byte and 4 picture bytes make 14.
    EXPECT_EQ(stored.getSize(), 14U);
    EXPECT_EQ(sString(stored), std::string("image/png\0", 10) + kPNGBytes);

    CMP4CoverArt read(stored);
    EXPECT_EQ(read.getImageType(), (UInt32) 'PNG ');
    EXPECT_EQ(sString(read.getImageData()), kPNGBytes);
    EXPECT_TRUE(read == png);
    EXPECT_EQ(sString(CMP4CoverArt('JPEG', sBytes("\xFF\xD8")).getStoredData()), std::string("image/jpeg\0\xFF\xD8", 13));
}

TEST(CMP4CoverArt, StoredFormsRead)
{
    struct SCase {
        std::string mStored;
        UInt32 mType;
        std::string mData;
    };
    // "jpg" and upper case are read as JPEG too. An unknown or empty MIME type gives 0 but keeps
    // the picture bytes. The lengths count the zero byte: "image/jpg" with two picture bytes is 9
    // + 1 + 2 = 12.
    const SCase cases[] = {
            {std::string("image/gif\0GIF8", 14), 0, "GIF8"},
            {std::string("image/jpg\0\xFF\xD8", 12), 'JPEG', "\xFF\xD8"},
            {std::string("image/JPEG\0\xFF", 12), 'JPEG', "\xFF"},
            {std::string("\0abc", 4), 0, "abc"},
            // Nothing after the zero byte, no zero byte, nothing at all: the empty value.
            {std::string("image/png\0", 10), 0, ""},
            {"image/png", 0, ""},
            {"", 0, ""},
    };
    for (const SCase& testCase : cases) {
        CMP4CoverArt coverArt(sBytes(testCase.mStored));
        EXPECT_EQ(coverArt.getImageType(), testCase.mType) << testCase.mStored;
        EXPECT_EQ(sString(coverArt.getImageData()), testCase.mData) << testCase.mStored;
    }
}

TEST(CMP4CoverArt, EqualWhenTypesAndBytesAre)
{
    CMP4CoverArt jpeg('JPEG', sBytes("abc"));
    CMP4CoverArt copy(jpeg);
    EXPECT_TRUE(copy == jpeg);
    // One part differs at a time: first the type alone, then a single byte.
    EXPECT_FALSE(CMP4CoverArt('PNG ', sBytes("abc")) == jpeg);
    EXPECT_FALSE(CMP4CoverArt('JPEG', sBytes("abd")) == jpeg);
    CMP4CoverArt assigned;
    EXPECT_TRUE(assigned == CMP4CoverArt());
    assigned = jpeg;
    EXPECT_TRUE(assigned == jpeg);
}
