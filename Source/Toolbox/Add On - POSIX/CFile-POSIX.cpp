/*
 * Renames, removes, measures and locks files through POSIX calls on the path, with no file kept
 * open. Locked means that nobody has write permission; rename and remove check this first. Failed
 * changes are logged and returned.
 */
#include "CFile.h"

#include "FilesystemPOSIX.h"
#include "FilesystemReporting.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kWritePermissions = S_IWUSR | S_IWGRP | S_IWOTH;

// The superuser's calls ignore permission bits, so a locked file is refused here rather than by the kernel.
SError sCheckNotLocked(const CFile& file)
{
    return file.isLocked() ? makePOSIXError(EPERM) : kNoError;
}

} // namespace

SError CFile::rename(const CString& newName)
{
    static const CString sWhen("renaming file");

    SError error = isValidNewName(newName) ? sCheckNotLocked(*this) : makePOSIXError(EINVAL);
    if (error != kNoError)
        return LogItemErrorCode(error, sWhen, *this);

    CFilesystemPath newPath =
            getFilesystemPath().getPathByDeletingLastComponent().getPathByAppendingComponent(newName);
    // An existing file at the new path is replaced without a question.
    error = getPOSIXResult(::rename(getPOSIXPath(*this), getPOSIXPath(newPath)));
    if (error != kNoError)
        return LogItemErrorCode(error, sWhen, *this);
    // Only after success, so a failed rename leaves this object naming the old file.
    setFilesystemPath(newPath);

    return kNoError;
}

UInt64 CFile::getSize() const
{
    struct stat status;
    SError error = getPOSIXResult(::stat(getPOSIXPath(*this), &status));
    if (error != kNoError) {
        LogItemErrorCode(error, CString("getting size"), *this);
        return 0;
    }

    return (UInt64) status.st_size;
}

SError CFile::remove() const
{
    // unlink asks for write permission on the folder, not on the file, so the kernel would not
    // protect a locked one.
    SError error = sCheckNotLocked(*this);
    if (error == kNoError)
        error = getPOSIXResult(::unlink(getPOSIXPath(*this)));

    return (error != kNoError) ? LogItemErrorCode(error, CString("removing file"), *this) : kNoError;
}

bool CFile::doesExist() const
{
    // Links are followed, so a link whose target is gone counts as missing.
    return ::access(getPOSIXPath(*this), F_OK) == 0;
}

bool CFile::isLocked() const
{
    struct stat status;

    return (::stat(getPOSIXPath(*this), &status) == 0) && ((status.st_mode & kWritePermissions) == 0);
}

SError CFile::setLocked(bool locked) const
{
    SCString path = getPOSIXPath(*this);
    struct stat status;
    SError error = getPOSIXResult(::stat(path, &status));
    if (error != kNoError)
        return LogItemErrorCode(error, CString("getting flags when setting locked"), *this);

    mode_t mode = status.st_mode & 07777;
    // Unlocking gives write permission to the owner alone: 0664 locks to 0444 and unlocks to 0644.
    mode = locked ? (mode & ~kWritePermissions) : (mode | S_IWUSR);
    error = getPOSIXResult(::chmod(path, mode));

    return (error != kNoError) ? LogItemErrorCode(error, CString("setting locked"), *this) : kNoError;
}

UInt16 CFile::getPermissions() const
{
    struct stat status;

    // The file type bits are included: a regular file with 0644 gives 0100644. Zero means failure.
    return (::stat(getPOSIXPath(*this), &status) == 0) ? (UInt16) status.st_mode : 0;
}

SError CFile::setPermissions(UInt16 mode) const
{
    SError error = getPOSIXResult(::chmod(getPOSIXPath(*this), (mode_t) mode));

    return (error != kNoError) ? LogItemErrorCode(error, CString("setting permissions"), *this) : kNoError;
}
