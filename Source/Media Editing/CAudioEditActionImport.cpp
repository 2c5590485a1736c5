/*
 * Fills a working file with sound, one pipeline unit per step call, from a library asset or a
 * plain file. The first call of either step function finds no output unit and runs setUp, which
 * opens a reader and connects it to a writer over the working file; that call and the later ones
 * then go on to sImportWork. This moves audio until the data ends, splices the written blocks in
 * at sample 0 and reports the finished status, on which the step function updates the views. The
 * asset import keeps the working file's format, while the file import replaces its rate and
 * channels first.
 */
#include "CAudioEditActionImport.h"

#include "CAudioDisplaySettings.h"
#include "CAudioEditActionUI.h"
#include "CAudioTrackMediaInfo.h"
#include "CEditMediaFile.h"
#include "CEditMediaFileWriterOutputUnit.h"
#include "CFileMediaInfo.h"
#include "CFileReaderInputUnit.h"
#include "CFileX.h"
#include "CMPU.h"
#include "CMediaAsset.h"
#include "CMediaAssetLibrary.h"
#include "CMediaFileMetadata.h"
#include "CMediaFileRegistry.h"
#include "CProcessingServices.h"

namespace {

const CString kImportingText("Importing audio data...");

// The pipeline from a reader into the working file's writer; on failure the reader goes and the writer stays for
// the action to delete.
SError sConnect(CMPU* reader, CAudioOutputUnitMPU* writer, UInt8 bits, UInt16 channels, Float32 sampleRate)
{
    SError error = CProcessingServices::connectAudioMPUs(reader, 0, writer, 0, bits, channels, sampleRate, 0.0f,
                                                         0.0f);
    // The reader is deleted only on failure, so a caller must not touch it after an error from
    // here.
    if (error != kNoError) {
        delete reader;
        return error;
    }
    writer->logProcessChain(CString("Edit Action Process Chain:"));
    return kNoError;
}

// One unit of work; at the end the written blocks go in at the start of the sound.
SError sImportWork(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, CAudioOutputUnitMPU& writer,
                   SMPUReadInfo& readInfo, UInt32& status)
{
    SError error = writer.doAudioWork(readInfo);
    // Progress can only add up sample counts, so a unit that reports its time in another type
    // leaves the done count as it was.
    if (readInfo.mTime.getType() == CTimeInfo::kTypeSamples)
        stepInfo.mDoneCount += readInfo.mTime.getSampleCount();
    if (error == kNoError)
        return kNoError;
    // The end of the data arrives as an error code but is the normal way out; any other code fails
    // the import before its sound is spliced in.
    if (error != kEndOfDataError)
        return error;
    CEditMediaFile& file = *context->mEditMediaFile;
    error = file.insertWrittenSamples(0);
    if (error != kNoError)
        return error;
    // The view opens on the whole sound, so the duration is read after the splice, when the new
    // samples count.
    context->mAudioDisplaySettings->mViewWindowDuration = file.getDuration();
    stepInfo.mSamplesChanged = true;
    stepInfo.mDurationChanged = true;
    stepInfo.mResetPlayback = true;
    status = CAudioEditAction::kStatusFinished;
    return kNoError;
}

} // namespace

// MARK: Asset

struct CAudioEditActionImportAssetInternals {
    explicit CAudioEditActionImportAssetInternals(CMediaAsset* asset) : mMediaAsset(asset) {}
    // The writer is the action's from the moment setUp stores it, whether the import ends, fails
    // or is stopped halfway. The asset is only borrowed.
    ~CAudioEditActionImportAssetInternals() { delete mOutputUnit; }

    SError setUp(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo);
    static SError sStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                        UInt32& status);

    SMPUReadInfo mReadInfo;
    CMediaAsset* mMediaAsset;
    // Null until setUp has made it, which is how sStep recognizes its first call.
    CAudioOutputUnitMPU* mOutputUnit = nullptr;
    TPtrArray<CFileX*> mFiles{true};
};

// Checks the files, makes the writer, then the reader, then joins them. After the writer is
// stored, an error return has only the reader to delete, and once sConnect has been called not
// even that.
SError CAudioEditActionImportAssetInternals::setUp(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo)
{
    CMediaAsset& asset = *mMediaAsset;
    // An asset without files (a damaged database) has nothing to read: as missing as one whose files went.
    bool isMissing = asset.getFileMediaInfoCount() == 0;
    for (UInt32 index = 0; index < asset.getFileMediaInfoCount(); index++) {
        auto* file = new CFileX(asset.getMediaAssetLibrary()->getFolder(),
                                asset.getFileMediaInfoAtIndex(index)->getFilename(), 0);
        mFiles.add(file);
        // One missing file is enough to refuse the asset, since its channel files are read
        // together. The loop still goes on, so mFiles has one entry per description.
        isMissing = isMissing || !file->doesExist();
    }
    if (isMissing) {
        CAudioEditActionImportAssetUI::showCantFindFileAlert(context->mUIInfo, asset.getFilenamesAsString());
        return kFileXDoesNotExistError;
    }
    CEditMediaFile& editFile = *context->mEditMediaFile;
    // The asset is brought to the format the working file already has; nothing here changes the
    // file's own rate or channels.
    const CAudioTrackMediaInfo& format = *editFile.getEncodingAudioTrackMediaInfos(0)[0];
    mOutputUnit = new CEditMediaFileWriterOutputUnit(&editFile);
    CMPU* reader = nullptr;
    SError error = kNoError;
    // A single file is read directly, while several go through one split reader that takes them
    // all, in the order of the asset's descriptions.
    if (asset.getFileMediaInfoCount() == 1) {
        auto* fileReader = new CFileReaderInputUnit(asset.getFileMediaInfoAtIndex(0));
        reader = fileReader;
        error = fileReader->setup(*mFiles[0]);
    } else {
        auto* splitReader = new CSplitFileReaderInputUnit(&asset);
        reader = splitReader;
        error = splitReader->setup(mFiles);
    }
    if (error != kNoError) {
        delete reader;
        return error;
    }
    error = sConnect(reader, mOutputUnit, format.getBitDepth(), format.getChannelCount(), format.getSampleRate(false));
    stepInfo.mTotalCount = asset.getDuration().getSampleCount();
    return error;
}

SError CAudioEditActionImportAssetInternals::sStep(SAudioEditActionContext* context,
                                                   SAudioEditActionStepInfo& stepInfo, void* userData, UInt32& status)
{
    auto& internals = *static_cast<CAudioEditActionImportAssetInternals*>(userData);
    if (internals.mOutputUnit == nullptr) {
        SError error = internals.setUp(context, stepInfo);
        if (error != kNoError)
            return error;
    }
    // The read info lives as long as the action, to keep the asset's rate set by the constructor.
    // Its count goes back to zero for each unit, or a unit that left the time alone would add the
    // previous count to the progress again.
    internals.mReadInfo.mTime.setSampleCount(0);
    SError error = sImportWork(context, stepInfo, *internals.mOutputUnit, internals.mReadInfo, status);
    if ((error == kNoError) && (status == CAudioEditAction::kStatusFinished)) {
        // On the last unit the views are told that samples were added from 0 over the file's full
        // duration.
        CTimeInfo start(CTimeInfo::kFormatSamples, 0, context->mEditMediaFile->getSampleRate());
        CTimeInfo duration = context->mEditMediaFile->getDuration();
        CAudioEditActionUI::updateOverviewSamplesAdded(context->mUIInfo, start, duration);
        CAudioEditActionUI::updateWaveformSamplesAdded(context->mUIInfo, start, duration);
    }
    return error;
}

// The internals go to the base as user data and are fetched back from it, so the step function and
// mInternals share one object. The asset must be valid here, since its rate is read at once, and
// must stay so while steps run.
CAudioEditActionImportAsset::CAudioEditActionImportAsset(CMediaAsset* asset, SAudioEditActionContext* context) :
        CAudioEditAction(context, CAudioEditActionImportAssetInternals::sStep, kImportingText,
                         new CAudioEditActionImportAssetInternals(asset)),
        mInternals(static_cast<CAudioEditActionImportAssetInternals*>(getUserData()))
{
    // The first step runs on a later pass: the rate may come after the start.
    mInternals->mReadInfo.mTime = CTimeInfo(CTimeInfo::kFormatSamples, 0, asset->getAudioSampleRate(0));
}

CAudioEditActionImportAsset::~CAudioEditActionImportAsset()
{
    // Stopping comes before the delete because a step reaches the internals through the user data.
    stop();
    delete mInternals;
}

// MARK: File

struct CAudioEditActionImportFileInternals {
    // The file is held by value, but the asset and the output format are borrowed and must outlive
    // the steps: setUp writes to both.
    CAudioEditActionImportFileInternals(const CFileX& file, CMediaAsset* asset, CFileMediaInfo* outputFormat) :
            mMediaAsset(asset), mOutputFormat(outputFormat), mFile(file) {}
    ~CAudioEditActionImportFileInternals() { delete mOutputUnit; }

    SError setUp(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo);
    static SError sStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                        UInt32& status);

    CMediaAsset* mMediaAsset;
    CFileMediaInfo* mOutputFormat;
    CAudioOutputUnitMPU* mOutputUnit = nullptr;
    CFileX mFile;
};

SError CAudioEditActionImportFileInternals::setUp(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo)
{
    // A file that is recognized but has no audio track, such as a silent movie, is refused like an
    // unknown one. The check also makes the use of track 0 below valid.
    if (!CMediaFileRegistry::canIDFile(mFile, *mOutputFormat, *context->mMediaFileMetadata) ||
        (mOutputFormat->getAudioTrackMediaInfoCount() == 0)) {
        CAudioEditActionImportFileUI::showCantOpenFileAlert(context->mUIInfo, mFile.getName());
        return CAudioEditAction::kNoEditInfoError;
    }
    // The name is set before the copy, so the session's format and the asset's description both
    // carry it.
    mOutputFormat->setFilename(mFile.getName());
    auto* description = new CFileMediaInfo(mMediaAsset);
    *description = *mOutputFormat;
    mMediaAsset->addFileMediaInfo(description);
    CEditMediaFile& editFile = *context->mEditMediaFile;
    const CAudioTrackMediaInfo& track = *mOutputFormat->getAudioTrackMediaInfoAtIndex(0);
    // Rate and channels must be in place before the connection below, which reads them back from
    // the working file. The bit depth is not taken over: getBits() still gives the file's own.
    editFile.setSampleRate(track.getSampleRate(true));
    editFile.setChannels(track.getChannels());
    mOutputUnit = new CEditMediaFileWriterOutputUnit(&editFile);
    // Index 0 is the description just added as long as the working asset came without any.
    auto* reader = new CFileReaderInputUnit(mMediaAsset->getFileMediaInfoAtIndex(0));
    SError error = reader->setup(mFile);
    if (error != kNoError) {
        delete reader;
        return error;
    }
    error = sConnect(reader, mOutputUnit, editFile.getBits(), editFile.getChannels(), editFile.getSampleRate());
    stepInfo.mTotalCount = mMediaAsset->getDuration().getSampleCount();
    return error;
}

SError CAudioEditActionImportFileInternals::sStep(SAudioEditActionContext* context,
                                                  SAudioEditActionStepInfo& stepInfo, void* userData, UInt32& status)
{
    auto& internals = *static_cast<CAudioEditActionImportFileInternals*>(userData);
    if (internals.mOutputUnit == nullptr) {
        SError error = internals.setUp(context, stepInfo);
        if (error != kNoError)
            return error;
    }
    SMPUReadInfo readInfo;
    // The rate is known only after setUp, so the read info is made anew in each call and not in
    // the constructor.
    readInfo.mTime = CTimeInfo(CTimeInfo::kFormatSamples, 0, context->mEditMediaFile->getSampleRate());
    SError error = sImportWork(context, stepInfo, *internals.mOutputUnit, readInfo, status);
    if ((error == kNoError) && (status == CAudioEditAction::kStatusFinished)) {
        // The views are given the working file again, not just a range of added samples, because
        // its rate and channels may differ from those they were showing.
        CAudioEditActionUI::setOverviewEditMediaFile(context->mUIInfo, context->mEditMediaFile);
        CAudioEditActionUI::setWaveformEditMediaFile(context->mUIInfo, context->mEditMediaFile);
        stepInfo.mSampleRateChanged = true;
    }
    return error;
}

CAudioEditActionImportFile::CAudioEditActionImportFile(const CFileX& file, CMediaAsset* workingAsset,
                                                       CFileMediaInfo* outputFormat,
                                                       SAudioEditActionContext* context) :
        CAudioEditAction(context, CAudioEditActionImportFileInternals::sStep, kImportingText,
                         new CAudioEditActionImportFileInternals(file, workingAsset, outputFormat)),
        mInternals(static_cast<CAudioEditActionImportFileInternals*>(getUserData()))
{
}

CAudioEditActionImportFile::~CAudioEditActionImportFile()
{
    // As in the asset import, no step may run once the internals are gone.
    stop();
    delete mInternals;
}
