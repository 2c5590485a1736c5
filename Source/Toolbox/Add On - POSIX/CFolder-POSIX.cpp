#include "CFolder.h"

#include "FilesystemReporting.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

SCString sGetPOSIXPath(const CFolder& folder)
{
    return folder.getFilesystemPath().getPath(CFilesystemPath::kStylePOSIX).getCString();
}

SError sGetResult(int result)
{
    return (result == 0) ? kNoError : makePOSIXError(errno);
}

} // namespace

SError CFolder::rename(const CString& newName)
{
    static const CString sWhen("renaming");

    if (newName.contains(CString("/"), 0))
        return LogItemErrorCode(makePOSIXError(EINVAL), sWhen, *this);

    CFilesystemPath newPath =
            getFilesystemPath().getPathByDeletingLastComponent().getPathByAppendingComponent(newName);
    SError error =
            sGetResult(::rename(sGetPOSIXPath(*this), newPath.getPath(CFilesystemPath::kStylePOSIX).getCString()));
    if (error != kNoError)
        return LogItemErrorCode(error, sWhen, *this);
    setFilesystemPath(newPath);

    return kNoError;
}

SError CFolder::create() const
{
    SError error = sGetResult(::mkdir(sGetPOSIXPath(*this), 0777));

    return (error != kNoError) ? LogItemErrorCode(error, CString("creating"), *this) : kNoError;
}

SError CFolder::remove() const
{
    SError error = sGetResult(::rmdir(sGetPOSIXPath(*this)));

    return (error != kNoError) ? LogItemErrorCode(error, CString("removing"), *this) : kNoError;
}

bool CFolder::doesExist() const
{
    struct stat status;

    return (::stat(sGetPOSIXPath(*this), &status) == 0) && S_ISDIR(status.st_mode);
}
