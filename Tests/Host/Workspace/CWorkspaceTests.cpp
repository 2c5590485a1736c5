#include "CWorkspace.h"

#include "CURLObject.h"
#include "SEnvironmentScope.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using Host::CURLObject;
using Host::CWorkspace;

namespace {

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

// Points PATH at a folder for one scope.
struct SPathScope {
    explicit SPathScope(const std::string& path) : mOld(std::getenv("PATH")) { setenv("PATH", path.c_str(), 1); }
    ~SPathScope() { setenv("PATH", mOld.c_str(), 1); }

    std::string mOld;
};

std::string sGetRecordedPath(const std::string& infoPath)
{
    std::string info = sRead(infoPath);
    size_t start = info.find("\nPath=");
    if (start == std::string::npos)
        return "";
    start += 6;
    return info.substr(start, info.find('\n', start) - start);
}

} // namespace

TEST(CWorkspaceTests, FolderContentsListEverythingInNameOrder)
{
    std::string folder = sMakeFolder("WorkspaceContents");
    sWrite(folder + "/b.wav", "b");
    sWrite(folder + "/.hidden", "h");
    std::filesystem::create_directory(folder + "/a folder");
    std::filesystem::create_directory_symlink(folder + "/a folder", folder + "/link");

    std::vector<CWorkspace::SFolderItem> items;
    int32_t errorCode = 0;
    ASSERT_TRUE(CWorkspace::getFolderContents(folder, items, &errorCode));
    ASSERT_EQ(items.size(), 4U);
    std::string names[] = {".hidden", "a folder", "b.wav", "link"};
    bool directories[] = {false, true, false, false};
    for (size_t i = 0; i < items.size(); i++) {
        EXPECT_EQ(items[i].mName, names[i]);
        EXPECT_EQ(items[i].mIsDirectory, directories[i]) << names[i];
    }
    EXPECT_FALSE(CWorkspace::getFolderContents(folder + "/missing", items, &errorCode));
    EXPECT_EQ(errorCode, CURLObject::kErrorReadNoSuchFile);
}

TEST(CWorkspaceTests, CopiesKeepBytesPermissionsAndDates)
{
    std::string folder = sMakeFolder("WorkspaceCopy");
    sWrite(folder + "/source", std::string(100000, 's'));
    chmod((folder + "/source").c_str(), 0640);
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 500}};
    utimensat(AT_FDCWD, (folder + "/source").c_str(), times, 0);

    int32_t errorCode = 0;
    ASSERT_TRUE(CWorkspace::copyItem(folder + "/source", folder + "/copy", &errorCode));
    EXPECT_EQ(sRead(folder + "/copy"), std::string(100000, 's'));
    struct stat status;
    ASSERT_EQ(stat((folder + "/copy").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640U);
    EXPECT_EQ(status.st_mtim.tv_sec, 1000000000);

    double creation = 0, modification = 0;
    ASSERT_TRUE(CWorkspace::getDates(folder + "/copy", &creation, &modification, &errorCode));
    EXPECT_NEAR(modification, 1000000000.0 - 978307200.0, 1e-6);

    EXPECT_FALSE(CWorkspace::copyItem(folder + "/source", folder + "/copy", &errorCode));
    EXPECT_EQ(errorCode, CURLObject::kErrorWriteFileExists);
    EXPECT_FALSE(CWorkspace::copyItem(folder + "/missing", folder + "/other", &errorCode));
    EXPECT_EQ(errorCode, CURLObject::kErrorReadNoSuchFile);
    EXPECT_FALSE(std::filesystem::exists(folder + "/other"));
    EXPECT_FALSE(CWorkspace::getDates(folder + "/missing", &creation, &modification, &errorCode));
}

TEST(CWorkspaceTests, FolderTreesCopyWhole)
{
    std::string folder = sMakeFolder("WorkspaceCopyTree");
    std::filesystem::create_directories(folder + "/source/inner");
    sWrite(folder + "/source/inner/x", "x");
    std::filesystem::create_symlink("inner/x", folder + "/source/link");
    int32_t errorCode = 0;
    ASSERT_TRUE(CWorkspace::copyItem(folder + "/source", folder + "/copy", &errorCode));
    EXPECT_EQ(sRead(folder + "/copy/inner/x"), "x");
    EXPECT_EQ(std::filesystem::read_symlink(folder + "/copy/link"), "inner/x");
}

TEST(CWorkspaceTests, ReplacingPutsTheNewBytesInPlace)
{
    std::string folder = sMakeFolder("WorkspaceReplace");
    sWrite(folder + "/document", "old");
    sWrite(folder + "/document.tempSave", "new");
    int32_t errorCode = 0;
    ASSERT_TRUE(CWorkspace::replaceItem(folder + "/document", folder + "/document.tempSave", &errorCode));
    EXPECT_EQ(sRead(folder + "/document"), "new");
    EXPECT_FALSE(std::filesystem::exists(folder + "/document.tempSave"));

    EXPECT_FALSE(CWorkspace::replaceItem(folder + "/document", folder + "/missing", &errorCode));
    EXPECT_EQ(errorCode, CURLObject::kErrorNoSuchFile);
    EXPECT_EQ(sRead(folder + "/document"), "new");
}

TEST(CWorkspaceTests, TrashedItemsGetARecordOfWhereTheyCameFrom)
{
    std::string folder = sMakeFolder("WorkspaceTrash");
    std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
    std::string resulting;
    int32_t errorCode = 0;
    for (const char* expected : {"take 1.wav", "take 1.2.wav"}) {
        sWrite(folder + "/take 1.wav", expected);
        ASSERT_TRUE(CWorkspace::trashItem(folder + "/take 1.wav", &resulting, &errorCode));
        EXPECT_EQ(resulting, trash + "/files/" + expected);
        EXPECT_EQ(sRead(resulting), expected);
        EXPECT_FALSE(std::filesystem::exists(folder + "/take 1.wav"));
        std::string info = sRead(trash + "/info/" + expected + ".trashinfo");
        std::regex form("\\[Trash Info\\]\nPath=(.*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
        std::smatch match;
        ASSERT_TRUE(std::regex_match(info, match, form)) << info;
        EXPECT_EQ(match[1].str(), folder + "/take%201.wav");
    }
    EXPECT_FALSE(CWorkspace::trashItem(folder + "/missing", nullptr, &errorCode));
    EXPECT_EQ(errorCode, CURLObject::kErrorNoSuchFile);
}

// A new account has no data folder yet: the Trash is made with the folders above it, private as the XDG rules ask.
TEST(CWorkspaceTests, TheFirstTrashedItemMakesTheMissingDataFolder)
{
    std::string folder = sMakeFolder("WorkspaceNewAccount");
    std::string data = folder + "/new account/.local/share";
    SEnvironmentScope scope({{"XDG_DATA_HOME", data.c_str()}});
    sWrite(folder + "/take.wav", "take");
    std::string resulting;
    int32_t errorCode = 0;
    ASSERT_TRUE(CWorkspace::trashItem(folder + "/take.wav", &resulting, &errorCode)) << errorCode;
    EXPECT_EQ(resulting, data + "/Trash/files/take.wav");
    EXPECT_EQ(sRead(resulting), "take");
    for (const std::string& made : {folder + "/new account", data, data + "/Trash"}) {
        struct stat status;
        ASSERT_EQ(::stat(made.c_str(), &status), 0) << made;
        EXPECT_EQ(status.st_mode & 07777, 0700u) << made;
    }
}

// Someone who can write beside the Trash plants a link (or a folder of their own) at the Trash, files/ or info/:
// the item and its record must not go where it points, and nothing there changes.
TEST(CWorkspaceTests, TheHomeTrashRefusesPlantedLinksAndForeignFolders)
{
    struct SCase {
        const char* mPlace;
        bool mIsLink;
    } cases[] = {
            {"Trash", true}, {"Trash/files", true}, {"Trash/info", true},
            {"Trash", false}, {"Trash/files", false}, {"Trash/info", false},
    };
    for (const SCase& testCase : cases) {
        // Only the superuser can give a folder to someone else.
        if (!testCase.mIsLink && (::getuid() != 0))
            continue;
        std::string data = sMakeFolder("WorkspacePlantedTrash");
        SEnvironmentScope scope({{"XDG_DATA_HOME", data.c_str()}});
        std::string elsewhere = data + "/elsewhere";
        std::filesystem::create_directories(data + "/Trash");
        std::filesystem::create_directories(elsewhere);
        ::chmod(elsewhere.c_str(), 0755);
        std::string place = data + "/" + testCase.mPlace;
        std::filesystem::remove(place);
        if (testCase.mIsLink)
            std::filesystem::create_directory_symlink(elsewhere, place);
        else {
            std::filesystem::create_directory(place);
            ASSERT_EQ(::chown(place.c_str(), 65534, 65534), 0);
        }
        sWrite(data + "/victim.wav", "keep");

        int32_t errorCode = 0;
        EXPECT_FALSE(CWorkspace::trashItem(data + "/victim.wav", nullptr, &errorCode)) << testCase.mPlace;
        EXPECT_EQ(errorCode, CURLObject::kErrorWriteNoPermission) << testCase.mPlace;
        EXPECT_EQ(sRead(data + "/victim.wav"), "keep");
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere)) << testCase.mPlace;
        struct stat status;
        ASSERT_EQ(::stat(elsewhere.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0755u) << testCase.mPlace;
    }
}

// The record's name is the trashed name and ".trashinfo", so a long name is shortened (between whole characters,
// its extension kept) and numbered as any clash is; the record keeps the whole original path.
TEST(CWorkspaceTests, LongNamesAreShortenedInTheTrashAndKeptInTheRecord)
{
    std::string folder = sMakeFolder("WorkspaceLongNames");
    std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
    std::string accented;
    for (int i = 0; i < 125; i++)
        accented += "\xC3\xA9";
    struct SCase {
        std::string mName;
        std::string mEscapedName;
        std::string mFirstTrashName;
        std::string mSecondTrashName;
    } cases[] = {
            {std::string(246, 'a'), std::string(246, 'a'), std::string(245, 'a'), std::string(243, 'a') + ".2"},
            {std::string(251, 'b') + ".wav", std::string(251, 'b') + ".wav", std::string(241, 'b') + ".wav",
                    std::string(239, 'b') + ".2.wav"},
            {accented + "c.wav", "", accented.substr(0, 240) + ".wav", accented.substr(0, 238) + ".2.wav"},
            {std::string(240, 'd') + ".wav", std::string(240, 'd') + ".wav", std::string(240, 'd') + ".wav",
                    std::string(239, 'd') + ".2.wav"},
    };
    for (SCase& testCase : cases) {
        ASSERT_LE(testCase.mName.size(), 255u);
        if (testCase.mEscapedName.empty()) {
            for (int i = 0; i < 125; i++)
                testCase.mEscapedName += "%C3%A9";
            testCase.mEscapedName += "c.wav";
        }
        for (const std::string* trashName : {&testCase.mFirstTrashName, &testCase.mSecondTrashName}) {
            sWrite(folder + "/" + testCase.mName, *trashName);
            std::string resulting;
            int32_t errorCode = 0;
            ASSERT_TRUE(CWorkspace::trashItem(folder + "/" + testCase.mName, &resulting, &errorCode)) << errorCode;
            EXPECT_EQ(resulting, trash + "/files/" + *trashName);
            EXPECT_EQ(sRead(resulting), *trashName);
            EXPECT_EQ(sGetRecordedPath(trash + "/info/" + *trashName + ".trashinfo"),
                    folder + "/" + testCase.mEscapedName);
        }
    }
}

TEST(CWorkspaceTests, AFolderPathEndingInASlashIsTrashedUnderItsName)
{
    std::string folder = sMakeFolder("WorkspaceSlash");
    std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
    std::filesystem::create_directory(folder + "/session");
    sWrite(folder + "/session/take.wav", "take");
    std::string resulting;
    int32_t errorCode = 0;
    ASSERT_TRUE(CWorkspace::trashItem(folder + "/session//", &resulting, &errorCode)) << errorCode;
    EXPECT_EQ(resulting, trash + "/files/session");
    EXPECT_EQ(sRead(resulting + "/take.wav"), "take");
    EXPECT_EQ(sGetRecordedPath(trash + "/info/session.trashinfo"), folder + "/session");
    EXPECT_FALSE(std::filesystem::exists(folder + "/session"));
}

// An item on another filesystem goes to that filesystem's Trash. /dev/shm stands in for an external disk where it
// is a filesystem of its own; whatever the test adds there, it takes away again.
TEST(CWorkspaceTests, TrashedItemsOfAnotherFilesystemStayOnIt)
{
    struct stat home, other;
    std::string pattern = "/dev/shm/SonariumTrash-XXXXXX";
    if ((::stat(std::getenv("XDG_DATA_HOME"), &home) != 0) || (::stat("/dev/shm", &other) != 0) ||
            (home.st_dev == other.st_dev) || (::mkdtemp(pattern.data()) == nullptr))
        GTEST_SKIP() << "no second filesystem to write to";
    std::string folderName = pattern.substr(pattern.rfind('/') + 1);
    std::string trash = "/dev/shm/.Trash-" + std::to_string(::getuid());
    bool trashExisted = std::filesystem::exists(trash);
    std::string item = pattern + "/" + folderName + ".wav";
    sWrite(item, "take");

    std::string resulting;
    int32_t errorCode = 0;
    ASSERT_TRUE(CWorkspace::trashItem(item, &resulting, &errorCode)) << errorCode;
    EXPECT_EQ(resulting, trash + "/files/" + folderName + ".wav");
    EXPECT_EQ(sRead(resulting), "take");
    std::string infoPath = trash + "/info/" + folderName + ".wav.trashinfo";
    std::string info = sRead(infoPath);
    // The record holds the path from the filesystem's top.
    EXPECT_NE(info.find("\nPath=" + folderName + "/" + folderName + ".wav\n"), std::string::npos) << info;
    EXPECT_EQ(std::filesystem::status(trash).permissions(), std::filesystem::perms::owner_all);

    std::error_code ignored;
    std::filesystem::remove(resulting, ignored);
    std::filesystem::remove(infoPath, ignored);
    std::filesystem::remove(pattern, ignored);
    if (!trashExisted)
        std::filesystem::remove_all(trash, ignored);
}

TEST(CWorkspaceTests, ItemsOpenOnlyWhereAnOpenerExists)
{
    std::string folder = sMakeFolder("WorkspaceOpen");
    {
        SPathScope scope(folder);
        EXPECT_FALSE(CWorkspace::openItem(folder));
        EXPECT_FALSE(CWorkspace::revealItem(folder + "/x"));
    }
    sWrite(folder + "/xdg-open", "#!/bin/sh\nexit 0\n");
    chmod((folder + "/xdg-open").c_str(), 0700);
    SPathScope scope(folder);
    EXPECT_TRUE(CWorkspace::openItem(folder));
}

TEST(CWorkspaceTests, ApplicationEntriesSayHowTheyTakeFiles)
{
    std::string folder = sMakeFolder("WorkspaceApplications");
    std::vector<std::string> paths = {"/m/a b.wav", "/m/c.wav"};
    using SLines = std::vector<std::vector<std::string>>;
    struct SCase { const char* mExec; SLines mLines; } cases[] = {
            {"player %F", {{"player", "/m/a b.wav", "/m/c.wav"}}},
            {"player --one %u", {{"player", "--one", "/m/a b.wav"}, {"player", "--one", "/m/c.wav"}}},
            {"\"/opt/My Player/run\" %i %c --rate=100%% %U", {{"/opt/My Player/run", "--rate=100%", "/m/a b.wav",
                    "/m/c.wav"}}},
            {"sh -c \"echo \\\\\"hi\\\\\"\"", {{"sh", "-c", "echo \"hi\"", "/m/a b.wav", "/m/c.wav"}}},
            {"player\\s--x %f", {{"player", "--x", "/m/a b.wav"}, {"player", "--x", "/m/c.wav"}}},
    };
    int32_t errorCode = 0;
    for (const SCase& testCase : cases) {
        std::string entry = folder + "/player.desktop";
        sWrite(entry, std::string("[Desktop Entry]\nName=Player\nExec=") + testCase.mExec +
                "\n[Desktop Action other]\nExec=other %F\n");
        SLines lines;
        ASSERT_TRUE(CWorkspace::getApplicationCommandLines(paths, entry, lines, &errorCode)) << testCase.mExec;
        EXPECT_EQ(lines, testCase.mLines) << testCase.mExec;
    }

    SLines lines;
    sWrite(folder + "/broken.desktop", "[Desktop Action other]\nExec=other %F\n");
    EXPECT_FALSE(CWorkspace::getApplicationCommandLines(paths, folder + "/broken.desktop", lines, &errorCode));
    EXPECT_EQ(errorCode, CURLObject::kErrorReadCorruptFile);
    EXPECT_FALSE(CWorkspace::openItemsWithApplication(paths, folder + "/missing.desktop", &errorCode));
    EXPECT_EQ(errorCode, CURLObject::kErrorReadNoSuchFile);
    EXPECT_FALSE(CWorkspace::openItemsWithApplication(paths, folder + "/broken.desktop", &errorCode));

    ASSERT_TRUE(CWorkspace::getApplicationCommandLines(paths, "/bin/true", lines, &errorCode));
    EXPECT_EQ(lines, (SLines{{"/bin/true", "/m/a b.wav", "/m/c.wav"}}));
    EXPECT_TRUE(CWorkspace::openItemsWithApplication(paths, "/bin/true", &errorCode));
}
