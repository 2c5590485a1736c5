// The document window of one convert session: the list of the session's assets above a waveform pane of the
// selection and two tabs (media information and processing settings), a transport strip, the Process button and
// a status line. It restores the list's sort, opened rows and selection, the tab and the panes' settings from the
// session's settings dictionary and writes them back when the session is saved; it turns the session's job events
// into list rows, sheets and status texts, and runs the window's commands (import, process, remove, reveal, CSV
// export, the progress sheets' buttons, keys and drops). Texts come from the strings table "AudioConvertWindow".
//
// Made with audioConvertWindowController; a session whose file cannot be read gives no controller. Main thread.

#pragma once

#include "SessionWindowController.h"

#include "CMediaAssetArray.h"
#include "DisplayRefreshTimer.h"
#include "KeyboardInputHandler.h"
#include "MediaAssetAudioWaveformViewController.h"
#include "MediaAssetProcessSettingsViewController.h"
#include "MediaAssetProcessorUI.h"
#include "MediaAssetProcessorUIHandler.h"
#include "MediaInfosViewController.h"
#include "Metadata Import/MetadataImporterControllerDelegate.h"
#include "PlaybackControlsUIHelper.h"
#include "QFMediaAssetsOutlineViewListener.h"
#include "RegionSpotterUIControllerDelegate.h"
#include "RegionSpotterUIHandler.h"
#include "SplitView.h"

#include <QUrl>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class AudioConvertAudioVideoImportProgressSheet;
class AudioConvertWindowControllerDelegate;
class CAudioConvertSession;
class CDictionaryX;
class ColorView;
class CQFMetadataRegistry;
class MediaAssetPlayerAnalysisProgressWindow;
class MediaAssetProcessorProgressWindow;
class MetadataImporterController;
class QFMediaAssetsOutlineView;
class QFSplitSubview;
class QFSplitView;
class QFTabView;
class QMenu;
class QMimeData;
class QPushButton;
class RegionSpotterProgressWindow;
class RegionSpotterUIController;
class Status;
class StatusView;

class AudioConvertWindowController : public SessionWindowController,
                                     public KeyboardInputHandler,
                                     public SplitViewDelegate,
                                     public QFMediaAssetsOutlineViewListener,
                                     public MediaAssetAudioWaveformViewControllerListener,
                                     public MediaInfosViewControllerListener,
                                     public MediaAssetProcessSettingsViewControllerListener,
                                     public MetadataImporterControllerDelegate,
                                     public RegionSpotterUIControllerDelegate,
                                     public MediaAssetProcessorUIHandler,
                                     public RegionSpotterUIHandler,
                                     public PlaybackControlsUIHelperListener {
public:
    static constexpr const char* kStringsTable = "AudioConvertWindow";
    static constexpr const char* kNibName = "AudioConvertWindow";
    static const SFloat32Pref kWindowXPref;
    static const SFloat32Pref kWindowYPref;
    static const SFloat32Pref kWindowWidthPref;
    static const SFloat32Pref kWindowHeightPref;
    static const SFloat32Pref kTopHSeparatorPosPref;
    static const SFloat32Pref kHSeparatorPosPref;
    static const SFloat32Pref kHSeparatorOpenedPosPref;
    static const SPref kDisplayedColumnsPref;
    static const SUInt32Pref kSortTypePref;
    static const SUInt32Pref kSortOrderPref;

    // Takes the session over and reads its file when it exists; null (the error set) when that read failed.
    static std::shared_ptr<AudioConvertWindowController> audioConvertWindowController(const QString& nibName,
            std::unique_ptr<CAudioConvertSession> session, SError* outReadSessionFromFileError);

    AudioConvertWindowController(const QString& nibName, std::unique_ptr<CAudioConvertSession> session);
    ~AudioConvertWindowController() override;

    CAudioConvertSession& getAudioConvertSession() const;
    AudioConvertWindowControllerDelegate* getAudioConvertDelegate() const { return mAudioConvertDelegate; }
    // Not owned.
    void setAudioConvertDelegate(AudioConvertWindowControllerDelegate* delegate) { mAudioConvertDelegate = delegate; }

    // Older documents' sort codes ('   3') as metadata item IDs; other values as they are.
    static UInt32 sSortTypeFromStored(UInt32 stored);
    // The tab the settings select: "assetInfo" or "process".
    static std::string sTabIdentifierFromSettings(const CDictionaryX& settings);

    // Refreshing.
    void updateUI();
    void updateStatus();
    void mediaAssetsOutlineViewDidUpdate();
    void setStatusToText(const CString& text);
    void setStatusToText(const CString& text, Float32 progress);

    // Commands, also by their action names through performAction.
    void importFilesFolders();
    void importMetadata();
    void process();
    void removeAssetsFromSession();
    void remove(const CMediaAssetArray& mediaAssets);
    void revealInFinder();
    void openInWaveformEditor();
    void exportAssetListAsCSV();
    void importPause();
    void importResume();
    void importStop();
    void processPause();
    void processResume();
    void processStop();
    void spotRegionPause();
    void spotRegionResume();
    void spotRegionStop();
    void playbackAnalysisPause();
    void playbackAnalysisResume();
    void playbackAnalysisStop();

    bool performAction(const QString& action) override;
    bool respondsToAction(const QString& action) const override;
    bool validateMenuItem(QAction& item) override;
    bool isActionEnabled(const QString& action, QAction& menuItem) override;
    // The window's own commands' enabling, without a menu item.
    bool isCommandEnabled(const QString& action);

    SError handleEvent(const CEvent* event) override;

    // Keys: the three delete keys remove the selection (at once with Command), others go to the spotter first.
    void keyDown(const SKeyEvent& event) override;
    // Drops: false refuses the drag (one of the window's own list).
    bool draggingEntered(const QObject* source) const;
    // The URLs a drop hands the delegate.
    static std::vector<QUrl> sURLsOfDrop(const QMimeData& mimeData);
    void performDragOperation(const QMimeData& mimeData);

    // The split view's divider hook: a double click (the window's pending one) toggles or sets a pane.
    bool splitViewShouldHandleEventInDivider(SplitView& splitView, int dividerIndex) override;
    // The same decision for a click of the count with Option held or not; true lets the split view handle it.
    bool handleDividerClick(int dividerIndex, int clickCount, bool optionKey);
    void splitViewDidAdjustSubviews(SplitView& splitView) override;
    void splitViewWasResizedWithWindow(SplitView& splitView) override;
    void tabViewDidSelectTabViewItem();

    // The widgets, once the window is built.
    QFMediaAssetsOutlineView* getMediaAssetsOutlineView() const { return mMediaAssetsOutlineView; }
    QFSplitView* getSplitView() const { return mSplitView; }
    QFSplitSubview* getTopSplitSubview() const { return mTopSplitSubview; }
    QFSplitSubview* getMiddleSplitSubview() const { return mMiddleSplitSubview; }
    QFSplitSubview* getBottomSplitSubview() const { return mBottomSplitSubview; }
    double getBottomSplitSubviewInitialDimension() const { return mBottomSplitSubviewInitialDimension; }
    QFTabView* getTabView() const { return mTabView; }
    // "assetInfo" or "process".
    std::string selectedTabIdentifier() const;
    void selectTabWithIdentifier(const std::string& identifier);
    QPushButton* getWaveformEditButton() const { return mWaveformEditButton; }
    QPushButton* getProcessButton() const { return mProcessButton; }
    const std::shared_ptr<Status>& getStatus() const { return mStatus; }
    StatusView* getStatusView() const { return mStatusView; }
    PlaybackControlsUIHelper* getPlaybackControlsUIHelper() const { return mPlaybackControlsUIHelper; }
    RegionSpotterUIController* getRegionSpotterUIController() const { return mRegionSpotterUIController.get(); }
    MediaInfosViewController* getMediaInfosViewController() const { return mMediaInfosViewController.get(); }
    MediaAssetAudioWaveformViewController* getMediaAssetAudioWaveformViewController() const
            { return mMediaAssetAudioWaveformViewController.get(); }
    MediaAssetProcessSettingsViewController* getMediaAssetProcessSettingsViewController() const
            { return mMediaAssetProcessSettingsViewController.get(); }
    MediaAssetProcessorProgressWindow* getMediaAssetProcessorProgressWindow() const
            { return mMediaAssetProcessorProgressWindow; }
    RegionSpotterProgressWindow* getRegionSpotterProgressWindow() const { return mRegionSpotterProgressWindow; }
    MediaAssetPlayerAnalysisProgressWindow* getMediaAssetPlayerAnalysisProgressWindow() const
            { return mMediaAssetPlayerAnalysisProgressWindow; }
    AudioConvertAudioVideoImportProgressSheet* getActiveImportProgressSheet() const
            { return mActiveImportProgressSheet; }
    UInt32 getImportingAssetsAddedCount() const { return mImportingAssetsAddedCount; }

    // QFMediaAssetsOutlineViewListener
    void qfMediaAssetsOutlineViewSortingChanged(QFMediaAssetsOutlineView& view) override;
    void qfMediaAssetsOutlineViewContainerOpenedOrClosed(QFMediaAssetsOutlineView& view) override;
    void qfMediaAssetsOutlineViewSelectionChanged(QFMediaAssetsOutlineView& view) override;
    void qfMediaAssetsOutlineViewMetadataUpdated(QFMediaAssetsOutlineView& view) override;
    void qfMediaAssetsOutlineViewPlaySelectedMediaAssets(QFMediaAssetsOutlineView& view) override;
    void qfMediaAssetsOutlineViewWillBeginEditing(QFMediaAssetsOutlineView& view) override;
    void qfMediaAssetsOutlineViewOpenSelectedMediaAssetsInWaveformEditor(QFMediaAssetsOutlineView& view) override;

    // MediaAssetAudioWaveformViewControllerListener
    void mediaAssetAudioWaveformViewControllerSelectionWillChange(
            MediaAssetAudioWaveformViewController& controller) override;
    void mediaAssetAudioWaveformViewController(MediaAssetAudioWaveformViewController& controller,
            const CTimeInfo& startTime, const CTimeInfo& duration, bool playPreview) override;
    void mediaAssetAudioWaveformViewControllerSelectionDidFinishChanging(
            MediaAssetAudioWaveformViewController& controller) override;

    // MediaInfosViewControllerListener
    bool mediaInfosViewControllerValidateRevealInFinder(MediaInfosViewController& controller) override;
    void mediaInfosViewControllerRevealInFinder(MediaInfosViewController& controller) override;

    // MediaAssetProcessSettingsViewControllerListener
    void mediaAssetProcessSettingsViewControllerItemChanged(MediaAssetProcessSettingsViewController& controller,
                                                            UInt32 item) override;

    // MetadataImporterControllerDelegate
    void metadataImporterControllerFinishedWithModifiedMediaAssets(MetadataImporterController& controller,
            const CMediaAssetArray& modifiedMediaAssets) override;

    // RegionSpotterUIControllerDelegate
    void regionSpotterUIControllerStartMediaAssetListRegionSpotter(RegionSpotterUIController& controller,
                                                                 int destinationApp, int trackDestination) override;
    void regionSpotterUIControllerStartEditMediaFileRegionSpotter(RegionSpotterUIController& controller,
                                                                int destinationApp, int trackDestination) override {}
    void regionSpotterUIControllerStartEditMediaFileSelectionRegionSpotter(RegionSpotterUIController& controller,
            int destinationApp, int trackDestination) override {}

    // MediaAssetProcessorUIHandler, RegionSpotterUIHandler
    void mediaAssetProcessorShowSheet(CMediaAssetProcessor* processor) override;
    void mediaAssetProcessorHideSheet(CMediaAssetProcessor* processor) override;
    void regionSpotterShowSheet(CRegionSpotter* spotter) override;
    void regionSpotterHideSheet(CRegionSpotter* spotter) override;

    // PlaybackControlsUIHelperListener
    void playbackControlsUIHelperWillStart(PlaybackControlsUIHelper& helper) override;
    void playbackControlsUIHelperDidStartOrResume(PlaybackControlsUIHelper& helper) override {}
    void playbackControlsUIHelperPaused(PlaybackControlsUIHelper& helper) override;
    void playbackControlsUIHelperFinished(PlaybackControlsUIHelper& helper) override;
    void playbackControlsUIHelperContinuingWithPhaseString(PlaybackControlsUIHelper& helper,
            const CString& phaseString, UInt32 currentAssetIndex, UInt32 totalAssetsCount,
            const CString& currentAssetName, const CTimeInfo& currentAssetTime, const CTimeInfo& totalAssetTime,
            const CTimeInfo& currentOverallTime, const CTimeInfo& totalOverallTime) override;
    void playbackControlsUIHelperPlayheadChangedToTime(PlaybackControlsUIHelper& helper,
                                                       const CTimeInfo& time) override;
    void playbackControlsUIHelperShowSheet(PlaybackControlsUIHelper& helper) override;
    void playbackControlsUIHelperHideSheet(PlaybackControlsUIHelper& helper) override;
    void playbackControlsUIHelperPlaybackMediaAssetChangedTo(PlaybackControlsUIHelper& helper,
                                                             CMediaAsset* asset) override;

    // Set by the split view's event watcher for the mouse press being handled.
    void setPendingDividerClick(int clickCount, bool optionKey);

protected:
    QFWindow* buildWindow() override;
    bool saveAndReturnSuccess() override;
    bool needToSaveSession() override;
    void doClose() override;
    void finalizeSubviewSetup() override;
    void pauseActivity() override;
    void resumeActivity() override;

private:
    void buildSplitView(QFWindow& window);
    QWidget* buildTransportStrip(QFWindow& window);
    QWidget* buildStatusLine(QFWindow& window);
    void buildSheets(QFWindow& window);
    void setupMediaAssetsOutlineView(const CDictionaryX& settings);
    void setupTabView(const CDictionaryX& settings);
    void setupPanes(const CDictionaryX& settings);
    // The import sheet: reset and shown at an import's start, fed each file, ended at its end.
    void beginImportSheet();
    void updateImportSheet(const CEvent& event);
    void importSheetDidPause();
    void importSheetDidResume();
    void endImportSheet();
    void showImportSheetEvent(const CEvent& event);
    void handleImportedLibrary(const CEvent& event);
    // What an import changes in the window (the rows of the assets not listed yet, in one addition; the status
    // line's count; the sheet's latest file) shows on the next pass of the main loop, and while the import runs
    // at most once per display refresh, and less often as the list grows and each refresh takes longer: a window
    // repainted more often would not be seen, and its repaints would take the import's time.
    void scheduleImportRefresh();
    void refreshImportDisplay();
    // The rows and the count at once (an import's end, a change of the assets, a save).
    void flushImportedMediaAssets();
    void showImportingAssetsAddedCount();
    bool isWaveformEditAvailable() const;
    bool isRevealAvailable() const;
    // Stores the height of the pane as its divider's double click leaves it.
    void togglePane(QFSplitSubview& pane, const SFloat32Pref& pref);
    CString localizedString(const char* key) const;

    std::shared_ptr<Status> mStatus;
    const CQFMetadataRegistry* mQFMetadataRegistry;
    AudioConvertWindowControllerDelegate* mAudioConvertDelegate = nullptr;

    QFSplitView* mSplitView = nullptr;
    QFSplitSubview* mTopSplitSubview = nullptr;
    QFSplitSubview* mMiddleSplitSubview = nullptr;
    QFSplitSubview* mBottomSplitSubview = nullptr;
    double mBottomSplitSubviewInitialDimension = 0.0;
    QFMediaAssetsOutlineView* mMediaAssetsOutlineView = nullptr;
    QMenu* mMediaAssetsOutlineViewNormalContextualMenu = nullptr;
    QMenu* mMediaAssetsOutlineViewProContextualMenu = nullptr;
    QFTabView* mTabView = nullptr;
    QWidget* mMediaInfosParentView = nullptr;
    QWidget* mMediaAssetAudioWaveformParentView = nullptr;
    QWidget* mMediaAssetProcessSettingsParentView = nullptr;
    std::unique_ptr<MediaInfosViewController> mMediaInfosViewController;
    std::shared_ptr<MediaAssetAudioWaveformViewController> mMediaAssetAudioWaveformViewController;
    std::unique_ptr<MediaAssetProcessSettingsViewController> mMediaAssetProcessSettingsViewController;
    PlaybackControlsUIHelper* mPlaybackControlsUIHelper = nullptr;
    QPushButton* mWaveformEditButton = nullptr;
    QPushButton* mProcessButton = nullptr;
    StatusView* mStatusView = nullptr;
    ColorView* mStatusBGView = nullptr;
    std::unique_ptr<RegionSpotterUIController> mRegionSpotterUIController;
    std::unique_ptr<MetadataImporterController> mMetadataImporterController;
    AudioConvertAudioVideoImportProgressSheet* mActiveImportProgressSheet = nullptr;
    MediaAssetProcessorProgressWindow* mMediaAssetProcessorProgressWindow = nullptr;
    RegionSpotterProgressWindow* mRegionSpotterProgressWindow = nullptr;
    MediaAssetPlayerAnalysisProgressWindow* mMediaAssetPlayerAnalysisProgressWindow = nullptr;
    UInt32 mImportingAssetsAddedCount = 0;
    // The assets listed or waiting for the next flush; the waiting ones in import order.
    std::unordered_set<const CMediaAsset*> mKnownMediaAssets;
    CMediaAssetArray mPendingMediaAssets;
    bool mIsAddedCountPending = false;
    // The importer's latest file event the sheet has not shown yet.
    std::unique_ptr<CEvent> mPendingImportSheetEvent;
    DisplayRefreshTimer mImportRefresh{[this] { refreshImportDisplay(); }};
    // The record the running conversion was started with: it must outlive the run.
    SMediaAssetProcessorUIInfo mProcessorUIInfo{};
    bool mIsBuildingWindow = false;
    int mPendingDividerClickCount = 0;
    bool mPendingDividerOptionKey = false;
};
