#include "CXDGFolders.h"
#include "SEnvironmentScope.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

using namespace Host;

namespace {

std::string sMakeTestFolder(const char* name)
{
    std::filesystem::path path = std::filesystem::path(std::getenv("TMPDIR")) / name;
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);

    return path.string();
}

mode_t sMode(const std::string& path)
{
    struct stat status = {};
    (void) ::stat(path.c_str(), &status);

    return status.st_mode & 07777;
}

} // namespace

TEST(CXDGFoldersTests, BasePathsFollowTheEnvironment)
{
    struct SCase {
        const char* mValue;
        const char* mHome;
        std::string mExpected;
    };
    const SCase cases[] = {
            {"/data/share", "/home/ann", "/data/share"},
            {"relative/share", "/home/ann", "/home/ann/.local/share"},
            {"", "/home/ann", "/home/ann/.local/share"},
            {nullptr, "/home/ann", "/home/ann/.local/share"},
    };
    for (const SCase& testCase : cases) {
        SEnvironmentScope scope({{"XDG_DATA_HOME", testCase.mValue}, {"HOME", testCase.mHome}});
        EXPECT_EQ(CXDGFolders::getBasePath("XDG_DATA_HOME", ".local/share"), testCase.mExpected)
                << (testCase.mValue ? testCase.mValue : "(unset)");
    }
    SEnvironmentScope relativeHome({{"HOME", "relative"}});
    EXPECT_EQ(CXDGFolders::getHomePath().substr(0, 1), "/");
}

TEST(CXDGFoldersTests, MakesTheMissingFoldersPrivate)
{
    std::string top = sMakeTestFolder("XDGFolders");
    ::chmod(top.c_str(), 0755);
    std::string path = top + "/new account/.local/share";
    ASSERT_TRUE(CXDGFolders::makeFolders(path));
    EXPECT_TRUE(std::filesystem::is_directory(path));
    for (const std::string& folder : {top + "/new account", top + "/new account/.local", path})
        EXPECT_EQ(sMode(folder), 0700u) << folder;
    EXPECT_EQ(sMode(top), 0755u) << "a folder already there keeps its mode";
    EXPECT_TRUE(CXDGFolders::makeFolders(path + "/"));

    std::ofstream(top + "/plain") << "not a folder";
    errno = 0;
    EXPECT_FALSE(CXDGFolders::makeFolders(top + "/plain"));
    EXPECT_EQ(errno, ENOTDIR);
    EXPECT_FALSE(CXDGFolders::makeFolders(top + "/plain/below"));
    std::filesystem::remove_all(top);
}
