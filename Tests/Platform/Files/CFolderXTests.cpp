/*
 * Checks CFolderX against the file system: folders are built with std::filesystem, one operation
 * runs on them, and the returned error, the resulting tree and the log are compared. The
 * well-known folders depend on HOME, TMPDIR and XDG_DATA_HOME, which have to be set before the
 * tests run. Tests that change something others share, the Desktop folder or PATH, put it back
 * themselves. What happens at process exit is watched from outside, through a child process.
 */
#include "CFolderX.h"

#include "CArray.h"
#include "CFileX.h"
#include "CString.h"
#include "CURLObject.h"
#include "ChildProcess.h"
#include "FilesTestSupport.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

using namespace FilesTestSupport;

namespace {

// Only describes a location and creates nothing on disk, so it also serves for folders that a test
// expects to be missing.
CFolderX sMakeFolderX(const std::string& path)
{
    return CFolderX(CURLCFImplementation(CString(path.c_str()), true, 0));
}

// The names stay in the order of the array, so comparing the result with a list checks the sorting
// as well as the contents.
std::vector<std::string> sNames(const TPtrArray<CFolderX*>& folders)
{
    std::vector<std::string> names;
    for (CFolderX* folder : folders)
        names.push_back(getUTF8(folder->getName()));
    return names;
}

std::vector<std::string> sNames(const TPtrArray<CFileX*>& files)
{
    std::vector<std::string> names;
    for (CFileX* file : files)
        names.push_back(getUTF8(file->getName()));
    return names;
}

} // namespace

TEST(CFolderXTests, ContentsSplitIntoFoldersAndFiles)
{
    std::string path = makeTestFolder("CFolderXContents");
    // The folders are made in reverse order, so that "a sub" coming first in the result is not
    // just the order of creation.
    std::filesystem::create_directory(path + "/b sub");
    std::filesystem::create_directory(path + "/a sub");
    writeFile(path + "/z.wav", "z");
    writeFile(path + "/.hidden", "h");
    std::filesystem::create_directory_symlink(path + "/a sub", path + "/link");

    CFolderX folder = sMakeFolderX(path);
    TPtrArray<CFolderX*> folders(true);
    TPtrArray<CFileX*> files(true);
    ASSERT_EQ(folder.getContents(&folders, &files), kNoError);
    EXPECT_EQ(sNames(folders), (std::vector<std::string>{"a sub", "b sub"}));
    // Hidden files are listed, and the symbolic link counts as a file although it leads to a
    // folder. Code that walks down the folders therefore does not follow links.
    EXPECT_EQ(sNames(files), (std::vector<std::string>{".hidden", "link", "z.wav"}));
    EXPECT_TRUE(folders[0]->doesExist());
    EXPECT_EQ(getUTF8(files[2]->getParentFolder().getPath()), path);

    TPtrArray<CFileX*> onlyFiles(true);
    // Either array may be null when that kind is not wanted; the other is filled as before.
    ASSERT_EQ(folder.getContents(nullptr, &onlyFiles), kNoError);
    EXPECT_EQ(onlyFiles.getCount(), 3U);

    SLogRecorder recorder;
    CFolderX missing(folder, CString("missing"));
    EXPECT_EQ(missing.getContents(&folders, &files), makeError('NSEr', 260));
    // The word folder stands twice because the action's text ends with it and the object's
    // description begins with it.
    EXPECT_EQ(SLogRecorder::countErrors("when getting contents of folder folder \"missing\", in getContents()"), 1U);
    ASSERT_EQ(SLogRecorder::getMessages().size(), 1U);
    EXPECT_NE(SLogRecorder::getMessages()[0].find("    Folder: " + path + "/missing"), std::string::npos);
}

TEST(CFolderXTests, CopyingMakesTheWholeTreeInANewFolder)
{
    std::string path = makeTestFolder("CFolderXCopy");
    std::filesystem::create_directories(path + "/source/inner/deeper");
    writeFile(path + "/source/top.txt", "top");
    writeFile(path + "/source/inner/deeper/leaf.txt", "leaf");
    CFolderX source = sMakeFolderX(path + "/source");
    CFolderX destination = sMakeFolderX(path + "/copy");
    // The destination does not exist yet, and copyFrom() makes it along with the folders inside. A
    // folder that is already there is refused, as the next part shows, even if it is empty.
    ASSERT_EQ(destination.copyFrom(source), kNoError);
    EXPECT_EQ(readFile(path + "/copy/top.txt"), "top");
    EXPECT_EQ(readFile(path + "/copy/inner/deeper/leaf.txt"), "leaf");

    SLogRecorder recorder;
    std::filesystem::create_directory(path + "/existing");
    CFolderX existing = sMakeFolderX(path + "/existing");
    EXPECT_EQ(existing.copyFrom(source), kFolderXAlreadyExistsError);
    EXPECT_TRUE(std::filesystem::is_empty(path + "/existing"));
    EXPECT_EQ(SLogRecorder::countErrors("\"Folder Already Exists\" when copying folder folder \"existing\""), 1U);

    // The source is checked as well, with an error of its own, so a caller can tell a missing
    // source from a destination that is in the way.
    EXPECT_EQ(sMakeFolderX(path + "/other").copyFrom(sMakeFolderX(path + "/nothing")), kFolderXDoesNotExistError);
    EXPECT_EQ(SLogRecorder::countErrors("when checking source folder folder \"nothing\", in copyFrom()"), 1U);
}

TEST(CFolderXTests, CreateRenameAndRemove)
{
    std::string path = makeTestFolder("CFolderXLifecycle");
    CFolderX folder = sMakeFolderX(path + "/made");
    EXPECT_FALSE(folder.doesExist());
    ASSERT_EQ(folder.create(), kNoError);
    EXPECT_TRUE(folder.doesExist());
    SLogRecorder recorder;
    EXPECT_EQ(folder.create(), makePOSIXError(EEXIST));
    EXPECT_EQ(SLogRecorder::countErrors("when creating folder folder \"made\", in create()"), 1U);

    // Gives a name that leads into another folder a place to arrive at. The rename could then
    // succeed on disk, so it is the refusal and not a missing folder that keeps it from happening.
    std::filesystem::create_directory(path + "/sub");
    std::vector<CString> names = getNamesLeavingTheFolder();
    for (const CString& name : names)
        EXPECT_EQ(folder.rename(name), makePOSIXError(EINVAL)) << getUTF8(name);
    // One report for each name proves that none was refused silently or passed.
    EXPECT_EQ(SLogRecorder::countErrors("when renaming folder folder \"made\", in rename()"), names.size());
    EXPECT_TRUE(folder.doesExist());
    EXPECT_FALSE(std::filesystem::exists(path + "/sub/x"));
    EXPECT_FALSE(std::filesystem::exists(path + "/evil"));
    ASSERT_EQ(folder.rename(CString("renamed")), kNoError);
    // The object has to follow its folder, since the remove() below works on its location. That
    // call also takes a folder that still holds a file and another folder.
    EXPECT_EQ(getUTF8(folder.getPath()), path + "/renamed");
    EXPECT_TRUE(std::filesystem::is_directory(path + "/renamed"));

    writeFile(path + "/renamed/file", "x");
    std::filesystem::create_directory(path + "/renamed/inner");
    ASSERT_EQ(folder.remove(), kNoError);
    EXPECT_FALSE(std::filesystem::exists(path + "/renamed"));

    // Braces are needed here: with parentheses the line would declare a function instead of making
    // an object.
    CFolderX none{CURLCFImplementation()};
    EXPECT_FALSE(none.doesExist());
    EXPECT_EQ(none.create(), kURLHasNoURLError);
}

TEST(CFolderXTests, WellKnownFoldersFollowTheEnvironment)
{
    std::string home = std::getenv("HOME");
    EXPECT_EQ(getUTF8(CFolderX::getHomeFolder()->getPath()), home);
    EXPECT_EQ(getUTF8(CFolderX::getTemporaryFolder()->getPath()), std::getenv("TMPDIR"));
    EXPECT_EQ(getUTF8(CFolderX::getDesktopFolder()->getPath()), home + "/Desktop");
    EXPECT_EQ(getUTF8(CFolderX::getUserLibraryFolder()->getPath()), std::getenv("XDG_DATA_HOME"));
    EXPECT_EQ(getUTF8(CFolderX::getUserAudioPresetsFolder()->getPath()),
            std::string(std::getenv("XDG_DATA_HOME")) + "/Audio/Presets");
    // Both calls give the same pointer, so the folder is one shared object and not a new one for
    // each caller. A CFolderX made without arguments has the same location.
    EXPECT_EQ(CFolderX::getDesktopFolder(), CFolderX::getDesktopFolder());
    EXPECT_TRUE(CFolderX() == *CFolderX::getDesktopFolder());
    EXPECT_TRUE(CFolderX::getUserMusicFolder()->getURL().getCFURLRef()->hasDirectoryPath());
}

// Many desktops here have no Desktop folder: outputs then go to the home folder, and to the Desktop once there is one.
TEST(CFolderXTests, TheDefaultDestinationIsTheDesktopElseTheHomeFolder)
{
    // The test home's Desktop, whatever another test left there, set aside and put back.
    std::string desktop = getUTF8(CFolderX::getDesktopFolder()->getPath()), aside = desktop + " aside";
    // Kept from before the first change, because the test makes and removes a Desktop of its own
    // and could not tell afterwards.
    bool wasThere = std::filesystem::exists(desktop);
    if (wasThere)
        std::filesystem::rename(desktop, aside);
    // The two answers in one process show that the choice is made at each call and not remembered.
    // EXPECT_ lets the test go on after a failure, so that the Desktop is still put back.
    EXPECT_EQ(getUTF8(CFolderX::getDefaultDestinationFolder().getPath()), std::getenv("HOME"));
    std::filesystem::create_directories(desktop);
    EXPECT_EQ(getUTF8(CFolderX::getDefaultDestinationFolder().getPath()), desktop);
    // Takes away the empty folder made above, so that the one set aside can have its name again.
    std::filesystem::remove(desktop);
    if (wasThere)
        std::filesystem::rename(aside, desktop);
}

TEST(CFolderXTests, PrivateTemporaryFolderIsOwnersOnlyAndGoesAtExit)
{
    // In a child: the folder is made once per process and removed when the process exits.
    SChildResult result = sRunInChild([] {
        const CFolderX* folder = CFolderX::getPrivateTemporaryFolder();
        std::printf("%s\n", getUTF8(folder->getPath()).c_str());
        struct stat info;
        // The mask leaves the nine permission bits, and 0700 means that only the owner may list,
        // change or enter the folder.
        bool ownersOnly = (stat(getUTF8(folder->getPath()).c_str(), &info) == 0) && ((info.st_mode & 0777) == 0700);
        std::printf("%d %d\n", ownersOnly, (int) (folder == CFolderX::getPrivateTemporaryFolder()));
        std::fflush(stdout);
        // std::exit() runs the exit handlers, on which the removal of the folder depends; _exit()
        // or a signal would skip them.
        std::exit(0);
    });
    ASSERT_EQ(result.mStatus, 0);
    std::string path = result.mOutput.substr(0, result.mOutput.find('\n'));
    // Searching backwards from 0 can only match at the very start, so this tests for a prefix.
    EXPECT_EQ(path.rfind(std::string(std::getenv("TMPDIR")) + "/Sonarium-", 0), 0u) << path;
    // Behind the path's line come the two results from the child: the permissions are right, and a
    // second call gave the same folder.
    EXPECT_EQ(result.mOutput.substr(path.size() + 1), "1 1\n");
    // The child has ended by now, so this sees what its exit left behind.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(CFolderXTests, NamesParentsAndOrder)
{
    // Names and parents are worked out from the path alone, so these folders need not exist. The
    // parent of a folder at the top is "/".
    CFolderX folder = sMakeFolderX("/a/b");
    EXPECT_EQ(getUTF8(folder.getName()), "b");
    EXPECT_EQ(getUTF8(folder.getParentFolder().getPath()), "/a");
    EXPECT_EQ(getUTF8(sMakeFolderX("/x").getParentFolder().getPath()), "/");
    EXPECT_EQ(getUTF8(CFolderX(folder, CString("c")).getPath()), "/a/b/c");

    TPtrArray<CFolderX*> folders(true);
    // Added in the wrong order, so that sort() has to exchange them.
    folders.add(new CFolderX(sMakeFolderX("/z/beta"))).add(new CFolderX(sMakeFolderX("/a/Alpha")));
    folders.sort(CFolderX::compareByName);
    EXPECT_EQ(sNames(folders), (std::vector<std::string>{"Alpha", "beta"}));

    CFolderX assigned = sMakeFolderX("/q");
    assigned = folder;
    EXPECT_TRUE(assigned == folder);
    EXPECT_FALSE(assigned != folder);
}

TEST(CFolderXTests, RevealingNeedsAFileManager)
{
    std::string path = makeTestFolder("CFolderXReveal");
    // A copy is needed, because the pointer from getenv() may no longer hold the old value after
    // setenv().
    std::string oldPath = std::getenv("PATH");
    setenv("PATH", path.c_str(), 1);
    SLogRecorder recorder;
    EXPECT_EQ(sMakeFolderX(path).revealInFinder(), kFileXUnableToRevealError);
    // PATH is put back before the log is checked, so a failed check cannot leave later tests
    // without their programs.
    setenv("PATH", oldPath.c_str(), 1);
    // The two blanks after "when" belong to the text: this report has no words for the action
    // between them.
    EXPECT_EQ(SLogRecorder::countErrors("\"Unable to reveal in Finder\" when  folder \"CFolderXReveal\""), 1U);
}
