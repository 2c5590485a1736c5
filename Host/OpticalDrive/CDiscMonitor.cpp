/*
 * Keeps one process-wide list of volumes in step with the discs and images present, and tells
 * every registered monitor what changed. Each monitor runs a thread that polls about once a
 * second; all of them, and direct polls, share the same state, so a change found by one poll is
 * reported to all monitors registered at that moment. A poll gathers the present paths, drops
 * volumes whose path is gone, adds volumes for new paths, and calls the procedures last. Ejecting
 * or removing an image only alters what the next poll will find.
 */
#include "CDiscMonitor.h"

#include "CLibcdioLog.h"
#include "COpticalDrive.h"

#include <cdio/cdio.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace Host {

namespace {

struct SMonitor {
    CDiscMonitor::Proc mProc;
    void* mUserData;
    // The registering monitor's internals, used only as an identity, so that two monitors with the
    // same procedure and user data can be told apart.
    const void* mOwner;
};

struct SState {
    // Guards the fields below. It is held briefly, not while a drive is read or a procedure runs;
    // where both are needed, mPollMutex is taken first.
    std::mutex mMutex;
    // Serialises whole polls, so that two of them never report the same change twice.
    std::mutex mPollMutex;
    std::set<std::string> mImages;
    std::vector<CDiscMonitor::SVolume> mVolumes;
    std::vector<SMonitor> mMonitors;
    int16_t mNextReference = -100;
};

SState& sState()
{
    // Allocated once and not freed, so the state outlives static destruction for a thread that is
    // still polling at exit.
    static SState* state = new SState;
    return *state;
}

// The length of the UTF-8 sequence at text[i], or 0 when it is not a valid one.
size_t sUTF8Length(const std::string& text, size_t i)
{
    // Positions past the end read as 0, which is no continuation byte, so a sequence cut off by
    // the end of the text fails the check below.
    auto byte = [&](size_t at) { return (at < text.size()) ? (unsigned char) text[at] : 0u; };
    unsigned char lead = byte(i);
    size_t length = (lead < 0x80) ? 1 : ((lead >> 5) == 6) ? 2 : ((lead >> 4) == 14) ? 3 : ((lead >> 3) == 30) ? 4 : 0;
    // Leads 0xC0 and 0xC1 could only start overlong forms, and those above 0xF4 lie beyond
    // U+10FFFF.
    if ((length == 0) || ((length == 2) && (lead < 0xC2)) || (lead > 0xF4))
        return 0;
    for (size_t k = 1; k < length; k++)
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    unsigned char second = byte(i + 1);
    // The second byte rules out overlong forms (after 0xE0 and 0xF0), surrogates (after 0xED) and
    // values past U+10FFFF (after 0xF4).
    if (((lead == 0xE0) && (second < 0xA0)) || ((lead == 0xED) && (second >= 0xA0)) ||
            ((lead == 0xF0) && (second < 0x90)) || ((lead == 0xF4) && (second >= 0x90)))
        return 0;
    return length;
}

// The device nodes whose drive holds a disc.
std::vector<std::string> sDevicesWithDiscs()
{
    std::vector<std::string> found;
    char** devices = nullptr;
    {
        std::unique_lock<std::mutex> logLock = CLibcdioLog::lock();
        devices = cdio_get_devices(DRIVER_DEVICE);
    }
    for (char** device = devices; (device != nullptr) && (*device != nullptr); device++) {
        // O_NONBLOCK lets the open succeed on a drive that has no disc.
        int descriptor = ::open(*device, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (descriptor == -1)
            continue;
        // An empty drive, an open tray, a drive not yet ready and a failed request all count as no
        // disc.
        if (::ioctl(descriptor, CDROM_DRIVE_STATUS, CDSL_CURRENT) == CDS_DISC_OK)
            found.emplace_back(*device);
        ::close(descriptor);
    }
    cdio_free_device_list(devices);
    return found;
}

// A drive that does not open, or a disc without a title, still yields a name, the default one.
std::string sReadVolumeName(const std::string& path)
{
    std::unique_ptr<COpticalDrive> drive = COpticalDrive::open(path);
    std::string title;
    if ((drive == nullptr) || !drive->getCDTextTitle(title))
        title.clear();
    return CDiscMonitor::makeVolumeName(title);
}

// Removals are gathered before insertions and reported in that order. The procedures run with
// mPollMutex held, so they must not start a poll themselves, but mMutex is free and they may look
// volumes up.
void sPoll()
{
    SState& state = sState();
    std::lock_guard<std::mutex> pollLock(state.mPollMutex);
    std::vector<std::string> present = sDevicesWithDiscs();
    {
        std::lock_guard<std::mutex> lock(state.mMutex);
        present.insert(present.end(), state.mImages.begin(), state.mImages.end());
    }

    std::vector<std::pair<int, int16_t>> changes;
    std::vector<SMonitor> monitors;
    {
        std::lock_guard<std::mutex> lock(state.mMutex);
        for (auto volume = state.mVolumes.begin(); volume != state.mVolumes.end();)
            if (std::find(present.begin(), present.end(), volume->mDrivePath) == present.end()) {
                changes.emplace_back(CDiscMonitor::kRemoved, volume->mReference);
                volume = state.mVolumes.erase(volume);
            } else
                ++volume;
        monitors = state.mMonitors;
    }
    for (const std::string& path : present) {
        bool known;
        {
            std::lock_guard<std::mutex> lock(state.mMutex);
            known = std::any_of(state.mVolumes.begin(), state.mVolumes.end(),
                    [&](const CDiscMonitor::SVolume& volume) { return volume.mDrivePath == path; });
        }
        if (known)
            continue;
        // Opening the drive can take long, so mMutex is not held here. mPollMutex keeps another
        // poll from adding the same path in the meantime.
        std::string name = sReadVolumeName(path);
        std::lock_guard<std::mutex> lock(state.mMutex);
        int16_t reference = state.mNextReference--;
        // References run from -100 down to -32768. The decrement after that wraps to 32767, which
        // is above -100 and restarts the count.
        if (state.mNextReference > -100)
            state.mNextReference = -100;
        state.mVolumes.push_back(CDiscMonitor::SVolume{reference, name, CDiscMonitor::kAudioCDFileSystemID, path});
        changes.emplace_back(CDiscMonitor::kInserted, reference);
    }
    for (const auto& [kind, reference] : changes)
        for (const SMonitor& monitor : monitors)
            monitor.mProc(kind, reference, monitor.mUserData);
}

} // namespace

struct CDiscMonitorInternals {
    std::mutex mMutex;
    std::condition_variable mCondition;
    bool mStopping = false;
    std::thread mThread;
};

CDiscMonitor::CDiscMonitor(Proc proc, void* userData) : mInternals(new CDiscMonitorInternals)
{
    {
        std::lock_guard<std::mutex> lock(sState().mMutex);
        // Registered before the thread starts, so its first poll already reports to this monitor.
        // Volumes found by earlier polls are not announced again; getVolumes lists them.
        sState().mMonitors.push_back(SMonitor{proc, userData, mInternals});
    }
    mInternals->mThread = std::thread([internals = mInternals] {
        std::unique_lock<std::mutex> lock(internals->mMutex);
        while (!internals->mStopping) {
            // Released during the poll, so that the destructor can set the flag without waiting
            // for the drives.
            lock.unlock();
            sPoll();
            lock.lock();
            internals->mCondition.wait_for(lock, std::chrono::seconds(1), [&] { return internals->mStopping; });
        }
    });
}

CDiscMonitor::~CDiscMonitor()
{
    {
        std::lock_guard<std::mutex> lock(mInternals->mMutex);
        // Set under the mutex, so the thread cannot miss the notification between testing the flag
        // and going to sleep.
        mInternals->mStopping = true;
    }
    mInternals->mCondition.notify_all();
    // The thread uses the internals until it ends, so the join must come before they are deleted.
    mInternals->mThread.join();
    {
        std::lock_guard<std::mutex> lock(sState().mMutex);
        auto& monitors = sState().mMonitors;
        monitors.erase(std::remove_if(monitors.begin(), monitors.end(),
                [&](const SMonitor& monitor) { return monitor.mOwner == mInternals; }), monitors.end());
    }
    delete mInternals;
}

std::vector<CDiscMonitor::SVolume> CDiscMonitor::getVolumes()
{
    std::lock_guard<std::mutex> lock(sState().mMutex);
    return sState().mVolumes;
}

// Leaves the volume untouched when it returns false.
bool CDiscMonitor::getVolume(int16_t reference, SVolume& volume)
{
    std::lock_guard<std::mutex> lock(sState().mMutex);
    for (const SVolume& candidate : sState().mVolumes)
        if (candidate.mReference == reference) {
            volume = candidate;
            return true;
        }
    return false;
}

int CDiscMonitor::ejectVolume(int16_t reference)
{
    SVolume volume;
    if (!getVolume(reference, volume))
        return ENOENT;
    {
        std::lock_guard<std::mutex> lock(sState().mMutex);
        // Leaving the set is all an image needs: its path is no longer present at the next poll,
        // and no drive command is sent.
        if (sState().mImages.erase(volume.mDrivePath) != 0)
            return 0;
    }
    std::unique_lock<std::mutex> logLock = CLibcdioLog::lock();
    return (cdio_eject_media_drive(volume.mDrivePath.c_str()) == DRIVER_OP_SUCCESS) ? 0 : EIO;
}

void CDiscMonitor::insertImage(const std::string& cuePath)
{
    std::lock_guard<std::mutex> lock(sState().mMutex);
    // Inserting a path twice has no further effect, and the volume appears only with the next
    // poll.
    sState().mImages.insert(cuePath);
}

void CDiscMonitor::removeImage(const std::string& cuePath)
{
    std::lock_guard<std::mutex> lock(sState().mMutex);
    sState().mImages.erase(cuePath);
}

void CDiscMonitor::pollNow()
{
    sPoll();
}

std::string CDiscMonitor::makeVolumeName(const std::string& title)
{
    std::string name;
    for (size_t i = 0; (i < title.size()) && (title[i] != '\0');) {
        size_t length = sUTF8Length(title, i);
        unsigned char byte = (unsigned char) title[i];
        if ((length == 0) || (byte < 0x20) || (byte == 0x7F)) {
            // Steps on by one byte only, so each byte of a broken sequence gets its own mark: E2
            // 82 at the end of the title becomes "__".
            name += '_';
            i++;
        } else {
            name.append(title, i, length);
            i += length;
        }
    }
    return name.empty() ? std::string("Audio CD") : name;
}

} // namespace Host
