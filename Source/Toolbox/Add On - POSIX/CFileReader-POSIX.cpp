/*
 * Reads files through a stream or a bare descriptor, as chosen in open, and maps parts of them
 * into memory. Copies of a reader share counted internals, and with them the handle and its
 * position, until open asks for internals to write to. A memory map counts its own references and
 * also holds one on the reader's internals, so it may outlive the reader. Call open before
 * reading, seeking or mapping; reading or mapping without it gives kFileIsNotOpenError.
 */
#include "CFileReader.h"

#include "CData.h"
#include "CFile.h"
#include "FilesystemPOSIX.h"
#include "FilesystemReporting.h"
#include "SFileHandle.h"
#include "TReferenceCountable.h"

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

struct CFileReaderInternals : public TCopyOnWriteReferenceCountable<CFileReaderInternals> {
    explicit CFileReaderInternals(const CFile& file) : mFile(file) {}
    // A reader that takes internals of its own starts closed.
    CFileReaderInternals(const CFileReaderInternals& other) :
            TCopyOnWriteReferenceCountable<CFileReaderInternals>(other), mFile(other.mFile) {}

    CFile mFile;
    SFileHandle mHandle;
};

// Owns the mapping: the last reference unmaps it. Null bytes with length 0 stand for a failed
// mapping, which has nothing to unmap and no reader to release.
struct CFileMemoryMapInternals : public TReferenceCountable<CFileMemoryMapInternals> {
    CFileMemoryMapInternals(CFileReaderInternals* readerInternals, const void* bytes, UInt64 length) :
            mReaderInternals((readerInternals != nullptr) ? readerInternals->addReference() : nullptr),
            mBytes(bytes), mLength(length) {}
    ~CFileMemoryMapInternals() override
    {
        if (mBytes != nullptr)
            ::munmap(const_cast<void*>(mBytes), (size_t) mLength);
        if (mReaderInternals != nullptr)
            mReaderInternals->removeReference();
    }

    CFileReaderInternals* mReaderInternals;
    const void* mBytes;
    UInt64 mLength;
};

namespace {

// One read moves at most about 2 GiB on Linux, and a pipe or a signal may bring fewer bytes than asked.
SError sReadFully(int descriptor, void* buffer, UInt64 length)
{
    constexpr UInt64 kMaximumChunk = 1 << 30;

    // A length of 2.5 GiB is asked for as 1, 1 and 0.5 GiB. After an interrupted call done stays
    // put and the same part is asked for again; a length of 0 succeeds without a read.
    for (UInt64 done = 0; done < length;) {
        ssize_t count = ::read(descriptor, (char*) buffer + done, (size_t) std::min(length - done, kMaximumChunk));
        // The bytes read so far stay in the buffer, but their number is not reported.
        if (count == 0)
            return kEndOfDataError;
        if ((count < 0) && (errno != EINTR))
            return makePOSIXError(errno);
        if (count > 0)
            done += (UInt64) count;
    }

    return kNoError;
}

} // namespace

CFileMemoryMap::CFileMemoryMap(CFileMemoryMapInternals* internals) : mInternals(internals)
{
}

CFileMemoryMap::CFileMemoryMap(const CFileMemoryMap& other) : mInternals(other.mInternals->addReference())
{
}

CFileMemoryMap::~CFileMemoryMap()
{
    mInternals->removeReference();
}

CFileMemoryMap& CFileMemoryMap::operator=(const CFileMemoryMap& other)
{
    // The new reference is taken before the old one is dropped, so assigning a map to itself does
    // not destroy it in between.
    CFileMemoryMapInternals* internals = other.mInternals->addReference();
    mInternals->removeReference();
    mInternals = internals;

    return *this;
}

const void* CFileMemoryMap::getBytes() const
{
    return mInternals->mBytes;
}

UInt64 CFileMemoryMap::getLength() const
{
    return mInternals->mLength;
}

CFileReader::CFileReader(const CFile& file) : mInternals(new CFileReaderInternals(file))
{
}

CFileReader::CFileReader(const CFileReader& other) : mInternals(other.mInternals->addReference())
{
}

CFileReader::~CFileReader()
{
    mInternals->removeReference();
}

const CFile& CFileReader::getFile() const
{
    return mInternals->mFile;
}

SError CFileReader::open(bool buffered)
{
    // Must come before the handle is used, since the internals may be replaced here. Fresh ones
    // have no open handle, so the file is then opened anew.
    mInternals = mInternals->prepareForWrite();
    if (mInternals->mHandle.isOpen(buffered))
        return setPos(0, 0);

    SError error = mInternals->mHandle.open(mInternals->mFile, buffered, "rb", O_RDONLY, true);

    return (error != kNoError) ? LogItemErrorCode(error, CString("opening buffered"), mInternals->mFile) : kNoError;
}

SError CFileReader::setPos(UInt32 whence, SInt64 offset)
{
    SError error = mInternals->mHandle.setPos(whence, offset);

    return (error != kNoError) ? LogItemErrorCode(error, CString("setting position"), mInternals->mFile) : kNoError;
}

SError CFileReader::readData(void* buffer, UInt64 length)
{
    SFileHandle& handle = mInternals->mHandle;
    SError error = kFileIsNotOpenError;
    if (handle.mStream != nullptr) {
        // fread gives a short count both at the end and on an error, so feof tells the two apart.
        bool isComplete = std::fread(buffer, 1, (size_t) length, handle.mStream) == length;
        error = isComplete ? kNoError : std::feof(handle.mStream) ? kEndOfDataError : kFileUnableToReadError;
    } else if (handle.mDescriptor >= 0)
        error = sReadFully(handle.mDescriptor, buffer, length);

    // The end of the data is what every reader loop ends with, not a failure.
    if ((error == kNoError) || (error == kEndOfDataError))
        return error;

    return LogItemErrorCode(error, CString("reading data"), mInternals->mFile);
}

// Zero is both the start of the file and the answer on failure; the log alone tells them apart.
UInt64 CFileReader::getPos()
{
    UInt64 position = 0;
    SError error = mInternals->mHandle.getPos(position);
    if (error != kNoError)
        LogItemErrorCode(error, CString("getting position"), mInternals->mFile);

    return (error == kNoError) ? position : 0;
}

// The offset must be a multiple of the page size, or mmap refuses it. The map may be shorter than
// asked, so go by its getLength.
CFileMemoryMap CFileReader::getFileMemoryMap(UInt64 offset, UInt64 length, SError& error)
{
    error = kFileIsNotOpenError;
    if (mInternals->mHandle.mDescriptor >= 0) {
        UInt64 size = mInternals->mFile.getSize();
        // Pages past the end of the file would fault when touched.
        error = (offset <= size) ? kNoError : makePOSIXError(EINVAL);
        // With a size of 1000, offset 800 and length 500, 200 bytes are mapped. The inner minimum
        // keeps the subtraction from wrapping when the offset lies past the end.
        length = std::min(length, size - std::min(offset, size));
    }
    void* bytes = MAP_FAILED;
    if (error == kNoError) {
        bytes = ::mmap(nullptr, (size_t) length, PROT_READ, MAP_PRIVATE, mInternals->mHandle.mDescriptor,
                (off_t) offset);
        if (bytes == MAP_FAILED)
            error = makePOSIXError(errno);
    }
    if (error != kNoError) {
        LogItemErrorCode(error, CString("mapping data"), mInternals->mFile);
        // Callers get a valid object even on failure, with null bytes and length 0.
        return CFileMemoryMap(new CFileMemoryMapInternals(nullptr, nullptr, 0));
    }

    // The mapping stays usable after the descriptor is closed.
    return CFileMemoryMap(new CFileMemoryMapInternals(mInternals, bytes, length));
}

// Closes the shared handle, so copies that still share these internals find the file closed too.
SError CFileReader::close()
{
    (void) mInternals->mHandle.close();

    return kNoError;
}

CData CFileReader::readData(UInt64 length, SError& error)
{
    // A buffer holds less than 4 GiB.
    if (length > UINT32_MAX) {
        error = LogItemErrorCode(makePOSIXError(EFBIG), CString("reading data"), mInternals->mFile);
        return CData::mEmpty;
    }
    CData data((UInt32) length);
    error = readData(data.getMutableBytePtr(), length);

    // All or nothing: if the file ends early, the bytes already read are dropped and
    // kEndOfDataError is left in error.
    return (error == kNoError) ? data : CData::mEmpty;
}

CData CFileReader::readFileData(const CFile& file, SError& error)
{
    CFileReader reader(file);
    error = reader.open(false);
    if (error != kNoError)
        return CData::mEmpty;
    // The size is taken once, so bytes appended during the read are not included, and a file that
    // shrinks meanwhile gives kEndOfDataError.
    CData data = reader.readData(file.getSize(), error);
    reader.close();

    return data;
}
