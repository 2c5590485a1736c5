#include "ByteLayout.h"

#include <cmath>

namespace Host {

namespace {

constexpr int kExponentBias = 16383;
constexpr uint32_t kExponentMask = 0x7FFF;

}  // namespace

double getExtended80(const uint8_t* bytes)
{
    uint32_t head = getBigEndian16(bytes);
    uint32_t exponent = head & kExponentMask;
    uint64_t mantissa = getBigEndian64(bytes + 2);
    if (exponent == kExponentMask)
        return 0.0;
    // The mantissa holds its integer bit, so its value is mantissa x 2^(exponent - bias - 63).
    double magnitude = std::ldexp((double) mantissa, (int) exponent - kExponentBias - 63);
    return (head & 0x8000) ? -magnitude : magnitude;
}

void putExtended80(uint8_t* bytes, double value)
{
    uint32_t head = 0;
    uint64_t mantissa = 0;
    if (std::isfinite(value) && (value != 0.0)) {
        int exponent = 0;
        double fraction = std::frexp(std::fabs(value), &exponent);  // in [0.5, 1)
        // A double's 53 bits fit the 64-bit mantissa exactly.
        mantissa = (uint64_t) std::ldexp(fraction, 64);
        head = (uint32_t) (exponent - 1 + kExponentBias) | (std::signbit(value) ? 0x8000u : 0u);
    }
    putBigEndian16(bytes, (uint16_t) head);
    putBigEndian64(bytes + 2, mantissa);
}

}  // namespace Host
