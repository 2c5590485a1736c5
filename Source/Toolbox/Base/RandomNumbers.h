// Random numbers drawn from the system's generator, and rounding up to a power of two.

#pragma once

#include "BasicTypes.h"

#include <bit>

// 0 for 0 and for values above 32768, which have no 16-bit power of two at or above them.
constexpr UInt16 getNextPowerOfTwo(UInt16 value)
{
    return ((value == 0) || (value > 32768)) ? 0 : std::bit_ceil(value);
}

// The callers keep end at or above minimum.
bool getRandomBool();
// minimum plus a random number below (end - minimum); end itself when both are equal.
UInt32 getRandomUInt32(UInt32 minimum, UInt32 end);
// minimum plus a random whole number below the whole part of (end - minimum); minimum itself when that is 0.
Float32 getRandomFloat32(Float32 minimum, Float32 end);
