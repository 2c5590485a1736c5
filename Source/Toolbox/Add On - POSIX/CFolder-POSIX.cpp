/*
 * Renames, creates, removes and tests a directory through system calls on the path that the folder
 * value holds. Failures come back as error values and are logged together with the folder and the
 * attempted action, while the existence test just answers false.
 */
#include "CFolder.h"

#include "FilesystemPOSIX.h"
#include "FilesystemReporting.h"

#include <sys/stat.h>
#include <unistd.h>

SError CFolder::rename(const CString& newName)
{
    static const CString sWhen("renaming");

    if (!isValidNewName(newName))
        return LogItemErrorCode(makePOSIXError(EINVAL), sWhen, *this);

    CFilesystemPath newPath =
            getFilesystemPath().getPathByDeletingLastComponent().getPathByAppendingComponent(newName);
    SError error = getPOSIXResult(::rename(getPOSIXPath(*this), getPOSIXPath(newPath)));
    if (error != kNoError)
        return LogItemErrorCode(error, sWhen, *this);
    // Taken over only once the system has renamed the directory, so a failure leaves the object on
    // its old path.
    setFilesystemPath(newPath);

    return kNoError;
}

SError CFolder::create() const
{
    SError error = getPOSIXResult(::mkdir(getPOSIXPath(*this), 0777));

    return (error != kNoError) ? LogItemErrorCode(error, CString("creating"), *this) : kNoError;
}

SError CFolder::remove() const
{
    SError error = getPOSIXResult(::rmdir(getPOSIXPath(*this)));

    return (error != kNoError) ? LogItemErrorCode(error, CString("removing"), *this) : kNoError;
}

bool CFolder::doesExist() const
{
    struct stat status;

    return (::stat(getPOSIXPath(*this), &status) == 0) && S_ISDIR(status.st_mode);
}
