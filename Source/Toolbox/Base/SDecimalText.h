// A short text of numbers and ASCII pieces, formed in a buffer of its own the way the C library's printf forms
// them ("%lld", "%0*lld", "%.*f"), without reading a format, and made into one CString at the end. Texts made for
// every row of a large list (times, rates, counts) cost a fraction of a formatted print this way.

#pragma once

#include "CString.h"

#include <charconv>
#include <concepts>
#include <cstddef>

struct SDecimalText {
    SDecimalText& add(const char* ascii);
    SDecimalText& add(char character);
    // As "%d" and its kin.
    template <std::integral T> SDecimalText& addInteger(T value)
    {
        std::to_chars_result result = std::to_chars(mBytes + mLength, mBytes + kRoom, value);
        if (result.ec == std::errc())
            mLength = (size_t) (result.ptr - mBytes);
        return *this;
    }
    // As "%0*lld": the width counts a minus sign too, and zeros go between the sign and the digits.
    SDecimalText& addZeroFilled(SInt64 value, UInt32 width);
    // As "%.*f", with the same rounding (the exact binary value to the nearest, ties to even); at most 40 digits.
    // What finds no room in the buffer is left out.
    SDecimalText& addFixed(Float64 value, UInt32 digits);

    CString getString() const { return CString(mBytes, (SInt32) mLength, CString::kEncodingASCII); }

private:
    // A Float64 in fixed notation takes at most 309 digits before the point.
    static constexpr size_t kRoom = 448;

    char mBytes[kRoom];
    size_t mLength = 0;
};
