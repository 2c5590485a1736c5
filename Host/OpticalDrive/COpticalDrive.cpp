#include "COpticalDrive.h"

#include "CCueSheetIndexes.h"
#include "CLibcdioLog.h"
#include "CSectorReadAhead.h"

#include <cdio/cdio.h>
#include <cdio/cdtext.h>
#include <cdio/mmc.h>
#include <cdio/mmc_ll_cmds.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <mutex>
#include <sstream>

namespace Host {

namespace {

std::atomic<int64_t> sDamagedQSector{-1};
std::atomic<bool> sForcesParanoia{false};
// Paranoia's callback has no user data; reads run on one thread at a time per drive.
thread_local bool sParanoiaSkipped = false;

void sParanoiaCallback(long, paranoia_cb_mode_t mode)
{
    if (mode == PARANOIA_CB_SKIP)
        sParanoiaSkipped = true;
}

uint8_t sBCD(uint32_t value)
{
    return (uint8_t) (((value / 10) % 10) << 4 | (value % 10));
}

// Minutes, seconds and frames of a count of frames.
void sPutMSF(uint8_t* bytes, uint32_t address, bool bcd)
{
    uint32_t values[] = {address / 4500, (address / 75) % 60, address % 75};
    for (int i = 0; i < 3; i++)
        bytes[i] = bcd ? sBCD(values[i]) : (uint8_t) values[i];
}

uint16_t sQCRC(const uint8_t* bytes)
{
    uint16_t crc = 0;
    for (int i = 0; i < 10; i++) {
        crc ^= (uint16_t) (bytes[i] << 8);
        for (int bit = 0; bit < 8; bit++)
            crc = (uint16_t) ((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return (uint16_t) ~crc;
}

bool sIsCueSheet(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string end = path.substr(path.size() - 4);
    for (char& character : end)
        character = (char) std::tolower((unsigned char) character);
    return end == ".cue";
}

struct STrack {
    int mNumber;
    uint32_t mStart;
    uint32_t mEnd;
    // The first sector of index 0 (the start when there is no pregap).
    uint32_t mPregap;
    bool mIsData;
};

} // namespace

struct COpticalDriveInternals {
    CdIo_t* mCdio = nullptr;
    bool mIsImage = false;
    std::string mPath;
    // An image's audio reads on handles of its own, one a reading thread, so that the tracks of a conversion
    // job read side by side: a handle reads through one file position. Handles not in use wait here.
    std::mutex mImageHandlesMutex;
    std::vector<CdIo_t*> mSpareImageHandles;
    // Paranoia and a drive's own commands share its handle: one read of it at a time.
    std::mutex mDriveMutex;
    // The readers' list, one asker at a time; taken before mDriveMutex.
    std::mutex mReadersMutex;
    cdrom_drive_t* mCdda = nullptr;
    // Paranoia verifies what it reads against what it read just before, and a seek drops that: a conversion job
    // reads several tracks in turn, so each run of reads that follow on from one another keeps a reader of its own.
    // The reader used last reads on ahead of its asker, which meanwhile writes what it has: twenty seconds, tens of
    // milliseconds of paranoia's reading, so that it goes on while a loaded machine keeps the asker waiting.
    static constexpr uint32_t kReadAheadSectors = 1500;
    struct SParanoidReader {
        cdrom_paranoia_t* mParanoia;
        // Null until the reader is first asked, and after a failed read.
        std::unique_ptr<CSectorReadAhead> mReadAhead;

        // The sector it reads next without a seek.
        uint32_t next() const { return mReadAhead ? mReadAhead->getNext() : UINT32_MAX; }
    };
    std::vector<SParanoidReader> mReaders;
    std::vector<STrack> mTracks;
    uint32_t mLeadOut = 0;
    std::unique_ptr<CCueSheetIndexes> mIndexes;

    ~COpticalDriveInternals()
    {
        closeParanoia();
        for (CdIo_t* handle : mSpareImageHandles)
            cdio_destroy(handle);
        if (mCdio != nullptr)
            cdio_destroy(mCdio);
    }

    void closeParanoia()
    {
        for (SParanoidReader& reader : mReaders) {
            reader.mReadAhead.reset();
            cdio_paranoia_free(reader.mParanoia);
        }
        mReaders.clear();
        if (mCdda != nullptr)
            cdio_cddap_close_no_free_cdio(mCdda);
        mCdda = nullptr;
    }

    bool openParanoia()
    {
        if (mCdda != nullptr)
            return true;
        // Paranoia allocates, grows and frees blocks of a few megabytes for every few sectors it verifies. Above
        // the allocator's mapping threshold each is a new mapping whose pages fault in again, which costs as much
        // as the verifying: blocks of that size stay on the heap, and the heap keeps what it frees up to a size.
        static std::once_flag sTuned;
        std::call_once(sTuned, [] {
            mallopt(M_MMAP_THRESHOLD, 4 << 20);
            mallopt(M_TRIM_THRESHOLD, 16 << 20);
        });
        std::lock_guard<std::mutex> lock(mDriveMutex);
        {
            std::unique_lock<std::mutex> logLock = CLibcdioLog::lock();
            mCdda = cdio_cddap_identify_cdio(mCdio, CDDA_MESSAGE_FORGETIT, nullptr);
            if ((mCdda != nullptr) && (cdio_cddap_open(mCdda) == 0))
                return true;
        }
        closeParanoia();
        return false;
    }

    // The reader whose run the sector continues; else a new one, or, with as many as tracks can be read at once,
    // the one used longest ago, moved there. Last in the list is the one used last. Null on failure.
    SParanoidReader* getReader(uint32_t sector)
    {
        static constexpr size_t kMaximumReaders = 16;
        if (!openParanoia())
            return nullptr;
        auto found = std::find_if(mReaders.begin(), mReaders.end(),
                                  [sector](const SParanoidReader& reader) { return reader.next() == sector; });
        if ((found == mReaders.end()) && (mReaders.size() < kMaximumReaders)) {
            cdrom_paranoia_t* paranoia = cdio_paranoia_init(mCdda);
            if (paranoia == nullptr)
                return nullptr;
            cdio_paranoia_modeset(paranoia, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
            mReaders.push_back(SParanoidReader{paranoia, nullptr});
            found = mReaders.end() - 1;
        } else if (found == mReaders.end())
            found = mReaders.begin();
        // One reader at a time reads ahead: a drive would seek between them.
        if ((found != mReaders.end() - 1) && mReaders.back().mReadAhead)
            mReaders.back().mReadAhead->pause();
        std::rotate(found, found + 1, mReaders.end());
        SParanoidReader& reader = mReaders.back();
        if (reader.next() != sector) {
            reader.mReadAhead.reset();
            cdio_paranoia_seek(reader.mParanoia, (int32_t) sector, SEEK_SET);
            reader.mReadAhead = std::make_unique<CSectorReadAhead>(
                    [this, paranoia = reader.mParanoia](uint8_t* bytes) { return readParanoidSector(paranoia, bytes); },
                    sector, (mLeadOut != 0) ? mLeadOut : UINT32_MAX, kReadAheadSectors);
        }
        return &reader;
    }

    int readParanoidSector(cdrom_paranoia_t* paranoia, uint8_t* bytes)
    {
        std::lock_guard<std::mutex> lock(mDriveMutex);
        sParanoiaSkipped = false;
        int16_t* samples = cdio_paranoia_read_limited(paranoia, sParanoiaCallback, 20);
        if ((samples == nullptr) || sParanoiaSkipped)
            return EIO;
        std::memcpy(bytes, samples, COpticalDrive::kSectorBytes);
        return 0;
    }

    void readTrackList()
    {
        track_t first = cdio_get_first_track_num(mCdio);
        track_t count = cdio_get_num_tracks(mCdio);
        if ((first == CDIO_INVALID_TRACK) || (count == CDIO_INVALID_TRACK))
            return;
        lsn_t leadOut = cdio_get_track_lsn(mCdio, CDIO_CDROM_LEADOUT_TRACK);
        mLeadOut = (leadOut < 0) ? 0 : (uint32_t) leadOut;
        for (int number = first; number < first + count; number++) {
            lsn_t start = cdio_get_track_lsn(mCdio, (track_t) number);
            if (start < 0)
                return;
            if (!mTracks.empty())
                mTracks.back().mEnd = (uint32_t) start;
            // libcdio's pregaps of a sheet whose tracks share one file are not the sheet's: its INDEX 00 tells.
            int64_t pregap = 0;
            bool hasPregap = mIndexes->getOffsetFromIndex1(number, 0, pregap);
            mTracks.push_back(STrack{number, (uint32_t) start, mLeadOut,
                    (hasPregap && (pregap < 0) && (-pregap <= start)) ? (uint32_t) (start + pregap) : (uint32_t) start,
                    cdio_get_track_format(mCdio, (track_t) number) != TRACK_FORMAT_AUDIO});
        }
    }

    std::vector<uint8_t> makeTOC() const
    {
        std::vector<uint8_t> bytes(4, 0);
        auto add = [&](uint8_t control, uint8_t point, uint32_t sector, uint8_t pmin) {
            uint8_t descriptor[11] = {1, (uint8_t) (0x10 | control), 0, point};
            if (point == 0xA0 || point == 0xA1)
                descriptor[8] = pmin;
            else
                sPutMSF(descriptor + 8, sector + 150, false);
            bytes.insert(bytes.end(), descriptor, descriptor + 11);
        };
        if (mTracks.empty())
            return {};
        add(mTracks.front().mIsData ? 4 : 0, 0xA0, 0, (uint8_t) mTracks.front().mNumber);
        add(mTracks.back().mIsData ? 4 : 0, 0xA1, 0, (uint8_t) mTracks.back().mNumber);
        add(mTracks.back().mIsData ? 4 : 0, 0xA2, mLeadOut, 0);
        for (const STrack& track : mTracks)
            add(track.mIsData ? 4 : 0, (uint8_t) track.mNumber, track.mStart, 0);
        size_t length = bytes.size() - 2;
        bytes[0] = (uint8_t) (length >> 8);
        bytes[1] = (uint8_t) length;
        bytes[2] = bytes[3] = 1;
        return bytes;
    }

    std::vector<uint8_t> readDriveTOC() const
    {
        std::vector<uint8_t> bytes(COpticalDrive::kTOCBytes, 0);
        mmc_cdb_t cdb = {{0}};
        CDIO_MMC_SET_COMMAND(cdb.field, CDIO_MMC_GPCMD_READ_TOC);
        cdb.field[1] = 0x02;
        cdb.field[2] = 0x02;
        cdb.field[6] = 1;
        CDIO_MMC_SET_READ_LENGTH16(cdb.field, COpticalDrive::kTOCBytes);
        if (mmc_run_cmd(mCdio, 10000, &cdb, SCSI_MMC_DATA_READ, COpticalDrive::kTOCBytes, bytes.data()) != 0)
            return {};
        return bytes;
    }

    int readParanoid(uint32_t sector, uint32_t count, uint8_t* dest)
    {
        std::lock_guard<std::mutex> lock(mReadersMutex);
        SParanoidReader* reader = getReader(sector);
        if (reader == nullptr)
            return EIO;
        int error = reader->mReadAhead->take(count, dest);
        if (error != 0)
            reader->mReadAhead.reset();
        return error;
    }

    int readImage(uint32_t sector, uint32_t count, uint8_t* dest)
    {
        if ((uint64_t) sector + count > mLeadOut)
            return EIO;
        CdIo_t* handle = nullptr;
        {
            std::lock_guard<std::mutex> lock(mImageHandlesMutex);
            if (!mSpareImageHandles.empty()) {
                handle = mSpareImageHandles.back();
                mSpareImageHandles.pop_back();
            }
        }
        if (handle == nullptr) {
            std::unique_lock<std::mutex> logLock = CLibcdioLog::lock();
            handle = cdio_open_cue(mPath.c_str());
        }
        if (handle == nullptr)
            return EIO;
        bool isRead = cdio_read_audio_sectors(handle, dest, (lsn_t) sector, count) == DRIVER_OP_SUCCESS;
        std::lock_guard<std::mutex> lock(mImageHandlesMutex);
        mSpareImageHandles.push_back(handle);
        return isRead ? 0 : EIO;
    }

    const STrack* findTrack(uint32_t sector) const
    {
        // A pregap lies inside the previous track's sectors and belongs to the following one.
        for (auto track = mTracks.rbegin(); track != mTracks.rend(); ++track)
            if (sector >= track->mPregap)
                return (sector < track->mEnd) ? &*track : nullptr;
        return nullptr;
    }

    // The formatted Q of an image's sector, as a drive reports it.
    void makeQ(uint32_t sector, uint8_t* q) const
    {
        std::memset(q, 0, COpticalDrive::kQBytes);
        const STrack* track = findTrack(sector);
        if (track == nullptr)
            return;
        int index = (sector < track->mStart) ? 0 : 1;
        for (int k = 2; (index != 0) && (k <= mIndexes->getLastIndex(track->mNumber)); k++) {
            int64_t offset = 0;
            if (mIndexes->getOffsetFromIndex1(track->mNumber, k, offset) && (offset > 0) && ((int64_t) sector >= (int64_t) track->mStart + offset))
                index = k;
        }
        if ((int64_t) sector == sDamagedQSector.load())
            index = (index == 9) ? 8 : index + 1;
        q[0] = (uint8_t) ((track->mIsData ? 0x40 : 0) | 1);
        q[1] = sBCD((uint32_t) track->mNumber);
        q[2] = sBCD((uint32_t) index);
        uint32_t relative = (sector < track->mStart) ? track->mStart - sector : sector - track->mStart;
        sPutMSF(q + 3, relative, true);
        sPutMSF(q + 7, sector + 150, true);
        uint16_t crc = sQCRC(q);
        q[10] = (uint8_t) (crc >> 8);
        q[11] = (uint8_t) crc;
    }
};

COpticalDrive::COpticalDrive() : mInternals(new COpticalDriveInternals) {}

COpticalDrive::~COpticalDrive()
{
    delete mInternals;
}

std::unique_ptr<COpticalDrive> COpticalDrive::open(const std::string& path)
{
    std::unique_ptr<COpticalDrive> drive(new COpticalDrive);
    COpticalDriveInternals& internals = *drive->mInternals;
    internals.mIsImage = sIsCueSheet(path);
    internals.mPath = path;
    {
        std::unique_lock<std::mutex> logLock = CLibcdioLog::lock();
        internals.mCdio = internals.mIsImage ? cdio_open_cue(path.c_str()) : cdio_open(path.c_str(), DRIVER_DEVICE);
    }
    if (internals.mCdio == nullptr)
        return nullptr;
    std::string text;
    if (internals.mIsImage) {
        std::ifstream sheet(path, std::ios::binary);
        std::ostringstream contents;
        contents << sheet.rdbuf();
        text = contents.str();
    }
    internals.mIndexes = std::make_unique<CCueSheetIndexes>(text);
    internals.readTrackList();
    // Paranoia's set-up reads the disc; done here, it does not hold up the first read of a rip.
    if (!internals.mIsImage || sForcesParanoia.load())
        internals.openParanoia();
    return drive;
}

bool COpticalDrive::isImage() const
{
    return mInternals->mIsImage;
}

bool COpticalDrive::readsThroughParanoia() const
{
    return !mInternals->mIsImage || sForcesParanoia.load();
}

std::vector<uint8_t> COpticalDrive::readFullTOC() const
{
    if (!mInternals->mIsImage) {
        std::vector<uint8_t> bytes = mInternals->readDriveTOC();
        if (!bytes.empty())
            return bytes;
    }
    return mInternals->makeTOC();
}

int COpticalDrive::readAudioSectors(uint32_t sector, uint32_t count, uint8_t* dest)
{
    if (readsThroughParanoia())
        return mInternals->readParanoid(sector, count, dest);
    return mInternals->readImage(sector, count, dest);
}

int COpticalDrive::readSectorsWithQ(uint32_t sector, uint32_t count, uint8_t* dest)
{
    if (!mInternals->mIsImage) {
        std::lock_guard<std::mutex> lock(mInternals->mDriveMutex);
        return (mmc_read_cd(mInternals->mCdio, dest, (lsn_t) sector, CDIO_MMC_READ_TYPE_CDDA, false, false, 0, true,
                        false, 0, 2, (uint16_t) kSectorWithQBytes, count) == DRIVER_OP_SUCCESS) ? 0 : EIO;
    }
    for (uint32_t i = 0; i < count; i++) {
        uint8_t* block = dest + (size_t) i * kSectorWithQBytes;
        // As a drive's READ CD, never through paranoia.
        int error = mInternals->readImage(sector + i, 1, block);
        if (error != 0)
            return error;
        mInternals->makeQ(sector + i, block + kSectorBytes);
    }
    return 0;
}

bool COpticalDrive::getCDTextTitle(std::string& title) const
{
    std::unique_lock<std::mutex> logLock = CLibcdioLog::lock();
    cdtext_t* text = cdio_get_cdtext(mInternals->mCdio);
    const char* found = (text == nullptr) ? nullptr : cdtext_get_const(text, CDTEXT_FIELD_TITLE, 0);
    if (found == nullptr)
        return false;
    title = found;
    return true;
}

int COpticalDrive::eject()
{
    if (mInternals->mIsImage)
        return 0;
    // Paranoia reads through the libcdio handle that a successful eject frees.
    std::lock_guard<std::mutex> readersLock(mInternals->mReadersMutex);
    mInternals->closeParanoia();
    std::lock_guard<std::mutex> lock(mInternals->mDriveMutex);
    std::unique_lock<std::mutex> logLock = CLibcdioLog::lock();
    return (cdio_eject_media(&mInternals->mCdio) == DRIVER_OP_SUCCESS) ? 0 : EIO;
}

void COpticalDrive::setForcesParanoia(bool forces)
{
    sForcesParanoia = forces;
}

void COpticalDrive::setDamagedQSector(int64_t sector)
{
    sDamagedQSector = sector;
}

} // namespace Host
