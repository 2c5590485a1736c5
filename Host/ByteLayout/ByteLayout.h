#pragma once

// Integers, four-character codes and 80-bit extended floats at a stated byte order, read from and written to bytes
// the caller has already bounds-checked. Every format reader and writer of the engine lays out its bytes here, so
// that no file keeps byte-order code of its own.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace Host {

enum class EByteOrder { kLittleEndian, kBigEndian };

// An unsigned integer of byteCount bytes (1 to 8).
inline uint64_t getUnsigned(const uint8_t* bytes, uint32_t byteCount, EByteOrder order)
{
    uint64_t value = 0;
    for (uint32_t index = 0; index < byteCount; index++) {
        uint32_t at = (order == EByteOrder::kBigEndian) ? index : byteCount - 1 - index;
        value = (value << 8) | bytes[at];
    }
    return value;
}

inline void putUnsigned(uint8_t* bytes, uint64_t value, uint32_t byteCount, EByteOrder order)
{
    for (uint32_t index = 0; index < byteCount; index++) {
        uint32_t at = (order == EByteOrder::kBigEndian) ? byteCount - 1 - index : index;
        bytes[at] = (uint8_t) (value >> (8 * index));
    }
}

// A signed integer of byteCount bytes, sign-extended.
inline int64_t getSigned(const uint8_t* bytes, uint32_t byteCount, EByteOrder order)
{
    uint64_t value = getUnsigned(bytes, byteCount, order);
    uint32_t unusedBits = 64 - 8 * byteCount;
    return (unusedBits == 0) ? (int64_t) value : ((int64_t) (value << unusedBits)) >> unusedBits;
}

inline uint16_t getLittleEndian16(const uint8_t* bytes) { return (uint16_t) getUnsigned(bytes, 2, EByteOrder::kLittleEndian); }
inline uint32_t getLittleEndian24(const uint8_t* bytes) { return (uint32_t) getUnsigned(bytes, 3, EByteOrder::kLittleEndian); }
inline uint32_t getLittleEndian32(const uint8_t* bytes) { return (uint32_t) getUnsigned(bytes, 4, EByteOrder::kLittleEndian); }
inline uint64_t getLittleEndian64(const uint8_t* bytes) { return getUnsigned(bytes, 8, EByteOrder::kLittleEndian); }
inline uint16_t getBigEndian16(const uint8_t* bytes) { return (uint16_t) getUnsigned(bytes, 2, EByteOrder::kBigEndian); }
inline uint32_t getBigEndian24(const uint8_t* bytes) { return (uint32_t) getUnsigned(bytes, 3, EByteOrder::kBigEndian); }
inline uint32_t getBigEndian32(const uint8_t* bytes) { return (uint32_t) getUnsigned(bytes, 4, EByteOrder::kBigEndian); }
// Loaded at once: compilers do not merge getUnsigned's byte loads into one, and offset tables are read millions of
// times.
inline uint64_t getBigEndian64(const uint8_t* bytes)
{
    uint64_t value;
    std::memcpy(&value, bytes, sizeof(value));

    return (std::endian::native == std::endian::big) ? value : __builtin_bswap64(value);
}

// A sample of 1 to 4 bytes whose width and byte order are known when compiling. Two and four bytes move in one
// load or store, which lets loops over arrays of samples vectorise.
template <uint32_t ByteCount, EByteOrder Order> inline uint32_t getUnsignedOf(const uint8_t* bytes)
{
    static_assert((ByteCount >= 1) && (ByteCount <= 4));
    if constexpr ((ByteCount == 2) || (ByteCount == 4)) {
        std::conditional_t<ByteCount == 2, uint16_t, uint32_t> value;
        std::memcpy(&value, bytes, ByteCount);
        if constexpr ((Order == EByteOrder::kBigEndian) != (std::endian::native == std::endian::big))
            value = (ByteCount == 2) ? __builtin_bswap16(value) : __builtin_bswap32(value);
        return value;
    } else
        return (uint32_t) getUnsigned(bytes, ByteCount, Order);
}

template <uint32_t ByteCount, EByteOrder Order> inline void putUnsignedOf(uint8_t* bytes, uint32_t value)
{
    static_assert((ByteCount >= 1) && (ByteCount <= 4));
    if constexpr ((ByteCount == 2) || (ByteCount == 4)) {
        auto word = (std::conditional_t<ByteCount == 2, uint16_t, uint32_t>) value;
        if constexpr ((Order == EByteOrder::kBigEndian) != (std::endian::native == std::endian::big))
            word = (ByteCount == 2) ? __builtin_bswap16(word) : __builtin_bswap32(word);
        std::memcpy(bytes, &word, ByteCount);
    } else
        putUnsigned(bytes, value, ByteCount, Order);
}

inline void putLittleEndian16(uint8_t* bytes, uint16_t value) { putUnsigned(bytes, value, 2, EByteOrder::kLittleEndian); }
inline void putLittleEndian24(uint8_t* bytes, uint32_t value) { putUnsigned(bytes, value, 3, EByteOrder::kLittleEndian); }
inline void putLittleEndian32(uint8_t* bytes, uint32_t value) { putUnsigned(bytes, value, 4, EByteOrder::kLittleEndian); }
inline void putLittleEndian64(uint8_t* bytes, uint64_t value) { putUnsigned(bytes, value, 8, EByteOrder::kLittleEndian); }
inline void putBigEndian16(uint8_t* bytes, uint16_t value) { putUnsigned(bytes, value, 2, EByteOrder::kBigEndian); }
inline void putBigEndian24(uint8_t* bytes, uint32_t value) { putUnsigned(bytes, value, 3, EByteOrder::kBigEndian); }
inline void putBigEndian32(uint8_t* bytes, uint32_t value) { putUnsigned(bytes, value, 4, EByteOrder::kBigEndian); }
inline void putBigEndian64(uint8_t* bytes, uint64_t value) { putUnsigned(bytes, value, 8, EByteOrder::kBigEndian); }

// Four-character codes are stored first character first, whatever the container's byte order.
inline uint32_t getFourCharCode(const uint8_t* bytes) { return getBigEndian32(bytes); }
inline void putFourCharCode(uint8_t* bytes, uint32_t code) { putBigEndian32(bytes, code); }

// IEEE 754 80-bit extended (sign, 15-bit exponent, 64-bit mantissa with an explicit integer bit), big-endian as
// AIFF stores sample rates. Infinities and NaNs read as 0; values too large for a double read as infinity.
double getExtended80(const uint8_t* bytes);
// Finite values only; NaN and infinities are written as 0.
void putExtended80(uint8_t* bytes, double value);

// Builds a payload field by field at one byte order.
struct SPayloadBuilder {
    explicit SPayloadBuilder(EByteOrder order) : mOrder(order) {}

    SPayloadBuilder& u8(uint8_t value) { return integer(value, 1); }
    SPayloadBuilder& u16(uint16_t value) { return integer(value, 2); }
    SPayloadBuilder& u24(uint32_t value) { return integer(value, 3); }
    SPayloadBuilder& u32(uint32_t value) { return integer(value, 4); }
    SPayloadBuilder& u64(uint64_t value) { return integer(value, 8); }
    SPayloadBuilder& fourCharCode(uint32_t code)
    {
        putFourCharCode(grow(4), code);
        return *this;
    }
    SPayloadBuilder& extended80(double value)
    {
        putExtended80(grow(10), value);
        return *this;
    }
    SPayloadBuilder& zeros(size_t count)
    {
        mBytes.resize(mBytes.size() + count, 0);
        return *this;
    }
    SPayloadBuilder& bytes(const void* bytes, size_t count)
    {
        const auto* first = static_cast<const uint8_t*>(bytes);
        mBytes.insert(mBytes.end(), first, first + count);
        return *this;
    }

    EByteOrder mOrder;
    std::vector<uint8_t> mBytes;

private:
    SPayloadBuilder& integer(uint64_t value, uint32_t byteCount)
    {
        putUnsigned(grow(byteCount), value, byteCount, mOrder);
        return *this;
    }
    uint8_t* grow(size_t count)
    {
        mBytes.resize(mBytes.size() + count);
        return mBytes.data() + mBytes.size() - count;
    }
};

}  // namespace Host
