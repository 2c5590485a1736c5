/*
 * Tests a resource fork that is kept beside its data file in an AppleDouble companion. Each test
 * that touches the disk takes its own data file in one shared folder, with a leftover companion
 * removed, then calls replace, read, getSize and remove, which answer 0 or an error number. The
 * stored bytes are checked directly or through parseAppleDouble, and makeAppleDouble builds
 * companions with chosen entries or the starting point for damaged ones.
 */
#include "CResourceFork.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <dirent.h>

using Host::CResourceFork;
using SBytes = std::vector<uint8_t>;

namespace {

std::string sFolder()
{
    static const std::string sPath = [] {
        std::string path = std::string(getenv("TMPDIR")) + "/resource fork tests";
        // Fails without harm when the folder is left from an earlier run, so the result is not
        // looked at.
        mkdir(path.c_str(), 0700);
        return path;
    }();
    return sPath;
}

// A data file of its own per test, with no companion yet.
std::string sDataFile(const char* name)
{
    std::string path = sFolder() + "/" + name;
    std::ofstream(path, std::ios::binary) << "data";
    // A companion from an earlier run has to go, because replace would carry its other entries
    // over into the new one.
    CResourceFork::remove(path);
    return path;
}

SBytes sFileBytes(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return SBytes(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

void sWriteBytes(const std::string& path, const SBytes& bytes)
{
    std::ofstream(path, std::ios::binary).write((const char*) bytes.data(), (std::streamsize) bytes.size());
}

// The values run 1, 14, 27 and so on modulo 256. As 13 is odd they repeat only after 256 bytes, so
// bytes shifted by a smaller distance do not compare equal.
SBytes sPattern(size_t count)
{
    SBytes bytes(count);
    for (size_t index = 0; index < count; index++)
        bytes[index] = (uint8_t) (index * 13 + 1);
    return bytes;
}

size_t sCountFolderItems()
{
    size_t count = 0;
    DIR* folder = opendir(sFolder().c_str());
    // Counts ordinary names and companions such as "._size limit", but not ".", ".." or other
    // names with a leading dot.
    while (dirent* entry = readdir(folder))
        count += (entry->d_name[0] != '.') || (entry->d_name[1] == '_') ? 1 : 0;
    closedir(folder);
    return count;
}

}

TEST(CResourceForkTests, TheCompanionIsDotUnderscoreAndTheName)
{
    EXPECT_EQ(CResourceFork::getCompanionPath("/a/b/song.sd2"), "/a/b/._song.sd2");
    EXPECT_EQ(CResourceFork::getCompanionPath("song.sd2"), "._song.sd2");
}

TEST(CResourceForkTests, NoCompanionHoldsAnEmptyFork)
{
    std::string path = sDataFile("no companion");
    // Starts filled, so the test sees that reading a missing fork empties the output and does not
    // just leave it alone.
    SBytes fork = {1, 2, 3};
    EXPECT_EQ(CResourceFork::read(path, fork), 0);
    EXPECT_TRUE(fork.empty());
    uint64_t size = 7;
    EXPECT_EQ(CResourceFork::getSize(path, size), 0);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(CResourceFork::remove(path), 0);
}

TEST(CResourceForkTests, ANewCompanionHoldsFinderInfoThenTheFork)
{
    std::string path = sDataFile("new companion");
    SBytes fork = sPattern(300);
    ASSERT_EQ(CResourceFork::replace(path, fork), 0);
    SBytes bytes = sFileBytes(CResourceFork::getCompanionPath(path));
    // The fixed part takes 26 bytes and ends with the entry count of 2. Two descriptors of 12
    // bytes follow, each an ID, an offset and a length, so the contents start at 26 + 24 = 50.
    // Entry 9 fills 32 bytes from there, and entry 2, the fork, starts at 82 with 0x12C = 300
    // bytes.
    const SBytes kHeader = {0x00, 0x05, 0x16, 0x07, 0x00, 0x02, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0,
                            0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x02,
                            0, 0, 0, 9, 0, 0, 0, 50, 0, 0, 0, 32,
                            0, 0, 0, 2, 0, 0, 0, 82, 0, 0, 0x01, 0x2C};
    ASSERT_EQ(bytes.size(), 82u + 300u);
    EXPECT_EQ(SBytes(bytes.begin(), bytes.begin() + 50), kHeader);
    EXPECT_EQ(SBytes(bytes.begin() + 50, bytes.begin() + 82), SBytes(32, 0));
    SBytes read;
    EXPECT_EQ(CResourceFork::read(path, read), 0);
    EXPECT_EQ(read, fork);
    uint64_t size = 0;
    EXPECT_EQ(CResourceFork::getSize(path, size), 0);
    EXPECT_EQ(size, 300u);
    EXPECT_EQ(CResourceFork::remove(path), 0);
    EXPECT_EQ(CResourceFork::read(path, read), 0);
    EXPECT_TRUE(read.empty());
}

TEST(CResourceForkTests, AReplacementKeepsTheOtherEntriesAndTheMode)
{
    std::string path = sDataFile("kept entries");
    std::string companion = CResourceFork::getCompanionPath(path);
    // The fork stands between two other entries. After the replacement those keep their order and
    // the fork comes last, so the IDs go from 9, 2, 4 to 9, 4, 2.
    sWriteBytes(companion, CResourceFork::makeAppleDouble({{9, sPattern(32)}, {2, sPattern(10)}, {4, {'h', 'i'}}}));
    chmod(companion.c_str(), 0640);
    ASSERT_EQ(CResourceFork::replace(path, {7, 7}), 0);
    std::vector<CResourceFork::SEntry> entries;
    ASSERT_TRUE(CResourceFork::parseAppleDouble(sFileBytes(companion), entries));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].mID, 9u);
    EXPECT_EQ(entries[0].mBytes, sPattern(32));
    EXPECT_EQ(entries[1].mID, 4u);
    EXPECT_EQ(entries[1].mBytes, (SBytes{'h', 'i'}));
    EXPECT_EQ(entries[2].mID, 2u);
    EXPECT_EQ(entries[2].mBytes, (SBytes{7, 7}));
    struct stat status;
    ASSERT_EQ(stat(companion.c_str(), &status), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST(CResourceForkTests, ACompanionWithoutAForkEntryHoldsAnEmptyFork)
{
    std::string path = sDataFile("finder info only");
    sWriteBytes(CResourceFork::getCompanionPath(path), CResourceFork::makeAppleDouble({{9, SBytes(32, 1)}}));
    SBytes fork = {1};
    EXPECT_EQ(CResourceFork::read(path, fork), 0);
    EXPECT_TRUE(fork.empty());
}

TEST(CResourceForkTests, DamagedCompanionsAreRefused)
{
    std::string path = sDataFile("damaged");
    SBytes good = CResourceFork::makeAppleDouble({{2, sPattern(20)}});
    // The good companion has 26 + 12 + 20 = 58 bytes. These cut off the last byte of the fork, end
    // inside the descriptor at 30, and stop short of the fixed header.
    std::vector<SBytes> damaged = {SBytes(good.begin(), good.end() - 1), SBytes(good.begin(), good.begin() + 30),
                                   SBytes(10, 0)};
    SBytes badMagic = good;
    badMagic[3] = 0x00;
    damaged.push_back(badMagic);
    SBytes hugeCount = good;
    // Changes the high byte of the count, which then reads 0xFF01, or 65281 entries, whose
    // descriptors would reach far past the 58 bytes.
    hugeCount[24] = 0xFF;
    damaged.push_back(hugeCount);
    for (const SBytes& bytes : damaged) {
        sWriteBytes(CResourceFork::getCompanionPath(path), bytes);
        SBytes fork = {1};
        EXPECT_EQ(CResourceFork::read(path, fork), CResourceFork::kErrorDamaged) << bytes.size();
        EXPECT_TRUE(fork.empty());
    }
    // A new fork replaces a damaged companion whole.
    ASSERT_EQ(CResourceFork::replace(path, {5}), 0);
    SBytes fork;
    EXPECT_EQ(CResourceFork::read(path, fork), 0);
    EXPECT_EQ(fork, (SBytes{5}));
}

TEST(CResourceForkTests, ARewriteFailingPartWayLeavesTheOldCompanion)
{
    std::string path = sDataFile("size limit");
    ASSERT_EQ(CResourceFork::replace(path, sPattern(100)), 0);
    std::string companion = CResourceFork::getCompanionPath(path);
    SBytes before = sFileBytes(companion);
    size_t itemsBefore = sCountFolderItems();
    // The size limit and the ignored signal hold for a whole process, so a child takes them on and
    // the test program keeps its own.
    SChildResult result = sRunInChild([&] {
        // The limit binds root too; the failed write answers EFBIG instead of a signal.
        signal(SIGXFSZ, SIG_IGN);
        // The old companion of 82 + 100 bytes fits under this limit and the new one of 82 + 100000
        // does not, so the write fails part way.
        struct rlimit limit = {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit((CResourceFork::replace(path, sPattern(100000)) == EFBIG) ? 0 : 1);
    });
    EXPECT_TRUE(WIFEXITED(result.mStatus) && (WEXITSTATUS(result.mStatus) == 0));
    EXPECT_EQ(sFileBytes(companion), before);
    // An equal count shows that the failed rewrite left no extra file behind under a name that is
    // counted.
    EXPECT_EQ(sCountFolderItems(), itemsBefore);
}

TEST(CResourceForkTests, MutatedCompanionsParseWithinTheirBytes)
{
    // Takes 26 + 36 bytes of header and 74 of contents, 136 in all. The generator has a fixed
    // seed, so a failing round comes back in the next run.
    const SBytes kSeed = CResourceFork::makeAppleDouble({{9, SBytes(32, 0)}, {2, sPattern(40)}, {4, {1, 2}}});
    std::mt19937 generator(31);
    for (uint32_t round = 0; round < 10000; round++) {
        SBytes bytes = kSeed;
        uint32_t kind = generator() % 3;
        if (kind == 0) {
            for (uint32_t flip = 0; flip < 3; flip++)
                bytes[generator() % bytes.size()] ^= (uint8_t) (1 << (generator() % 8));
        } else if (kind == 1) {
            bytes.resize(generator() % bytes.size());
        } else {
            // Positions 26 to 61 are the three descriptors, so the 0xFF lands in an ID, an offset
            // or a length.
            size_t position = 26 + (generator() % 36);
            bytes[position] = 0xFF;
        }
        std::vector<CResourceFork::SEntry> entries;
        if (!CResourceFork::parseAppleDouble(bytes, entries)) {
            EXPECT_TRUE(entries.empty());
            continue;
        }
        for (const CResourceFork::SEntry& entry : entries)
            EXPECT_LE(entry.mBytes.size(), bytes.size());
    }
}
