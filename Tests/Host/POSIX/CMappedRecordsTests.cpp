/*
 * Exercises a store that hands out fixed-size records from files mapped in a folder. A store is
 * built from a folder, a record size and optionally a limit on region size; allocate then gives
 * page-aligned pointers that stay valid while more records are made, and release lets a record be
 * given out again. The tests write through these pointers and compare the bytes later, so records
 * that overlap or move show up. A folder that goes away with its object keeps the cases apart.
 */
#include "CMappedRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

using Host::CMappedRecords;

namespace {

size_t sPageSize()
{
    return (size_t) ::sysconf(_SC_PAGESIZE);
}

// A folder of the test's own, gone with the object.
struct SFolder {
    // mkdtemp replaces the X's inside the buffer it is given and returns a pointer into it, so the
    // pattern must be a writable string and the result is copied before the pattern goes.
    SFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "CMappedRecordsTests-XXXXXX").string();
        mPath = ::mkdtemp(pattern.data());
    }
    ~SFolder() { std::filesystem::remove_all(mPath); }
    bool isEmpty() const { return std::filesystem::is_empty(mPath); }

    std::string mPath;
};

}

// Records of any size, across regions of one to many records and regions that grow: each page aligned, zeros at
// first, and each keeps its own bytes while the others are written and the file grows.
TEST(CMappedRecordsTests, RecordsKeepTheirBytesAcrossRegions)
{
    // Records start on page boundaries, so even a 1-byte record takes a page: a limit of 3 pages
    // holds three records of 100 bytes, but only one of page + 1 bytes, which spans two pages.
    const size_t page = sPageSize();
    struct SCase {
        size_t mRecordBytes;
        size_t mLargestRegionBytes;
        size_t mCount;
    };
    const SCase cases[] = {
        {1, page, 5},
        {100, 3 * page, 10},
        {page, 4 * page, 9},
        {page + 1, 3 * page, 7},
        {34960, CMappedRecords::kRegionBytes, 100},
        {CMappedRecords::kFirstRegionBytes / 2, 2 * CMappedRecords::kFirstRegionBytes, 9},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(std::to_string(testCase.mRecordBytes) + " bytes, regions of " +
                     std::to_string(testCase.mLargestRegionBytes));
        // Declared before the records, the folder is destroyed after them.
        SFolder folder;
        CMappedRecords records(folder.mPath, testCase.mRecordBytes, testCase.mLargestRegionBytes);
        EXPECT_EQ(records.getRecordBytes(), testCase.mRecordBytes);
        std::vector<uint8_t*> made;
        for (size_t index = 0; index < testCase.mCount; index++) {
            auto* record = static_cast<uint8_t*>(records.allocate());
            ASSERT_NE(record, nullptr);
            EXPECT_EQ((uintptr_t) record % page, 0u);
            for (size_t byte = 0; byte < testCase.mRecordBytes; byte++)
                ASSERT_EQ(record[byte], 0u) << index << " " << byte;
            // The fill is index + 1, from 1 to at most 100 here, so it is never zero: a later
            // record laid over this one would fail its check for zeros.
            std::memset(record, (int) (index + 1), testCase.mRecordBytes);
            made.push_back(record);
        }
        std::set<uint8_t*> distinct(made.begin(), made.end());
        EXPECT_EQ(distinct.size(), made.size());
        // Compared only once all records are written, so damage done by a later neighbour or by
        // growth is seen too.
        for (size_t index = 0; index < made.size(); index++) {
            std::vector<uint8_t> expected(testCase.mRecordBytes, (uint8_t) (index + 1));
            EXPECT_EQ(std::memcmp(made[index], expected.data(), expected.size()), 0) << index;
        }
        // The file was unlinked as soon as it was made: nothing lies in the folder, whatever becomes of the process.
        EXPECT_TRUE(folder.isEmpty());
    }
}

// Only fresh records are zeros: a reused one still holds "first", so a holder that needs zeros
// must clear it. The released record is given before a new one.
TEST(CMappedRecordsTests, AReleasedRecordIsGivenAgainWithWhatItsHolderLeft)
{
    SFolder folder;
    CMappedRecords records(folder.mPath, 64);
    auto* first = static_cast<char*>(records.allocate());
    auto* second = static_cast<char*>(records.allocate());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    std::strcpy(first, "first");
    records.release(first);
    auto* again = static_cast<char*>(records.allocate());
    EXPECT_EQ(again, first);
    EXPECT_STREQ(again, "first");
    EXPECT_NE(records.allocate(), second);
}

TEST(CMappedRecordsTests, WithoutItsFolderNoRecordIsGivenNorTriedAgain)
{
    std::string path;
    {
        // The inner scope yields a path that was unique a moment ago and whose folder is already
        // removed.
        SFolder folder;
        path = folder.mPath;
    }
    CMappedRecords records(path, 64);
    EXPECT_EQ(records.allocate(), nullptr);
    // The folder exists again, yet the store still gives null: the first failure is final for that
    // object.
    std::filesystem::create_directory(path);
    EXPECT_EQ(records.allocate(), nullptr);
    EXPECT_TRUE(std::filesystem::is_empty(path));
    std::filesystem::remove_all(path);
}
