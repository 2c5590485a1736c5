// The sheet that names a new preset: one text field, OK only while it holds text. OK ends the sheet with 1,
// Cancel with 0.

#pragma once

#include "QFWindow.h"

class QLineEdit;
class QPushButton;

class NewPresetNameWindow : public QFWindow {
public:
    static constexpr int kCodeOK = 1;
    static constexpr int kCodeCancel = 0;

    explicit NewPresetNameWindow(QWidget* parent = nullptr);

    // Empty text, OK disabled.
    void reset();
    void confirmSheet();
    void cancelSheet();

    QLineEdit* getPresetNameTextField() const { return mPresetNameTextField; }
    QPushButton* getOKButton() const { return mOKButton; }

private:
    QLineEdit* mPresetNameTextField;
    QPushButton* mOKButton;
    QPushButton* mCancelButton;
};
