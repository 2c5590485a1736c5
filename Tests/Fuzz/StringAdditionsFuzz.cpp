// The text readers of the interface's string conversions over any bytes, and the writers over any numbers the
// bytes make: separated fields, amounts, clock times, timecodes, hexadecimal numbers, numbered names and
// geometry. Each must end and stay in bounds; a writer's text must read back where the format allows.

#include "FuzzHarness.h"

#include "NSStringAdditions.h"

#include <cstring>

namespace {

// Eight bytes from the offset on (0 past the end), as an integer and as the floating-point number of its bits.
uint64_t sBitsAt(const uint8_t* data, size_t size, size_t at)
{
    uint64_t bits = 0;
    for (size_t i = 0; i < 8; i++)
        bits = (bits << 8) | ((at + i < size) ? data[at + i] : 0);
    return bits;
}

Float64 sNumberAt(const uint8_t* data, size_t size, size_t at)
{
    uint64_t bits = sBitsAt(data, size, at);
    Float64 value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

void sReadText(const uint8_t* data, size_t size)
{
    using namespace NSStringAdditions;
    CString text(reinterpret_cast<const char*>(data), (SInt32) size);
    Float64 fps = (size > 0) ? (Float64) data[0] / 4.0 : 24.0;
    (void) csvComponents(text);
    (void) tabDelimitedComponents(text);
    (void) currencyValueInCents(text);
    (void) seconds(text);
    (void) frameCountFromTimeCodeWithFPS(text, fps);
    (void) timeIntervalFromTimeCodeWithFPS(text, fps);
    (void) valueAsHexString(text);
    (void) stringByAddingValue(text, (SInt64) sBitsAt(data, size, 1));
    (void) pointFromString(text);
    (void) sizeFromString(text);
    (void) rectFromString(text);
    (void) getPathComponents(text);
    (void) stringByDeletingFirstPathComponent(text);
    (void) isValidEmailAddress(text, true);

    Float64 time = sNumberAt(data, size, 0);
    for (UInt32 format = 0; format <= 4; format++)
        (void) stringWithTime(time, format);
    CString timecode = timecodeStringForTimeInterval(time, fps);
    if (!timecode.isEmpty()) {
        EXPECT_LE(timeIntervalFromTimeCodeWithFPS(timecode, fps), 86400.0) << "a clock of one day";
    }
    (void) timecodeStringForFrameCount(sBitsAt(data, size, 2), fps);
    (void) timecodeStringForFrameCount(~0ULL, fps);
    UInt64 cents = (size > 3) ? (UInt64) data[3] * 1000003 : 0;
    EXPECT_EQ(currencyValueInCents(currencyStringWithValueInCents(cents, true)), (SInt64) cents);
    TRect<Float64> rect(time, -time, fps, 1.0 / (fps + 1.0));
    (void) rectFromString(stringFromRect(rect));
    (void) stringWithSize(rect.mSize);
}

} // namespace

TEST(Fuzz, StringAdditionsReaders)
{
    sRunFuzzFamily({"StringAdditionsReaders", sReadText,
                    {"\"a \"\"b\"\" c\",d, ,", "a\t\"b\tc\"\t", "$123.45", "-12.5", "1.2.3", "01:02:05.5",
                     "00:00:03:18", "1Fg", "FFFFFFFFFFFFFFFFFF", "{{1,2},{3,4}}", "{1.5,-2}", "Take 009",
                     "/Users/x/Music/a.wav", "someone@example.de", "99999999999999999999:00:00:00"},
                    2000, "\",\t:.${}/@-0123456789F"});
}
