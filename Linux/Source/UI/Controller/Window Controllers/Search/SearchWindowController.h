// The library browser, the application's main window over one search session: the master list of libraries,
// sets, bins and recent searches on the left; on the right the search field, the asset list with the bin,
// new-set and waveform-edit buttons and the transport, the waveform pane, and a tab view of the media-info panes,
// the copy settings pane and the processing settings pane with Copy and Process; a status line below. It keeps
// its interface state in the session's settings (its own ten keys, nothing else) and its split positions in
// the preferences, runs searches, bins, copies, conversions, spotting and playback on the shown or selected
// assets, and shows the jobs' progress sheets.
//
// Made with searchWindowControllerWithWindowNibName, which reads the session's file: when that fails the error
// comes back through the pointer and the window is never built (the maker drops the controller). Main thread.

#pragma once

#include "CDictionaryX.h"
#include "KeyboardInputHandler.h"
#include "MediaAssetAudioWaveformViewController.h"
#include "MediaAssetCopierSettingsViewController.h"
#include "MediaAssetCopierUIHandler.h"
#include "MediaAssetProcessSettingsViewController.h"
#include "MediaAssetProcessorUI.h"
#include "MediaAssetProcessorUIHandler.h"
#include "MediaInfosViewController.h"
#include "PlaybackControlsUIHelper.h"
#include "QFMediaAssetsOutlineViewListener.h"
#include "QFSearchMasterOutlineViewListener.h"
#include "RegionSpotterUI.h"
#include "RegionSpotterUIControllerDelegate.h"
#include "RegionSpotterUIHandler.h"
#include "SessionWindowController.h"
#include "SplitView.h"
#include "Status.h"

#include <QList>
#include <QUrl>

#include <memory>

// CMediaAssetArray may be named here before its definition is seen, because references to it and
// its use as a return type in a mere declaration need no more. Code that calls
// performSearchWithSearchStringInMediaAssets must include the full definition, since it receives
// the array by value.
class CMediaAssetArray;
// Whoever calls the constructor needs the complete CSearchSession, because the by-value
// std::unique_ptr parameter has to be able to delete it.
class CSearchSession;
class ColorView;
class MediaAssetCopierProgressWindow;
class MediaAssetPlayerAnalysisProgressWindow;
class MediaAssetProcessorProgressWindow;
class QFBinToggleButton;
class QFMediaAssetsOutlineView;
class QFNewSetButton;
class QFSearchField;
class QFSearchMasterOutlineView;
class QFSplitSubview;
class QFSplitView;
class QFTabView;
class QFWaveformEditButton;
class QMenu;
class QMimeData;
class QPushButton;
class RegionSpotterProgressWindow;
class RegionSpotterUIController;
class SearchWindowControllerDelegate;
class StatusView;

// The listener and delegate bases let the child views and controllers report to the window through
// virtual calls, most of which pass the sender first, so one window can tell several senders of a
// type apart. With this many bases, a pointer to one of them can differ in address from the
// controller's own, so convert with the C++ casts and never through void*. The std::unique_ptr
// members make the class uncopyable.
class SearchWindowController : public SessionWindowController,
                               public QFSearchMasterOutlineViewListener,
                               public QFMediaAssetsOutlineViewListener,
                               public MediaAssetAudioWaveformViewControllerListener,
                               public MediaInfosViewControllerListener,
                               public MediaAssetCopierSettingsViewControllerListener,
                               public MediaAssetProcessSettingsViewControllerListener,
                               public PlaybackControlsUIHelperListener,
                               public RegionSpotterUIControllerDelegate,
                               public MediaAssetCopierUIHandler,
                               public MediaAssetProcessorUIHandler,
                               public RegionSpotterUIHandler,
                               public SplitViewDelegate,
                               public KeyboardInputHandler {
public:
    static constexpr const char* kStringsTable = "SearchWindow";
    // The four identifiers travel as plain C strings through sTabToSelect, selectTab and
    // selectedTabIdentifier. Compare them by content, not by pointer: equal text read from a
    // document's settings lies at another address than the constant.
    static constexpr const char* kTabAssetInfo = "assetInfo";
    static constexpr const char* kTabVideoPreview = "videoPreview";
    static constexpr const char* kTabCopy = "copy";
    static constexpr const char* kTabProcess = "process";
    // The asset list's options: track rows, dragging, file-name editing and the bin column.
    static constexpr UInt64 kAssetListOptions = 15;

    // The preferences are static members, so all windows of this class go through the same
    // objects: two open windows write to one stored position. State that belongs to a single
    // document goes through makeSettings instead.
    static const SFloat32Pref kWindowXPref;
    static const SFloat32Pref kWindowYPref;
    static const SFloat32Pref kWindowWidthPref;
    static const SFloat32Pref kWindowHeightPref;
    static const SFloat32Pref kHBarPosPref;
    static const SFloat32Pref kVBarPosPref;
    static const SFloat32Pref kVBarOpenedPosPref;
    static const SPref kDisplayedColumnsPref;
    static const SUInt32Pref kSortTypePref;
    static const SUInt32Pref kSortOrderPref;
    static const SPref kLastCopyDestinationBookmarkDataPref;
    static const SPref kLastCopyDestinationPref;

    // The session passes to the controller. On a read error the window is not built.
    static std::shared_ptr<SearchWindowController> searchWindowControllerWithWindowNibName(
            const char* nibName, CSearchSession* session, SError* outReadSessionFromFileError);

    // Taking the std::unique_ptr by value means that the caller has given the session up once the
    // call is made. There is no error result here; the maker above is the way in that reports a
    // failed read.
    SearchWindowController(const QString& nibName, std::unique_ptr<CSearchSession> session);
    // Declared here and defined in a source file because the std::unique_ptr members need complete
    // types when they are destroyed. RegionSpotterUIController is only forward-declared above, so
    // an inline or defaulted destructor here would depend on what each including file happens to
    // know.
    ~SearchWindowController() override;

    // The const applies to the controller only: the session comes back modifiable, and
    // mSearchSession is dereferenced without a null check.
    CSearchSession& getSearchSession() const { return *mSearchSession; }
    // Null until setDelegate has been called, so callers have to test it.
    SearchWindowControllerDelegate* getSearchDelegate() const { return mSearchDelegate; }
    // Not owned. A delegate that is also a session window delegate is made the base's delegate as well.
    void setDelegate(SearchWindowControllerDelegate* delegate);

    // Searching, bins and shown assets.
    void newSearch();
    void searchInDisplayedAssets();
    // The assets to search come in by const reference and the matches go out as a separate array,
    // so the caller's list stays as it was and can be searched again with another string.
    CMediaAssetArray performSearchWithSearchStringInMediaAssets(const CString& searchString,
                                                                const CMediaAssetArray& mediaAssets);
    // The bin has two ways in: these commands, and the list's own reports in
    // mediaAssetsAddedToCurrentBin and mediaAssetsRemovedFromCurrentBin. A change to what follows
    // a bin edit has to consider both.
    void addMediaAssetsToCurrentBin();
    void removeMediaAssetsFromCurrentBin();
    void addMediaAssetsToNewSet();
    void mediaAssetsOutlineViewDidUpdate();
    void updateUI();
    void updateStatus();
    void setStatusToText(const CString& text);
    void setStatusToTextAndProgress(const CString& text, float progress);

    // Commands.
    void copy();
    void process();
    void exportAssetListAsCSV();
    void revealInFinder();
    void renameAsset();
    void openMediaAssetsInWaveformEditor();
    // The registry's application at the index.
    void openSelectedMediaAssetsWithApplication(UInt32 applicationIndex);
    // There are two Open With submenus, one in the normal and one in the pro contextual menu, and
    // fillOpenWithMenu fills one per call. Both need refilling for them to stay alike.
    void reloadOpenWithApplicationMenu();
    // The sheets' buttons.
    void copyPause();
    // Copying, processing, region spotting and playback analysis each have their own pause, resume
    // and stop. None takes an argument, so the method called is what tells which job is meant.
    void copyResume();
    void copyStop();
    void processPause();
    void processResume();
    void processStop();
    void spotRegionPause();
    void spotRegionResume();
    void spotRegionStop();
    void playbackAnalysisPause();
    void playbackAnalysisResume();
    void playbackAnalysisStop();

    // Drops of files on the window: the operation offered, and the URLs handed to the delegate (true: taken).
    Qt::DropAction dropOperationForDrag(const QMimeData& drag, const QObject* dragSource) const;
    // Unlike dropOperationForDrag, which is const and only answers what would be offered, this
    // carries the drop out. The receiver is mSearchDelegate, which is null until setDelegate has
    // been called.
    bool performDrop(const QMimeData& drag);
    // The URLs of a drop's file names: the drop's own URL for a single file that comes with one, else a file URL
    // of each name.
    static QList<QUrl> sURLsOfDrop(const QMimeData& drag);

    // SessionWindowController
    bool performAction(const QString& action) override;
    bool validateMenuItem(QAction& item) override;
    // Actions are identified by plain strings, so the compiler cannot check that performAction,
    // respondsToAction and isActionEnabled know the same names. A new or renamed action has to be
    // carried through all of them by hand.
    bool respondsToAction(const QString& action) const override;
    bool isActionEnabled(const QString& action, QAction& menuItem) override;
    SError handleEvent(const CEvent* event) override;

    // The views, for the window's owner and tests; built with the window.
    QFSearchMasterOutlineView& getSearchMasterOutlineView() const { return *mSearchMasterOutlineView; }
    // The getters of the views dereference pointers that start as null and do not test them.
    // Calling one before the window has been built is undefined behaviour, not a null result.
    QFSearchField& getSearchField() const { return *mSearchField; }
    QFMediaAssetsOutlineView& getMediaAssetsOutlineView() const { return *mMediaAssetsOutlineView; }
    QFTabView& getTabView() const { return *mTabView; }
    QFSplitView& getVerticalSplitView() const { return *mVerticalSplitView; }
    QFSplitView& getHorizontalSplitView() const { return *mHorizontalSplitView; }
    QFSplitSubview& getHorizontalMiddleSplitSubview() const { return *mHorizontalMiddleSplitSubview; }
    QFSplitSubview& getHorizontalBottomSplitSubview() const { return *mHorizontalBottomSplitSubview; }
    // Returned as a copy, and 0.0 until the dimension has been recorded, so a caller cannot take
    // zero for a measured height.
    double getHorizontalBottomSplitSubviewInitialDimension() const { return mHorizontalBottomSplitSubviewInitialDimension; }
    QPushButton& getSearchInDisplayedAssetsButton() const { return *mSearchInDisplayedAssetsButton; }
    QFBinToggleButton& getAddToCurrentBinButton() const { return *mAddToCurrentBinButton; }
    QFBinToggleButton& getRemoveFromCurrentBinButton() const { return *mRemoveFromCurrentBinButton; }
    QFWaveformEditButton& getWaveformEditButton() const { return *mWaveformEditButton; }
    QFNewSetButton& getNewSetButton() const { return *mNewSetButton; }
    QPushButton& getCopyButton() const { return *mCopyButton; }
    QPushButton& getProcessButton() const { return *mProcessButton; }
    QWidget& getMediaAssetProcessSettingsParentView() const { return *mMediaAssetProcessSettingsParentView; }
    MediaAssetProcessSettingsViewController& getMediaAssetProcessSettingsViewController() const
    {
        return *mMediaAssetProcessSettingsViewController;
    }
    const Status& getStatus() const { return *mStatus; }
    PlaybackControlsUIHelper& getPlaybackControlsUIHelper() const { return *mPlaybackControlsUIHelper; }
    // Dereferences a std::unique_ptr unchecked: the reference is good only while the controller
    // exists, and it passes no ownership.
    RegionSpotterUIController& getRegionSpotterUIController() const { return *mRegionSpotterUIController; }
    QMenu& getNormalContextualMenu() const { return *mNormalContextualMenu; }
    QMenu& getProContextualMenu() const { return *mProContextualMenu; }
    QMenu& getNormalOpenWithMenu() const { return *mNormalOpenWithMenu; }
    QMenu& getProOpenWithMenu() const { return *mProOpenWithMenu; }
    MediaAssetCopierProgressWindow& getCopierProgressWindow() const { return *mCopierProgressWindow; }
    MediaAssetProcessorProgressWindow& getProcessorProgressWindow() const { return *mProcessorProgressWindow; }
    MediaAssetPlayerAnalysisProgressWindow& getPlayerAnalysisProgressWindow() const
    {
        return *mPlayerAnalysisProgressWindow;
    }
    RegionSpotterProgressWindow& getRegionSpotterProgressWindow() const { return *mRegionSpotterProgressWindow; }

    // The tab that a document's settings select.
    static const char* sTabToSelect(const CDictionaryX& settings);

    // QFSearchMasterOutlineViewListener
    void qfSearchMasterOutlineViewShowMediaAssets(QFSearchMasterOutlineView& view,
                                                  const CMediaAssetArray& mediaAssets) override;
    // Unlike the call that shows assets, this one brings no list with it, so the window has to
    // obtain the current assets itself.
    void qfSearchMasterOutlineViewUpdateShownMediaAssets(QFSearchMasterOutlineView& view) override;
    // Here the data flows the other way: the master list asks the window which assets are
    // selected, and gets an array of its own by value.
    CMediaAssetArray qfSearchMasterOutlineViewGetSelectedMediaAssets(QFSearchMasterOutlineView& view) override;
    void qfSearchMasterOutlineViewUpdateMediaAssetLibraries(QFSearchMasterOutlineView& view,
                                                            const TPtrArray<CMediaAssetLibrary*>& libraries) override;
    void qfSearchMasterOutlineViewReconnectMediaAssetLibrary(QFSearchMasterOutlineView& view,
                                                             CMediaAssetLibrary* library) override;
    void qfSearchMasterOutlineViewRemoveMediaAssetLibraries(QFSearchMasterOutlineView& view,
                                                            const TPtrArray<CMediaAssetLibrary*>& libraries) override;
    void qfSearchMasterOutlineViewNewMediaAssetSet(QFSearchMasterOutlineView& view) override;
    void qfSearchMasterOutlineViewNewMediaAssetSmartSet(QFSearchMasterOutlineView& view) override;
    void qfSearchMasterOutlineViewEditMediaAssetSmartSet(QFSearchMasterOutlineView& view,
                                                         CMediaAssetSet* smartSet) override;
    void qfSearchMasterOutlineViewRemoveMediaAssetSets(QFSearchMasterOutlineView& view,
                                                       const TPtrArray<CMediaAssetSet*>& sets) override;
    void qfSearchMasterOutlineViewUIChanged(QFSearchMasterOutlineView& view) override;

    // QFMediaAssetsOutlineViewListener
    void qfMediaAssetsOutlineViewSortingChanged(QFMediaAssetsOutlineView& view) override;
    void qfMediaAssetsOutlineViewContainerOpenedOrClosed(QFMediaAssetsOutlineView& view) override;
    void qfMediaAssetsOutlineViewSelectionChanged(QFMediaAssetsOutlineView& view) override;
    void qfMediaAssetsOutlineViewMetadataUpdated(QFMediaAssetsOutlineView& view) override;
    void qfMediaAssetsOutlineViewPlaySelectedMediaAssets(QFMediaAssetsOutlineView& view) override;
    void qfMediaAssetsOutlineViewWillBeginEditing(QFMediaAssetsOutlineView& view) override;
    void qfMediaAssetsOutlineViewOpenSelectedMediaAssetsInWaveformEditor(QFMediaAssetsOutlineView& view) override;
    // A question from the list, answered for one asset per call. A list of 5,000 assets can mean
    // as many calls, so the lookup behind it should stay cheap and free of side effects.
    bool qfMediaAssetsOutlineViewIsMediaAssetInBin(QFMediaAssetsOutlineView& view,
                                                   const CMediaAsset& mediaAsset) override;
    void mediaAssetsAddedToCurrentBin(QFMediaAssetsOutlineView& view, const CMediaAssetArray& mediaAssets) override;
    void mediaAssetsRemovedFromCurrentBin(QFMediaAssetsOutlineView& view,
                                          const CMediaAssetArray& mediaAssets) override;

    // MediaAssetAudioWaveformViewControllerListener
    void mediaAssetAudioWaveformViewControllerSelectionWillChange(
            MediaAssetAudioWaveformViewController& controller) override;
    // Reports the new selection as a start and a duration, not as a start and an end: a start of
    // 10 s with a duration of 5 s ends at 15 s. The calls before and after it bracket a change, so
    // work that must wait for the final selection belongs in the finishing call.
    void mediaAssetAudioWaveformViewController(MediaAssetAudioWaveformViewController& controller,
                                               const CTimeInfo& startTime, const CTimeInfo& duration,
                                               bool playPreview) override;
    void mediaAssetAudioWaveformViewControllerSelectionDidFinishChanging(
            MediaAssetAudioWaveformViewController& controller) override;

    // MediaInfosViewControllerListener
    bool mediaInfosViewControllerValidateRevealInFinder(MediaInfosViewController& controller) override;
    void mediaInfosViewControllerRevealInFinder(MediaInfosViewController& controller) override;

    // MediaAssetCopierSettingsViewControllerListener
    void mediaAssetCopierSettingsViewController(MediaAssetCopierSettingsViewController& controller) override;
    // MediaAssetProcessSettingsViewControllerListener
    void mediaAssetProcessSettingsViewControllerItemChanged(MediaAssetProcessSettingsViewController& controller,
                                                            UInt32 item) override;

    // PlaybackControlsUIHelperListener
    void playbackControlsUIHelperWillStart(PlaybackControlsUIHelper& helper) override;
    // Empty, so a start and a resume look the same to the window at this point: nothing happens.
    // What has to be ready before playback belongs in playbackControlsUIHelperWillStart.
    void playbackControlsUIHelperDidStartOrResume(PlaybackControlsUIHelper& helper) override {}
    void playbackControlsUIHelperPaused(PlaybackControlsUIHelper& helper) override;
    void playbackControlsUIHelperFinished(PlaybackControlsUIHelper& helper) override;
    // Two UInt32 and four CTimeInfo arguments stand next to each other, the pair for the current
    // asset ahead of the pair for the whole run. Swapping two of one type still compiles and would
    // only show as wrong figures, so keep the order when passing them on.
    void playbackControlsUIHelperContinuingWithPhaseString(
            PlaybackControlsUIHelper& helper, const CString& phaseString, UInt32 currentAssetIndex,
            UInt32 totalAssetsCount, const CString& currentAssetName, const CTimeInfo& currentAssetTime,
            const CTimeInfo& totalAssetTime, const CTimeInfo& currentOverallTime,
            const CTimeInfo& totalOverallTime) override;
    void playbackControlsUIHelperPlayheadChangedToTime(PlaybackControlsUIHelper& helper,
                                                       const CTimeInfo& time) override;
    void playbackControlsUIHelperShowSheet(PlaybackControlsUIHelper& helper) override;
    void playbackControlsUIHelperHideSheet(PlaybackControlsUIHelper& helper) override;
    // The asset comes as a pointer, where other callbacks use references, so allow for null before
    // using it.
    void playbackControlsUIHelperPlaybackMediaAssetChangedTo(PlaybackControlsUIHelper& helper,
                                                             CMediaAsset* asset) override;

    // RegionSpotterUIControllerDelegate: the window spots its selected assets.
    void regionSpotterUIControllerStartMediaAssetListRegionSpotter(RegionSpotterUIController& controller,
                                                                 int destinationApp, int trackDestination) override;
    // This start request and the next one are answered with nothing. Only the asset-list request
    // above leads to spotting in this window, because both of these concern an edited media file.
    void regionSpotterUIControllerStartEditMediaFileRegionSpotter(RegionSpotterUIController& controller,
                                                                int destinationApp, int trackDestination) override {}
    void regionSpotterUIControllerStartEditMediaFileSelectionRegionSpotter(
            RegionSpotterUIController& controller, int destinationApp, int trackDestination) override {}

    // The jobs' sheets.
    void mediaAssetCopierShowSheet(CMediaAssetCopier* copier) override;
    // Each job type has a show and a hide call, and they have to stay paired: beginJobSheet serves
    // the opening and endSheetThenUpdate the closing, for whichever progress window is passed in.
    void mediaAssetCopierHideSheet(CMediaAssetCopier* copier) override;
    void mediaAssetProcessorShowSheet(CMediaAssetProcessor* processor) override;
    void mediaAssetProcessorHideSheet(CMediaAssetProcessor* processor) override;
    void regionSpotterShowSheet(CRegionSpotter* spotter) override;
    void regionSpotterHideSheet(CRegionSpotter* spotter) override;

    // SplitViewDelegate
    void splitViewDidAdjustSubviews(SplitView& splitView) override;
    void splitViewWasResizedWithWindow(SplitView& splitView) override;
    // A double click of the left button in a divider of the stacked panes (count from ClickCounter); true when
    // it was taken.
    bool horizontalSplitViewDividerDoubleClicked(int dividerIndex, bool withOption);
    // Carries no item, so the tab now in front has to be read back from the tab view, which is
    // what selectedTabIdentifier is for.
    void tabViewDidSelectTabViewItem();

    // KeyboardInputHandler: the region spotter's key first.
    void keyDown(const SKeyEvent& event) override;

    // Replaces the session's settings by the window's state and writes the document: false when that failed.
    bool saveAndReturnSuccess() override;

protected:
    // Overrides a step of the base class, which is why it is protected: outside code gets a built
    // window through the maker. The view pointers below are filled during building, so nothing
    // that runs earlier may use them.
    QFWindow* buildWindow() override;
    void finalizeSubviewSetup() override;
    void pauseActivity() override;
    void resumeActivity() override;

private:
    // Only declared here, so its definition can change without recompiling the files that include
    // this header. That is enough for the pointer mWindowEvents.
    class CWindowEvents;

    void layOutWindow(QFWindow& window);
    QWidget* makeTopPane();
    QWidget* makeBottomPane();
    // The parent matters for lifetime: a QObject deletes its children, so menus created with a
    // parent need no delete in the destructor.
    void makeContextualMenus(QWidget* parent);
    void makeProgressWindows(QFWindow& window);
    void setUpFromSettings();
    // This step and the next two take the same settings dictionary by const reference, so none can
    // alter what the others read.
    void setUpAssetList(const CDictionaryX& settings);
    void setUpTabView(const CDictionaryX& settings);
    void setUpPanes(const CDictionaryX& settings);
    void connectActions();
    void layOutSplitViewsNow();
    // Builds a new dictionary from the window's present state and leaves the window unchanged.
    // Saving replaces the session's settings with it, so a key that is not written here is lost at
    // the next save. A new piece of saved state therefore needs a writer here and a reader in the
    // set-up methods.
    CDictionaryX makeSettings() const;
    void selectTab(const char* identifier);
    const char* selectedTabIdentifier() const;
    void setDirty();
    // The action assets' count, given the selected assets.
    UInt32 actionMediaAssetCount(const CMediaAssetArray& selected) const;
    // Takes the finished path, which keeps the writing apart from the choice of a destination in
    // exportAssetListAsCSV.
    void exportAssetListAsCSVToPath(const std::string& path);
    // Available, with at least one file.
    static bool sIsOpenable(const CMediaAsset& mediaAsset);
    // One openable asset is enough. With three assets selected and two of them unavailable the
    // answer is still true, so code that then opens the selection has to test each asset with
    // sIsOpenable.
    bool hasOpenableSelectedAsset() const;
    // The registry is empty: one disabled item per submenu.
    void fillOpenWithMenu(QMenu& menu);
    // The word class in the parameter also declares JobProgressWindow in the enclosing namespace.
    // The next declaration uses the bare name and relies on that, so swapping the two or dropping
    // the word needs a forward declaration above.
    void endSheetThenUpdate(class JobProgressWindow& sheet);
    void beginJobSheet(JobProgressWindow& sheet);

    // A plain pointer that does not own the session and, unlike the other raw pointers here, has
    // no default value, so the constructor has to set it. The constructor's std::unique_ptr is
    // null once moved from, so the address must be taken before the move or from the new owner.
    CSearchSession* mSearchSession;
    SearchWindowControllerDelegate* mSearchDelegate = nullptr;
    std::shared_ptr<Status> mStatus;

    // The widget pointers from here on do not own anything: Qt deletes a child widget together
    // with its parent. They are not reset when that happens, so they must not be used after the
    // window has gone.
    QFSplitView* mVerticalSplitView = nullptr;
    QFSplitSubview* mVerticalLeftSubview = nullptr;
    QFSplitSubview* mVerticalRightSubview = nullptr;
    QFSplitView* mHorizontalSplitView = nullptr;
    QFSplitSubview* mHorizontalTopSplitSubview = nullptr;
    QFSplitSubview* mHorizontalMiddleSplitSubview = nullptr;
    QFSplitSubview* mHorizontalBottomSplitSubview = nullptr;
    double mHorizontalBottomSplitSubviewInitialDimension = 0.0;

    QFSearchMasterOutlineView* mSearchMasterOutlineView = nullptr;
    QFSearchField* mSearchField = nullptr;
    QPushButton* mSearchInDisplayedAssetsButton = nullptr;
    QFMediaAssetsOutlineView* mMediaAssetsOutlineView = nullptr;
    QFBinToggleButton* mAddToCurrentBinButton = nullptr;
    QFBinToggleButton* mRemoveFromCurrentBinButton = nullptr;
    QFWaveformEditButton* mWaveformEditButton = nullptr;
    QFNewSetButton* mNewSetButton = nullptr;
    QPushButton* mCopyButton = nullptr;
    QPushButton* mProcessButton = nullptr;
    QFTabView* mTabView = nullptr;
    QWidget* mMediaInfosParentView = nullptr;
    QWidget* mMediaAssetAudioWaveformParentView = nullptr;
    QWidget* mMediaAssetCopierSettingsParentView = nullptr;
    QWidget* mMediaAssetProcessSettingsParentView = nullptr;
    QWidget* mTransportView = nullptr;
    ColorView* mStatusBGView = nullptr;
    StatusView* mStatusView = nullptr;

    // Members are destroyed in reverse order of declaration, after the destructor's body: the
    // region spotter's controller goes first and this one last of the owned controllers. Moving a
    // declaration changes that order.
    std::unique_ptr<MediaInfosViewController> mMediaInfosViewController;
    // Shared, unlike its neighbours, so it can outlive the window while someone else still holds
    // it. Its listener calls, however, need a window that still exists.
    std::shared_ptr<MediaAssetAudioWaveformViewController> mMediaAssetAudioWaveformViewController;
    std::unique_ptr<MediaAssetCopierSettingsViewController> mMediaAssetCopierSettingsViewController;
    std::unique_ptr<MediaAssetProcessSettingsViewController> mMediaAssetProcessSettingsViewController;
    // Released, not deleted: it may be inside one of its own calls.
    PlaybackControlsUIHelper* mPlaybackControlsUIHelper = nullptr;
    std::unique_ptr<RegionSpotterUIController> mRegionSpotterUIController;

    // One progress window for each of the four jobs, so the sheets keep separate contents and are
    // told apart by pointer.
    MediaAssetPlayerAnalysisProgressWindow* mPlayerAnalysisProgressWindow = nullptr;
    MediaAssetCopierProgressWindow* mCopierProgressWindow = nullptr;
    MediaAssetProcessorProgressWindow* mProcessorProgressWindow = nullptr;
    RegionSpotterProgressWindow* mRegionSpotterProgressWindow = nullptr;

    QMenu* mNormalContextualMenu = nullptr;
    QMenu* mProContextualMenu = nullptr;
    QMenu* mNormalOpenWithMenu = nullptr;
    QMenu* mProOpenWithMenu = nullptr;
    CWindowEvents* mWindowEvents = nullptr;
    // The jobs' records of the window, which they read while they run.
    SMediaAssetProcessorUIInfo mCopierUIInfo{};
    // Copying and processing use the same record type but separate records, so filling one cannot
    // overwrite what the other job is reading. The braces clear the members that have no
    // initializer of their own. As the records are part of the controller, it has to outlive any
    // job that reads them.
    SMediaAssetProcessorUIInfo mProcessorUIInfo{};
    SRegionSpotterUIInfo mRegionSpotterUIInfo{};
};
