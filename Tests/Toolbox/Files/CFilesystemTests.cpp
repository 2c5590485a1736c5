#include "FilesTestSupport.h"

#include "CArray.h"
#include "CFilesystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

std::vector<std::string> sNames(const TArray<CFile>& files)
{
    std::vector<std::string> names;
    for (const CFile& file : files)
        names.push_back(sUTF8(file.getName()));
    std::sort(names.begin(), names.end());

    return names;
}

std::vector<std::string> sNames(const TArray<CFolder>& folders)
{
    std::vector<std::string> names;
    for (const CFolder& folder : folders)
        names.push_back(sUTF8(folder.getName()));
    std::sort(names.begin(), names.end());

    return names;
}

// What the desktop helpers would have been started with; none is started.
struct SLaunches {
    std::vector<std::vector<std::string>> mArguments;
    SError mResult = kNoError;

    static SError record(const TArray<CString>& arguments, void* userData)
    {
        SLaunches& launches = *static_cast<SLaunches*>(userData);
        std::vector<std::string> texts;
        for (const CString& argument : arguments)
            texts.push_back(sUTF8(argument));
        launches.mArguments.push_back(texts);
        return launches.mResult;
    }
};

bool sHasExtendedAttributes(const std::string& path)
{
    return (::setxattr(path.c_str(), "user.probe", "", 0, 0) == 0) || (errno != ENOTSUP);
}

} // namespace

using CFilesystemTests = CFilesTest;

TEST_F(CFilesystemTests, ListsOneLevel)
{
    std::filesystem::create_directories(getPath("list/sub/deeper"));
    std::filesystem::create_directory(getPath("list/.hiddenFolder"));
    sWriteFile(getPath("list/a.wav"), "");
    sWriteFile(getPath("list/.hidden"), "");
    ASSERT_EQ(::symlink(getPath("list/sub").c_str(), getPath("list/link").c_str()), 0);

    TNArray<CFolder> folders;
    TNArray<CFile> files;
    folders.add(getFolder("kept"));
    ASSERT_EQ(CFilesystem::getFoldersFiles(getFolder("list"), folders, files), kNoError);
    EXPECT_EQ(sNames(folders), (std::vector<std::string>{".hiddenFolder", "kept", "sub"}));
    EXPECT_EQ(sNames(files), (std::vector<std::string>{".hidden", "a.wav", "link"}));
    EXPECT_EQ(sPOSIX(files[0]).substr(0, getPath("list/").size()), getPath("list/"));

    TNArray<CFile> onlyFiles;
    ASSERT_EQ(CFilesystem::getFiles(getFolder("list"), onlyFiles), kNoError);
    EXPECT_EQ(onlyFiles.getCount(), 3U);
    TNArray<CFolder> onlyFolders;
    std::filesystem::create_directory(getPath("empty"));
    ASSERT_EQ(CFilesystem::getFolders(getFolder("empty"), onlyFolders), kNoError);
    EXPECT_TRUE(onlyFolders.isEmpty());

    CReportRecorder recorder;
    EXPECT_EQ(CFilesystem::getFoldersFiles(getFolder("missing"), folders, files), makePOSIXError(ENOENT));
    EXPECT_EQ(folders.getCount(), 3U);
    EXPECT_EQ(files.getCount(), 3U);
    ASSERT_EQ(recorder.getTexts().size(), 2U);
    EXPECT_NE(recorder.getTexts()[0].find(" when getting folders and files"), std::string::npos);
}

TEST_F(CFilesystemTests, CopiesFilesReplacingAndWithTheirComment)
{
    std::filesystem::create_directory(getPath("to"));
    sWriteFile(getPath("a.wav"), "new");
    sWriteFile(getPath("to/a.wav"), "old");
    bool hasComments = sHasExtendedAttributes(getPath("a.wav"));
    if (hasComments) {
        ASSERT_EQ(getFile("a.wav").setFinderComment(CString("take \"one\"")), kNoError);
    }

    ASSERT_EQ(CFilesystem::copy(getFile("a.wav"), getFolder("to")), kNoError);
    EXPECT_EQ(sReadFile(getPath("to/a.wav")), "new");
    EXPECT_EQ(sReadFile(getPath("a.wav")), "new");
    if (hasComments) {
        EXPECT_EQ(sUTF8(CFile(CFilesystemPath(sText(getPath("to/a.wav")))).getFinderComment()), "take \"one\"");
    }

    CReportRecorder recorder;
    EXPECT_EQ(CFilesystem::copy(getFile("none"), getFolder("to")), kFileDoesNotExistError);
    ASSERT_EQ(recorder.getTexts().size(), 2U);
    EXPECT_NE(recorder.getTexts()[0].find(" when checking source file"), std::string::npos);
}

TEST_F(CFilesystemTests, RefusesToCopyAFileOntoItself)
{
    sWriteFile(getPath("only.wav"), "the only copy");
    CReportRecorder recorder;
    EXPECT_EQ(CFilesystem::copy(getFile("only.wav"), CFolder(CFilesystemPath(sText(mPath.string() + "/.")))),
            makePOSIXError(EINVAL));
    EXPECT_EQ(sReadFile(getPath("only.wav")), "the only copy");
    EXPECT_EQ(recorder.getTexts().size(), 3U);
}

TEST_F(CFilesystemTests, StopsCopyingAtALockedDestination)
{
    std::filesystem::create_directory(getPath("to"));
    sWriteFile(getPath("a.wav"), "new");
    sWriteFile(getPath("to/a.wav"), "old");
    CFile destination(CFilesystemPath(sText(getPath("to/a.wav"))));
    ASSERT_EQ(destination.setLocked(true), kNoError);
    CReportRecorder recorder;
    EXPECT_EQ(CFilesystem::copy(getFile("a.wav"), getFolder("to")), makePOSIXError(EPERM));
    EXPECT_EQ(sReadFile(getPath("to/a.wav")), "old");
    // The removal reports, then the copy once more.
    EXPECT_EQ(recorder.getTexts().size(), 4U);
}

TEST_F(CFilesystemTests, CopiesTheTopOfAFolder)
{
    std::filesystem::create_directories(getPath("from/sub"));
    sWriteFile(getPath("from/sub/inner"), "");
    sWriteFile(getPath("from/top"), "t");
    std::filesystem::create_directory(getPath("to"));
    ASSERT_EQ(CFilesystem::copy(getFolder("from"), getFolder("to")), kNoError);
    EXPECT_TRUE(std::filesystem::is_directory(getPath("to/sub")));
    EXPECT_TRUE(std::filesystem::is_empty(getPath("to/sub")));
    EXPECT_EQ(sReadFile(getPath("to/top")), "t");

    std::filesystem::create_directories(getPath("again/sub"));
    EXPECT_EQ(CFilesystem::copy(getFolder("from"), getFolder("again")), makePOSIXError(EEXIST));
    EXPECT_FALSE(std::filesystem::exists(getPath("again/top")));
    EXPECT_EQ(CFilesystem::copy(getFolder("none"), getFolder("to")), kFolderDoesNotExistError);
    EXPECT_EQ(CFilesystem::copy(getFolder("from"), getFolder("none")), kFolderDoesNotExistError);
}

TEST_F(CFilesystemTests, ReplacesInOneStep)
{
    sWriteFile(getPath("new"), "new");
    sWriteFile(getPath("old"), "old");
    ASSERT_EQ(CFilesystem::replace(getFile("new"), getFile("old")), kNoError);
    EXPECT_EQ(sReadFile(getPath("old")), "new");
    EXPECT_FALSE(std::filesystem::exists(getPath("new")));

    sWriteFile(getPath("new"), "newer");
    ASSERT_EQ(getFile("old").setLocked(true), kNoError);
    CReportRecorder recorder;
    EXPECT_EQ(CFilesystem::replace(getFile("new"), getFile("old")), makePOSIXError(EPERM));
    EXPECT_EQ(sReadFile(getPath("old")), "new");
    EXPECT_EQ(recorder.getTexts().size(), 3U);
}

TEST_F(CFilesystemTests, MovesToTheTrashSoThatFilesCanComeBack)
{
    std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
    sWriteFile(getPath("take 1.wav"), "first");
    TNArray<CFile> files;
    files.add(getFile("take 1.wav"));
    ASSERT_EQ(CFilesystem::moveToTrash(files), kNoError);
    sWriteFile(getPath("take 1.wav"), "second");
    TNArray<CFile> failed;
    files.add(getFile("none"));
    CFilesystem::moveToTrash(files, failed);

    ASSERT_EQ(failed.getCount(), 1U);
    EXPECT_EQ(sUTF8(failed[0].getName()), "none");
    EXPECT_FALSE(std::filesystem::exists(getPath("take 1.wav")));
    EXPECT_EQ(sReadFile(trash + "/files/take 1.wav"), "first");
    EXPECT_EQ(sReadFile(trash + "/files/take 1.2.wav"), "second");
    std::string record = sReadFile(trash + "/info/take 1.wav.trashinfo");
    EXPECT_EQ(record.substr(0, record.find("DeletionDate=")),
            "[Trash Info]\nPath=" + mPath.string() + "/take%201.wav\n");
    EXPECT_FALSE(std::filesystem::exists(trash + "/info/none.trashinfo"));

    EXPECT_EQ(CFilesystem::moveToTrash(TNArray<CFile>()), kNoError);
}

TEST_F(CFilesystemTests, HandsItemsToTheDesktopByArgumentVectors)
{
    SLaunches launches;
    CFilesystem::setLaunchProc(SLaunches::record, &launches);
    TNArray<CFile> files;
    files.add(getFile("a b.wav")).add(getFile("x;rm -rf.wav"));
    EXPECT_EQ(CFilesystem::open(files, getFolder("editor.desktop")), kNoError);
    EXPECT_EQ(CFilesystem::revealInFinder(files), kNoError);
    launches.mResult = makeError('NSEr', 1);
    CReportRecorder recorder;
    EXPECT_EQ(CFilesystem::revealInFinder(getFolder("shown")), kFileUnableToRevealError);
    EXPECT_EQ(CFilesystem::revealInFinder(files), kNoError);
    EXPECT_EQ(CFilesystem::open(files, getFolder("editor.desktop")), makeError('NSEr', 1));
    CFilesystem::setLaunchProc(nullptr, nullptr);

    ASSERT_EQ(launches.mArguments.size(), 5U);
    std::string uri = "file://" + mPath.string();
    EXPECT_EQ(launches.mArguments[0], (std::vector<std::string>{"gio", "launch", "--", getPath("editor.desktop"),
            uri + "/a%20b.wav", uri + "/x%3Brm%20-rf.wav"}));
    EXPECT_EQ(launches.mArguments[1][0], "gdbus");
    EXPECT_EQ(launches.mArguments[2], (std::vector<std::string>{"gio", "open", uri + "/shown"}));
    EXPECT_EQ(recorder.getTexts().size(), 4U);
}
