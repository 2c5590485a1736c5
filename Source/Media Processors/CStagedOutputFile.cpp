#include "CStagedOutputFile.h"

#include "CArray.h"
#include "CFolderX.h"
#include "CResourceFork.h"
#include "CString.h"
#include "CUUID.h"

#include <fcntl.h>
#include <mutex>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const CString kPrefix(".sonarium-");
const CString kSuffix(".part");
constexpr UInt32 kCreateAttempts = 4;

std::string sPathOf(const CFileX& file)
{
    return file.getURL().getFilesystemPath(0).getCString().getBytes();
}

// Held by the run that writes the file: a lock that no one holds marks a file whose run is gone.
int sOpenLocked(const std::string& path, int flags)
{
    int descriptor = ::open(path.c_str(), flags | O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
    if ((descriptor != -1) && (::flock(descriptor, LOCK_EX | LOCK_NB) != 0)) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

void sRemoveQuietly(const std::string& path)
{
    (void) ::unlink(path.c_str());
}

void sRemoveStale(const CFolderX& folder)
{
    TPtrArray<CFileX*> files(true);
    if (folder.getContents(nullptr, &files) != kNoError)
        return;
    const CString companionPrefix("._");
    for (const CFileX* file : files) {
        CString name = file->getName();
        std::string path = sPathOf(*file);
        if (CStagedOutputFile::isStagedFileName(name)) {
            int descriptor = sOpenLocked(path, 0);
            if (descriptor == -1)
                continue;
            sRemoveQuietly(path);
            sRemoveQuietly(Host::CResourceFork::getCompanionPath(path));
            ::close(descriptor);
        } else if (name.hasPrefix(companionPrefix) &&
                   CStagedOutputFile::isStagedFileName(name.getSubString(companionPrefix.getLength()))) {
            // A companion takes its final name before its file does, so one without its file is left over.
            if (!CFileX(folder, name.getSubString(companionPrefix.getLength()), 0).doesExist())
                sRemoveQuietly(path);
        }
    }
}

// Once per folder and process: a folder of many outputs is not listed again for each. A forked child is a process
// of its own, with the folders still to clean.
void sRemoveStaleOnce(const CFolderX& folder)
{
    static std::mutex sLock;
    static std::set<std::string> sCleanedPaths;
    static pid_t sProcess = 0;
    {
        std::lock_guard<std::mutex> guard(sLock);
        if (sProcess != ::getpid()) {
            sCleanedPaths.clear();
            sProcess = ::getpid();
        }
        if (!sCleanedPaths.insert(folder.getPath().getCString().getBytes()).second)
            return;
    }
    sRemoveStale(folder);
}

} // namespace

struct CStagedOutputFileInternals {
    CFileX mFile = gUntitledFile;
    int mLockDescriptor = -1;
};

CStagedOutputFile::CStagedOutputFile() : mInternals(new CStagedOutputFileInternals)
{
}

CStagedOutputFile::~CStagedOutputFile()
{
    discard();
    delete mInternals;
}

bool CStagedOutputFile::isStagedFileName(const CString& name)
{
    return name.hasPrefix(kPrefix) && name.hasSuffix(kSuffix);
}

SError CStagedOutputFile::create(const CFolderX& folder)
{
    discard();
    sRemoveStaleOnce(folder);
    SError error = kNoError;
    for (UInt32 attempt = 0; attempt < kCreateAttempts; attempt++) {
        CFileX file(folder, kPrefix + CUUID().getString() + kSuffix, 0);
        std::string path = sPathOf(file);
        // The writer's permissions, as the umask gives them; the name is new and never a link.
        int descriptor = sOpenLocked(path, O_CREAT | O_EXCL);
        struct stat status;
        if ((descriptor != -1) && (::fstat(descriptor, &status) == 0) && (status.st_nlink > 0)) {
            mInternals->mFile = file;
            mInternals->mLockDescriptor = descriptor;
            return kNoError;
        }
        // Taken for stale and removed between the creation and the lock: another name.
        error = (descriptor == -1) ? makePOSIXError(errno) : makePOSIXError(ENOENT);
        if (descriptor != -1)
            ::close(descriptor);
        if ((error != makePOSIXError(EEXIST)) && (error != makePOSIXError(ENOENT)) &&
                (error != makePOSIXError(EWOULDBLOCK)))
            return error;
    }
    return error;
}

const CFileX& CStagedOutputFile::getFile() const
{
    return mInternals->mFile;
}

SError CStagedOutputFile::complete(const CFileX& finalFile)
{
    std::string companion = Host::CResourceFork::getCompanionPath(sPathOf(mInternals->mFile));
    struct stat status;
    if (::lstat(companion.c_str(), &status) == 0) {
        CFileX stagedCompanion(CURLCFImplementation(CString(companion.c_str()), false, 0), 0);
        CFileX finalCompanion(CURLCFImplementation(
                CString(Host::CResourceFork::getCompanionPath(sPathOf(finalFile)).c_str()), false, 0), 0);
        if (SError error = finalCompanion.replaceContentsWith(stagedCompanion); error != kNoError)
            return error;
    }
    if (SError error = CFileX(finalFile).replaceContentsWith(mInternals->mFile); error != kNoError)
        return error;
    ::close(mInternals->mLockDescriptor);
    mInternals->mLockDescriptor = -1;

    return kNoError;
}

void CStagedOutputFile::discard()
{
    if (mInternals->mLockDescriptor == -1)
        return;
    std::string path = sPathOf(mInternals->mFile);
    sRemoveQuietly(path);
    sRemoveQuietly(Host::CResourceFork::getCompanionPath(path));
    ::close(mInternals->mLockDescriptor);
    mInternals->mLockDescriptor = -1;
}
