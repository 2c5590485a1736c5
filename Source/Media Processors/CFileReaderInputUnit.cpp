/*
 * Feeds decoded file data into the pipeline by handing each pull on to reading media files. In
 * both units setup must come first: it creates and prepares the media files, which then offer the
 * formats they can decode to. The chosen format goes to the base class as well as to the media
 * files, because the audio reads take the sample rate for their times from the base class. The
 * split unit pulls one block from each channel file in step and evens out their lengths before it
 * sets the times.
 */
#include "CFileReaderInputUnit.h"

#include "Assertions.h"
#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CLogServices.h"
#include "CMediaFile.h"
#include "CMediaFileRegistry.h"
#include "CMultiFileMediaInfo.h"
#include "CVideoTrackMediaInfo.h"

#include <algorithm>

namespace {

// A broken precondition of a unit's operation: the fatal path, reported for the method.
void sRequire(bool condition, const char* method, UInt32 line)
{
    // The method and line come from the caller, so the report points at the broken condition and
    // not at this helper.
    if (!condition)
        CLogServices::logFatalError(kAssertFailedError, __FILE__, method, line);
}

// The block's place in its stream is where its first frame lies.
void sSetReadTimes(CAudioDataArray& buffers, SMPUReadInfo& info, Float32 sampleRate)
{
    // The first block speaks for all, so there must be at least one, and blocks of unequal length
    // must be cut before this runs. The position goes to the buffers and the length to the read
    // info: a block of 1024 frames that starts at frame 48000 leaves 48000 in the buffers' time
    // info and 1024 samples in mTime.
    const CAudioData& first = *buffers.getAudioData(0);
    buffers.getTimeInfo() = first.getTimeInfo();
    info.mTime = CTimeInfo(CTimeInfo::kFormatSamples, first.getFrameCount(), sampleRate);
}

bool sIsPCM(const CAudioTrackMediaInfo& format)
{
    // Both uncompressed codec types count, as their blocks can be shortened at any frame by
    // lowering the counts.
    return (format.getCodecTypeID() == 'NONE') || (format.getCodecTypeID() == 'fPCM');
}

// Channel files can decode to blocks of different lengths; the stream goes on at the shortest.
void sCutToShortest(CAudioDataArray& buffers)
{
    // Works in two passes: the first finds the smallest packet, frame and byte counts, the second
    // sets them on all blocks. The samples themselves stay where they are. With mono Float32
    // blocks of 1024 and 1000 frames (4096 and 4000 bytes), both end up with 1000 frames and 4000
    // bytes.
    const CAudioData& first = *buffers.getAudioData(0);
    UInt32 packets = first.getPacketCount(), frames = first.getFrameCount(), bytes = first.getUsedByteCount();
    bool isIdentical = true;
    for (UInt32 index = 1; index < buffers.getAudioDataCount(); index++) {
        const CAudioData& block = *buffers.getAudioData(index);
        isIdentical = isIdentical && (block.getPacketCount() == packets) && (block.getFrameCount() == frames) &&
                (block.getUsedByteCount() == bytes);
        packets = std::min(packets, block.getPacketCount());
        frames = std::min(frames, block.getFrameCount());
        bytes = std::min(bytes, block.getUsedByteCount());
    }
    // Blocks of equal size, as channel files of the same length give, are left alone and log
    // nothing.
    if (isIdentical)
        return;
    CLogServices::logMessage(CString("CSplitFileReaderInputUnit - Reading buffers that are not identical in size."));
    for (UInt32 index = 0; index < buffers.getAudioDataCount(); index++) {
        CAudioData& block = *buffers.getAudioData(index);
        block.setPacketCount(packets);
        block.setFrameCount(frames);
        block.setUsedByteCount(bytes);
    }
}

}

struct CFileReaderInputUnitInternals {
    explicit CFileReaderInputUnitInternals(CFileMediaInfo* fileMediaInfo) : mFileMediaInfo(fileMediaInfo) {}
    ~CFileReaderInputUnitInternals() { delete mMediaFile; }

    CFileMediaInfo* mFileMediaInfo;
    // Null until setup has found a reader. Apart from setup, the destructor and logInstance, the
    // unit's methods treat null as a fatal error.
    CMediaFile* mMediaFile = nullptr;
};

struct CSplitFileReaderInputUnitInternals {
    explicit CSplitFileReaderInputUnitInternals(CMultiFileMediaInfo* mediaInfo) : mMediaInfo(mediaInfo) {}

    // Backs the pointer that getAudioTrackOutFormats hands out, so that pointer holds as long as
    // the unit does, and the next call writes over what it points to.
    CAudioTrackMediaInfo mFormat{nullptr};
    CMultiFileMediaInfo* mMediaInfo;
    // In channel order: the index of a file here is also the index of its buffer in a read.
    TPtrArray<CMediaFile*> mMediaFiles{true};
};

// MARK: CFileReaderInputUnit

CFileReaderInputUnit::CFileReaderInputUnit(CFileMediaInfo* fileMediaInfo) :
    CMPU(0, fileMediaInfo->getAudioTrackMediaInfoCount(), 0, fileMediaInfo->getVideoTrackMediaInfoCount()),
    mInternals(new CFileReaderInputUnitInternals(fileMediaInfo))
{
}

CFileReaderInputUnit::~CFileReaderInputUnit()
{
    delete mInternals;
}

SError CFileReaderInputUnit::setup(const CFileX& file)
{
    // A second setup replaces the first file. The result of the creation is stored at once, null
    // included, so the deleted file's pointer does not stay behind.
    delete mInternals->mMediaFile;
    mInternals->mMediaFile = CMediaFileRegistry::createReadMediaFile(file, *mInternals->mFileMediaInfo);
    if (mInternals->mMediaFile == nullptr)
        return kMediaFileCouldNotCreateError;

    // When preparing fails, the media file stays in place, so logInstance still gives its name and
    // not the text for a file that could not be created.
    return mInternals->mMediaFile->prepareForRead();
}

TPtrArray<CAudioTrackMediaInfo*> CFileReaderInputUnit::getAudioTrackOutFormats(UInt32 output)
{
    sRequire(mInternals->mMediaFile != nullptr, __func__, __LINE__);

    return mInternals->mMediaFile->getDecodingAudioTrackMediaInfos(output);
}

void CFileReaderInputUnit::setAudioTrackOutFormat(UInt32 output, const CAudioTrackMediaInfo& info)
{
    sRequire(mInternals->mMediaFile != nullptr, __func__, __LINE__);
    // Both sides need the same format: the media file decodes to it, and readAudioData turns frame
    // counts into times with the sample rate the base class gives back.
    CMPU::setAudioTrackOutFormat(output, info);
    mInternals->mMediaFile->setDecodingAudioTrackMediaInfo(output, info);
}

TPtrArray<CVideoTrackMediaInfo*> CFileReaderInputUnit::getVideoTrackOutFormats(UInt32 output)
{
    sRequire(mInternals->mMediaFile != nullptr, __func__, __LINE__);

    return mInternals->mMediaFile->getDecodingVideoTrackMediaInfos(output);
}

void CFileReaderInputUnit::setVideoTrackOutFormat(UInt32 output, const CVideoTrackMediaInfo& info)
{
    sRequire(mInternals->mMediaFile != nullptr, __func__, __LINE__);
    CMPU::setVideoTrackOutFormat(output, info);
    mInternals->mMediaFile->setDecodingVideoTrackMediaInfo(output, info);
}

void CFileReaderInputUnit::logInstance(UInt32 kind, UInt32 index, UInt32 indent)
{
    CString description = (mInternals->mMediaFile == nullptr) ? CString("could not create file") :
            mInternals->mMediaFile->getName() + CString(", ") +
            CString::make("%llu", (unsigned long long) mInternals->mFileMediaInfo->getDuration().getSampleCount()) +
            CString(" samples");
    logIndentedLine(indent, CString("File Reader Input Unit: ") + description);
}

SError CFileReaderInputUnit::readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                                           const SMPUReadRequest& request)
{
    sRequire(mInternals->mMediaFile != nullptr, __func__, __LINE__);
    // A track decodes into a single block, so the first buffer alone is filled. On an error the
    // times are not set.
    if (SError error = mInternals->mMediaFile->readAudioData(output, *buffers.getAudioData(0), request);
            error != kNoError)
        return error;
    sSetReadTimes(buffers, info, getAudioTrackOutFormat(output)->getSampleRate(false));

    return kNoError;
}

SError CFileReaderInputUnit::readVideoData(UInt32 output, SMPUVideoData& data, SMPUReadInfo& info,
                                           const SMPUReadRequest& request)
{
    sRequire(mInternals->mMediaFile != nullptr, __func__, __LINE__);
    if (SError error = mInternals->mMediaFile->readVideoData(); error != kNoError)
        return error;
    info.mTime = CTimeInfo(CTimeInfo::kFormatFrames, data.mFrameCount, getVideoTrackOutFormat(output)->getFrameRate());

    return kNoError;
}

// MARK: CSplitFileReaderInputUnit

CSplitFileReaderInputUnit::CSplitFileReaderInputUnit(CMultiFileMediaInfo* mediaInfo) :
    CAudioMPU(0, 1), mInternals(new CSplitFileReaderInputUnitInternals(mediaInfo))
{
}

CSplitFileReaderInputUnit::~CSplitFileReaderInputUnit()
{
    delete mInternals;
}

SError CSplitFileReaderInputUnit::setup(const TPtrArray<CFileX*>& files)
{
    // Each file is paired with the file info at the same index. The list of media files is added
    // to and not cleared here, so one call per unit keeps its count equal to the number of
    // channels.
    for (UInt32 index = 0; index < files.getCount(); index++) {
        CMediaFile* mediaFile = CMediaFileRegistry::createReadMediaFile(
                *files[index], *mInternals->mMediaInfo->getFileMediaInfoAtIndex(index));
        if (mediaFile == nullptr)
            return kMediaFileCouldNotCreateError;
        // Added before it is prepared, so the list holds the file even when preparing fails and
        // setup returns early.
        mInternals->mMediaFiles.add(mediaFile);
        if (SError error = mediaFile->prepareForRead(); error != kNoError)
            return error;
    }
    return kNoError;
}

TPtrArray<CAudioTrackMediaInfo*> CSplitFileReaderInputUnit::getAudioTrackOutFormats(UInt32 output)
{
    sRequire(output == 0, __func__, __LINE__);
    sRequire(!mInternals->mMediaFiles.isEmpty(), __func__, __LINE__);
    TPtrArray<CAudioTrackMediaInfo*> fileFormats = mInternals->mMediaFiles[0]->getDecodingAudioTrackMediaInfos(0);
    if (fileFormats.isEmpty())
        return TPtrArray<CAudioTrackMediaInfo*>();
    // The first file knows its own single channel, so the copy is widened to the asset's count.
    // Two mono files are offered as one format with 2 channels, not interleaved, which matches one
    // buffer per file.
    mInternals->mFormat = *fileFormats[0];
    mInternals->mFormat.setChannels(mInternals->mMediaInfo->getAudioChannelCount(0));
    mInternals->mFormat.setInterleaved(false);

    return TPtrArray<CAudioTrackMediaInfo*>(&mInternals->mFormat);
}

void CSplitFileReaderInputUnit::setAudioTrackOutFormat(UInt32 output, const CAudioTrackMediaInfo& info)
{
    // The base class keeps the full channel count while the files get a copy with one channel: for
    // a stereo asset the unit's format says 2 and each file's says 1.
    CMPU::setAudioTrackOutFormat(output, info);
    CAudioTrackMediaInfo channelFormat(nullptr);
    channelFormat = info;
    channelFormat.setChannels(1);
    for (CMediaFile* mediaFile : mInternals->mMediaFiles)
        mediaFile->setDecodingAudioTrackMediaInfo(0, channelFormat);
}

void CSplitFileReaderInputUnit::logInstance(UInt32 kind, UInt32 index, UInt32 indent)
{
    CString names;
    for (const CMediaFile* mediaFile : mInternals->mMediaFiles)
        names += (names.isEmpty() ? CString::mEmpty : CString(", ")) + mediaFile->getName();
    // The names are joined on outside the format strings, so a percent sign in a file name is not
    // taken for a format directive.
    logIndentedLine(indent, CString::make("Split File Reader Input Unit (%u files): \"", mInternals->mMediaFiles.getCount()) +
            names + CString::make("\", %llu samples",
                                  (unsigned long long) mInternals->mMediaInfo->getDuration().getSampleCount()));
}

SError CSplitFileReaderInputUnit::readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                                                const SMPUReadRequest& request)
{
    // The loop below uses one index for files and buffers, so the counts must match exactly.
    sRequire(buffers.getAudioDataCount() == mInternals->mMediaFiles.getCount(), __func__, __LINE__);
    // The first error ends the pull for all channels. If the first file still gives a block and
    // the second is at its end, the second's answer is returned, and so the shortest file ends the
    // stream.
    for (UInt32 index = 0; index < mInternals->mMediaFiles.getCount(); index++)
        if (SError error = mInternals->mMediaFiles[index]->readAudioData(output, *buffers.getAudioData(index), request);
                error != kNoError)
            return error;
    // Compressed blocks are left as they came, since lowering their byte count could cut through a
    // packet.
    if (sIsPCM(*getAudioTrackOutFormat(output)))
        sCutToShortest(buffers);
    sSetReadTimes(buffers, info, getAudioTrackOutFormat(output)->getSampleRate(false));

    return kNoError;
}
