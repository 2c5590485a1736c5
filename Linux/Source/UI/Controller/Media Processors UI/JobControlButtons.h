// Pause, Resume and Stop of a window that shows a running job: Pause and Resume take turns, and each button's action
// goes to whoever drives the job. Windows of jobs take this in beside their window base.

#pragma once

#include <functional>

class QBoxLayout;
class QPushButton;
class QWidget;

class JobControlButtons {
public:
    struct SKeys {
        const char* mPause;
        const char* mResume;
        const char* mStop;
    };
    static constexpr SKeys kDefaultKeys = {"pauseButtonTitle", "resumeButtonTitle", "stopButtonTitle"};

    // Pause hidden and Resume shown, or the reverse.
    void didPause();
    void didResume();

    void setPauseAction(std::function<void()> action) { mPauseAction = std::move(action); }
    void setResumeAction(std::function<void()> action) { mResumeAction = std::move(action); }
    void setStopAction(std::function<void()> action) { mStopAction = std::move(action); }

    QPushButton* pauseButton() const { return mPauseButton; }
    QPushButton* resumeButton() const { return mResumeButton; }
    QPushButton* stopButton() const { return mStopButton; }

protected:
    // The three buttons at the end of the row, titled from the table, named "pauseButton", "resumeButton" and
    // "stopButton" for tests; none is a default button.
    void addControlButtons(QWidget* owner, const char* stringsTable, QBoxLayout& row,
                           const SKeys& keys = kDefaultKeys);

private:
    QPushButton* mPauseButton = nullptr;
    QPushButton* mResumeButton = nullptr;
    QPushButton* mStopButton = nullptr;
    std::function<void()> mPauseAction = [] {};
    std::function<void()> mResumeAction = [] {};
    std::function<void()> mStopAction = [] {};
};
