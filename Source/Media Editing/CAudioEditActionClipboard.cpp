#include "CAudioEditActionClipboard.h"

#include "CAudioDisplaySettings.h"
#include "CData.h"
#include "CEditMediaFile.h"

namespace {

const CString kCopyingText("Copying audio data...");
const CString kDeletingText("Deleting samples...");

enum class ECopyTarget { kClipboard, kData, kClipboardThenDelete };

// The copy of the range; kNoError with status finished once it is whole and its markup taken.
SError sCopyRange(CAudioEditAction& action, SAudioEditActionContext* context, UInt32& status)
{
    SError error = action.copySamplesStep(status);
    if ((error != kNoError) || (status != CAudioEditAction::kStatusFinished))
        return error;
    action.extractSelectionMetaInfo();
    if (context->mEditMovie != nullptr)
        return action.clearEditInfoMovie();
    return kNoError;
}

// The selection goes, with its markup; it becomes empty at the start of the content.
SError sDeleteSelection(CAudioEditAction& action, SAudioEditActionContext* context,
                        SAudioEditActionStepInfo& stepInfo, UInt32& status)
{
    CAudioDisplaySettings& settings = *context->mAudioDisplaySettings;
    SError error = action.deleteSamples(settings.mSelectionStartTime, settings.mSelectionDuration, context, true,
                                        true, true);
    if (error != kNoError)
        return error;
    Float32 rate = context->mEditMediaFile->getSampleRate();
    settings.mSelectionStartTime = CTimeInfo(CTimeInfo::kFormatSamples, 0, rate);
    settings.mSelectionDuration = CTimeInfo(CTimeInfo::kFormatSamples, 0, rate);
    stepInfo.mSamplesChanged = true;
    stepInfo.mDurationChanged = true;
    stepInfo.mResetPlayback = true;
    stepInfo.mSelectionChanged = true;
    status = CAudioEditAction::kStatusFinished;
    return kNoError;
}

SError sCopyStep(ECopyTarget target, CData* data, SAudioEditActionContext* context,
                 SAudioEditActionStepInfo& stepInfo, UInt32& status)
{
    CAudioEditAction& action = *stepInfo.mAction;
    SError error = sCopyRange(action, context, status);
    if ((error != kNoError) || (status != CAudioEditAction::kStatusFinished))
        return error;
    if (target == ECopyTarget::kData)
        return action.copyToCData(*data);
    error = action.copyToClipboard();
    if ((error != kNoError) || (target == ECopyTarget::kClipboard))
        return error;
    return sDeleteSelection(action, context, stepInfo, status);
}

SError sCopy(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void*, UInt32& status)
{
    return sCopyStep(ECopyTarget::kClipboard, nullptr, context, stepInfo, status);
}

SError sCopyToData(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                   UInt32& status)
{
    return sCopyStep(ECopyTarget::kData, static_cast<CData*>(userData), context, stepInfo, status);
}

SError sCut(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void*, UInt32& status)
{
    return sCopyStep(ECopyTarget::kClipboardThenDelete, nullptr, context, stepInfo, status);
}

SError sDelete(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void*, UInt32& status)
{
    return sDeleteSelection(*stepInfo.mAction, context, stepInfo, status);
}

} // namespace

CAudioEditActionCopy::CAudioEditActionCopy(SAudioEditActionContext* context) :
        CAudioEditAction(context, sCopy, kCopyingText, nullptr)
{
    setRange(kRangeSelectionChannels);
}

CAudioEditActionCopy::~CAudioEditActionCopy()
{
    stop();
}

CAudioEditActionCopyToData::CAudioEditActionCopyToData(CData* data, SAudioEditActionContext* context) :
        CAudioEditAction(context, sCopyToData, kCopyingText, data)
{
    setRange(kRangeSelectionChannels);
}

CAudioEditActionCopyToData::~CAudioEditActionCopyToData()
{
    stop();
}

CAudioEditActionCut::CAudioEditActionCut(SAudioEditActionContext* context) :
        CAudioEditAction(context, sCut, kCopyingText, nullptr)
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
