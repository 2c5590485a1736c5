// Resource forks on filesystems that have none: the fork of a file lives in the AppleDouble companion "._" + its
// name in the same folder, the form the original platform itself writes on foreign volumes. A companion starts
// with the magic 0x00051607, the version 0x00020000, 16 filler bytes and a UInt16 entry count, then 12-byte
// big-endian descriptors (entry ID, offset, length); entry 2 is the resource fork, entry 9 the Finder info.
//
// Results are 0, an errno value, or kErrorDamaged for a companion whose bytes do not hold together. A missing
// companion, or one without entry 2, holds an empty fork. Replacing a fork never loses the old one: the new
// companion is written whole to a new file beside it and renamed over it, keeping the other entries.

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Host {

class CResourceFork {
public:
    enum : int32_t { kErrorDamaged = -1 };

    struct SEntry {
        uint32_t mID;
        std::vector<uint8_t> mBytes;
    };

    static std::string getCompanionPath(const std::string& path);

    static int32_t read(const std::string& path, std::vector<uint8_t>& fork);
    static int32_t replace(const std::string& path, const std::vector<uint8_t>& fork);
    // 0 without a fork.
    static int32_t getSize(const std::string& path, uint64_t& size);
    // No companion is no error.
    static int32_t remove(const std::string& path);

    // The companion's entries in file order; false when the bytes are not a whole AppleDouble file.
    static bool parseAppleDouble(const std::vector<uint8_t>& bytes, std::vector<SEntry>& entries);
    static std::vector<uint8_t> makeAppleDouble(const std::vector<SEntry>& entries);
};

}
