#include "CAudioEditActionDocument.h"

#include "CAudioDisplaySettings.h"
#include "CAudioEditActionUI.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CEditMediaFile.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CLogServices.h"
#include "CMediaFileMetadata.h"
#include "CReadArchive.h"
#include "CRecentItemsRegistry.h"
#include "CSessionDocument.h"

namespace {

const CString kAudioDataKey("audioData");
const CString kAudioTrackMetaInfoKey("audioTrackMetaInfo");
const CString kDisplayMovieViewKey("displayMovieView");
const CString kDisplayWaveformOverviewKey("displayWaveformOverview");
const CString kWaveformViewSettingsKey("waveformViewSettings");

UInt64 sAllChannelsBitmap(UInt16 channelCount)
{
    return (channelCount >= 64) ? ~0ULL : ((1ULL << channelCount) - 1);
}

} // namespace

// MARK: Load

struct CAudioEditActionLoadInternals {
    CAudioEditActionLoadInternals(const CFileX* file, CFileMediaInfo* outputFormat) :
            mDocumentFile(*file), mOutputFormat(outputFormat) {}

    static SError sFormatStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                              UInt32& status);
    static SError sWriteStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                             UInt32& status);
    void restore(SAudioEditActionContext* context, CAudioEditAction& action);

    // The mapped document: its values and the audio's bytes, read where they lie while the action runs.
    std::unique_ptr<CReadArchive> mArchive;
    CFileX mDocumentFile;
    CFileMediaInfo* mOutputFormat;
};

SError CAudioEditActionLoadInternals::sFormatStep(SAudioEditActionContext* context,
                                                  SAudioEditActionStepInfo& stepInfo, void* userData, UInt32&)
{
    auto& internals = *static_cast<CAudioEditActionLoadInternals*>(userData);
    CAudioEditAction& action = *stepInfo.mAction;
    if (!internals.mDocumentFile.doesExist())
        return kSessionFileDoesNotExistError;
    // Unlocked: other windows may open the same document meanwhile.
    internals.mArchive = std::make_unique<CReadArchive>(internals.mDocumentFile, false);
    SError error = internals.mArchive->open();
    if (error != kNoError)
        return error;
    const CDictionaryX& root = *internals.mArchive->getRootDictionary();
    // A foreign document reads as one without audio: no edit info.
    const UInt8* audioData = nullptr;
    UInt64 audioDataSize = 0;
    root.getDataInPlace(kAudioDataKey, audioData, audioDataSize);
    action.setEditInfoFromBytes(audioData, audioDataSize);
    Float32 rate = 0.0f;
    UInt16 channels = 0;
    error = action.getEditInfoFormat(&rate, &channels, nullptr, &stepInfo.mTotalCount);
    if (error != kNoError)
        return error;
    // The document holds the whole file: every channel in its place, whatever bitmap it claims.
    stepInfo.mChannelCount = channels;
    stepInfo.mChannelBitmap = sAllChannelsBitmap(channels);
    CEditMediaFile& file = *context->mEditMediaFile;
    file.setSampleRate(rate);
    file.setChannels(channels);
    if (internals.mOutputFormat->getAudioTrackMediaInfoCount() > 0) {
        CAudioTrackMediaInfo& track = *internals.mOutputFormat->getAudioTrackMediaInfoAtIndex(0);
        track.setSampleRate(rate);
        track.setChannels(channels);
    }
    action.setStepProc(sWriteStep, CString("Loading audio data..."), userData);
    return file.prepareForWrite();
}

SError CAudioEditActionLoadInternals::sWriteStep(SAudioEditActionContext* context,
                                                 SAudioEditActionStepInfo& stepInfo, void* userData, UInt32& status)
{
    auto& internals = *static_cast<CAudioEditActionLoadInternals*>(userData);
    CAudioEditAction& action = *stepInfo.mAction;
    SError error = action.pasteSamplesStep(status);
    stepInfo.mSampleRateChanged = true;
    if ((error != kNoError) || (status != CAudioEditAction::kStatusFinished))
        return error;
    error = context->mEditMediaFile->insertWrittenSamples(0);
    if (error != kNoError)
        return error;
    internals.restore(context, action);
    return kNoError;
}

// The view state, the markup and the editor's options as saved.
void CAudioEditActionLoadInternals::restore(SAudioEditActionContext* context, CAudioEditAction& action)
{
    const CDictionaryX& root = *mArchive->getRootDictionary();
    CDictionaryX metaInfo = root.getDictionary(kAudioTrackMetaInfoKey);
    *context->mAudioDisplaySettings = CAudioDisplaySettings(metaInfo);
    *context->mMediaFileMetadata = CMediaFileMetadata(metaInfo);
    context->mEditMovie = action.extractQuickTimeMovie();
    CEditMediaFile& file = *context->mEditMediaFile;
    // In memory: the editor keeps it after the document's archive is gone.
    CDictionaryX waveformViewSettings(root.getDictionary(kWaveformViewSettingsKey).getBinaryPropertyListData());
    CAudioEditActionLoadUI::updateUIFromLoad(context->mUIInfo, &file, context->mAudioDisplaySettings,
                                             root.getUInt32(kDisplayMovieViewKey, 0) == 1,
                                             root.getUInt32(kDisplayWaveformOverviewKey, 0) == 1,
                                             &waveformViewSettings);
    CTimeInfo start(CTimeInfo::kFormatSamples, 0, file.getSampleRate());
    CAudioEditActionUI::updateOverviewSamplesAdded(context->mUIInfo, start, file.getDuration());
    CAudioEditActionUI::updateWaveformSamplesAdded(context->mUIInfo, start, file.getDuration());
    CRecentItemsRegistry::addItem(CSessionDocument::kRecentItemsCategory, mDocumentFile);
}

CAudioEditActionLoad::CAudioEditActionLoad(const CFileX* documentFile, CFileMediaInfo* outputFormat,
                                           SAudioEditActionContext* context) :
        CAudioEditAction(context, CAudioEditActionLoadInternals::sFormatStep, CString("Loading audio data..."),
                         new CAudioEditActionLoadInternals(documentFile, outputFormat)),
        mInternals(static_cast<CAudioEditActionLoadInternals*>(getUserData()))
{
}

CAudioEditActionLoad::~CAudioEditActionLoad()
{
    stop();
    delete mInternals;
}

// MARK: Save

struct CAudioEditActionSaveInternals {
    explicit CAudioEditActionSaveInternals(const SAudioEditActionSaveInfo& info) :
            mDisplayMovieView(info.mDisplayMovieView), mDisplayWaveformOverview(info.mDisplayWaveformOverview),
            mFile(*info.mFile)
    {
        if (info.mWaveformViewSettings != nullptr)
            mWaveformViewSettings = *info.mWaveformViewSettings;
    }

    static SError sBeginStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                             UInt32& status);
    static SError sWriteStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                             UInt32& status);
    // The entries after the audio, which the root holds in this order.
    void storeSettings(SAudioEditActionContext& context, CDictionaryX& root) const;
    // Logs the step as this action names it; the temporary file goes with the write.
    SError fail(SError error, CString failedStep);

    UInt8 mDisplayMovieView;
    UInt8 mDisplayWaveformOverview;
    CDictionaryX mWaveformViewSettings;
    CFileX mFile;
    std::unique_ptr<SSessionWrite> mWrite;
};

void CAudioEditActionSaveInternals::storeSettings(SAudioEditActionContext& context, CDictionaryX& root) const
{
    CDictionaryX metaInfo = context.mAudioDisplaySettings->getDictionary();
    metaInfo.addFrom(context.mMediaFileMetadata->getAsDictionary(CDocumentContext()));
    root.setDictionary(kAudioTrackMetaInfoKey, metaInfo);
    root.setUInt32(kDisplayMovieViewKey, mDisplayMovieView ? 1 : 0);
    root.setUInt32(kDisplayWaveformOverviewKey, mDisplayWaveformOverview ? 1 : 0);
    root.setDictionary(kWaveformViewSettingsKey, mWaveformViewSettings);
}

SError CAudioEditActionSaveInternals::fail(SError error, CString failedStep)
{
    if (failedStep == CString("opening write archive"))
        failedStep = CString("opening temporary file for write");
    else if ((failedStep == CString("closing archive")) || failedStep.isEmpty())
        failedStep = CString("writing data to temporary file");
    logErrorCode(error, failedStep, "CAudioEditActionSave", "sProcess", __LINE__);
    mWrite.reset();
    return error;
}

// The document is written as it goes: the audio straight from the working file, a megabyte at a time.
SError CAudioEditActionSaveInternals::sBeginStep(SAudioEditActionContext* context,
                                                 SAudioEditActionStepInfo& stepInfo, void* userData, UInt32&)
{
    auto& internals = *static_cast<CAudioEditActionSaveInternals*>(userData);
    CAudioEditAction& action = *stepInfo.mAction;
    if (context->mEditMovie != nullptr)
        action.clearEditInfoMovie();
    CString failedStep;
    SError error = CSessionDocument::beginWrite(internals.mFile, internals.mWrite, failedStep);
    if (error != kNoError)
        return internals.fail(error, failedStep);
    error = action.beginCopyToArchive(internals.mWrite->mArchive, kAudioDataKey);
    if (error != kNoError)
        return internals.fail(error, CString());
    action.setStepProc(sWriteStep, CString("Saving audio data..."), userData);
    return kNoError;
}

SError CAudioEditActionSaveInternals::sWriteStep(SAudioEditActionContext* context,
                                                 SAudioEditActionStepInfo& stepInfo, void* userData, UInt32& status)
{
    auto& internals = *static_cast<CAudioEditActionSaveInternals*>(userData);
    SError error = stepInfo.mAction->copySamplesToArchiveStep(status);
    if (error != kNoError)
        return internals.fail(error, CString());
    if (status != CAudioEditAction::kStatusFinished)
        return kNoError;
    internals.storeSettings(*context, *internals.mWrite->mArchive.getRootDictionary());
    CString failedStep;
    error = CSessionDocument::finishWrite(*internals.mWrite, failedStep);
    if (error != kNoError)
        return internals.fail(error, failedStep);
    internals.mWrite.reset();
    CRecentItemsRegistry::addItem(CSessionDocument::kRecentItemsCategory, internals.mFile);
    stepInfo.mContentSaved = true;
    return kNoError;
}

CAudioEditActionSave::CAudioEditActionSave(const SAudioEditActionSaveInfo& info, SAudioEditActionContext* context) :
        CAudioEditAction(context, CAudioEditActionSaveInternals::sBeginStep, CString("Saving audio data..."),
                         new CAudioEditActionSaveInternals(info)),
        mInternals(static_cast<CAudioEditActionSaveInternals*>(getUserData()))
{
    setRange(kRangeAll);
}

CAudioEditActionSave::~CAudioEditActionSave()
{
    stop();
    delete mInternals;
}
