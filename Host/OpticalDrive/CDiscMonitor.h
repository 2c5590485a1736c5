// Follows the discs in the optical drives, and the CUE/BIN images that tests insert in their place: a thread asks
// every drive for its status once a second (a status request, which does not spin the disc up) and keeps one
// volume per disc. A volume's name is the disc's CD-TEXT title, with control characters and bytes that are not
// UTF-8 written as "_", else "Audio CD"; every disc carries the audio-CD file-system ID. The procedure runs on the
// polling thread (or on the caller's for pollNow) with kind 1 for a new volume and 2 for one that went.

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Host {

struct CDiscMonitorInternals;

class CDiscMonitor {
public:
    static constexpr uint16_t kAudioCDFileSystemID = 0x4A48;
    enum { kInserted = 1, kRemoved = 2 };
    using Proc = void (*)(int kind, int16_t reference, void* userData);

    struct SVolume {
        int16_t mReference;
        std::string mName;
        uint16_t mFileSystemID;
        std::string mDrivePath;
    };

    // Starts polling.
    CDiscMonitor(Proc proc, void* userData);
    // Stops and waits for the thread.
    ~CDiscMonitor();
    CDiscMonitor(const CDiscMonitor&) = delete;
    CDiscMonitor& operator=(const CDiscMonitor&) = delete;

    static std::vector<SVolume> getVolumes();
    static bool getVolume(int16_t reference, SVolume& volume);
    // Ejects the volume's disc; an image leaves its drive. The volume goes at the next poll. 0 or an errno value;
    // ENOENT when there is no such volume.
    static int ejectVolume(int16_t reference);

    // Test hooks: an image enters or leaves the stand-in drive; a poll at once on the caller's thread.
    static void insertImage(const std::string& cuePath);
    static void removeImage(const std::string& cuePath);
    static void pollNow();

    // "Audio CD" for an empty title; otherwise the title up to its first NUL with control characters and bytes
    // that are not UTF-8 as "_".
    static std::string makeVolumeName(const std::string& title);

private:
    CDiscMonitorInternals* mInternals;
};

} // namespace Host
