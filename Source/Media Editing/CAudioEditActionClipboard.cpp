/*
 * Copy, copy to data and cut share one chain of steps that differs only in the target given as a
 * template argument. The first step extracts the markup and picks one of two routes: samples
 * gathered first and then turned into bytes, or bytes streamed directly. Both routes meet in one
 * delivery function, which fills the caller's block or writes the clipboard and, for a cut, goes
 * on to delete. Delete skips the copying and enters at the shared deletion function.
 */
#include "CAudioEditActionClipboard.h"

#include "CAudioDisplaySettings.h"
#include "CData.h"
#include "CEditMediaFile.h"

namespace {

const CString kCopyingText("Copying audio data...");
const CString kDeletingText("Deleting samples...");

// Chosen at compile time, so that each step is an ordinary function that setStepProc can take and
// the user data stays free for the caller's block.
enum class ECopyTarget { kClipboard, kData, kClipboardThenDelete };

// The copy of the range; kNoError with status finished once it is whole.
SError sCopyRange(CAudioEditAction& action, SAudioEditActionContext* context, UInt32& status)
{
    SError error = action.copySamplesStep(status);
    // An unfinished status with no error goes straight back to the caller, so the next step call
    // carries on copying. The edit info movie is cleared only after the last part.
    if ((error != kNoError) || (status != CAudioEditAction::kStatusFinished))
        return error;
    if (context->mEditMovie != nullptr)
        return action.clearEditInfoMovie();
    return kNoError;
}

// The selection goes, with its markup; it becomes empty at the start of the content.
SError sDeleteSelection(CAudioEditAction& action, SAudioEditActionContext* context,
                        SAudioEditActionStepInfo& stepInfo, UInt32& status)
{
    CAudioDisplaySettings& settings = *context->mAudioDisplaySettings;
    // The deletion reads the selection from the display settings, so they may be reset only
    // afterwards. On an error the selection is left as it was.
    SError error = action.deleteSamples(settings.mSelectionStartTime, settings.mSelectionDuration, context, true,
                                        true, true);
    if (error != kNoError)
        return error;
    Float32 rate = context->mEditMediaFile->getSampleRate();
    // Start and duration both become zero samples at the working file's rate. A selection of 500
    // samples from 1000 thus ends up as 0 samples at 0.
    settings.mSelectionStartTime = CTimeInfo(CTimeInfo::kFormatSamples, 0, rate);
    settings.mSelectionDuration = CTimeInfo(CTimeInfo::kFormatSamples, 0, rate);
    stepInfo.mSamplesChanged = true;
    stepInfo.mDurationChanged = true;
    stepInfo.mResetPlayback = true;
    stepInfo.mSelectionChanged = true;
    status = CAudioEditAction::kStatusFinished;
    return kNoError;
}

// The info's bytes to where the action sends them.
SError sDeliver(ECopyTarget target, const CData& info, void* userData, SAudioEditActionContext* context,
                SAudioEditActionStepInfo& stepInfo, UInt32& status)
{
    CAudioEditAction& action = *stepInfo.mAction;
    if (target == ECopyTarget::kData) {
        *static_cast<CData*>(userData) = info;
        // The status is already finished here, because both copy steps call this function only
        // after their copying has ended. The cast above is valid for this target alone; the others
        // are started with null user data.
        return kNoError;
    }
    SError error = action.putOnClipboard(info);
    // A failed clipboard write and a plain copy both leave here, so the deletion is reached only
    // by a cut whose data has been stored.
    if ((error != kNoError) || (target == ECopyTarget::kClipboard))
        return error;
    return sDeleteSelection(action, context, stepInfo, status);
}

// The samples into the info, then its bytes out.
template <ECopyTarget tTarget>
SError sCopyStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                 UInt32& status)
{
    CAudioEditAction& action = *stepInfo.mAction;
    SError error = sCopyRange(action, context, status);
    // Until the range is whole the function returns here on each call; the conversion to bytes and
    // the delivery happen once, in the call that finishes the copy.
    if ((error != kNoError) || (status != CAudioEditAction::kStatusFinished))
        return error;
    CData info;
    error = action.copyToCData(info);
    return (error != kNoError) ? error : sDeliver(tTarget, info, userData, context, stepInfo, status);
}

// The info's bytes made straight from the working file, then sent out.
template <ECopyTarget tTarget>
SError sStreamStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                   UInt32& status)
{
    CAudioEditAction& action = *stepInfo.mAction;
    SError error = action.copySamplesToArchiveStep(status);
    if ((error != kNoError) || (status != CAudioEditAction::kStatusFinished))
        return error;
    return sDeliver(tTarget, action.takeCopiedCData(), userData, context, stepInfo, status);
}

// The markup first: a copy of every channel without any is streamed, with no copy of the samples held on the way.
template <ECopyTarget tTarget>
SError sBeginStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData, UInt32&)
{
    // The markup must be extracted before the test below, since the test looks at whether the edit
    // info holds any.
    CAudioEditAction& action = *stepInfo.mAction;
    action.extractSelectionMetaInfo();
    // All three conditions are needed for streaming. A selection of one channel out of two, any
    // extracted markup or an edit movie each sends the copy down the route through sCopyStep.
    bool streams = action.isRangeAllChannels() && (action.getEditInfo().mMetaInfo == nullptr) &&
                   (context->mEditMovie == nullptr);
    if (!streams) {
        action.setStepProc(sCopyStep<tTarget>, kCopyingText, userData);
        return kNoError;
    }
    SError error = action.beginCopyToCData();
    // The streaming step is installed only once beginCopyToCData has succeeded; otherwise the
    // error goes back with no new step set.
    if (error == kNoError)
        action.setStepProc(sStreamStep<tTarget>, kCopyingText, userData);
    return error;
}

// Takes its range from the selection in the display settings, which is why the constructor of the
// delete action sets no range of its own.
SError sDelete(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void*, UInt32& status)
{
    return sDeleteSelection(*stepInfo.mAction, context, stepInfo, status);
}

} // namespace

CAudioEditActionCopy::CAudioEditActionCopy(SAudioEditActionContext* context) :
        CAudioEditAction(context, sBeginStep<ECopyTarget::kClipboard>, kCopyingText, nullptr)
{
    setRange(kRangeSelectionChannels);
}

CAudioEditActionCopy::~CAudioEditActionCopy()
{
    stop();
}

// The caller's block travels as user data through every step and is written in sDeliver, so it
// must stay alive until the action has finished or stopped.
CAudioEditActionCopyToData::CAudioEditActionCopyToData(CData* data, SAudioEditActionContext* context) :
        CAudioEditAction(context, sBeginStep<ECopyTarget::kData>, kCopyingText, data)
{
    setRange(kRangeSelectionChannels);
}

CAudioEditActionCopyToData::~CAudioEditActionCopyToData()
{
    stop();
}

CAudioEditActionCut::CAudioEditActionCut(SAudioEditActionContext* context) :
        CAudioEditAction(context, sBeginStep<ECopyTarget::kClipboardThenDelete>, kCopyingText, nullptr)
{
    setRange(kRangeSelection);
}

CAudioEditActionCut::~CAudioEditActionCut()
{
    stop();
}

CAudioEditActionDelete::CAudioEditActionDelete(SAudioEditActionContext* context) :
        CAudioEditAction(context, sDelete, kDeletingText, nullptr)
{
}

CAudioEditActionDelete::~CAudioEditActionDelete()
{
    stop();
}
