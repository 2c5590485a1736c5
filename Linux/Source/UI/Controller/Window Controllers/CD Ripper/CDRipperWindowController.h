// The CD ripper window: the discs that the database's unripped CD assets name, the stored format of the rips, the
// chosen disc and its library, and the progress per track, per disc and overall. Each run makes a ripper over all
// of the database's assets, shows its state and answers its disc prompts as window-modal alerts of the strings
// table "CDRipperWindow" on this window; the window runs application-modal until the user closes it or every
// disc is ripped. The conversion job's own prompts appear on the same window, from the first run on. While the
// ripper waits for its disc the current-disc field blinks between the insert prompt and the disc name.
//
// The controller is the program's CD ripper interface from its making to its end. Main thread only.

#pragma once

#include "CDRipperWindow.h"
#include "CEventHandlerBridge.h"
#include "MediaAssetProcessorUI.h"
#include "MediaFileFormatUIHelper.h"
#include "QFWindow.h"

#include <QPointer>

#include <cmath>
#include <memory>

class CMediaAssetArray;
class CMediaAssetCDRipper;
class COneShotTimer;
class QCheckBox;
class QComboBox;
class QFTableView;
class QFWindow;
class QWidget;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class CDRipperDiscsModel;

class CDRipperWindowController : public CDRipperWindowInterface, public MediaFileFormatUIHelperListener {
public:
    // The progress bars' steps.
    static constexpr int kProgressSteps = 1000;
    // The progress shows at most this often: a fast rip's reports come far quicker than anyone reads them, and the
    // last one waits its turn.
    static constexpr Float64 kProgressInterval = 0.1;

    // Made on first use and kept for the program's life.
    static CDRipperWindowController& sharedInstance();

    CDRipperWindowController();
    ~CDRipperWindowController() override;
    CDRipperWindowController(const CDRipperWindowController&) = delete;
    CDRipperWindowController& operator=(const CDRipperWindowController&) = delete;

    // A run over the database's assets: its set-up, then the application-modal loop until close. Nothing while a
    // run is going.
    void doCDRip();
    // The set-up alone, over the database's assets or the given ones: false, nothing done, while a run is going.
    bool beginCDRip();
    bool beginCDRip(const CMediaAssetArray& assets);
    // Ends the run: the timer stops, the window goes, the ripper with it (a rip under way leaves no file).
    void close();

    void changeDisc();
    void formatChanged();
    void produceMetadataChanged();
    void tableViewSelectionDidChange();
    void updateUI();
    void flashInsertCDMessageTimerProc();
    SError handleEvent(const CEvent* event);

    void mediaFileFormatUIHelperFileMediaInfoChanged(MediaFileFormatUIHelper& helper) override;

    void discNotAudioCD(void* handle, CMediaAssetCDRipper& ripper) override;
    void confirmUnknownDisc(void* handle, CMediaAssetCDRipper& ripper, const CString& insertedName,
                            const CString& currentName) override;
    void confirmDifferentDisc(void* handle, CMediaAssetCDRipper& ripper, const CString& insertedName,
                              const CString& currentName) override;
    void endAttachedSheet(void* handle) override;

    // Null before the first run.
    QFWindow* getWindow() const { return mWindow; }
    CMediaAssetCDRipper* getMediaAssetCDRipper() const { return mMediaAssetCDRipper.get(); }
    // The record the run's ripper was given.
    const SMediaAssetProcessorUIInfo& getUIInfo() const { return mUIInfo; }
    bool isFlashTimerRunning() const { return mFlashMessageTimer != nullptr; }
    MediaFileFormatUIHelper* getMediaFileFormatUIHelper() const { return mMediaFileFormatUIHelper.get(); }

    QFTableView* getTableView() const { return mTableView; }
    QGroupBox* getStoredFormatBox() const { return mStoredFormatBox; }
    QComboBox* getStoredFormatFormatPopUpButton() const { return mStoredFormatFormatPopUpButton; }
    QCheckBox* getStoredFormatProduceMetadataCheckBox() const { return mStoredFormatProduceMetadataCheckBox; }
    QGroupBox* getCurrentCDBox() const { return mCurrentCDBox; }
    QLabel* getCurrentCDLibraryTextField() const { return mCurrentCDLibraryTextField; }
    QLabel* getCurrentCDCDTextField() const { return mCurrentCDCDTextField; }
    QGroupBox* getProgressBox() const { return mProgressBox; }
    QLabel* getProgressTrackTextField() const { return mProgressTrackTextField; }
    QLabel* getProgressIndexTextField() const { return mProgressIndexTextField; }
    QLabel* getProgressTrackTimeTextField() const { return mProgressTrackTimeTextField; }
    QLabel* getProgressCDTimeTextField() const { return mProgressCDTimeTextField; }
    QProgressBar* getProgressTrackProgressIndicator() const { return mProgressTrackProgressIndicator; }
    QLabel* getProgressTrackRateTextField() const { return mProgressTrackRateTextField; }
    QProgressBar* getProgressCDProgressIndicator() const { return mProgressCDProgressIndicator; }
    QLabel* getProgressCDRateTextField() const { return mProgressCDRateTextField; }
    QProgressBar* getProgressOverallProgressIndicator() const { return mProgressOverallProgressIndicator; }
    QPushButton* getChangeCDButton() const { return mChangeCDButton; }
    QPushButton* getCloseButton() const { return mCloseButton; }

private:
    struct SBridgeTarget;

    void loadWindow();
    void bindRipperSettings();
    void reloadTable();
    void selectCurrentDiscRow();
    void showProgress(const CEvent& event);
    void showPendingProgress();
    void stopFlashTimer();
    void saveSettings();
    // The window of the controller that the handle is.
    QWidget* getPromptWindow(void* handle) const;
    void ask(void* handle, CMediaAssetCDRipper& asker, const char* key, const CString& insertedName,
             const CString& currentName);

    std::shared_ptr<SBridgeTarget> mBridgeTarget;
    std::unique_ptr<CEventHandlerBridge> mEventHandlerBridge;
    std::unique_ptr<CMediaAssetCDRipper> mMediaAssetCDRipper;
    std::unique_ptr<COneShotTimer> mFlashMessageTimer;
    std::unique_ptr<CEvent> mPendingProgress;
    std::unique_ptr<COneShotTimer> mProgressTimer;
    Float64 mProgressShownTime = -INFINITY;
    bool mInsertCDMessageAddMessage = false;
    // Set while the table shows the ripper's choice, which the ripper need not hear back.
    bool mIsSelectingByProgram = false;
    // Each run and each prompt by number: a late answer finds out whether it still counts.
    UInt32 mRunNumber = 0;
    UInt32 mPromptNumber = 0;
    SMediaAssetProcessorUIInfo mUIInfo{nullptr, nullptr, 0.0, nullptr};

    QPointer<QFWindow> mWindow;
    std::unique_ptr<CDRipperDiscsModel> mDiscsModel;
    std::unique_ptr<MediaFileFormatUIHelper> mMediaFileFormatUIHelper;
    QFTableView* mTableView = nullptr;
    QGroupBox* mStoredFormatBox = nullptr;
    QComboBox* mStoredFormatFormatPopUpButton = nullptr;
    QCheckBox* mStoredFormatProduceMetadataCheckBox = nullptr;
    QGroupBox* mCurrentCDBox = nullptr;
    QLabel* mCurrentCDLibraryTextField = nullptr;
    QLabel* mCurrentCDCDTextField = nullptr;
    QGroupBox* mProgressBox = nullptr;
    QLabel* mProgressTrackTextField = nullptr;
    QLabel* mProgressIndexTextField = nullptr;
    QLabel* mProgressTrackTimeTextField = nullptr;
    QLabel* mProgressCDTimeTextField = nullptr;
    QProgressBar* mProgressTrackProgressIndicator = nullptr;
    QLabel* mProgressTrackRateTextField = nullptr;
    QProgressBar* mProgressCDProgressIndicator = nullptr;
    QLabel* mProgressCDRateTextField = nullptr;
    QProgressBar* mProgressOverallProgressIndicator = nullptr;
    QPushButton* mChangeCDButton = nullptr;
    QPushButton* mCloseButton = nullptr;
};
