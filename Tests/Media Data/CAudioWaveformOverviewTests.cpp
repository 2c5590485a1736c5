/*
 * Feeds known samples to a CAudioWaveformOverview and compares the signed byte pairs it stores, a
 * minimum and a maximum per block of frames, with values worked out by hand or by a slow
 * reference. Samples go in as SSamples blocks and come back through sPairs, the format info,
 * min/max ranges or the dictionary form. A block stays open until its frames are complete, and
 * getBlockCount leaves it out while getData, getFormatInfo and getDictionary take it in, so the
 * order of these calls decides which count a test may expect. Damaged forms and refused input are
 * covered too.
 */
#include "CAudioData.h"
#include "CAudioWaveformOverview.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CString.h"
#include "FatalPathExpectations.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Passes the block length through a form that has no other key, so the overview starts without
// blocks. The constructor's second argument is the fallback for a form without a usable
// samplesPerBlock; a length of 0 here would therefore give blocks of 256.
std::unique_ptr<CAudioWaveformOverview> sOverview(UInt32 samplesPerBlock)
{
    CDictionaryX form;
    form.setUInt32("samplesPerBlock", samplesPerBlock);
    return std::make_unique<CAudioWaveformOverview>(form, CAudioWaveformOverview::kDefaultSamplesPerBlock);
}

// Holds its bytes for the block that views them.
struct SSamples {
    // mBlock is built from mBytes.data(), which works because mBytes is declared first and so is
    // initialised first. Swapping the two members would hand the block a pointer from a vector
    // that does not exist yet.
    SSamples(const void* bytes, UInt32 byteCount, UInt32 frames) :
            mBytes(static_cast<const UInt8*>(bytes), static_cast<const UInt8*>(bytes) + byteCount),
            mBlock(mBytes.data(), byteCount, byteCount, frames, frames)
    {
    }

    std::vector<UInt8> mBytes;
    CAudioData mBlock;
};

// Takes interleaved samples of 4 bytes; the division drops an incomplete last frame from the frame
// count but not from the byte count. The result is held by pointer so that the block's address
// into mBytes stays good. Used as a temporary in a call, it lives until that whole statement ends,
// long enough for the overview to read it.
std::unique_ptr<SSamples> sFloats(const std::vector<Float32>& samples, UInt32 channelCount)
{
    return std::make_unique<SSamples>(samples.data(), (UInt32) (samples.size() * 4),
                                      (UInt32) samples.size() / channelCount);
}

// Copies the stored bytes in the order minimum, maximum, minimum, maximum. Asking for the data
// takes in a block that is still open, so a call in the middle of feeding can change what follows.
std::vector<SInt8> sPairs(CAudioWaveformOverview& overview)
{
    const CData& data = overview.getData();
    const SInt8* bytes = static_cast<const SInt8*>(data.getBytePtr());
    return std::vector<SInt8>(bytes, bytes + data.getSize());
}

// The lowest and highest of the samples from first to last, one at a time, NaN as silence.
std::pair<Float32, Float32> sPlainExtremes(const std::vector<Float32>& samples, size_t first, size_t last)
{
    // The start values are reversed so that a sample within full scale replaces both. For samples
    // past it one start value stays: 1.7 alone gives {1.0, 1.7}, and both become 127 once clamped.
    Float32 lowest = 1.0f, highest = -1.0f;
    for (size_t index = first; index < last; index++) {
        Float32 sample = std::isnan(samples[index]) ? 0.0f : samples[index];
        lowest = std::min(lowest, sample);
        highest = std::max(highest, sample);
    }
    return {lowest, highest};
}

// The pairs of blocks of samplesPerBlock frames, full scale at most.
std::vector<SInt8> sPlainPairs(const std::vector<Float32>& samples, UInt16 channelCount, UInt32 samplesPerBlock)
{
    std::vector<SInt8> pairs;
    // Counts the samples of all channels, since one pair covers every channel of its block. The
    // cast comes first so that the product is formed in size_t.
    size_t blockSamples = (size_t) samplesPerBlock * channelCount;
    for (size_t first = 0; first < samples.size(); first += blockSamples) {
        // The last block may be short, as an open block is when its data is asked for.
        auto [lowest, highest] = sPlainExtremes(samples, first, std::min(samples.size(), first + blockSamples));
        // The conversion to SInt8 cuts towards zero: 0.5 gives 63.5 and is stored as 63, -0.75
        // gives -95.25 and is stored as -95. Clamping first keeps 1.5 or -2.0 from leaving the
        // range of the byte.
        for (Float32 value : {lowest, highest})
            pairs.push_back((SInt8) (std::clamp(value, -1.0f, 1.0f) * 127.0f));
    }
    return pairs;
}

// Noise of a fixed seed, now and then a NaN, a zero of either sign or a value past full scale.
std::vector<Float32> sOddNoise(size_t count)
{
    // Values that a fold over several samples could treat differently from a plain loop: NaN fails
    // every ordered comparison, and the two zeros compare equal.
    const Float32 kOdd[] = {std::numeric_limits<Float32>::quiet_NaN(), -0.0f, 0.0f, 1.5f, -2.0f};
    std::vector<Float32> samples(count);
    UInt32 state = 99;
    for (Float32& sample : samples) {
        // A linear congruential step that relies on unsigned wrap-around, so the same count gives
        // the same samples in each run.
        state = state * 1664525u + 1013904223u;
        // Read as signed and divided by 2 to the 31st, the state lies between -1 and 1; the factor
        // then keeps ordinary noise within 0.8, so just the odd values pass full scale.
        sample = ((Float32) (SInt32) state) / 2147483648.0f * 0.8f;
        // The top six bits equal 3 for one value in 64. Lower bits choose the odd value, because
        // the top ones are fixed at this point.
        if ((state >> 26) == 3)
            sample = kOdd[(state >> 8) % std::size(kOdd)];
    }
    return samples;
}

} // namespace

TEST(CAudioWaveformOverviewTests, StartsEmpty)
{
    CAudioWaveformOverview overview(CDictionaryX::mEmpty, CAudioWaveformOverview::kDefaultSamplesPerBlock);
    EXPECT_EQ(overview.getBlockCount(), 0u);
    // Starts from a value that silence cannot give, so the zeros below must have been written by
    // the call.
    Float32 minimum = 5.0f;
    Float32 maximum = 5.0f;
    overview.getMinMaxValues(0, 1000, minimum, maximum);
    EXPECT_EQ(minimum, 0.0f);
    EXPECT_EQ(maximum, 0.0f);

    CDocumentContext context;
    CDictionaryX form = overview.getDictionary(context);
    // The fallback 99 would show a missing key: an empty overview still writes its count of 0.
    EXPECT_EQ(form.getUInt32("numBlocks", 99), 0u);
    EXPECT_TRUE(form.getData("data").isEmpty());
    EXPECT_EQ(form.getUInt32("samplesPerBlock", 0), 256u);
}

TEST(CAudioWaveformOverviewTests, CollectsBlocksAcrossAudioBlocks)
{
    auto overview = sOverview(256);
    // Three feeds of 100 make 300 samples: one block of 256 and 44 samples in an open one.
    std::vector<Float32> half(100, 0.5f);
    for (int feed = 0; feed < 3; feed++)
        overview->addFloatSamples(sFloats(half, 1)->mBlock, 1);
    EXPECT_EQ(overview->getBlockCount(), 1u);

    UInt32 samplesPerBlock = 0;
    UInt32 bitsPerValue = 0;
    UInt32 valuesPerBlock = 0;
    UInt32 blockCount = 0;
    overview->getFormatInfo(samplesPerBlock, bitsPerValue, valuesPerBlock, blockCount);
    EXPECT_EQ(samplesPerBlock, 256u);
    EXPECT_EQ(bitsPerValue, 8u);
    // One, although a block stores two bytes, its minimum and its maximum.
    EXPECT_EQ(valuesPerBlock, 1u);
    // The 44 samples of the open block count here, unlike in getBlockCount above.
    EXPECT_EQ(blockCount, 2u);
    EXPECT_EQ(sPairs(*overview), std::vector<SInt8>({63, 63, 63, 63}));
}

TEST(CAudioWaveformOverviewTests, TakesTheValuesOfSamples)
{
    const Float32 nan = std::numeric_limits<Float32>::quiet_NaN();
    struct SCase {
        std::vector<Float32> mSamples;
        UInt16 mChannelCount;
        std::vector<SInt8> mPairs;
    };
    // With one frame per block each frame gives a pair. The stereo frame {0.25, -0.75} gives -95
    // from its second channel and 31 from its first; 1.7 is limited to 127, and NaN counts as
    // silence.
    const SCase cases[] = {
            {{0.25f, -0.75f}, 2, {-95, 31}},
            {{0.5f, 1.7f, -0.999f, nan}, 1, {63, 63, 127, 127, -126, -126, 0, 0}},
            {{-0.5f, nan}, 2, {-63, 0}},
            {{-3.0f}, 1, {-127, -127}},
    };
    for (const SCase& testCase : cases) {
        auto overview = sOverview(1);
        overview->addFloatSamples(sFloats(testCase.mSamples, testCase.mChannelCount)->mBlock, testCase.mChannelCount);
        EXPECT_EQ(sPairs(*overview), testCase.mPairs) << testCase.mSamples[0];
    }

    struct SIntegerCase {
        std::vector<UInt8> mBytes;
        UInt8 mBits;
        bool mBigEndian;
        std::vector<SInt8> mPairs;
    };
    // Integer samples keep their most significant byte, which is the last one in little-endian
    // order and the first in big-endian order. So 0x7F at the end of three little-endian bytes
    // gives 127, and 0xC0 at the start of three big-endian ones gives -64. Unlike floats, which
    // stop at -127, integers can reach -128.
    const SIntegerCase integerCases[] = {
            // A block starts with the maximum -127, which -128 does not raise.
            {{0x00, 0x80}, 16, false, {-128, -127}},
            {{0x80, 0x00}, 16, true, {-128, -127}},
            {{0x00, 0x00, 0x7F}, 24, false, {127, 127}},
            {{0xC0, 0x00, 0x00}, 24, true, {-64, -64}},
            {{0x00, 0x00, 0x00, 0x10}, 32, false, {16, 16}},
            {{0xF0, 0x00, 0x00, 0x7F}, 32, true, {-16, -16}},
            {{0x05}, 8, false, {5, 5}},
    };
    for (const SIntegerCase& testCase : integerCases) {
        auto overview = sOverview(1);
        SSamples samples(testCase.mBytes.data(), (UInt32) testCase.mBytes.size(), 1);
        overview->addIntegerSamples(samples.mBlock, testCase.mBits, 1, testCase.mBigEndian);
        // The cast prints the width as a number; a UInt8 would be printed as a character.
        EXPECT_EQ(sPairs(*overview), testCase.mPairs) << (int) testCase.mBits;
    }

    // Long runs too: a NaN among negative samples still counts as 0.
    std::vector<Float32> negative(21, -0.5f);
    negative[13] = nan;
    auto longRun = sOverview(256);
    longRun->addFloatSamples(sFloats(negative, 1)->mBlock, 1);
    // Were the NaN skipped, the maximum would be -63, as for the other twenty samples.
    EXPECT_EQ(sPairs(*longRun), std::vector<SInt8>({-63, 0}));

    // Several samples of each size in one open block, in both byte orders.
    const UInt8 words[] = {0x00, 0x10, 0xFF, 0xEF, 0x34, 0x7F, 0x00, 0x80, 0x01, 0x02, 0x03, 0x04};
    struct SRunCase {
        UInt8 mBits;
        bool mBigEndian;
        std::vector<SInt8> mPair;
    };
    // For 16 bits little-endian the top bytes are 10, EF, 7F, 80, 02 and 04 in hexadecimal, giving
    // -128 and 127. Big-endian they are 00, FF, 34, 00, 01 and 03, giving -1 and 52.
    const SRunCase runs[] = {
            {16, false, {-128, 127}}, {16, true, {-1, 52}}, {32, false, {-128, -17}}, {32, true, {0, 52}},
            {24, false, {-1, 127}}, {24, true, {-17, 2}}, {8, false, {-128, 127}},
    };
    for (const SRunCase& testCase : runs) {
        auto run = sOverview(256);
        // The twelve bytes are shared by two channels: 3 frames at 16 bits, 2 at 24 and 6 at 8. At
        // 32 bits the division gives 1 frame, so the last four bytes are not read and 0x04 plays
        // no part in that maximum.
        UInt32 frames = (UInt32) sizeof(words) / (testCase.mBits / 8) / 2;
        SSamples samples(words, (UInt32) sizeof(words), frames);
        run->addIntegerSamples(samples.mBlock, testCase.mBits, 2, testCase.mBigEndian);
        EXPECT_EQ(sPairs(*run), testCase.mPair) << (int) testCase.mBits << testCase.mBigEndian;
    }

    auto overview = sOverview(1);
    const UInt8 lowest[] = {0x00, 0x80};
    overview->addIntegerSamples(SSamples(lowest, 2, 1).mBlock, 16, 1, false);
    Float32 minimum = 0.0f;
    Float32 maximum = 0.0f;
    overview->getMinMaxValues(0, 1, minimum, maximum);
    // Stored values are divided by 127, so -128 reads back as about -1.00787, slightly past full
    // scale.
    EXPECT_NEAR(minimum, -1.008f, 0.001f);
}

TEST(CAudioWaveformOverviewTests, ReadsRangesOverCompletedBlocks)
{
    auto overview = sOverview(10);
    // Block b holds the values -b and b, from b / 127 of full scale.
    for (int block = 0; block < 6; block++) {
        std::vector<Float32> samples(10, 0.0f);
        // The extra half puts the scaled value midway between two integers, so a small rounding
        // error cannot change the stored one: block 3 scales to 3.5 and is cut to 3. Block 0 gives
        // 0.5, stored as 0.
        samples[3] = -(block + 0.5f) / 127.0f;
        samples[7] = (block + 0.5f) / 127.0f;
        overview->addFloatSamples(sFloats(samples, 1)->mBlock, 1);
    }
    // Leaves a seventh block open at full scale, so a range that wrongly read it would return 1
    // instead of the expected values.
    overview->addFloatSamples(sFloats({1.0f, -1.0f}, 1)->mBlock, 1);

    struct SCase {
        UInt32 mFirst;
        UInt32 mCount;
        Float32 mMinimum;
        Float32 mMaximum;
    };
    // A range takes in each completed block it touches: frames 25 to 44 reach blocks 2, 3 and 4,
    // so the result is 4. Frame 60 belongs to the open block and gives silence. In the last two
    // cases start plus count does not fit 32 bits: 20 + UINT32_MAX would wrap to 19 and make the
    // range look empty, yet blocks 2 to 5 must be found.
    const SCase cases[] = {
            {25, 20, -4.0f, 4.0f},
            {0, 5, 0.0f, 0.0f},
            {51, 1000, -5.0f, 5.0f},
            {60, 10, 0.0f, 0.0f},
            {UINT32_MAX, UINT32_MAX, 0.0f, 0.0f},
            {20, UINT32_MAX, -5.0f, 5.0f},
    };
    for (const SCase& testCase : cases) {
        Float32 minimum = 9.0f;
        Float32 maximum = 9.0f;
        overview->getMinMaxValues(testCase.mFirst, testCase.mCount, minimum, maximum);
        EXPECT_FLOAT_EQ(minimum, testCase.mMinimum / 127.0f) << testCase.mFirst;
        EXPECT_FLOAT_EQ(maximum, testCase.mMaximum / 127.0f) << testCase.mFirst;
    }
}

TEST(CAudioWaveformOverviewTests, WritesAndReadsItsForm)
{
    auto overview = sOverview(4);
    // The first four samples fill a block with the pair -63 and 63; the fifth is alone in an open
    // block, which the form includes as 127 and 127.
    overview->addFloatSamples(sFloats({0.5f, -0.5f, 0.25f, 0.0f, 1.0f}, 1)->mBlock, 1);

    CDocumentContext context;
    CDictionaryX form = overview->getDictionary(context);
    EXPECT_EQ(form.getValueType("bitsPerBlock"), CDictionaryImplementation::kValueTypeNumber);
    EXPECT_EQ(form.getUInt16("bitsPerBlock", 0), 8u);
    EXPECT_EQ(form.getUInt16("channelsPerBlock", 0), 1u);
    EXPECT_EQ(form.getUInt32("numBlocks", 0), 2u);
    EXPECT_EQ(form.getUInt32("samplesPerBlock", 0), 4u);
    const SInt8 pairs[] = {-63, 63, 127, 127};
    EXPECT_EQ(form.getData("data"), CData(pairs, 4));
    // No keys beyond the five checked above.
    EXPECT_EQ(form.getCount(), 5u);

    // The fallback of 256 must lose against the 4 in the form.
    CAudioWaveformOverview read(form, 256);
    EXPECT_EQ(read.getBlockCount(), 2u);
    EXPECT_EQ(sPairs(read), sPairs(*overview));
    // Four more samples complete a block just because the length 4 was read. The short block from
    // the form counts as complete and is not filled up.
    read.addFloatSamples(sFloats({0.0f, 0.0f, 0.0f, 0.0f}, 1)->mBlock, 1);
    EXPECT_EQ(read.getBlockCount(), 3u);

    // Starts with another block length and no blocks, so both have to come from the assignment.
    CAudioWaveformOverview copy(CDictionaryX::mEmpty, 256);
    copy = read;
    EXPECT_EQ(sPairs(copy), sPairs(read));
    UInt32 samplesPerBlock = 0;
    UInt32 bits = 0;
    UInt32 values = 0;
    UInt32 blocks = 0;
    copy.getFormatInfo(samplesPerBlock, bits, values, blocks);
    EXPECT_EQ(samplesPerBlock, 4u);
    EXPECT_EQ(blocks, 3u);
}

TEST(CAudioWaveformOverviewTests, ReadsDamagedFormsWithDefaults)
{
    // Two whole pairs and a fifth byte, which just the odd-sized data below includes.
    const SInt8 pairs[] = {-10, 10, -20, 20, 5};
    CDictionaryX valid;
    valid.setUInt32("samplesPerBlock", 16);
    valid.setUInt32("numBlocks", 2);
    valid.setData("data", CData(pairs, 4));

    struct SCase {
        const char* mKey;
        CDictionaryX mForm;
        UInt32 mSamplesPerBlock;
        UInt32 mBlockCount;
    };
    // Applies one change to a copy of the valid form, so a case differs from it in a single key.
    auto changed = [&](const char* key, auto set) {
        CDictionaryX form(valid);
        set(form, key);
        return form;
    };
    auto remove = [](CDictionaryX& form, const char* key) { form.removeKey(key); };
    auto text = [](CDictionaryX& form, const char* key) { form.setString(key, CString("x")); };
    auto boolean = [](CDictionaryX& form, const char* key) { form.setBool(key, true); };
    auto dictionary = [](CDictionaryX& form, const char* key) { form.setDictionary(key, CDictionaryX()); };
    // Too large for 32 bits, so the count has to be held back by the data that is there.
    auto huge = [](CDictionaryX& form, const char* key) { form.setUInt64(key, 0xFFFFFFFFFFFFull); };
    auto zero = [](CDictionaryX& form, const char* key) { form.setUInt32(key, 0); };
    auto oddData = [&](CDictionaryX& form, const char* key) { form.setData(key, CData(pairs, 5)); };
    auto emptyData = [](CDictionaryX& form, const char* key) { form.setData(key, CData()); };
    // A missing, zero or non-numeric block length gives the fallback 256. The block count is the
    // smaller of numBlocks and the whole pairs in the data: the huge count with 4 bytes gives 2,
    // and 5 bytes give 2 with the last byte dropped. If either key is missing or of the wrong type
    // there are no blocks.
    const SCase cases[] = {
            {"samplesPerBlock", changed("samplesPerBlock", remove), 256, 2},
            {"samplesPerBlock", changed("samplesPerBlock", zero), 256, 2},
            {"samplesPerBlock", changed("samplesPerBlock", text), 256, 2},
            {"numBlocks", changed("numBlocks", remove), 16, 0},
            {"numBlocks", changed("numBlocks", huge), 16, 2},
            {"numBlocks", changed("numBlocks", dictionary), 16, 0},
            {"data", changed("data", remove), 16, 0},
            {"data", changed("data", emptyData), 16, 0},
            {"data", changed("data", oddData), 16, 2},
            {"data", changed("data", boolean), 16, 0},
            {"data", changed("data", text), 16, 0},
    };
    for (const SCase& testCase : cases) {
        CAudioWaveformOverview overview(testCase.mForm, 256);
        UInt32 samplesPerBlock = 0;
        UInt32 bits = 0;
        UInt32 values = 0;
        UInt32 blocks = 0;
        overview.getFormatInfo(samplesPerBlock, bits, values, blocks);
        EXPECT_EQ(samplesPerBlock, testCase.mSamplesPerBlock) << testCase.mKey;
        EXPECT_EQ(blocks, testCase.mBlockCount) << testCase.mKey;
        EXPECT_EQ(overview.getData().getSize(), 2 * blocks) << testCase.mKey;
        Float32 minimum = 0.0f;
        Float32 maximum = 0.0f;
        overview.getMinMaxValues(0, 1000000, minimum, maximum);
        // One sample leaves a new block open for both lengths, 16 and 256, so the completed count
        // must not move.
        overview.addFloatSamples(sFloats({0.5f}, 1)->mBlock, 1);
        EXPECT_EQ(overview.getBlockCount(), blocks);
    }
}

TEST(CAudioWaveformOverviewTests, SurvivesEveryDamageToItsForm)
{
    auto overview = sOverview(16);
    // 40 samples make two blocks of 16 and a short one of 8, so the form to be damaged holds three
    // pairs.
    overview->addFloatSamples(sFloats(std::vector<Float32>(40, 0.5f), 1)->mBlock, 1);
    CDocumentContext context;
    for (const SDamagedForm& damaged : sDamagedForms(overview->getDictionary(context))) {
        SCOPED_TRACE(damaged.mDescription);
        CAudioWaveformOverview read(damaged.mForm, 256);
        Float32 minimum = 0.0f;
        Float32 maximum = 0.0f;
        read.getMinMaxValues(0, UINT32_MAX, minimum, maximum);
        read.addFloatSamples(sFloats(std::vector<Float32>(300, 0.25f), 1)->mBlock, 1);
        // Read in a statement of its own, before the count: asking for the data takes in the open
        // block, and the order of evaluation inside the macro is not fixed.
        UInt32 size = read.getData().getSize();
        EXPECT_EQ(size, 2 * read.getBlockCount());
    }
}

TEST(CAudioWaveformOverviewTests, RefusesBlocksWithoutTheirSamples)
{
    auto overview = sOverview(256);
    std::vector<Float32> samples(5, 0.0f);
    auto floats = sFloats(samples, 1);
    // The block holds 20 bytes. Three frames of two float channels would need 24, and 256 channels
    // of 16 bits 1536, so both are refused before a sample is read.
    floats->mBlock.setFrameCount(3);
    EXPECT_FATAL_IN(overview->addFloatSamples(floats->mBlock, 2), "sCheckBlock");
    EXPECT_FATAL_IN(overview->addFloatSamples(floats->mBlock, 0), "sCheckBlock");
    EXPECT_FATAL_IN(overview->addIntegerSamples(floats->mBlock, 16, 256, false), "sCheckBlock");
    EXPECT_FATAL_IN(overview->addIntegerSamples(floats->mBlock, 64, 1, false), "addIntegerSamples");
    EXPECT_FATAL_IN(CAudioWaveformOverview(CDictionaryX::mEmpty, 0), "CAudioWaveformOverview");

    // Three mono frames of 32 bits need 12 of the 20 bytes, so this is accepted. They stay in an
    // open block until closeBlock turns them into a counted one.
    overview->addIntegerSamples(floats->mBlock, 32, 1, false);
    overview->closeBlock();
    EXPECT_EQ(overview->getBlockCount(), 1u);
}

// Whole blocks of floats and runs given by their extremes give the pairs found one sample at a time, for blocks of
// any length against the runs the folds take at once.
TEST(CAudioWaveformOverviewTests, FloatBlocksAndRunsAgreeWithOneSampleAtATime)
{
    struct SCase {
        UInt32 mSamplesPerBlock;
        UInt16 mChannelCount;
        size_t mFrames;
    };
    // Some lengths end on a block and some inside one: 301 frames are exactly 43 blocks of 7,
    // while 1000 frames leave 8 over after 62 blocks of 16.
    const SCase cases[] = {{1, 1, 40}, {7, 2, 301}, {16, 1, 1000}, {33, 3, 999}, {256, 2, 5000}, {256, 1, 70000}};
    for (const SCase& testCase : cases) {
        std::vector<Float32> samples = sOddNoise(testCase.mFrames * testCase.mChannelCount);
        std::vector<SInt8> expected = sPlainPairs(samples, testCase.mChannelCount, testCase.mSamplesPerBlock);

        auto wholeBlock = sOverview(testCase.mSamplesPerBlock);
        wholeBlock->addFloatSamples(sFloats(samples, testCase.mChannelCount)->mBlock, testCase.mChannelCount);
        EXPECT_EQ(sPairs(*wholeBlock), expected) << testCase.mSamplesPerBlock;

        auto runs = sOverview(testCase.mSamplesPerBlock);
        // The loop moves on just as long as getFramesLeftInBlock gives at least 1, so a block
        // filled by a run must make room for the next at once. With blocks of 7, frames 0 to 6 go
        // in as runs of 1, 2, 1, 2 and 1.
        for (size_t frame = 0; frame < testCase.mFrames;) {
            // Runs of 1, 2 or 3 frames, each cut at the open block's end.
            UInt32 run = (UInt32) std::min({testCase.mFrames - frame, (size_t) runs->getFramesLeftInBlock(),
                                            1 + (frame % 3)});
            // The extremes are passed on unclamped, up to 1.5 and -2.0, so the run has to limit
            // them as single samples are limited.
            auto [lowest, highest] = sPlainExtremes(samples, frame * testCase.mChannelCount,
                                                    (frame + run) * testCase.mChannelCount);
            runs->addFloatRun(run, lowest, highest);
            frame += run;
        }
        EXPECT_EQ(sPairs(*runs), expected) << testCase.mSamplesPerBlock;
    }
}
