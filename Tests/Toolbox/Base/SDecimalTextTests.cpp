/*
 * Holds the texts of SDecimalText against those of snprintf, which serves as the witness for
 * integers, zero filling and rounded fractions. The values are a table of awkward ones and a long
 * random run from a fixed seed. Pieces are added by chained calls to one text, so the last tests
 * check their order and what becomes of pieces once the room is used up.
 */
#include "SDecimalText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace {

std::string sText(const SDecimalText& text)
{
    // The std::string is made while the temporaries of this expression are still alive, so nothing
    // points into them afterwards.
    return text.getString().getCString().getBytes();
}

template <typename... T> std::string sPrinted(const char* format, T... values)
{
    // The longest text asked for is the largest Float64 with 40 digits: 309 + 1 + 40 = 350
    // characters, so snprintf cuts nothing off.
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), format, values...);
    return buffer;
}

// Holds both zeros, ties that binary stores exactly (0.5, 2.5, 0.125), decimals it stores only
// nearly (1.0005, 2.675), the ends of the range, and values that are not finite.
const Float64 kOddValues[] = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.375, 1.0005, 2.675, 44.1, 48.0, 96000.0 / 1000.0,
        1e-9, -1e-9, 123456789.987654321, 1e15, 1e22, 1e300, std::numeric_limits<Float64>::max(),
        std::numeric_limits<Float64>::denorm_min(), std::numeric_limits<Float64>::infinity(),
        -std::numeric_limits<Float64>::infinity(), std::numeric_limits<Float64>::quiet_NaN(),
        -std::numeric_limits<Float64>::quiet_NaN(), (Float64) 44100.0f / 1000.0, (Float64) -40.0f / 1000.0};

} // namespace

TEST(SDecimalTextTests, IntegersAreThoseOfPrintf)
{
    const SInt64 values[] = {0, 1, -1, 9, 10, -10, 99, 100, 12345, std::numeric_limits<SInt64>::max(),
                             std::numeric_limits<SInt64>::min()};
    for (SInt64 value : values) {
        // The casts below keep the low bits, so one table serves each width: -1 becomes 65535 as a
        // UInt16, and the largest SInt64 becomes -1 as an SInt32.
        EXPECT_EQ(sText(SDecimalText().addInteger(value)), sPrinted("%lld", (long long) value));
        EXPECT_EQ(sText(SDecimalText().addInteger((UInt64) value)), sPrinted("%llu", (unsigned long long) value));
        EXPECT_EQ(sText(SDecimalText().addInteger((SInt32) value)), sPrinted("%d", (int) value));
        EXPECT_EQ(sText(SDecimalText().addInteger((UInt16) value)), sPrinted("%hu", (unsigned short) value));
        // The sign counts towards the width, as in printf: -1 at width 3 is "-01". A width that is
        // too small cuts nothing.
        for (UInt32 width : {0U, 1U, 2U, 3U, 5U})
            EXPECT_EQ(sText(SDecimalText().addZeroFilled(value, width)),
                      sPrinted("%0*lld", (int) width, (long long) value)) << value << " width " << width;
    }
}

TEST(SDecimalTextTests, FixedTextsAreThoseOfPrintfWithTheirRounding)
{
    for (Float64 value : kOddValues)
        for (UInt32 digits : {0U, 1U, 2U, 3U, 6U, 17U, 40U})
            EXPECT_EQ(sText(SDecimalText().addFixed(value, digits)), sPrinted("%.*f", (int) digits, value))
                    << value << " digits " << digits;

    std::mt19937_64 random(7);
    // The shift leaves 53 random bits, and dividing them by 2^53 gives an exact fraction from 0 up
    // to but not including 1. ldexp then scales it by a power of two from -60 to 59.
    for (int round = 0; round < 20000; round++) {
        // Values of every size, and exact ties at the last shown digit.
        Float64 value = std::ldexp((Float64) (random() >> 11) / 9007199254740992.0, (int) (random() % 120) - 60);
        // Eighths are exact in binary, so 0.125 at two digits, 0.25 at one and 0.5 at none are
        // true ties. Such a tie shows whether the rounding rule is the same as printf's.
        Float64 tie = (Float64) (SInt64) (random() % 100000) / 8.0;
        UInt32 digits = (UInt32) (random() % 5);
        EXPECT_EQ(sText(SDecimalText().addFixed(value, digits)), sPrinted("%.*f", (int) digits, value));
        EXPECT_EQ(sText(SDecimalText().addFixed(-tie, digits)), sPrinted("%.*f", (int) digits, -tie));
    }
}

TEST(SDecimalTextTests, PiecesFollowInOrder)
{
    SDecimalText text;
    text.addInteger(12).add(':').addZeroFilled(5, 2).add('.').addZeroFilled(7, 2).add(" kHz").addFixed(44.1, 3);
    EXPECT_EQ(sText(text), "12:05.07 kHz44.100");
    EXPECT_EQ(sText(SDecimalText()), "");
}

TEST(SDecimalTextTests, WhatFindsNoRoomIsLeftOut)
{
    SDecimalText text;
    std::string piece(100, 'x');
    for (int count = 0; count < 5; count++)
        text.add(piece.c_str());
    std::string written = sText(text);
    // The exact capacity is left open: the text must hold nothing but x and must be shorter than
    // the 500 characters offered.
    EXPECT_EQ(written, std::string(written.size(), 'x'));
    EXPECT_LT(written.size(), 500U);
    // Numbers that come after the overflow must not land in part either: the first needs 6
    // characters, the second 301 + 1 + 2 = 304.
    EXPECT_EQ(sText(text.addInteger(123456)), written);
    EXPECT_EQ(sText(text.addFixed(1e300, 2)), written);
}
