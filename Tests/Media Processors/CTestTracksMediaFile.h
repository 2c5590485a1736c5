// A media file type for pipeline tests, 'TTRK': any number of mono 16-bit tracks at 44100 Hz, track t holding
// (t + 1) × sFramesPerTrack frames of silence. Reading opens the file (so tests can count descriptors); writing
// opens it as a temporary file, counts the frames each track receives and logs the calls, and completion names
// sNameIndex as the final name. Registered from its static initialiser, before the registry starts.

#pragma once

#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CMediaFile.h"
#include "CMediaFileRegistry.h"
#include "SMPUReadRequest.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// One position per track serves both directions: the next frame to deliver when reading, the
// number of frames received when writing. The settings, the log and the live count are static and
// so shared by all instances, which means that a test has to reset what an earlier one changed.
class CTestTracksMediaFile : public CMediaFile {
public:
    static constexpr UInt32 kFileTypeID = 'TTRK';

    CTestTracksMediaFile(const CFileX& file, const CFileMediaInfo& info) :
        CMediaFile(file, info), mFormats(true), mPositions(info.getAudioTrackMediaInfoCount(), 0)
    {
        for (UInt32 track = 0; track < info.getAudioTrackMediaInfoCount(); track++) {
            auto* format = new CAudioTrackMediaInfo(nullptr);
            format->setCodecTypeID('NONE');
            format->setBitDepth(16);
            format->setChannels(1);
            format->setSampleRate(44100.0f);
            mFormats.add(format);
        }
    }
    // The matching increment is in sCreate(), not in the constructor, so the count is right only
    // for objects made through sCreate().
    ~CTestTracksMediaFile() override { sLiveCount--; }

    SError prepareForRead() override { return open(kOpenModeRead); }
    SError readAudioData(UInt32 track, CAudioData& audioData, const SMPUReadRequest& request) override
    {
        // Widened before multiplying, so that large frame counts don't wrap at 32 bits.
        UInt64 total = (UInt64) (track + 1) * sFramesPerTrack;
        // Only a seek moves the position; other modes go on where the last read stopped. A seek
        // beyond the track is held at its end and so gives kEndOfDataError below.
        if (request.mMode == SMPUReadRequest::kModeSeek)
            mPositions[track] = std::min<UInt64>(request.mTime.getSampleCount(), total);
        if (mPositions[track] >= total)
            return kEndOfDataError;
        // A mono 16-bit frame takes two bytes. With 1000 frames per track, track 1 has 2000: a
        // 3000-byte buffer gets 1500 frames, the next read 500, and the one after that the end of
        // data.
        UInt32 frames = (UInt32) std::min<UInt64>(audioData.getByteCapacity() / 2, total - mPositions[track]);
        std::memset(audioData.getBytes(), 0, frames * 2);
        audioData.setUsedByteCount(frames * 2);
        audioData.setFrameCount(frames);
        audioData.setPacketCount(frames);
        // Stamped before the position moves on, so the time is that of the buffer's first frame.
        audioData.getTimeInfo() = CTimeInfo(CTimeInfo::kFormatSamples, mPositions[track], 44100.0f);
        mPositions[track] += frames;
        return kNoError;
    }
    SError prepareForWrite() override { return open(kOpenModeTemporaryWrite); }
    SError writeAudioData(UInt32 track, const CAudioData& audioData) override
    {
        // Logged in order of arrival, so a test can see how writes to several tracks interleave
        // and that "complete" comes after them.
        sEvents.push_back("write " + std::to_string(track));
        mPositions[track] += audioData.getFrameCount();
        return kNoError;
    }
    SError completeWriting(UInt32& nameIndex) override
    {
        sEvents.push_back("complete");
        nameIndex = sNameIndex;
        return close();
    }
    TPtrArray<CAudioTrackMediaInfo*> getDecodingAudioTrackMediaInfos(UInt32 track) override
    {
        return TPtrArray<CAudioTrackMediaInfo*>(mFormats[track]);
    }
    // Nothing to choose: the getters offer exactly one form per track, the one built in the
    // constructor.
    void setDecodingAudioTrackMediaInfo(UInt32 track, const CAudioTrackMediaInfo& info) override {}
    TPtrArray<CAudioTrackMediaInfo*> getEncodingAudioTrackMediaInfos(UInt32 track) override
    {
        return TPtrArray<CAudioTrackMediaInfo*>(mFormats[track]);
    }
    void setEncodingAudioTrackMediaInfo(UInt32 track, const CAudioTrackMediaInfo& info) override {}

    UInt64 getPosition(UInt32 track) const { return mPositions[track]; }

    static CMediaFile* sCreate(const CFileX& file, const CFileMediaInfo& info)
    {
        sLiveCount++;
        return new CTestTracksMediaFile(file, info);
    }
    static void sGetExtensions(const CData& fileSettings, TPtrArray<CString*>& extensions)
    {
        extensions.add(new CString("ttrk"));
    }
    static void sRegister()
    {
        // The same factory serves reading and writing; the object learns its direction only from
        // the prepare call that follows.
        CMediaFileRegistry::registerReadMediaFile(kFileTypeID, CString("Test Tracks"), sCreate);
        CMediaFileRegistry::registerWriteMediaFile(kFileTypeID, CString("Test Tracks"), sGetExtensions, sCreate,
                                                   nullptr);
    }

    // A description of the type with the given numbers of mono tracks.
    static std::unique_ptr<CFileMediaInfo> sMakeInfo(UInt32 trackCount)
    {
        auto info = std::make_unique<CFileMediaInfo>(nullptr);
        info->setFileTypeID(kFileTypeID);
        for (UInt32 track = 0; track < trackCount; track++) {
            CAudioTrackMediaInfo* format = info->addAudioTrackMediaInfo();
            format->setCodecTypeID('NONE');
            format->setBitDepth(16);
            format->setChannels(1);
        }
        return info;
    }

    // Looked up at every read, so a change also alters the length of files that are already open.
    static inline UInt32 sFramesPerTrack = 1000;
    static inline UInt32 sNameIndex = 0;
    static inline int sLiveCount = 0;
    // Grows over all instances until a test clears it.
    static inline std::vector<std::string> sEvents;

private:
    TPtrArray<CAudioTrackMediaInfo*> mFormats;
    std::vector<UInt64> mPositions;
};

// An inline variable is initialised once for the whole program, however many sources include this
// header. The comma expression runs the registration and leaves true as the value.
inline const bool sIsTestTracksTypeAnnounced =
        (CMediaFileRegistry::registerFileType(CTestTracksMediaFile::kFileTypeID, CTestTracksMediaFile::sRegister,
                                              nullptr),
         true);
