// The sheet an edit action shows while it runs long: its status text, a determinate bar of its own units done out
// of to do, and Stop, which its sheet host turns into the action's cancel. Escape and the close box leave it up:
// the action goes on or stops only by the button. Main thread only.

#pragma once

#include "BasicTypes.h"
#include "QFWindow.h"

class QLabel;
class QProgressBar;
class QPushButton;

class AudioEditActionProgressWindow : public QFWindow {
public:
    explicit AudioEditActionProgressWindow(QWidget* parent = nullptr);

    // The message, and the bar from 0 to the total at the current count; counts beyond the bar's range are scaled.
    void updateUIWithMessage(const QString& message, SInt64 totalCount, SInt64 currentCount);

    QLabel* getMessageTextField() const { return mMessageTextField; }
    QProgressBar* getProgressIndicator() const { return mProgressIndicator; }
    QPushButton* getStopButton() const { return mStopButton; }

private:
    QLabel* mMessageTextField;
    QProgressBar* mProgressIndicator;
    QPushButton* mStopButton;
};
