/*
 * Both actions hand the base a first step that puts up a settings sheet, and the sheet's
 * completion decides how the chain goes on. Confirming installs sProcessStep, the step both share
 * through SAudioEditActionPluginRun, and cancelling ends the action as failed. The internals
 * object travels through the base as the step's user data, so steps and completions find the gain
 * or plug-in and the action there. The action owns that object and must stop before deleting it.
 */
#include "CAudioEditActionApplyPlugin.h"

#include "CAudioEditActionRangeProcessor.h"
#include "CAudioEditActionSettingsPreference.h"
#include "CAudioEditActionUI.h"
#include "CAudioPlugin.h"
#include "CEditMediaFile.h"
#include "CPreferences.h"

namespace {

const SPref kApplyGainSettingsPref("applyGainSettings");
const char* const kGainKey = "gain";

} // namespace

// MARK: Apply gain

struct CAudioEditActionApplyGainInternals : SAudioEditActionPluginRun {
    // The sheet opens with the gain last confirmed, or with 1.0 when the preference holds none.
    CAudioEditActionApplyGainInternals() :
            mGain(SAudioEditActionSettingsPreference(kApplyGainSettingsPref).getFloat32(kGainKey, 1.0f)) {}

    void makePlugin(const SAudioEditActionStepInfo& stepInfo) override
    {
        // Built from mGain as it stands at the call, so this must not run before the sheet has
        // been confirmed.
        mPlugin = makeChannelGainPlugin(mAction->getContext()->mEditMediaFile->getChannels(),
                                        stepInfo.mChannelBitmap, mGain);
    }
    void setResultFlags(SAudioEditActionStepInfo& stepInfo) override { stepInfo.mSamplesChanged = true; }

    static SError sSheetStep(SAudioEditActionContext* context, SAudioEditActionStepInfo&, void* userData,
                             UInt32& status);
    static void sCompletion(void* userData, UInt32 cancelled);

    Float32 mGain;
    Float32 mDefaultGain = 1.0f;
};

SError CAudioEditActionApplyGainInternals::sSheetStep(SAudioEditActionContext* context, SAudioEditActionStepInfo&,
                                                      void* userData, UInt32& status)
{
    auto& internals = of<CAudioEditActionApplyGainInternals>(userData);
    // The sheet gets pointers into the internals, so these must stay alive while it is up.
    CAudioEditActionApplyGainUI::showSettingsSheet(context->mUIInfo, {sCompletion, &internals.mGain,
                                                                      &internals.mDefaultGain, userData});
    status = CAudioEditAction::kStatusWaiting;
    return kNoError;
}

void CAudioEditActionApplyGainInternals::sCompletion(void* userData, UInt32 cancelled)
{
    auto& internals = of<CAudioEditActionApplyGainInternals>(userData);
    if (cancelled != 0) {
        // No step is running here, so the session may delete the action, and the internals with
        // it, during this call. Nothing may touch either afterwards.
        internals.mAction->finishWithFailure();
        return;
    }
    // Stored only on confirmation, so a cancelled sheet leaves the remembered gain as it was.
    CDictionary settings;
    settings.set(CString(kGainKey), internals.mGain);
    CPreferences::set(kApplyGainSettingsPref, settings);
    internals.mAction->setStepProc(sProcessStep, CString("Applying gain..."), userData);
}

// The internals are created within the base's argument because the base is constructed before
// mInternals, which then gets the same object back from getUserData.
CAudioEditActionApplyGain::CAudioEditActionApplyGain(UInt32 rangeKind, SAudioEditActionContext* context) :
        CAudioEditAction(context, CAudioEditActionApplyGainInternals::sSheetStep, CString(),
                         (new CAudioEditActionApplyGainInternals)->asUserData()),
        mInternals(&SAudioEditActionPluginRun::of<CAudioEditActionApplyGainInternals>(getUserData()))
{
    // The base has already started the job, but the first step waits for the next pass of the main
    // loop, so the action pointer and range are in place before a step reads them.
    mInternals->mAction = this;
    setRange(rangeKind);
}

CAudioEditActionApplyGain::~CAudioEditActionApplyGain()
{
    // The base's destructor also stops, but it runs only after this body, when the internals the
    // steps use would already be gone.
    stop();
    delete mInternals;
}

// MARK: Apply plug-in

struct CAudioEditActionApplyPluginInternals : SAudioEditActionPluginRun {
    void setResultFlags(SAudioEditActionStepInfo& stepInfo) override { stepInfo.mSamplesChanged = true; }

    static SError sFirstStep(SAudioEditActionContext* context, SAudioEditActionStepInfo& stepInfo, void* userData,
                             UInt32& status);
    static void sCompletion(void* userData, UInt32 cancelled);
};

SError CAudioEditActionApplyPluginInternals::sFirstStep(SAudioEditActionContext* context,
                                                        SAudioEditActionStepInfo& stepInfo, void* userData,
                                                        UInt32& status)
{
    auto& internals = of(userData);
    CEditMediaFile& file = *context->mEditMediaFile;
    // Set before the sheet opens, because the sheet is handed this same file.
    file.setReadRange(stepInfo.mPosition, stepInfo.mTotalCount);
    file.setReadChannels(CEditMediaFile::kAllChannels, 0xFFFFFFFF);
    // A plug-in without a settings window runs as if its sheet were confirmed at once.
    if (!internals.mPlugin->hasEditor()) {
        // Called within the step, this installs sProcessStep for the next pass. The status is not
        // set to waiting, as no sheet is up.
        sCompletion(userData, 0);
        return kNoError;
    }
    SError error = CAudioEditActionApplyPluginUI::showSettingsSheet(
            context->mUIInfo, {sCompletion, internals.mPlugin.get(), &file, context->mEditMovie, userData});
    // Wait only when the sheet did open. Otherwise the returned error ends the action with "AEA2".
    if (error == kNoError)
        status = CAudioEditAction::kStatusWaiting;
    return error;
}

void CAudioEditActionApplyPluginInternals::sCompletion(void* userData, UInt32 cancelled)
{
    auto& internals = of(userData);
    if (cancelled != 0) {
        internals.mAction->finishWithFailure();
        return;
    }
    internals.mAction->setStepProc(sProcessStep, CString("Applying plugin..."), userData);
}

CAudioEditActionApplyPlugin::CAudioEditActionApplyPlugin(CAudioPlugin* plugin, UInt32 rangeKind,
                                                         SAudioEditActionContext* context) :
        CAudioEditAction(context, CAudioEditActionApplyPluginInternals::sFirstStep, CString(),
                         (new CAudioEditActionApplyPluginInternals)->asUserData()),
        mInternals(&SAudioEditActionPluginRun::of<CAudioEditActionApplyPluginInternals>(getUserData()))
{
    mInternals->mAction = this;
    // The internals own the plug-in from here on. It must not be null, since the first step calls
    // it unchecked.
    mInternals->mPlugin.reset(plugin);
    setRange(rangeKind);
}

CAudioEditActionApplyPlugin::~CAudioEditActionApplyPlugin()
{
    stop();
    delete mInternals;
}
