/*
 * Checks that a file can be copied in pieces without a half-written destination ever taking the
 * final name. A CFileCopy goes through begin, then copy until it reports that it is done, then
 * finish; the calls return 0 or an errno value, and one object can serve several copies in turn.
 * Each test starts from its own emptied folder under TMPDIR, so a list of the names in it shows
 * what a copy left behind. The last test checks holes through copyItem, which does the whole copy
 * in one call.
 */
#include "CResourceFork.h"
#include "CWorkspace.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

using Host::CWorkspace;

namespace {

// Whatever an earlier run left under this name is deleted first, because the tests compare the
// folder's full list of names.
std::string sMakeFolder(const std::string& name)
{
    std::filesystem::path path = std::filesystem::path(std::getenv("TMPDIR")) / name;
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path.string();
}

void sWrite(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string sRead(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string sPattern(size_t size)
{
    // Bytes step by 7 and each 4096-byte block is shifted by one, so neighbouring blocks differ:
    // index 0 gives 0, while index 4096 gives 28672 + 1, which is 1 in the low byte.
    std::string bytes(size, '\0');
    for (size_t index = 0; index < size; index++)
        bytes[index] = (char) ((index * 7 + index / 4096) & 0xFF);
    return bytes;
}

// The names in the folder, sorted.
std::vector<std::string> sNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Steps of count bytes until whole; the number of steps, or -1 on an error.
int sCopyInSteps(CWorkspace::CFileCopy& copy, uint64_t count)
{
    // The count goes up after each call, the one that sets isDone included, so even a file that is
    // whole at once counts as one step.
    int steps = 0;
    for (bool isDone = false; !isDone; steps++)
        if (copy.copy(count, isDone) != 0)
            return -1;
    return steps;
}

} // namespace

TEST(CWorkspaceFileCopy, CopiesInStepsAndTakesTheNameOnlyWhenFinished)
{
    std::string folder = sMakeFolder("file-copy-steps");
    std::string source = folder + "/source.wav", destination = folder + "/copy.wav";
    // The 17 bytes past 5 MiB make the last step a short one.
    std::string bytes = sPattern(5 * 1024 * 1024 + 17);
    sWrite(source, bytes);
    ::chmod(source.c_str(), 0640);
    // The first entry is the access time and the second the modification time. They are set after
    // the write, which would otherwise move the modification time to now.
    struct timespec times[2] = {{1000000000, 5}, {1200000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    ASSERT_EQ(::setxattr(source.c_str(), "user.xdg.comment", "a comment", 9, 0), 0);

    CWorkspace::CFileCopy copy;
    ASSERT_EQ(copy.begin(source, destination), 0);
    EXPECT_EQ(copy.getSize(), bytes.size());
    // Starts as true so that the check below fails if copy leaves the flag untouched.
    bool isDone = true;
    ASSERT_EQ(copy.copy(1024 * 1024, isDone), 0);
    EXPECT_FALSE(isDone);
    EXPECT_EQ(copy.getBytesCopied(), 1024u * 1024u);
    EXPECT_FALSE(std::filesystem::exists(destination));
    // The temporary file is the user's alone while it fills.
    std::vector<std::string> names = sNames(folder);
    // The folder holds the source and the temporary file. names[0] is the temporary one as long as
    // its name sorts before "source.wav"; the source would show 0640 instead of 0600.
    ASSERT_EQ(names.size(), 2u);
    struct stat status;
    ASSERT_EQ(::stat((folder + "/" + names[0]).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);

    // One MiB is already copied, so four full steps and one of 17 bytes remain.
    EXPECT_EQ(sCopyInSteps(copy, 1024 * 1024), 5);
    ASSERT_EQ(copy.finish(), 0);
    EXPECT_EQ(sRead(destination), bytes);
    EXPECT_EQ(sNames(folder), (std::vector<std::string>{"copy.wav", "source.wav"}));
    ASSERT_EQ(::stat(destination.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(status.st_mtim.tv_sec, 1200000000);
    EXPECT_EQ(status.st_mtim.tv_nsec, 123456789);
    // getxattr adds no terminator, so the zeroed buffer is what ends the 9 bytes as a C string.
    char comment[32] = {};
    EXPECT_EQ(::getxattr(destination.c_str(), "user.xdg.comment", comment, sizeof(comment)), 9);
    EXPECT_STREQ(comment, "a comment");
}

TEST(CWorkspaceFileCopy, ReplacesTheDestinationAndItsCompanion)
{
    std::string folder = sMakeFolder("file-copy-replace");
    std::string source = folder + "/in.sd2", destination = folder + "/out.sd2";
    sWrite(source, "new data");
    // Longer than the new data, so a copy written over the old bytes would leave a tail that the
    // comparison catches.
    sWrite(destination, "old data that is longer");
    ASSERT_EQ(Host::CResourceFork::replace(source, {1, 2, 3, 4}), 0);
    ASSERT_EQ(Host::CResourceFork::replace(destination, {9}), 0);

    CWorkspace::CFileCopy copy;
    ASSERT_EQ(copy.begin(source, destination), 0);
    EXPECT_EQ(sCopyInSteps(copy, 1 << 20), 1);
    ASSERT_EQ(copy.finish(), 0);
    EXPECT_EQ(sRead(destination), "new data");
    std::vector<uint8_t> fork;
    ASSERT_EQ(Host::CResourceFork::read(destination, fork), 0);
    EXPECT_EQ(fork, (std::vector<uint8_t>{1, 2, 3, 4}));

    // A source without a companion leaves none of the replaced file.
    ASSERT_EQ(Host::CResourceFork::remove(source), 0);
    ASSERT_EQ(copy.begin(source, destination), 0);
    EXPECT_EQ(sCopyInSteps(copy, 1 << 20), 1);
    ASSERT_EQ(copy.finish(), 0);
    EXPECT_FALSE(std::filesystem::exists(Host::CResourceFork::getCompanionPath(destination)));
    EXPECT_EQ(sNames(folder), (std::vector<std::string>{"in.sd2", "out.sd2"}));
}

TEST(CWorkspaceFileCopy, AbortAndTheObjectsEndLeaveNothing)
{
    std::string folder = sMakeFolder("file-copy-abort");
    std::string source = folder + "/in", destination = folder + "/out";
    // At 3 MiB, a single step of 1 MiB leaves each copy below unfinished.
    sWrite(source, sPattern(3 << 20));
    {
        CWorkspace::CFileCopy copy;
        ASSERT_EQ(copy.begin(source, destination), 0);
        bool isDone = false;
        ASSERT_EQ(copy.copy(1 << 20, isDone), 0);
        copy.abort();
        EXPECT_EQ(sNames(folder), (std::vector<std::string>{"in"}));
        EXPECT_EQ(copy.finish(), EBADF);
        ASSERT_EQ(copy.begin(source, destination), 0);
        ASSERT_EQ(copy.copy(1 << 20, isDone), 0);
        // Not whole: no finish.
        EXPECT_EQ(copy.finish(), EBADF);
        // The object is used again straight after the refused finish, with no abort between. This
        // last copy is left open so that the end of the scope has to remove its temporary file.
        ASSERT_EQ(copy.begin(source, destination), 0);
        ASSERT_EQ(copy.copy(1 << 20, isDone), 0);
    }
    EXPECT_EQ(sNames(folder), (std::vector<std::string>{"in"}));
}

TEST(CWorkspaceFileCopy, RefusesWhatIsNotAFile)
{
    std::string folder = sMakeFolder("file-copy-refused");
    CWorkspace::CFileCopy copy;
    EXPECT_EQ(copy.begin(folder + "/missing", folder + "/out"), ENOENT);
    EXPECT_EQ(copy.begin(folder, folder + "/out"), EISDIR);
    sWrite(folder + "/in", "x");
    EXPECT_EQ(copy.begin(folder + "/in", folder + "/no folder/out"), ENOENT);
    bool isDone = false;
    // The refused begin calls left nothing open, so there is no file to copy from.
    EXPECT_EQ(copy.copy(1, isDone), EBADF);
    EXPECT_EQ(sNames(folder), (std::vector<std::string>{"in"}));
}

TEST(CWorkspaceFileCopy, KeepsHoles)
{
    std::string folder = sMakeFolder("file-copy-holes");
    std::string source = folder + "/sparse", destination = folder + "/copy";
    int descriptor = ::open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_NE(descriptor, -1);
    // The file is 4 GiB long but holds just two pieces of 64 KiB, at 1 MiB and at 2 GiB. The
    // ftruncate below adds the hole after the second piece.
    constexpr off_t kSize = 1LL << 32;
    std::string data = sPattern(65536);
    ASSERT_EQ(::pwrite(descriptor, data.data(), data.size(), 1 << 20), (ssize_t) data.size());
    ASSERT_EQ(::pwrite(descriptor, data.data(), data.size(), kSize / 2), (ssize_t) data.size());
    ASSERT_EQ(::ftruncate(descriptor, kSize), 0);
    ::close(descriptor);
    struct stat status;
    ASSERT_EQ(::stat(source.c_str(), &status), 0);
    // st_blocks counts units of 512 bytes. A file that takes up its full length on disk has no
    // holes to keep, and the test would prove nothing.
    if ((uint64_t) status.st_blocks * 512 >= (uint64_t) kSize)
        GTEST_SKIP() << "the temporary folder's filesystem keeps no holes";

    CWorkspace::CFileCopy copy;
    ASSERT_EQ(copy.begin(source, destination), 0);
    // Holes take no share of a step.
    EXPECT_EQ(sCopyInSteps(copy, 1 << 20), 1);
    ASSERT_EQ(copy.finish(), 0);
    ASSERT_EQ(::stat(destination.c_str(), &status), 0);
    EXPECT_EQ(status.st_size, kSize);
    // The bound of 16 MiB leaves the filesystem room to round up the 128 KiB of data, yet is far
    // below 4 GiB.
    EXPECT_LT((uint64_t) status.st_blocks * 512, 16u << 20);
    std::ifstream file(destination, std::ios::binary);
    std::string read(data.size(), '\0');
    file.seekg(1 << 20);
    file.read(read.data(), (std::streamsize) read.size());
    EXPECT_EQ(read, data);
    file.seekg(kSize / 2);
    file.read(read.data(), (std::streamsize) read.size());
    EXPECT_EQ(read, data);
    // The 100 bytes just before the second piece lie in a hole and must read as zeros.
    file.seekg(kSize / 2 - 100);
    file.read(read.data(), 100);
    EXPECT_EQ(read.substr(0, 100), std::string(100, '\0'));
}

TEST(CWorkspaceFileCopy, CopyItemKeepsHolesToo)
{
    std::string folder = sMakeFolder("copy-item-holes");
    std::string source = folder + "/sparse", destination = folder + "/copy";
    int descriptor = ::open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_NE(descriptor, -1);
    // Writing 3 bytes at 1 GiB into an empty file leaves everything before them as a hole.
    ASSERT_EQ(::pwrite(descriptor, "abc", 3, 1 << 30), 3);
    ::close(descriptor);
    int32_t errorCode = 0;
    ASSERT_TRUE(CWorkspace::copyItem(source, destination, &errorCode));
    struct stat status;
    ASSERT_EQ(::stat(destination.c_str(), &status), 0);
    EXPECT_EQ(status.st_size, (1 << 30) + 3);
    EXPECT_LT((uint64_t) status.st_blocks * 512, 16u << 20);
    std::ifstream file(destination, std::ios::binary);
    file.seekg(1 << 30);
    std::string end(3, '\0');
    file.read(end.data(), 3);
    EXPECT_EQ(end, "abc");
}
