/*
 * Searches the working file for loud or peak frames through direct sample pointers, then trims the
 * ends or moves the selection. Auto trim runs as a chain of steps: a sheet, a forward search for
 * the first loud frame, a backward search for the last one, and a trim that uses both results and
 * may add fades. Either search is left out if its end is not to be trimmed. The searches only
 * count frames, so both results refer to the same unchanged content until the trim step runs. Find
 * peak walks its range once, one run per call, and selects the loudest sample.
 */
#include "CAudioEditActionScan.h"

#include "CAudioDisplaySettings.h"
#include "CAudioEditActionReshape.h"
#include "CAudioEditActionUI.h"
#include "CAutoTrimSettings.h"
#include "CDictionaryX.h"
#include "CEditMediaFile.h"
#include "CMediaFileMetadata.h"
#include "CPreferences.h"
#include "XPreferences.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The most frames auto trim looks at per call.
constexpr UInt64 kScanWindowFrames = 65536;

const SPref kAutoTrimSettingsPref("autoTrimSettings");

// NaN is loud too.
inline bool sIsLoud(const Float32* frame, UInt16 channels, Float32 threshold)
{
    // One channel is enough to make a frame loud, and a sample exactly at the threshold counts as
    // loud.
    for (UInt16 channel = 0; channel < channels; channel++)
        if (!(std::fabs(frame[channel]) < threshold))
            return true;
    return false;
}

UInt64 sAllChannelsBitmap(UInt16 channels)
{
    // Shifting by 64 is undefined, so 64 or more channels get all bits set. Two channels give 3.
    return (channels >= 64) ? ~0ULL : ((1ULL << channels) - 1);
}

} // namespace

// MARK: Auto trim

struct CAudioEditActionAutoTrimInternals {
    explicit CAudioEditActionAutoTrimInternals(SAudioEditActionContext* context) :
            mContext(context),
            mSettings(sGetDictionaryXPref(kAutoTrimSettingsPref, CString::mEmpty)),
            mEditMediaFile(context->mEditMediaFile)
    {
        // The stored settings know nothing of this file, so their times get its rate here.
        mSettings.setSampleRate(mEditMediaFile->getSampleRate());
    }

    static SError sSheetStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                             UInt32& status);
    static void sCompletion(void* userData, UInt32 cancelled);
    static SError sForwardStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                               UInt32& status);
    static SError sBackwardStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo,
                                void* userData, UInt32& status);
    static SError sTrimStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                            UInt32& status);

    void goOnAfterHead();
    // The window of the backward search: it lies in one run that ends at the scan end.
    SError getTailWindow(UInt64 scanEnd, bool& isSilence, const Float32*& frames, UInt64& count);
    void addFade(UInt32 type, UInt64 start, UInt64 length);
    bool isSnapping() const { return mContext->mAudioDisplaySettings->mSnapToZeroCrossingEnabled; }

    SAudioEditActionContext* mContext;
    CAudioEditAction* mAction = nullptr;
    CAutoTrimSettings mSettings;
    CEditMediaFile* mEditMediaFile;
    // Sample counts at the working file's rate.
    UInt64 mFirstSoundPosition = 0;
    // Frames after the last loud one, counted back from the end. It stays 0 if the ending is not
    // to be trimmed, and then no tail is cut.
    UInt64 mTrailingQuietLength = 0;
};

SError CAudioEditActionAutoTrimInternals::sSheetStep(SAudioEditActionContext* context, SAudioEditActionStepInfo&,
                                                     void* userData, UInt32& status)
{
    auto& internals = *static_cast<CAudioEditActionAutoTrimInternals*>(userData);
    UInt32 timeFlags = CAudioDisplaySettings::getTimeInfoFlagsForHUnits(
            (UInt32) context->mAudioDisplaySettings->mHUnits, 0);
    // The sheet edits the settings in place through the pointer, so the internals have to stay
    // alive while it is open.
    CAudioEditActionAutoTrimUI::showSettingsSheet(
            context->mUIInfo,
            {sCompletion, &internals.mSettings, internals.mEditMediaFile->getSampleRate(), timeFlags, userData});
    status = CAudioEditAction::kStatusWaiting;
    return kNoError;
}

void CAudioEditActionAutoTrimInternals::sCompletion(void* userData, UInt32 cancelled)
{
    auto& internals = *static_cast<CAudioEditActionAutoTrimInternals*>(userData);
    if (cancelled != 0) {
        internals.mAction->finishWithFailure();
        return;
    }
    // Stored on confirmation, before any search, so the settings are remembered even if no loud
    // frame is found.
    sSetDictionaryXPref(kAutoTrimSettingsPref, internals.mSettings.getAsDictionary());
    if (internals.mSettings.mDoTrimBeginning)
        internals.mAction->setStepProc(sForwardStep, CString("Finding initial sample..."), userData);
    else
        internals.goOnAfterHead();
}

// Chooses the step after the head search, or after the sheet if the beginning is kept. The tail
// search comes next if wanted, otherwise the trim. If neither end is to be trimmed, the action
// ends as failed with the content unchanged.
void CAudioEditActionAutoTrimInternals::goOnAfterHead()
{
    if (mSettings.mDoTrimEnding)
        mAction->setStepProc(sBackwardStep, CString("Finding final sample..."), this);
    else if (mSettings.mDoTrimBeginning)
        mAction->setStepProc(sTrimStep, CString("Performing Trim..."), this);
    else
        mAction->finishWithFailure();
}

// Looks at one run or one window per call and resumes where the last call stopped, since the
// position found so far is kept in the internals.
SError CAudioEditActionAutoTrimInternals::sForwardStep(SAudioEditActionContext*, SAudioEditActionStepInfo&,
                                                       void* userData, UInt32&)
{
    auto& internals = *static_cast<CAudioEditActionAutoTrimInternals*>(userData);
    CEditMediaFile& file = *internals.mEditMediaFile;
    bool isSilence = false;
    const Float32* frames = nullptr;
    UInt64 count = 0;
    // Past the end without a loud frame: the end of data fails the action.
    SError error = file.getSamplePointer(internals.mFirstSoundPosition, isSilence, frames, count);
    if (error != kNoError)
        return error;
    // A silence run is skipped as a whole and its frame pointer is not used.
    if (isSilence) {
        internals.mFirstSoundPosition += count;
        return kNoError;
    }
    UInt16 channels = file.getChannels();
    Float32 threshold = internals.mSettings.mThreshold;
    // Limits the work of one call; a longer run is continued by the next call from the advanced
    // position.
    UInt64 window = std::min(count, kScanWindowFrames);
    for (UInt64 frame = 0; frame < window; frame++, internals.mFirstSoundPosition++) {
        if (!sIsLoud(frames + frame * channels, channels, threshold))
            continue;
        // With snapping on, the cut moves to a zero crossing before the tail search or the trim is
        // installed.
        if (internals.isSnapping())
            internals.mFirstSoundPosition =
                    file.findNearestZeroCrossing(internals.mFirstSoundPosition, 0, true, false);
        internals.goOnAfterHead();
        return kNoError;
    }
    return kNoError;
}

// Finds a window that ends at the scan end and lies in a single run. Sample pointers only reach
// forward, so a run that stops short is dropped from the window's front and the rest is tried
// again. With scan end 100000 the window of 65536 starts at 34464; a run of 40000 leaves 25536
// frames from 74464.
SError CAudioEditActionAutoTrimInternals::getTailWindow(UInt64 scanEnd, bool& isSilence, const Float32*& frames,
                                                        UInt64& count)
{
    UInt64 window = std::min(scanEnd, kScanWindowFrames);
    for (;;) {
        UInt64 start = scanEnd - window;
        SError error = mEditMediaFile->getSamplePointer(start, isSilence, frames, count);
        if (error != kNoError)
            return error;
        if (count >= window) {
            // The run can reach past the scan end into frames that were already searched, so the
            // count is cut back.
            count = window;
            return kNoError;
        }
        // The run is shorter than the window here, so at least one frame is left to try.
        window -= count;
    }
}

SError CAudioEditActionAutoTrimInternals::sBackwardStep(SAudioEditActionContext*, SAudioEditActionStepInfo&,
                                                        void* userData, UInt32&)
{
    auto& internals = *static_cast<CAudioEditActionAutoTrimInternals*>(userData);
    CEditMediaFile& file = *internals.mEditMediaFile;
    UInt64 duration = file.getDuration().getSampleCount();
    // Everything from here to the end is already known to be quiet.
    UInt64 scanEnd = duration - internals.mTrailingQuietLength;
    // At the start without a loud frame, as the forward search ends.
    if (scanEnd == 0)
        return kEndOfDataError;
    bool isSilence = false;
    const Float32* frames = nullptr;
    UInt64 count = 0;
    SError error = internals.getTailWindow(scanEnd, isSilence, frames, count);
    if (error != kNoError)
        return error;
    if (isSilence) {
        internals.mTrailingQuietLength += count;
        return kNoError;
    }
    UInt16 channels = file.getChannels();
    Float32 threshold = internals.mSettings.mThreshold;
    // Counting from count down to 1 and reading frame - 1 keeps the unsigned index from wrapping
    // below zero. Each quiet frame lengthens the tail, so the next call goes on in front of it.
    for (UInt64 frame = count; frame > 0; frame--, internals.mTrailingQuietLength++) {
        if (!sIsLoud(frames + (frame - 1) * channels, channels, threshold))
            continue;
        if (internals.isSnapping()) {
            // The index of the last loud frame: 1000 frames with 100 quiet ones at the end give
            // 899.
            UInt64 loud = duration - internals.mTrailingQuietLength - 1;
            // The crossing is a position and is turned back into a length from the end: a crossing
            // at 905 of 1000 leaves a tail of 95.
            internals.mTrailingQuietLength = duration - file.findNearestZeroCrossing(loud, 0, false, true);
        }
        internals.mAction->setStepProc(sTrimStep, CString("Performing Trim..."), userData);
        return kNoError;
    }
    return kNoError;
}

// Puts a fade across all channels of the trimmed content. The new object is handed to the metadata
// and not freed here.
void CAudioEditActionAutoTrimInternals::addFade(UInt32 type, UInt64 start, UInt64 length)
{
    Float32 rate = mEditMediaFile->getSampleRate();
    auto* fade = new CFade;
    fade->mType = type;
    fade->mChannelCount = mEditMediaFile->getChannels();
    fade->mChannelBitmap = sAllChannelsBitmap(fade->mChannelCount);
    fade->mStartTime = CTimeInfo::samples(start, rate);
    fade->mDuration = CTimeInfo::samples(length, rate);
    mContext->mMediaFileMetadata->addFade(fade);
}

SError CAudioEditActionAutoTrimInternals::sTrimStep(SAudioEditActionContext* context,
                                                    SAudioEditActionStepInfo& stepInfo, void* userData,
                                                    UInt32& status)
{
    auto& internals = *static_cast<CAudioEditActionAutoTrimInternals*>(userData);
    const CAutoTrimSettings& settings = internals.mSettings;
    CEditMediaFile& file = *internals.mEditMediaFile;
    Float32 rate = file.getSampleRate();
    UInt64 postRoll = CTimeInfo::sampleCountAt(settings.mPostRollDur, rate);
    UInt64 preRoll = CTimeInfo::sampleCountAt(settings.mPreRollDur, rate);
    // The post-roll keeps some of the quiet frames after the last loud one. Comparing first avoids
    // an unsigned wrap: 5000 quiet frames less 441 cut 4559, while 300 quiet frames cut none.
    UInt64 tail = (internals.mTrailingQuietLength > postRoll) ? internals.mTrailingQuietLength - postRoll : 0;
    // The pre-roll does the same for the quiet frames in front of the first loud one.
    UInt64 head = (internals.mFirstSoundPosition > preRoll) ? internals.mFirstSoundPosition - preRoll : 0;
    SError error = CAudioEditActionTrimTo::trimEnds(*internals.mAction, context, head, tail);
    if (error != kNoError)
        return error;
    // Read again after the trim, because the fades are placed on the shortened content.
    UInt64 duration = file.getDuration().getSampleCount();
    UInt64 fadeIn = std::min(CTimeInfo::sampleCountAt(settings.mFadeInDur, rate), duration);
    // Limiting the fade to the content keeps its start from wrapping below zero. With 1000 samples
    // left, a fade of 200 starts at 800, and one of 3000 is cut to 1000 and starts at 0.
    UInt64 fadeOut = std::min(CTimeInfo::sampleCountAt(settings.mFadeOutDur, rate), duration);
    // A fade is added only at an end that was chosen for trimming, and not with a length of zero.
    if (settings.mDoTrimBeginning && settings.mDoFadeIn && (fadeIn > 0))
        internals.addFade(settings.mFadeInType, 0, fadeIn);
    if (settings.mDoTrimEnding && settings.mDoFadeOut && (fadeOut > 0))
        internals.addFade(settings.mFadeOutType, duration - fadeOut, fadeOut);
    // Sent after both fades are in the metadata, so one notice covers them.
    CAudioEditActionMarkupUI::updateMediaFileMetadataChanged(context->mUIInfo);
    stepInfo.mSamplesChanged = true;
    stepInfo.mDurationChanged = true;
    stepInfo.mResetPlayback = true;
    stepInfo.mSelectionChanged = true;
    status = CAudioEditAction::kStatusFinished;
    return kNoError;
}

CAudioEditActionAutoTrim::CAudioEditActionAutoTrim(SAudioEditActionContext* context) :
        CAudioEditAction(context, CAudioEditActionAutoTrimInternals::sSheetStep, CString(),
                         new CAudioEditActionAutoTrimInternals(context)),
        mInternals(static_cast<CAudioEditActionAutoTrimInternals*>(getUserData()))
{
    // The completion and the later steps install their successors through this link, so it must be
    // set before the action runs.
    mInternals->mAction = this;
}

CAudioEditActionAutoTrim::~CAudioEditActionAutoTrim()
{
    stop();
    // Drops the requests made with the internals, so that a late answer from the sheet does not
    // reach freed memory.
    CAudioEditActionUI::forgetRequests(mInternals);
    delete mInternals;
}

// MARK: Find peak

struct CAudioEditActionFindPeakInternals {
    static SError sSearchStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                              UInt32& status);

    void scan(const Float32* frames, UInt64 count, UInt64 position, UInt16 channels);
    static void sSelectPeak(SAudioEditActionContext* context, UInt64 position);

    // Lies below every magnitude, so the first sample scanned becomes the peak even if it is 0.0.
    Float32 mPeakValue = -1000.0f;
    // Starts at the range's start, so that a range of silence selects its own first sample.
    UInt64 mPeakPosition = 0;
    // The working file's channels that the range names.
    std::vector<UInt16> mChannels;
};

// Compares magnitudes across the chosen channels and keeps the first of equal peaks. With 0.5 at
// 100, -0.8 at 250 and 0.8 at 400, the peak is at 250. A NaN fails the comparison and is passed
// over.
void CAudioEditActionFindPeakInternals::scan(const Float32* frames, UInt64 count, UInt64 position, UInt16 channels)
{
    for (UInt64 frame = 0; frame < count; frame++) {
        // Frames are interleaved over all the file's channels, so the step from frame to frame
        // uses the full channel count and not the number searched.
        const Float32* samples = frames + frame * channels;
        for (UInt16 channel : mChannels) {
            Float32 magnitude = std::fabs(samples[channel]);
            if (magnitude > mPeakValue) {
                mPeakValue = magnitude;
                mPeakPosition = position + frame;
            }
        }
    }
}

// The peak sample becomes the selection; a view that does not show it moves to have it half a view in.
void CAudioEditActionFindPeakInternals::sSelectPeak(SAudioEditActionContext* context, UInt64 position)
{
    CAudioDisplaySettings& settings = *context->mAudioDisplaySettings;
    Float32 rate = context->mEditMediaFile->getSampleRate();
    CAudioEditActionMarkupUI::updateMediaFileMetadataChanged(context->mUIInfo);
    settings.mSelectionStartTime = CTimeInfo::samples(position, rate);
    // The selection is one sample long and keeps its channels as they were.
    settings.mSelectionDuration = CTimeInfo::samples(1, rate);
    CAudioEditActionMarkupUI::updateMediaFileMetadataChanged(context->mUIInfo);
    UInt64 viewStart = CTimeInfo::sampleCountAt(settings.mViewWindowStartTime, rate);
    UInt64 viewLength = CTimeInfo::sampleCountAt(settings.mViewWindowDuration, rate);
    // Both edges count as showing the peak, and then the view stays where it is.
    if ((position >= viewStart) && (position <= viewStart + viewLength))
        return;
    UInt64 half = viewLength / 2;
    // A view 4000 samples long starts at 8000 for a peak at 10000; for a peak at 1000 it starts at
    // 0 instead of wrapping.
    settings.mViewWindowStartTime = CTimeInfo::samples((position > half) ? position - half : 0, rate);
    CAudioEditActionUI::updateWaveformViewWindowChanged(context->mUIInfo);
}

// Scans one run per call and selects the peak in the call that completes the range.
SError CAudioEditActionFindPeakInternals::sSearchStep(SAudioEditActionContext* context,
                                                      SAudioEditActionStepInfo& stepInfo, void* userData,
                                                      UInt32& status)
{
    auto& internals = *static_cast<CAudioEditActionFindPeakInternals*>(userData);
    CEditMediaFile& file = *context->mEditMediaFile;
    // An empty range reads nothing and goes straight to selecting its own start.
    if (stepInfo.mDoneCount < stepInfo.mTotalCount) {
        bool isSilence = false;
        const Float32* frames = nullptr;
        UInt64 count = 0;
        SError error = file.getSamplePointer(stepInfo.mPosition, isSilence, frames, count);
        if (error != kNoError)
            return error;
        // The run can extend past the range, so only the part inside it is scanned and counted.
        count = std::min(count, stepInfo.mTotalCount - stepInfo.mDoneCount);
        if (!isSilence)
            internals.scan(frames, count, stepInfo.mPosition, file.getChannels());
        // The position moves on with the search and no longer marks the range's start, which is
        // why the peak position was copied in the constructor.
        stepInfo.mPosition += count;
        stepInfo.mDoneCount += count;
    }
    if (stepInfo.mDoneCount < stepInfo.mTotalCount)
        return kNoError;
    sSelectPeak(context, internals.mPeakPosition);
    stepInfo.mSelectionChanged = true;
    status = CAudioEditAction::kStatusFinished;
    return kNoError;
}

CAudioEditActionFindPeak::CAudioEditActionFindPeak(UInt32 rangeKind, SAudioEditActionContext* context) :
        CAudioEditAction(context, CAudioEditActionFindPeakInternals::sSearchStep, CString("Analyzing..."),
                         new CAudioEditActionFindPeakInternals),
        mInternals(static_cast<CAudioEditActionFindPeakInternals*>(getUserData()))
{
    // Has to come first, because the position and channel bitmap read below are set by it.
    setRange(rangeKind);
    const SAudioEditActionStepInfo& stepInfo = getStepInfo();
    mInternals->mPeakPosition = stepInfo.mPosition;
    UInt16 channels = context->mEditMediaFile->getChannels();
    // The bitmap has 64 bits, so channels beyond that are not searched. With bitmap 2 on a stereo
    // file only channel 1 is.
    for (UInt16 channel = 0; (channel < channels) && (channel < 64); channel++)
        if ((stepInfo.mChannelBitmap >> channel) & 1)
            mInternals->mChannels.push_back(channel);
}

CAudioEditActionFindPeak::~CAudioEditActionFindPeak()
{
    // Ends the search before the internals it scans into are deleted.
    stop();
    delete mInternals;
}
