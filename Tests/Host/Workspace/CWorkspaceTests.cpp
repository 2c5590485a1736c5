/*
 * Checks the file operations of CWorkspace on real folders: listing, copying, replacing, moving to
 * the Trash, opening with other programs, and copying in pieces through CFileCopy. The static
 * calls return a bool and report the reason for a failure through an error code; CFileCopy returns
 * errno values instead. Work folders are made afresh under TMPDIR, while the Trash is found
 * through XDG_DATA_HOME, so both variables must be set before the tests run. Most Trash tests
 * share that one Trash without emptying it, so the names they expect must be free in it at the
 * start.
 */
#include "CWorkspace.h"

#include "CResourceFork.h"
#include "CURLObject.h"
#include "SEnvironmentScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

using Host::CURLObject;
using Host::CWorkspace;

namespace {

// Gives back an empty folder under TMPDIR, even if an earlier run left files there. Two tests that
// pass the same name would wipe each other's files.
std::string sMakeFolder(const std::string& name)
{
    std::filesystem::path path = std::filesystem::path(std::getenv("TMPDIR")) / name;
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path.string();
}

void sWrite(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before the caller's next line.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string sRead(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, so a comparison with the expected
    // text fails instead of throwing.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Points PATH at a folder for one scope.
struct SPathScope {
    // The old value is copied into a string before setenv replaces it, since the pointer from
    // getenv may not outlive that call. PATH must be set to begin with.
    explicit SPathScope(const std::string& path) : mOld(std::getenv("PATH")) { setenv("PATH", path.c_str(), 1); }
    ~SPathScope() { setenv("PATH", mOld.c_str(), 1); }

    std::string mOld;
};

// Cuts the path out of a .trashinfo record, still escaped, or gives an empty string if there is no
// Path line. In "[Trash Info]\nPath=/x\n" the match is at 12, the path starts 6 further on at 18
// and the next line break is at 20, so 2 characters are taken. The leading line break in the
// search keeps it from matching inside another line.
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
    // A link to a folder is listed as an item that is no directory, so code that walks the tree by
    // mIsDirectory does not follow it.
    std::filesystem::create_directory_symlink(folder + "/a folder", folder + "/link");

    std::vector<CWorkspace::SFolderItem> items;
    int32_t errorCode = 0;
    ASSERT_TRUE(CWorkspace::getFolderContents(folder, items, &errorCode));
    // Hidden names count, but the entries for the folder itself and its parent do not. The size is
    // asserted because the loop below uses it to index arrays of four.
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
    // The second entry is the modification time; its 500 nanoseconds stay within the tolerance of
    // the date check below.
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
    // getDates counts seconds from the start of 2001 in UTC, which is 978307200 in Unix time, so
    // the expected value is 21692800.
    EXPECT_NEAR(modification, 1000000000.0 - 978307200.0, 1e-6);

    // copyItem does not replace: a destination that exists makes it fail with a code of its own.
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
    // The link's target is relative. It has to be copied as a link with the same text, so that in
    // the copy it leads to the copy's own inner/x.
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
    // The first path is the item to be replaced and the second the new one, which is moved into
    // place and is gone from its old name afterwards.
    ASSERT_TRUE(CWorkspace::replaceItem(folder + "/document", folder + "/document.tempSave", &errorCode));
    EXPECT_EQ(sRead(folder + "/document"), "new");
    EXPECT_FALSE(std::filesystem::exists(folder + "/document.tempSave"));

    // A replacement that does not exist must fail before the old document is touched.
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
    // The same name is trashed twice. The second time it is taken, so the number 2 goes in before
    // the extension. The expected name also serves as the file's content, which shows that each
    // item landed under its own name.
    for (const char* expected : {"take 1.wav", "take 1.2.wav"}) {
        sWrite(folder + "/take 1.wav", expected);
        ASSERT_TRUE(CWorkspace::trashItem(folder + "/take 1.wav", &resulting, &errorCode));
        EXPECT_EQ(resulting, trash + "/files/" + expected);
        EXPECT_EQ(sRead(resulting), expected);
        EXPECT_FALSE(std::filesystem::exists(folder + "/take 1.wav"));
        std::string info = sRead(trash + "/info/" + expected + ".trashinfo");
        // The whole record must match, line breaks included. The dot does not match a line break,
        // so the captured path cannot run on into the date line.
        std::regex form("\\[Trash Info\\]\nPath=(.*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
        std::smatch match;
        ASSERT_TRUE(std::regex_match(info, match, form)) << info;
        // The record holds the path with escapes, so the space becomes %20. The folder is compared
        // as it stands, which needs a TMPDIR without characters that would be escaped.
        EXPECT_EQ(match[1].str(), folder + "/take%201.wav");
    }
    EXPECT_FALSE(CWorkspace::trashItem(folder + "/missing", nullptr, &errorCode));
    EXPECT_EQ(errorCode, CURLObject::kErrorNoSuchFile);
}

// A new account has no data folder yet: the Trash is made with the folders above it, private as the XDG rules ask.
TEST(CWorkspaceTests, TheFirstTrashedItemMakesTheMissingDataFolder)
{
    std::string folder = sMakeFolder("WorkspaceNewAccount");
    // Three levels below the test's folder are missing here, one of them with a space in its name.
    std::string data = folder + "/new account/.local/share";
    SEnvironmentScope scope({{"XDG_DATA_HOME", data.c_str()}});
    sWrite(folder + "/take.wav", "take");
    std::string resulting;
    int32_t errorCode = 0;
    ASSERT_TRUE(CWorkspace::trashItem(folder + "/take.wav", &resulting, &errorCode)) << errorCode;
    EXPECT_EQ(resulting, data + "/Trash/files/take.wav");
    EXPECT_EQ(sRead(resulting), "take");
    // These are the topmost folder that was missing, the data folder and the Trash itself. All
    // must come out as 0700, not just the last one made.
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
    // Each place under the data folder is tried once as a link and once as a folder of another
    // owner.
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
        // The target gets mode 0755, so that a change to 0700 made through the planted link would
        // show up in the check at the end.
        std::filesystem::create_directories(elsewhere);
        ::chmod(elsewhere.c_str(), 0755);
        std::string place = data + "/" + testCase.mPlace;
        // For "Trash" this deletes the empty folder made above. The other two places do not exist
        // yet, and removing nothing is no error here.
        std::filesystem::remove(place);
        if (testCase.mIsLink)
            std::filesystem::create_directory_symlink(elsewhere, place);
        else {
            std::filesystem::create_directory(place);
            // Only the superuser reaches this line, so a folder given to another id is foreign to
            // the process.
            ASSERT_EQ(::chown(place.c_str(), 65534, 65534), 0);
        }
        sWrite(data + "/victim.wav", "keep");

        int32_t errorCode = 0;
        // The refusal must come before anything moves: the item keeps its bytes where it was, and
        // nothing appears in the folder the link points to.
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
    // Each accented letter takes two bytes, so this makes 250 bytes, and "c.wav" brings the name
    // to 255.
    for (int i = 0; i < 125; i++)
        accented += "\xC3\xA9";
    // A trashed name may take 245 bytes, because ".trashinfo" adds 10 and 255 is the limit. So 251
    // letters with ".wav" are cut to 241, and to 239 once ".2" joins. In the accented name 241
    // would split a letter, which leaves 240. The last case fits at 244 bytes and loses a letter
    // only when it is numbered.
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
        // Empty stands for the accented name, whose escaped form is built here: each letter
        // becomes six characters, so the record's path grows far beyond 255 bytes while the file
        // name does not.
        if (testCase.mEscapedName.empty()) {
            for (int i = 0; i < 125; i++)
                testCase.mEscapedName += "%C3%A9";
            testCase.mEscapedName += "c.wav";
        }
        // The same file is made and trashed twice, first for the plain shortened name and then for
        // the numbered one.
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
    // Without dropping the closing slashes, the last part of the path would be empty and give the
    // item no name. The record leaves them out too.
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
    // The order matters: mkdtemp comes last, so the folder is made only once a second filesystem
    // is known to be there, and a skipped test leaves nothing behind. It writes the random letters
    // into pattern itself.
    if ((::stat(std::getenv("XDG_DATA_HOME"), &home) != 0) || (::stat("/dev/shm", &other) != 0) ||
            (home.st_dev == other.st_dev) || (::mkdtemp(pattern.data()) == nullptr))
        GTEST_SKIP() << "no second filesystem to write to";
    // The random folder name is used for the file as well. The Trash on this filesystem may hold
    // other items, and a unique name means that no number is added to it.
    std::string folderName = pattern.substr(pattern.rfind('/') + 1);
    std::string trash = "/dev/shm/.Trash-" + std::to_string(::getuid());
    // Noted before the item is trashed, so that the cleanup deletes the whole Trash only if the
    // test caused it to be made.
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

    // The overloads with an error code do not throw, so one failed removal does not stop the ones
    // after it. The folder can go because its only file was moved out.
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
        // PATH names just this folder, which holds no xdg-open yet, so neither opening nor
        // revealing finds a program to start.
        SPathScope scope(folder);
        EXPECT_FALSE(CWorkspace::openItem(folder));
        EXPECT_FALSE(CWorkspace::revealItem(folder + "/x"));
    }
    sWrite(folder + "/xdg-open", "#!/bin/sh\nexit 0\n");
    // sWrite makes a plain file, so the script needs the execute bit before it can be started. It
    // names /bin/sh in full and does not depend on the narrowed PATH.
    chmod((folder + "/xdg-open").c_str(), 0700);
    SPathScope scope(folder);
    EXPECT_TRUE(CWorkspace::openItem(folder));
}

TEST(CWorkspaceTests, ApplicationEntriesSayHowTheyTakeFiles)
{
    std::string folder = sMakeFolder("WorkspaceApplications");
    std::vector<std::string> paths = {"/m/a b.wav", "/m/c.wav"};
    using SLines = std::vector<std::vector<std::string>>;
    // %F and %U put all files into one command, while %f and %u give one command for each file. %%
    // becomes a single percent sign, and %i and %c add nothing here. The line without a file code
    // gets the files at its end.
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
        // The second group has an Exec line of its own, which must not be taken in place of the
        // one in the main group. In the quoted case the file holds two backslashes before each
        // inner quote: the first pass makes them one, and the second turns backslash and quote
        // into a plain quote. Likewise \s becomes a space and then parts two arguments.
        sWrite(entry, std::string("[Desktop Entry]\nName=Player\nExec=") + testCase.mExec +
                "\n[Desktop Action other]\nExec=other %F\n");
        SLines lines;
        ASSERT_TRUE(CWorkspace::getApplicationCommandLines(paths, entry, lines, &errorCode)) << testCase.mExec;
        EXPECT_EQ(lines, testCase.mLines) << testCase.mExec;
    }

    SLines lines;
    // An entry with nothing but an action group has no command of its own and counts as corrupt,
    // while a missing entry is reported as a file that does not exist.
    sWrite(folder + "/broken.desktop", "[Desktop Action other]\nExec=other %F\n");
    EXPECT_FALSE(CWorkspace::getApplicationCommandLines(paths, folder + "/broken.desktop", lines, &errorCode));
    EXPECT_EQ(errorCode, CURLObject::kErrorReadCorruptFile);
    EXPECT_FALSE(CWorkspace::openItemsWithApplication(paths, folder + "/missing.desktop", &errorCode));
    EXPECT_EQ(errorCode, CURLObject::kErrorReadNoSuchFile);
    EXPECT_FALSE(CWorkspace::openItemsWithApplication(paths, folder + "/broken.desktop", &errorCode));

    // A path that is a program and not a desktop entry is run directly, with all files as its
    // arguments.
    ASSERT_TRUE(CWorkspace::getApplicationCommandLines(paths, "/bin/true", lines, &errorCode));
    EXPECT_EQ(lines, (SLines{{"/bin/true", "/m/a b.wav", "/m/c.wav"}}));
    EXPECT_TRUE(CWorkspace::openItemsWithApplication(paths, "/bin/true", &errorCode));
}

// MARK: Files copied a piece at a time

namespace {

// Fills the string with bytes that depend on their position, so lost or shifted data shows. Index
// 1 gives 7, while index 4097, one block later, gives 7 + 1 = 8.
std::string sPattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t index = 0; index < size; index++)
        bytes[index] = (char) ((index * 7 + index / 4096) & 0xFF);
    return bytes;
}

// The names in the folder, sorted.
std::vector<std::string> sNames(const std::string& folder)
{
    // The iterator has no fixed order, hence the sort. It also reports names that start with a
    // dot, so a hidden leftover would be seen.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Steps of count bytes until whole; the number of steps, or -1 on an error.
int sCopyInSteps(CWorkspace::CFileCopy& copy, uint64_t count)
{
    // A failing step ends the loop at once with -1, which no expected count equals, so an error
    // cannot pass for a finished copy.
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
    std::string bytes = sPattern(5 * 1024 * 1024 + 17);
    sWrite(source, bytes);
    ::chmod(source.c_str(), 0640);
    // The odd nanoseconds in the modification time show whether the copy keeps it in full and not
    // just to the second.
    struct timespec times[2] = {{1000000000, 5}, {1200000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    // The 9 is the length of the text without its terminator. The call is asserted, so the
    // temporary folder's filesystem has to support user attributes.
    ASSERT_EQ(::setxattr(source.c_str(), "user.xdg.comment", "a comment", 9, 0), 0);

    CWorkspace::CFileCopy copy;
    ASSERT_EQ(copy.begin(source, destination), 0);
    EXPECT_EQ(copy.getSize(), bytes.size());
    bool isDone = true;
    ASSERT_EQ(copy.copy(1024 * 1024, isDone), 0);
    EXPECT_FALSE(isDone);
    EXPECT_EQ(copy.getBytesCopied(), 1024u * 1024u);
    // The final name must stay free until finish, so that nobody can open a file that is half
    // there.
    EXPECT_FALSE(std::filesystem::exists(destination));
    // The temporary file is the user's alone while it fills.
    std::vector<std::string> names = sNames(folder);
    // Sorted first, names[0] is taken to be the temporary file. Its mode is 0600 although the
    // source has 0640; the source's mode appears on the copy after finish.
    ASSERT_EQ(names.size(), 2u);
    struct stat status;
    ASSERT_EQ(::stat((folder + "/" + names[0]).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);

    // After the first MiB, 4 MiB and 17 bytes are left, which takes four full steps and a short
    // one.
    EXPECT_EQ(sCopyInSteps(copy, 1024 * 1024), 5);
    ASSERT_EQ(copy.finish(), 0);
    EXPECT_EQ(sRead(destination), bytes);
    EXPECT_EQ(sNames(folder), (std::vector<std::string>{"copy.wav", "source.wav"}));
    ASSERT_EQ(::stat(destination.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(status.st_mtim.tv_sec, 1200000000);
    EXPECT_EQ(status.st_mtim.tv_nsec, 123456789);
    char comment[32] = {};
    EXPECT_EQ(::getxattr(destination.c_str(), "user.xdg.comment", comment, sizeof(comment)), 9);
    EXPECT_STREQ(comment, "a comment");
}

TEST(CWorkspaceFileCopy, ReplacesTheDestinationAndItsCompanion)
{
    std::string folder = sMakeFolder("file-copy-replace");
    std::string source = folder + "/in.sd2", destination = folder + "/out.sd2";
    sWrite(source, "new data");
    sWrite(destination, "old data that is longer");
    // The companion file holds the resource fork beside the data. Both files get one, so the copy
    // has to replace the destination's fork along with its bytes.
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
    // The finished object is used again. This time the source has no companion, so the
    // destination's old one must be deleted, or the new data would be paired with a fork that does
    // not belong to it.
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
    sWrite(source, sPattern(3 << 20));
    {
        CWorkspace::CFileCopy copy;
        ASSERT_EQ(copy.begin(source, destination), 0);
        bool isDone = false;
        ASSERT_EQ(copy.copy(1 << 20, isDone), 0);
        // abort deletes the temporary file at once and closes the copy, so the finish after it has
        // nothing to work on and returns EBADF.
        copy.abort();
        EXPECT_EQ(sNames(folder), (std::vector<std::string>{"in"}));
        EXPECT_EQ(copy.finish(), EBADF);
        ASSERT_EQ(copy.begin(source, destination), 0);
        ASSERT_EQ(copy.copy(1 << 20, isDone), 0);
        // Not whole: no finish.
        EXPECT_EQ(copy.finish(), EBADF);
        // Left open on purpose: the block ends with a third of the file copied, and the destructor
        // has to clear it away.
        ASSERT_EQ(copy.begin(source, destination), 0);
        ASSERT_EQ(copy.copy(1 << 20, isDone), 0);
    }
    EXPECT_EQ(sNames(folder), (std::vector<std::string>{"in"}));
}

TEST(CWorkspaceFileCopy, RefusesWhatIsNotAFile)
{
    std::string folder = sMakeFolder("file-copy-refused");
    CWorkspace::CFileCopy copy;
    // A missing source and a missing destination folder both give ENOENT, while a folder as the
    // source gives EISDIR.
    EXPECT_EQ(copy.begin(folder + "/missing", folder + "/out"), ENOENT);
    EXPECT_EQ(copy.begin(folder, folder + "/out"), EISDIR);
    sWrite(folder + "/in", "x");
    EXPECT_EQ(copy.begin(folder + "/in", folder + "/no folder/out"), ENOENT);
    bool isDone = false;
    // After a refused begin the object holds no open file, and the list of names below shows that
    // no temporary file was left either.
    EXPECT_EQ(copy.copy(1, isDone), EBADF);
    EXPECT_EQ(sNames(folder), (std::vector<std::string>{"in"}));
}

TEST(CWorkspaceFileCopy, KeepsHoles)
{
    std::string folder = sMakeFolder("file-copy-holes");
    std::string source = folder + "/sparse", destination = folder + "/copy";
    int descriptor = ::open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_NE(descriptor, -1);
    constexpr off_t kSize = 1LL << 32;
    std::string data = sPattern(65536);
    ASSERT_EQ(::pwrite(descriptor, data.data(), data.size(), 1 << 20), (ssize_t) data.size());
    ASSERT_EQ(::pwrite(descriptor, data.data(), data.size(), kSize / 2), (ssize_t) data.size());
    // Extends the file to 4 GiB without writing, which leaves a hole at the end that the copy must
    // also keep in its length.
    ASSERT_EQ(::ftruncate(descriptor, kSize), 0);
    ::close(descriptor);
    struct stat status;
    ASSERT_EQ(::stat(source.c_str(), &status), 0);
    // Compares the space taken on disk, in units of 512 bytes, with the length. Where they match,
    // holes are not kept and the test is skipped.
    if ((uint64_t) status.st_blocks * 512 >= (uint64_t) kSize)
        GTEST_SKIP() << "the temporary folder's filesystem keeps no holes";

    CWorkspace::CFileCopy copy;
    ASSERT_EQ(copy.begin(source, destination), 0);
    // Holes take no share of a step.
    EXPECT_EQ(sCopyInSteps(copy, 1 << 20), 1);
    ASSERT_EQ(copy.finish(), 0);
    ASSERT_EQ(::stat(destination.c_str(), &status), 0);
    EXPECT_EQ(status.st_size, kSize);
    // Far more than the 128 KiB of data, to allow for how a filesystem hands out space, and far
    // less than the 4 GiB length.
    EXPECT_LT((uint64_t) status.st_blocks * 512, 16u << 20);
    std::ifstream file(destination, std::ios::binary);
    std::string read(data.size(), '\0');
    file.seekg(1 << 20);
    file.read(read.data(), (std::streamsize) read.size());
    EXPECT_EQ(read, data);
    file.seekg(kSize / 2);
    file.read(read.data(), (std::streamsize) read.size());
    EXPECT_EQ(read, data);
    // Reads the end of the hole in front of the second piece. It overwrites just the first 100
    // bytes of the buffer, hence the substr.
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
    // The file is 1 GiB and 3 bytes long but holds only those 3 bytes, so the size and the space
    // on disk can be checked apart.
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

TEST(CWorkspaceFileCopy, AnEmptyFileIsWholeAtOnce)
{
    std::string folder = sMakeFolder("file-copy-empty");
    sWrite(folder + "/in", "");
    CWorkspace::CFileCopy copy;
    ASSERT_EQ(copy.begin(folder + "/in", folder + "/out"), 0);
    // Even a step of 0 bytes must report an empty file as done. If it waited for a byte to arrive,
    // the loop in sCopyInSteps would not end.
    EXPECT_EQ(sCopyInSteps(copy, 0), 1);
    ASSERT_EQ(copy.finish(), 0);
    // With nothing to write, finish still has to put the empty file under its final name.
    EXPECT_TRUE(std::filesystem::exists(folder + "/out"));
    EXPECT_EQ(std::filesystem::file_size(folder + "/out"), 0u);
}
