/*
 * Checks that a CUUID keeps the same 16 bytes through its text, data and Base64 forms, and that
 * equality and hashing follow those bytes. Random values are checked for their fixed bits and for
 * being different. Input of the wrong length is handled by kind: text gives a random value, data
 * ends the process.
 */
#include "CUUID.h"

#include "CData.h"
#include "CSet.h"
#include "CString.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace {

std::string sUTF8(const CString& string)
{
    return std::string(string.getCString());
}

} // namespace

TEST(CUUIDTests, ParsesAndPrintsTheTextForm)
{
    // The bytes follow the order of the text, with no swapping in the first three groups. Printing
    // gives lower case whatever the input used.
    CUUID uuid(CString("66666972-912E-11CF-A5D6-28DB04C10000"));
    const CUUID::Bytes expected = {0x66, 0x66, 0x69, 0x72, 0x91, 0x2E, 0x11, 0xCF, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1,
            0x00, 0x00};
    EXPECT_EQ(uuid.getBytes(), expected);
    EXPECT_EQ(sUTF8(uuid.getString()), "66666972-912e-11cf-a5d6-28db04c10000");
    EXPECT_TRUE(uuid == CUUID(expected.data()));
    EXPECT_TRUE(uuid == CUUID(uuid.getData()));
    EXPECT_EQ(sUTF8(uuid.getBase64String()), "ZmZpcpEuEc+l1ijbBMEAAA==");
}

TEST(CUUIDTests, ReadsEachPieceAsBaseSixteen)
{
    struct SCase {
        const char* mText;
        UInt8 mFirstByte;
    };
    // The separators are not looked at; a piece stops at its first non-digit.
    const SCase cases[] = {
            {"zz666972-912E-11CF-A5D6-28DB04C10000", 0x00},
            {"6z666972-912E-11CF-A5D6-28DB04C10000", 0x06},
            {"Ab666972x912Ex11CFxA5D6x28DB04C10000", 0xAB},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(CUUID(CString(testCase.mText)).getBytes()[0], testCase.mFirstByte) << testCase.mText;
    // Byte 4 is the first one after a separator, so it shows that an x in place of the hyphen
    // doesn't shift the pieces.
    EXPECT_EQ(CUUID(CString("Ab666972x912Ex11CFxA5D6x28DB04C10000")).getBytes()[4], 0x91);
}

TEST(CUUIDTests, MakesRandomUUIDs)
{
    CUUID first, second;
    EXPECT_FALSE(first == second);
    // The high four bits of byte 6 hold version 4, and the top two bits of byte 8 hold the
    // variant, binary 10.
    EXPECT_EQ(first.getBytes()[6] >> 4, 4);
    EXPECT_EQ(first.getBytes()[8] >> 6, 2);

    // Text of another length than 36 gives a new random UUID each time.
    CString shortText("66666972-912E-11CF-A5D6-28DB04C1000");
    EXPECT_FALSE(CUUID(shortText) == CUUID(shortText));
}

TEST(CUUIDTests, HasANullValue)
{
    EXPECT_EQ(CUUID::mNull.getBytes(), CUUID::Bytes{});
    EXPECT_EQ(sUTF8(CUUID::mNull.getString()), "00000000-0000-0000-0000-000000000000");
    EXPECT_TRUE(CUUID::mNull == CUUID(CString("00000000-0000-0000-0000-000000000000")));
    EXPECT_EQ(getHashValue(CUUID::mNull), getHashValue(CUUID(CUUID::Bytes{}.data())));
    EXPECT_EQ(CUUID::mNull.getData().getSize(), 16U);
}

TEST(CUUIDTests, SharesCopiesAndHashesByBytes)
{
    CUUID uuid;
    CUUID copy(uuid);
    CUUID assigned = CUUID::mNull;
    assigned = uuid;
    EXPECT_TRUE(copy == uuid);
    EXPECT_TRUE(assigned == uuid);
    EXPECT_TRUE(uuid == static_cast<const CEquatable&>(CUUID(uuid.getBytes().data())));
    // Equality is called through the base class, so an object of another type must compare as
    // unequal and not be read as a UUID.
    EXPECT_FALSE(uuid == static_cast<const CEquatable&>(CString("x")));

    TSet<CUUID> set;
    set.add(uuid);
    // The lookup uses a separate object with equal bytes. It succeeds only if equal UUIDs also
    // have equal hashes.
    EXPECT_TRUE(set.contains(CUUID(uuid.getData())));
    EXPECT_FALSE(set.contains(CUUID()));
}

TEST(CUUIDTests, StopsOnDataOfAnotherLength)
{
    // One byte short of the required 16. The abort happens in a child process, so the other tests
    // go on.
    EXPECT_EXIT(CUUID(CData(15U)), testing::KilledBySignal(SIGABRT), "");
}
