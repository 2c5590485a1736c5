// The settings sheet of inserting silence: the duration as a time text in the editor's time format. OK reads the
// text back into the action's duration with that format (a text that does not read leaves the duration as the
// reading leaves it, too many fields giving 0 seconds) and still closes; Cancel leaves the duration. Reset puts
// the default duration back, shows it and keeps the sheet up.

#pragma once

#include "AudioEditActionPropertiesWindow.h"

struct SAudioEditActionInsertSilenceSettingsUIInfo;

class AudioEditActionInsertSilenceWindow : public AudioEditActionPropertiesWindow {
public:
    static constexpr const char* kUnit = "AudioEditActionInsertSilenceUI";

    explicit AudioEditActionInsertSilenceWindow(QWidget* parent = nullptr);

    // The request's durations outlive the sheet.
    void setupWithAudioEditActionUIInfo(SAudioEditActionUIInfo* info,
                                        const SAudioEditActionInsertSilenceSettingsUIInfo& request);
    void reset();
    void updateUI();

    QLineEdit* getTextField() const { return mTextField; }
    QPushButton* getResetButton() const { return mResetButton; }

protected:
    void writeValues() override;

private:
    CTimeInfo* mDuration = nullptr;
    const CTimeInfo* mDurationDefault = nullptr;
    UInt32 mTimeInfoFlags = 0;
    QLineEdit* mTextField;
    QPushButton* mResetButton;
};
