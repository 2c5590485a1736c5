/*
 * Checks the random draws without fixing a seed: a range that leaves one choice must give that
 * value, and a wider one must show its whole set of values over many draws.
 */
#include "RandomNumbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

TEST(RandomNumbersTests, RoundsUpToAPowerOfTwo)
{
    // 65536 does not fit in a UInt16, so values above 32768 give 0, as 0 itself does.
    struct SCase {
        UInt16 mValue;
        UInt16 mResult;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 4}, {1025, 2048}, {32767, 32768}, {32768, 32768}, {32769, 0},
            {65535, 0}};
    for (const SCase& testCase : cases)
        EXPECT_EQ(getNextPowerOfTwo(testCase.mValue), testCase.mResult) << testCase.mValue;
}

TEST(RandomNumbersTests, DrawsWholeNumbersInTheRange)
{
    EXPECT_EQ(getRandomUInt32(5, 5), 5U);
    std::set<UInt32> seen;
    for (int i = 0; i < 2000; i++) {
        // The upper bound is left out, so 5 to 6 holds only 5. The empty range 5 to 5 above gives
        // its minimum.
        EXPECT_EQ(getRandomUInt32(5, 6), 5U);
        UInt32 value = getRandomUInt32(10, 20);
        EXPECT_GE(value, 10U);
        EXPECT_LT(value, 20U);
        seen.insert(value);
    }
    // Missing one of ten values in 2000 fair draws has a chance of about 10^-90.
    EXPECT_EQ(seen.size(), 10U);
}

TEST(RandomNumbersTests, DrawsWholeStepsAboveAFloatMinimum)
{
    EXPECT_EQ(getRandomFloat32(2.0f, 2.9f), 2.0f);
    EXPECT_EQ(getRandomFloat32(2.0f, 2.0f), 2.0f);
    std::set<Float32> seen;
    for (int i = 0; i < 1000; i++)
        seen.insert(getRandomFloat32(1.5f, 4.9f));
    // 4.9 - 1.5 = 3.4 holds three whole steps, so the draws are 1.5 plus 0, 1 or 2, and 4.5 is not
    // among them although it lies below the maximum.
    EXPECT_EQ(seen, (std::set<Float32>{1.5f, 2.5f, 3.5f}));
}

TEST(RandomNumbersTests, DrawsBothTruthValues)
{
    std::set<bool> seen;
    for (int i = 0; (i < 1000) && (seen.size() < 2); i++)
        seen.insert(getRandomBool());
    EXPECT_EQ(seen.size(), 2U);
}
