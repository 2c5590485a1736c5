/*
 * Checks how the user's folders are found from environment variables and from user-dirs.dirs, and
 * how missing ones are made. Each case sets the variables through a scope object, then asks for a
 * path and compares it with the expected text. The files and folders the lookups meet are real
 * ones, built under TMPDIR by a helper that empties its folder first. Results depend on the
 * environment of the whole process, so a scope must be alive while its lookup runs.
 */
#include "CXDGFolders.h"
#include "SEnvironmentScope.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>

using namespace Host;

namespace {

// Clears what an earlier run may have left, since a test that stops early does not reach its own
// cleanup.
std::string sMakeTestFolder(const char* name)
{
    std::filesystem::path path = std::filesystem::path(std::getenv("TMPDIR")) / name;
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);

    return path.string();
}

// Keeps the permission bits with set-user, set-group and sticky, and drops the file type. If stat
// fails, the zeroed structure gives 0, which matches none of the modes expected here.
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
    // Only an absolute value is taken. A relative, empty or unset one (null here) falls back to
    // the given subfolder of HOME.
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
    // A relative HOME is not used as it stands: the path returned still starts at the root.
    SEnvironmentScope relativeHome({{"HOME", "relative"}});
    EXPECT_EQ(CXDGFolders::getHomePath().substr(0, 1), "/");
}

TEST(CXDGFoldersTests, MakesTheMissingFoldersPrivate)
{
    std::string top = sMakeTestFolder("XDGFolders");
    ::chmod(top.c_str(), 0755);
    // Three levels are missing, and each of them has to come out as 0700, not just the last.
    std::string path = top + "/new account/.local/share";
    ASSERT_TRUE(CXDGFolders::makeFolders(path));
    EXPECT_TRUE(std::filesystem::is_directory(path));
    for (const std::string& folder : {top + "/new account", top + "/new account/.local", path})
        EXPECT_EQ(sMode(folder), 0700u) << folder;
    EXPECT_EQ(sMode(top), 0755u) << "a folder already there keeps its mode";
    // Folders that already exist count as success, with or without a trailing slash.
    EXPECT_TRUE(CXDGFolders::makeFolders(path + "/"));

    std::ofstream(top + "/plain") << "not a folder";
    // Cleared first, so that ENOTDIR can only come from the call below.
    errno = 0;
    EXPECT_FALSE(CXDGFolders::makeFolders(top + "/plain"));
    EXPECT_EQ(errno, ENOTDIR);
    EXPECT_FALSE(CXDGFolders::makeFolders(top + "/plain/below"));
    std::filesystem::remove_all(top);
}

// What user-dirs.dirs says of the Desktop: a usable entry is taken; any other passes over to the folder of the
// usual name, saying why, and never costs the file another key or a byte.
TEST(CXDGFoldersTests, UserFoldersFollowUserDirsDirsAndPassOverBadEntries)
{
    std::string top = sMakeTestFolder("XDGUserDirs");
    std::string home = top + "/home", config = top + "/config";
    std::filesystem::create_directories(home + "/Bureau");
    std::filesystem::create_directories(config);
    std::ofstream(home + "/plain") << "not a folder";
    struct SCase {
        std::string mLine;
        std::string mExpected;
        bool mIsPassedOver;
    };
    // The last entry for the key decides: a usable line followed by a relative one gives Desktop
    // and a problem, while the reverse order gives Bureau and none. A missing folder is accepted,
    // a plain file is not. $HOME must be followed by a slash, so $HOMEBureau is refused. A comment
    // or no entry at all also gives Desktop, but without a problem, as nothing was passed over.
    const SCase cases[] = {
            {"XDG_DESKTOP_DIR=\"$HOME/Bureau\"", home + "/Bureau", false},
            {"  XDG_DESKTOP_DIR=\"$HOME/Not There Yet\" ", home + "/Not There Yet", false},
            {"XDG_DESKTOP_DIR=\"/srv/desk/\"", "/srv/desk", false},
            {"XDG_DESKTOP_DIR=\"$HOME/\"", home, false},
            {"XDG_DESKTOP_DIR=\"$HOME/My \\\"Desk\\\"\"", home + "/My \"Desk\"", false},
            {"XDG_DESKTOP_DIR=\"$HOME/Bureau", home + "/Desktop", true},
            {"XDG_DESKTOP_DIR=$HOME/Bureau", home + "/Desktop", true},
            {"XDG_DESKTOP_DIR=\"Bureau\"", home + "/Desktop", true},
            {"XDG_DESKTOP_DIR=\"$HOMEBureau\"", home + "/Desktop", true},
            {"XDG_DESKTOP_DIR=\"$HOME/../x\"", home + "/Desktop", true},
            {"XDG_DESKTOP_DIR=\"$HOME/plain\"", home + "/Desktop", true},
            {"XDG_DESKTOP_DIR=\"$HOME/\xff\xfe\"", home + "/Desktop", true},
            {"XDG_DESKTOP_DIR=\"$HOME/" + std::string(10000, 'd') + "\"", home + "/Desktop", true},
            {"XDG_DESKTOP_DIR=\"$HOME/$USER\"", home + "/Desktop", true},
            {"XDG_DESKTOP_DIR=\"$HOME/Bureau\"; rm -rf x", home + "/Desktop", true},
            {"XDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_DESKTOP_DIR=\"relative\"", home + "/Desktop", true},
            {"XDG_DESKTOP_DIR=\"relative\"\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"", home + "/Bureau", false},
            {"# XDG_DESKTOP_DIR=\"$HOME/Bureau\"", home + "/Desktop", false},
            {"", home + "/Desktop", false},
    };
    SEnvironmentScope scope({{"HOME", home.c_str()}, {"XDG_CONFIG_HOME", config.c_str()}});
    for (const SCase& testCase : cases) {
        std::string contents = "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n" + testCase.mLine + "\n";
        // The temporary stream closes at the end of this statement, so the contents are in the
        // file before the lookup reads it.
        std::ofstream(config + "/user-dirs.dirs", std::ios::trunc) << contents;
        // Starts out filled, so an empty string afterwards shows that the call cleared it for a
        // usable or absent entry.
        std::string problem = "untouched";
        EXPECT_EQ(CXDGFolders::getUserDirectoryPath("XDG_DESKTOP_DIR", "Desktop", &problem), testCase.mExpected)
                << testCase.mLine.substr(0, 80);
        EXPECT_EQ(problem.empty(), !testCase.mIsPassedOver) << testCase.mLine.substr(0, 80) << ": " << problem;
        if (testCase.mIsPassedOver)
            EXPECT_NE(problem.find("user-dirs.dirs, line "), std::string::npos) << problem;
        // The music entry stands before the Desktop line and must survive whatever that line
        // holds, even 10000 characters or invalid bytes.
        EXPECT_EQ(CXDGFolders::getUserDirectoryPath("XDG_MUSIC_DIR", "Music"), home + "/Tunes");
        // Reads the file back to show that the lookups did not rewrite it.
        std::ifstream reread(config + "/user-dirs.dirs");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reread), std::istreambuf_iterator<char>()), contents);
    }
    std::filesystem::remove_all(top);
}

// The file is looked for where $XDG_CONFIG_HOME says, ~/.config when that is unset or relative.
TEST(CXDGFoldersTests, UserDirsDirsIsInTheConfigurationFolder)
{
    std::string top = sMakeTestFolder("XDGUserDirsPlace");
    std::string home = top + "/home", config = top + "/config";
    std::filesystem::create_directories(home + "/.config");
    std::filesystem::create_directories(config);
    std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Default Place\"\n";
    std::ofstream(config + "/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/Set Place\"\n";
    // An absolute folder without the file, "/nowhere", does not lead back to ~/.config: the answer
    // is the usual Desktop. The relative "config" is ignored, so the file in ~/.config is read.
    const std::pair<const char*, std::string> cases[] = {
            {config.c_str(), home + "/Set Place"}, {nullptr, home + "/Default Place"},
            {"config", home + "/Default Place"}, {"/nowhere", home + "/Desktop"}};
    for (const auto& [variable, expected] : cases) {
        SEnvironmentScope scope({{"HOME", home.c_str()}, {"XDG_CONFIG_HOME", variable}});
        EXPECT_EQ(CXDGFolders::getUserDirectoryPath("XDG_DESKTOP_DIR", "Desktop"), expected)
                << (variable ? variable : "(unset)");
    }
    std::filesystem::remove_all(top);
}
