/*
 * Checks the overview that keeps minimums and maximums of a block of up to 65536 frames, in
 * entries of 16, 256, 4096 and 65536 frames. A query picks a level from the length asked for,
 * takes whole entries, widens the caller's min and max and lowers its count of remaining frames.
 * The tests go from small cases worked by hand, through a brute-force model with random blocks, to
 * comparisons to the bit between ways of writing samples and of storing records. Random seeds are
 * fixed, so a failure repeats.
 */
#include "CChannelOverview.h"

#include "CMappedRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr Float32 kInfinity = std::numeric_limits<Float32>::infinity();

struct SAnswer {
    UInt64 mRemaining;
    Float32 mMin;
    Float32 mMax;
};

// getMinMax updates its last three arguments in place, so they start as the full request and as
// infinities of opposite sign: an extreme found replaces them, and a query that finds nothing
// leaves them recognisable.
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
    // Entries of a level cover 16 to the power of that level: 16 frames at level 1, 256 at level
    // 2. The level is chosen by the whole request, not by n, the part that this block can supply.
    UInt64 entryFrames = UInt64(1) << (4 * (CChannelOverview::sGetLevel(remaining) + 0));
    // Widens the stretch to whole entries. For start 20 and 10 frames at level 1, from is 20 / 16
    // * 16 = 16 and to is (29 / 16 + 1) * 16 = 32; a last entry that is not full ends at the
    // sample count.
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
    // The stretch asked for is 20 to 29. Its entry covers 16 to 31, so the values at 16 and 31
    // count although they lie outside the stretch, while the larger ones at 0, 15, 32 and 40
    // belong to neighbouring entries.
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
    // A rising ramp from -0.40 at frame 0 to 0.59 at frame 99. The block supplies 100 of the 300
    // frames asked for, so 200 remain.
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
    // The block supplies 65536 - 12345 = 53191 frames, leaving 16809, yet the extremes are those
    // of the whole block: its single coarsest entry includes the frames before the start.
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
            // First a power of two up to 131072, then a length up to it. This keeps short requests
            // common; a single even draw would almost never pick one of 16 frames or fewer.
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

namespace {

// Comparing bits tells -0 from 0 and lets a NaN match an identical NaN, neither of which == does
// for floats.
UInt32 sBitsOf(Float32 value)
{
    UInt32 bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The in-order fold of each run of 16 of one channel's samples, as the finest entries hold it.
void sFoldRuns(const Float32* channel, UInt64 stride, std::vector<Float32>& lows, std::vector<Float32>& highs)
{
    for (UInt64 run = 0; run < CChannelOverview::kMaxFrameCount / 16; run++) {
        // Order matters for NaN. std::min and std::max keep their first argument when the
        // comparison is false, so a NaN in the first frame stays to the end, while one further on
        // is skipped. Among zeros of either sign the first one met is kept in the same way.
        Float32 low = channel[run * 16 * stride], high = low;
        for (UInt64 index = 1; index < 16; index++) {
            low = std::min(low, channel[((run * 16) + index) * stride]);
            high = std::max(high, channel[((run * 16) + index) * stride]);
        }
        lows.push_back(low);
        highs.push_back(high);
    }
}

// Every entry of every level against the in-order fold of its runs, to the bit.
void sExpectInOrderEntries(const CChannelOverview& overview, const Float32* channel, UInt64 stride,
                           const std::string& name)
{
    std::vector<Float32> runLows, runHighs;
    sFoldRuns(channel, stride, runLows, runHighs);
    for (UInt64 entryFrames : {16, 256, 4096, 65536})
        for (UInt64 start = 0; start < CChannelOverview::kMaxFrameCount; start += entryFrames) {
            // Folds runs, not frames, and the two can differ: a later run that starts with NaN is
            // NaN as a whole and is skipped, along with its 15 other frames. If the first run is
            // NaN, the entry is NaN.
            Float32 low = runLows[start / 16], high = runHighs[start / 16];
            for (UInt64 run = (start / 16) + 1; run < (start + entryFrames) / 16; run++) {
                low = std::min(low, runLows[run]);
                high = std::max(high, runHighs[run]);
            }
            SAnswer answer = sQuery(overview, start, entryFrames);
            // Repeats what the query does to its starting value. With infinity as the first
            // argument a NaN entry changes nothing, so the expected answer for it is infinity and
            // not NaN.
            ASSERT_EQ(sBitsOf(answer.mMin), sBitsOf(std::min(kInfinity, low))) << name << " " << start << " "
                                                                               << entryFrames;
            ASSERT_EQ(sBitsOf(answer.mMax), sBitsOf(std::max(-kInfinity, high))) << name << " " << start << " "
                                                                                 << entryFrames;
        }
}

}

// Whole runs of 16 frames give every entry of every level the in-order fold of its frames' runs, to the bit,
// whatever NaNs, zeros of either sign and infinities they hold: one channel of frames of any width, and both
// channels of stereo frames at once, written in pieces that split runs.
TEST(CChannelOverviewTests, WholeRunsFoldAsInOrderWhateverNaNsZerosAndInfinitiesTheyHold)
{
    std::mt19937 random(75);
    std::uniform_real_distribution<Float32> value(-1.0f, 1.0f);
    const Float32 specials[] = {std::numeric_limits<Float32>::quiet_NaN(), -0.0f, 0.0f, kInfinity, -kInfinity};
    for (UInt64 stride : {1, 2, 6})
        for (UInt32 percent : {0, 3, 40}) {
            std::vector<Float32> frames(CChannelOverview::kMaxFrameCount * stride);
            for (Float32& sample : frames) {
                bool isSpecial = std::uniform_int_distribution<UInt32>(0, 99)(random) < percent;
                sample = isSpecial ? specials[std::uniform_int_distribution<UInt32>(0, 4)(random)] : value(random);
            }
            std::string name = std::to_string(stride) + " wide, " + std::to_string(percent) + "%";
            // Takes the last channel of the frame, so a read that ignores the offset or the stride
            // meets other samples.
            const Float32* channel = frames.data() + stride - 1;
            CChannelOverview overview;
            overview.addSamples(channel, CChannelOverview::kMaxFrameCount, stride);
            sExpectInOrderEntries(overview, channel, stride, name);
            if (stride != 2)
                continue;
            // In whole writes, then in writes that split runs, against each channel written in the same writes.
            for (UInt64 shortPiece : {2048, 682}) {
                CChannelOverview both[2], each[2];
                // piece changes inside the loop, and done then advances by the new value. As it
                // starts at 2048, the short write comes first and the two sizes alternate: 682 is
                // 42 * 16 + 10, so the second write begins 10 frames into a run. After 24 such
                // pairs, 24 * 2730 = 65520 frames, the last write is cut to 16.
                for (UInt64 done = 0, piece = 2048; done < CChannelOverview::kMaxFrameCount; done += piece) {
                    piece = std::min<UInt64>((piece == 2048) ? shortPiece : 2048,
                                             CChannelOverview::kMaxFrameCount - done);
                    CChannelOverview::addStereoSamples(both[0], both[1], frames.data() + (done * 2), piece);
                    for (UInt64 index = 0; index < 2; index++)
                        each[index].addSamples(frames.data() + (done * 2) + index, piece, 2);
                }
                for (UInt64 entryFrames : {16, 256, 4096, 65536})
                    for (UInt64 start = 0; start < CChannelOverview::kMaxFrameCount; start += entryFrames)
                        for (UInt64 index = 0; index < 2; index++) {
                            SAnswer fast = sQuery(both[index], start, entryFrames);
                            SAnswer plain = sQuery(each[index], start, entryFrames);
                            ASSERT_EQ(sBitsOf(fast.mMin), sBitsOf(plain.mMin)) << name << " " << shortPiece << " "
                                                                               << start << " " << entryFrames;
                            ASSERT_EQ(sBitsOf(fast.mMax), sBitsOf(plain.mMax)) << name << " " << shortPiece << " "
                                                                               << start << " " << entryFrames;
                        }
                // 2048 is 128 whole runs, so these writes must also match the in-order fold.
                // Writes that split runs are held to the single-channel path alone.
                if (shortPiece == 2048)
                    for (UInt64 index = 0; index < 2; index++)
                        sExpectInOrderEntries(both[index], frames.data() + index, 2, name);
            }
        }
}

namespace {

// A folder of the test's own, gone with the object.
struct SRecordsFolder {
    SRecordsFolder()
    {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string, and it
        // creates the folder under the resulting name.
        std::string pattern = (std::filesystem::temp_directory_path() / "CChannelOverviewTests-XXXXXX").string();
        mPath = ::mkdtemp(pattern.data());
    }
    ~SRecordsFolder() { std::filesystem::remove_all(mPath); }

    std::string mPath;
};

// Every query of a grid of starts and lengths, the same to the bit from both overviews.
void sExpectSameAnswers(const CChannelOverview& made, const CChannelOverview& expected, const std::string& name)
{
    // 997 is 62 * 16 + 5, so a step shifts the start by 5 within its run and the grid meets many
    // offsets. Starts past a short block's count are included, and there both overviews must agree
    // on supplying nothing.
    for (UInt64 start = 0; start < CChannelOverview::kMaxFrameCount + 16; start += 997)
        for (UInt64 length : {1, 17, 300, 5000, 65536, 100000}) {
            SAnswer answer = sQuery(made, start, length), wanted = sQuery(expected, start, length);
            ASSERT_EQ(answer.mRemaining, wanted.mRemaining) << name << " " << start << " " << length;
            ASSERT_EQ(sBitsOf(answer.mMin), sBitsOf(wanted.mMin)) << name << " " << start << " " << length;
            ASSERT_EQ(sBitsOf(answer.mMax), sBitsOf(wanted.mMax)) << name << " " << start << " " << length;
        }
}

}

// Overviews of blocks of every length, their records mapped (and taken again by the next overview once one goes,
// holding its entries), answer as overviews of the heap; records that cannot be had leave them on the heap.
TEST(CChannelOverviewTests, MappedRecordsAnswerAsRecordsOfTheHeap)
{
    std::mt19937 random(109);
    std::uniform_real_distribution<Float32> value(-1.0f, 1.0f);
    // Declared before the records, so it is destroyed after them and the folder is removed last.
    SRecordsFolder folder;
    Host::CMappedRecords records(folder.mPath, CChannelOverview::getRecordBytes());
    Host::CMappedRecords unmade(folder.mPath + "/absent", CChannelOverview::getRecordBytes());
    // The full block comes first, so shorter ones can meet a record still filled by it: an old
    // entry taken for a new one would show against the heap. Other lengths fall at the edges of
    // runs and levels, such as 15 and 16, or 4097, one past 4096.
    for (UInt64 frames : {65536, 1, 15, 16, 300, 4097, 40000}) {
        std::vector<Float32> samples(frames);
        for (Float32& sample : samples)
            sample = value(random);
        CChannelOverview heap, mapped(records), unmapped(unmade);
        for (CChannelOverview* overview : {&heap, &mapped, &unmapped})
            overview->addSamples(samples.data(), frames, 1);
        std::string name = std::to_string(frames) + " frames";
        EXPECT_EQ(mapped.getCount(), frames) << name;
        sExpectSameAnswers(mapped, heap, name + ", mapped");
        sExpectSameAnswers(unmapped, heap, name + ", unmapped");
    }
}
