#include "CCDManager.h"

#include "CDiscMonitor.h"
#include "CErrorRegistry.h"
#include "CLogServices.h"
#include "COpticalDrive.h"
#include "CString.h"

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <mutex>
#include <thread>

namespace {

constexpr UInt32 kQOffset = CCDManager::kSectorBytes;
constexpr UInt32 kSectorWithQBytes = Host::COpticalDrive::kSectorWithQBytes;

struct SState {
    // The conversion job runs its pipelines on worker threads: the table and the drive are used by one thread at
    // a time, whichever asks; the reads of audio themselves, which the drive takes from several threads, run
    // outside the lock, so that the tracks of an image read side by side.
    std::recursive_mutex mMutex;
    // Askers for index bounds (the main loop, setting up an item) waiting for the lock: the job's workers hold
    // back their next read until these have had it, or a busy job would keep the main loop waiting.
    std::atomic<UInt32> mBoundsWaiting{0};
    // Shared with the reads in progress, which an eject or a new table of contents does not wait for.
    std::shared_ptr<Host::COpticalDrive> mDrive;
    SCDTrackTable mTable;
};

// Freed at exit with the drive.
SState& sState()
{
    static SState state;
    return state;
}

// The lock for an index bound, ahead of the readers of audio.
std::unique_lock<std::recursive_mutex> sLockForBounds()
{
    SState& state = sState();
    state.mBoundsWaiting++;
    std::unique_lock<std::recursive_mutex> lock(state.mMutex);
    state.mBoundsWaiting--;
    return lock;
}

// The lock for a read of audio: after any asker for a bound.
std::unique_lock<std::recursive_mutex> sLockForAudio()
{
    SState& state = sState();
    while (state.mBoundsWaiting.load() != 0)
        std::this_thread::yield();
    return std::unique_lock<std::recursive_mutex>(state.mMutex);
}

const bool sRegistered = [] {
    const char* texts[] = {"Not Audio CD Error", "Invalid Track Error", "No CD Error", "Error reading CD TOC",
            "Read Error", "No Optical Drive Found Error"};
    for (UInt32 code = 1; code <= 6; code++)
        CErrorRegistry::registerMessage(makeError('CDMa', code), CString(texts[code - 1]));
    return true;
}();

UInt32 sMSFSector(const UInt8* msf)
{
    return (UInt32) msf[0] * 4500 + (UInt32) msf[1] * 75 + msf[2] - 150;
}

bool sBCDValue(UInt8 byte, UInt8& value)
{
    if (((byte >> 4) > 9) || ((byte & 15) > 9))
        return false;
    value = (UInt8) ((byte >> 4) * 10 + (byte & 15));
    return true;
}

// The index a three-sector reading gives its middle sector; false when a Q index is not BCD.
bool sVoteIndex(const UInt8* bytes, UInt8& index)
{
    UInt8 indexes[3];
    for (int i = 0; i < 3; i++)
        if (!sBCDValue(bytes[i * kSectorWithQBytes + kQOffset + 2], indexes[i]))
            return false;
    bool isOutvoted = (indexes[0] == indexes[2]) && (indexes[0] != indexes[1]);
    index = isOutvoted ? indexes[0] : indexes[1];
    return true;
}

SCDTrackInfo* sTrack(UInt8 track)
{
    return (track <= 100) ? sState().mTable.mTracks[track].get() : nullptr;
}

// Entry k of the record, growing its table to k entries when it is shorter.
SCDIndexInfo& sEntry(SCDTrackInfo& record, UInt8 k)
{
    if (record.mIndexes.size() < k)
        record.mIndexes.resize(k);
    return record.mIndexes[k - 1];
}

bool sReadFromDrive(UInt32 sector, UInt8* bytes)
{
    Host::COpticalDrive* drive = sState().mDrive.get();
    return (drive != nullptr) && (drive->readSectorsWithQ(sector, 3, bytes) == 0);
}

SError sOpenDrive()
{
    for (const Host::CDiscMonitor::SVolume& volume : Host::CDiscMonitor::getVolumes())
        if (CCDManager::isAudioCDFileSystem(volume.mFileSystemID)) {
            sState().mDrive = Host::COpticalDrive::open(volume.mDrivePath);
            return (sState().mDrive != nullptr) ? kNoError : CCDManager::kNoCDError;
        }
    CLogServices::logError(CString("Unable to get path of CD device"), CString::mEmpty, __FILE__, __func__, __LINE__);
    return CCDManager::kNoCDError;
}

} // namespace

void CCDManager::parseTOC(const UInt8* bytes, size_t size, SCDTrackTable& table, UInt8& firstTrack,
                          UInt8& lastTrack)
{
    firstTrack = lastTrack = 0;
    if (size < 2)
        return;
    size_t end = std::min(size, 2 + (((size_t) bytes[0] << 8) | bytes[1]));
    auto descriptor = [&](size_t i) -> const UInt8* {
        size_t at = 4 + 11 * i;
        return (at + 11 <= end) ? bytes + at : nullptr;
    };
    const UInt8* leadOut = descriptor(2);
    if ((descriptor(3) == nullptr) || (descriptor(3)[3] != 1))
        return;
    bool lastIsAudio = false;
    SCDTrackInfo* last = nullptr;
    for (UInt32 i = 1; (i <= 99) && (descriptor(i + 2) != nullptr); i++) {
        const UInt8* current = descriptor(i + 2);
        const UInt8* next = descriptor(i + 3);
        bool continues = (next != nullptr) && (next[3] == i + 1);
        lastIsAudio = (current[1] & 4) == 0;
        if (lastIsAudio) {
            if (firstTrack == 0)
                firstTrack = (UInt8) i;
            lastTrack = (UInt8) i;
            auto record = std::make_unique<SCDTrackInfo>();
            record->mStartSector = sMSFSector(current + 8);
            record->mEndSector = continues ? sMSFSector(next + 8) : record->mStartSector;
            last = record.get();
            table.mTracks[i] = std::move(record);
        }
        if (!continues)
            break;
    }
    if ((lastTrack != 0) && lastIsAudio && (last != nullptr) && (leadOut != nullptr))
        last->mEndSector = sMSFSector(leadOut + 8);
}

SError CCDManager::readAudioCDTOC(UInt8& firstTrack, UInt8& lastTrack)
{
    std::lock_guard<std::recursive_mutex> lock(sState().mMutex);
    CLogServices::logMessage(CString("CD Manager - Reading disc TOC."));
    firstTrack = lastTrack = 0;
    // A track of the previous disc must not answer for this one.
    for (auto& record : sState().mTable.mTracks)
        record.reset();
    // The drive is opened again for every table of contents: the one open may hold another disc's (an image
    // swapped for another, or a disc changed without an eject).
    sState().mDrive.reset();
    SError error = sOpenDrive();
    if (error != kNoError)
        return error;
    std::vector<uint8_t> bytes = sState().mDrive->readFullTOC();
    if (bytes.empty()) {
        LogErrorCode(makePOSIXError(EIO), CString("Unable to read disc TOC with error"));
        return kTOCReadError;
    }
    bytes.resize(std::min<size_t>(bytes.size(), Host::COpticalDrive::kTOCBytes));
    parseTOC(bytes.data(), bytes.size(), sState().mTable, firstTrack, lastTrack);

    return ((firstTrack == 0) || (lastTrack == 0)) ? kNotAudioCDError : kNoError;
}

SError CCDManager::ejectDisc()
{
    std::lock_guard<std::recursive_mutex> lock(sState().mMutex);
    CLogServices::logMessage(CString("CD Manager - Ejecting disc."));
    for (auto& record : sState().mTable.mTracks)
        record.reset();
    sState().mDrive.reset();
    SError result = kNoError;
    for (const Host::CDiscMonitor::SVolume& volume : Host::CDiscMonitor::getVolumes()) {
        if (!isAudioCDFileSystem(volume.mFileSystemID))
            continue;
        if (Host::CDiscMonitor::ejectVolume(volume.mReference) == 0)
            continue;
        int error = Host::CDiscMonitor::ejectVolume(volume.mReference);
        if (error != 0)
            result = makeOSStatusError(-error);
    }
    return result;
}

bool CCDManager::isAudioCDFileSystem(UInt16 fileSystemID)
{
    return fileSystemID == Host::CDiscMonitor::kAudioCDFileSystemID;
}

SError CCDManager::getIndexStart(UInt8 track, UInt8 index, UInt32& sector)
{
    std::unique_lock<std::recursive_mutex> lock = sLockForBounds();
    SCDTrackInfo* record = sTrack(track);
    if ((record == nullptr) || (index == 0))
        return kInvalidTrackError;
    SCDIndexInfo& entry = sEntry(*record, index);
    sector = entry.mStartSector;
    if (sector != 0)
        return kNoError;
    // Index 1 starts with the track, any other where the previous one ends; a start of 0 is not known and is
    // searched for.
    sector = entry.mStartSector = (index == 1) ? record->mStartSector : record->mIndexes[index - 2].mEndSector;
    if (sector != 0)
        return kNoError;
    UInt32 high = (entry.mEndSector != 0) ? entry.mEndSector : record->mEndSector;
    UInt32 found = findIndexBoundary(*record, (UInt8) (index - 1), record->mStartSector, high, sReadFromDrive);
    sector = (found != 0) ? (entry.mStartSector = found + 1) : record->mStartSector;
    return kNoError;
}

SError CCDManager::getIndexEnd(UInt8 track, UInt8 index, UInt32& sector)
{
    std::unique_lock<std::recursive_mutex> lock = sLockForBounds();
    SCDTrackInfo* record = sTrack(track);
    if ((record == nullptr) || (index == 0))
        return kInvalidTrackError;
    sEntry(*record, index);
    SCDIndexInfo& entry = record->mIndexes[index - 1];
    sector = entry.mEndSector;
    if (sector != 0)
        return kNoError;
    if (index < record->mIndexes.size()) {
        // The next index's start is this one's end.
        sector = entry.mEndSector = record->mIndexes[index].mStartSector;
        if (sector != 0)
            return kNoError;
    }
    UInt32 low = (entry.mStartSector != 0) ? entry.mStartSector : record->mStartSector;
    UInt32 found = findIndexBoundary(*record, index, low, record->mEndSector, sReadFromDrive);
    sector = (found != 0) ? (entry.mEndSector = found + 1) : record->mEndSector;
    return kNoError;
}

UInt32 CCDManager::findIndexBoundary(const SCDTrackInfo& track, UInt8 k, UInt32 low, UInt32 high,
                                     const FReadSectorsWithQ& read)
{
    if ((high <= low) || (track.mEndSector <= track.mStartSector))
        return 0;
    std::vector<UInt8> bytes(3 * kSectorWithQBytes);
    UInt32 mid = low + (high - low) / 2;
    while ((low + 1 != high) && (mid < track.mEndSector - 1)) {
        // mid is above low, so the reading of mid - 1 to mid + 1 stays inside the track.
        UInt8 index;
        if (!read(mid - 1, bytes.data()) || !sVoteIndex(bytes.data(), index))
            return 0;
        if ((index == 0) || (index > k))
            high = mid;
        else
            low = mid;
        mid = low + (high - low) / 2;
    }
    return mid;
}

SError CCDManager::getAudioData(SCDReadRequest& request)
{
    std::unique_lock<std::recursive_mutex> lock = sLockForAudio();
    if (sState().mDrive == nullptr)
        return kNoCDError;
    SCDTrackInfo* record = sTrack(request.mTrackNumber);
    if (record == nullptr)
        return kInvalidTrackError;
    request.mBytesRead = 0;
    request.mReadEnd = request.mPosition;
    request.mPositionInTrack = request.mPosition - record->mStartSector;
    request.mEndFlag = 0;
    // An image cut short has its lead-out before the starts of the tracks it lost: such a track has nothing to
    // read, which is a failed read and never an empty track.
    if (record->mEndSector <= record->mStartSector) {
        LogErrorCode(makePOSIXError(EIO), CString("reading from disc"));
        return kReadError;
    }

    UInt32 end;
    SError error = getIndexEnd(request.mTrackNumber, request.mIndexNumber, end);
    if (error != kNoError)
        return error;
    UInt32 count = (request.mReadEnd >= end) ? 0 : std::min(request.mBytesRequested / kSectorBytes,
                                                             end - request.mReadEnd);
    if (count > 0) {
        std::shared_ptr<Host::COpticalDrive> drive = sState().mDrive;
        lock.unlock();
        int result = drive->readAudioSectors(request.mReadEnd, count, static_cast<uint8_t*>(request.mDestination));
        if (result != 0) {
            LogErrorCode(makePOSIXError(result), CString("reading from disc"));
            return kReadError;
        }
        request.mBytesRead += count * kSectorBytes;
        request.mReadEnd += count;
        request.mPositionInTrack += count;
        if (request.mReadEnd != end)
            return kNoError;
    }
    request.mEndFlag = 1;
    return kNoError;
}

bool CCDManager::readsInOrder()
{
    std::lock_guard<std::recursive_mutex> lock(sState().mMutex);
    return (sState().mDrive != nullptr) && sState().mDrive->readsThroughParanoia();
}
