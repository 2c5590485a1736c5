/*
 * Moves media from the pipeline into output files, one block per step. setup comes first, because
 * it creates the media file that offers formats and takes the data; formats are set next, and
 * doWork then reads from the source units and writes to the output until each track has ended.
 * Track records kept between steps hold the position that picks the next track and the end flag
 * that leads to completion. The end-of-data code has two meanings here: from a source it ends one
 * track, while from a unit's own step it says that the files are complete. The split unit has a
 * single input and spreads its channels over several outputs.
 */
#include "CFileWriterOutputUnit.h"

#include "Assertions.h"
#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CFileMediaInfo.h"
#include "CFileWriterFileInfo.h"
#include "CLogServices.h"
#include "CMediaFile.h"
#include "CMediaFileRegistry.h"
#include "CSplitAudioFileRegistry.h"
#include "CVideoTrackMediaInfo.h"

#include <algorithm>
#include <memory>

namespace {

// Each step moves at most this much of one track, which keeps a co-operative step short.
constexpr UInt32 kBlockBytes = 16384;

// Progress of one audio input. The buffers are reused by each read, and nothing here clears the
// end flag, so an ended track is not read again.
struct SAudioTrackRecord {
    bool mEnded = false;
    std::unique_ptr<CAudioDataArray> mBuffers;
    CTimeInfo mPosition;
};

// Progress of one video input; the position counts frames where the audio record counts samples.
struct SVideoTrackRecord {
    bool mEnded = false;
    SMPUVideoData mVideoData;
    CTimeInfo mPosition;
};

// The not ended record with the smallest position, the lower index among equal ones; -1 when all have ended.
template <typename Record> SInt32 sGetTrackFurthestBehind(const TPtrArray<Record*>& records)
{
    // The strict comparison below keeps the earlier record on a tie. With positions 3, 1 and 1 and
    // record 1 ended, the answer is 2; were record 1 still running, it would be 1.
    SInt32 chosen = -1;
    for (UInt32 index = 0; index < records.getCount(); index++) {
        if (records[index]->mEnded)
            continue;
        if ((chosen < 0) || (records[index]->mPosition < records[(UInt32) chosen]->mPosition))
            chosen = (SInt32) index;
    }
    return chosen;
}

// The write record of the file info's type, or 'Core' 'Parm' logged for the unit.
SError sGetWriteInfo(const CFileMediaInfo& fileMediaInfo, const char* unitName, CMediaFileWriteInfo*& writeInfo)
{
    writeInfo = CMediaFileRegistry::getWriteFileInfoForID(fileMediaInfo.getFileTypeID());
    if (writeInfo != nullptr)
        return kNoError;
    logErrorCode(kParameterError, CString("getting write info"), unitName, "setup", __LINE__);
    return kParameterError;
}

}

// The file info and the output are borrowed: both must outlive the unit, and deleting this block
// leaves them alone.
struct CFileWriterOutputUnitInternals {
    CFileWriterOutputUnitInternals(CFileMediaInfo* fileMediaInfo, CFileWriterFileInfo* output) :
        mFileMediaInfo(fileMediaInfo), mOutput(output)
    {
    }

    CFileMediaInfo* mFileMediaInfo;
    CFileWriterFileInfo* mOutput;
    CString mFinderComment;
    // Both lists stay empty until the first doWork, which takes their emptiness as the sign to
    // build them.
    TPtrArray<SAudioTrackRecord*> mAudioTracks{true};
    TPtrArray<SVideoTrackRecord*> mVideoTracks{true};
};

// State of the split unit. Of what it points to, it deletes only the buffers; the outputs belong
// to the caller.
struct CSplitFileWriterOutputUnitInternals {
    CSplitFileWriterOutputUnitInternals(const CFileMediaInfo& fileMediaInfo, CFileWriterFileInfos* outputs) :
        mOutputs(outputs)
    {
        // The file info needs at least one audio track, as track 0 is changed at once. The copy
        // has to come first, or the caller's own track would turn mono.
        mFileMediaInfo = fileMediaInfo;
        CAudioTrackMediaInfo* track = mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0);
        track->setInterleaved(false);
        track->setChannels(1);
    }
    ~CSplitFileWriterOutputUnitInternals() { delete mBuffers; }

    // Null until the first doAudioWork, when the number of outputs to serve is taken.
    CAudioDataArray* mBuffers = nullptr;
    // Storage for the format that getAudioTrackInFormats offers by pointer. Each such call
    // rewrites it, so a list returned earlier shows the new values.
    CAudioTrackMediaInfo mFormat{nullptr};
    // Of each output, one channel: the caller's info keeps the channels the pipeline is planned for.
    CFileMediaInfo mFileMediaInfo{nullptr};
    CString mFinderComment;
    CFileWriterFileInfos* mOutputs;
};

// MARK: CFileWriterOutputUnit

CFileWriterOutputUnit::CFileWriterOutputUnit(CFileMediaInfo* fileMediaInfo, CFileWriterFileInfo* output) :
    COutputUnitMPU(fileMediaInfo->getAudioTrackMediaInfoCount(), fileMediaInfo->getVideoTrackMediaInfoCount()),
    mInternals(new CFileWriterOutputUnitInternals(fileMediaInfo, output))
{
}

CFileWriterOutputUnit::~CFileWriterOutputUnit()
{
    delete mInternals;
}

// Looks up the write record by file type, then lets the output create its media file with it. The
// Finder comment is kept only on success and waits for complete().
SError CFileWriterOutputUnit::setup(const CString& finderComment, CMediaAsset* asset,
                                    const CMetadataValueProvider& metadata, UInt32 writeOptions)
{
    CMediaFileWriteInfo* writeInfo = nullptr;
    SError error = sGetWriteInfo(*mInternals->mFileMediaInfo, "CFileWriterOutputUnit", writeInfo);
    if (error == kNoError)
        error = mInternals->mOutput->createMediaFile(writeInfo, mInternals->mFileMediaInfo, asset, metadata,
                                                     writeOptions);
    if (error == kNoError)
        mInternals->mFinderComment = finderComment;
    return error;
}

TPtrArray<CAudioTrackMediaInfo*> CFileWriterOutputUnit::getAudioTrackInFormats(UInt32 input)
{
    return mInternals->mOutput->getAudioTrackInFormats(input);
}

void CFileWriterOutputUnit::setAudioTrackInFormat(UInt32 input, const CAudioTrackMediaInfo& info)
{
    // Links carry channel counts: the encoder keeps the order it offered, in which the pipeline delivers.
    CAudioTrackMediaInfo format(nullptr);
    // Works on a copy, since the info is the caller's and its channel order may have to change.
    format = info;
    TPtrArray<CAudioTrackMediaInfo*> offered = getAudioTrackInFormats(input);
    if (!offered.isEmpty() && (offered[0]->getChannelCount() == info.getChannelCount()))
        format.setChannels(offered[0]->getChannels());
    // The base class and the output get the same adjusted format, so that reading and writing
    // agree on the channel order.
    CMPU::setAudioTrackInFormat(input, format);
    mInternals->mOutput->setAudioTrackInFormat(input, format);
}

TPtrArray<CVideoTrackMediaInfo*> CFileWriterOutputUnit::getVideoTrackInFormats(UInt32 input)
{
    return mInternals->mOutput->getVideoTrackInFormats(input);
}

void CFileWriterOutputUnit::setVideoTrackInFormat(UInt32 input, const CVideoTrackMediaInfo& info)
{
    CMPU::setVideoTrackInFormat(input, info);
    mInternals->mOutput->setVideoTrackInFormat(input, info);
}

void CFileWriterOutputUnit::logInstance(UInt32 kind, UInt32 index, UInt32 indent)
{
    logIndentedLine(indent, CString("File Writer Output Unit: ") + mInternals->mOutput->getFileName());
}

SError CFileWriterOutputUnit::doWork(SMPUReadInfo& audioInfo, SMPUReadInfo& videoInfo)
{
    if (mInternals->mOutput->getMediaFile() == nullptr)
        return kMediaFileCouldNotCreateError;
    // Built on the first step rather than in the constructor, because buffer counts and rates come
    // from formats that are set later. A unit without inputs leaves both lists empty and completes
    // at once below.
    if (mInternals->mAudioTracks.isEmpty() && mInternals->mVideoTracks.isEmpty()) {
        for (UInt32 input = 0; input < getAudioTrackInCount(); input++) {
            const CAudioTrackMediaInfo& format = *getAudioTrackInFormat(input);
            // Interleaved audio needs one buffer, other audio one for each channel: six separate
            // channels give six buffers. The minimum of 1 covers a format that reports no
            // channels.
            UInt32 bufferCount = format.isInterleaved() ? 1 : std::max<UInt32>(format.getChannelCount(), 1);
            mInternals->mAudioTracks.add(new SAudioTrackRecord{
                    false, std::make_unique<CAudioDataArray>(bufferCount, kBlockBytes),
                    CTimeInfo(CTimeInfo::kFormatSamples, 0, format.getSampleRate(false))});
        }
        for (UInt32 input = 0; input < getVideoTrackInCount(); input++)
            mInternals->mVideoTracks.add(new SVideoTrackRecord{
                    false, SMPUVideoData(),
                    CTimeInfo(CTimeInfo::kFormatFrames, 0, getVideoTrackInFormat(input)->getFrameRate())});
    }

    SInt32 audioTrack = sGetTrackFurthestBehind(mInternals->mAudioTracks);
    SInt32 videoTrack = sGetTrackFurthestBehind(mInternals->mVideoTracks);
    // Nothing is left to read: the unit has no inputs, or it was stepped again after its last
    // track ended.
    if ((audioTrack < 0) && (videoTrack < 0))
        return complete();
    // Positions are compared as times. Audio at 48000 samples of 48000 Hz and video at 24 frames
    // of 24 per second both stand at one second, and this tie goes to video, as does the start,
    // where both are at zero.
    bool servesAudio = (audioTrack >= 0) && ((videoTrack < 0) ||
            (mInternals->mAudioTracks[(UInt32) audioTrack]->mPosition <
             mInternals->mVideoTracks[(UInt32) videoTrack]->mPosition));
    SError error = servesAudio ? serveAudioTrack((UInt32) audioTrack, audioInfo) :
            serveVideoTrack((UInt32) videoTrack, videoInfo);
    if (error != kNoError)
        return error;

    // Checked again after serving, so that the step that finds the end of the last track also
    // completes the file instead of leaving that to one more step.
    return ((sGetTrackFurthestBehind(mInternals->mAudioTracks) < 0) &&
            (sGetTrackFurthestBehind(mInternals->mVideoTracks) < 0)) ? complete() : kNoError;
}

// Reads one block into the track's own buffers and passes it on. The source's end of data becomes
// a flag and no error, because returned as it is it would tell the owner that the whole unit had
// finished.
SError CFileWriterOutputUnit::serveAudioTrack(UInt32 track, SMPUReadInfo& info)
{
    SAudioTrackRecord& record = *mInternals->mAudioTracks[track];
    SError error = readAudioDataFromSource(track, *record.mBuffers, info, SMPUReadRequest::getDefault());
    if (error == kEndOfDataError) {
        record.mEnded = true;
        return kNoError;
    }
    if (error != kNoError)
        return error;
    CAudioData* block = record.mBuffers->getAudioData(0);
    // Counts frames, not single channel values: 4096 stereo frames move the position by 4096.
    record.mPosition.addSampleCount(block->getFrameCount());

    return mInternals->mOutput->writeAudioData(track, block);
}

// The video counterpart of serveAudioTrack, with the same handling of the source's end.
SError CFileWriterOutputUnit::serveVideoTrack(UInt32 track, SMPUReadInfo& info)
{
    SVideoTrackRecord& record = *mInternals->mVideoTracks[track];
    SError error = readVideoDataFromSource(track, record.mVideoData, info, SMPUReadRequest::getDefault());
    if (error == kEndOfDataError) {
        record.mEnded = true;
        return kNoError;
    }
    if (error != kNoError)
        return error;
    // Advances by the count the read filled in, so a block holding several frames moves the track
    // by that many.
    record.mPosition.addFrameCount(record.mVideoData.mFrameCount);

    return mInternals->mOutput->writeVideoData(track, &record.mVideoData);
}

// Success is reported as end of data, not as no error, which is what stops the owner's loop. The
// Finder comment follows completeWriting because the file has its final name only from then on.
SError CFileWriterOutputUnit::complete()
{
    if (SError error = mInternals->mOutput->completeWriting(); error != kNoError)
        return error;
    if (!mInternals->mFinderComment.isEmpty())
        (void) mInternals->mOutput->setFinderComment(mInternals->mFinderComment);

    return kEndOfDataError;
}

// MARK: CSplitFileWriterOutputUnit

CSplitFileWriterOutputUnit::CSplitFileWriterOutputUnit(CFileMediaInfo* fileMediaInfo,
                                                       CFileWriterFileInfos* outputs) :
    CAudioOutputUnitMPU(1), mInternals(new CSplitFileWriterOutputUnitInternals(*fileMediaInfo, outputs))
{
}

CSplitFileWriterOutputUnit::~CSplitFileWriterOutputUnit()
{
    delete mInternals;
}

SError CSplitFileWriterOutputUnit::setup(const CString& finderComment, CMediaAsset* asset,
                                         const CMetadataValueProvider& metadata, UInt32 writeOptions)
{
    CMediaFileWriteInfo* writeInfo = nullptr;
    SError error = sGetWriteInfo(mInternals->mFileMediaInfo, "CSplitFileWriterOutputUnit", writeInfo);
    if (error == kNoError)
        error = mInternals->mOutputs->createMediaFiles(writeInfo, &mInternals->mFileMediaInfo, asset, metadata,
                                                       writeOptions);
    if (error == kNoError)
        mInternals->mFinderComment = finderComment;
    return error;
}

TPtrArray<CAudioTrackMediaInfo*> CSplitFileWriterOutputUnit::getAudioTrackInFormats(UInt32 input)
{
    // The 0 passed on the next line is the track; the outputs take the same format, so one offer
    // serves them all.
    UInt32 outputCount = mInternals->mOutputs->getFileWriterFileInfoCount();
    TPtrArray<CAudioTrackMediaInfo*> offered = mInternals->mOutputs->getAudioTrackInFormats(0);
    if ((outputCount == 0) || offered.isEmpty())
        return TPtrArray<CAudioTrackMediaInfo*>();
    // The outputs are named by the default set of their count: the channels are taken in its order.
    const CSplitAudioFileExtensionSet* set = CSplitAudioFileRegistry::getDefaultExtensionSet((UInt16) outputCount);
    // Starts from the offered format and changes only the channels and the interleaving. With six
    // outputs it takes the channel map of the default set for six, or the plain count 6 when there
    // is no such set.
    mInternals->mFormat = *offered[0];
    mInternals->mFormat.setChannels((set != nullptr) ? CSplitAudioFileRegistry::getChannelMap(*set) :
                                                       (UInt16) outputCount);
    mInternals->mFormat.setInterleaved(false);

    return TPtrArray<CAudioTrackMediaInfo*>(&mInternals->mFormat);
}

// The base class keeps the full multichannel format in which the source delivers, while the
// outputs are told one channel each. A six-channel stream is thus read as six channels and written
// as six mono tracks.
void CSplitFileWriterOutputUnit::setAudioTrackInFormat(UInt32 input, const CAudioTrackMediaInfo& info)
{
    CMPU::setAudioTrackInFormat(input, info);
    CAudioTrackMediaInfo channelFormat(nullptr);
    channelFormat = info;
    channelFormat.setChannels(1);
    mInternals->mOutputs->setAudioTrackInFormat(0, channelFormat);
}

void CSplitFileWriterOutputUnit::logInstance(UInt32 kind, UInt32 index, UInt32 indent)
{
    logIndentedLine(indent, CString::make("Split File Writer Output Unit (%u files): \"",
                                          mInternals->mOutputs->getFileWriterFileInfoCount()) +
                                    mInternals->mOutputs->getFileNames() + CString("\""));
}

SError CSplitFileWriterOutputUnit::doAudioWork(SMPUReadInfo& info)
{
    // One buffer for each output, since output i writes buffer i. They are made once and refilled
    // by later steps.
    if (mInternals->mBuffers == nullptr)
        mInternals->mBuffers = new CAudioDataArray(mInternals->mOutputs->getFileWriterFileInfoCount(), kBlockBytes);
    SError error = readAudioDataFromSource(0, *mInternals->mBuffers, info, SMPUReadRequest::getDefault());
    // All files are completed before any Finder comment is set; a failed completion is returned
    // and leaves the comments unset.
    if (error == kEndOfDataError) {
        if (SError completeError = mInternals->mOutputs->completeWriting(); completeError != kNoError)
            return completeError;
        // The empty test sits in the loop condition, so without a comment no output is visited.
        for (UInt32 index = 0; !mInternals->mFinderComment.isEmpty() &&
                               (index < mInternals->mOutputs->getFileWriterFileInfoCount()); index++)
            (void) mInternals->mOutputs->getFileWriterFileInfoAtIndex(index)->setFinderComment(
                    mInternals->mFinderComment);
        return kEndOfDataError;
    }
    if (error != kNoError)
        return error;

    return mInternals->mOutputs->writeAudioData(0, *mInternals->mBuffers);
}
