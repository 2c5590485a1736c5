#include "CMappedScratchFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <unistd.h>
#include <vector>

using namespace Host;

namespace {

// A folder of the test's own, gone afterwards.
struct STestFolder {
    STestFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "MappedScratchFileXXXXXX").string();
        mPath = ::mkdtemp(pattern.data());
    }
    ~STestFolder() { std::filesystem::remove_all(mPath); }

    std::filesystem::path mPath;
};

}

// Records of odd sizes, past the first region: each reads back in place as it was written, however many follow it,
// and the file leaves no name in the folder.
TEST(CMappedScratchFileTests, AppendedBytesReadBackInPlace)
{
    STestFolder folder;
    CMappedScratchFile file(folder.mPath.string());
    std::mt19937 random(32);
    std::vector<std::pair<const char*, std::vector<char>>> appended;
    size_t total = 0;
    while (total < CMappedScratchFile::kRegionBytes + (3 << 20)) {
        std::vector<char> bytes(std::uniform_int_distribution<size_t>(1, 1 << 20)(random));
        for (char& byte : bytes)
            byte = (char) random();
        const auto* at = static_cast<const char*>(file.append(bytes.data(), bytes.size()));
        ASSERT_NE(at, nullptr);
        total += bytes.size();
        appended.emplace_back(at, std::move(bytes));
    }
    for (const auto& [at, bytes] : appended)
        ASSERT_EQ(std::memcmp(at, bytes.data(), bytes.size()), 0);
    EXPECT_TRUE(std::filesystem::is_empty(folder.mPath));
}

// Nothing, more than a region, or a folder that is not there (then or later) give null.
TEST(CMappedScratchFileTests, RefusalsGiveNull)
{
    STestFolder folder;
    CMappedScratchFile file(folder.mPath.string());
    char byte = 7;
    EXPECT_EQ(file.append(&byte, 0), nullptr);
    std::vector<char> tooMany(CMappedScratchFile::kRegionBytes + 1);
    EXPECT_EQ(file.append(tooMany.data(), tooMany.size()), nullptr);
    const void* at = file.append(&byte, 1);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(*static_cast<const char*>(at), 7);

    CMappedScratchFile nowhere((folder.mPath / "missing").string());
    EXPECT_EQ(nowhere.append(&byte, 1), nullptr);
    std::filesystem::create_directory(folder.mPath / "missing");
    EXPECT_EQ(nowhere.append(&byte, 1), nullptr);
}
