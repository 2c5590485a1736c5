/*
 * Edits how the output is lengthened for effect tails. The constructor wires the mode rows, the
 * threshold and the duration to updateUI(), which enables the silence controls for row 1 and
 * refreshes their texts. The set-up must come before collecting, because it fills the controls and
 * keeps the stored mode that replaces a missing selection.
 */
#include "ExtendAudioToKeepTailsSettingsWindow.h"

#include "CMediaAssetProcessSettings.h"
#include "OptionSheetTexts.h"

ExtendAudioToKeepTailsSettingsWindow::ExtendAudioToKeepTailsSettingsWindow() :
        FormatSettingsWindow(OptionSheetTexts::get("extendAudioWindowTitle"), OptionSheetTexts::get("optionSheetOKButtonTitle"),
                             OptionSheetTexts::get("optionSheetCancelButtonTitle"))
{
    setObjectName(QStringLiteral("extendAudioToKeepTailsSettingsWindow"));
    auto* modes = new QVBoxLayout;
    getRowsLayout().addLayout(modes);
    mModeMatrix = SettingsControls::buildMatrix(
            *this, *modes, "modeMatrix",
            {OptionSheetTexts::get("extendByTailTimeTitle"), OptionSheetTexts::get("extendBySilenceTitle")});
    auto* grid = new QGridLayout;
    grid->setColumnStretch(2, 1);
    getRowsLayout().addLayout(grid);
    mDetectSilenceSilenceThreshold = SLevelSliderControls::build(*this, *grid, 0, "detectSilenceSilenceThreshold",
                                                                 OptionSheetTexts::get("silenceThresholdTitle"));
    mDetectSilenceMinimumSilenceDuration = STimeSliderControls::build(
            *this, *grid, 1, "detectSilenceMinimumSilenceDuration", OptionSheetTexts::get("minimumSilenceTitle"));

    auto update = [this] { updateUI(); };
    SettingsControls::onRowChosen(mModeMatrix, *this, update);
    mDetectSilenceSilenceThreshold.wire(*this, update);
    // The format is fetched through a function returning the member by reference, since the real
    // rate and units are known only at the set-up, after the wiring.
    mDetectSilenceMinimumSilenceDuration.wire(*this, [this]() -> const STimeFormat& { return mTimeFormat; }, update);
}

void ExtendAudioToKeepTailsSettingsWindow::setupUIWithSettings(CMediaAssetProcessSettings* settings)
{
    CExtendAudioForTailsSettings& extend = settings->mExtendAudioForTailsSettings;
    mTimeFormat = STimeFormat::forSettings(*settings);
    // The stored time is given the output's rate first; the slider then receives it in seconds,
    // with 5 seconds as its upper end.
    extend.mMinSilenceDur.setSampleRate(mTimeFormat.mSampleRate);
    // Must be set before updateUI() runs, which reads it when no row is selected.
    mStoredMode = extend.mMode;
    SettingsControls::selectRow(mModeMatrix, extend.mMode);
    mDetectSilenceSilenceThreshold.setUp(extend.mSilenceThreshold);
    mDetectSilenceMinimumSilenceDuration.setUp(extend.mMinSilenceDur.getSecondCount(), kMinimumSilenceMaximum,
                                               mTimeFormat);
    updateUI();
}

void ExtendAudioToKeepTailsSettingsWindow::collectUIToSettings(CMediaAssetProcessSettings* settings) const
{
    CExtendAudioForTailsSettings& extend = settings->mExtendAudioForTailsSettings;
    // A stored mode without a row, such as 4, is written back unchanged when the user picks
    // nothing.
    extend.mMode = SettingsControls::getSelectedRow(mModeMatrix, mStoredMode);
    mDetectSilenceSilenceThreshold.collect(extend.mSilenceThreshold);
    mDetectSilenceMinimumSilenceDuration.collect(extend.mMinSilenceDur);
}

void ExtendAudioToKeepTailsSettingsWindow::updateUI()
{
    // Such a mode is not 1 either, so it leaves the silence controls disabled.
    bool detectsSilence = SettingsControls::getSelectedRow(mModeMatrix, mStoredMode) == 1;
    mDetectSilenceSilenceThreshold.setEnabled(detectsSilence);
    mDetectSilenceMinimumSilenceDuration.setEnabled(detectsSilence);
    mDetectSilenceSilenceThreshold.showTexts();
    mDetectSilenceMinimumSilenceDuration.showText(mTimeFormat);
}
