/*
 * Writes files through a stream or a bare descriptor, as chosen in open. Copies of a writer share
 * one set of counted internals, so they write at the same position, and closing one closes all. If
 * the last copy goes while the file is still open, the internals close it and, when asked to in
 * open, remove it. Call close and check its result to keep such a file and to learn of late write
 * errors.
 */
#include "CFileWriter.h"

#include "CFile.h"
#include "FilesystemPOSIX.h"
#include "FilesystemReporting.h"
#include "SFileHandle.h"
#include "TReferenceCountable.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

struct CFileWriterInternals : public TReferenceCountable<CFileWriterInternals> {
    explicit CFileWriterInternals(const CFile& file) : mFile(file) {}
    ~CFileWriterInternals() override
    {
        // Asked before closing, because afterwards an unfinished file could not be told from one
        // the caller had closed.
        bool wasOpen = mHandle.isOpen();
        (void) mHandle.close();
        if (wasOpen && mRemoveIfOpenAtEnd)
            (void) mFile.remove();
    }

    CFile mFile;
    bool mRemoveIfOpenAtEnd = false;
    SFileHandle mHandle;
};

namespace {

// One write moves at most about 2 GiB on Linux, and a signal may cut it short.
SError sWriteFully(int descriptor, const void* bytes, UInt64 length)
{
    constexpr UInt64 kMaximumChunk = 1 << 30;

    for (UInt64 done = 0; done < length;) {
        ssize_t count = ::write(descriptor, (const char*) bytes + done, (size_t) std::min(length - done, kMaximumChunk));
        if ((count < 0) && (errno != EINTR))
            return makePOSIXError(errno);
        // Without this, a call that keeps writing nothing would loop for ever.
        if (count == 0)
            return kFileUnableToWriteError;
        if (count > 0)
            done += (UInt64) count;
    }

    return kNoError;
}

SError sWriteFully(FILE* stream, const void* bytes, UInt64 length)
{
    // Cleared so that a value left by an earlier call is not taken for the reason of this failure.
    errno = 0;
    if (std::fwrite(bytes, 1, (size_t) length, stream) == length)
        return kNoError;

    return (errno != 0) ? makePOSIXError(errno) : kFileUnableToWriteError;
}

} // namespace

CFileWriter::CFileWriter(const CFile& file) : mInternals(new CFileWriterInternals(file))
{
}

CFileWriter::CFileWriter(const CFileWriter& other) : mInternals(other.mInternals->addReference())
{
}

CFileWriter::~CFileWriter()
{
    mInternals->removeReference();
}

const CFile& CFileWriter::getFile() const
{
    return mInternals->mFile;
}

SError CFileWriter::open(bool append, bool buffered, bool removeIfOpenAtEnd)
{
    // Set even when the file is already open, so a second open can change what happens at the end.
    mInternals->mRemoveIfOpenAtEnd = removeIfOpenAtEnd;
    if (mInternals->mHandle.isOpen(buffered))
        return setPos(0, 0);

    // The superuser would be let through by the kernel: the lock is ours to keep.
    SError error = mInternals->mFile.isLocked() ? makePOSIXError(EPERM) : kNoError;
    // A file that does not exist yet counts as unlocked, since isLocked is false when stat fails.
    if (error == kNoError)
        error = mInternals->mHandle.open(mInternals->mFile, buffered, append ? "ab+" : "wb",
                append ? (O_RDWR | O_APPEND) : (O_RDWR | O_CREAT | O_EXCL), append);

    return (error != kNoError) ? LogItemErrorCode(error, CString("opening buffered"), mInternals->mFile) : kNoError;
}

SError CFileWriter::setPos(UInt32 whence, SInt64 offset)
{
    SError error = mInternals->mHandle.setPos(whence, offset);

    return (error != kNoError) ? LogItemErrorCode(error, CString("setting position"), mInternals->mFile) : kNoError;
}

// Through a stream, success may just mean that the bytes reached its buffer; a full disk can show
// as late as flush or close.
SError CFileWriter::write(const void* bytes, UInt64 length)
{
    SFileHandle& handle = mInternals->mHandle;
    SError error = (handle.mStream != nullptr) ? sWriteFully(handle.mStream, bytes, length) :
            (handle.mDescriptor >= 0) ? sWriteFully(handle.mDescriptor, bytes, length) : kFileIsNotOpenError;

    return (error != kNoError) ? LogItemErrorCode(error, CString("writing"), mInternals->mFile) : kNoError;
}

UInt64 CFileWriter::getPos()
{
    UInt64 position = 0;
    SError error = mInternals->mHandle.getPos(position);
    if (error != kNoError)
        LogItemErrorCode(error, CString("getting position"), mInternals->mFile);

    return (error == kNoError) ? position : 0;
}

// Growing fills the new part with zeros. The position does not move: after writing 100 bytes and
// cutting to 40, the next write without append starts at 100 and leaves 60 zero bytes before it.
SError CFileWriter::setSize(UInt64 size)
{
    SFileHandle& handle = mInternals->mHandle;
    SError error = kFileIsNotOpenError;
    if (handle.mStream != nullptr) {
        // Bytes still in the stream's buffer would land after the cut.
        error = getPOSIXResult(std::fflush(handle.mStream));
        if (error == kNoError)
            error = getPOSIXResult(::ftruncate(::fileno(handle.mStream), (off_t) size));
    } else if (handle.mDescriptor >= 0)
        error = getPOSIXResult(::ftruncate(handle.mDescriptor, (off_t) size));

    return (error != kNoError) ? LogItemErrorCode(error, CString("setting size"), mInternals->mFile) : kNoError;
}

// The two ways differ in reach: a stream hands its buffer to the kernel, while a descriptor waits
// until the data is on the device.
SError CFileWriter::flush()
{
    SFileHandle& handle = mInternals->mHandle;
    SError error = (handle.mStream != nullptr) ? getPOSIXResult(std::fflush(handle.mStream)) :
            (handle.mDescriptor >= 0) ? getPOSIXResult(::fdatasync(handle.mDescriptor)) : kFileIsNotOpenError;

    return (error != kNoError) ? LogItemErrorCode(error, CString("flushing"), mInternals->mFile) : kNoError;
}

// Unlike the reader's close, this passes the error on, because bytes still in a stream's buffer
// are written here and can fail.
SError CFileWriter::close()
{
    SError error = mInternals->mHandle.close();

    return (error != kNoError) ? LogItemErrorCode(error, CString("closing"), mInternals->mFile) : kNoError;
}
