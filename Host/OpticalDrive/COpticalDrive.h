// One optical drive holding an audio CD: a device node read through libcdio, or a CUE/BIN image that stands in
// for one. Sectors are counted from the start of the program area; audio comes as the disc stores it (16-bit
// little-endian stereo, 2352 bytes a sector). Audio reads may come from several threads at once; everything else
// is called from one thread at a time.

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Host {

struct COpticalDriveInternals;

class COpticalDrive {
public:
    static constexpr uint32_t kSectorBytes = 2352;
    static constexpr uint32_t kQBytes = 16;
    static constexpr uint32_t kSectorWithQBytes = kSectorBytes + kQBytes;
    static constexpr uint32_t kTOCBytes = 2048;

    // A path ending in ".cue" (any case) is an image; anything else a device node. Null when it does not open.
    static std::unique_ptr<COpticalDrive> open(const std::string& path);
    ~COpticalDrive();
    COpticalDrive(const COpticalDrive&) = delete;
    COpticalDrive& operator=(const COpticalDrive&) = delete;

    bool isImage() const;
    // A drive, or an image while paranoia is forced: reads go through paranoia.
    bool readsThroughParanoia() const;
    // The full table of contents of session 1 (the READ TOC format 2 answer, MSF addresses): the 2-byte
    // big-endian length, first and last session, then the 11-byte descriptors A0, A1, A2 and one per track.
    // Empty on failure.
    std::vector<uint8_t> readFullTOC() const;
    // CD-DA sectors into dest (count × 2352 bytes). A drive reads through paranoia in full mode, and a sector it
    // would skip fails the read; an image reads its file as it is unless full paranoia is forced. Answers 0 or
    // an errno value.
    int readAudioSectors(uint32_t sector, uint32_t count, uint8_t* dest);
    // Sectors with their formatted 16-byte subchannel Q after each (count × 2368 bytes). An image makes its Q from
    // the cue sheet: index 0 in a track's pregap, 1 from its start, 2 and up from the sheet's INDEX lines; its
    // audio reads plainly, as a drive's READ CD does, even when paranoia is forced.
    int readSectorsWithQ(uint32_t sector, uint32_t count, uint8_t* dest);
    // The disc's CD-TEXT title bytes as stored; false when the disc has none.
    bool getCDTextTitle(std::string& title) const;
    // Ejects a drive's disc (an image has nothing to eject). Answers 0 or an errno value.
    int eject();

    // Images only, every one in the process (a drive opened by whoever): read through full paranoia as a drive
    // does, for tests and benchmarks.
    static void setForcesParanoia(bool forces);
    // Test hook: the Q of this sector, on every image, reads with a wrong index number (-1: none).
    static void setDamagedQSector(int64_t sector);

private:
    COpticalDrive();
    COpticalDriveInternals* mInternals;
};

} // namespace Host
