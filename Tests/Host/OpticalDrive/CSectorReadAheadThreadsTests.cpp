#include "CSectorReadAhead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

using Host::CSectorReadAhead;

namespace {

constexpr uint32_t kBytes = CSectorReadAhead::kSectorBytes;

// Each sector's bytes carry its number.
std::vector<uint8_t> sSectorBytes(uint32_t sector)
{
    std::vector<uint8_t> bytes(kBytes, (uint8_t) (sector * 7));
    std::memcpy(bytes.data(), &sector, sizeof(sector));
    return bytes;
}

// The sectors from start on, one a call, on the reading thread; the failed one answers ENXIO.
struct SFakeRun {
    explicit SFakeRun(uint32_t start, int64_t failed = -1) : mSector(start), mFailed(failed) {}

    CSectorReadAhead::FRead read()
    {
        return [this](uint8_t* bytes) {
            mCalls++;
            if ((int64_t) mSector == mFailed)
                return ENXIO;
            std::vector<uint8_t> made = sSectorBytes(mSector++);
            std::memcpy(bytes, made.data(), kBytes);
            return 0;
        };
    }

    uint32_t mSector;
    int64_t mFailed;
    std::atomic<uint32_t> mCalls{0};
};

// The take's sectors are first, first + 1, ...
::testing::AssertionResult sHoldsSectors(const std::vector<uint8_t>& bytes, uint32_t first)
{
    for (size_t i = 0; i < bytes.size() / kBytes; i++)
        if (!std::equal(bytes.begin() + i * kBytes, bytes.begin() + (i + 1) * kBytes,
                        sSectorBytes(first + (uint32_t) i).begin()))
            return ::testing::AssertionFailure() << "sector " << first + i;
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(CSectorReadAheadThreadsTests, TakesOfAnySizeGetTheSectorsInOrder)
{
    struct SCase {
        uint32_t mCapacity;
        std::vector<uint32_t> mTakes;
    };
    const SCase cases[] = {{1, {1, 1, 5, 3}}, {7, {5, 75, 2, 7, 8}}, {225, {75, 75, 75, 75, 26}}, {4, {0, 4, 0}}};
    for (const SCase& test : cases) {
        SFakeRun run(1000);
        CSectorReadAhead reader(run.read(), 1000, 2000, test.mCapacity);
        uint32_t next = 1000;
        for (uint32_t count : test.mTakes) {
            std::vector<uint8_t> bytes((size_t) count * kBytes);
            ASSERT_EQ(reader.take(count, bytes.data()), 0) << test.mCapacity << " " << count;
            EXPECT_TRUE(sHoldsSectors(bytes, next)) << test.mCapacity;
            next += count;
            EXPECT_EQ(reader.getNext(), next);
        }
    }
}

TEST(CSectorReadAheadThreadsTests, AFailedSectorFailsTheTakeThatReachesIt)
{
    SFakeRun run(0, 40);
    CSectorReadAhead reader(run.read(), 0, 100, 16);
    std::vector<uint8_t> bytes(30 * kBytes);
    ASSERT_EQ(reader.take(30, bytes.data()), 0);
    EXPECT_TRUE(sHoldsSectors(bytes, 0));
    ASSERT_EQ(reader.take(10, bytes.data()), 0) << "sectors 30 to 39 read";
    EXPECT_TRUE(sHoldsSectors(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 10 * kBytes), 30));
    EXPECT_EQ(reader.take(1, bytes.data()), ENXIO);
    EXPECT_EQ(reader.take(1, bytes.data()), ENXIO);
}

TEST(CSectorReadAheadThreadsTests, NothingIsTakenPastTheEnd)
{
    SFakeRun run(10);
    CSectorReadAhead reader(run.read(), 10, 20, 4);
    std::vector<uint8_t> bytes(11 * kBytes);
    EXPECT_EQ(reader.take(11, bytes.data()), EIO);
    EXPECT_EQ(reader.take(10, bytes.data()), 0);
    EXPECT_TRUE(sHoldsSectors(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 10 * kBytes), 10));
    EXPECT_EQ(reader.take(1, bytes.data()), EIO);
    EXPECT_EQ(run.mCalls.load(), 10u) << "no read past the end";
}

TEST(CSectorReadAheadThreadsTests, APausedRunReadsNothingAndGoesOnWhereItStopped)
{
    SFakeRun run(0);
    CSectorReadAhead reader(run.read(), 0, 1000, 8);
    std::vector<uint8_t> bytes(20 * kBytes);
    ASSERT_EQ(reader.take(5, bytes.data()), 0);
    reader.pause();
    uint32_t calls = run.mCalls.load();
    EXPECT_LE(calls, 5u + 8u) << "at most the ring ahead";
    ASSERT_EQ(reader.take(20, bytes.data()), 0);
    EXPECT_TRUE(sHoldsSectors(bytes, 5));
    reader.pause();
    EXPECT_LE(run.mCalls.load(), 25u + 8u) << "every sector read once";
}
