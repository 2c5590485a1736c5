// The sheet that names a new colour preset: one text field, whose text (the empty one too) OK takes. OK ends the
// sheet with 1, Cancel (also Escape) with 0. Main thread only.

#pragma once

#include "QFWindow.h"

class QLineEdit;
class QPushButton;

class NewColorRegistryPresetNameWindow : public QFWindow {
public:
    static constexpr int kConfirmReturnCode = 1;
    static constexpr int kCancelReturnCode = 0;

    explicit NewColorRegistryPresetNameWindow(QWidget* parent);

    void cancelSheet();
    void confirmSheet();

    QLineEdit* getPresetNameTextField() const { return mPresetNameTextField; }
    QPushButton* getOKButton() const { return mOKButton; }
    QPushButton* getCancelButton() const { return mCancelButton; }

private:
    QLineEdit* mPresetNameTextField;
    QPushButton* mCancelButton;
    QPushButton* mOKButton;
};
