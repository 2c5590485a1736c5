/*
 * Stores a file's resource fork in an AppleDouble companion file beside it. Reading loads the
 * whole companion, splits it into entries and picks out the fork; replacing does the same, swaps
 * the fork's entry and writes a complete new file that is renamed over the old one. A companion
 * that does not exist counts as an empty fork, not as an error. Results are 0, an errno value or
 * the code for a damaged companion.
 */
#include "CResourceFork.h"

#include "ByteLayout.h"
#include "CPOSIXDescriptor.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Host {

namespace {

constexpr uint32_t kMagic = 0x00051607;
constexpr uint32_t kVersion = 0x00020000;
// Magic (4), version (4), filler (16) and entry count (2).
constexpr size_t kHeaderSize = 26;
// Entry ID, offset from the start of the file and length, 4 bytes each.
constexpr size_t kDescriptorSize = 12;
constexpr uint32_t kResourceForkID = 2;
constexpr uint32_t kFinderInfoID = 9;
constexpr size_t kFinderInfoSize = 32;

// The whole companion, or an empty one when there is none.
int32_t sReadFile(const std::string& path, std::vector<uint8_t>& bytes, bool& exists)
{
    bytes.clear();
    int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    exists = descriptor >= 0;
    if (descriptor < 0)
        return (errno == ENOENT) ? 0 : errno;
    uint8_t buffer[65536];
    ssize_t count = 0;
    while ((count = ::read(descriptor, buffer, sizeof(buffer))) > 0)
        bytes.insert(bytes.end(), buffer, buffer + count);
    // errno is taken before close(), which may change it.
    int32_t error = (count < 0) ? errno : 0;
    close(descriptor);
    return error;
}

// Without a companion the result is 0 and entries is left as it was, so callers pass an empty list
// and look at exists.
int32_t sReadEntries(const std::string& companion, std::vector<CResourceFork::SEntry>& entries, bool& exists)
{
    std::vector<uint8_t> bytes;
    int32_t error = sReadFile(companion, bytes, exists);
    if ((error != 0) || !exists)
        return error;
    return CResourceFork::parseAppleDouble(bytes, entries) ? 0 : CResourceFork::kErrorDamaged;
}

// A new file of its own beside the companion, never one that exists.
int sCreateSibling(const std::string& companion, std::string& siblingPath)
{
    // The process ID separates processes and the counter separates calls within one. A name left
    // over from earlier fails with EEXIST, and the loop tries the next number.
    static std::atomic<uint32_t> sCounter{0};
    for (;;) {
        siblingPath = companion + ".new-" + std::to_string(getpid()) + "-" + std::to_string(sCounter++);
        int descriptor = open(siblingPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if ((descriptor >= 0) || (errno != EEXIST))
            return descriptor;
    }
}

}

// "/a/b.txt" gives "/a/._b.txt", and "b.txt" gives "._b.txt".
std::string CResourceFork::getCompanionPath(const std::string& path)
{
    size_t slash = path.rfind('/');
    size_t nameStart = (slash == std::string::npos) ? 0 : slash + 1;
    return path.substr(0, nameStart) + "._" + path.substr(nameStart);
}

// All or nothing: on false, entries is empty. Each entry gets its own copy of its bytes, and
// entries with the same ID are all kept, in file order.
bool CResourceFork::parseAppleDouble(const std::vector<uint8_t>& bytes, std::vector<SEntry>& entries)
{
    entries.clear();
    if ((bytes.size() < kHeaderSize) || (getBigEndian32(bytes.data()) != kMagic) ||
            (getBigEndian32(bytes.data() + 4) != kVersion))
        return false;
    size_t count = getBigEndian16(bytes.data() + 24);
    if (kHeaderSize + (count * kDescriptorSize) > bytes.size())
        return false;
    for (size_t index = 0; index < count; index++) {
        const uint8_t* descriptor = bytes.data() + kHeaderSize + (index * kDescriptorSize);
        // Held in 64 bits so that the sum below cannot wrap: in 32 bits, 0xFFFFFFFF + 2 would be 1
        // and pass the test.
        uint64_t offset = getBigEndian32(descriptor + 4);
        uint64_t length = getBigEndian32(descriptor + 8);
        if (offset + length > bytes.size()) {
            entries.clear();
            return false;
        }
        entries.push_back({getBigEndian32(descriptor), std::vector<uint8_t>(bytes.begin() + (ptrdiff_t) offset,
                                                                     bytes.begin() + (ptrdiff_t) (offset + length))});
    }
    return true;
}

std::vector<uint8_t> CResourceFork::makeAppleDouble(const std::vector<SEntry>& entries)
{
    SPayloadBuilder bytes(EByteOrder::kBigEndian);
    bytes.u32(kMagic).u32(kVersion).zeros(16).u16((uint16_t) entries.size());
    // The first entry's bytes start right after the descriptors. Two entries of 32 and 100 bytes
    // start at 26 + 24 = 50 and at 82, and the file ends at 182. The second loop must write in the
    // same order as the first.
    uint32_t offset = (uint32_t) (kHeaderSize + (entries.size() * kDescriptorSize));
    for (const SEntry& entry : entries) {
        bytes.u32(entry.mID).u32(offset).u32((uint32_t) entry.mBytes.size());
        offset += (uint32_t) entry.mBytes.size();
    }
    for (const SEntry& entry : entries)
        bytes.bytes(entry.mBytes.data(), entry.mBytes.size());
    // A member of a local is not moved on return by itself; without std::move the bytes would be
    // copied.
    return std::move(bytes.mBytes);
}

int32_t CResourceFork::read(const std::string& path, std::vector<uint8_t>& fork)
{
    fork.clear();
    std::vector<SEntry> entries;
    bool exists = false;
    int32_t error = sReadEntries(getCompanionPath(path), entries, exists);
    if (error != 0)
        return error;
    // The first entry with the fork's ID wins; with none, fork stays empty and the result is still
    // 0.
    for (SEntry& entry : entries)
        if (entry.mID == kResourceForkID) {
            fork.swap(entry.mBytes);
            break;
        }
    return 0;
}

// Reads the whole companion to learn the size; on an error the size is 0.
int32_t CResourceFork::getSize(const std::string& path, uint64_t& size)
{
    std::vector<uint8_t> fork;
    int32_t error = read(path, fork);
    size = fork.size();
    return error;
}

int32_t CResourceFork::replace(const std::string& path, const std::vector<uint8_t>& fork)
{
    std::string companion = getCompanionPath(path);
    std::vector<SEntry> entries;
    bool exists = false;
    // A damaged companion has nothing to keep.
    if (sReadEntries(companion, entries, exists) != 0)
        entries.clear();
    std::vector<SEntry> kept;
    // Drops every entry with the fork's ID, so exactly one remains after the new one is added.
    for (SEntry& entry : entries)
        if (entry.mID != kResourceForkID)
            kept.push_back(std::move(entry));
    if (kept.empty())
        kept.push_back({kFinderInfoID, std::vector<uint8_t>(kFinderInfoSize, 0)});
    // The fork goes last, where it may grow without moving the others.
    kept.push_back({kResourceForkID, fork});

    std::string siblingPath;
    errno = 0;
    int descriptor = sCreateSibling(companion, siblingPath);
    if (descriptor < 0)
        return errno;
    struct stat status;
    // The rename puts a new file in place of the old, so the old permissions are carried over
    // here.
    if (exists && (stat(companion.c_str(), &status) == 0))
        fchmod(descriptor, status.st_mode & 07777);
    std::vector<uint8_t> bytes = makeAppleDouble(kept);
    // The data is synced before the rename, so the companion's name does not come to stand for
    // contents still unwritten.
    bool isWritten = CPOSIXDescriptor::writeAll(descriptor, bytes.data(), bytes.size()) && (fsync(descriptor) == 0);
    // EIO stands in when a failed write left errno at 0, which would otherwise read as success.
    int32_t error = isWritten ? 0 : ((errno != 0) ? errno : EIO);
    if ((close(descriptor) != 0) && (error == 0))
        error = errno;
    // The sibling is in the same directory, so the rename replaces the companion in one step:
    // whoever opens it gets the old file or the new one.
    if ((error == 0) && (rename(siblingPath.c_str(), companion.c_str()) != 0))
        error = errno;
    if (error != 0)
        unlink(siblingPath.c_str());
    return error;
}

// Deletes the whole companion, other entries included; one that is already absent counts as
// success.
int32_t CResourceFork::remove(const std::string& path)
{
    return ((unlink(getCompanionPath(path).c_str()) == 0) || (errno == ENOENT)) ? 0 : errno;
}

}
