/*
 * Wraps a reusable panel of automatic-region controls in a settings sheet and adds a results box.
 * The helper moves values between the panel and the caller's settings: setup and reset fill the
 * controls, and writeValues collects them. Setup must come first, since reset and writeValues both
 * go through the settings pointer it stores.
 */
#include "AudioEditActionAutoRegionWindow.h"

#include "CAudioEditActionUI.h"
#include "CAutoRegionSettings.h"
#include "WidgetNames.h"

#include <QCheckBox>
#include <QVBoxLayout>

using WidgetNames::named;

AudioEditActionAutoRegionWindow::AudioEditActionAutoRegionWindow(QWidget* parent) :
        AudioEditActionPropertiesWindow(kUnit, "audioEditActionAutoRegionWindow", parent)
{
    setWindowTitle(getLocalizedString("windowTitle"));
    auto* controls = named(new QWidget(this), "autoRegionSettings");
    mAutoRegionSettingsUIHelper.setOutlets(AutoRegionSettingsUIHelper::buildControls(*controls));
    getBody().addWidget(controls);
    mDisplayResultsCheckBox = named(new QCheckBox(getLocalizedString("displayResultsCheckBoxTitle"), this),
                                    "displayResultsCheckBox");
    getBody().addWidget(mDisplayResultsCheckBox);
    mResetButton = addResetButton([this] { reset(); });
    finishLayout();
}

void AudioEditActionAutoRegionWindow::setupWithAudioEditActionUIInfo(
        SAudioEditActionUIInfo* info, const SAudioEditActionAutoRegionSettingsUIInfo& request)
{
    setAudioEditActionUIInfo(info);
    mAutoRegionSettings = request.mSettings;
    // The rate and time flags are kept because reset has to hand them to the helper again.
    mSampleRate = request.mSampleRate;
    mTimeInfoFlags = request.mTimeInfoFlags;
    setupHelper();
}

void AudioEditActionAutoRegionWindow::reset()
{
    *mAutoRegionSettings = CAutoRegionSettings();
    // The defaults have already replaced the caller's settings, and no copy of the old ones is
    // kept here. This refills the panel to match; the results box keeps its state.
    setupHelper();
}

void AudioEditActionAutoRegionWindow::setupHelper()
{
    mAutoRegionSettingsUIHelper.setupUIWithSettings(mAutoRegionSettings, mSampleRate, mTimeInfoFlags);
}

void AudioEditActionAutoRegionWindow::writeValues()
{
    // The helper collects first and the box is written last, so the box decides mDisplayResults
    // whatever the helper stored.
    mAutoRegionSettingsUIHelper.collectUIToSettings(mAutoRegionSettings);
    mAutoRegionSettings->mDisplayResults = mDisplayResultsCheckBox->isChecked();
}
