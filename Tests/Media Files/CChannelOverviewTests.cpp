#include "CChannelOverview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr Float32 kInfinity = std::numeric_limits<Float32>::infinity();

struct SAnswer {
    UInt64 mRemaining;
    Float32 mMin;
    Float32 mMax;
};

SAnswer sQuery(const CChannelOverview& overview, UInt64 start, UInt64 remaining)
{
    SAnswer answer{remaining, kInfinity, -kInfinity};
    overview.getMinMax(start, answer.mRemaining, answer.mMin, answer.mMax);
    return answer;
}

void sFill(CChannelOverview& overview, const std::vector<Float32>& samples)
{
    for (Float32 sample : samples)
        overview.addSample(sample);
}

// The frames of the block that the entries of the request's level holding [start, start + n) cover.
SAnswer sBruteForce(const std::vector<Float32>& samples, UInt64 start, UInt64 remaining)
{
    SAnswer answer{remaining, kInfinity, -kInfinity};
    if (start >= samples.size())
        return answer;
    UInt64 n = std::min<UInt64>(remaining, samples.size() - start);
    UInt64 entryFrames = UInt64(1) << (4 * (CChannelOverview::sGetLevel(remaining) + 0));
    UInt64 from = start / entryFrames * entryFrames;
    UInt64 to = std::min<UInt64>(((start + n - 1) / entryFrames + 1) * entryFrames, samples.size());
    for (UInt64 index = from; index < to; index++) {
        answer.mMin = std::min(answer.mMin, samples[index]);
        answer.mMax = std::max(answer.mMax, samples[index]);
    }
    answer.mRemaining = remaining - n;
    return answer;
}

}

TEST(CChannelOverviewTests, ThreeFramesAnswerTheirMinimumAndMaximumAtTheFinestLevel)
{
    CChannelOverview overview;
    sFill(overview, {0.5f, -0.25f, 0.75f});
    SAnswer answer = sQuery(overview, 0, 3);
    EXPECT_EQ(answer.mMin, -0.25f);
    EXPECT_EQ(answer.mMax, 0.75f);
    EXPECT_EQ(answer.mRemaining, 0u);
    EXPECT_EQ(CChannelOverview::sGetLevel(3), 1u);
}

TEST(CChannelOverviewTests, AStretchInsideOneEntryUsesThatEntryOnly)
{
    std::vector<Float32> samples(64, 0.0f);
    samples[0] = -1.0f;
    samples[15] = 1.0f;
    samples[16] = -0.1f;
    samples[31] = 0.2f;
    samples[32] = -0.9f;
    samples[40] = 0.9f;
    CChannelOverview overview;
    sFill(overview, samples);
    SAnswer answer = sQuery(overview, 20, 10);
    EXPECT_EQ(answer.mMin, -0.1f);
    EXPECT_EQ(answer.mMax, 0.2f);
    EXPECT_EQ(answer.mRemaining, 0u);
}

TEST(CChannelOverviewTests, AStretchEndingInAFurtherEntryTakesThatEntryToo)
{
    std::vector<Float32> samples(64, 0.0f);
    samples[49] = 0.6f;
    CChannelOverview overview;
    sFill(overview, samples);
    EXPECT_EQ(sQuery(overview, 20, 30).mMax, 0.6f);
}

TEST(CChannelOverviewTests, ALongerRequestTakesWhatTheBlockHasAtTheLevelOfTheWholeRequest)
{
    std::vector<Float32> samples(100);
    for (UInt32 index = 0; index < samples.size(); index++)
        samples[index] = ((Float32) index - 40.0f) / 100.0f;
    CChannelOverview overview;
    sFill(overview, samples);
    SAnswer answer = sQuery(overview, 0, 300);
    EXPECT_EQ(answer.mRemaining, 200u);
    EXPECT_EQ(answer.mMin, -0.4f);
    EXPECT_EQ(answer.mMax, 0.59f);
    EXPECT_EQ(CChannelOverview::sGetLevel(300), 2u);
}

TEST(CChannelOverviewTests, TheCoarsestLevelHoldsTheWholeBlock)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<Float32> sample(-1.0f, 1.0f);
    std::vector<Float32> samples(CChannelOverview::kMaxFrameCount);
    for (Float32& value : samples)
        value = sample(random);
    CChannelOverview overview;
    sFill(overview, samples);
    SAnswer answer = sQuery(overview, 12345, 70000);
    EXPECT_EQ(answer.mMin, *std::min_element(samples.begin(), samples.end()));
    EXPECT_EQ(answer.mMax, *std::max_element(samples.begin(), samples.end()));
    EXPECT_EQ(answer.mRemaining, 70000u - (65536u - 12345u));
    EXPECT_EQ(CChannelOverview::sGetLevel(65536), 4u);
}

TEST(CChannelOverviewTests, AStartAtOrPastTheCountSuppliesNothing)
{
    CChannelOverview overview;
    sFill(overview, {0.5f, -0.5f});
    for (UInt64 start : {2u, 3u, 70000u}) {
        SAnswer answer = sQuery(overview, start, 10);
        EXPECT_EQ(answer.mRemaining, 10u) << start;
        EXPECT_EQ(answer.mMin, kInfinity) << start;
        EXPECT_EQ(answer.mMax, -kInfinity) << start;
    }
}

TEST(CChannelOverviewTests, AnswersEqualTheFramesOfTheChosenEntries)
{
    std::mt19937 random(36);
    std::uniform_real_distribution<Float32> sample(-1.0f, 1.0f);
    for (UInt32 round = 0; round < 20; round++) {
        std::vector<Float32> samples(std::uniform_int_distribution<UInt32>(1, 65536)(random));
        for (Float32& value : samples)
            value = sample(random);
        CChannelOverview overview;
        sFill(overview, samples);
        for (UInt32 query = 0; query < 50; query++) {
            UInt64 start = std::uniform_int_distribution<UInt64>(0, samples.size() - 1)(random);
            UInt64 length = UInt64(1) << std::uniform_int_distribution<UInt32>(0, 17)(random);
            length = std::uniform_int_distribution<UInt64>(1, length)(random);
            SAnswer expected = sBruteForce(samples, start, length);
            SAnswer answer = sQuery(overview, start, length);
            EXPECT_EQ(answer.mRemaining, expected.mRemaining) << start << " " << length;
            EXPECT_EQ(answer.mMin, expected.mMin) << start << " " << length;
            EXPECT_EQ(answer.mMax, expected.mMax) << start << " " << length;
        }
    }
}
