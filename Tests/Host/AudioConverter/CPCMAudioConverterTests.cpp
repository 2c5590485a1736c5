/*
 * Checks PCM-to-PCM conversion in CAudioConverter: sample depth, byte order, channel layout and
 * mapping, and sample rate. Tests state samples as SValue, write them as bytes with sPutSample,
 * feed them through SFeeder and drain the converter with sConvertAll, then read the result back
 * with sGetSample. Expected values come from separate arithmetic in the helpers, or from calling
 * soxr directly for the rate recipes. Properties such as the channel map and quality are set after
 * creation and before the first fill.
 */
#include "CAudioConverter.h"

#include <gtest/gtest.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Host;

namespace {

// A PCM layout: bits, float, big-endian, one buffer per channel.
struct SLayout {
    uint32_t mBits;
    bool mIsFloat;
    bool mIsBigEndian;
    // Defaulted, so a layout written with three values is interleaved.
    bool mIsNonInterleaved = false;
};

// With one buffer per channel a frame's bytes count a single channel: 24-bit stereo gives 6 bytes
// interleaved and 3 split. Each PCM packet is one frame, so packet counts elsewhere are frame
// counts.
SAudioStreamBasicDescription sDescription(const SLayout& layout, uint32_t channels, double rate)
{
    uint32_t flags = (layout.mIsFloat ? CAudioConverter::kFormatFlagIsFloat : CAudioConverter::kFormatFlagIsSignedInteger) |
                     (layout.mIsBigEndian ? (uint32_t) CAudioConverter::kFormatFlagIsBigEndian : 0) |
                     (layout.mIsNonInterleaved ? (uint32_t) CAudioConverter::kFormatFlagIsNonInterleaved : 0) |
                     CAudioConverter::kFormatFlagIsPacked;
    uint32_t frameBytes = (layout.mBits / 8) * (layout.mIsNonInterleaved ? 1 : channels);
    return {rate, CAudioConverter::kFormatLinearPCM, flags, frameBytes, 1, frameBytes, channels, layout.mBits, 0};
}

// Samples as the test states them: integers at their depth, or floats.
struct SValue {
    // One of the two fields carries the sample, depending on the layout; the other stays 0, which
    // lets tests compare both without asking which applies.
    int64_t mInteger;
    double mFloat;
};

// The loop counts from the least significant byte and picks its place by byte order: the 24-bit
// value -2 becomes FE FF FF little-endian and FF FF FE big-endian. Writing byte by byte also
// allows any alignment of the target.
void sPutSample(uint8_t* bytes, const SLayout& layout, const SValue& value)
{
    uint32_t bits;
    if (layout.mIsFloat) {
        // The double is rounded to float here, and sExpected applies the same rounding to its
        // inputs, so both sides start from the same sample.
        float sample = (float) value.mFloat;
        std::memcpy(&bits, &sample, 4);
    } else
        bits = (uint32_t) value.mInteger;
    uint32_t size = layout.mBits / 8;
    for (uint32_t index = 0; index < size; index++)
        bytes[layout.mIsBigEndian ? (size - 1 - index) : index] = (uint8_t) (bits >> (8 * index));
}

SValue sGetSample(const uint8_t* bytes, const SLayout& layout)
{
    uint32_t size = layout.mBits / 8;
    uint32_t bits = 0;
    for (uint32_t index = 0; index < size; index++)
        bits |= (uint32_t) bytes[layout.mIsBigEndian ? (size - 1 - index) : index] << (8 * index);
    if (layout.mIsFloat) {
        float sample;
        std::memcpy(&sample, &bits, 4);
        return {0, sample};
    }
    // Moves the sample's sign bit to bit 31 and back down, which fills the upper bits with the
    // sign: 24-bit 0x800000 becomes 0x80000000 and then -8388608. At 32 bits the shift is 0.
    int32_t shift = 32 - (int32_t) layout.mBits;
    return {(int64_t) ((int32_t) (bits << shift) >> shift), 0.0};
}

// The conversion the converter promises at one rate, worked out on integers where it can be.
SValue sExpected(const SValue& value, const SLayout& from, const SLayout& to)
{
    // Integers divide by 2^(bits-1), so 16-bit -32768 becomes -1.0. The last step to float matters
    // for 32-bit codes, which can have more digits than a float holds: 2147483647 rounds to 1.0.
    if (to.mIsFloat)
        return {0, from.mIsFloat ? (double) (float) value.mFloat : (double) (float) ((double) value.mInteger / std::ldexp(1.0, (int) from.mBits - 1))};

    // Worked out in 64 bits, so that rounding and scaling at 32 bits can step past the range
    // before the clamp brings the result back.
    int64_t maximum = (1ll << (to.mBits - 1)) - 1;
    int64_t minimum = -(1ll << (to.mBits - 1));
    int64_t result;
    if (from.mIsFloat)
        result = (int64_t) std::floor((double) (float) value.mFloat * std::ldexp(1.0, (int) to.mBits - 1) + 0.5);
    else if (to.mBits >= from.mBits)
        result = value.mInteger * (1ll << (to.mBits - from.mBits));
    else {
        // Adds half a step and shifts down, so ties go upwards. From 16 to 8 bits, 127 gives 0,
        // 128 gives 1, -128 gives 0 and -129 gives -1.
        uint32_t shift = from.mBits - to.mBits;
        result = (value.mInteger + (1ll << (shift - 1))) >> shift;
    }
    // Needed at the top of the range: 32767 narrowed to 8 bits rounds up to 128 and must become
    // 127.
    return {std::clamp(result, minimum, maximum), 0.0};
}

std::vector<SValue> sTestValues(const SLayout& layout)
{
    // The floats include values past full scale, which must clip on the way to integers, and
    // 1/65536, which is exactly half a 16-bit step.
    if (layout.mIsFloat)
        return {{0, 0.0},        {0, 1.0},        {0, -1.0},       {0, 0.5},         {0, -0.5},
                {0, 1.5},        {0, -2.0},       {0, 0.999999},   {0, 1.0 / 65536}, {0, -1.0 / 65536},
                {0, 3.0 / 65536}, {0, 0.123456789}, {0, -0.7654321}, {0, 1e-9},       {0, 0.4999999}};

    int64_t maximum = (1ll << (layout.mBits - 1)) - 1;
    int64_t minimum = -(1ll << (layout.mBits - 1));
    std::vector<SValue> values = {{0, 0},           {1, 0},   {-1, 0},   {maximum, 0},
                                  {minimum, 0},     {maximum - 1, 0}, {minimum + 1, 0}};
    // Seeding with the depth gives the same samples on every run, so a failing index can be found
    // again.
    std::mt19937 random(layout.mBits);
    for (int count = 0; count < 40; count++)
        values.push_back({(int64_t) (std::uniform_int_distribution<int64_t>(minimum, maximum)(random)), 0});
    // Ties of every narrowing: the half step up and down of the 16- and 8-bit grids.
    for (int64_t tie : {127ll, -128ll, 128ll, -129ll, 1ll << 7, 3ll << 7, -(1ll << 7), -(3ll << 7), 1ll << 15,
                        -(1ll << 15), 1ll << 23, -(1ll << 23)})
        if ((tie <= maximum) && (tie >= minimum))
            values.push_back({tie, 0});
    return values;
}

// Hands out its frames, interleaved or one buffer per channel, in pieces of mPiece frames; then the end.
struct SFeeder {
    // One entry per buffer in the list the converter passes in: a single one when interleaved, one
    // per channel when split.
    std::vector<std::vector<uint8_t>> mBuffers;
    // Counted within one buffer, so for split layouts it is the size of one sample.
    uint32_t mBytesPerFrame = 0;
    uint32_t mFrames = 0;
    uint32_t mNext = 0;
    uint32_t mPiece = 1000;
    // Where the frames start in each buffer, so that a test can hand them out at any alignment.
    size_t mStart = 0;

    static int32_t sProc(CAudioConverter*, uint32_t* packets, SAudioBufferList* data, SAudioStreamPacketDescription**,
                         void* userData)
    {
        SFeeder& feeder = *static_cast<SFeeder*>(userData);
        // Once every frame has been handed out this is 0, and zero packets with status 0 tells the
        // converter that the input has ended.
        uint32_t frames = std::min(feeder.mPiece, feeder.mFrames - feeder.mNext);
        // Each buffer gets the same frame range, which keeps split channels in step.
        for (size_t index = 0; index < feeder.mBuffers.size(); index++) {
            data->mBuffers[index].mData =
                feeder.mBuffers[index].data() + feeder.mStart + ((size_t) feeder.mNext * feeder.mBytesPerFrame);
            data->mBuffers[index].mDataByteSize = frames * feeder.mBytesPerFrame;
        }
        *packets = frames;
        feeder.mNext += frames;
        return 0;
    }
};

// Runs the converter to its end, asking for mPiece frames a fill; the output buffers, one per list entry.
std::vector<std::vector<uint8_t>> sConvertAll(CAudioConverter& converter, SFeeder& feeder,
                                              const SAudioStreamBasicDescription& destination, uint32_t piece = 777)
{
    // Split output needs one list entry per channel; interleaved output needs one for all of them.
    uint32_t bufferCount = (destination.mFormatFlags & CAudioConverter::kFormatFlagIsNonInterleaved)
                                   ? destination.mChannelsPerFrame : 1;
    std::vector<std::vector<uint8_t>> output(bufferCount);
    std::vector<std::vector<uint8_t>> block(bufferCount, std::vector<uint8_t>((size_t) piece * destination.mBytesPerFrame));
    CAudioBufferListStorage list(bufferCount);
    while (true) {
        // fill overwrites the byte sizes with what it wrote, so the full room has to be stated
        // again before each call.
        for (uint32_t index = 0; index < bufferCount; index++)
            list.get()->mBuffers[index] = {1, (uint32_t) block[index].size(), block[index].data()};
        // Goes in as the number of frames wanted and comes back as the number made. A short count
        // does not stop the loop; only zero does, so a tail given out late is still collected.
        uint32_t packets = piece;
        // EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in
        // a function that returns one.
        EXPECT_EQ(converter.fill(SFeeder::sProc, &feeder, &packets, list.get(), nullptr), 0);
        if (packets == 0)
            break;
        for (uint32_t index = 0; index < bufferCount; index++) {
            EXPECT_EQ(list.get()->mBuffers[index].mDataByteSize, packets * destination.mBytesPerFrame);
            output[index].insert(output[index].end(), block[index].begin(),
                                 block[index].begin() + (std::ptrdiff_t) (packets * destination.mBytesPerFrame));
        }
    }
    return output;
}

// Turns the raw pointer that create hands over into an owned one, so a test that stops early still
// frees its converter.
std::unique_ptr<CAudioConverter> sCreate(const SAudioStreamBasicDescription& source,
                                         const SAudioStreamBasicDescription& destination)
{
    CAudioConverter* converter = nullptr;
    EXPECT_EQ(CAudioConverter::create(source, destination, nullptr, &converter), 0);
    return std::unique_ptr<CAudioConverter>(converter);
}

// Interleaved float frames of the channels into a feeder.
SFeeder sFloatFeeder(const std::vector<float>& samples, uint32_t channels)
{
    // The samples are copied into the feeder's own buffer, so callers may pass a temporary list.
    // Samples that do not fill a whole frame are not handed out.
    SFeeder feeder;
    feeder.mBytesPerFrame = 4 * channels;
    feeder.mFrames = (uint32_t) (samples.size() / channels);
    feeder.mBuffers.emplace_back(samples.size() * 4);
    std::memcpy(feeder.mBuffers[0].data(), samples.data(), samples.size() * 4);
    return feeder;
}

// Copies through memcpy because a byte vector's contents may not be read as floats through a cast
// pointer.
std::vector<float> sFloats(const std::vector<uint8_t>& bytes)
{
    std::vector<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
}

// Starts at phase zero for any rate, so tones made at two rates describe the same signal and can
// be compared in time.
std::vector<float> sTone(double frequency, double rate, uint32_t frames, double amplitude = 0.5)
{
    std::vector<float> samples(frames);
    for (uint32_t frame = 0; frame < frames; frame++)
        samples[frame] = (float) (amplitude * std::sin(2.0 * M_PI * frequency * frame / rate));
    return samples;
}

const SLayout kFloat32{32, true, false};

// How a test lays out its channels: how many, one buffer per channel or not, and the converter's channel map
// (none when empty). Interleaved frames whose channels come in order are converted as one run of samples, the
// others channel by channel.
struct SArrangement {
    uint32_t mChannels;
    bool mIsNonInterleaved;
    std::vector<int32_t> mMap;
};

// Mono, stereo, split stereo and stereo with its channels swapped. The stereo ones need an even
// number of samples, since only whole frames are converted.
const SArrangement kArrangements[] = {{1, false, {}}, {2, false, {}}, {2, true, {}}, {2, false, {1, 0}}};

// Takes the layout by value, so the caller's copy keeps its own arrangement.
SLayout sArranged(SLayout layout, const SArrangement& arrangement)
{
    layout.mIsNonInterleaved = arrangement.mIsNonInterleaved;
    return layout;
}

// Interleaved samples converted at one rate between two layouts arranged alike; the samples out, interleaved.
std::vector<SValue> sConvertValues(const std::vector<SValue>& values, const SLayout& from, const SLayout& to,
                                   const SArrangement& arrangement)
{
    uint32_t channels = arrangement.mChannels;
    SAudioStreamBasicDescription source = sDescription(sArranged(from, arrangement), channels, 44100.0);
    SAudioStreamBasicDescription destination = sDescription(sArranged(to, arrangement), channels, 44100.0);
    uint32_t fromBytes = from.mBits / 8;
    uint32_t toBytes = to.mBits / 8;
    SFeeder feeder;
    feeder.mBytesPerFrame = source.mBytesPerFrame;
    // An odd sample count with two channels would lose its last sample here and fail the callers'
    // size checks.
    feeder.mFrames = (uint32_t) (values.size() / channels);
    // Feeding 4093 frames against fills of 4096 makes the piece boundaries drift, so long inputs
    // are cut at different places on the two sides.
    feeder.mPiece = 4093;
    feeder.mBuffers.assign(arrangement.mIsNonInterleaved ? channels : 1,
                           std::vector<uint8_t>((size_t) feeder.mFrames * source.mBytesPerFrame));
    for (size_t index = 0; index < values.size(); index++) {
        // Split layouts spread the running index over the buffers: with two channels, index 5 is
        // sample 2 of buffer 1. Interleaved ones keep the index as it is in the single buffer.
        size_t buffer = arrangement.mIsNonInterleaved ? index % channels : 0;
        size_t at = arrangement.mIsNonInterleaved ? index / channels : index;
        sPutSample(&feeder.mBuffers[buffer][at * fromBytes], from, values[index]);
    }
    std::unique_ptr<CAudioConverter> converter = sCreate(source, destination);
    if (!arrangement.mMap.empty())
        EXPECT_EQ(converter->setProperty('chmp', (uint32_t) (arrangement.mMap.size() * 4), arrangement.mMap.data()), 0);
    std::vector<std::vector<uint8_t>> output = sConvertAll(*converter, feeder, destination, 4096);
    std::vector<SValue> converted;
    for (size_t index = 0; index < values.size(); index++) {
        size_t buffer = arrangement.mIsNonInterleaved ? index % channels : 0;
        size_t at = arrangement.mIsNonInterleaved ? index / channels : index;
        // Output that is too short ends the loop instead of being read past its end; the caller
        // then sees fewer samples than it put in.
        if ((at + 1) * toBytes > output[buffer].size())
            break;
        converted.push_back(sGetSample(&output[buffer][at * toBytes], to));
    }
    return converted;
}

// The input sample that lands at an index of the output, after the arrangement's channel map.
size_t sMappedIndex(size_t index, const SArrangement& arrangement)
{
    // Without a map, each output sample comes from the same place in the input.
    if (arrangement.mMap.empty())
        return index;
    size_t channels = arrangement.mChannels;
    // Keeps the frame and swaps only the channel: with the map {1, 0}, index 4 is channel 0 of
    // frame 2 and comes from index 5. Map entries must name a real channel; -1 for silence has no
    // input index.
    return ((index / channels) * channels) + (size_t) arrangement.mMap[index % channels];
}

// Float to integer as the converter has always done it, in double precision: scaled by 2^(bits-1), half added,
// floored and clipped; NaN gives the lowest code.
int64_t sReferenceCode(double value, uint32_t bits)
{
    double maximum = std::ldexp(1.0, (int) bits - 1) - 1.0;
    double minimum = -std::ldexp(1.0, (int) bits - 1);
    // Tested first because NaN passes through floor and clamp unchanged, and turning it into an
    // integer is undefined.
    if (std::isnan(value))
        return (int64_t) minimum;
    // At 16 bits, 1.0 scales to 32768 and clips to 32767, while -0.5/32768 lands on exactly 0 once
    // the half is added. A double holds every scaled float exactly up to the added half at these
    // ranges of interest, so the clip sees no 32-bit overflow.
    return (int64_t) std::clamp(std::floor((value * std::ldexp(1.0, (int) bits - 1)) + 0.5), minimum, maximum);
}

// Floats to encode at a depth: the edges of the float format and of full scale, and each half step between two
// codes with its neighbours one float below and above, for every code (or, from 24 bits, for thousands of them).
std::vector<SValue> sEncodingInputs(uint32_t bits)
{
    const float infinity = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float denormal = std::numeric_limits<float>::denorm_min();
    const float smallest = std::numeric_limits<float>::min();
    const float largest = std::numeric_limits<float>::max();
    // Signed zeros, denormals, infinities and NaN are here beside the neighbours of full scale,
    // where scaling and clipping meet. 0.49999997 is the float just below one half.
    std::vector<float> inputs = {0.0f,      -0.0f,      1.0f,        -1.0f,       std::nextafter(1.0f, 2.0f),
                                 std::nextafter(1.0f, 0.0f), std::nextafter(-1.0f, -2.0f), std::nextafter(-1.0f, 0.0f),
                                 1.5f,      -2.0f,      1e30f,       -1e30f,      largest,     -largest,
                                 infinity,  -infinity,  nan,         -nan,        denormal,    -denormal,
                                 smallest - denormal,    -(smallest - denormal),  smallest,    -smallest,
                                 0.49999997f, -0.49999997f, 0.5f,    -0.5f};
    int64_t half = 1ll << (bits - 1);
    std::vector<int64_t> codes;
    // Runs one code past each end, -129 to 128 at 8 bits, so the half steps just outside the range
    // are tried as well.
    if (bits <= 16) {
        for (int64_t code = -half - 1; code <= half; code++)
            codes.push_back(code);
    } else {
        // Full coverage would be too many codes from 24 bits up, so this takes 2001 codes around
        // the lowest code, around zero and up to one past the highest, with random ones added
        // below.
        for (int64_t code = -1000; code <= 1000; code++)
            for (int64_t base : {-half, (int64_t) 0, half - 1000})
                codes.push_back(base + code);
        std::mt19937 random(bits);
        for (int count = 0; count < 5000; count++)
            codes.push_back(std::uniform_int_distribution<int64_t>(-half, half - 1)(random));
    }
    for (int64_t code : codes) {
        // The point halfway between code and code + 1, scaled to floats: code 0 at 16 bits gives
        // 1/65536. At 32 bits large codes need more digits than a float has, so there the value is
        // the nearest float instead of the exact half step.
        auto tie = (float) std::ldexp((double) (2 * code + 1), -(int) bits);
        for (float input : {tie, std::nextafter(tie, -infinity), std::nextafter(tie, infinity),
                            (float) std::ldexp((double) code, 1 - (int) bits)})
            inputs.push_back(input);
    }
    // The stereo arrangements convert whole frames, so the count has to be even.
    if (inputs.size() % 2 != 0)
        inputs.push_back(0.25f);
    std::vector<SValue> values;
    for (float input : inputs)
        values.push_back({0, input});
    return values;
}

// Names the arrangement in failure traces, as the same loop body runs for each of them.
std::string sArrangementName(const SArrangement& arrangement)
{
    return std::to_string(arrangement.mChannels) + (arrangement.mIsNonInterleaved ? " split" : " interleaved") +
           (arrangement.mMap.empty() ? "" : " mapped");
}

} // namespace

// MARK: Sample formats

TEST(CPCMAudioConverterTests, ConvertsEveryDepthPairInBothByteOrdersExactly)
{
    std::vector<SLayout> layouts;
    for (bool bigEndian : {false, true}) {
        // A single byte has no order, so 8-bit appears once. That makes nine layouts and 81 pairs,
        // each layout with itself included.
        for (uint32_t bits : {8u, 16u, 24u, 32u})
            if ((bits > 8) || !bigEndian)
                layouts.push_back({bits, false, bigEndian});
        layouts.push_back({32, true, bigEndian});
    }
    for (const SLayout& from : layouts)
        for (const SLayout& to : layouts) {
            SCOPED_TRACE(testing::Message() << from.mBits << (from.mIsFloat ? "f" : "i") << (from.mIsBigEndian ? "BE" : "LE")
                                            << " -> " << to.mBits << (to.mIsFloat ? "f" : "i")
                                            << (to.mIsBigEndian ? "BE" : "LE"));
            std::vector<SValue> values = sTestValues(from);
            SAudioStreamBasicDescription source = sDescription(from, 1, 44100.0);
            SAudioStreamBasicDescription destination = sDescription(to, 1, 44100.0);
            SFeeder feeder;
            feeder.mBytesPerFrame = source.mBytesPerFrame;
            feeder.mFrames = (uint32_t) values.size();
            // Pieces of 7 frames against fills of 5 make fills straddle the end of a piece: the
            // second takes the last 2 frames of one piece and 3 of the next.
            feeder.mPiece = 7;
            feeder.mBuffers.emplace_back(values.size() * source.mBytesPerFrame);
            for (size_t index = 0; index < values.size(); index++)
                sPutSample(&feeder.mBuffers[0][index * source.mBytesPerFrame], from, values[index]);
            std::unique_ptr<CAudioConverter> converter = sCreate(source, destination);
            std::vector<uint8_t> output = sConvertAll(*converter, feeder, destination, 5)[0];
            // Stops the test on a wrong length, because the loop below indexes the output by the
            // input's count.
            ASSERT_EQ(output.size(), values.size() * destination.mBytesPerFrame);
            for (size_t index = 0; index < values.size(); index++) {
                SValue expected = sExpected(values[index], from, to);
                SValue actual = sGetSample(&output[index * destination.mBytesPerFrame], to);
                // Both fields are compared for each pair; the one the layout does not use is 0 on
                // both sides.
                EXPECT_EQ(actual.mInteger, expected.mInteger) << "sample " << index;
                EXPECT_EQ(actual.mFloat, expected.mFloat) << "sample " << index;
            }
        }
}

// Runs of packed 24-bit codes take a path of their own to floats; every length around its groups of four, at every
// alignment, in both byte orders, packed or every second sample, gives the per-sample formula's floats exactly.
TEST(CPCMAudioConverterTests, PackedTwentyFourBitRunsDecodeAsEachSampleAlone)
{
    // The lowest and highest codes, zero, and -1 with all its bits set, which would show a wrong
    // sign extension.
    const int32_t extremes[] = {-0x800000, 0x7FFFFF, 0, -1};
    std::mt19937 random(24);
    for (bool bigEndian : {false, true})
        for (bool split : {false, true})
            for (uint32_t length : {0u, 1u, 3u, 4u, 5u, 15u, 16u, 17u, 1000u})
                for (size_t start : {0u, 1u, 2u, 3u, 7u}) {
                    SCOPED_TRACE(testing::Message() << (bigEndian ? "BE" : "LE") << (split ? " split" : " mono")
                                                    << " length " << length << " start " << start);
                    SLayout from{24, false, bigEndian, split};
                    uint32_t channels = split ? 2 : 1;
                    SAudioStreamBasicDescription source = sDescription(from, channels, 44100.0);
                    SAudioStreamBasicDescription destination = sDescription({32, true, false, split}, channels, 44100.0);
                    SFeeder feeder;
                    feeder.mBytesPerFrame = source.mBytesPerFrame;
                    feeder.mFrames = length;
                    // The whole run is handed out at once, so the length and alignment under test
                    // are not broken up by the feeder.
                    feeder.mPiece = std::max(length, 1u);
                    feeder.mStart = start;
                    std::vector<int32_t> codes((size_t) length * channels);
                    // Each third code is an extreme, taken in turn: index 0 is the lowest, 3 the
                    // highest, 6 zero and 9 is -1. The rest are random.
                    for (size_t index = 0; index < codes.size(); index++)
                        codes[index] = ((index % 3) == 0)
                                           ? extremes[(index / 3) % 4]
                                           : std::uniform_int_distribution<int32_t>(-0x800000, 0x7FFFFF)(random);
                    feeder.mBuffers.assign(channels, std::vector<uint8_t>(start + ((size_t) length * 3)));
                    for (size_t index = 0; index < codes.size(); index++)
                        sPutSample(&feeder.mBuffers[index % channels][start + ((index / channels) * 3)], from,
                                   {codes[index], 0.0});
                    std::unique_ptr<CAudioConverter> converter = sCreate(source, destination);
                    // 1024 frames exceed the longest run, so one fill has room for all of it. For
                    // length 0 the loop below does not run, and what is tested is that the
                    // conversion ends with status 0.
                    std::vector<std::vector<uint8_t>> output = sConvertAll(*converter, feeder, destination, 1024);
                    for (size_t index = 0; index < codes.size(); index++) {
                        const std::vector<uint8_t>& buffer = output[index % channels];
                        ASSERT_EQ(buffer.size(), (size_t) length * 4);
                        // Exact, with no rounding: a 24-bit code fits a float's digits, and the
                        // factor is 2^-23.
                        float expected = (float) codes[index] * (1.0f / 8388608.0f);
                        float actual;
                        std::memcpy(&actual, &buffer[(index / channels) * 4], 4);
                        // Comparing bit patterns tells -0.0 from 0.0, which == would treat as
                        // equal.
                        uint32_t expectedBits, actualBits;
                        std::memcpy(&expectedBits, &expected, 4);
                        std::memcpy(&actualBits, &actual, 4);
                        EXPECT_EQ(actualBits, expectedBits) << "sample " << index << " code " << codes[index];
                    }
                }
}

TEST(CPCMAudioConverterTests, FloatToIntegerRoundsToNearestAndClips)
{
    struct SCase {
        float mInput;
        uint32_t mBits;
        int64_t mExpected;
    };
    // Inputs are written in steps of the target depth. At 8 bits, 0.25 scales to 32, and -1/256 -
    // 1/512 scales to -0.75, which becomes -0.25 with the half added and floors to -1.
    const SCase cases[] = {
            {1.0f, 16, 32767},           {-1.0f, 16, -32768},        {1.5f, 16, 32767},
            {-3.0f, 24, -8388608},       {0.5f / 32768, 16, 1},      {-0.5f / 32768, 16, 0},
            {0.49f / 32768, 16, 0},      {1.0f, 32, 2147483647},     {-1.0f, 32, -2147483647 - 1},
            {0.25f, 8, 32},              {1.0f / 256, 8, 1},         {-1.0f / 256 - 1.0f / 512, 8, -1},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(testing::Message() << test.mInput << " to " << test.mBits);
        SLayout to{test.mBits, false, false};
        SFeeder feeder = sFloatFeeder({test.mInput}, 1);
        SAudioStreamBasicDescription destination = sDescription(to, 1, 48000.0);
        std::unique_ptr<CAudioConverter> converter = sCreate(sDescription(kFloat32, 1, 48000.0), destination);
        std::vector<uint8_t> output = sConvertAll(*converter, feeder, destination)[0];
        ASSERT_EQ(output.size(), test.mBits / 8);
        EXPECT_EQ(sGetSample(output.data(), to).mInteger, test.mExpected);
    }
}

TEST(CPCMAudioConverterTests, EveryEightAndSixteenBitCodeDecodesExactlyAndEncodesBack)
{
    for (const SLayout& layout : {SLayout{8, false, false}, SLayout{16, false, false}, SLayout{16, false, true}})
        for (const SArrangement& arrangement : kArrangements) {
            SCOPED_TRACE(testing::Message() << layout.mBits << (layout.mIsBigEndian ? " BE " : " LE ")
                                            << sArrangementName(arrangement));
            // Holds every code of the depth, 256 or 65536 of them, an even number as the stereo
            // arrangements need.
            std::vector<SValue> codes;
            for (int64_t code = -(1ll << (layout.mBits - 1)); code < (1ll << (layout.mBits - 1)); code++)
                codes.push_back({code, 0.0});
            std::vector<SValue> decoded = sConvertValues(codes, layout, kFloat32, arrangement);
            ASSERT_EQ(decoded.size(), codes.size());
            for (size_t index = 0; index < codes.size(); index++) {
                // The converter has applied the channel map, so the expected value is looked up at
                // the mapped input index. Dividing a code of up to 16 bits by a power of two loses
                // nothing in a float.
                auto expected = (float) std::ldexp((double) codes[sMappedIndex(index, arrangement)].mInteger,
                                                   1 - (int) layout.mBits);
                ASSERT_EQ(decoded[index].mFloat, (double) expected) << "sample " << index;
            }
            // The decoded samples are already in mapped order. Mapping again on the way back would
            // undo the swap, and the comparison below expects it to remain.
            SArrangement unmapped = arrangement;
            unmapped.mMap.clear();
            std::vector<SValue> encoded = sConvertValues(decoded, kFloat32, layout, unmapped);
            ASSERT_EQ(encoded.size(), codes.size());
            for (size_t index = 0; index < codes.size(); index++)
                ASSERT_EQ(encoded[index].mInteger, codes[sMappedIndex(index, arrangement)].mInteger) << "sample " << index;
        }
}

TEST(CPCMAudioConverterTests, FloatsEncodeAsTheDoublePrecisionRoundingDoes)
{
    for (uint32_t bits : {8u, 16u, 24u, 32u}) {
        std::vector<SValue> inputs = sEncodingInputs(bits);
        for (bool bigEndian : {false, true})
            for (const SArrangement& arrangement : kArrangements) {
                SCOPED_TRACE(testing::Message() << bits << (bigEndian ? " BE " : " LE ") << sArrangementName(arrangement));
                std::vector<SValue> encoded = sConvertValues(inputs, kFloat32, {bits, false, bigEndian}, arrangement);
                ASSERT_EQ(encoded.size(), inputs.size());
                for (size_t index = 0; index < inputs.size(); index++) {
                    // The input is looked up through the map, so a swapped arrangement is checked
                    // against the sample its output channel really carries.
                    double input = inputs[sMappedIndex(index, arrangement)].mFloat;
                    ASSERT_EQ(encoded[index].mInteger, sReferenceCode(input, bits))
                            << "sample " << index << ": " << std::hexfloat << input;
                }
            }
    }
}

TEST(CPCMAudioConverterTests, ConvertsBetweenInterleavedAndOneBufferPerChannel)
{
    const SLayout interleaved16{16, false, false};
    const SLayout split24{24, false, true, true};
    std::vector<SValue> values;
    // Steps of 211 run from -32768 to 30321, covering most of the 16-bit range without leaving it.
    for (int64_t index = 0; index < 300; index++)
        values.push_back({(index * 211) - 32768, 0.0});

    // Interleaved stereo 16-bit to split big-endian 24-bit and back.
    SAudioStreamBasicDescription source = sDescription(interleaved16, 2, 44100.0);
    SAudioStreamBasicDescription middle = sDescription(split24, 2, 44100.0);
    SFeeder feeder;
    feeder.mBytesPerFrame = 4;
    feeder.mFrames = (uint32_t) values.size() / 2;
    feeder.mBuffers.emplace_back(values.size() * 2);
    for (size_t index = 0; index < values.size(); index++)
        sPutSample(&feeder.mBuffers[0][index * 2], interleaved16, values[index]);
    std::unique_ptr<CAudioConverter> toSplit = sCreate(source, middle);
    std::vector<std::vector<uint8_t>> split = sConvertAll(*toSplit, feeder, middle);
    ASSERT_EQ(split.size(), 2u);
    // Widening from 16 to 24 bits multiplies by 256. The running index finds its split place as
    // before: index 5 is in buffer 1 at byte 6.
    for (size_t index = 0; index < values.size(); index++)
        EXPECT_EQ(sGetSample(&split[index % 2][(index / 2) * 3], split24).mInteger, values[index].mInteger * 256);

    // The return trip must give the very bytes it began with, since narrowing a multiple of 256 by
    // 8 bits has nothing to round. The 3 bytes per frame are those of one channel's buffer.
    SFeeder back;
    back.mBytesPerFrame = 3;
    back.mFrames = feeder.mFrames;
    back.mBuffers = split;
    std::unique_ptr<CAudioConverter> toInterleaved = sCreate(middle, source);
    EXPECT_EQ(sConvertAll(*toInterleaved, back, source)[0], feeder.mBuffers[0]);
}

TEST(CPCMAudioConverterTests, RefusesFormatsItDoesNotServe)
{
    SAudioStreamBasicDescription good = sDescription({16, false, false}, 2, 44100.0);
    // Copies the good format and changes one thing, so a refusal can be traced to that field.
    auto with = [&](auto change) {
        SAudioStreamBasicDescription description = good;
        change(description);
        return description;
    };
    // Stereo 16-bit frames have 4 bytes, so 6 contradicts the other fields. The last entry asks
    // for 16-bit floats.
    const SAudioStreamBasicDescription refused[] = {
            with([](auto& d) { d.mBitsPerChannel = 12; }),
            with([](auto& d) { d.mFormatFlags &= ~(uint32_t) CAudioConverter::kFormatFlagIsSignedInteger; }),
            with([](auto& d) { d.mChannelsPerFrame = 0; }),
            with([](auto& d) { d.mBytesPerFrame = 6; }),
            with([](auto& d) { d.mSampleRate = 0.0; }),
            sDescription({16, true, false}, 2, 44100.0),
    };
    // Each bad format is tried as the source and as the destination, with a good one on the other
    // side.
    for (const SAudioStreamBasicDescription& description : refused) {
        CAudioConverter* converter = nullptr;
        EXPECT_EQ(CAudioConverter::create(description, good, nullptr, &converter), CAudioConverter::kStatusFormatNotSupported);
        EXPECT_EQ(CAudioConverter::create(good, description, nullptr, &converter), CAudioConverter::kStatusFormatNotSupported);
        EXPECT_EQ(converter, nullptr);
    }
}

// MARK: Channels

TEST(CPCMAudioConverterTests, ChannelMapsChooseTheSourceOfEachOutput)
{
    struct SCase {
        uint32_t mSourceChannels;
        uint32_t mDestinationChannels;
        std::vector<int32_t> mMap;
        // Per output channel: the source channel it carries, or -1 for silence.
        std::vector<int32_t> mExpected;
    };
    // An empty map leaves the default: channels go across in order, outputs with no source are
    // silent, and surplus source channels are dropped. A map may also repeat a channel, as 2 does
    // in the 3 to 4 row.
    const SCase cases[] = {
            {1, 2, {0, 0}, {0, 0}},          {1, 2, {}, {0, -1}},           {2, 1, {}, {0}},
            {2, 1, {1}, {1}},                {2, 2, {1, 0}, {1, 0}},        {3, 4, {2, -1, 0, 2}, {2, -1, 0, 2}},
            {6, 2, {}, {0, 1}},              {2, 6, {}, {0, 1, -1, -1, -1, -1}},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(testing::Message() << test.mSourceChannels << " to " << test.mDestinationChannels);
        constexpr uint32_t kFrames = 500;
        std::vector<float> samples;
        // Makes each sample tell its channel and frame. Channels lie 1/8 apart and the frame part
        // stays below 500/65536, so they cannot overlap; the sums are exact in a float, which
        // allows the comparison for equality.
        for (uint32_t frame = 0; frame < kFrames; frame++)
            for (uint32_t channel = 0; channel < test.mSourceChannels; channel++)
                samples.push_back((float) (channel + 1) / 8.0f + (float) frame / 65536.0f);
        SFeeder feeder = sFloatFeeder(samples, test.mSourceChannels);
        SAudioStreamBasicDescription destination = sDescription(kFloat32, test.mDestinationChannels, 44100.0);
        std::unique_ptr<CAudioConverter> converter = sCreate(sDescription(kFloat32, test.mSourceChannels, 44100.0), destination);
        if (!test.mMap.empty()) {
            ASSERT_EQ(converter->setProperty('chmp', (uint32_t) (test.mMap.size() * 4), test.mMap.data()), 0);
        }
        std::vector<float> output = sFloats(sConvertAll(*converter, feeder, destination)[0]);
        ASSERT_EQ(output.size(), (size_t) kFrames * test.mDestinationChannels);
        for (uint32_t frame = 0; frame < kFrames; frame++)
            for (uint32_t channel = 0; channel < test.mDestinationChannels; channel++) {
                int32_t from = test.mExpected[channel];
                float expected = (from < 0) ? 0.0f : samples[(frame * test.mSourceChannels) + (uint32_t) from];
                ASSERT_EQ(output[(frame * test.mDestinationChannels) + channel], expected) << frame << " " << channel;
            }
    }
}

TEST(CPCMAudioConverterTests, RefusesChannelMapsThatDoNotFit)
{
    // The three maps fail for an index past the last source channel, an index below -1, and a
    // length that does not match the two output channels.
    std::unique_ptr<CAudioConverter> converter = sCreate(sDescription(kFloat32, 2, 44100.0), sDescription(kFloat32, 2, 44100.0));
    const int32_t pastTheSource[2] = {0, 2};
    const int32_t belowSilence[2] = {-2, 0};
    const int32_t one[1] = {0};
    EXPECT_EQ(converter->setProperty('chmp', 8, pastTheSource), CAudioConverter::kStatusBadValue);
    EXPECT_EQ(converter->setProperty('chmp', 8, belowSilence), CAudioConverter::kStatusBadValue);
    EXPECT_EQ(converter->setProperty('chmp', 4, one), CAudioConverter::kStatusBadValue);
    // Starts from values that are not a valid map, so reading 0 and 1 shows that getProperty wrote
    // them and that the refused maps changed nothing.
    int32_t map[2] = {7, 7};
    uint32_t size = sizeof(map);
    ASSERT_EQ(converter->getProperty('chmp', &size, map), 0);
    EXPECT_EQ(map[0], 0);
    EXPECT_EQ(map[1], 1);
    EXPECT_EQ(converter->setProperty('brat', 4, one), CAudioConverter::kStatusUnknownProperty);
    bool writable = false;
    ASSERT_EQ(converter->getPropertyInfo('chmp', &size, &writable), 0);
    EXPECT_EQ(size, 8u);
    EXPECT_TRUE(writable);
    // 'srcq' is known even though both rates are equal here, while 'xops' and 'brat' are refused
    // between PCM formats.
    ASSERT_EQ(converter->getPropertyInfo('srcq', &size, &writable), 0);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(converter->getPropertyInfo('xops', &size, &writable), CAudioConverter::kStatusUnknownProperty);
    uint32_t quality = 0;
    size = 4;
    ASSERT_EQ(converter->getProperty('srcq', &size, &quality), 0);
    // The default quality of 64 is the lowest that selects SOXR_MQ in the test below.
    EXPECT_EQ(quality, 64u);
}

// MARK: Rates

TEST(CPCMAudioConverterTests, QualityChoosesTheRateConverterRecipe)
{
    struct SCase {
        uint32_t mQuality;
        unsigned long mRecipe;
    };
    // Holds both edges of each band, such as 96 and 126 for SOXR_HQ; SOXR_VHQ is reached by 127
    // alone.
    const SCase cases[] = {{127, SOXR_VHQ}, {126, SOXR_HQ}, {96, SOXR_HQ}, {95, SOXR_MQ}, {64, SOXR_MQ},
                           {63, SOXR_LQ},   {32, SOXR_LQ},  {31, SOXR_QQ}, {0, SOXR_QQ}};
    // Noise has content at all frequencies, so differences between the recipes' filters show in
    // the output.
    std::vector<float> samples(20000);
    std::mt19937 random(7);
    for (float& sample : samples)
        sample = std::uniform_real_distribution<float>(-0.5f, 0.5f)(random);
    std::map<unsigned long, std::vector<float>> byRecipe;
    for (unsigned long recipe : {SOXR_VHQ, SOXR_HQ, SOXR_MQ, SOXR_LQ, SOXR_QQ}) {
        soxr_quality_spec_t quality = soxr_quality_spec(recipe, 0);
        soxr_t resampler = soxr_create(44100.0, 48000.0, 1, nullptr, nullptr, &quality, nullptr);
        // 20000 frames become about 21769 at the higher rate, so 30000 leaves room for the flushed
        // tail.
        std::vector<float> output(30000);
        size_t used = 0, made = 0, flushed = 0;
        soxr_process(resampler, samples.data(), samples.size(), &used, output.data(), output.size(), &made);
        // A null input tells soxr that the signal has ended, and it gives out what its filter
        // still holds. Without this the reference would lack the end that the converter delivers.
        soxr_process(resampler, nullptr, 0, nullptr, output.data() + made, output.size() - made, &flushed);
        soxr_delete(resampler);
        output.resize(made + flushed);
        byRecipe[recipe] = output;
    }
    // The recipes differ, so each quality is told apart.
    for (auto entry = byRecipe.begin(); std::next(entry) != byRecipe.end(); entry++)
        EXPECT_NE(entry->second, std::next(entry)->second);
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mQuality);
        SAudioStreamBasicDescription destination = sDescription(kFloat32, 1, 48000.0);
        std::unique_ptr<CAudioConverter> converter = sCreate(sDescription(kFloat32, 1, 44100.0), destination);
        ASSERT_EQ(converter->setProperty('srcq', 4, &test.mQuality), 0);
        SFeeder feeder = sFloatFeeder(samples, 1);
        // Equality is exact, though the converter's input comes in pieces of 1000 frames and its
        // output in fills of 777, while the reference took its input in one call. The way the
        // stream is cut must not change a sample.
        EXPECT_EQ(sFloats(sConvertAll(*converter, feeder, destination)[0]), byRecipe[test.mRecipe]);
    }
    uint32_t tooHigh = 128;
    std::unique_ptr<CAudioConverter> converter = sCreate(sDescription(kFloat32, 1, 44100.0), sDescription(kFloat32, 1, 48000.0));
    EXPECT_EQ(converter->setProperty('srcq', 4, &tooHigh), CAudioConverter::kStatusBadValue);
}

TEST(CPCMAudioConverterTests, RateConversionGivesOutItsTailAtTheEnd)
{
    struct SCase {
        double mFrom;
        double mTo;
        uint32_t mFrames;
    };
    // The last two lengths do not convert to whole frames: 10000 at 44100 gives about 21768.7 at
    // 96000. That is why the check allows a difference of one frame.
    const SCase cases[] = {{44100, 48000, 44100}, {48000, 44100, 48000}, {44100, 96000, 10000}, {96000, 22050, 9999}};
    for (const SCase& test : cases) {
        SCOPED_TRACE(testing::Message() << test.mFrom << " -> " << test.mTo);
        SAudioStreamBasicDescription destination = sDescription({24, false, false}, 2, test.mTo);
        std::unique_ptr<CAudioConverter> converter = sCreate(sDescription({16, false, false}, 2, test.mFrom), destination);
        uint32_t quality = 127;
        ASSERT_EQ(converter->setProperty('srcq', 4, &quality), 0);
        SFeeder feeder;
        feeder.mBytesPerFrame = 4;
        feeder.mFrames = test.mFrames;
        // A constant signal is enough, as only the length of the output is checked.
        feeder.mBuffers.emplace_back((size_t) test.mFrames * 4, 0x10);
        size_t bytes = sConvertAll(*converter, feeder, destination)[0].size();
        double expected = test.mFrames * test.mTo / test.mFrom;
        // Stereo 24-bit frames have 6 bytes. Frames still held in the rate converter when the
        // input ends would show here as a short count.
        EXPECT_NEAR((double) bytes / 6, expected, 1.0);
    }
}

TEST(CPCMAudioConverterTests, RateConversionIsAlignedWithItsInput)
{
    // Cross-correlation of the converted tone with the ideal tone at the output rate peaks at lag 0.
    for (uint32_t bits : {24u, 32u}) {
        SCOPED_TRACE(bits);
        constexpr uint32_t kFrames = 44100;
        std::vector<float> tone = sTone(1000.0, 44100.0, kFrames);
        SFeeder feeder = sFloatFeeder(tone, 1);
        SLayout to{bits, false, false};
        SAudioStreamBasicDescription destination = sDescription(to, 1, 48000.0);
        std::unique_ptr<CAudioConverter> converter = sCreate(sDescription(kFloat32, 1, 44100.0), destination);
        std::vector<uint8_t> output = sConvertAll(*converter, feeder, destination)[0];
        std::vector<double> converted;
        // Integer codes are scaled back to the range of the ideal tone; only integer layouts are
        // used, so mInteger is the field to read.
        for (size_t index = 0; index + (bits / 8) <= output.size(); index += bits / 8)
            converted.push_back((double) sGetSample(&output[index], to).mInteger / std::ldexp(1.0, (int) bits - 1));
        std::vector<float> ideal = sTone(1000.0, 48000.0, (uint32_t) converted.size());
        // Lies outside the lags tried, so it cannot pass for a result if no sum is ever larger
        // than the start value.
        int bestLag = 100;
        double best = -1e30;
        // The tone repeats every 48 samples at 48000, and the 41 lags span less than that, so just
        // one peak can fall among them.
        for (int lag = -20; lag <= 20; lag++) {
            double sum = 0.0;
            // Leaves out 1000 samples at each end, where the filter meets the edges of the signal.
            // This also keeps index + lag inside the ideal tone.
            for (size_t index = 1000; index + 1000 < converted.size(); index++)
                sum += converted[index] * ideal[(size_t) ((int) index + lag)];
            if (sum > best) {
                best = sum;
                bestLag = lag;
            }
        }
        EXPECT_EQ(bestLag, 0);
    }
}

TEST(CPCMAudioConverterTests, ResetStartsAFreshSignal)
{
    SAudioStreamBasicDescription destination = sDescription(kFloat32, 1, 48000.0);
    std::unique_ptr<CAudioConverter> converter = sCreate(sDescription(kFloat32, 1, 44100.0), destination);
    std::vector<float> tone = sTone(440.0, 44100.0, 5000);
    SFeeder first = sFloatFeeder(tone, 1);
    std::vector<uint8_t> once = sConvertAll(*converter, first, destination)[0];
    // The first run has taken the converter to the end of its input. Reset must clear that along
    // with any filter history, or the second output would differ from the first.
    ASSERT_EQ(converter->reset(), 0);
    // A new feeder is needed because the first one's position stands at its end.
    SFeeder second = sFloatFeeder(tone, 1);
    EXPECT_EQ(sConvertAll(*converter, second, destination)[0], once);
}
