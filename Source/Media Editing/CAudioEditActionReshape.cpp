/*
 * Reverses a range, inserts silence or crops to the selection by working directly on the file's
 * frames. Reverse and crop take their frame counts from the step info or the selection, while
 * insert silence first shows a sheet whose completion installs the inserting step. Reverse spreads
 * its reading and writing over many calls and touches the content only in the last one; the other
 * two change it in a single call. Each then brings the views up to date and sets the flags that
 * tell the session what changed. The two-ended deletion behind crop also serves auto trim.
 */
#include "CAudioEditActionReshape.h"

#include "CAudioData.h"
#include "CAudioDisplaySettings.h"
#include "CAudioEditActionUI.h"
#include "CDictionaryX.h"
#include "CEditMediaFile.h"
#include "CPreferences.h"
#include "XPreferences.h"
#include "SMPUReadRequest.h"

#include <algorithm>
#include <memory>

namespace {

// The most frame bytes reverse reads and writes per call.
constexpr UInt64 kReverseBlockBytes = 16384;
constexpr SError kHeadDeletionFailedForTestingError = makeError('AEAc', 16);

const SPref kInsertSilenceSettingsPref("insertSilenceSettings");
const CString kDurationKey("duration");

// Shared by the whole process: it fails the head deletion of crop and auto trim alike until it is
// cleared.
bool sFailHeadDeletion = false;

UInt32 sTimeFlags(const SAudioEditActionContext* context)
{
    return CAudioDisplaySettings::getTimeInfoFlagsForHUnits((UInt32) context->mAudioDisplaySettings->mHUnits, 0);
}

} // namespace

// MARK: Reverse

struct CAudioEditActionReverseInternals {
    static SError sStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                        UInt32& status);

    SError prepare(CEditMediaFile& file);
    // The run of frames that ends at the end of what is left, as far back as one block reaches.
    SError readLastRun(CEditMediaFile& file, UInt64 start, UInt64 end);
    void reverseFrames(UInt16 channels);
    SError splice(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo);

    // Keeps the read set-up to the first step; set only after that succeeded.
    bool mPrepared = false;
    // Holds one run of interleaved frames between reading, reversing in place and writing.
    std::unique_ptr<CAudioData> mBuffer = std::make_unique<CAudioData>((UInt32) kReverseBlockBytes);
};

SError CAudioEditActionReverseInternals::prepare(CEditMediaFile& file)
{
    SError error = file.prepareForRead();
    if (error != kNoError)
        return error;
    // Read positions are then the file's own sample positions.
    file.setReadRange(0, file.getDuration().getSampleCount());
    file.setReadChannels(CEditMediaFile::kAllChannels, 0xFFFFFFFF);
    mPrepared = true;
    return kNoError;
}

SError CAudioEditActionReverseInternals::readLastRun(CEditMediaFile& file, UInt64 start, UInt64 end)
{
    // Samples are 32-bit floats, 4 bytes each, so a stereo frame takes 8 bytes.
    UInt64 frameBytes = (UInt64) file.getChannels() * 4;
    Float32 rate = file.getSampleRate();
    // The file delivers up to the next piece boundary per read: each read moves on until the one that ends at end.
    for (UInt64 position = start; position < end;) {
        // The capacity is cut to what lies between position and end, so that a read cannot run
        // past end. Only the last read's frames stay in the buffer. With start 0, end 2048 and a
        // piece boundary at 1500, the first read delivers 1500 frames, the second the 548 that end
        // at 2048, and the next step takes 1500 as its end.
        mBuffer->setByteCapacity((UInt32) ((end - position) * frameBytes), true);
        SError error = file.readAudioData(0, *mBuffer, {SMPUReadRequest::kModeSeek, CTimeInfo::samples(position, rate)});
        if (error != kNoError)
            return error;
        // A read without an error has to deliver at least one frame, or this loop would not
        // advance.
        position += mBuffer->getFrameCount();
    }
    return kNoError;
}

// Swaps whole frames from both ends inwards, so each sample stays on its channel. With 5 frames, 0
// and 4 change places, then 1 and 3, and frame 2 stays.
void CAudioEditActionReverseInternals::reverseFrames(UInt16 channels)
{
    auto* frames = static_cast<Float32*>(mBuffer->getBytes());
    UInt64 count = mBuffer->getFrameCount();
    // With no frames, high wraps around, but the loop does not run and it is never used.
    for (UInt64 low = 0, high = count - 1; low < count / 2; low++, high--)
        std::swap_ranges(frames + low * channels, frames + (low + 1) * channels, frames + high * channels);
}

SError CAudioEditActionReverseInternals::splice(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo)
{
    CEditMediaFile& file = *context->mEditMediaFile;
    // This must wait until the whole range has been read and written, because the steps read their
    // frames from the range that is deleted here.
    SError error = file.deleteSamples(stepInfo.mPosition, stepInfo.mTotalCount);
    if (error == kNoError)
        error = file.insertWrittenSamples(stepInfo.mPosition);
    if (error != kNoError)
        return error;
    Float32 rate = file.getSampleRate();
    CTimeInfo start = CTimeInfo::samples(stepInfo.mPosition, rate);
    CTimeInfo duration = CTimeInfo::samples(stepInfo.mTotalCount, rate);
    CAudioEditActionUI::updateOverviewSamplesChanged(context->mUIInfo, start, duration);
    CAudioEditActionUI::updateWaveformSamplesChanged(context->mUIInfo, start, duration);
    // As many frames go in as came out, so the duration flag stays unset.
    stepInfo.mSamplesChanged = true;
    return kNoError;
}

// Handles one block per call: reads the last run not yet done, reverses it and appends it to the
// written frames. The done count is the only record of progress, and it counts from the range's
// end.
SError CAudioEditActionReverseInternals::sStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo,
                                               void* userData, UInt32& status)
{
    auto& internals = *static_cast<CAudioEditActionReverseInternals*>(userData);
    CEditMediaFile& file = *context->mEditMediaFile;
    // An empty range finishes before the file is prepared for reading or writing.
    if (stepInfo.mTotalCount == 0) {
        status = CAudioEditAction::kStatusFinished;
        return kNoError;
    }
    SError error = internals.mPrepared ? kNoError : internals.prepare(file);
    if (error != kNoError)
        return error;
    UInt64 frameBytes = (UInt64) file.getChannels() * 4;
    UInt64 end = stepInfo.mPosition + (stepInfo.mTotalCount - stepInfo.mDoneCount);
    // Takes a block back from end, but not past the range's start. For stereo, position 1000 and
    // 5000 frames, a block is 2048 frames: the steps cover 3952 to 6000, 1904 to 3952 and finally
    // the 904 frames from 1000 to 1904, if no piece boundary shortens them.
    UInt64 start = end - std::min(end - stepInfo.mPosition, kReverseBlockBytes / frameBytes);
    error = internals.readLastRun(file, start, end);
    if (error != kNoError)
        return error;
    internals.reverseFrames(file.getChannels());
    // Writing is opened once, after the first successful read. Doing so for every block would
    // break up the single run of written frames that splice inserts.
    if (stepInfo.mDoneCount == 0)
        error = file.prepareForWrite();
    if (error == kNoError)
        error = file.writeAudioData(0, *internals.mBuffer);
    if (error != kNoError)
        return error;
    // The last block of the range went first: the written frames are the range in reverse.
    stepInfo.mDoneCount += internals.mBuffer->getFrameCount();
    if (stepInfo.mDoneCount < stepInfo.mTotalCount)
        return kNoError;
    error = internals.splice(context, stepInfo);
    if (error == kNoError)
        status = CAudioEditAction::kStatusFinished;
    return error;
}

CAudioEditActionReverse::CAudioEditActionReverse(UInt32 rangeKind, SAudioEditActionContext* context) :
        CAudioEditAction(context, CAudioEditActionReverseInternals::sStep, CString(),
                         new CAudioEditActionReverseInternals),
        mInternals(static_cast<CAudioEditActionReverseInternals*>(getUserData()))
{
    // Fills in the position and count that the step works from.
    setRange(rangeKind);
}

CAudioEditActionReverse::~CAudioEditActionReverse()
{
    // The step uses the internals as its user data, so the action has to be stopped before they
    // are deleted.
    stop();
    delete mInternals;
}

// MARK: Insert silence

const CTimeInfo CAudioEditActionInsertSilence::kDefaultDuration(1.0f);

struct CAudioEditActionInsertSilenceInternals {
    CAudioEditActionInsertSilenceInternals()
    {
        // A missing or wrongly typed entry reads as an empty dictionary.
        CDictionaryX stored = sGetDictionaryXPref(kInsertSilenceSettingsPref, CString::mEmpty);
        CDictionaryX duration = stored.getDictionary(kDurationKey);
        // An empty dictionary means that no duration is stored, so the default of one second is
        // offered.
        mDuration = (duration.getCount() == 0) ? CAudioEditActionInsertSilence::kDefaultDuration : CTimeInfo(duration);
    }

    static SError sSheetStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                             UInt32& status);
    static void sCompletion(void* userData, UInt32 cancelled);
    static SError sInsertStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                              UInt32& status);
    static void sAdjustViewWindow(CAudioDisplaySettings& settings);

    CAudioEditAction* mAction = nullptr;
    // The sheet edits this value through a pointer, so it has to outlive the sheet.
    CTimeInfo mDuration;
};

SError CAudioEditActionInsertSilenceInternals::sSheetStep(SAudioEditActionContext* context,
                                                          SAudioEditActionStepInfo&, void* userData, UInt32& status)
{
    auto& internals = *static_cast<CAudioEditActionInsertSilenceInternals*>(userData);
    // Gives the duration the file's rate before the sheet shows it.
    internals.mDuration.setSampleRate(context->mEditMediaFile->getSampleRate());
    CAudioEditActionInsertSilenceUI::showSettingsSheet(
            context->mUIInfo, {sCompletion, &internals.mDuration, &CAudioEditActionInsertSilence::kDefaultDuration,
                               sTimeFlags(context), userData});
    // The action now waits until sCompletion either fails it or installs the inserting step.
    status = CAudioEditAction::kStatusWaiting;
    return kNoError;
}

void CAudioEditActionInsertSilenceInternals::sCompletion(void* userData, UInt32 cancelled)
{
    auto& internals = *static_cast<CAudioEditActionInsertSilenceInternals*>(userData);
    // Cancelling ends the action before the preference or the content is touched.
    if (cancelled != 0)
        internals.mAction->finishWithFailure();
    else
        internals.mAction->setStepProc(sInsertStep, CString(), userData);
}

// A view that the insertion point precedes moves later; one that holds it widens.
void CAudioEditActionInsertSilenceInternals::sAdjustViewWindow(CAudioDisplaySettings& settings)
{
    // Expects the selection duration to be the inserted length already. With a view from 10 s to
    // 20 s and 2 s inserted, a point at 5 s moves the view's start to 12 s, a point at 15 s makes
    // the view 12 s long, and a point at 25 s changes nothing. A point exactly on either edge of
    // the view widens it.
    Float32 selectionStart = settings.mSelectionStartTime.getSecondCount();
    Float32 viewStart = settings.mViewWindowStartTime.getSecondCount();
    if (selectionStart < viewStart)
        settings.mViewWindowStartTime += settings.mSelectionDuration;
    else if (selectionStart <= viewStart + settings.mViewWindowDuration.getSecondCount())
        settings.mViewWindowDuration += settings.mSelectionDuration;
}

// Runs once after the sheet is confirmed. Silence goes in at the selection start and nothing is
// replaced, even if the selection has a length.
SError CAudioEditActionInsertSilenceInternals::sInsertStep(SAudioEditActionContext* context,
                                                           SAudioEditActionStepInfo& stepInfo, void* userData,
                                                           UInt32& status)
{
    auto& internals = *static_cast<CAudioEditActionInsertSilenceInternals*>(userData);
    CEditMediaFile& file = *context->mEditMediaFile;
    Float32 rate = file.getSampleRate();
    // The duration may have been edited in the sheet, so it gets the file's rate again before it
    // is stored and counted.
    internals.mDuration.setSampleRate(rate);
    CDictionaryX stored;
    stored.setDictionary(kDurationKey, internals.mDuration.getDictionary());
    // Stored before the insertion, so a confirmed duration is remembered even if the insertion
    // fails.
    sSetDictionaryXPref(kInsertSilenceSettingsPref, stored);

    CAudioDisplaySettings& settings = *context->mAudioDisplaySettings;
    UInt64 start = CTimeInfo::sampleCountAt(settings.mSelectionStartTime, rate);
    // Half a second at 44100 Hz gives 22050 samples.
    stepInfo.mTotalCount = CTimeInfo::sampleCountAt(internals.mDuration, rate);
    SError error = file.insertSilence(start, stepInfo.mTotalCount);
    if (error != kNoError)
        return error;
    // The new silence becomes the selection. This has to come before the view window is adjusted,
    // which reads its length from here.
    settings.mSelectionDuration = CTimeInfo::samples(stepInfo.mTotalCount, rate);
    sAdjustViewWindow(settings);
    // Moves the markup by the inserted length, and only once the file has taken the silence.
    internals.mAction->offsetMetaInfo(settings.mSelectionStartTime, (SInt64) stepInfo.mTotalCount);
    CAudioEditActionUI::updateOverviewSamplesAdded(context->mUIInfo, settings.mSelectionStartTime,
                                                   settings.mSelectionDuration);
    CAudioEditActionUI::updateWaveformSamplesAdded(context->mUIInfo, settings.mSelectionStartTime,
                                                   settings.mSelectionDuration);
    // The samples count as changed too, so that the levels are measured again over the longer content.
    stepInfo.mSamplesChanged = true;
    stepInfo.mDurationChanged = true;
    stepInfo.mResetPlayback = true;
    stepInfo.mSelectionChanged = true;
    status = CAudioEditAction::kStatusFinished;
    return kNoError;
}

CAudioEditActionInsertSilence::CAudioEditActionInsertSilence(SAudioEditActionContext* context) :
        CAudioEditAction(context, CAudioEditActionInsertSilenceInternals::sSheetStep, CString(),
                         new CAudioEditActionInsertSilenceInternals),
        mInternals(static_cast<CAudioEditActionInsertSilenceInternals*>(getUserData()))
{
    // The base constructor needs the internals before this object is complete, so the link back is
    // set here; sCompletion depends on it.
    mInternals->mAction = this;
}

CAudioEditActionInsertSilence::~CAudioEditActionInsertSilence()
{
    stop();
    // A sheet still open holds the internals as its user data, and its answer must not reach them
    // once they are deleted.
    CAudioEditActionUI::forgetRequests(mInternals);
    delete mInternals;
}

// MARK: Crop

namespace {

SError sCropStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void*, UInt32& status)
{
    CEditMediaFile& file = *context->mEditMediaFile;
    Float32 rate = file.getSampleRate();
    CAudioDisplaySettings& settings = *context->mAudioDisplaySettings;
    UInt64 duration = file.getDuration().getSampleCount();
    // Start and end are both limited to the content, which keeps the unsigned tail count from
    // wrapping. With 1000 samples, a selection from 300 that is 900 long ends at 1000, giving head
    // 300 and tail 0.
    UInt64 start = std::min(CTimeInfo::sampleCountAt(settings.mSelectionStartTime, rate), duration);
    UInt64 end = std::min(start + CTimeInfo::sampleCountAt(settings.mSelectionDuration, rate), duration);
    // This action has no user data, so it reaches itself through the step info.
    SError error = CAudioEditActionTrimTo::trimEnds(*stepInfo.mAction, context, start, duration - end);
    if (error != kNoError)
        return error;
    // What was selected now begins at 0 and makes up the whole content.
    settings.mSelectionStartTime = CTimeInfo::samples(0, rate);
    settings.mSelectionDuration = file.getDuration();
    stepInfo.mSamplesChanged = true;
    stepInfo.mDurationChanged = true;
    stepInfo.mResetPlayback = true;
    stepInfo.mSelectionChanged = true;
    status = CAudioEditAction::kStatusFinished;
    return kNoError;
}

} // namespace

CAudioEditActionTrimTo::CAudioEditActionTrimTo(SAudioEditActionContext* context) :
        CAudioEditAction(context, sCropStep, CString("Trimming samples..."), nullptr)
{
}

// Cuts the tail before the head, because removing the end does not shift positions at the start.
// With 1000 samples, head 100 and tail 200, it deletes 800 to 999, then 0 to 99, and 700 remain.
// The tail must not exceed the duration, since the subtraction is unsigned.
SError CAudioEditActionTrimTo::trimEnds(CAudioEditAction& action, SAudioEditActionContext* context, UInt64 head,
                                        UInt64 tail)
{
    CEditMediaFile& file = *context->mEditMediaFile;
    Float32 rate = file.getSampleRate();
    if (tail != 0) {
        SError error = action.deleteSamples(CTimeInfo::samples(file.getDuration().getSampleCount() - tail, rate),
                                            CTimeInfo::samples(tail, rate), context, true, true, true);
        if (error != kNoError)
            return error;
    }
    if (head == 0)
        return kNoError;
    // Checked after the tail is gone, so a test with both ends to cut gets a half-made change.
    if (sFailHeadDeletion)
        return kHeadDeletionFailedForTestingError;
    return action.deleteSamples(CTimeInfo::samples(0, rate), CTimeInfo::samples(head, rate), context, true, true, true);
}

void CAudioEditActionTrimTo::setFailingHeadDeletionForTesting(bool fails)
{
    sFailHeadDeletion = fails;
}
