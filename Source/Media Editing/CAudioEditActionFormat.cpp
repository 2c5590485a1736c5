#include "CAudioEditActionFormat.h"

#include "CAudioDisplaySettings.h"
#include "CAudioEditActionUI.h"
#include "CAudioTrackMediaInfo.h"
#include "CEditMediaFile.h"
#include "CEditMediaFileReaderInputUnit.h"
#include "CEditMediaFileWriterOutputUnit.h"
#include "CFileMediaInfo.h"
#include "CMediaFileMetadata.h"
#include "CMixerAudioMPU.h"
#include "CProcessingServices.h"

#include <cmath>
#include <limits>
#include <memory>

namespace {

// The working file's description as the sheets offer it: an integer AIFF of its format.
struct SSheetFormat {
    explicit SSheetFormat(const CEditMediaFile& file) : mFileTypeID(file.getFileMediaInfo().getFileTypeID())
    {
        mFormat = file.getFileMediaInfo();
        CAudioTrackMediaInfo& track = getTrack();
        mCodecTypeID = track.getCodecTypeID();
        mChannelCount = file.getChannels();
        mSampleRate = file.getSampleRate();
        track.setSampleRate(mSampleRate);
        mFormat.setFileTypeID('AIFF');
        track.setCodecTypeID('NONE');
    }

    CAudioTrackMediaInfo& getTrack() const { return *mFormat.getAudioTrackMediaInfoAtIndex(0); }
    // The working file's own types back, for making a working file of the format.
    void restoreTypes()
    {
        mFormat.setFileTypeID(mFileTypeID);
        getTrack().setCodecTypeID(mCodecTypeID);
    }

    CFileMediaInfo mFormat{nullptr};
    UInt32 mFileTypeID;
    UInt32 mCodecTypeID = 0;
    UInt16 mChannelCount = 0;
    Float32 mSampleRate = 0.0f;
};

// A new working file of a format, filled from the current one through a pipeline and handed to the context once
// the written frames are spliced in. Until then the action owns it; a failure leaves the context as it was.
struct SNewWorkingFile {
    SNewWorkingFile() = default;
    SNewWorkingFile(const SNewWorkingFile&) = delete;
    SNewWorkingFile& operator=(const SNewWorkingFile&) = delete;
    ~SNewWorkingFile()
    {
        delete mOutputUnit;
        delete mEditMediaFile;
    }

    // One unit of the writer's work, the pipeline made at the first call; isDone once the new file is the
    // context's. The format's track has its final channels and rate; with mixToMono a mixer takes the stereo
    // source down.
    SError work(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, CFileMediaInfo& format,
                bool mixToMono, bool& isDone);
    SError setUp(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, CFileMediaInfo& format,
                 bool mixToMono);

    CEditMediaFile* mEditMediaFile = nullptr;
    CEditMediaFileWriterOutputUnit* mOutputUnit = nullptr;
};

SError SNewWorkingFile::setUp(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo,
                              CFileMediaInfo& format, bool mixToMono)
{
    CEditMediaFile& source = *context->mEditMediaFile;
    CAudioTrackMediaInfo& track = *format.getAudioTrackMediaInfoAtIndex(0);
    track.getDuration().setSampleRate(track.getSampleRate(true));
    track.getDuration().setSampleCount(0);
    mEditMediaFile = new CEditMediaFile(format);
    mOutputUnit = new CEditMediaFileWriterOutputUnit(mEditMediaFile);
    CMPU* front = mOutputUnit;
    UInt16 channels = track.getChannelCount();
    Float32 rate = track.getSampleRate(true);
    if (mixToMono) {
        auto* mixer = new CMixerAudioMPU(source.getChannels(), channels);
        SError error = CProcessingServices::connectAudioMPUs(mixer, 0, mOutputUnit, 0, track.getBitDepth(), 1, rate,
                                                             0.0f, 0.0f);
        if (error != kNoError) {
            delete mixer;
            return error;
        }
        front = mixer;
        channels = source.getChannels();
    }
    source.setReadRange(0, source.getDuration().getSampleCount());
    source.setReadChannels(CEditMediaFile::kAllChannels, 0xFFFFFFFF);
    auto* reader = new CEditMediaFileReaderInputUnit(&source);
    SError error = CProcessingServices::connectAudioMPUs(reader, 0, front, 0, track.getBitDepth(), channels, rate,
                                                         0.0f, 0.0f);
    if (error != kNoError) {
        delete reader;
        return error;
    }
    mOutputUnit->logProcessChain(CString("Edit Action Process Chain:"));
    stepInfo.mTotalCount = source.getDuration().getSampleCount();
    return kNoError;
}

SError SNewWorkingFile::work(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo,
                             CFileMediaInfo& format, bool mixToMono, bool& isDone)
{
    isDone = false;
    SError error = (mOutputUnit == nullptr) ? setUp(context, stepInfo, format, mixToMono) : kNoError;
    if (error != kNoError)
        return error;
    SMPUReadInfo readInfo;
    error = mOutputUnit->doAudioWork(readInfo);
    if (readInfo.mTime.getType() == CTimeInfo::kTypeSamples)
        stepInfo.mDoneCount += readInfo.mTime.getSampleCount();
    if (error != kEndOfDataError)
        return error;
    error = mEditMediaFile->insertWrittenSamples(0);
    if (error != kNoError)
        return error;
    context->mEditMediaFile = mEditMediaFile;
    mEditMediaFile = nullptr;
    isDone = true;
    return kNoError;
}

// A rate the sheet left that differs from the old one; 0, negative and non-finite ones are none.
bool sIsNewRate(Float32 rate, Float32 oldRate)
{
    return (rate > 0.0f) && std::isfinite(rate) && (rate != oldRate);
}

// The same sample position at the new rate, as seconds: the nearest seconds value that still reaches it, since
// a seconds value's sample count is cut to whole samples.
CTimeInfo sRelabelled(const CTimeInfo& time, Float32 oldRate, Float32 newRate)
{
    CTimeInfo copy = time;
    copy.setSampleRate(oldRate);
    UInt64 position = copy.getSampleCount();
    auto seconds = (Float32) ((Float64) position / newRate);
    CTimeInfo relabelled(seconds);
    relabelled.setSampleRate(newRate);
    while (relabelled.getSampleCount() < position) {
        seconds = std::nextafter(seconds, std::numeric_limits<Float32>::infinity());
        relabelled.setSecondCount(seconds);
    }
    return relabelled;
}

// Every stored time keeps its sample position at the new rate, as seconds.
void sRelabelTimes(SAudioEditActionContext& context, Float32 oldRate, Float32 newRate)
{
    auto relabel = [oldRate, newRate](CTimeInfo& time) { time = sRelabelled(time, oldRate, newRate); };
    CMediaFileMetadata& markup = *context.mMediaFileMetadata;
    for (CFade* fade : markup.getFades()) {
        relabel(fade->mStartTime);
        relabel(fade->mDuration);
    }
    for (CLoop* loop : markup.getLoops()) {
        relabel(loop->mStartTime);
        relabel(loop->mDuration);
    }
    for (CMarker* marker : markup.getMarkers())
        relabel(marker->mTime);
    for (CRegion* region : markup.getRegions()) {
        relabel(region->mStartTime);
        relabel(region->mDuration);
    }
    CAudioDisplaySettings& settings = *context.mAudioDisplaySettings;
    for (CTimeInfo* time : {&settings.mSelectionStartTime, &settings.mSelectionDuration,
                            &settings.mViewWindowStartTime, &settings.mViewWindowDuration,
                            &settings.mPlayHeadCurrentTime})
        relabel(*time);
}

// The views are given the working file again: a new one, or one of another rate.
void sShowWorkingFile(SAudioEditActionContext* context)
{
    CAudioEditActionUI::setOverviewEditMediaFile(context->mUIInfo, context->mEditMediaFile);
    CAudioEditActionUI::setWaveformEditMediaFile(context->mUIInfo, context->mEditMediaFile);
}

// The sheet over the internals' copy of the description; its answer goes to their completion.
template <typename TInternals,
          void (*tShowSheet)(SAudioEditActionUIInfo*, const SAudioEditActionFileMediaInfoSettingsUIInfo&)>
SError sSheetStep(SAudioEditActionContext* context, SAudioEditActionStepInfo&, void* userData, UInt32& status)
{
    auto& internals = *static_cast<TInternals*>(userData);
    tShowSheet(context->mUIInfo, {TInternals::sCompletion, &internals.mSheetFormat.mFormat, userData});
    status = CAudioEditAction::kStatusWaiting;
    return kNoError;
}

} // namespace

// MARK: Add or remove channels

struct CAudioEditActionAddRemoveChannelsInternals {
    explicit CAudioEditActionAddRemoveChannelsInternals(SAudioEditActionContext* context) :
            mSheetFormat(*context->mEditMediaFile) {}

    static void sCompletion(void* userData, UInt32 cancelled);
    static SError sProcessStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                               UInt32& status);
    static void sSelectAddedChannels(CAudioDisplaySettings& settings, UInt16 from, UInt16 to);

    UInt16 getNewChannelCount() const { return mSheetFormat.getTrack().getChannelCount(); }

    CAudioEditAction* mAction = nullptr;
    SSheetFormat mSheetFormat;
    SNewWorkingFile mNewFile;
};

void CAudioEditActionAddRemoveChannelsInternals::sCompletion(void* userData, UInt32 cancelled)
{
    auto& internals = *static_cast<CAudioEditActionAddRemoveChannelsInternals*>(userData);
    UInt16 channels = internals.getNewChannelCount();
    if ((cancelled != 0) || (channels == internals.mSheetFormat.mChannelCount) || (channels == 0)) {
        internals.mAction->finishWithFailure();
        return;
    }
    bool isAdding = channels > internals.mSheetFormat.mChannelCount;
    internals.mSheetFormat.restoreTypes();
    internals.mAction->setStepProc(sProcessStep,
                                   CString(isAdding ? "Adding channel(s)..." : "Removing channel(s)..."), userData);
}

void CAudioEditActionAddRemoveChannelsInternals::sSelectAddedChannels(CAudioDisplaySettings& settings, UInt16 from,
                                                                      UInt16 to)
{
    for (UInt16 channel = from; (channel < to) && (channel < 64); channel++) {
        if ((settings.mSelectionChannelBitmap >> channel) & 1)
            continue;
        settings.mSelectionChannelBitmap |= 1ULL << channel;
        settings.mSelectionChannelCount++;
    }
}

SError CAudioEditActionAddRemoveChannelsInternals::sProcessStep(SAudioEditActionContext* context,
                                                                SAudioEditActionStepInfo& stepInfo, void* userData,
                                                                UInt32& status)
{
    auto& internals = *static_cast<CAudioEditActionAddRemoveChannelsInternals*>(userData);
    UInt16 oldChannels = internals.mSheetFormat.mChannelCount;
    UInt16 newChannels = internals.getNewChannelCount();
    bool isDone = false;
    SError error = internals.mNewFile.work(context, stepInfo, internals.mSheetFormat.mFormat,
                                           (oldChannels == 2) && (newChannels == 1), isDone);
    if ((error != kNoError) || !isDone)
        return error;
    if (newChannels > oldChannels)
        sSelectAddedChannels(*context->mAudioDisplaySettings, oldChannels, newChannels);
    sShowWorkingFile(context);
    stepInfo.mSamplesChanged = true;
    stepInfo.mSampleRateChanged = true;
    stepInfo.mResetPlayback = true;
    status = CAudioEditAction::kStatusFinished;
    return kNoError;
}

CAudioEditActionAddRemoveChannels::CAudioEditActionAddRemoveChannels(SAudioEditActionContext* context) :
        CAudioEditAction(context,
                         sSheetStep<CAudioEditActionAddRemoveChannelsInternals,
                                    CAudioEditActionAddRemoveChannelsUI::showSettingsSheet>,
                         CString(),
                         new CAudioEditActionAddRemoveChannelsInternals(context)),
        mInternals(static_cast<CAudioEditActionAddRemoveChannelsInternals*>(getUserData()))
{
    mInternals->mAction = this;
}

CAudioEditActionAddRemoveChannels::~CAudioEditActionAddRemoveChannels()
{
    stop();
    CAudioEditActionUI::forgetRequests(mInternals);
    delete mInternals;
}

// MARK: Change sample rate

struct CAudioEditActionChangeSampleRateInternals {
    explicit CAudioEditActionChangeSampleRateInternals(SAudioEditActionContext* context) :
            mSheetFormat(*context->mEditMediaFile) {}

    static void sCompletion(void* userData, UInt32 cancelled);
    static SError sRelabelStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                               UInt32& status);

    Float32 getNewSampleRate() const { return mSheetFormat.getTrack().getSampleRate(true); }

    CAudioEditAction* mAction = nullptr;
    SSheetFormat mSheetFormat;
};

void CAudioEditActionChangeSampleRateInternals::sCompletion(void* userData, UInt32 cancelled)
{
    auto& internals = *static_cast<CAudioEditActionChangeSampleRateInternals*>(userData);
    Float32 rate = internals.getNewSampleRate();
    if ((cancelled != 0) || !sIsNewRate(rate, internals.mSheetFormat.mSampleRate)) {
        internals.mAction->finishWithFailure();
        return;
    }
    internals.mAction->setStepProc(sRelabelStep, CString("Changing sample rate..."), userData);
}

SError CAudioEditActionChangeSampleRateInternals::sRelabelStep(SAudioEditActionContext* context,
                                                               SAudioEditActionStepInfo& stepInfo, void* userData,
                                                               UInt32& status)
{
    auto& internals = *static_cast<CAudioEditActionChangeSampleRateInternals*>(userData);
    Float32 oldRate = internals.mSheetFormat.mSampleRate;
    Float32 newRate = internals.getNewSampleRate();
    context->mEditMediaFile->setSampleRate(newRate);
    sRelabelTimes(*context, oldRate, newRate);
    sShowWorkingFile(context);
    stepInfo.mDurationChanged = true;
    stepInfo.mSampleRateChanged = true;
    stepInfo.mResetPlayback = true;
    status = CAudioEditAction::kStatusFinished;
    return kNoError;
}

CAudioEditActionChangeSampleRate::CAudioEditActionChangeSampleRate(SAudioEditActionContext* context) :
        CAudioEditAction(context,
                         sSheetStep<CAudioEditActionChangeSampleRateInternals,
                                    CAudioEditActionChangeSampleRateUI::showSettingsSheet>,
                         CString(),
                         new CAudioEditActionChangeSampleRateInternals(context)),
        mInternals(static_cast<CAudioEditActionChangeSampleRateInternals*>(getUserData()))
{
    mInternals->mAction = this;
}

CAudioEditActionChangeSampleRate::~CAudioEditActionChangeSampleRate()
{
    stop();
    CAudioEditActionUI::forgetRequests(mInternals);
    delete mInternals;
}

// MARK: Resample

struct CAudioEditActionResampleInternals {
    explicit CAudioEditActionResampleInternals(SAudioEditActionContext* context) :
            mSheetFormat(*context->mEditMediaFile) {}

    static void sCompletion(void* userData, UInt32 cancelled);
    static SError sConvertStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                               UInt32& status);

    // The sheet's choice, its resolution codes resolved against the source rate.
    Float32 getTargetSampleRate() const
    {
        return CAudioTrackMediaInfo::sResolveSampleRate(mSheetFormat.getTrack().getSampleRate(false),
                                                        mSheetFormat.mSampleRate);
    }

    CAudioEditAction* mAction = nullptr;
    SSheetFormat mSheetFormat;
    SNewWorkingFile mNewFile;
};

void CAudioEditActionResampleInternals::sCompletion(void* userData, UInt32 cancelled)
{
    auto& internals = *static_cast<CAudioEditActionResampleInternals*>(userData);
    Float32 rate = internals.getTargetSampleRate();
    if ((cancelled != 0) || !sIsNewRate(rate, internals.mSheetFormat.mSampleRate)) {
        internals.mAction->finishWithFailure();
        return;
    }
    internals.mSheetFormat.restoreTypes();
    internals.mSheetFormat.getTrack().setSampleRate(rate);
    internals.mAction->setStepProc(sConvertStep, CString("Resampling audio data..."), userData);
}

SError CAudioEditActionResampleInternals::sConvertStep(SAudioEditActionContext* context,
                                                       SAudioEditActionStepInfo& stepInfo, void* userData,
                                                       UInt32& status)
{
    auto& internals = *static_cast<CAudioEditActionResampleInternals*>(userData);
    bool isDone = false;
    SError error = internals.mNewFile.work(context, stepInfo, internals.mSheetFormat.mFormat, false, isDone);
    if ((error != kNoError) || !isDone)
        return error;
    sShowWorkingFile(context);
    stepInfo.mSamplesChanged = true;
    stepInfo.mDurationChanged = true;
    stepInfo.mSampleRateChanged = true;
    stepInfo.mResetPlayback = true;
    status = CAudioEditAction::kStatusFinished;
    return kNoError;
}

CAudioEditActionResample::CAudioEditActionResample(SAudioEditActionContext* context) :
        CAudioEditAction(context,
                         sSheetStep<CAudioEditActionResampleInternals, CAudioEditActionResampleUI::showSettingsSheet>,
                         CString(),
                         new CAudioEditActionResampleInternals(context)),
        mInternals(static_cast<CAudioEditActionResampleInternals*>(getUserData()))
{
    mInternals->mAction = this;
}

CAudioEditActionResample::~CAudioEditActionResample()
{
    stop();
    CAudioEditActionUI::forgetRequests(mInternals);
    delete mInternals;
}
