// A file that only grows, written by appending and read in place through mappings of it: records kept for a long
// time and read now and then, whose pages the kernel may then write out and drop under pressure and read back
// when touched, as it does a file's own pages (memory of the heap would stay resident). Appending copies the bytes
// into the file as a write does, so a record is built elsewhere and appended once it is final.
//
// The file is made owner-only in the given folder and unlinked at once, so that it goes with its descriptor
// however the process ends. No locks: one caller thread at a time.

#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Host {

class CMappedScratchFile {
public:
    // Bytes appended at once lie within one mapped region of this size.
    static constexpr size_t kRegionBytes = 32 << 20;

    // Nothing is made before the first append.
    explicit CMappedScratchFile(std::string folderPath);
    CMappedScratchFile(const CMappedScratchFile&) = delete;
    CMappedScratchFile& operator=(const CMappedScratchFile&) = delete;
    ~CMappedScratchFile();

    // Where the bytes, appended, can be read from now on until this object goes; null when they are more than a
    // region or the file cannot be made, written or mapped (a file that could not be made is not tried again).
    const void* append(const void* bytes, size_t size);

private:
    std::string mFolderPath;
    int mDescriptor = -1;
    bool mHasFailed = false;
    size_t mFileSize = 0;
    // Region i maps the file from i x kRegionBytes on.
    std::vector<const char*> mRegions;
};

}
