/*
 * Appends text and numbers to a fixed buffer, with mLength as both the fill level and the next
 * write position. Text and zero-filled integers are cut at kRoom, while a fixed-point number goes
 * in whole or not at all. No terminator is written, so mLength alone marks the end.
 */
#include "SDecimalText.h"

#include "Assertions.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr UInt32 kMostFixedDigits = 40;

} // namespace

SDecimalText& SDecimalText::add(const char* ascii)
{
    // Relies on mLength never exceeding kRoom; the unsigned difference would otherwise wrap.
    size_t count = std::min(std::strlen(ascii), kRoom - mLength);
    std::memcpy(mBytes + mLength, ascii, count);
    mLength += count;
    return *this;
}

SDecimalText& SDecimalText::add(char character)
{
    if (mLength < kRoom)
        mBytes[mLength++] = character;
    return *this;
}

SDecimalText& SDecimalText::addZeroFilled(SInt64 value, UInt32 width)
{
    char digits[24];
    // The magnitude as unsigned, so that the most negative value has one too.
    UInt64 magnitude = (value < 0) ? (0 - (UInt64) value) : (UInt64) value;
    size_t count = (size_t) (std::to_chars(digits, digits + sizeof(digits), magnitude).ptr - digits);
    // The sign counts towards the width: -5 at width 4 gives "-005".
    size_t used = count + ((value < 0) ? 1 : 0);
    if (value < 0)
        add('-');
    for (size_t filled = used; filled < width; filled++)
        add('0');
    count = std::min(count, kRoom - mLength);
    std::memcpy(mBytes + mLength, digits, count);
    mLength += count;
    return *this;
}

SDecimalText& SDecimalText::addFixed(Float64 value, UInt32 digits)
{
    AssertFailIf(digits > kMostFixedDigits);
    std::to_chars_result result =
            std::to_chars(mBytes + mLength, mBytes + kRoom, value, std::chars_format::fixed, (int) digits);
    // On failure mLength stays put, so whatever was written past it does not count.
    if (result.ec == std::errc())
        mLength = (size_t) (result.ptr - mBytes);
    return *this;
}
