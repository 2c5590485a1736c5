// The window in which a rapid-convert request's settings are edited before the run: the processing pane over the
// controller's own settings (edits change them in place), Process and Cancel, whose actions go to the controller.
// Main thread only.

#pragma once

#include "QFWindow.h"

#include <functional>
#include <memory>

class CMediaAssetProcessSettings;
class MediaAssetProcessSettingsViewController;
class QPushButton;

class AudioRapidConvertSettingsWindow : public QFWindow {
public:
    explicit AudioRapidConvertSettingsWindow(QWidget* parent = nullptr);
    ~AudioRapidConvertSettingsWindow() override;

    // The pane set up with options 0 on these very settings and the shared metadata registry, filling the parent
    // view. The settings must outlive the window's use of them.
    void setupWithMediaAssetProcessSettings(CMediaAssetProcessSettings* settings);

    void setProcessAction(std::function<void()> action) { mProcessAction = std::move(action); }
    void setCancelAction(std::function<void()> action) { mCancelAction = std::move(action); }

    MediaAssetProcessSettingsViewController& getMediaAssetProcessSettingsViewController() const
    {
        return *mMediaAssetProcessSettingsViewController;
    }
    QWidget* settingsParentView() const { return mSettingsParentView; }
    QPushButton* processButton() const { return mProcessButton; }
    QPushButton* cancelButton() const { return mCancelButton; }

private:
    std::unique_ptr<MediaAssetProcessSettingsViewController> mMediaAssetProcessSettingsViewController;
    QWidget* mSettingsParentView;
    QPushButton* mProcessButton;
    QPushButton* mCancelButton;
    std::function<void()> mProcessAction = [] {};
    std::function<void()> mCancelAction = [] {};
};
