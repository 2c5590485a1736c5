/*
 * Tests a bit set that keeps two sizes apart: the count it was created with, and a capacity in
 * whole bytes that setting a bit can extend. Reading beyond the capacity aborts, and copies
 * separate on the first write.
 */
#include "CBits.h"

#include <gtest/gtest.h>

#include <csignal>

TEST(CBitsTests, SetsAndClearsBits)
{
    CBits bits(10);
    EXPECT_EQ(bits.getCount(), 10U);
    // Reads past the count of 10 but within the 2 bytes allocated, all of which must start
    // cleared.
    for (UInt32 i = 0; i < 16; i++)
        EXPECT_FALSE(bits.get(i)) << i;

    bits.set(3, true);
    bits.set(9, true);
    EXPECT_TRUE(bits.get(3));
    EXPECT_TRUE(bits.get(9));
    EXPECT_FALSE(bits.get(4));
    bits.set(3, false);
    EXPECT_FALSE(bits.get(3));
    EXPECT_TRUE(bits.get(9));
}

TEST(CBitsTests, GrowsToTheByteThatHoldsTheIndex)
{
    const auto aborted = testing::KilledBySignal(SIGABRT);

    // 10 bits have a capacity of 16.
    CBits bits(10);
    EXPECT_FALSE(bits.get(15));
    EXPECT_EXIT(bits.get(16), aborted, "");

    // Bit 20 grows the capacity to 24; the count stays.
    bits.set(20, true);
    EXPECT_EQ(bits.getCount(), 10U);
    EXPECT_TRUE(bits.get(20));
    EXPECT_FALSE(bits.get(23));
    EXPECT_EXIT(bits.get(24), aborted, "");

    CBits empty;
    // Without any byte even index 0 is out of range. Setting bit 7 adds the first byte, which
    // covers 0 to 7.
    EXPECT_EXIT(empty.get(0), aborted, "");
    empty.set(7, true);
    EXPECT_TRUE(empty.get(7));
    EXPECT_EQ(empty.getCount(), 0U);
}

TEST(CBitsTests, CopiesOnWrite)
{
    CBits first(8);
    first.set(1, true);
    CBits second(first);
    second.set(2, true);
    second.set(1, false);
    EXPECT_TRUE(first.get(1));
    EXPECT_FALSE(first.get(2));
    EXPECT_FALSE(second.get(1));
    EXPECT_TRUE(second.get(2));

    CBits third;
    third = first;
    EXPECT_TRUE(third.get(1));
    EXPECT_EQ(third.getCount(), 8U);
}
