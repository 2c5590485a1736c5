/*
 * Opens, positions and closes one file, either as a stdio stream or as a bare descriptor. Opening
 * first closes what was open, then fills just one of the two members, and the other calls choose
 * their system function by which one is set.
 */
#include "SFileHandle.h"

#include "CFile.h"
#include "FilesystemPOSIX.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace {

int sGetWhence(UInt32 whence)
{
    return (whence == 1) ? SEEK_CUR : (whence == 2) ? SEEK_END : SEEK_SET;
}

SError sLock(int descriptor)
{
    // Blocks until the lock is free; a signal handler running meanwhile only restarts the wait.
    while (::flock(descriptor, LOCK_EX) != 0)
        if (errno != EINTR)
            return makePOSIXError(errno);

    return kNoError;
}

} // namespace

SError SFileHandle::open(const CFile& file, bool buffered, const char* streamMode, int descriptorFlags, bool lock)
{
    (void) close();
    SCString path = getPOSIXPath(file);
    if (buffered) {
        // "e": helper programs started later must not inherit the file.
        mStream = std::fopen(path, (std::string(streamMode) + "e").c_str());
        return (mStream != nullptr) ? kNoError : makePOSIXError(errno);
    }

    // The mode matters only when the flags create the file, and the process's umask reduces it.
    mDescriptor = ::open(path, descriptorFlags | O_CLOEXEC, 0666);
    if (mDescriptor < 0)
        return makePOSIXError(errno);
    // If locking fails, the descriptor is closed again and the lock's error is returned, not that
    // of the close.
    SError error = lock ? sLock(mDescriptor) : kNoError;
    if (error != kNoError)
        (void) close();

    return error;
}

SError SFileHandle::setPos(UInt32 whence, SInt64 offset)
{
    if (mStream != nullptr)
        return getPOSIXResult(::fseeko(mStream, (off_t) offset, sGetWhence(whence)));
    if (mDescriptor >= 0)
        return (::lseek(mDescriptor, (off_t) offset, sGetWhence(whence)) >= 0) ? kNoError : makePOSIXError(errno);

    return kFileIsNotOpenError;
}

SError SFileHandle::getPos(UInt64& position) const
{
    if (!isOpen())
        return kFileIsNotOpenError;
    // Seeking by 0 from the current position moves nothing and returns the offset.
    off_t result = (mStream != nullptr) ? ::ftello(mStream) : ::lseek(mDescriptor, 0, SEEK_CUR);
    if (result < 0)
        return makePOSIXError(errno);
    position = (UInt64) result;

    return kNoError;
}

SError SFileHandle::close()
{
    // A descriptor is gone even when its close is interrupted: it is never closed again.
    int result = 0;
    if (mStream != nullptr)
        result = std::fclose(mStream);
    else if (mDescriptor >= 0)
        result = ::close(mDescriptor);
    mStream = nullptr;
    mDescriptor = -1;

    // Still the errno of the close above, so no other system call may come between.
    return ((result != 0) && (errno != EINTR)) ? makePOSIXError(errno) : kNoError;
}
