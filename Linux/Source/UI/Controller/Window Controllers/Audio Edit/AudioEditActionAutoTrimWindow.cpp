/*
 * Puts a reusable panel of trim controls in a settings sheet and leaves the transfer of values to
 * its helper. Setup stores the caller's settings pointer and fills the panel, and writeValues
 * collects the panel into the same object. Setup must run before reset or writeValues, which use
 * that pointer.
 */
#include "AudioEditActionAutoTrimWindow.h"

#include "CAudioEditActionUI.h"
#include "CAutoTrimSettings.h"
#include "WidgetNames.h"

#include <QVBoxLayout>

using WidgetNames::named;

AudioEditActionAutoTrimWindow::AudioEditActionAutoTrimWindow(QWidget* parent) :
        AudioEditActionPropertiesWindow(kUnit, "audioEditActionAutoTrimWindow", parent)
{
    setWindowTitle(getLocalizedString("windowTitle"));
    auto* controls = named(new QWidget(this), "autoTrimSettings");
    // The helper gets its controls here, in the constructor, so they are in place before
    // setupHelper first fills them.
    mAutoTrimSettingsUIHelper.setOutlets(AutoTrimSettingsUIHelper::buildControls(*controls));
    getBody().addWidget(controls);
    mResetButton = addResetButton([this] { reset(); });
    finishLayout();
}

void AudioEditActionAutoTrimWindow::setupWithAudioEditActionUIInfo(
        SAudioEditActionUIInfo* info, const SAudioEditActionAutoTrimSettingsUIInfo& request)
{
    setAudioEditActionUIInfo(info);
    mAutoTrimSettings = request.mSettings;
    mSampleRate = request.mSampleRate;
    mTimeInfoFlags = request.mTimeInfoFlags;
    setupHelper();
}

void AudioEditActionAutoTrimWindow::reset()
{
    *mAutoTrimSettings = CAutoTrimSettings();
    // Without this refill the panel would still show the old values, and the next writeValues
    // would collect them over the defaults.
    setupHelper();
}

void AudioEditActionAutoTrimWindow::setupHelper()
{
    mAutoTrimSettingsUIHelper.setupUIWithSettings(mAutoTrimSettings, mSampleRate, mTimeInfoFlags);
}

void AudioEditActionAutoTrimWindow::writeValues()
{
    mAutoTrimSettingsUIHelper.collectUIToSettings(mAutoTrimSettings);
}
