/*
 * Runs as a chain of step procedures that share one internals object, passed along as user data.
 * The sheet step shows the settings and waits; its completion either fails the action or installs
 * the set-up step, which builds the reader and output unit and installs the detect step. That last
 * step repeats until the output unit reports the end of data, then announces the changed markup.
 * The settings object is edited in place by the sheet and read by the output unit through a
 * pointer, so the internals must outlive both.
 */
#include "CAudioEditActionAutoRegion.h"

#include "CAudioDisplaySettings.h"
#include "CAudioEditActionUI.h"
#include "CAutoRegionOutputUnit.h"
#include "CAutoRegionSettings.h"
#include "CDictionary.h"
#include "CEditMediaFile.h"
#include "CEditMediaFileReaderInputUnit.h"
#include "CMediaFileMetadata.h"
#include "CPreferences.h"
#include "CProcessingServices.h"

namespace {

const SPref kAutoRegionSettingsPref("autoRegionSettings");

} // namespace

struct CAudioEditActionAutoRegionInternals {
    explicit CAudioEditActionAutoRegionInternals(SAudioEditActionContext* context) :
            mContext(context),
            mSettings(CPreferences::getDictionary(kAutoRegionSettingsPref, CString::mEmpty)),
            mEditMediaFile(context->mEditMediaFile)
    {
        // The stored dictionary may come from work on a file with another rate, so the rate of the
        // current file is put in after loading and before the sheet or the output unit sees the
        // settings.
        mSettings.setSampleRate(mEditMediaFile->getSampleRate());
    }
    // The output unit exists only once setUp has run; after a cancelled sheet the pointer is still
    // null and the delete does nothing.
    ~CAudioEditActionAutoRegionInternals() { delete mOutputUnit; }

    SError setUp(SAudioEditActionStepInfo& stepInfo);

    static SError sSheetStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                             UInt32& status);
    static void sCompletion(void* userData, UInt32 cancelled);
    static SError sSetUpStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                             UInt32& status);
    static SError sDetectStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                              UInt32& status);

    SAudioEditActionContext* mContext;
    // Filled in by the action's constructor after this object is built, because the object is
    // created while the base class is still being constructed.
    CAudioEditAction* mAction = nullptr;
    CAutoRegionSettings mSettings;
    CEditMediaFile* mEditMediaFile;
    CAutoRegionOutputUnit* mOutputUnit = nullptr;
};

// The sheet gets a pointer to mSettings, not a copy, so what the user changes is already there
// when sCompletion runs. The waiting status hands control to that callback, which decides how the
// action goes on.
SError CAudioEditActionAutoRegionInternals::sSheetStep(SAudioEditActionContext* context,
                                                       SAudioEditActionStepInfo&, void* userData, UInt32& status)
{
    auto& internals = *static_cast<CAudioEditActionAutoRegionInternals*>(userData);
    UInt32 timeFlags = CAudioDisplaySettings::getTimeInfoFlagsForHUnits(
            (UInt32) context->mAudioDisplaySettings->mHUnits, 0);
    CAudioEditActionAutoRegionUI::showSettingsSheet(context->mUIInfo,
            {sCompletion, &internals.mSettings, internals.mEditMediaFile->getSampleRate(), timeFlags, userData});
    status = CAudioEditAction::kStatusWaiting;
    return kNoError;
}

// Any nonzero value counts as a cancel and ends the action before the preference is written, so
// changes made in an abandoned sheet are not stored. On acceptance the settings are saved first
// and the work goes on in sSetUpStep.
void CAudioEditActionAutoRegionInternals::sCompletion(void* userData, UInt32 cancelled)
{
    auto& internals = *static_cast<CAudioEditActionAutoRegionInternals*>(userData);
    if (cancelled != 0) {
        internals.mAction->finishWithFailure();
        return;
    }
    CPreferences::set(kAutoRegionSettingsPref, internals.mSettings.getAsCDictionary());
    internals.mAction->setStepProc(sSetUpStep, CString(), userData);
}

// Builds the processing chain once, before the first detect step. The output unit gets pointers to
// the settings and to the editable regions and fades, so detection writes straight into the edited
// markup and not into a list merged later.
SError CAudioEditActionAutoRegionInternals::setUp(SAudioEditActionStepInfo& stepInfo)
{
    CEditMediaFile& file = *mEditMediaFile;
    Float32 rate = file.getSampleRate();
    CMediaFileMetadata& markup = *mContext->mMediaFileMetadata;
    mOutputUnit = new CAutoRegionOutputUnit(&mSettings, &markup.getEditableRegions(), &markup.getEditableFades(),
                                            CTimeInfo(CTimeInfo::kFormatSamples, stepInfo.mPosition, rate));
    auto* reader = new CEditMediaFileReaderInputUnit(&file);
    SError error = CProcessingServices::connectAudioMPUs(reader, 0, mOutputUnit, 0, file.getBits(),
                                                         file.getChannels(), rate, 0.0f, 0.0f);
    if (error != kNoError) {
        // The reader is known only to this method, so it must be deleted here when connecting
        // fails. The output unit is already held in mOutputUnit and is left to the destructor.
        delete reader;
        return error;
    }
    // Limits reading to the action's range. With position 44100 and a total of 88200 samples, the
    // output unit was told above that the range starts at 44100, and the same position is used
    // here so that both agree.
    file.setReadRange(stepInfo.mPosition, stepInfo.mTotalCount);
    file.setReadChannels(CEditMediaFile::kAllChannels, 0xFFFFFFFF);
    mOutputUnit->logProcessChain(CString("Edit Action Process Chain:"));
    return kNoError;
}

SError CAudioEditActionAutoRegionInternals::sSetUpStep(SAudioEditActionContext*, SAudioEditActionStepInfo& stepInfo,
                                                       void* userData, UInt32&)
{
    auto& internals = *static_cast<CAudioEditActionAutoRegionInternals*>(userData);
    SError error = internals.setUp(stepInfo);
    // The detect step is installed only after a complete set-up, since it uses mOutputUnit without
    // a null check.
    if (error == kNoError)
        internals.mAction->setStepProc(sDetectStep, CString("Creating regions..."), userData);
    return error;
}

SError CAudioEditActionAutoRegionInternals::sDetectStep(SAudioEditActionContext* context,
                                                        SAudioEditActionStepInfo& stepInfo, void* userData,
                                                        UInt32& status)
{
    auto& internals = *static_cast<CAudioEditActionAutoRegionInternals*>(userData);
    SMPUReadInfo readInfo;
    // The time starts as zero samples at the file's rate and is read back after the work to learn
    // how far this call got.
    readInfo.mTime = CTimeInfo(CTimeInfo::kFormatSamples, 0, internals.mEditMediaFile->getSampleRate());
    SError error = internals.mOutputUnit->doAudioWork(readInfo);
    // Progress grows only when the time comes back as a sample count; a time of another type adds
    // nothing.
    if (readInfo.mTime.getType() == CTimeInfo::kTypeSamples)
        stepInfo.mDoneCount += readInfo.mTime.getSampleCount();
    // This also returns kNoError, with the status untouched, while there is more to read. The end
    // of data is the one result that leads on to the finishing work below.
    if (error != kEndOfDataError)
        return error;
    if (internals.mSettings.mDisplayResults)
        CAudioEditActionAutoRegionUI::showResults(context->mUIInfo, internals.mOutputUnit->getResultMessage());
    CAudioEditActionMarkupUI::updateMediaFileMetadataChanged(context->mUIInfo);
    stepInfo.mSamplesChanged = true;
    stepInfo.mResetPlayback = true;
    status = CAudioEditAction::kStatusFinished;
    return kNoError;
}

// The base receives the internals as user data, and the member reads the same pointer back from
// there, so the steps and this class share one object.
CAudioEditActionAutoRegion::CAudioEditActionAutoRegion(UInt32 rangeKind, SAudioEditActionContext* context) :
        CAudioEditAction(context, CAudioEditActionAutoRegionInternals::sSheetStep, CString(),
                         new CAudioEditActionAutoRegionInternals(context)),
        mInternals(static_cast<CAudioEditActionAutoRegionInternals*>(getUserData()))
{
    mInternals->mAction = this;
    setRange(rangeKind);
}

CAudioEditActionAutoRegion::~CAudioEditActionAutoRegion()
{
    // Stopping comes before the delete because the steps work on the internals through their user
    // data.
    stop();
    delete mInternals;
}
