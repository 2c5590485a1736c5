/*
 * Copies files, moves them to the trash, opens them in an application and shows them in the file
 * manager. Locations are made absolute and then go either to the workspace helpers or, as
 * arguments of a command, to the launch procedure held in sLaunchInfo. Opening and revealing share
 * that procedure, and setLaunchProc swaps it without a lock, so swap it while no other thread is
 * launching. Failures in copying, trashing and opening are logged and handed back as SError, with
 * helper codes and exit statuses under 'NSEr'.
 */
#include "CFilesystem.h"

#include "CProcessRunner.h"
#include "CWorkspace.h"
#include "FilesystemReporting.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

SError sLaunch(const TArray<CString>& arguments, void* userData);

// The procedure and its user data are replaced as a pair. The pointer is just stored and passed
// back, so whoever sets it must keep what it points to alive.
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
    // With the current folder "/home/u", "a/b" becomes "/home/u/a/b"; parts such as ".." stay in
    // the text. If the current folder cannot be read, the relative text goes back unchanged.
    std::error_code error;
    std::filesystem::path current = std::filesystem::current_path(error);

    return error ? text : (current / text).string();
}

// Every byte but the unreserved ones and "/" is escaped, as file URIs and trash records want.
std::string sGetEscapedPath(const std::string& path)
{
    static const char* sHexDigits = "0123456789ABCDEF";

    std::string escaped;
    // The byte is unsigned so that isalnum gets a value it accepts and the shift gives an index
    // from 0 to 15. The UTF-8 bytes C3 A9 become "%C3%A9", and a space becomes "%20".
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
    std::vector<std::string> commandLine;
    for (const CString& argument : arguments)
        commandLine.emplace_back(argument.getCString().getBytes());
    Host::SProcessOutcome outcome = Host::CProcessRunner::runAndWait(commandLine);
    // A command that could not be started gives a POSIX error; one that ran and exited with 3
    // gives 'NSEr' with 3.
    if (outcome.mStartError != 0)
        return makePOSIXError(outcome.mStartError);
    if (outcome.mExited)
        return (outcome.mStatus == 0) ? kNoError : makeError('NSEr', (UInt32) outcome.mStatus);

    // Stopped by a signal: a failure without a code of its own.
    return makeError('NSEr', 0);
}

// A locked file is refused, as by every operation of ours that changes a file.
SError sMoveToTrash(const CFile& file)
{
    if (file.isLocked())
        return makePOSIXError(EPERM);
    int32_t errorCode = 0;
    if (!Host::CWorkspace::trashItem(sGetAbsolutePath(file.getFilesystemPath()), nullptr, &errorCode))
        return makeError('NSEr', (UInt32) errorCode);

    return kNoError;
}

SError sReportMoveToTrash(const CFile& file)
{
    SError error = sMoveToTrash(file);

    return (error != kNoError) ? LogItemErrorCode(error, CString("moving file to trash"), file) : kNoError;
}

} // namespace

// Replaces a file of the same name in the destination folder. The checks run before anything is
// removed, so a missing source or a copy onto itself leaves the destination as it was.
SError CFilesystem::copy(const CFile& file, const CFolder& destinationFolder)
{
    if (!file.doesExist())
        return LogItemErrorCode(kFileDoesNotExistError, CString("checking source file"), file);

    CFile destinationFile(destinationFolder.getFilesystemPath().getPathByAppendingComponent(file.getName()));
    // Removing the destination would remove the only copy.
    std::error_code sameError;
    // Compares the files themselves rather than the texts, so two paths that reach one file
    // through a link count as equal. The error code form keeps a destination that does not exist
    // yet from throwing.
    if (std::filesystem::equivalent(sGetPOSIXPath(file.getFilesystemPath()),
            sGetPOSIXPath(destinationFile.getFilesystemPath()), sameError)) {
        LogItemErrorCode(makePOSIXError(EINVAL), CString("copying file"), file);
        destinationFolder.logAsError(CString::mSpaceX4);
        return makePOSIXError(EINVAL);
    }
    if (destinationFile.doesExist()) {
        // CFile::remove refuses a locked file, so a locked destination ends the copy here.
        SError error = destinationFile.remove();
        if (error != kNoError)
            return LogItemErrorCode(error, CString("removing destination file"), destinationFile);
    }

    int32_t errorCode = 0;
    if (!Host::CWorkspace::copyItem(sGetAbsolutePath(file.getFilesystemPath()),
            sGetAbsolutePath(destinationFile.getFilesystemPath()), &errorCode)) {
        SError error = makeError('NSEr', (UInt32) errorCode);
        LogItemErrorCode(error, CString("copying file"), file);
        destinationFolder.logAsError(CString::mSpaceX4);
        return error;
    }

    // The comment is carried over separately once the file is in place; failing to set it does not
    // fail the copy.
    CString comment = file.getFinderComment();
    if (!comment.isEmpty())
        (void) destinationFile.setFinderComment(comment);

    return kNoError;
}

// Stops at the first failure; files copied before it stay copied.
SError CFilesystem::copy(const TArray<CFile>& files, const CFolder& destinationFolder)
{
    for (const CFile& file : files) {
        SError error = copy(file, destinationFolder);
        if (error != kNoError)
            return error;
    }

    return kNoError;
}

// Goes on after a failure. Failed files are added to whatever failedFiles already holds, as it is
// not cleared first.
void CFilesystem::moveToTrash(const TArray<CFile>& files, TNArray<CFile>& failedFiles)
{
    for (const CFile& file : files)
        if (sReportMoveToTrash(file) != kNoError)
            failedFiles.add(file);
}

// Tries each file even after a failure and returns the last error, so an earlier one is found just
// in the log.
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

// The application's desktop entry says how it takes the files: once for all of them, or once for each.
SError CFilesystem::open(const TArray<CFile>& files, const CFolder& application)
{
    std::vector<std::string> paths;
    for (const CFile& file : files)
        paths.push_back(sGetAbsolutePath(file.getFilesystemPath()));
    std::vector<std::vector<std::string>> commandLines;
    int32_t errorCode = 0;
    SError error = kNoError;
    if (!Host::CWorkspace::getApplicationCommandLines(paths, sGetAbsolutePath(application.getFilesystemPath()),
            commandLines, &errorCode))
        error = makeError('NSEr', (UInt32) errorCode);
    // The command lines run in order, and the first that fails keeps the rest from starting. If
    // they could not be made, error is already set and the loop does not run.
    for (size_t i = 0; (i < commandLines.size()) && (error == kNoError); i++) {
        TNArray<CString> arguments;
        for (const std::string& argument : commandLines[i])
            arguments.add(CString(argument.c_str()));
        error = sLaunchInfo.mProc(arguments, sLaunchInfo.mUserData);
    }

    return (error != kNoError) ? LogItemErrorCode(error, CString("opening files with"), application) : kNoError;
}

SError CFilesystem::revealInFinder(const CFolder& folder)
{
    // The desktop's opener shows a folder in the user's file manager.
    TNArray<CString> arguments;
    arguments.add(CString("xdg-open")).add(sGetFileURI(folder.getFilesystemPath()));
    // Whatever the launch error was, the caller gets kFileUnableToRevealError.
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

// A null procedure brings back sLaunch and drops the user data given with it.
void CFilesystem::setLaunchProc(FLaunchProc launchProc, void* userData)
{
    sLaunchInfo = (launchProc != nullptr) ? SLaunchInfo{launchProc, userData} : SLaunchInfo{sLaunch, nullptr};
}
