/*
 * Shows one duration as text and turns the text back into a duration. Setup keeps pointers to the
 * caller's duration and its default instead of copies, so it must run before reset(), updateUI()
 * or writeValues(), which all go through them.
 */
#include "AudioEditActionInsertSilenceWindow.h"

#include "CAudioEditActionUI.h"
#include "CTimeInfo.h"
#include "SettingsControlGroups.h"

#include <QLineEdit>

AudioEditActionInsertSilenceWindow::AudioEditActionInsertSilenceWindow(QWidget* parent) :
        AudioEditActionPropertiesWindow(kUnit, "audioEditActionInsertSilenceWindow", parent),
        mTextField(makeTextField("textField"))
{
    setWindowTitle(getLocalizedString("windowTitle"));
    addRow("durationLabel", {mTextField});
    mResetButton = addResetButton([this] { reset(); });
    finishLayout();
}

void AudioEditActionInsertSilenceWindow::setupWithAudioEditActionUIInfo(
        SAudioEditActionUIInfo* info, const SAudioEditActionInsertSilenceSettingsUIInfo& request)
{
    setAudioEditActionUIInfo(info);
    mDuration = request.mDuration;
    mDurationDefault = request.mDefaultDuration;
    mTimeInfoFlags = request.mTimeInfoFlags;
    updateUI();
}

// Writes the default straight into the caller's duration, not just into the field, and then
// refreshes the text from it.
void AudioEditActionInsertSilenceWindow::reset()
{
    *mDuration = *mDurationDefault;
    updateUI();
}

void AudioEditActionInsertSilenceWindow::updateUI()
{
    mTextField->setText(SettingsControls::toQString(mDuration->getTimeString(mTimeInfoFlags)));
}

void AudioEditActionInsertSilenceWindow::writeValues()
{
    // Read with the same flags that updateUI() used to show it, so an unedited text is read in the
    // format it was written in.
    mDuration->setTimeFromString(SettingsControls::toCString(mTextField->text()), mTimeInfoFlags);
}
