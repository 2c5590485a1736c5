/*
 * Checks integer, four-character and 80-bit float conversions against byte sequences written out
 * by hand, in both byte orders. The table test pins getUnsigned, getSigned and putUnsigned first,
 * so the later template test can use the general form as its reference for widths fixed when
 * compiling. Writes go into buffers prefilled with a marker byte in several tests, so a byte left
 * out or written too far shows up. The builder test comes last and reads its output back through
 * the same getters.
 */
#include "ByteLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace Host;

namespace {

struct SIntegerCase {
    uint32_t mByteCount;
    EByteOrder mOrder;
    std::vector<uint8_t> mBytes;
    uint64_t mUnsigned;
    int64_t mSigned;
};

// The signed column is two's complement at the given width: big-endian FF FE is 0xFFFE = 65534,
// and 65534 - 65536 = -2. In three bytes, 0x800000 - 0x1000000 = -8388608, so the sign has to be
// extended from bit 23, not bit 31.
const SIntegerCase kIntegerCases[] = {
    {2, EByteOrder::kLittleEndian, {0x34, 0x12}, 0x1234, 0x1234},
    {2, EByteOrder::kBigEndian, {0x12, 0x34}, 0x1234, 0x1234},
    {2, EByteOrder::kBigEndian, {0xFF, 0xFE}, 0xFFFE, -2},
    {3, EByteOrder::kLittleEndian, {0x00, 0x00, 0x80}, 0x800000, -8388608},
    {3, EByteOrder::kBigEndian, {0x7F, 0xFF, 0xFF}, 0x7FFFFF, 8388607},
    {4, EByteOrder::kLittleEndian, {0x78, 0x56, 0x34, 0x12}, 0x12345678, 0x12345678},
    {4, EByteOrder::kBigEndian, {0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFF, -1},
    {8, EByteOrder::kLittleEndian, {1, 2, 3, 4, 5, 6, 7, 0x88}, 0x8807060504030201, (int64_t) 0x8807060504030201},
    {8, EByteOrder::kBigEndian, {1, 2, 3, 4, 5, 6, 7, 8}, 0x0102030405060708, 0x0102030405060708},
};

}  // namespace

TEST(ByteLayoutTests, IntegersReadAndWriteAtEitherOrder)
{
    for (const auto& test : kIntegerCases) {
        SCOPED_TRACE(test.mUnsigned);
        EXPECT_EQ(getUnsigned(test.mBytes.data(), test.mByteCount, test.mOrder), test.mUnsigned);
        EXPECT_EQ(getSigned(test.mBytes.data(), test.mByteCount, test.mOrder), test.mSigned);
        // No table entry contains 0xAA, so a byte that putUnsigned skips cannot match by accident.
        std::vector<uint8_t> written(test.mByteCount, 0xAA);
        putUnsigned(written.data(), test.mUnsigned, test.mByteCount, test.mOrder);
        EXPECT_EQ(written, test.mBytes);
    }
}

TEST(ByteLayoutTests, NamedWidthsAgreeWithTheGeneralForm)
{
    const uint8_t bytes[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    EXPECT_EQ(getLittleEndian16(bytes), 0x0201u);
    EXPECT_EQ(getLittleEndian24(bytes), 0x030201u);
    EXPECT_EQ(getLittleEndian32(bytes), 0x04030201u);
    EXPECT_EQ(getLittleEndian64(bytes), 0x0807060504030201u);
    EXPECT_EQ(getBigEndian16(bytes), 0x0102u);
    EXPECT_EQ(getBigEndian24(bytes), 0x010203u);
    EXPECT_EQ(getBigEndian32(bytes), 0x01020304u);
    EXPECT_EQ(getBigEndian64(bytes), 0x0102030405060708u);
    // The value of a multi-character literal is implementation-defined, so this check also depends
    // on the compiler packing the first character where the function puts the first byte.
    EXPECT_EQ(getFourCharCode(reinterpret_cast<const uint8_t*>("RIFF")), (uint32_t) 'RIFF');

    uint8_t written[4];
    putFourCharCode(written, 'WAVE');
    EXPECT_EQ(std::vector<uint8_t>(written, written + 4), (std::vector<uint8_t>{'W', 'A', 'V', 'E'}));
    // The buffer is reused from the code above, so the comparison stops after the three bytes that
    // belong to this value.
    putLittleEndian24(written, 0xABCDEF);
    EXPECT_EQ(std::vector<uint8_t>(written, written + 3), (std::vector<uint8_t>{0xEF, 0xCD, 0xAB}));
}

// The widths and orders fixed when compiling read and write what the general form does.
template <uint32_t ByteCount, EByteOrder Order> void sExpectFixedWidthAgrees()
{
    SCOPED_TRACE(testing::Message() << ByteCount << ((Order == EByteOrder::kBigEndian) ? " big" : " little"));
    // 0x81 and 0xF3 have their top bit set, so an unwanted sign extension would change the value.
    // At width 3 these bytes read as 0xF30281 little-endian and 0x8102F3 big-endian.
    const uint8_t bytes[4] = {0x81, 0x02, 0xF3, 0x04};
    uint32_t value = getUnsignedOf<ByteCount, Order>(bytes);
    EXPECT_EQ(value, getUnsigned(bytes, ByteCount, Order));
    uint8_t written[5] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    putUnsignedOf<ByteCount, Order>(written, value);
    EXPECT_EQ(std::vector<uint8_t>(written, written + ByteCount), std::vector<uint8_t>(bytes, bytes + ByteCount));
    // The byte just past the width must keep its marker. The buffer has five bytes so that this
    // index exists at width 4 too.
    EXPECT_EQ(written[ByteCount], 0xAA);
}

template <EByteOrder Order> void sExpectFixedWidthsAgree()
{
    sExpectFixedWidthAgrees<1, Order>();
    sExpectFixedWidthAgrees<2, Order>();
    sExpectFixedWidthAgrees<3, Order>();
    sExpectFixedWidthAgrees<4, Order>();
}

TEST(ByteLayoutTests, FixedWidthsAgreeWithTheGeneralForm)
{
    sExpectFixedWidthsAgree<EByteOrder::kLittleEndian>();
    sExpectFixedWidthsAgree<EByteOrder::kBigEndian>();
}

// Sample rates as AIFF files written by other programs hold them.
TEST(ByteLayoutTests, ExtendedFloatsMatchStoredSampleRates)
{
    // The first two bytes hold the sign and an exponent biased by 16383, the other eight a
    // mantissa with an explicit leading one. For 44100, 0x400E - 0x3FFF = 15 and the mantissa
    // starts with 0xAC44 = 44100, whose top bit is bit 15. For -2.5, 0xC000 is the sign plus
    // exponent 1, and 0xA0 stands for 1.25.
    const std::pair<double, std::vector<uint8_t>> cases[] = {
        {44100.0, {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}},
        {48000.0, {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}},
        {8000.0, {0x40, 0x0B, 0xFA, 0x00, 0, 0, 0, 0, 0, 0}},
        {96000.0, {0x40, 0x0F, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}},
        {1.0, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
        {-2.5, {0xC0, 0x00, 0xA0, 0, 0, 0, 0, 0, 0, 0}},
        {0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& [value, bytes] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(getExtended80(bytes.data()), value);
        std::vector<uint8_t> written(10, 0xAA);
        putExtended80(written.data(), value);
        EXPECT_EQ(written, bytes);
    }
}

TEST(ByteLayoutTests, ExtendedFloatsOutsideADoubleStayHarmless)
{
    // An exponent field of all ones reads as zero instead of infinity.
    const uint8_t infinity[10] = {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(getExtended80(infinity), 0.0);
    // This exponent is 0x7FFE - 0x3FFF = 16383, far above the 1023 a double can hold, so the
    // result overflows to infinity.
    const uint8_t huge[10] = {0x7F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(std::isinf(getExtended80(huge)));
    const double fraction = 44100.0 / 3.0;
    uint8_t written[10];
    putExtended80(written, fraction);
    EXPECT_EQ(getExtended80(written), fraction);
    // NaN does not survive the round trip: what is stored for it reads back as zero.
    putExtended80(written, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(getExtended80(written), 0.0);
}

TEST(ByteLayoutTests, PayloadBuilderLaysOutFieldsInOrder)
{
    SPayloadBuilder builder(EByteOrder::kLittleEndian);
    // The character code keeps its reading order even in a little-endian builder, while u32, u16
    // and u24 follow the builder's order: 0x010203 becomes 3, 2, 1.
    builder.fourCharCode('fmt ').u32(16).u16(1).u24(0x010203).u8(9).zeros(2).bytes("ab", 2);
    const std::vector<uint8_t> expected = {'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 3, 2, 1, 9, 0, 0, 'a', 'b'};
    EXPECT_EQ(builder.mBytes, expected);

    SPayloadBuilder big(EByteOrder::kBigEndian);
    big.u16(0x0102).u64(3).extended80(44100.0);
    // 2 + 8 + 10 bytes, with no padding between the fields, which gives the offsets 2 and 10 used
    // below.
    EXPECT_EQ(big.mBytes.size(), 20u);
    EXPECT_EQ(getBigEndian16(big.mBytes.data()), 0x0102u);
    EXPECT_EQ(getBigEndian64(big.mBytes.data() + 2), 3u);
    EXPECT_EQ(getExtended80(big.mBytes.data() + 10), 44100.0);
}
