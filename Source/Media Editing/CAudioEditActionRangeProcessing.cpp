/*
 * Changes the samples of a selected range: inverting, swapping two channels, shifting by a DC
 * offset, normalizing and silencing. Each operation supplies a plug-in and the result flags to a
 * shared processing step, through an internals object that the action owns and passes along as
 * user data. The DC offset and normalizing first wait for a settings sheet, whose completion
 * either fails the action or switches it to the processing step. Normalizing measures the range
 * before that when the caller lacks a level. Silencing all channels skips the plug-in and edits
 * the file directly.
 */
#include "CAudioEditActionRangeProcessing.h"

#include "CAudioAnalyzerOutputUnit.h"
#include "CAudioEditActionRangeProcessor.h"
#include "CAudioEditActionSettingsPreference.h"
#include "CAudioEditActionUI.h"
#include "CEditMediaFile.h"
#include "CPreferences.h"
#include "CQFDCOffsetAudioPlugin.h"
#include "CQFGainAudioPlugin.h"
#include "CQFInvertAudioPlugin.h"
#include "CQFSwapChannelsAudioPlugin.h"

#include <cmath>

namespace {

const SPref kNormalizeSettingsPref("normalizeSettings");
const SPref kRemoveDCOffsetSettingsPref("removeDCOffsetSettings");
const char* const kValueKey = "value";
const char* const kMethodKey = "method";
// The method value for normalizing by peak; getLevel treats any other value as RMS.
constexpr UInt32 kByPeak = 1;

// Bit n of the bitmap stands for channel n: bitmap 5 (binary 101) chooses channels 0 and 2. The
// limit comes first because shifting a 64-bit value by 64 or more is undefined, so channels from
// 64 up count as not chosen.
bool sIsChosen(UInt64 channelBitmap, UInt16 channel)
{
    return (channel < 64) && ((channelBitmap & (1ULL << channel)) != 0);
}

} // namespace

// MARK: Invert

struct CAudioEditActionInvertInternals : SAudioEditActionPluginRun {
    void makePlugin(const SAudioEditActionStepInfo& stepInfo) override
    {
        CQFInvertAudioPluginSettings settings;
        settings.mChannelCount = stepInfo.mChannelCount;
        settings.mChannelBitmap = stepInfo.mChannelBitmap;
        mPlugin = std::make_unique<CQFInvertAudioPlugin>(settings);
    }
    void setResultFlags(SAudioEditActionStepInfo& stepInfo) override { stepInfo.mResetPlayback = true; }
};

// The internals are created inside the base's initializer, before mInternals exists, and are then
// recovered from the user data. mAction can only be filled in the body, once the base is complete.
CAudioEditActionInvert::CAudioEditActionInvert(UInt32 rangeKind, SAudioEditActionContext* context) :
        CAudioEditAction(context, SAudioEditActionPluginRun::sProcessStep, CString("Inverting audio data..."),
                         (new CAudioEditActionInvertInternals)->asUserData()),
        mInternals(&SAudioEditActionPluginRun::of<CAudioEditActionInvertInternals>(getUserData()))
{
    mInternals->mAction = this;
    setRange(rangeKind);
}

CAudioEditActionInvert::~CAudioEditActionInvert()
{
    // Has to come before the delete, because the steps work on the internals through the user data
    // pointer.
    stop();
    delete mInternals;
}

// MARK: Swap channels

struct CAudioEditActionSwapChannelsInternals : SAudioEditActionPluginRun {
    void makePlugin(const SAudioEditActionStepInfo& stepInfo) override
    {
        CQFSwapChannelsAudioPluginSettings settings;
        settings.mChannelCount = stepInfo.mChannelCount;
        // 0xFFFF marks a place not yet filled. It cannot clash with a real channel here, since the
        // loop stops at 63.
        settings.mChannel1 = 0xFFFF;
        settings.mChannel2 = 0xFFFF;
        // Takes the two lowest chosen channels: bitmap 10 (binary 1010) gives channels 1 and 3.
        // Further chosen channels are ignored, and with fewer than two the unfilled places keep
        // 0xFFFF.
        for (UInt16 channel = 0; channel < 64; channel++) {
            if (!sIsChosen(stepInfo.mChannelBitmap, channel))
                continue;
            if (settings.mChannel1 == 0xFFFF)
                settings.mChannel1 = channel;
            else if (settings.mChannel2 == 0xFFFF)
                settings.mChannel2 = channel;
        }
        mPlugin = std::make_unique<CQFSwapChannelsAudioPlugin>(settings);
    }
    void setResultFlags(SAudioEditActionStepInfo&) override {}
};

CAudioEditActionSwapChannels::CAudioEditActionSwapChannels(UInt32 rangeKind, SAudioEditActionContext* context) :
        CAudioEditAction(context, SAudioEditActionPluginRun::sProcessStep, CString("Swapping Channels..."),
                         (new CAudioEditActionSwapChannelsInternals)->asUserData()),
        mInternals(&SAudioEditActionPluginRun::of<CAudioEditActionSwapChannelsInternals>(getUserData()))
{
    mInternals->mAction = this;
    setRange(rangeKind);
}

CAudioEditActionSwapChannels::~CAudioEditActionSwapChannels()
{
    stop();
    delete mInternals;
}

// MARK: Remove DC offset

struct CAudioEditActionRemoveDCOffsetInternals : SAudioEditActionPluginRun {
    // The sheet opens with the value last confirmed, or 0 when none is stored.
    CAudioEditActionRemoveDCOffsetInternals() :
            mValue(SAudioEditActionSettingsPreference(kRemoveDCOffsetSettingsPref).getFloat32(kValueKey, 0.0f)) {}

    void makePlugin(const SAudioEditActionStepInfo& stepInfo) override
    {
        CQFDCOffsetAudioPluginSettings settings;
        settings.mUseMasterOffset = false;
        UInt16 channels = mAction->getContext()->mEditMediaFile->getChannels();
        // Adds one entry for each channel of the file, in channel order, so that unchosen channels
        // keep their place with an offset of 0. The value is negated because it names the offset
        // to take away: with 0.1, two channels and bitmap 2, the entries are 0 and -0.1.
        for (UInt16 channel = 0; channel < channels; channel++)
            settings.mChannelInfos.add(new CQFDCOffsetAudioPluginChannelInfo{
                    sIsChosen(stepInfo.mChannelBitmap, channel) ? -mValue : 0.0f});
        mPlugin = std::make_unique<CQFDCOffsetAudioPlugin>(settings);
    }
    void setResultFlags(SAudioEditActionStepInfo& stepInfo) override { stepInfo.mSamplesChanged = true; }

    // The sheet gets the address of mValue, so the internals must stay alive while it is open. The
    // action waits until the completion sets another step or fails it.
    static SError sSheetStep(SAudioEditActionContext* context, SAudioEditActionStepInfo&, void* userData,
                             UInt32& status)
    {
        auto& internals = of<CAudioEditActionRemoveDCOffsetInternals>(userData);
        CAudioEditActionRemoveDCOffsetUI::showSettingsSheet(context->mUIInfo,
                                                            {sCompletion, &internals.mValue, 0.0f, userData});
        status = CAudioEditAction::kStatusWaiting;
        return kNoError;
    }
    // Any answer but 0 is a cancel and leaves the stored preference alone. A confirmed value is
    // saved before processing starts, and the next action's constructor reads it back.
    static void sCompletion(void* userData, UInt32 cancelled)
    {
        auto& internals = of<CAudioEditActionRemoveDCOffsetInternals>(userData);
        if (cancelled != 0) {
            internals.mAction->finishWithFailure();
            return;
        }
        CDictionary settings;
        settings.set(CString(kValueKey), internals.mValue);
        CPreferences::set(kRemoveDCOffsetSettingsPref, settings);
        internals.mAction->setStepProc(sProcessStep, CString("Applying DC offset..."), userData);
    }

    // Offset to remove, as shown in the sheet; makePlugin applies it with the opposite sign.
    Float32 mValue;
};

CAudioEditActionRemoveDCOffset::CAudioEditActionRemoveDCOffset(UInt32 rangeKind, SAudioEditActionContext* context) :
        CAudioEditAction(context, CAudioEditActionRemoveDCOffsetInternals::sSheetStep, CString(),
                         (new CAudioEditActionRemoveDCOffsetInternals)->asUserData()),
        mInternals(&SAudioEditActionPluginRun::of<CAudioEditActionRemoveDCOffsetInternals>(getUserData()))
{
    mInternals->mAction = this;
    setRange(rangeKind);
}

CAudioEditActionRemoveDCOffset::~CAudioEditActionRemoveDCOffset()
{
    stop();
    delete mInternals;
}

// MARK: Normalize

struct CAudioEditActionNormalizeInternals : SAudioEditActionPluginRun {
    // A level of -1 means not yet measured. Without a stored target the given peak is used, so the
    // target may be -1 as well until the measuring step replaces it.
    CAudioEditActionNormalizeInternals(Float32 peak, Float32 rms) : mPeakValue(peak), mRMSValue(rms)
    {
        SAudioEditActionSettingsPreference preference(kNormalizeSettingsPref);
        mTargetLevel = preference.getFloat32(kValueKey, peak);
        mMethod = preference.getUInt32(kMethodKey, kByPeak);
    }
    // Frees the analyzer when the action ends in the middle of measuring; after a complete
    // measurement the pointer is already null.
    ~CAudioEditActionNormalizeInternals() override { delete mAnalyzerUnit; }

    Float32 getLevel() const { return (mMethod == kByPeak) ? mPeakValue : mRMSValue; }
    // The gain is the ratio of target to measured level: a target of 0.9 with a level of 0.45
    // gives 2. The division relies on the completion having refused a level that is not above 0.
    void makePlugin(const SAudioEditActionStepInfo&) override
    {
        CQFGainAudioPluginSettings settings;
        settings.mUseMasterGain = true;
        settings.mMasterInfo.mGain = mTargetLevel / getLevel();
        mPlugin = std::make_unique<CQFGainAudioPlugin>(settings);
    }
    void setResultFlags(SAudioEditActionStepInfo& stepInfo) override { stepInfo.mSamplesChanged = true; }

    static SError sMeasureStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                               UInt32& status);
    static SError sSheetStep(SAudioEditActionContext* context, SAudioEditActionStepInfo&, void* userData,
                             UInt32& status);
    static void sCompletion(void* userData, UInt32 cancelled);

    CAudioAnalyzerOutputUnit* mAnalyzerUnit = nullptr;
    // Levels of the range before the change, from the caller or from the measuring step.
    Float32 mPeakValue;
    Float32 mRMSValue;
    // Level to reach. Both this and the method are edited by the sheet through their addresses.
    Float32 mTargetLevel;
    UInt32 mMethod;
};

// Runs repeatedly, reading one portion of the range each time, until the analyzer reports the end
// of the data. Then it takes the levels and hands over to the sheet step.
SError CAudioEditActionNormalizeInternals::sMeasureStep(SAudioEditActionContext* context,
                                                        SAudioEditActionStepInfo& stepInfo, void* userData,
                                                        UInt32& status)
{
    auto& internals = of<CAudioEditActionNormalizeInternals>(userData);
    CEditMediaFile& file = *context->mEditMediaFile;
    // The analyzer is created and connected on the first pass only; later passes go on reading
    // with the same one. If connecting fails, the destructor frees it.
    if (internals.mAnalyzerUnit == nullptr) {
        internals.mAnalyzerUnit = new CAudioAnalyzerOutputUnit(false);
        SError error = SAudioEditActionRangeProcessor::connectReader(file, stepInfo.mPosition, stepInfo.mTotalCount,
                                                                     internals.mAnalyzerUnit, internals.mAnalyzerUnit);
        if (error != kNoError)
            return error;
    }
    SMPUReadInfo readInfo;
    readInfo.mTime = CTimeInfo(CTimeInfo::kFormatSamples, 0, file.getSampleRate());
    SError error = internals.mAnalyzerUnit->doAudioWork(readInfo);
    // The read info starts with a time of 0 samples, and the count it holds after the work is
    // added to the progress.
    if (readInfo.mTime.getType() == CTimeInfo::kTypeSamples)
        stepInfo.mDoneCount += readInfo.mTime.getSampleCount();
    // This also returns kNoError after an ordinary portion, with the status unchanged, so that the
    // step is run again. Only the end of the data goes on to the results.
    if (error != kEndOfDataError)
        return error;
    // Both levels are overwritten, even if the caller supplied one of them.
    internals.mAnalyzerUnit->getPeakRMSValues(CAudioAnalyzerOutputUnit::kAllChannels, &internals.mPeakValue,
                                              &internals.mRMSValue);
    // With neither a stored target nor a known peak, the sheet starts at the measured level of the
    // current method. Confirming that unchanged gives a gain of 1.
    if (internals.mTargetLevel == -1.0f)
        internals.mTargetLevel = internals.getLevel();
    delete internals.mAnalyzerUnit;
    // Cleared so that the destructor does not delete the analyzer a second time.
    internals.mAnalyzerUnit = nullptr;
    internals.mAction->setStepProc(sSheetStep, CString(), userData);
    return kNoError;
}

// Reached directly when both levels are known, or after measuring. The levels are passed by value
// for display, the target and method by address for editing.
SError CAudioEditActionNormalizeInternals::sSheetStep(SAudioEditActionContext* context, SAudioEditActionStepInfo&,
                                                      void* userData, UInt32& status)
{
    auto& internals = of<CAudioEditActionNormalizeInternals>(userData);
    CAudioEditActionNormalizeUI::showSettingsSheet(
            context->mUIInfo, {sCompletion, internals.mPeakValue, internals.mRMSValue, &internals.mTargetLevel,
                               &internals.mMethod, kByPeak, userData});
    status = CAudioEditAction::kStatusWaiting;
    return kNoError;
}

// The settings are saved before the level is checked, so a confirmed choice is remembered even
// when the range turns out to be silent.
void CAudioEditActionNormalizeInternals::sCompletion(void* userData, UInt32 cancelled)
{
    auto& internals = of<CAudioEditActionNormalizeInternals>(userData);
    if (cancelled != 0) {
        internals.mAction->finishWithFailure();
        return;
    }
    CDictionary settings;
    settings.set(CString(kValueKey), internals.mTargetLevel);
    settings.set(CString(kMethodKey), internals.mMethod);
    CPreferences::set(kNormalizeSettingsPref, settings);
    // Silence has no level to bring to the target: no gain is defined, and none that is not finite is ever set.
    Float32 level = internals.getLevel();
    // Written as a negated comparison so that a NaN level is refused too. The second test catches
    // a ratio beyond the Float32 range: a target of 1 with a level of 1e-39 would need a gain of
    // 1e39, above the largest value of about 3.4e38.
    if (!(level > 0.0f) || !std::isfinite(internals.mTargetLevel / level)) {
        internals.mAction->finishWithFailure();
        return;
    }
    internals.mAction->setStepProc(sProcessStep, CString("Normalizing..."), userData);
}

// One missing level is enough to start with measuring; the sheet needs both, since the user can
// choose either method there.
CAudioEditActionNormalize::CAudioEditActionNormalize(UInt32 rangeKind, SAudioEditActionContext* context,
                                                     Float32 peak, Float32 rms) :
        CAudioEditAction(context,
                         ((peak == -1.0f) || (rms == -1.0f)) ? CAudioEditActionNormalizeInternals::sMeasureStep :
                                                               CAudioEditActionNormalizeInternals::sSheetStep,
                         CString(((peak == -1.0f) || (rms == -1.0f)) ? "Analyzing..." : ""),
                         (new CAudioEditActionNormalizeInternals(peak, rms))->asUserData()),
        mInternals(&SAudioEditActionPluginRun::of<CAudioEditActionNormalizeInternals>(getUserData()))
{
    mInternals->mAction = this;
    setRange(rangeKind);
}

CAudioEditActionNormalize::~CAudioEditActionNormalize()
{
    stop();
    delete mInternals;
}

// MARK: Make silence

struct CAudioEditActionMakeSilenceInternals : SAudioEditActionPluginRun {
    // Used when only some of the channels are selected: the gain of 0 applies to the channels in
    // the bitmap.
    void makePlugin(const SAudioEditActionStepInfo& stepInfo) override
    {
        mPlugin = makeChannelGainPlugin(mAction->getContext()->mEditMediaFile->getChannels(),
                                        stepInfo.mChannelBitmap, 0.0f);
    }
    // Serves both ways of silencing: sStep calls it itself when it bypasses the processing step.
    void setResultFlags(SAudioEditActionStepInfo& stepInfo) override
    {
        stepInfo.mSamplesChanged = true;
        stepInfo.mDurationChanged = true;
        stepInfo.mResetPlayback = true;
        stepInfo.mSelectionChanged = true;
    }

    // On every channel a silence piece takes the range's place at once; otherwise the gain plug-in zeroes the
    // range's channels.
    static SError sStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                        UInt32& status);
};

SError CAudioEditActionMakeSilenceInternals::sStep(SAudioEditActionContext* context,
                                                   SAudioEditActionStepInfo& stepInfo, void* userData,
                                                   UInt32& status)
{
    auto& internals = of<CAudioEditActionMakeSilenceInternals>(userData);
    // The processing step is called within this one and not set as the next step, so for a partial
    // selection this runs on each pass and passes the status through.
    if (!internals.mAction->isRangeAllChannels())
        return sProcessStep(context, stepInfo, userData, status);
    CEditMediaFile& file = *context->mEditMediaFile;
    // Removing and inserting the same count at the same position keeps the file's length. With
    // position 1000 and count 500, the frame at 1500 moves to 1000 and then back to 1500.
    SError error = file.deleteSamples(stepInfo.mPosition, stepInfo.mTotalCount);
    if (error == kNoError)
        error = file.insertSilence(stepInfo.mPosition, stepInfo.mTotalCount);
    if (error != kNoError)
        return error;
    // The views take times and not frame numbers, so the range is converted at the file's rate.
    // They are updated only after both edits have succeeded.
    Float32 rate = file.getSampleRate();
    CTimeInfo start(CTimeInfo::kFormatSamples, stepInfo.mPosition, rate);
    CTimeInfo duration(CTimeInfo::kFormatSamples, stepInfo.mTotalCount, rate);
    CAudioEditActionUI::updateOverviewSamplesChanged(context->mUIInfo, start, duration);
    CAudioEditActionUI::updateWaveformSamplesChanged(context->mUIInfo, start, duration);
    internals.setResultFlags(stepInfo);
    // The whole range is replaced in a single pass, so the action finishes here without reporting
    // progress.
    status = CAudioEditAction::kStatusFinished;
    return kNoError;
}

CAudioEditActionMakeSilence::CAudioEditActionMakeSilence(UInt32 rangeKind, SAudioEditActionContext* context) :
        CAudioEditAction(context, CAudioEditActionMakeSilenceInternals::sStep, CString("Making silence..."),
                         (new CAudioEditActionMakeSilenceInternals)->asUserData()),
        mInternals(&SAudioEditActionPluginRun::of<CAudioEditActionMakeSilenceInternals>(getUserData()))
{
    mInternals->mAction = this;
    setRange(rangeKind);
}

CAudioEditActionMakeSilence::~CAudioEditActionMakeSilence()
{
    // Same order as in the other actions: the internals may go only after the action has been
    // stopped.
    stop();
    delete mInternals;
}
