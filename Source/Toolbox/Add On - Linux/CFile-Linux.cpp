/*
 * Answers questions about a file's dates, hidden state and link state from the Linux status calls,
 * and keeps its comment in an extended attribute. Dates go through statx and are converted to
 * universal time, with 0.0 returned and the error logged on failure. Comments are read and written
 * as raw bytes without a terminator, and a comment that cannot be read counts as empty.
 */
#include "CFile.h"

#include "CErrorRegistry.h"
#include "FilesystemPOSIX.h"
#include "FilesystemReporting.h"
#include "SUniversalTime.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <vector>

namespace {

const char* kCommentAttributeName = "user.xdg.comment";

Float64 sGetUniversalTime(const struct statx_timestamp& timestamp)
{
    struct timespec time = {(time_t) timestamp.tv_sec, (long) timestamp.tv_nsec};

    return SUniversalTime::getFromUTCDateTime(time);
}

// Filled in by statx; the birth time is there only when the filesystem keeps one.
TOptional<struct statx> sGetStatus(const CFile& file, unsigned int mask)
{
    struct statx status;
    // Flags of 0 follow symbolic links, so the dates are those of the target, whereas the lstat
    // calls below look at the link itself.
    if (::statx(AT_FDCWD, getPOSIXPath(file), 0, mask, &status) != 0)
        return TOptional<struct statx>();

    return TOptional<struct statx>(status);
}

} // namespace

bool CFile::isHidden() const
{
    struct stat status;

    // The name alone is not enough: the item must exist. A dangling link with a dot name still
    // counts, since lstat does not follow it.
    return getName().hasPrefix(CString::mPeriod) && (::lstat(getPOSIXPath(*this), &status) == 0);
}

Float64 CFile::getCreationDate() const
{
    TOptional<struct statx> status = sGetStatus(*this, STATX_BTIME | STATX_MTIME);
    if (!status.hasValue()) {
        LogItemErrorCode(makePOSIXError(errno), CString("getting creation date"), *this);
        return 0.0;
    }

    // stx_mask tells which fields were really filled in. The modification time is requested along
    // with the birth time to stand in when the latter is missing.
    return sGetUniversalTime(((status->stx_mask & STATX_BTIME) != 0) ? status->stx_btime : status->stx_mtime);
}

Float64 CFile::getModificationDate() const
{
    TOptional<struct statx> status = sGetStatus(*this, STATX_MTIME);
    if (!status.hasValue()) {
        LogItemErrorCode(makePOSIXError(errno), CString("getting modification date"), *this);
        return 0.0;
    }

    return sGetUniversalTime(status->stx_mtime);
}

bool CFile::isAliasFile() const
{
    struct stat status;

    return (::lstat(getPOSIXPath(*this), &status) == 0) && S_ISLNK(status.st_mode);
}

CString CFile::getFinderComment() const
{
    SCString path = getPOSIXPath(*this);
    // The attribute may grow between asking for its size and reading it.
    for (;;) {
        ssize_t size = ::getxattr(path, kCommentAttributeName, nullptr, 0);
        // A missing attribute (-1) and an empty one (0) both read as no comment.
        if (size <= 0)
            return CString::mEmpty;
        std::vector<char> bytes((size_t) size);
        ssize_t count = ::getxattr(path, kCommentAttributeName, bytes.data(), bytes.size());
        // The value may also have shrunk since, so the count just read sets the length, not the
        // buffer's size.
        if (count >= 0)
            return CString(bytes.data(), (SInt32) count, CString::kEncodingUTF8);
        // ERANGE means the value outgrew the buffer, say from 10 bytes to 20, so the loop asks for
        // the size again.
        if (errno != ERANGE)
            return CString::mEmpty;
    }
}

SError CFile::setFinderComment(const CString& comment) const
{
    SCString bytes = comment.getCString();
    SCString path = getPOSIXPath(*this);
    if (::setxattr(path, kCommentAttributeName, bytes.getBytes(), std::strlen(bytes), 0) != 0) {
        // errno is saved first because the printing below may change it.
        SError error = makePOSIXError(errno);
        // The console, not the log: callers decide themselves whether a missing comment matters.
        std::fprintf(stderr, "Unable to set the comment of %s: %s\n", path.getBytes(),
                CErrorRegistry::getMessage(error).getCString().getBytes());
        return error;
    }

    return kNoError;
}
