#include "CFilesystem.h"

#include "FilesystemReporting.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

SError sLaunch(const TArray<CString>& arguments, void* userData);

struct SLaunchInfo {
    CFilesystem::FLaunchProc mProc;
    void* mUserData;
};

SLaunchInfo sLaunchInfo = {sLaunch, nullptr};

std::string sGetPOSIXPath(const CFilesystemPath& path)
{
    return std::string(path.getPath(CFilesystemPath::kStylePOSIX).getCString());
}

// The item lists and helpers take absolute locations, whatever the current folder of this process.
std::string sGetAbsolutePath(const CFilesystemPath& path)
{
    std::string text = sGetPOSIXPath(path);
    if (!text.empty() && (text[0] == '/'))
        return text;
    std::error_code error;
    std::filesystem::path current = std::filesystem::current_path(error);

    return error ? text : (current / text).string();
}

// Every byte but the unreserved ones and "/" is escaped, as file URIs and trash records want.
std::string sGetEscapedPath(const std::string& path)
{
    static const char* sHexDigits = "0123456789ABCDEF";

    std::string escaped;
    for (unsigned char byte : path) {
        if (isalnum(byte) || (byte == '/') || (byte == '-') || (byte == '.') || (byte == '_') || (byte == '~'))
            escaped += (char) byte;
        else
            escaped += {'%', sHexDigits[byte >> 4], sHexDigits[byte & 0x0F]};
    }

    return escaped;
}

CString sGetFileURI(const CFilesystemPath& path)
{
    return CString(("file://" + sGetEscapedPath(sGetAbsolutePath(path))).c_str());
}

SError sLaunch(const TArray<CString>& arguments, void*)
{
    std::vector<SCString> texts;
    std::vector<char*> argv;
    for (const CString& argument : arguments) {
        texts.push_back(argument.getCString());
        argv.push_back(const_cast<char*>(texts.back().getBytes()));
    }
    argv.push_back(nullptr);

    pid_t pid;
    int result = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (result != 0)
        return makePOSIXError(result);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return makePOSIXError(errno);
    if (WIFEXITED(status))
        return (WEXITSTATUS(status) == 0) ? kNoError : makeError('NSEr', (UInt32) WEXITSTATUS(status));

    // Stopped by a signal: a failure without a code of its own.
    return makeError('NSEr', 0);
}

SError sWriteAll(int fileDescriptor, const std::string& text)
{
    for (size_t written = 0; written < text.size();) {
        ssize_t count = ::write(fileDescriptor, text.data() + written, text.size() - written);
        if ((count < 0) && (errno == EINTR))
            continue;
        if (count <= 0)
            return makePOSIXError((count < 0) ? errno : EIO);
        written += (size_t) count;
    }

    return kNoError;
}

std::string sGetDeletionDate()
{
    time_t now = time(nullptr);
    struct tm fields;
    localtime_r(&now, &fields);
    char text[32];
    strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S", &fields);

    return text;
}

// "name.wav", then "name.2.wav", "name.3.wav" ...
std::string sGetTrashName(const CFile& file, UInt32 attempt)
{
    if (attempt == 1)
        return file.getName().getCString().getBytes();
    CString extension = file.getFilesystemPath().getExtension();
    CString name = file.getNameWithoutExtension() + CString::mPeriod + CString(attempt);
    if (!extension.isEmpty())
        name += CString::mPeriod + extension;

    return name.getCString().getBytes();
}

// The info record is made first and exclusively: it reserves the name against other programs trashing at the
// same time. Without it the file manager could not put the file back, so a file whose record fails stays.
SError sMoveToTrash(const CFile& file)
{
    if (file.isLocked())
        return makePOSIXError(EPERM);

    std::string trashPath = sGetPOSIXPath(CFolder::getUserLibraryFolder().getFilesystemPath()) + "/Trash";
    std::error_code folderError;
    std::filesystem::create_directories(trashPath + "/files", folderError);
    if (!folderError)
        std::filesystem::create_directories(trashPath + "/info", folderError);
    if (folderError)
        return makePOSIXError(folderError.value());

    std::string originalPath = sGetAbsolutePath(file.getFilesystemPath());
    std::string record = "[Trash Info]\nPath=" + sGetEscapedPath(originalPath) + "\nDeletionDate=" +
            sGetDeletionDate() + "\n";
    for (UInt32 attempt = 1;; attempt++) {
        std::string name = sGetTrashName(file, attempt);
        std::string infoPath = trashPath + "/info/" + name + ".trashinfo";
        std::string trashedPath = trashPath + "/files/" + name;
        int fileDescriptor = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if ((fileDescriptor < 0) && (errno == EEXIST))
            continue;
        if (fileDescriptor < 0)
            return makePOSIXError(errno);

        struct stat status;
        bool isTaken = ::lstat(trashedPath.c_str(), &status) == 0;
        SError error = isTaken ? kNoError : sWriteAll(fileDescriptor, record);
        if ((::close(fileDescriptor) != 0) && (error == kNoError))
            error = makePOSIXError(errno);
        if (!isTaken && (error == kNoError) && (::rename(originalPath.c_str(), trashedPath.c_str()) == 0))
            return kNoError;
        if (!isTaken && (error == kNoError))
            error = makePOSIXError(errno);
        ::unlink(infoPath.c_str());
        if (error != kNoError)
            return error;
    }
}

SError sReportMoveToTrash(const CFile& file)
{
    SError error = sMoveToTrash(file);

    return (error != kNoError) ? LogItemErrorCode(error, CString("moving file to trash"), file) : kNoError;
}

SError sLaunch(TNArray<CString>& arguments, const TArray<CFile>& files)
{
    for (const CFile& file : files)
        arguments.add(sGetFileURI(file.getFilesystemPath()));

    return sLaunchInfo.mProc(arguments, sLaunchInfo.mUserData);
}

} // namespace

SError CFilesystem::copy(const CFile& file, const CFolder& destinationFolder)
{
    if (!file.doesExist())
        return LogItemErrorCode(kFileDoesNotExistError, CString("checking source file"), file);

    CFile destinationFile(destinationFolder.getFilesystemPath().getPathByAppendingComponent(file.getName()));
    // Removing the destination would remove the only copy.
    std::error_code sameError;
    if (std::filesystem::equivalent(sGetPOSIXPath(file.getFilesystemPath()),
            sGetPOSIXPath(destinationFile.getFilesystemPath()), sameError)) {
        LogItemErrorCode(makePOSIXError(EINVAL), CString("copying file"), file);
        destinationFolder.logAsError(CString::mSpaceX4);
        return makePOSIXError(EINVAL);
    }
    if (destinationFile.doesExist()) {
        SError error = destinationFile.remove();
        if (error != kNoError)
            return LogItemErrorCode(error, CString("removing destination file"), destinationFile);
    }

    std::error_code copyError;
    std::filesystem::copy_file(sGetPOSIXPath(file.getFilesystemPath()),
            sGetPOSIXPath(destinationFile.getFilesystemPath()), copyError);
    if (copyError) {
        LogItemErrorCode(makePOSIXError(copyError.value()), CString("copying file"), file);
        destinationFolder.logAsError(CString::mSpaceX4);
        return makePOSIXError(copyError.value());
    }

    CString comment = file.getFinderComment();
    if (!comment.isEmpty())
        (void) destinationFile.setFinderComment(comment);

    return kNoError;
}

SError CFilesystem::copy(const TArray<CFile>& files, const CFolder& destinationFolder)
{
    for (const CFile& file : files) {
        SError error = copy(file, destinationFolder);
        if (error != kNoError)
            return error;
    }

    return kNoError;
}

void CFilesystem::moveToTrash(const TArray<CFile>& files, TNArray<CFile>& failedFiles)
{
    for (const CFile& file : files)
        if (sReportMoveToTrash(file) != kNoError)
            failedFiles.add(file);
}

SError CFilesystem::moveToTrash(const TArray<CFile>& files)
{
    SError lastError = kNoError;
    for (const CFile& file : files) {
        SError error = sReportMoveToTrash(file);
        if (error != kNoError)
            lastError = error;
    }

    return lastError;
}

SError CFilesystem::open(const TArray<CFile>& files, const CFolder& application)
{
    // "--" ends the options, so that no path is taken for one.
    TNArray<CString> arguments;
    arguments.add(CString("gio")).add(CString("launch")).add(CString("--"))
            .add(CString(sGetAbsolutePath(application.getFilesystemPath()).c_str()));
    SError error = sLaunch(arguments, files);

    return (error != kNoError) ? LogItemErrorCode(error, CString("opening files with"), application) : kNoError;
}

SError CFilesystem::revealInFinder(const CFolder& folder)
{
    // The desktop's opener shows a folder in the user's file manager.
    TNArray<CString> arguments;
    arguments.add(CString("xdg-open")).add(sGetFileURI(folder.getFilesystemPath()));
    if (sLaunchInfo.mProc(arguments, sLaunchInfo.mUserData) != kNoError)
        return LogItemErrorCode(kFileUnableToRevealError, CString("revealing in Finder"), folder);

    return kNoError;
}

SError CFilesystem::revealInFinder(const TArray<CFile>& files)
{
    if (files.isEmpty())
        return kNoError;

    // The file managers' own interface for showing items selected; URIs need no quoting inside its list.
    CString items;
    for (const CFile& file : files)
        items += (items.isEmpty() ? CString("['") : CString("', '")) + sGetFileURI(file.getFilesystemPath());
    TNArray<CString> arguments;
    arguments.add(CString("gdbus")).add(CString("call")).add(CString("--session"))
            .add(CString("--dest")).add(CString("org.freedesktop.FileManager1"))
            .add(CString("--object-path")).add(CString("/org/freedesktop/FileManager1"))
            .add(CString("--method")).add(CString("org.freedesktop.FileManager1.ShowItems"))
            .add(items + CString("']")).add(CString("\"\""));
    (void) sLaunchInfo.mProc(arguments, sLaunchInfo.mUserData);

    return kNoError;
}

void CFilesystem::setLaunchProc(FLaunchProc launchProc, void* userData)
{
    sLaunchInfo = (launchProc != nullptr) ? SLaunchInfo{launchProc, userData} : SLaunchInfo{sLaunch, nullptr};
}
