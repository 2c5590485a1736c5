/*
 * Exercises CFilesystem's listing, copying, replacing, trashing, opening and revealing against
 * real files on disk. A test builds a small tree with makeFolder, makes the call, then compares
 * the returned code, what is left on disk and the lines logged while an SLogRecorder lives.
 * Desktop launches go through a hook that is set on the class and not on an object: SetUp points
 * it at sRecordLaunch, which stores the arguments in mLaunches and answers with the result the
 * test chose. No program is started that way unless a test puts the default launcher back.
 */
#include "CFilesystem.h"
#include "FilesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/xattr.h>
#include <vector>

namespace {

// Sorted, because a directory is read in no promised order and the tests compare whole vectors.
// The order is by byte value, so ".hidden" comes before "a.wav"; expected lists have to be written
// in that order.
std::vector<std::string> sGetNames(const TArray<CFile>& files)
{
    std::vector<std::string> names;
    for (const CFile& file : files)
        names.push_back(sUTF8(file.getName()));
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> sGetNames(const TArray<CFolder>& folders)
{
    std::vector<std::string> names;
    for (const CFolder& folder : folders)
        names.push_back(sUTF8(folder.getName()));
    std::sort(names.begin(), names.end());
    return names;
}

// Tries a real attribute on the file, which must exist already. Just ENOTSUP counts as "cannot":
// after another failure the answer is still true, so the test runs and shows the problem instead
// of being skipped. errno is read only when setxattr failed, thanks to the short circuit.
bool sCanKeepComments(const std::string& path)
{
    return (::setxattr(path.c_str(), "user.probe", "", 0, 0) == 0) || (errno != ENOTSUP);
}

// The argument vectors handed to the desktop, and what the launcher answers.
struct SLaunches {
    // One entry per launch, in call order; the first text of an entry is the program.
    std::vector<std::vector<std::string>> mArguments;
    // Given back for each launch until a test changes it, so a test that wants failures sets it
    // before the call.
    SError mResult = kNoError;
};

// userData must be the SLaunches that was registered with the hook; the cast has no check of its
// own.
SError sRecordLaunch(const TArray<CString>& arguments, void* userData)
{
    SLaunches& launches = *static_cast<SLaunches*>(userData);
    std::vector<std::string> texts;
    for (const CString& argument : arguments)
        texts.push_back(sUTF8(argument));
    // Stored before the result is returned, so a launch that is answered with an error is recorded
    // too.
    launches.mArguments.push_back(texts);
    return launches.mResult;
}

class CFilesystemTests : public CFilesTest {
protected:
    void SetUp() override
    {
        CFilesTest::SetUp();
        CFilesystem::setLaunchProc(sRecordLaunch, &mLaunches);
    }
    void TearDown() override
    {
        // The hook holds the address of mLaunches, which dies with the fixture. Null brings back
        // the default launcher, so a later call cannot write into a destroyed object.
        CFilesystem::setLaunchProc(nullptr, nullptr);
        CFilesTest::TearDown();
    }

    // A folder of the test with the given files (name: contents) and empty subfolders.
    CFolder makeFolder(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files,
                       const std::vector<std::string>& folders = {})
    {
        // Existing folders are no error here and nothing is cleared, so a second call with the
        // same name adds to the folder.
        std::filesystem::create_directories(getPath(name));
        for (const std::string& folderName : folders)
            std::filesystem::create_directories(getPath(name + "/" + folderName));
        // Files come after the subfolders because a file name may contain one: "sub/inner.wav"
        // needs "sub" to be there when it is written.
        for (const auto& [fileName, contents] : files)
            sWriteFile(getPath(name + "/" + fileName), contents);
        return getFolder(name);
    }

    std::string getTrashPath() const { return sPOSIX(CFolder::getUserLibraryFolder()) + "/Trash"; }

    SLaunches mLaunches;
};

TEST_F(CFilesystemTests, ListsOneLevelWithHiddenItemsAndLinksAsFiles)
{
    // "sub/deeper" is there to catch a listing that descends: it must not appear among the folders
    // below.
    CFolder folder = makeFolder("listed", {{"a.wav", "a"}, {".hidden", "h"}}, {"sub", "sub/deeper", ".git"});
    // The link points to a directory, yet is expected among the files. Code that walks the folders
    // therefore does not follow links, which could lead out of the tree or round in circles.
    std::filesystem::create_directory_symlink(getPath("listed/sub"), getPath("listed/link to sub"));

    TNArray<CFolder> folders;
    TNArray<CFile> files;
    ASSERT_EQ(CFilesystem::getFoldersFiles(folder, folders, files), kNoError);
    EXPECT_EQ(sGetNames(folders), (std::vector<std::string>{".git", "sub"}));
    EXPECT_EQ(sGetNames(files), (std::vector<std::string>{".hidden", "a.wav", "link to sub"}));
    // The paths must be the listed folder plus the name. For "link to sub" that means the path of
    // the link itself, not of the folder it points to.
    for (const CFile& file : files)
        EXPECT_EQ(sPOSIX(file), getPath("listed/" + sUTF8(file.getName())));

    // Each form appends only its kind, after what the array held.
    TNArray<CFolder> onlyFolders(getFolder("kept"));
    ASSERT_EQ(CFilesystem::getFolders(folder, onlyFolders), kNoError);
    EXPECT_EQ(sGetNames(onlyFolders), (std::vector<std::string>{".git", "kept", "sub"}));
    TNArray<CFile> onlyFiles(getFile("kept"));
    ASSERT_EQ(CFilesystem::getFiles(folder, onlyFiles), kNoError);
    EXPECT_EQ(sGetNames(onlyFiles), (std::vector<std::string>{".hidden", "a.wav", "kept", "link to sub"}));
}

TEST_F(CFilesystemTests, ListingAnEmptyFolderAppendsNothing)
{
    TNArray<CFolder> folders;
    TNArray<CFile> files;
    EXPECT_EQ(CFilesystem::getFoldersFiles(makeFolder("empty", {}), folders, files), kNoError);
    EXPECT_TRUE(folders.isEmpty());
    EXPECT_TRUE(files.isEmpty());
}

TEST_F(CFilesystemTests, ListingAMissingFolderFailsAndLeavesTheArrays)
{
    // Lambdas without captures convert to plain function pointers, which lets the two calls with
    // one array share the signature of getFoldersFiles. mWhen serves both as the label of a failed
    // check and as the wording expected in the log.
    struct SCase {
        const char* mWhen;
        SError (*mList)(const CFolder& folder, TNArray<CFolder>& folders, TNArray<CFile>& files);
    } cases[] = {
            {"getting folders", [](const CFolder& folder, TNArray<CFolder>& folders, TNArray<CFile>&) {
                return CFilesystem::getFolders(folder, folders);
            }},
            {"getting files", [](const CFolder& folder, TNArray<CFolder>&, TNArray<CFile>& files) {
                return CFilesystem::getFiles(folder, files);
            }},
            {"getting folders and files", CFilesystem::getFoldersFiles},
    };
    for (const SCase& testCase : cases) {
        SLogRecorder recorder;
        // Both arrays start with one entry, so clearing them and adding to them would each change
        // the counts checked below.
        TNArray<CFolder> folders(getFolder("before"));
        TNArray<CFile> files(getFile("before"));
        // The platform's code for a missing item.
        EXPECT_EQ(testCase.mList(getFolder("missing"), folders, files), makeError('NSEr', 260)) << testCase.mWhen;
        EXPECT_EQ(folders.getCount(), 1u);
        EXPECT_EQ(files.getCount(), 1u);
        // A report is a headline, "... when <action>, in ...", followed by an indented line naming
        // the item. One failure about one folder therefore gives two texts.
        ASSERT_EQ(sRecordedErrorTexts().size(), 2u) << testCase.mWhen;
        EXPECT_NE(sRecordedErrorTexts()[0].find(std::string("when ") + testCase.mWhen + ", in "), std::string::npos)
                << sRecordedErrorTexts()[0];
        EXPECT_EQ(sRecordedErrorTexts()[1], "    Folder: " + getPath("missing"));
    }
}

TEST_F(CFilesystemTests, CopiesAFileWithItsComment)
{
    CFolder source = makeFolder("source", {{"take.wav", "take"}, {"plain.wav", "plain"}});
    CFolder destination = makeFolder("destination", {});
    // The probe needs a file to write to, so it comes after makeFolder, and before the comment is
    // set, since that would fail where attributes are not supported.
    if (!sCanKeepComments(getPath("source/take.wav")))
        GTEST_SKIP() << "the filesystem keeps no extended attributes";
    ASSERT_EQ(getFile("source/take.wav").setFinderComment(sText("Kick, room mic")), kNoError);

    ASSERT_EQ(CFilesystem::copy(getFile("source/take.wav"), destination), kNoError);
    ASSERT_EQ(CFilesystem::copy(getFile("source/plain.wav"), destination), kNoError);
    EXPECT_EQ(sReadFile(getPath("destination/take.wav")), "take");
    EXPECT_EQ(sUTF8(getFile("destination/take.wav").getFinderComment()), "Kick, room mic");
    // The file without a comment must not gain one, for example from the copy made just before it.
    EXPECT_EQ(sUTF8(getFile("destination/plain.wav").getFinderComment()), "");
    EXPECT_EQ(sReadFile(getPath("source/take.wav")), "take");
}

TEST_F(CFilesystemTests, CopyReplacesAFileOfTheSameName)
{
    // The old contents are longer than the new on purpose. Writing over them without truncating
    // would leave "newolder and longer take" instead of "new".
    CFolder destination = makeFolder("destination", {{"take.wav", "an older and longer take"}});
    makeFolder("source", {{"take.wav", "new"}});
    ASSERT_EQ(CFilesystem::copy(getFile("source/take.wav"), destination), kNoError);
    EXPECT_EQ(sReadFile(getPath("destination/take.wav")), "new");
}

TEST_F(CFilesystemTests, CopyStopsWhenTheDestinationCannotBeRemoved)
{
    CFolder destination = makeFolder("destination", {{"take.wav", "old"}});
    makeFolder("source", {{"take.wav", "new"}});
    // The lock makes the removal of the old file fail. The copy must then give up without touching
    // the contents, or a failed copy would cost the user the file already there.
    ASSERT_EQ(getFile("destination/take.wav").setLocked(true), kNoError);

    SLogRecorder recorder;
    SError error = CFilesystem::copy(getFile("source/take.wav"), destination);
    EXPECT_NE(error, kNoError);
    EXPECT_EQ(sReadFile(getPath("destination/take.wav")), "old");
    // Reported by the removal, then again by the copy.
    std::vector<std::string> texts = sRecordedErrorTexts();
    // Two reports of two lines each: the headlines are at 0 and 2, the file lines at 1 and 3.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_NE(texts[0].find("when removing file, in "), std::string::npos) << texts[0];
    EXPECT_NE(texts[2].find("when removing destination file, in "), std::string::npos) << texts[2];
    EXPECT_EQ(texts[3], "    File: " + getPath("destination/take.wav"));
}

TEST_F(CFilesystemTests, RefusesToCopyAFileOntoItself)
{
    sWriteFile(getPath("only.wav"), "the only copy");
    SLogRecorder recorder;
    // The trailing "/." names the same folder with different text, so comparing path strings would
    // miss that source and destination are one file. The refusal has to come before the
    // destination is removed: after that, the only copy would be gone.
    EXPECT_EQ(CFilesystem::copy(getFile("only.wav"), CFolder(CFilesystemPath(sText(mPath.string() + "/.")))),
            makePOSIXError(EINVAL));
    EXPECT_EQ(sReadFile(getPath("only.wav")), "the only copy");
    EXPECT_EQ(sRecordedErrorTexts().size(), 3U);
}

TEST_F(CFilesystemTests, CopyOfAMissingFileFails)
{
    SLogRecorder recorder;
    // The source is checked first, so the error is the toolbox's own code and the log names the
    // source file, not the destination.
    EXPECT_EQ(CFilesystem::copy(getFile("missing.wav"), makeFolder("destination", {})), kFileDoesNotExistError);
    ASSERT_EQ(sRecordedErrorTexts().size(), 2u);
    EXPECT_NE(sRecordedErrorTexts()[0].find("when checking source file, in "), std::string::npos);
    EXPECT_EQ(sRecordedErrorTexts()[1], "    File: " + getPath("missing.wav"));
}

TEST_F(CFilesystemTests, CopyingFilesStopsAtTheFirstFailure)
{
    makeFolder("source", {{"1.wav", "1"}, {"3.wav", "3"}});
    CFolder destination = makeFolder("destination", {});
    TNArray<CFile> files;
    // "2.wav" is never made, which places the failure between two files that could be copied.
    files.add(getFile("source/1.wav")).add(getFile("source/2.wav")).add(getFile("source/3.wav"));
    EXPECT_EQ(CFilesystem::copy(files, destination), kFileDoesNotExistError);
    // What was copied before the failure stays; there is no rollback. A caller that gets an error
    // must expect a partly filled destination.
    EXPECT_TRUE(std::filesystem::exists(getPath("destination/1.wav")));
    EXPECT_FALSE(std::filesystem::exists(getPath("destination/3.wav")));
}

TEST_F(CFilesystemTests, CopiesAFolderOneLevelDeep)
{
    // "sub" holds a file and "other" holds none, yet both must arrive as empty folders.
    CFolder source = makeFolder("source", {{"a.wav", "a"}, {"b.wav", "b"}, {"sub/inner.wav", "i"}}, {"sub", "other"});
    CFolder destination = makeFolder("destination", {});
    ASSERT_EQ(CFilesystem::copy(source, destination), kNoError);
    EXPECT_EQ(sReadFile(getPath("destination/a.wav")), "a");
    EXPECT_EQ(sReadFile(getPath("destination/b.wav")), "b");
    EXPECT_TRUE(std::filesystem::is_directory(getPath("destination/other")));
    // The subfolders are made empty.
    EXPECT_TRUE(std::filesystem::exists(getPath("source/sub/inner.wav")));
    EXPECT_TRUE(std::filesystem::is_empty(getPath("destination/sub")));
}

TEST_F(CFilesystemTests, AnExistingSubfolderStopsAFolderCopyBeforeAnyFile)
{
    // Both sides have "sub", so making the subfolder in the destination fails with EEXIST. As
    // subfolders are made before files are copied, "a.wav" never arrives. Merging into a folder
    // that already has the same subfolder is thus an error, unlike a file of the same name, which
    // is replaced.
    CFolder source = makeFolder("source", {{"a.wav", "a"}}, {"sub"});
    CFolder destination = makeFolder("destination", {}, {"sub"});
    EXPECT_EQ(CFilesystem::copy(source, destination), makePOSIXError(EEXIST));
    // Pins the form of a POSIX error: the 'Posx' domain with the errno value as its code, 17 for
    // EEXIST.
    EXPECT_EQ(makePOSIXError(EEXIST), makeError('Posx', 17));
    EXPECT_FALSE(std::filesystem::exists(getPath("destination/a.wav")));
}

TEST_F(CFilesystemTests, FolderCopyNeedsBothFolders)
{
    // Both cases return the same code, so the wording in the log is what tells a missing source
    // from a missing destination. mFolder is the folder the second line must name.
    struct SCase {
        const char* mSource;
        const char* mDestination;
        const char* mWhen;
        const char* mFolder;
    } cases[] = {
            {"missing", "destination", "when checking source folder when copying, in ", "missing"},
            {"source", "missing", "when checking destination folder when copying, in ", "missing"},
    };
    makeFolder("source", {});
    makeFolder("destination", {});
    for (const SCase& testCase : cases) {
        SLogRecorder recorder;
        EXPECT_EQ(CFilesystem::copy(getFolder(testCase.mSource), getFolder(testCase.mDestination)),
                kFolderDoesNotExistError);
        ASSERT_EQ(sRecordedErrorTexts().size(), 2u);
        EXPECT_NE(sRecordedErrorTexts()[0].find(testCase.mWhen), std::string::npos) << sRecordedErrorTexts()[0];
        EXPECT_EQ(sRecordedErrorTexts()[1], "    Folder: " + getPath(testCase.mFolder));
    }
}

TEST_F(CFilesystemTests, ReplaceMovesTheReplacementIntoPlace)
{
    makeFolder("work", {{"document.tempSave", "new"}, {"document", "old"}});
    // The replacement comes first and the file to be replaced second; swapping them would keep the
    // old contents. Afterwards the replacement's own name is gone, so this is a move and not a
    // copy.
    ASSERT_EQ(CFilesystem::replace(getFile("work/document.tempSave"), getFile("work/document")), kNoError);
    EXPECT_EQ(sReadFile(getPath("work/document")), "new");
    EXPECT_FALSE(std::filesystem::exists(getPath("work/document.tempSave")));

    SLogRecorder recorder;
    // A failed replace must leave the target as it was, here still "new". The report names both
    // files, replacement first, which makes three texts instead of two.
    EXPECT_EQ(CFilesystem::replace(getFile("work/missing"), getFile("work/document")), makeError('NSEr', 4));
    EXPECT_EQ(sReadFile(getPath("work/document")), "new");
    std::vector<std::string> texts = sRecordedErrorTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_NE(texts[0].find("when replacing file, in "), std::string::npos);
    EXPECT_EQ(texts[1], "    File: " + getPath("work/missing"));
    EXPECT_EQ(texts[2], "    File: " + getPath("work/document"));
}

TEST_F(CFilesystemTests, MovesFilesToTheTrashWhereTheyCanBePutBack)
{
    // Two files with the same name in different folders, to force a clash in the trash, where they
    // end up side by side.
    makeFolder("work", {{"take 1.wav", "first"}, {"other/take 1.wav", "second"}}, {"other"});
    TNArray<CFile> files;
    files.add(getFile("work/take 1.wav")).add(getFile("work/other/take 1.wav"));
    ASSERT_EQ(CFilesystem::moveToTrash(files), kNoError);
    EXPECT_FALSE(std::filesystem::exists(getPath("work/take 1.wav")));
    EXPECT_FALSE(std::filesystem::exists(getPath("work/other/take 1.wav")));

    // The second file of the same name gets a name of its own.
    EXPECT_EQ(sReadFile(getTrashPath() + "/files/take 1.wav"), "first");
    // The number goes before the extension, "take 1.2.wav", so the file keeps its type. The
    // expected names hold only if the trash has no "take 1.wav" from before.
    EXPECT_EQ(sReadFile(getTrashPath() + "/files/take 1.2.wav"), "second");
    // The record carries the name the file has in the trash plus ".trashinfo", and keeps the
    // original path with the space written as %20. That path is what putting the file back depends
    // on.
    std::string info = sReadFile(getTrashPath() + "/info/take 1.wav.trashinfo");
    std::string escapedPath = getPath("work/take%201.wav");
    EXPECT_EQ(info.substr(0, info.find("DeletionDate=")), "[Trash Info]\nPath=" + escapedPath + "\n");
    // 13 is the length of "DeletionDate=". The time differs from run to run, so just its form is
    // checked: 19 characters and a line break, with '-' at index 4 and 'T' at index 10.
    std::string date = info.substr(info.find("DeletionDate=") + 13);
    EXPECT_EQ(date.size(), std::string("2026-12-04T21:05:00\n").size()) << date;
    EXPECT_EQ(date[4], '-');
    EXPECT_EQ(date[10], 'T');
    // The record of the renamed file must still give the original name, "take 1.wav", and not
    // "take 1.2.wav".
    EXPECT_NE(sReadFile(getTrashPath() + "/info/take 1.2.wav.trashinfo").find("/other/take%201.wav\n"),
            std::string::npos);
}

TEST_F(CFilesystemTests, TrashingGoesOnPastFailures)
{
    makeFolder("work", {{"a.wav", "a"}, {"c.wav", "c"}});
    TNArray<CFile> files;
    // The missing file stands in the middle, so "c.wav" reaches the trash only if the loop carries
    // on after the failure.
    files.add(getFile("work/a.wav")).add(getFile("work/missing.wav")).add(getFile("work/c.wav"));

    SLogRecorder recorder;
    TNArray<CFile> failedFiles;
    // This form returns nothing that is checked; failures come back in failedFiles, which must
    // hold just the file that stayed.
    CFilesystem::moveToTrash(files, failedFiles);
    EXPECT_EQ(sGetNames(failedFiles), std::vector<std::string>{"missing.wav"});
    EXPECT_FALSE(std::filesystem::exists(getPath("work/c.wav")));
    ASSERT_EQ(sRecordedErrorTexts().size(), 2u);
    EXPECT_NE(sRecordedErrorTexts()[0].find("when moving file to trash, in "), std::string::npos);
    EXPECT_EQ(sRecordedErrorTexts()[1], "    File: " + getPath("work/missing.wav"));
    // No record is left for the file that stayed.
    EXPECT_FALSE(std::filesystem::exists(getTrashPath() + "/info/missing.wav.trashinfo"));

    // An empty list is a success. With the one-argument form a failure shows up as the returned
    // code instead.
    EXPECT_EQ(CFilesystem::moveToTrash(TNArray<CFile>()), kNoError);
    EXPECT_EQ(CFilesystem::moveToTrash(TNArray<CFile>(getFile("work/missing.wav"))), makeError('NSEr', 4));
}

TEST_F(CFilesystemTests, OpensAndRevealsThroughTheDesktopWithArgumentVectors)
{
    // The apostrophe and the spaces are there to break code that quotes or splits paths: in a URI
    // they must become %27 and %20.
    makeFolder("work", {{"it's a take.wav", "a"}, {"b.wav", "b"}});
    makeFolder("apps", {{"all.desktop", "[Desktop Entry]\nName=All\nExec=editor --open %F\n"},
            {"each.desktop", "[Desktop Entry]\nName=Each\nExec=player %f\n"}});
    TNArray<CFile> files;
    files.add(getFile("work/it's a take.wav")).add(getFile("work/b.wav"));
    std::string pathA = getPath("work/it's a take.wav"), pathB = getPath("work/b.wav");
    std::string uriA = "file://" + getPath("work/it%27s%20a%20take.wav"), uriB = "file://" + getPath("work/b.wav");

    // The application is passed as a CFolder although the entry is a plain file. %F takes the
    // whole list in one launch, while %f takes a single file, so two files mean two launches.
    ASSERT_EQ(CFilesystem::open(files, getFolder("apps/all.desktop")), kNoError);
    ASSERT_EQ(CFilesystem::open(files, getFolder("apps/each.desktop")), kNoError);
    ASSERT_EQ(CFilesystem::revealInFinder(getFolder("work")), kNoError);
    ASSERT_EQ(CFilesystem::revealInFinder(files), kNoError);
    // One launch for %F, two for %f, one for the folder and one for the two files together: 1 + 2
    // + 1 + 1 = 5.
    ASSERT_EQ(mLaunches.mArguments.size(), 5u);
    // The paths go as they are, each one argument: no shell reads them.
    EXPECT_EQ(mLaunches.mArguments[0], (std::vector<std::string>{"editor", "--open", pathA, pathB}));
    EXPECT_EQ(mLaunches.mArguments[1], (std::vector<std::string>{"player", pathA}));
    EXPECT_EQ(mLaunches.mArguments[2], (std::vector<std::string>{"player", pathB}));
    EXPECT_EQ(mLaunches.mArguments[3], (std::vector<std::string>{"xdg-open", "file://" + getPath("work")}));
    // gdbus reads its parameters as GVariant text, so the URIs form a list in single quotes within
    // one argument. An apostrophe left as it is would end the quoted text early; as %27 it cannot.
    EXPECT_EQ(mLaunches.mArguments[4], (std::vector<std::string>{"gdbus", "call", "--session", "--dest",
            "org.freedesktop.FileManager1", "--object-path", "/org/freedesktop/FileManager1", "--method",
            "org.freedesktop.FileManager1.ShowItems", "['" + uriA + "', '" + uriB + "']", "\"\""}));
}

TEST_F(CFilesystemTests, DesktopFailures)
{
    // Makes each launch in this test fail, so the cases below show what every call does with the
    // launcher's error: open hands it on unchanged.
    mLaunches.mResult = makeError('NSEr', 3);
    makeFolder("apps", {{"editor.desktop", "[Desktop Entry]\nExec=editor %F\n"}});
    TNArray<CFile> files(getFile("a.wav"));
    struct SCase {
        const char* mApplication;
        SError mError;
    } cases[] = {
            {"apps/editor.desktop", makeError('NSEr', 3)},
            // The platform's code for an entry that is not there.
            {"apps/missing.desktop", makeError('NSEr', 260)},
    };
    for (const SCase& testCase : cases) {
        SLogRecorder recorder;
        EXPECT_EQ(CFilesystem::open(files, getFolder(testCase.mApplication)), testCase.mError);
        ASSERT_EQ(sRecordedErrorTexts().size(), 2u);
        EXPECT_NE(sRecordedErrorTexts()[0].find("when opening files with, in "), std::string::npos);
        EXPECT_EQ(sRecordedErrorTexts()[1], "    Folder: " + getPath(testCase.mApplication));
    }
    {
        SLogRecorder recorder;
        // Revealing a folder gives its own code here, not the launcher's 'NSEr' 3.
        EXPECT_EQ(CFilesystem::revealInFinder(getFolder("work")), kFileUnableToRevealError);
        ASSERT_EQ(sRecordedErrorTexts().size(), 2u);
        EXPECT_NE(sRecordedErrorTexts()[0].find("when revealing in Finder, in "), std::string::npos);
    }
    // Showing files never reports.
    SLogRecorder recorder;
    // The launcher still answers with an error at this point, so kNoError means that the result is
    // dropped. Callers cannot learn from this form whether the files were shown.
    EXPECT_EQ(CFilesystem::revealInFinder(files), kNoError);
    EXPECT_TRUE(sRecordedErrorTexts().empty());
}

// The default launcher starts the program itself, with no shell between: touch gets the name as one argument.
TEST_F(CFilesystemTests, DefaultLauncherRunsTheProgramWithoutAShell)
{
    if (!std::filesystem::exists("/usr/bin/touch"))
        GTEST_SKIP() << "no touch program";
    // Undoes the hook set in SetUp, so that a real process is started. TearDown clears it once
    // more, which changes nothing.
    CFilesystem::setLaunchProc(nullptr, nullptr);
    makeFolder("work", {});
    // The application is a bare program here, not a desktop entry, and gets the path as its
    // argument. A shell would split at the semicolon, touch "work/a" and then run "touch pwned",
    // leaving a file in the current directory.
    EXPECT_EQ(CFilesystem::open(TNArray<CFile>(getFile("work/a; touch pwned")),
            CFolder(CFilesystemPath(CString("/usr/bin/touch")))), kNoError);
    EXPECT_TRUE(std::filesystem::exists(getPath("work/a; touch pwned")));
    // Looks in the current directory, where a second command would have put its file; the next
    // check covers the work folder.
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(std::filesystem::exists(getPath("work/pwned")));
}

} // namespace
