// The sheet that asks for a new preset's name and where it goes: row 0 the application's presets, row 1 the
// user's preset files. OK is enabled exactly while the name is not empty; OK ends the sheet with 1, Cancel (also
// Escape) with 0. The rows keep the choice made last. Main thread only.

#pragma once

#include "QFWindow.h"
#include "RadioButtonGroup.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

class NewAudioPluginSettingsPresetNameWindow : public QFWindow {
public:
    static constexpr int kConfirmReturnCode = 1;
    static constexpr int kCancelReturnCode = 0;

    explicit NewAudioPluginSettingsPresetNameWindow(QWidget* parent);

    // An empty name and OK off, the application row titled with the application's name.
    void prepareUI();
    void controlTextDidChange();
    void cancelSheet();
    void confirmSheet();

    QLineEdit* getPresetNameTextField() const { return mPresetNameTextField; }
    RadioButtonGroup& getCreatePresetAsMatrix() { return mCreatePresetAsMatrix; }
    QRadioButton* getApplicationPresetButton() const { return mApplicationPresetButton; }
    QRadioButton* getUserPresetButton() const { return mUserPresetButton; }
    QPushButton* getOKButton() const { return mOKButton; }
    QPushButton* getCancelButton() const { return mCancelButton; }

private:
    QLineEdit* mPresetNameTextField;
    QRadioButton* mApplicationPresetButton;
    QRadioButton* mUserPresetButton;
    RadioButtonGroup mCreatePresetAsMatrix;
    QPushButton* mCancelButton;
    QPushButton* mOKButton;
};
