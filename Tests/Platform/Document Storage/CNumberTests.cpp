/*
 * Checks that a number keeps the value and stored type it was built with and converts only when it
 * is read. One table runs through the constructors and compares the reported kind, byte size and
 * the two widest readings. Further tests cover narrowing, reals read as integers, and comparison
 * across stored types. The last two look at identity: which numbers share a platform object, and
 * that the shared zero is a single instance.
 */
#include "CNumber.h"

#include "CPropertyListObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(CNumberTests, StoresTypesAndConvertsOnReading)
{
    struct SCase {
        const char* mName;
        CNumber mNumber;
        bool mIsFloat;
        UInt8 mByteSize;
        SInt64 mSInt64;
        Float64 mFloat64;
    };
    // Signed integers and reals report their own width, while the unsigned ones report 8 bytes
    // whatever type they came from. The largest UInt64 has the bit pattern of -1, so both readings
    // give -1.
    const SCase cases[] = {
            {"Float32", CNumber((Float32) 1.5f), true, 4, 1, 1.5},
            {"Float64", CNumber(-2.75), true, 8, -2, -2.75},
            {"SInt8", CNumber((SInt8) -1), false, 1, -1, -1.0},
            {"SInt16", CNumber((SInt16) -300), false, 2, -300, -300.0},
            {"SInt32", CNumber((SInt32) 70000), false, 4, 70000, 70000.0},
            {"SInt64", CNumber((SInt64) -5000000000), false, 8, -5000000000, -5000000000.0},
            {"UInt8", CNumber((UInt8) 255), false, 8, 255, 255.0},
            {"UInt16", CNumber((UInt16) 65535), false, 8, 65535, 65535.0},
            {"UInt32", CNumber((UInt32) 4000000000u), false, 8, 4000000000, 4000000000.0},
            {"UInt64", CNumber((UInt64) 0xFFFFFFFFFFFFFFFF), false, 8, -1, -1.0},
    };
    for (const SCase& testCase : cases) {
        UInt8 byteSize = 0;
        EXPECT_EQ(testCase.mNumber.isFloatType(byteSize), testCase.mIsFloat) << testCase.mName;
        EXPECT_EQ(byteSize, testCase.mByteSize) << testCase.mName;
        EXPECT_EQ(testCase.mNumber.getSInt64(), testCase.mSInt64) << testCase.mName;
        EXPECT_EQ(testCase.mNumber.getFloat64(), testCase.mFloat64) << testCase.mName;
    }
}

TEST(CNumberTests, UnsignedValuesKeepTheirBits)
{
    CNumber all((UInt64) 0xFFFFFFFFFFFFFFFF);
    EXPECT_EQ(all.getSInt64(), -1);
    EXPECT_EQ(all.getUInt64(), 0xFFFFFFFFFFFFFFFFu);
    EXPECT_TRUE(all == CNumber((SInt8) -1));

    // 4000000000 does not fit a signed 32-bit integer; kept at that width it would read as
    // -294967296.
    CNumber large((UInt32) 4000000000u);
    EXPECT_EQ(large.getSInt64(), 4000000000);
    EXPECT_EQ(large.getUInt32(), 4000000000u);
    // Narrowing keeps the low bits: 4000000000 is 0xEE6B2800, whose low byte is 0, and 300 is
    // 0x12C, whose low byte 0x2C is 44.
    EXPECT_EQ(large.getUInt8(), 0);
    EXPECT_EQ(CNumber((SInt32) 300).getUInt8(), 44);
    EXPECT_EQ(CNumber((SInt32) 300).getSInt8(), 44);
    EXPECT_EQ(CNumber((SInt32) -1).getUInt16(), 0xFFFF);
}

TEST(CNumberTests, RealsReadAsIntegersAreCutTowardZero)
{
    EXPECT_EQ(CNumber(2.9).getSInt32(), 2);
    EXPECT_EQ(CNumber(-2.9).getSInt32(), -2);
    EXPECT_EQ(CNumber((Float32) 1.5f).getFloat64(), 1.5);
    // Casting NaN to an integer is undefined in C++, so the expected 0 has to come from a
    // deliberate conversion.
    EXPECT_EQ(CNumber(std::numeric_limits<double>::quiet_NaN()).getSInt64(), 0);
    EXPECT_FLOAT_EQ(CNumber((SInt64) 3).getFloat32(), 3.0f);
}

TEST(CNumberTests, ComparesByValueAcrossStoredTypes)
{
    EXPECT_TRUE(CNumber(2.0) == CNumber((SInt32) 2));
    EXPECT_FALSE(CNumber(2.0) != CNumber((UInt8) 2));
    EXPECT_TRUE(CNumber(2.5) != CNumber((SInt32) 2));

    CNumber one((SInt32) 1), two((SInt32) 2);
    EXPECT_EQ(one.compare(two), -1);
    EXPECT_EQ(two.compare(one), 1);
    EXPECT_EQ(one.compare(CNumber(1.0)), 0);
    EXPECT_TRUE(one < two);
    EXPECT_FALSE(one >= two);
    EXPECT_TRUE(one <= one);
    EXPECT_TRUE(two > one);
    EXPECT_FALSE(two <= one);

    // Exact beyond the 53 bits of a double.
    EXPECT_TRUE(CNumber((SInt64) 9007199254740993) > CNumber(9007199254740992.0));
}

TEST(CNumberTests, CopiesSharePlatformNumbersAndConversionsMakeNewOnes)
{
    CNumber number((SInt16) 12);
    CNumber copy(number);
    EXPECT_EQ(copy.getCFNumberRef(), number.getCFNumberRef());

    CNumber fromPlatform(*number.getCFNumberRef());
    EXPECT_NE(fromPlatform.getCFNumberRef(), number.getCFNumberRef());
    EXPECT_TRUE(fromPlatform == number);
    UInt8 byteSize = 0;
    EXPECT_FALSE(fromPlatform.isFloatType(byteSize));
    EXPECT_EQ(byteSize, 2);

    CNumber assigned(1.0);
    assigned = number;
    EXPECT_EQ(assigned.getCFNumberRef(), number.getCFNumberRef());
    // Self-assignment must neither lose the value nor change the reference count checked below.
    assigned = assigned;
    EXPECT_EQ(assigned.getSInt16(), 12);
    // The three holders are number, copy and assigned; fromPlatform has an object of its own.
    EXPECT_EQ(number.getCFNumberRef()->getReferenceCount(), 3u);
}

TEST(CNumberTests, ZeroIsAnUnsignedZero)
{
    const CNumber& zero = CNumber::getZero();
    EXPECT_EQ(&zero, &CNumber::getZero());
    EXPECT_EQ(zero.getSInt64(), 0);
    UInt8 byteSize = 0;
    EXPECT_FALSE(zero.isFloatType(byteSize));
    EXPECT_EQ(byteSize, 8);
}
