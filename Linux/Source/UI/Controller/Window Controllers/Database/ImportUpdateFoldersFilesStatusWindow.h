// The folder import's status window: the asset being imported (ImportAssetFields), the count of files taken so
// far, and Pause, Resume and Stop, whose actions go to the import's controller. It is fed the importer's progress
// events ('Imp5'); on building it hides the rows the importer preferences leave out. Main thread only.

#pragma once

#include "QFWindow.h"

#include <functional>

class CEvent;
class ImportAssetFields;
class QLabel;
class QPushButton;

class ImportUpdateFoldersFilesStatusWindow : public QFWindow {
public:
    explicit ImportUpdateFoldersFilesStatusWindow(QWidget* parent = nullptr);

    // From the event's asset ('Imp4'), its text without an asset ('Imp2') and its count ('Imp6').
    void updateUIFromEvent(const CEvent& event);
    // Pause hidden and Resume shown, or the reverse.
    void didPause();
    void didResume();

    void setPauseAction(std::function<void()> action) { mPauseAction = std::move(action); }
    void setResumeAction(std::function<void()> action) { mResumeAction = std::move(action); }
    void setStopAction(std::function<void()> action) { mStopAction = std::move(action); }

    ImportAssetFields* assetFields() const { return mAssetFields; }
    QLabel* totalAssetsProcessedTextField() const { return mTotalAssetsProcessedTextField; }
    QPushButton* pauseButton() const { return mPauseButton; }
    QPushButton* resumeButton() const { return mResumeButton; }
    QPushButton* stopButton() const { return mStopButton; }

private:
    ImportAssetFields* mAssetFields;
    QLabel* mTotalAssetsProcessedTextField;
    QPushButton* mPauseButton;
    QPushButton* mResumeButton;
    QPushButton* mStopButton;
    std::function<void()> mPauseAction = [] {};
    std::function<void()> mResumeAction = [] {};
    std::function<void()> mStopAction = [] {};
};
