#include "CMappedScratchFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace Host {

CMappedScratchFile::CMappedScratchFile(std::string folderPath) : mFolderPath(std::move(folderPath)) {}

CMappedScratchFile::~CMappedScratchFile()
{
    for (const char* region : mRegions)
        ::munmap(const_cast<char*>(region), kRegionBytes);
    if (mDescriptor >= 0)
        ::close(mDescriptor);
}

const void* CMappedScratchFile::append(const void* bytes, size_t size)
{
    if ((mDescriptor < 0) && !mHasFailed) {
        std::string path = mFolderPath + "/.scratch-XXXXXX";
        mDescriptor = ::mkostemp(path.data(), O_CLOEXEC);
        if (mDescriptor >= 0)
            ::unlink(path.c_str());
        mHasFailed = mDescriptor < 0;
    }
    if ((mDescriptor < 0) || (size == 0) || (size > kRegionBytes))
        return nullptr;

    // Each append starts a page, so that the kernel copies whole pages without reading any back; bytes that would
    // straddle two regions start the next one. Gaps stay holes.
    static const size_t sPageSize = (size_t) ::sysconf(_SC_PAGESIZE);
    size_t offset = (mFileSize + sPageSize - 1) / sPageSize * sPageSize;
    if ((offset % kRegionBytes) + size > kRegionBytes)
        offset = (offset / kRegionBytes + 1) * kRegionBytes;
    size_t region = offset / kRegionBytes;
    while (mRegions.size() <= region) {
        // A region may reach past the end of the file: only what has been written is ever read.
        void* mapped = ::mmap(nullptr, kRegionBytes, PROT_READ, MAP_SHARED, mDescriptor,
                              (off_t) (mRegions.size() * kRegionBytes));
        if (mapped == MAP_FAILED)
            return nullptr;
        mRegions.push_back(static_cast<const char*>(mapped));
    }
    for (size_t done = 0; done < size; ) {
        ssize_t written = ::pwrite(mDescriptor, static_cast<const char*>(bytes) + done, size - done,
                                   (off_t) (offset + done));
        if ((written < 0) && (errno == EINTR))
            continue;
        if (written <= 0) {
            // Whatever part of them was written goes again.
            (void) ::ftruncate(mDescriptor, (off_t) mFileSize);
            return nullptr;
        }
        done += (size_t) written;
    }
    mFileSize = offset + size;

    return mRegions[region] + (offset % kRegionBytes);
}

}
