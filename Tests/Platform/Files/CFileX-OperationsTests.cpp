/*
 * Runs CFileX against real files in test folders and checks the returned error, the log and what
 * is left on disk. An SLogRecorder is set up before calls that should fail, and log lines are then
 * counted by a piece of their text. Results on disk are often read through std::filesystem or
 * readFile, so that a mistake in CFileX cannot confirm itself. Several tests follow a success with
 * a failure on the same objects, to show that the failure changes nothing.
 */
#include "CFileX.h"

#include "CArray.h"
#include "CFolderX.h"
#include "CString.h"
#include "FilesTestSupport.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

using namespace FilesTestSupport;

TEST(CFileXOperationsTests, FilesLiveInTheirFolder)
{
    std::string path = makeTestFolder("CFileXFolder");
    CFolderX folder(CURLCFImplementation(CString(path.c_str()), true, 0));
    CFileX file(folder, CString("take 1.wav"), 0);
    EXPECT_EQ(getUTF8(file.getURL().getFilesystemPath(0)), path + "/take 1.wav");
    EXPECT_TRUE(file.getParentFolder() == folder);
    EXPECT_FALSE(file.doesExist());

    // Built with true for files made by new; the arrays further down hold addresses of locals and
    // leave it out.
    TPtrArray<CFileX*> files(true);
    // Added in the wrong order, so that "A" comes first only through the sort.
    files.add(new CFileX(folder, CString("b"), 0)).add(new CFileX(folder, CString("A"), 0));
    files.sort(CFileX::compareByName);
    EXPECT_EQ(getUTF8(files[0]->getName()), "A");
}

TEST(CFileXOperationsTests, RenamingStaysInTheFolder)
{
    std::string path = makeTestFolder("CFileXRename");
    writeFile(path + "/old.wav", "x");
    // Gives names that point into a subfolder somewhere to land; it must still be empty after the
    // refusals.
    std::filesystem::create_directory(path + "/sub");
    CFileX file(makeFileURL(path + "/old.wav"), 0);
    SLogRecorder recorder;
    std::vector<CString> names = getNamesLeavingTheFolder();
    for (const CString& name : names) {
        EXPECT_EQ(file.rename(name), makePOSIXError(EINVAL)) << getUTF8(name);
        EXPECT_EQ(getUTF8(file.getName()), "old.wav");
    }
    // One log line for each refused name, neither fewer nor more.
    EXPECT_EQ(SLogRecorder::countErrors("when renaming file file \"old.wav\", in rename()"), names.size());
    EXPECT_TRUE(std::filesystem::exists(path + "/old.wav"));
    EXPECT_FALSE(std::filesystem::exists(path + "/evil"));
    EXPECT_TRUE(std::filesystem::is_empty(path + "/sub"));

    // The refusals leave the object usable: the same one now renames its file and follows it to
    // the new name.
    ASSERT_EQ(file.rename(CString("new.wav")), kNoError);
    EXPECT_EQ(getUTF8(file.getName()), "new.wav");
    EXPECT_TRUE(file.doesExist());
    EXPECT_FALSE(std::filesystem::exists(path + "/old.wav"));
}

TEST(CFileXOperationsTests, LockingTakesTheWritePermissions)
{
    std::string path = makeTestFolder("CFileXLock") + "/locked";
    writeFile(path, "x");
    CFileX file(makeFileURL(path), 0);
    // Sets the starting mode outright, so that the umask used when the file was written does not
    // matter.
    ASSERT_EQ(file.setPermissions(0664), kNoError);
    ASSERT_EQ(file.setLocked(true), kNoError);
    EXPECT_TRUE(file.isLocked());
    // Locking clears the three write bits: 0664 becomes 0444. The mask is needed because
    // getPermissions() also returns the file type bits.
    EXPECT_EQ(file.getPermissions() & 0777, 0444U);
    ASSERT_EQ(file.setLocked(false), kNoError);
    EXPECT_FALSE(file.isLocked());
    // Unlocking gives write permission back to the owner alone, so 0664 ends as 0644: the group's
    // write bit is not remembered.
    EXPECT_EQ(file.getPermissions() & 0777, 0644U);
    SLogRecorder recorder;
    EXPECT_EQ(file.remove(), kNoError);
    // The file is gone, so locking already fails while reading its flags, and that step is the one
    // named in the log.
    EXPECT_EQ(file.setLocked(true), makePOSIXError(ENOENT));
    EXPECT_EQ(SLogRecorder::countErrors("when getting flags when setting file locked file \"locked\""), 1U);
}

TEST(CFileXOperationsTests, PermissionsAndQueries)
{
    std::string folder = makeTestFolder("CFileXQueries");
    writeFile(folder + "/plain", "x");
    writeFile(folder + "/.hidden", "x");
    // The target is relative, so the link resolves to the file beside it.
    std::filesystem::create_symlink("plain", folder + "/alias");
    CFileX plain(makeFileURL(folder + "/plain"), 0);
    ASSERT_EQ(plain.setPermissions(0640), kNoError);
    EXPECT_EQ(plain.getPermissions(), (UInt16) (S_IFREG | 0640));
    EXPECT_EQ(plain.getSize(), 1U);
    EXPECT_TRUE(plain.isVisible());
    EXPECT_FALSE(plain.isAliasFile());
    EXPECT_FALSE(CFileX(makeFileURL(folder + "/.hidden"), 0).isVisible());
    EXPECT_TRUE(CFileX(makeFileURL(folder + "/alias"), 0).isAliasFile());

    CFileX missing(makeFileURL(folder + "/missing"), 0);
    EXPECT_FALSE(missing.isVisible());
    EXPECT_EQ(missing.getPermissions(), 0U);
    SLogRecorder recorder;
    // A missing file gives zero for size and dates, which alone could pass for a real value; the
    // log lines tell the difference.
    EXPECT_EQ(missing.getSize(), 0U);
    EXPECT_EQ(missing.getCreationDate(), 0.0);
    EXPECT_EQ(missing.getModificationDate(), 0.0);
    EXPECT_EQ(SLogRecorder::countErrors("when getting size file \"missing\", in getSize()"), 1U);
    EXPECT_EQ(SLogRecorder::countErrors("when getting creation date of file file \"missing\", in getCreationDate()"),
            1U);
    EXPECT_EQ(SLogRecorder::countErrors("in getModificationDate()"), 1U);

    // UTIME_OMIT leaves the access time as it is. CFileX counts its dates from 978307200 seconds
    // after the Unix epoch, so a file time one day past that reads as 86400.0.
    struct timespec times[2] = {{0, UTIME_OMIT}, {978307200 + 86400, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (folder + "/plain").c_str(), times, 0), 0);
    EXPECT_DOUBLE_EQ(plain.getModificationDate(), 86400.0);
    // utimensat cannot set a creation time, so no exact value can be expected here.
    EXPECT_GT(plain.getCreationDate(), 0.0);
}

TEST(CFileXOperationsTests, CopiesReplaceWhatWasThere)
{
    std::string folder = makeTestFolder("CFileXCopy");
    writeFile(folder + "/source", "new bytes");
    writeFile(folder + "/copy", "old");
    CFileX source(makeFileURL(folder + "/source"), 0);
    CFileX copy(makeFileURL(folder + "/copy"), 0);
    // Some file systems refuse user attributes. The comment is then left unchecked, while the
    // copied bytes are still compared.
    bool hasComments = setxattr((folder + "/source").c_str(), "user.xdg.comment", "kick", 4, 0) == 0;
    ASSERT_EQ(copy.copyFrom(source), kNoError);
    EXPECT_EQ(readFile(folder + "/copy"), "new bytes");
    if (hasComments) {
        EXPECT_EQ(getUTF8(copy.getFinderComment()), "kick");
    }

    SLogRecorder recorder;
    CFileX missing(makeFileURL(folder + "/missing"), 0);
    // The source is checked before the target is touched, so the earlier copy keeps its bytes.
    EXPECT_EQ(copy.copyFrom(missing), kFileXDoesNotExistError);
    EXPECT_EQ(SLogRecorder::countErrors("\"File Does Not Exist\" when checking source file file \"missing\""), 1U);
    EXPECT_EQ(readFile(folder + "/copy"), "new bytes");
}

TEST(CFileXOperationsTests, ReplacingPutsTheFinishedFileInPlace)
{
    std::string folder = makeTestFolder("CFileXReplace");
    writeFile(folder + "/session.snsf", "old");
    CFileX document(makeFileURL(folder + "/session.snsf"), 0);
    CFileX temporary(makeFileURL(folder + "/session.snsf.tempSave"), 0);
    ASSERT_EQ(temporary.open(CFileX::kOpenModeTemporaryWrite), kNoError);
    ASSERT_EQ(temporary.write("saved", 5), kNoError);
    // Closed first, so that the whole content is in the file before it takes the document's place.
    ASSERT_EQ(temporary.close(), kNoError);
    ASSERT_EQ(document.replaceContentsWith(temporary), kNoError);
    EXPECT_EQ(readFile(folder + "/session.snsf"), "saved");
    EXPECT_FALSE(temporary.doesExist());

    SLogRecorder recorder;
    // The first replacement used up the temporary file, so the second has nothing to put in place.
    // It must fail and leave the saved document alone.
    EXPECT_EQ(getErrorDomain(document.replaceContentsWith(temporary)), (OSType) 'NSEr');
    EXPECT_EQ(SLogRecorder::countErrors("when replacing contents of file file \"session.snsf\""), 1U);
    EXPECT_EQ(readFile(folder + "/session.snsf"), "saved");
}

TEST(CFileXOperationsTests, TrashedFilesLeaveARecord)
{
    // With nothing to move, the call succeeds and accepts null for the list of failures.
    EXPECT_EQ(CFileX::moveFilesToTrash(TPtrArray<CFileX*>(), nullptr), kNoError);

    std::string folder = makeTestFolder("CFileXTrash");
    writeFile(folder + "/gone.wav", "x");
    CFileX gone(makeFileURL(folder + "/gone.wav"), 0);
    CFileX missing(makeFileURL(folder + "/missing.wav"), 0);
    TPtrArray<CFileX*> files;
    files.add(&gone).add(&missing);
    TPtrArray<CFileX*> failed;
    SLogRecorder recorder;
    // One missing file makes the whole call return an error, yet the other is still moved. The
    // list of failures tells the caller which is which.
    EXPECT_EQ(CFileX::moveFilesToTrash(files, &failed), makeError('NSEr', 4));
    ASSERT_EQ(failed.getCount(), 1U);
    EXPECT_EQ(failed[0], &missing);
    EXPECT_EQ(SLogRecorder::countErrors("when moving file to trash file \"missing.wav\", in moveFilesToTrash()"), 1U);

    // XDG_DATA_HOME must be set for this test, since a std::string cannot be built from a null
    // pointer.
    std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
    EXPECT_FALSE(gone.doesExist());
    EXPECT_EQ(readFile(trash + "/files/gone.wav"), "x");
    // The line break at the end of the searched text makes sure that the recorded path stops
    // there.
    EXPECT_NE(readFile(trash + "/info/gone.wav.trashinfo").find("Path=" + folder + "/gone.wav\n"), std::string::npos);
}

TEST(CFileXOperationsTests, TheUntitledFileIsANeverOpenedTemporaryName)
{
    // gUntitledFile converts to a const CFileX& and also offers ->, so it is compared from both
    // sides and read both ways below.
    const CFileX& untitled = gUntitledFile;
    EXPECT_TRUE(untitled.getParentFolder() == *CFolderX::getTemporaryFolder());
    EXPECT_EQ(untitled.getName().getLength(), 36U);
    EXPECT_FALSE(untitled.isOpen());
    EXPECT_FALSE(untitled.doesExist());
    CFileX copy = gUntitledFile;
    EXPECT_TRUE(copy == gUntitledFile);
    EXPECT_TRUE(gUntitledFile == copy);
    EXPECT_EQ(getUTF8(gUntitledFile->getName()), getUTF8(untitled.getName()));
}

TEST(CFileXOperationsTests, FilesOpenWithAnApplication)
{
    std::string folder = makeTestFolder("CFileXOpenWith");
    writeFile(folder + "/a.wav", "a");
    CFileX file(makeFileURL(folder + "/a.wav"), 0);
    TPtrArray<CFileX*> files(&file);
    // /bin/true ignores its arguments and exits with success, so the launch works without opening
    // anything.
    EXPECT_EQ(CFileX::openFilesWithApp(files, CFolderX(CURLCFImplementation(CString("/bin/true"), true, 0))),
            kNoError);

    SLogRecorder recorder;
    CFolderX missing(CURLCFImplementation(CString((folder + "/missing.desktop").c_str()), true, 0));
    EXPECT_EQ(CFileX::openFilesWithApp(files, missing), makeError('NSEr', 260));
    EXPECT_EQ(SLogRecorder::countErrors(
            "when opening files with app folder \"missing.desktop\", in openFilesWithApp()"), 1U);
    // A single message for the failure, which also carries the application's full path on its
    // Folder line.
    ASSERT_EQ(SLogRecorder::getMessages().size(), 1U);
    EXPECT_NE(SLogRecorder::getMessages()[0].find("    Folder: " + folder + "/missing.desktop"), std::string::npos);
}
