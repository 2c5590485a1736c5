#include "CFilesystem.h"

#include "FilesystemReporting.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Names that are not valid UTF-8 cannot be named by a path of ours; they are passed over like unreadable items.
TOptional<CString> sGetName(const char* bytes)
{
    CString name(bytes, -1, CString::kEncodingUTF8);
    if (std::strcmp(name.getCString(), bytes) != 0)
        return TOptional<CString>();

    return TOptional<CString>(name);
}

TOptional<bool> sIsFolder(DIR* directory, const struct dirent& entry)
{
    if (entry.d_type != DT_UNKNOWN)
        return TOptional<bool>(entry.d_type == DT_DIR);

    struct stat status;
    if (::fstatat(dirfd(directory), entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return TOptional<bool>();

    return TOptional<bool>(S_ISDIR(status.st_mode));
}

// Collects into arrays of its own, so that a listing that fails halfway leaves the caller's arrays as they were.
SError sList(const CFolder& folder, TNArray<CFolder>* folders, TNArray<CFile>* files)
{
    DIR* directory = ::opendir(folder.getFilesystemPath().getPath(CFilesystemPath::kStylePOSIX).getCString());
    if (directory == nullptr)
        return makePOSIXError(errno);

    TNArray<CFolder> foundFolders;
    TNArray<CFile> foundFiles;
    SError error = kNoError;
    for (;;) {
        errno = 0;
        const struct dirent* entry = ::readdir(directory);
        if (entry == nullptr) {
            if (errno != 0)
                error = makePOSIXError(errno);
            break;
        }
        if ((std::strcmp(entry->d_name, ".") == 0) || (std::strcmp(entry->d_name, "..") == 0))
            continue;

        TOptional<CString> name = sGetName(entry->d_name);
        TOptional<bool> isFolder = sIsFolder(directory, *entry);
        if (!name.hasValue() || !isFolder.hasValue())
            continue;
        CFilesystemPath path = folder.getFilesystemPath().getPathByAppendingComponent(*name);
        if (*isFolder)
            foundFolders.add(CFolder(path));
        else
            foundFiles.add(CFile(path));
    }
    ::closedir(directory);
    if (error != kNoError)
        return error;

    if (folders != nullptr)
        folders->addFrom(foundFolders);
    if (files != nullptr)
        files->addFrom(foundFiles);

    return kNoError;
}

} // namespace

SError CFilesystem::getFolders(const CFolder& folder, TNArray<CFolder>& folders)
{
    SError error = sList(folder, &folders, nullptr);

    return (error != kNoError) ? LogItemErrorCode(error, CString("getting folders"), folder) : kNoError;
}

SError CFilesystem::getFiles(const CFolder& folder, TNArray<CFile>& files)
{
    SError error = sList(folder, nullptr, &files);

    return (error != kNoError) ? LogItemErrorCode(error, CString("getting files"), folder) : kNoError;
}

SError CFilesystem::getFoldersFiles(const CFolder& folder, TNArray<CFolder>& folders, TNArray<CFile>& files)
{
    SError error = sList(folder, &folders, &files);

    return (error != kNoError) ? LogItemErrorCode(error, CString("getting folders and files"), folder) : kNoError;
}

SError CFilesystem::replace(const CFile& replacementFile, const CFile& replacedFile)
{
    // Both change: the replacement moves, the replaced file goes.
    SError error = (replacementFile.isLocked() || replacedFile.isLocked()) ? makePOSIXError(EPERM) : kNoError;
    if ((error == kNoError) &&
            (std::rename(replacementFile.getFilesystemPath().getPath(CFilesystemPath::kStylePOSIX).getCString(),
                    replacedFile.getFilesystemPath().getPath(CFilesystemPath::kStylePOSIX).getCString()) != 0))
        error = makePOSIXError(errno);
    if (error == kNoError)
        return kNoError;

    LogItemErrorCode(error, CString("replacing file"), replacementFile);
    replacedFile.logAsError(CString::mSpaceX4);

    return error;
}
