#include "CFileX.h"

#include "CArray.h"
#include "CData.h"
#include "CErrorRegistry.h"
#include "CFile.h"
#include "CFolder.h"
#include "CFolderX.h"
#include "CLogServices.h"
#include "CString.h"
#include "CText.h"
#include "CUUID.h"
#include "FileObjectSupport.h"
#include "CWorkspace.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <vector>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

struct CFileInternalsX {
    CFileInternalsX(const CURLCFImplementation& url, bool isProtected) : mURL(url), mIsProtected(isProtected) {}

    void setURL(const CURLCFImplementation& url)
    {
        mURL = url;
        mPath.clear();
    }

    CURLCFImplementation mURL;
    // The POSIX path of mURL once made, empty before: identifying a small file costs less in system calls than
    // converting its location twice, for its name and for opening it.
    std::string mPath;
    bool mIsProtected;
    UInt32 mOpenMode = CFileX::kOpenModeRead;
    FILE* mStream = nullptr;
    // The fopen access of the open stream.
    const char* mStreamAccess = nullptr;
    // A write stream's buffer (see sGetStreamBufferSize).
    std::unique_ptr<char[]> mStreamBuffer;
    size_t mStreamBufferSize = 0;
    int mDescriptor = -1;
    // Mode 1 reads its descriptor through a buffer of its own and keeps the position here (see sReadBuffered).
    bool mIsBufferedRead = false;
    UInt64 mReadPosition = 0;
    std::unique_ptr<UInt8[]> mReadBuffer;
    UInt64 mReadBufferCapacity = 0;
    UInt64 mReadBufferStart = 0;
    UInt64 mReadBufferCount = 0;
    const void* mMappedAddress = nullptr;
    UInt64 mMappedLength = 0;
    // The size readLine last saw (0 until it asks), asked again only once the position reaches it.
    UInt64 mLineReadSize = 0;
};

namespace {

const char kProtectedName[] = "PROTECTED FILE";
constexpr UInt64 kLineChunkSize = 1024;
constexpr size_t kWriteBufferSize = 64 * 1024;
constexpr UInt64 kReadBufferSize = 4 * 1024;
// Most readers of a file's start want a few dozen bytes of header: copying a whole buffer of it costs more than
// the rare second read.
constexpr UInt64 kHeaderReadSize = 512;

struct SErrorMessagesRegistration {
    SErrorMessagesRegistration() { CFileX::registerErrorMessages(); }
} sErrorMessagesRegistration;

// The stream access of a stream mode, null for the descriptor modes.
const char* sGetStreamAccess(UInt32 mode)
{
    switch (mode) {
        case CFileX::kOpenModeWrite:
        case CFileX::kOpenModeTemporaryWrite:   return "wb";
        case CFileX::kOpenModeReadAppend:       return "ab+";
        case CFileX::kOpenModeTemporaryReadWrite:   return "wb+";
        default:                                return nullptr;
    }
}

// Audio arrives at a write stream in blocks of some KiB, and each write call costs more than the copy. 0: the
// library's own.
size_t sGetStreamBufferSize(const char* access)
{
    return (access[0] == 'w') ? kWriteBufferSize : 0;
}

// This platform has no O_EXLOCK: the modes that ask for the lock take it with flock right after opening.
struct SDescriptorMode {
    int mFlags;
    bool mIsLocked;
    mode_t mPermissions = 0;
};

SDescriptorMode sGetDescriptorMode(UInt32 mode)
{
    switch (mode) {
        case CFileX::kOpenModeReadWriteNew:
        case CFileX::kOpenModeTemporaryReadWriteNew:    return {O_RDWR | O_CREAT | O_EXCL, false};
        case CFileX::kOpenModeTemporaryWriteNew:
            return {O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, false, S_IRUSR | S_IWUSR};
        case CFileX::kOpenModeAppendLocked:             return {O_RDWR | O_APPEND, true};
        case CFileX::kOpenModeRead:
        case CFileX::kOpenModeReadUnlocked:             return {O_RDONLY, false};
        default:                                        return {O_RDONLY, true};
    }
}

SError sReport(SError error, const char* action, const CFileX& file, const char* method, UInt32 line)
{
    return reportFileObjectError(error, action, "file", file, __FILE__, method, line);
}

#define ReportFileError(error, action)      sReport(error, action, *this, __func__, __LINE__)

SError sMakePlatformError(int32_t code)
{
    return makeError('NSEr', (UInt32) code);
}

// Both 0 when they cannot be read.
struct SDates {
    double mCreation = 0.0;
    double mModification = 0.0;
};

SError sGetDates(const CFileX& file, SDates& dates)
{
    std::string path;
    int32_t errorCode = 0;
    SError error = getFileObjectPath(file, path);
    if ((error == kNoError) && !Host::CWorkspace::getDates(path, &dates.mCreation, &dates.mModification, &errorCode))
        error = sMakePlatformError(errorCode);

    return error;
}

// The whole line at once, so that no character is cut: UTF-8 when it is valid, else ISO Latin 1 (old tables from
// other programs), which every byte sequence is.
CString sDecodeLine(const std::string& bytes)
{
    if (bytes.empty())
        return CString();
    const Host::CText* text = Host::CText::createWithBytes(bytes.data(), bytes.size(), Host::kTextEncodingUTF8);
    if (text == nullptr)
        text = Host::CText::createWithBytes(bytes.data(), bytes.size(), Host::kTextEncodingISOLatin1);
    CString line(text);
    text->release();

    return line;
}

bool sIsLineEnd(UInt8 byte)
{
    return (byte == 13) || (byte == 10);
}

// The toolbox file at the same path, for the queries both families answer alike.
CFile sGetToolboxFile(const std::string& path)
{
    return CFile(CFilesystemPath(CString(path.c_str())));
}

SError sReadFully(int descriptor, UInt8* buffer, UInt64 length)
{
    UInt64 count = 0;
    while (count < length) {
        ssize_t result = ::read(descriptor, buffer + count, (size_t) std::min<UInt64>(length - count, SSIZE_MAX));
        if (result < 0) {
            if (errno == EINTR)
                continue;
            return makePOSIXError(errno);
        }
        if (result == 0)
            return kEndOfDataError;
        count += (UInt64) result;
    }

    return kNoError;
}

// Bytes the buffer holds at the read position, as many as fit.
UInt64 sTakeBuffered(CFileInternalsX& internals, UInt8* buffer, UInt64 length)
{
    UInt64 position = internals.mReadPosition;
    UInt64 end = internals.mReadBufferStart + internals.mReadBufferCount;
    // An empty read may come with no buffer at all.
    if ((length == 0) || (position < internals.mReadBufferStart) || (position >= end))
        return 0;
    UInt64 count = std::min(length, end - position);
    std::memcpy(buffer, internals.mReadBuffer.get() + (position - internals.mReadBufferStart), (size_t) count);
    internals.mReadPosition += count;

    return count;
}

// The C library's read stream without its stream: positioned reads, so that seeking costs no system call, and
// requests of a buffer or more straight into the caller's memory. At the end the bytes read so far are delivered
// and the position stands behind them.
SError sReadBuffered(CFileInternalsX& internals, UInt8* buffer, UInt64 length)
{
    UInt64 count = sTakeBuffered(internals, buffer, length);
    while (count < length) {
        UInt64 wanted = length - count;
        bool isDirect = wanted >= kReadBufferSize;
        UInt64 asked = isDirect ? std::min<UInt64>(wanted, SSIZE_MAX) : ((internals.mReadPosition < kHeaderReadSize) ?
                std::max(wanted, kHeaderReadSize) : kReadBufferSize);
        // Grown only when needed: a header's buffer comes from the allocator's small blocks.
        if (!isDirect && (asked > internals.mReadBufferCapacity)) {
            internals.mReadBufferCapacity = (asked > kHeaderReadSize) ? kReadBufferSize : kHeaderReadSize;
            internals.mReadBuffer = std::make_unique_for_overwrite<UInt8[]>((size_t) internals.mReadBufferCapacity);
            internals.mReadBufferCount = 0;
        }
        ssize_t result = ::pread(internals.mDescriptor, isDirect ? buffer + count : internals.mReadBuffer.get(),
                (size_t) asked, (off_t) internals.mReadPosition);
        if (result < 0) {
            if (errno == EINTR)
                continue;
            return kFileXUnableToReadError;
        }
        if (result == 0)
            return kEndOfDataError;
        if (isDirect) {
            count += (UInt64) result;
            internals.mReadPosition += (UInt64) result;
        } else {
            internals.mReadBufferStart = internals.mReadPosition;
            internals.mReadBufferCount = (UInt64) result;
            count += sTakeBuffered(internals, buffer + count, wanted);
        }
    }

    return kNoError;
}

// A full disk shows as ENOSPC or as a write of nothing; either way the rest of the data must not vanish quietly.
SError sWriteFully(int descriptor, const UInt8* bytes, UInt64 length)
{
    UInt64 count = 0;
    while (count < length) {
        ssize_t result = ::write(descriptor, bytes + count, (size_t) std::min<UInt64>(length - count, SSIZE_MAX));
        if (result < 0) {
            if (errno == EINTR)
                continue;
            return makePOSIXError(errno);
        }
        if (result == 0)
            return kFileXUnableToWriteError;
        count += (UInt64) result;
    }

    return kNoError;
}

// The descriptor under the stream, after its buffered writes went out, or of a descriptor mode; -1 when the bytes
// cannot be reached through one.
int sGetFlushedDescriptor(CFileInternalsX& internals)
{
    if (internals.mStream != nullptr)
        return (std::fflush(internals.mStream) == 0) ? ::fileno(internals.mStream) : -1;

    return internals.mIsBufferedRead ? -1 : internals.mDescriptor;
}

// Bytes from one descriptor to another within the kernel, at the offsets given, up to length; the count copied.
// Stops early at the source's end, and where the kernel cannot copy between the two (across file systems, a file
// opened to append), which leaves the rest to the caller; any other failure is the error.
SError sCopyInKernel(int input, UInt64 from, int output, UInt64 to, UInt64 length, UInt64& copied, bool& atEnd)
{
    copied = 0;
    atEnd = false;
    while (copied < length) {
        loff_t inputOffset = (loff_t) (from + copied);
        loff_t outputOffset = (loff_t) (to + copied);
        ssize_t count = ::copy_file_range(input, &inputOffset, output, &outputOffset,
                                          (size_t) std::min<UInt64>(length - copied, 1ULL << 30), 0);
        if (count > 0) {
            copied += (UInt64) count;
            continue;
        }
        if (count == 0) {
            atEnd = true;
            return kNoError;
        }
        if (errno == EINTR)
            continue;
        bool isRefused = (errno == EXDEV) || (errno == EINVAL) || (errno == ENOSYS) || (errno == EOPNOTSUPP) ||
                         (errno == EBADF);
        return isRefused ? kNoError : makePOSIXError(errno);
    }

    return kNoError;
}

// The file's POSIX path, made once for the object and the copies made of it later.
SError sGetPath(const CFileX& file, CFileInternalsX& internals, const std::string*& path)
{
    path = &internals.mPath;

    return internals.mPath.empty() ? getFileObjectPath(file, internals.mPath) : kNoError;
}

} // namespace

const SUntitledFileX gUntitledFile;

SUntitledFileX::operator const CFileX&() const
{
    static const CFileX* sFile =
            new CFileX(*CFolderX::getTemporaryFolder(), CUUID().getString(), 0);
    return *sFile;
}

CFileX::CFileX(const CURLCFImplementation& url, UInt32 isProtected) :
        mInternals(new CFileInternalsX(url, isProtected != 0))
{
}

CFileX::CFileX(const CFolderX& folder, const CString& name, UInt32 isProtected) :
        mInternals(new CFileInternalsX(folder.getURL().getFilesystemURLByAppendingPathComponent(name, false),
                isProtected != 0))
{
}

CFileX::CFileX(const CURLCFImplementation& url, const std::string& path) :
        mInternals(new CFileInternalsX(url, false))
{
    mInternals->mPath = path;
}

CFileX::CFileX(const CFileX& other) : mInternals(new CFileInternalsX(other.mInternals->mURL,
        other.mInternals->mIsProtected))
{
    mInternals->mPath = other.mInternals->mPath;
}

CFileX::~CFileX()
{
    UInt32 mode = mInternals->mOpenMode;
    bool isOpenTemporary = isOpen() && ((mode == kOpenModeTemporaryReadWriteNew) ||
            (mode == kOpenModeTemporaryWrite) || (mode == kOpenModeTemporaryWriteNew) ||
            (mode == kOpenModeTemporaryReadWrite));
    close();
    if (isOpenTemporary)
        remove();
    delete mInternals;
}

CFileX& CFileX::operator=(const CFileX& other)
{
    if (isOpen()) {
        ReportFileError(kFileXIsOpenError, "copying file object");
        return *this;
    }
    mInternals->setURL(other.mInternals->mURL);
    mInternals->mPath = other.mInternals->mPath;

    return *this;
}

bool CFileX::operator==(const CFileX& other) const
{
    return mInternals->mURL == other.mInternals->mURL;
}

bool CFileX::isSameItemAs(const CFileX& other) const
{
    std::string path, otherPath;
    struct stat status, otherStatus;
    return (getFileObjectPath(*this, path) == kNoError) && (getFileObjectPath(other, otherPath) == kNoError) &&
           (::stat(path.c_str(), &status) == 0) && (::stat(otherPath.c_str(), &otherStatus) == 0) &&
           (status.st_dev == otherStatus.st_dev) && (status.st_ino == otherStatus.st_ino);
}

const CURLCFImplementation& CFileX::getURL() const
{
    return mInternals->mURL;
}

// What follows the path's last "/", as the location's last component is.
CString CFileX::getName() const
{
    const std::string* path = nullptr;
    if (mInternals->mIsProtected)
        return CString(kProtectedName);
    if (sGetPath(*this, *mInternals, path) != kNoError)
        return mInternals->mURL.getFilesystemLastPathComponent();
    size_t slash = path->rfind('/');
    size_t start = (slash == std::string::npos) ? 0 : slash + 1;

    return CString(path->data() + start, (SInt32) (path->size() - start), CString::kEncodingUTF8);
}

CString CFileX::getNameWithoutExtension() const
{
    return mInternals->mIsProtected ? CString(kProtectedName) :
            mInternals->mURL.getFilesystemLastPathComponentByDeletingPathExtension();
}

CFolderX CFileX::getParentFolder() const
{
    return CFolderX(mInternals->mURL.getFilesystemURLByDeletingLastPathComponent());
}

bool CFileX::doesExist() const
{
    const std::string* path = nullptr;

    return (sGetPath(*this, *mInternals, path) == kNoError) && (::access(path->c_str(), F_OK) == 0);
}

bool CFileX::isLocked() const
{
    std::string path;

    return (getFileObjectPath(*this, path) == kNoError) && sGetToolboxFile(path).isLocked();
}

bool CFileX::isVisible() const
{
    std::string path;
    struct stat status;

    return (getFileObjectPath(*this, path) == kNoError) && (::lstat(path.c_str(), &status) == 0) &&
            !mInternals->mURL.getFilesystemLastPathComponent().hasPrefix(CString::mPeriod);
}

bool CFileX::isAliasFile() const
{
    std::string path;

    return (getFileObjectPath(*this, path) == kNoError) && sGetToolboxFile(path).isAliasFile();
}

UInt16 CFileX::getPermissions() const
{
    std::string path;
    struct stat status;

    bool isKnown = (getFileObjectPath(*this, path) == kNoError) && (::stat(path.c_str(), &status) == 0);

    return isKnown ? (UInt16) status.st_mode : 0;
}

Float64 CFileX::getCreationDate() const
{
    SDates dates;
    SError error = sGetDates(*this, dates);
    if (error != kNoError)
        ReportFileError(error, "getting creation date of file");

    return dates.mCreation;
}

Float64 CFileX::getModificationDate() const
{
    SDates dates;
    SError error = sGetDates(*this, dates);
    if (error != kNoError)
        ReportFileError(error, "getting modification date of file");

    return dates.mModification;
}

CString CFileX::getFinderComment() const
{
    std::string path;

    return (getFileObjectPath(*this, path) == kNoError) ? sGetToolboxFile(path).getFinderComment() : CString::mEmpty;
}

SError CFileX::getStatus(SFileXStatus& status) const
{
    const std::string* path = nullptr;
    Host::CWorkspace::SItemStatus item;
    int32_t errorCode = 0;
    SError error = sGetPath(*this, *mInternals, path);
    if ((error == kNoError) && !Host::CWorkspace::getItemStatus(*path, item, &errorCode))
        error = sMakePlatformError(errorCode);
    if (error != kNoError)
        return error;
    status.mKind = (UInt32) item.mKind;
    status.mSize = item.mSize;
    status.mCreationDate = item.mCreationDate;
    status.mModificationDate = item.mModificationDate;

    return kNoError;
}

bool CFileX::isOpen() const
{
    return (mInternals->mStream != nullptr) || (mInternals->mDescriptor != -1);
}

UInt64 CFileX::getSize() const
{
    // An open file answers through its descriptor, with no path to resolve.
    int descriptor = (mInternals->mStream != nullptr) ? fileno(mInternals->mStream) : mInternals->mDescriptor;
    std::string path;
    struct stat status;
    SError error = (descriptor != -1) ? kNoError : getFileObjectPath(*this, path);
    if (error == kNoError)
        error = getPOSIXResult((descriptor != -1) ? ::fstat(descriptor, &status) : ::stat(path.c_str(), &status));
    if (error != kNoError) {
        ReportFileError(error, "getting size");
        return 0;
    }

    return (UInt64) status.st_size;
}

void CFileX::logDescription() const
{
    CLogServices::logMessage(CString("    File: ") + (mInternals->mIsProtected ?
            CString("File uses FSRef (PROTECTED FILE)") : mInternals->mURL.getFilesystemPath(0)));
}

SInt32 CFileX::compareByName(CFileX* file1, CFileX* file2, void* userData)
{
    (void) userData;
    SInt32 result = file1->getName().compareTo(file2->getName(), CString::kCompareDefault);

    return (result < 0) ? -1 : ((result > 0) ? 1 : 0);
}

SError CFileX::open(UInt32 mode)
{
    mInternals->mOpenMode = mode;
    mInternals->mLineReadSize = 0;
    const std::string* path = nullptr;
    SError error = sGetPath(*this, *mInternals, path);
    if (error != kNoError) {
        LogErrorCode(error, CString("opening"));
        return error;
    }

    const char* access = sGetStreamAccess(mode);
    if (access != nullptr) {
        if (mInternals->mDescriptor != -1)
            close();
        if (mInternals->mStream != nullptr) {
            // A stream opened for other access would fail the writes or append instead of rewriting.
            if (std::strcmp(mInternals->mStreamAccess, access) == 0)
                return setPos(kPositionFromStart, 0);
            close();
        }
        mInternals->mStream = std::fopen(path->c_str(), access);
        mInternals->mStreamAccess = access;
        if (mInternals->mStream == nullptr)
            error = makePOSIXError(errno);
        else if (size_t bufferSize = sGetStreamBufferSize(access); bufferSize > 0) {
            if (mInternals->mStreamBufferSize != bufferSize) {
                mInternals->mStreamBuffer = std::make_unique_for_overwrite<char[]>(bufferSize);
                mInternals->mStreamBufferSize = bufferSize;
            }
            std::setvbuf(mInternals->mStream, mInternals->mStreamBuffer.get(), _IOFBF, bufferSize);
        }
    } else {
        bool isBufferedRead = mode == kOpenModeRead;
        if ((mInternals->mStream != nullptr) ||
                ((mInternals->mDescriptor != -1) && (mInternals->mIsBufferedRead != isBufferedRead)))
            close();
        if (mInternals->mDescriptor != -1)
            return setPos(kPositionFromStart, 0);
        mInternals->mReadPosition = 0;
        mInternals->mReadBufferCount = 0;
        SDescriptorMode descriptorMode = sGetDescriptorMode(mode);
        int descriptor = ::open(path->c_str(), descriptorMode.mFlags | O_CLOEXEC, descriptorMode.mPermissions);
        if ((descriptor != -1) && descriptorMode.mIsLocked && (::flock(descriptor, LOCK_EX) != 0)) {
            error = makePOSIXError(errno);
            ::close(descriptor);
            descriptor = -1;
        } else if (descriptor == -1)
            error = makePOSIXError(errno);
        mInternals->mDescriptor = descriptor;
        mInternals->mIsBufferedRead = isBufferedRead && (descriptor != -1);
    }
    if (error != kNoError)
        LogErrorCode(error, CString("opening"));

    return error;
}

SError CFileX::close()
{
    SError error = kNoError;
    mInternals->mLineReadSize = 0;
    if (mInternals->mStream != nullptr) {
        // The last buffered bytes are written here; losing them must not read as success.
        if (std::fclose(mInternals->mStream) != 0)
            error = makePOSIXError(errno);
        mInternals->mStream = nullptr;
        mInternals->mStreamAccess = nullptr;
    }
    if (mInternals->mMappedAddress != nullptr) {
        ::munmap(const_cast<void*>(mInternals->mMappedAddress), (size_t) mInternals->mMappedLength);
        mInternals->mMappedAddress = nullptr;
        mInternals->mMappedLength = 0;
    }
    if (mInternals->mDescriptor != -1) {
        // A network folder may report a lost write only here. The descriptor is gone even when interrupted.
        if ((::close(mInternals->mDescriptor) != 0) && (errno != EINTR) && (error == kNoError))
            error = makePOSIXError(errno);
        mInternals->mDescriptor = -1;
        mInternals->mIsBufferedRead = false;
    }

    return (error != kNoError) ? ReportFileError(error, "closing") : kNoError;
}

SError CFileX::setPos(UInt32 origin, UInt64 offset)
{
    int whence = (origin == kPositionFromCurrent) ? SEEK_CUR : ((origin == kPositionFromEnd) ? SEEK_END : SEEK_SET);
    SError error = kFileXIsNotOpenError;
    if (mInternals->mStream != nullptr)
        error = getPOSIXResult(::fseeko(mInternals->mStream, (off_t) offset, whence));
    else if (mInternals->mIsBufferedRead) {
        // Offsets from the current position or the end may be negative, as for lseek.
        UInt64 base = (whence == SEEK_CUR) ? mInternals->mReadPosition : ((whence == SEEK_END) ? getSize() : 0);
        SInt64 position = (SInt64) (base + offset);
        error = (position < 0) ? makePOSIXError(EINVAL) : kNoError;
        if (error == kNoError)
            mInternals->mReadPosition = (UInt64) position;
    } else if (mInternals->mDescriptor != -1)
        error = (::lseek(mInternals->mDescriptor, (off_t) offset, whence) == -1) ? makePOSIXError(errno) : kNoError;

    return (error != kNoError) ? ReportFileError(error, "setting position") : kNoError;
}

UInt64 CFileX::getPos() const
{
    if (mInternals->mStream != nullptr)
        return (UInt64) ::ftello(mInternals->mStream);
    if (mInternals->mIsBufferedRead)
        return mInternals->mReadPosition;
    if (mInternals->mDescriptor == -1) {
        ReportFileError(kFileXIsNotOpenError, "getting position");
        return 0;
    }
    off_t position = ::lseek(mInternals->mDescriptor, 0, SEEK_CUR);
    if (position == -1) {
        ReportFileError(makePOSIXError(errno), "getting file position");
        return 0;
    }

    return (UInt64) position;
}

SError CFileX::readData(void* buffer, UInt64 length)
{
    SError error = kFileXIsNotOpenError;
    if (mInternals->mStream != nullptr) {
        size_t count = std::fread(buffer, 1, (size_t) length, mInternals->mStream);
        error = (count == length) ? kNoError :
                (std::feof(mInternals->mStream) ? kEndOfDataError : kFileXUnableToReadError);
    } else if (mInternals->mIsBufferedRead)
        error = sReadBuffered(*mInternals, static_cast<UInt8*>(buffer), length);
    else if (mInternals->mDescriptor != -1)
        // One read may deliver less than asked long before the end of the file.
        error = sReadFully(mInternals->mDescriptor, static_cast<UInt8*>(buffer), length);

    return ((error != kNoError) && (error != kEndOfDataError)) ? ReportFileError(error, "reading data") : error;
}

CData CFileX::readData(UInt64 length, SError* error)
{
    AssertFailUnless(length <= UINT32_MAX);
    CData data((UInt32) length);
    *error = readData(data.getMutableBytePtr(), length);
    if (*error == kNoError)
        return data;
    // Other errors were reported by the read itself.
    if (*error == kEndOfDataError)
        ReportFileError(*error, "reading data");

    return CData();
}

CString CFileX::readLine(SError* error)
{
    std::string line;
    UInt8 buffer[kLineChunkSize];
    bool hasTerminator = false;
    // Asked again only at the size last seen, not once a line: each answer is a system call, and a file that has
    // grown since is still read to its new end.
    UInt64 position = getPos();
    if (position >= mInternals->mLineReadSize)
        mInternals->mLineReadSize = getSize();
    UInt64 size = mInternals->mLineReadSize;
    while (!hasTerminator && (position < size)) {
        UInt64 count = std::min(size - position, kLineChunkSize);
        *error = readData(buffer, count);
        if (*error != kNoError)
            return CString::mEmpty;
        position += count;

        const UInt8* end = std::find_if(buffer, buffer + count, sIsLineEnd);
        UInt64 lineLength = (UInt64) (end - buffer);
        hasTerminator = lineLength < count;
        if (hasTerminator) {
            UInt64 runEnd = lineLength + 1;
            while ((runEnd < count) && sIsLineEnd(buffer[runEnd]))
                runEnd++;
            *error = setPos(kPositionFromCurrent, runEnd - count);
            if (*error != kNoError)
                return sDecodeLine(line);
        }
        line.append(reinterpret_cast<const char*>(buffer), lineLength);
    }
    // A NUL ends the line's text; the line itself still ends at its line end.
    line.resize(std::min(line.find('\0'), line.size()));
    *error = (line.empty() && !hasTerminator) ? kEndOfDataError : kNoError;

    return sDecodeLine(line);
}

SError CFileX::write(const void* bytes, UInt64 length)
{
    SError error = kFileXIsNotOpenError;
    if (mInternals->mStream != nullptr) {
        // A full disk or a lost network folder says so through errno; the stream's own failures leave it 0.
        errno = 0;
        bool isWhole = std::fwrite(bytes, 1, (size_t) length, mInternals->mStream) == length;
        error = isWhole ? kNoError : (errno != 0) ? makePOSIXError(errno) : kFileXUnableToWriteError;
    } else if (mInternals->mIsBufferedRead)
        // Read-only, as the read stream was.
        error = kFileXUnableToWriteError;
    else if (mInternals->mDescriptor != -1)
        error = sWriteFully(mInternals->mDescriptor, static_cast<const UInt8*>(bytes), length);

    return (error != kNoError) ? ReportFileError(error, "writing data") : kNoError;
}

SError CFileX::writeFrom(CFileX& source, UInt64 length)
{
    UInt64 from = source.getPos();
    UInt64 to = getPos();
    int input = sGetFlushedDescriptor(*source.mInternals);
    int output = sGetFlushedDescriptor(*mInternals);
    UInt64 copied = 0;
    bool atEnd = false;
    SError error = ((input != -1) && (output != -1)) ? sCopyInKernel(input, from, output, to, length, copied, atEnd)
                                                     : kNoError;
    if (error != kNoError)
        return ReportFileError(error, "copying data");
    // The streams read and write on from where the kernel left off.
    error = source.setPos(kPositionFromStart, from + copied);
    if (error == kNoError)
        error = setPos(kPositionFromStart, to + copied);
    if ((error == kNoError) && atEnd)
        return kEndOfDataError;

    constexpr UInt64 kPieceSize = 1 << 20;
    std::vector<UInt8> piece((size_t) std::min(kPieceSize, length - std::min(copied, length)));
    while ((error == kNoError) && (copied < length)) {
        UInt64 count = std::min<UInt64>(piece.size(), length - copied);
        error = source.readData(piece.data(), count);
        if (error == kNoError)
            error = write(piece.data(), count);
        copied += count;
    }
    return error;
}

SError CFileX::writeData(const CData& data)
{
    return write(data.getBytePtr(), data.getSize());
}

SError CFileX::writeString(const CString& text, UInt32 encoding)
{
    return writeData(text.getData(encoding, 0));
}

SError CFileX::setSize(UInt64 size)
{
    SError error = kFileXIsNotOpenError;
    mInternals->mLineReadSize = 0;
    if (mInternals->mStream != nullptr) {
        // Bytes still in the buffer would land after the cut when flushed later.
        error = getPOSIXResult(std::fflush(mInternals->mStream));
        if (error == kNoError)
            error = getPOSIXResult(::ftruncate(::fileno(mInternals->mStream), (off_t) size));
    } else if (mInternals->mDescriptor != -1)
        error = getPOSIXResult(::ftruncate(mInternals->mDescriptor, (off_t) size));

    return (error != kNoError) ? ReportFileError(error, "setting size") : kNoError;
}

const void* CFileX::map(UInt64 offset, UInt64 length, SError* error)
{
    // The read mode stays a stream to its callers: it maps nothing.
    if ((mInternals->mDescriptor == -1) || mInternals->mIsBufferedRead) {
        *error = ReportFileError(kFileXIsNotOpenError, "mapping data");
        return nullptr;
    }
    if (mInternals->mMappedAddress != nullptr) {
        ::munmap(const_cast<void*>(mInternals->mMappedAddress), (size_t) mInternals->mMappedLength);
        mInternals->mMappedAddress = nullptr;
    }
    // Pages past the end of the file cannot be read, so nothing beyond it is mapped.
    UInt64 size = getSize();
    mInternals->mMappedLength = (offset < size) ? std::min(size - offset, length) : 0;
    void* address = ::mmap(nullptr, (size_t) mInternals->mMappedLength, PROT_READ, MAP_PRIVATE,
            mInternals->mDescriptor, (off_t) offset);
    if (address == MAP_FAILED) {
        mInternals->mMappedLength = 0;
        *error = ReportFileError(makePOSIXError(errno), "mapping data");
        return nullptr;
    }
    mInternals->mMappedAddress = address;
    *error = kNoError;

    return address;
}

SError CFileX::remove()
{
    std::string path;
    SError error = getFileObjectPath(*this, path);
    if (error == kNoError)
        error = getPOSIXResult(::unlink(path.c_str()));

    return (error != kNoError) ? ReportFileError(error, "removing file") : kNoError;
}

SError CFileX::rename(const CString& newName)
{
    CURLCFImplementation newURL;
    SError error = renameFileObject(*this, newName, false, newURL);
    if (error != kNoError)
        return ReportFileError(error, "renaming file");
    mInternals->setURL(newURL);

    return kNoError;
}

SError CFileX::copyFrom(const CFileX& source)
{
    if (!source.doesExist())
        return sReport(kFileXDoesNotExistError, "checking source file", source, __func__, __LINE__);
    if (doesExist()) {
        SError error = remove();
        if (error != kNoError)
            return error;
    }
    std::string sourcePath, path;
    int32_t errorCode = 0;
    SError error = getFileObjectPath(source, sourcePath);
    if (error == kNoError)
        error = getFileObjectPath(*this, path);
    if ((error == kNoError) && !Host::CWorkspace::copyItem(sourcePath, path, &errorCode))
        error = sMakePlatformError(errorCode);
    if (error != kNoError)
        return ReportFileError(error, "copying file");

    CString comment = source.getFinderComment();
    if (!comment.isEmpty())
        setFinderComment(comment);

    return kNoError;
}

SError CFileX::replaceContentsWith(const CFileX& replacement)
{
    std::string path, replacementPath;
    int32_t errorCode = 0;
    SError error = getFileObjectPath(*this, path);
    if (error == kNoError)
        error = getFileObjectPath(replacement, replacementPath);
    if ((error == kNoError) && !Host::CWorkspace::replaceItem(path, replacementPath, &errorCode))
        error = sMakePlatformError(errorCode);

    return (error != kNoError) ? ReportFileError(error, "replacing contents of file") : kNoError;
}

SError CFileX::linkAs(const CFileX& link) const
{
    std::string path, linkPath;
    SError error = getFileObjectPath(*this, path);
    if (error == kNoError)
        error = getFileObjectPath(link, linkPath);
    if (error == kNoError)
        error = getPOSIXResult(::link(path.c_str(), linkPath.c_str()));

    return (error != kNoError) ? ReportFileError(error, "linking file") : kNoError;
}

SError CFileX::setLocked(bool locked)
{
    constexpr mode_t kWritePermissions = S_IWUSR | S_IWGRP | S_IWOTH;
    std::string path;
    struct stat status;
    SError error = getFileObjectPath(*this, path);
    if (error == kNoError)
        error = getPOSIXResult(::stat(path.c_str(), &status));
    if (error != kNoError)
        return ReportFileError(error, "getting flags when setting file locked");

    // Locked stands for no write permission, as for the toolbox files.
    mode_t mode = status.st_mode & 07777;
    mode = locked ? (mode & ~kWritePermissions) : (mode | S_IWUSR);
    error = getPOSIXResult(::chmod(path.c_str(), mode));

    return (error != kNoError) ? ReportFileError(error, "setting file locked") : kNoError;
}

SError CFileX::setPermissions(UInt16 mode)
{
    std::string path;
    SError error = getFileObjectPath(*this, path);
    if (error == kNoError)
        error = getPOSIXResult(::chmod(path.c_str(), (mode_t) mode));

    return (error != kNoError) ? ReportFileError(error, "setting permissions") : kNoError;
}

SError CFileX::setFinderComment(const CString& comment)
{
    std::string path;

    return (getFileObjectPath(*this, path) == kNoError) ? sGetToolboxFile(path).setFinderComment(comment) :
            kParameterError;
}

SError CFileX::revealInFinder()
{
    // By the file's own bytes, as its other calls use them: a path that is no valid text is still the file's.
    const std::string* path = nullptr;
    if (sGetPath(*this, *mInternals, path) == kNoError)
        Host::CWorkspace::revealItem(*path);

    return kNoError;
}

SError CFileX::openFilesWithApp(const TPtrArray<CFileX*>& files, const CFolderX& application)
{
    std::vector<std::string> paths;
    SError error = kNoError;
    for (CFileX* file : files) {
        std::string path;
        if (error == kNoError)
            error = getFileObjectPath(*file, path);
        paths.push_back(path);
    }
    int32_t errorCode = 0;
    if (application.getURL().getCFURLRef() == nullptr)
        error = kURLHasNoURLError;
    if ((error == kNoError) && !Host::CWorkspace::openItemsWithApplication(paths,
            application.getPath().getCString().getBytes(), &errorCode))
        error = sMakePlatformError(errorCode);

    return (error != kNoError) ? reportFileObjectError(error, "opening files with app", "folder", application,
            __FILE__, __func__, __LINE__) : kNoError;
}

SError CFileX::moveFilesToTrash(const TPtrArray<CFileX*>& files, TPtrArray<CFileX*>* failed)
{
    SError result = kNoError;
    for (CFileX* file : files) {
        std::string path;
        int32_t errorCode = 0;
        SError error = getFileObjectPath(*file, path);
        if ((error == kNoError) && !Host::CWorkspace::trashItem(path, nullptr, &errorCode))
            error = sMakePlatformError(errorCode);
        if (error == kNoError)
            continue;
        result = sReport(error, "moving file to trash", *file, __func__, __LINE__);
        if (failed != nullptr)
            failed->add(file);
    }

    return result;
}

void CFileX::registerErrorMessages()
{
    // The same texts as the toolbox files and folders.
    CFile::registerErrorMessages();
    CFolder::registerErrorMessages();
}
