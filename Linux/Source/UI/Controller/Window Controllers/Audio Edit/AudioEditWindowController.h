// The waveform editor window of one edit session: the overview of the whole file above the zoomable channel strips,
// the transport, the file's duration and sample rate, the editable selection times, its peak and RMS level, the
// unit pop-ups and the six display and snap toggles. It follows the session's action ends ('AEA1', 'AEA2') and
// its analysis ('AES1'), takes the views' selection, view window and drag notices into the session, and sets the
// transport's range when playback starts. Every edit action of the session reaches the window through its
// SAudioEditActionUIInfo. Texts come from the strings table "AudioEditWindow".
//
// Made with audioEditWindowController, which also builds the window; a session whose file cannot be read gives no
// controller. While a save the window started runs, closing waits for its end. Main thread.

#pragma once

#include "SessionWindowController.h"

#include "CAudioEditActionUI.h"
#include "CData.h"
#include "KeyboardInputHandler.h"
#include "MenuAdditions.h"
#include "PlaybackControlsUIHelper.h"
#include "QFAudioWaveformOverviewView.h"
#include "QFAudioWaveformView.h"
#include "RegionSpotterUI.h"
#include "RegionSpotterUIControllerDelegate.h"

#include <functional>
#include <memory>
#include <vector>

class AudioEditWindowControllerDelegate;
class CAudioDisplaySettings;
class CAudioEditSession;
class CDictionaryX;
class CEditMediaFile;
class CFade;
class CLoop;
class CMarker;
class CMediaFileMetadata;
class CRegion;
class PopUpButton;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QWidget;
class RegionSpotterUIController;
class SelectionSetBetweenMarkersSpecifiedWindow;
namespace Host {
class CRunLoopTimer;
}

class AudioEditWindowController : public SessionWindowController,
                                  public KeyboardInputHandler,
                                  public QFAudioWaveformOverviewViewDelegate,
                                  public QFAudioWaveformViewDelegate,
                                  public PlaybackControlsUIHelperListener,
                                  public RegionSpotterUIControllerDelegate {
public:
    static constexpr const char* kStringsTable = "AudioEditWindow";
    static constexpr const char* kNibName = "AudioEditWindow";
    static const SFloat32Pref kWindowXPref;
    static const SFloat32Pref kWindowYPref;
    static const SFloat32Pref kWindowWidthPref;
    static const SFloat32Pref kWindowHeightPref;
    static constexpr int kMinimumContentWidth = 800;
    // The horizontal pop-up's items are tagged 1 to 9, the vertical one's 1 to 3, each after a title item.
    static constexpr int kHorizontalUnitsCount = 9;
    static constexpr int kVerticalUnitsCount = 3;
    // The tags of the items that open the editor's submenus.
    static constexpr int kEditFadeMenuTag = 101;
    static constexpr int kEditLoopMenuTag = 102;
    static constexpr int kEditMarkerMenuTag = 103;
    static constexpr int kEditRegionMenuTag = 104;
    static constexpr int kMakeFadeMenuTag = 201;
    static constexpr int kSetSelectionToFadeMenuTag = 202;
    static constexpr int kSetSelectionToLoopMenuTag = 203;
    static constexpr int kSelectBetweenMarkersMenuTag = 204;
    static constexpr int kSetSelectionToRegionMenuTag = 205;
    static constexpr int kApplyPluginToSelectionMenuTag = 301;
    static constexpr int kApplyPluginToEntireContentMenuTag = 302;

    // Takes the session over, reads its file when it exists and builds the window; null (the error set) when that
    // read failed.
    static std::shared_ptr<AudioEditWindowController> audioEditWindowController(const QString& nibName,
            std::unique_ptr<CAudioEditSession> session, SError* outReadSessionFromFileError);

    AudioEditWindowController(const QString& nibName, std::unique_ptr<CAudioEditSession> session);
    ~AudioEditWindowController() override;

    CAudioEditSession& getAudioEditSession() const;
    AudioEditWindowControllerDelegate* getAudioEditDelegate() const { return mAudioEditDelegate; }
    // Not owned.
    void setAudioEditDelegate(AudioEditWindowControllerDelegate* delegate) { mAudioEditDelegate = delegate; }
    SAudioEditActionUIInfo& getAudioEditActionUIInfo() { return mAudioEditActionUIInfo; }
    SRegionSpotterUIInfo& getRegionSpotterUIInfo() { return mRegionSpotterUIInfo; }

    // True when the clipboard holds audio copied from an editor.
    static bool doesPasteboardContainAudioEditData();

    // The unit of a horizontal item's tag (1 to 9 give 0 to 8, others 0), of a vertical one's (3 → 2, 2 → 1,
    // others 0).
    static SInt32 sHorizontalUnitsForTag(int tag);
    static SInt32 sVerticalUnitsForTag(int tag);
    // "---" for a level not measured yet (−1.0), else decibels relative to 1.0 ("-6.0dB").
    static CString sLevelString(Float32 level);

    // A saved document was read: its file, view options and waveform view settings.
    void updateUIFromAudioEditActionLoad(CEditMediaFile* file, CAudioDisplaySettings* settings,
                                         bool displayMoviePreview, bool displayWaveformOverview,
                                         const CDictionaryX* waveformViewSettings);

    // Display controls: the chosen pop-up item, or a toggle's click (the buttons keep their own state).
    void selectHorizontalUnits(QAction& item);
    void selectVerticalUnits(QAction& item);
    void toggleShowFades();
    void toggleShowLoops();
    void toggleShowMarkers();
    void toggleShowRegions();
    void toggleSnapToGrid();
    void toggleSnapToZeroCrossing();

    // Typed selection times; a text equal to the shown one changes nothing.
    void selectionStartChanged();
    void selectionEndChanged();
    void selectionDurationChanged();
    // Forgets the items of the contextual menus.
    void clearMenuMetadataTrackingInfo();

    // Edit commands, also by their action names through performAction. Each hands its work to the session, whose
    // action ends later; while an action runs they do nothing.
    void createNewAudioEditSessionFromSelection();
    void commitChangesToOriginalFile();
    void exportContent();
    void exportRegions();
    void cut();
    void copy();
    void paste();
    void pasteToBeginning();
    void pasteToEnd();
    void deleteAudioSamples();
    void deleteMetaInfo();
    void selectionMakeLoop();
    void selectionMakeRegion();
    void selectionMakeSilence();
    // Both ends of a selection, else the play head.
    void selectionMark();
    void selectionCrop();
    void actionAddRemoveChannels();
    void actionApplyGainToSelection();
    void actionApplyGainToEntireContent();
    void actionAutoRegionSelection();
    void actionAutoRegionEntireContent();
    void actionAutoTrim();
    void actionChangeSampleRate();
    void actionFindPeakInSelection();
    void actionFindPeakInEntireContent();
    void actionInsertSilence();
    void actionInvertSelection();
    void actionInvertEntireContent();
    void actionNormalizeSelection();
    void actionNormalizeEntireContent();
    void actionRemoveDCFromSelection();
    void actionRemoveDCFromEntireContent();
    void actionResample();
    void actionReverseSelection();
    void actionReverseEntireContent();
    void actionSwapChannelsInSelection();
    void actionSwapChannelsInEntireContent();
    // The undo list, between actions and only with a state to go to.
    void editUndo();
    void editRedo();
    void revertToOriginalFile();
    // Selection commands and keys; while an action runs they do nothing. Steps are whole samples.
    void selectAll();
    void resetSelection();
    void selectPreviousRegion();
    void selectNextRegion();
    void selectionSetToRegion(CRegion& region);
    void extendSelectionEarlier();
    void extendSelectionLater();
    void movePlayheadEarlier();
    void movePlayheadLater();

    bool performAction(const QString& action) override;
    bool respondsToAction(const QString& action) const override;
    // The enabling rules of the editor's items; undo, redo and delete-item also get their titles. While an action
    // runs only closing is on.
    bool isActionEnabled(const QString& action, QAction& menuItem) override;
    // The spotter's answer for its items first, then the enabling rules.
    bool validateMenuItem(QAction& item) override;
    // The opening items of the editor's submenus, by tag: 101 to 104 edit a fade, loop, marker or region, 201 makes
    // a fade, 202 to 205 set the selection to a fade, a loop, between markers or to a region, 301 and 302 apply a
    // plug-in to the selection or to the entire content. Each is on while there is something to list; other tags
    // leave the item alone.
    void updateMenuItem(QAction& menuItem, int tag) override;
    // Fills the emptied submenu of the opening item with that tag, descriptions in the horizontal unit; other tags
    // leave it empty.
    void updateMenu(QMenu& menu, int superMenuItemTag) override;

    // Commands on the item of the open contextual menu, which the next pass after the menu closed forgets: then
    // they act on nothing. The fade's new type is the sender's data. The direct changes mark the document changed.
    void fadeChangeType(QAction& sender);
    void fadeProperties(QAction& sender);
    void fadeRemove(QAction& sender);
    void loopProperties(QAction& sender);
    void loopRemove(QAction& sender);
    void markerProperties(QAction& sender);
    void markerRemove(QAction& sender);
    void regionToggleIncludeInExport(QAction& sender);
    void regionProperties(QAction& sender);
    void regionRemove(QAction& sender);
    // Commands of the submenus' items, on the item's data: the listed object, the fade's menu tag, the first
    // marker of a pair, or a plug-in as family × 2^32 + index. Edit Fade and applying a plug-in stop playback.
    void editFade(QAction& sender);
    void editLoop(QAction& sender);
    void editMarker(QAction& sender);
    void editRegion(QAction& sender);
    void selectionMakeFadeAction(QAction& sender);
    void selectionSetToFadeAction(QAction& sender);
    void selectionSetToLoopAction(QAction& sender);
    void selectionSetToRegionAction(QAction& sender);
    void selectionSetBetweenMarkersAction(QAction& sender);
    // Shows the sheet of two markers, set up anew; its OK selects between them, and OK or Cancel ends whatever
    // sheet the window has.
    void selectionSetBetweenMarkersSpecifiedAction(QAction& sender);
    void sheetOK();
    void sheetCancel();
    void actionApplyPluginToSelection(QAction& sender);
    void actionApplyPluginToEntireContent(QAction& sender);
    // Runs the command of the sender's action name when validateMenuItem enables it; false for another name.
    bool performItemAction(QAction& sender);

    // The spotting commands go unchanged to the spotter, which enables, checks and runs them; false for another
    // name.
    bool performSpottingAction(const QString& action);
    bool isSpottingAction(const QString& action) const;

    // The key commands; the keys they do not know go on to the transport.
    void keyDown(const SKeyEvent& event) override;
    // The editor's own menus (File, Edit, Selection, Process), built with the window; they join its menu bar
    // when it shows.
    const std::vector<QMenu*>& getEditorMenus() const { return mEditorMenus; }

    // Bringing the controls in line with the session.
    void updateSelectionTextFields();
    void resetPlayback();
    void updateUIForUndoRedo();
    void updateWindowContentSize();
    void updateLevelTextFields();

    SError handleEvent(const CEvent* event) override;

    // The widgets and items, built with the window.
    QFAudioWaveformOverviewView* getAudioWaveformOverviewView() const { return mAudioWaveformOverviewView; }
    QFAudioWaveformView* getAudioWaveformView() const { return mAudioWaveformView; }
    PlaybackControlsUIHelper* getPlaybackControlsUIHelper() const { return mPlaybackControlsUIHelper; }
    RegionSpotterUIController* getRegionSpotterUIController() const { return mRegionSpotterUIController.get(); }
    PopUpButton* getHorizontalUnitsPopUpButton() const { return mHorizontalUnitsPopUpButton; }
    PopUpButton* getVerticalUnitsPopUpButton() const { return mVerticalUnitsPopUpButton; }
    QPushButton* getFadesButton() const { return mFadesButton; }
    QPushButton* getLoopsButton() const { return mLoopsButton; }
    QPushButton* getMarkersButton() const { return mMarkersButton; }
    QPushButton* getRegionsButton() const { return mRegionsButton; }
    QPushButton* getSnapToGridButton() const { return mSnapToGridButton; }
    QPushButton* getSnapToZeroCrossingButton() const { return mSnapToZeroCrossingButton; }
    QLabel* getVideoTrackTitleTextField() const { return mVideoTrackTitleTextField; }
    QLineEdit* getDurationTextField() const { return mDurationTextField; }
    QLineEdit* getSampleRateTextField() const { return mSampleRateTextField; }
    QLineEdit* getSelectionStartTextField() const { return mSelectionStartTextField; }
    QLineEdit* getSelectionEndTextField() const { return mSelectionEndTextField; }
    QLineEdit* getSelectionDurationTextField() const { return mSelectionDurationTextField; }
    QLineEdit* getPeakTextField() const { return mPeakTextField; }
    QLineEdit* getRMSTextField() const { return mRMSTextField; }
    QMenu* getFadeContextualMenu() const { return mFadeContextualMenu; }
    QMenu* getLoopContextualMenu() const { return mLoopContextualMenu; }
    QMenu* getMarkerContextualMenu() const { return mMarkerContextualMenu; }
    QMenu* getRegionContextualMenu() const { return mRegionContextualMenu; }
    QMenu* getFadeTypeMenu() const { return mFadeTypeMenu; }
    SelectionSetBetweenMarkersSpecifiedWindow* getSelectionSetBetweenMarkersSpecifiedWindow() const
    {
        return mSelectionSetBetweenMarkersSpecifiedWindow;
    }
    // Six, in the order of the fade types; each item's data is its menu tag.
    const std::vector<QAction*>& getMakeFadeMenuItems() const { return mMakeFadeMenuItems; }
    // One per plug-in family, each with a submenu whose items' data is family × 2^32 + index.
    const std::vector<QAction*>& getApplyPluginMenuItems() const { return mApplyPluginMenuItems; }
    double getMinimumHeightBaseValue() const { return mMinimumHeightBaseValue; }
    UInt32 getSelectionAnchorSetting() const { return mSelectionAnchorSetting; }
    CFade* getSelectedFade() const { return mSelectedFade; }
    CLoop* getSelectedLoop() const { return mSelectedLoop; }
    CMarker* getSelectedMarker() const { return mSelectedMarker; }
    CRegion* getSelectedRegion() const { return mSelectedRegion; }
    // The data a copy for a new session fills; the next successful action end hands it to the delegate.
    CData& getSelectionData() { return mSelectionData; }
    // Whether closing waits for a running save.
    bool isCloseAfterSavePending() const { return mCloseAfterSave; }

    // QFAudioWaveformOverviewViewDelegate
    void audioWaveformOverviewViewSelectionChanged(QFAudioWaveformOverviewView& view, const CTimeInfo& start,
                                                   const CTimeInfo& duration) override;
    void audioWaveformOverviewViewMediaFileMetadataChanged(QFAudioWaveformOverviewView& view) override;
    bool implementsViewWindowChanged() const override { return true; }
    void audioWaveformOverviewViewViewWindowChanged(QFAudioWaveformOverviewView& view, const CTimeInfo& start,
                                                    const CTimeInfo& duration) override;
    void audioWaveformOverviewViewFadeMoveStarted(QFAudioWaveformOverviewView& view) override;
    void audioWaveformOverviewViewLoopMoveStarted(QFAudioWaveformOverviewView& view) override;
    void audioWaveformOverviewViewMarkerMoveStarted(QFAudioWaveformOverviewView& view) override;
    void audioWaveformOverviewViewRegionMoveStarted(QFAudioWaveformOverviewView& view) override;
    void audioWaveformOverviewViewFadeResizeStarted(QFAudioWaveformOverviewView& view) override;
    void audioWaveformOverviewViewLoopResizeStarted(QFAudioWaveformOverviewView& view) override;
    void audioWaveformOverviewViewRegionResizeStarted(QFAudioWaveformOverviewView& view) override;
    void audioWaveformOverviewViewShowFadeProperties(QFAudioWaveformOverviewView& view, CFade& fade) override;
    void audioWaveformOverviewViewShowLoopProperties(QFAudioWaveformOverviewView& view, CLoop& loop) override;
    void audioWaveformOverviewViewShowMarkerProperties(QFAudioWaveformOverviewView& view, CMarker& marker) override;
    void audioWaveformOverviewViewShowRegionProperties(QFAudioWaveformOverviewView& view, CRegion& region) override;
    void audioWaveformOverviewViewShowFadeContextualMenu(QFAudioWaveformOverviewView& view, CFade& fade,
                                                         const QPoint& globalPosition) override;
    void audioWaveformOverviewViewShowLoopContextualMenu(QFAudioWaveformOverviewView& view, CLoop& loop,
                                                         const QPoint& globalPosition) override;
    void audioWaveformOverviewViewShowMarkerContextualMenu(QFAudioWaveformOverviewView& view, CMarker& marker,
                                                           const QPoint& globalPosition) override;
    void audioWaveformOverviewViewShowRegionContextualMenu(QFAudioWaveformOverviewView& view, CRegion& region,
                                                           const QPoint& globalPosition) override;

    // QFAudioWaveformViewDelegate
    void audioWaveformViewViewWindowChanged(QFAudioWaveformView& view, const CTimeInfo& startTime,
                                            const CTimeInfo& duration) override;
    void audioWaveformViewSelectionChanged(QFAudioWaveformView& view, const CTimeInfo& startTime,
                                           const CTimeInfo& duration, UInt64 channelBitmap,
                                           UInt16 channelCount) override;
    void audioWaveformViewMetaInfoChanged(QFAudioWaveformView& view) override;
    void audioWaveformViewMuteSoloChanged(QFAudioWaveformView& view) override;
    void audioWaveformViewFadeMoveStarted(QFAudioWaveformView& view) override;
    void audioWaveformViewFadeResizeStarted(QFAudioWaveformView& view) override;
    void audioWaveformViewLoopMoveStarted(QFAudioWaveformView& view) override;
    void audioWaveformViewLoopResizeStarted(QFAudioWaveformView& view) override;
    void audioWaveformViewMarkerMoveStarted(QFAudioWaveformView& view) override;
    void audioWaveformViewRegionMoveStarted(QFAudioWaveformView& view) override;
    void audioWaveformViewRegionResizeStarted(QFAudioWaveformView& view) override;
    void audioWaveformViewShowFadeProperties(QFAudioWaveformView& view, CFade& fade) override;
    void audioWaveformViewShowLoopProperties(QFAudioWaveformView& view, CLoop& loop) override;
    void audioWaveformViewShowMarkerProperties(QFAudioWaveformView& view, CMarker& marker) override;
    void audioWaveformViewShowRegionProperties(QFAudioWaveformView& view, CRegion& region) override;
    void audioWaveformViewShowFadeContextualMenu(QFAudioWaveformView& view, CFade& fade,
                                                 const QPoint& globalPosition) override;
    void audioWaveformViewShowLoopContextualMenu(QFAudioWaveformView& view, CLoop& loop,
                                                 const QPoint& globalPosition) override;
    void audioWaveformViewShowMarkerContextualMenu(QFAudioWaveformView& view, CMarker& marker,
                                                   const QPoint& globalPosition) override;
    void audioWaveformViewShowRegionContextualMenu(QFAudioWaveformView& view, CRegion& region,
                                                   const QPoint& globalPosition) override;

    // PlaybackControlsUIHelperListener
    void playbackControlsUIHelperWillStart(PlaybackControlsUIHelper& helper) override;
    void playbackControlsUIHelperDidStartOrResume(PlaybackControlsUIHelper& helper) override {}
    void playbackControlsUIHelperPaused(PlaybackControlsUIHelper& helper) override;
    void playbackControlsUIHelperFinished(PlaybackControlsUIHelper& helper) override;
    void playbackControlsUIHelperContinuingWithPhaseString(PlaybackControlsUIHelper& helper,
            const CString& phaseString, UInt32 currentAssetIndex, UInt32 totalAssetsCount,
            const CString& currentAssetName, const CTimeInfo& currentAssetTime, const CTimeInfo& totalAssetTime,
            const CTimeInfo& currentOverallTime, const CTimeInfo& totalOverallTime) override {}
    void playbackControlsUIHelperPlayheadChangedToTime(PlaybackControlsUIHelper& helper,
                                                       const CTimeInfo& time) override;
    void playbackControlsUIHelperShowSheet(PlaybackControlsUIHelper& helper) override {}
    void playbackControlsUIHelperHideSheet(PlaybackControlsUIHelper& helper) override {}
    void playbackControlsUIHelperPlaybackMediaAssetChangedTo(PlaybackControlsUIHelper& helper,
                                                             CMediaAsset* asset) override {}

    // RegionSpotterUIControllerDelegate
    void regionSpotterUIControllerStartMediaAssetListRegionSpotter(RegionSpotterUIController& controller,
                                                                 int destinationApp, int trackDestination) override {}
    void regionSpotterUIControllerStartEditMediaFileRegionSpotter(RegionSpotterUIController& controller,
                                                                int destinationApp, int trackDestination) override;
    void regionSpotterUIControllerStartEditMediaFileSelectionRegionSpotter(RegionSpotterUIController& controller,
            int destinationApp, int trackDestination) override;

protected:
    QFWindow* buildWindow() override;
    bool saveAndReturnSuccess() override;
    bool needToSaveSession() override;
    // While a save this window started runs, only remembers to close at its end.
    void doClose() override;
    void pauseActivity() override;
    void resumeActivity() override;
    void finalizeSubviewSetup() override;

private:
    QWidget* buildOverviewRow(QWidget& parent);
    QWidget* buildTransportStrip(QWidget& parent);
    QWidget* buildFieldsRow(QWidget& parent);
    QWidget* buildTogglesRow(QWidget& parent);
    PopUpButton* buildUnitsPopUpButton(QWidget& parent, const char* name, const char* titleKey, const char* itemsKey,
                                       int count, void (AudioEditWindowController::*select)(QAction&));
    QPushButton* buildToggle(QWidget& parent, const char* name, const char* titleKey,
                             void (AudioEditWindowController::*toggle)());
    QLineEdit* buildTextField(QWidget& parent, const char* name, bool editable);
    void buildContextualMenus(QFWindow& window);
    void buildSelectionSetBetweenMarkersSpecifiedWindow(QFWindow& window);
    void fillFadeTypeMenu();
    // A contextual menu closed: its item is forgotten on the next pass of the main loop, after its command ran.
    void menuDidEndTrackingNotification();
    // Runs the chosen item's command on it.
    MenuTarget itemTarget();
    static bool isItemAction(const QString& action);
    void markDocumentChanged();
    // The item is forgotten before the session deletes it; its stretch is redrawn after.
    template <typename T> void removeSelectedItem(T*& selected, void (CAudioEditSession::*remove)(T*));
    template <typename T>
    void startProperties(T* item, void (CAudioEditSession::*start)(T*), bool stopsPlayback);
    void changeSelectionCentred(const std::function<void()>& change);
    void selectBetweenMarkers(const CMarker& first, const CMarker& second);
    void applyPlugin(QAction& sender, bool onSelection);
    // The item opening a submenu that is filled anew each time it opens; the item is enabled as its menu opens.
    void addSubmenuOpener(QMenu& menu, const QString& name, int tag);
    void refillMenu(QMenu& menu, int superMenuItemTag);
    void validateMenuItems(QMenu& menu);
    void addBetweenMarkersItems(QMenu& menu, const CMediaFileMetadata& metadata, UInt32 format,
                                const MenuTarget& target);
    void addApplyPluginItems(QMenu& menu, const MenuTarget& target, const QString& action);
    // The spotter's menu in the File menu and in the region contextual menu.
    void installSpottingMenus();
    void buildMakeFadeMenuItems(QWidget& parent);
    void buildApplyPluginMenuItems(QWidget& parent);
    void buildEditorMenus(QFWindow& window);
    void installEditorMenus();
    // The item titled by the format with a name, by the plain text without; enabled with a name.
    bool titleUndoRedoItem(QAction& item, const CString* name, const char* formatKey, const char* plainKey) const;
    bool titleDeleteMetaInfoItem(QAction& item) const;
    bool findMetaInfoAtSelection(CString& kind) const;
    bool areAllChannelsSelected() const;
    void deleteKeyDown(bool option);
    void setupViews();
    // The window as it is being built, too.
    void fitContentSize(QFWindow& window);
    // The display settings shown in the unit pop-ups and the toggles.
    void reflectDisplaySettings(const CAudioDisplaySettings& settings);
    void reflectToggleStates(const CAudioDisplaySettings& settings);

    void handleActionFinished(const CEvent& event);
    void handleActionFailed(const CEvent& event);
    // The bracketed selection change: old and new ranges redrawn, the fields, the spotter and playback refreshed.
    void changeSelection(const std::function<void()>& change);
    void refreshSelection();
    void applyTypedSelection(QLineEdit* field, int which,
                             void (CAudioEditSession::*setFromString)(const CString&));
    void runEditCommand(const QString& action);
    void undoTo(bool revertToOriginal);
    // A keyboard step of the selection in whole samples of the edit file, the play head then at its start. The
    // step answers false for no change at all (no refresh either); nothing runs while an action does.
    void stepSelection(const std::function<bool(UInt64& start, UInt64& duration, UInt64 length)>& step);
    void redisplayViews();
    // From the overview the waveform view is told; it follows its own notices by itself.
    void storeViewWindow(const CTimeInfo& start, const CTimeInfo& duration, bool fromOverview);
    void redrawRange(const CTimeInfo& start, const CTimeInfo* duration);
    void redrawWholeFile();
    void redrawPlayHead();
    void setEditMediaFileInViews(CEditMediaFile* file);
    void startItemDrag(const char* undoNameKey, bool isFade);
    void showContextualMenu(QMenu* menu, const QPoint& globalPosition);
    void stopPlayback();
    void restartAnalysis();
    CEditMediaFile* getEditMediaFile() const;
    CAudioDisplaySettings& getDisplaySettings() const;
    CString localizedString(const char* key) const;

    AudioEditWindowControllerDelegate* mAudioEditDelegate = nullptr;
    CData mSelectionData;
    CFade* mSelectedFade = nullptr;
    double mMinimumHeightBaseValue = 0.0;
    CLoop* mSelectedLoop = nullptr;
    CMarker* mSelectedMarker = nullptr;
    CRegion* mSelectedRegion = nullptr;
    SAudioEditActionUIInfo mAudioEditActionUIInfo{};
    SRegionSpotterUIInfo mRegionSpotterUIInfo{};
    UInt32 mSelectionAnchorSetting = 0;

    QFAudioWaveformOverviewView* mAudioWaveformOverviewView = nullptr;
    QFAudioWaveformView* mAudioWaveformView = nullptr;
    PopUpButton* mHorizontalUnitsPopUpButton = nullptr;
    PopUpButton* mVerticalUnitsPopUpButton = nullptr;
    QPushButton* mFadesButton = nullptr;
    QPushButton* mLoopsButton = nullptr;
    QPushButton* mMarkersButton = nullptr;
    QPushButton* mRegionsButton = nullptr;
    QPushButton* mSnapToGridButton = nullptr;
    QPushButton* mSnapToZeroCrossingButton = nullptr;
    QLabel* mVideoTrackTitleTextField = nullptr;
    PlaybackControlsUIHelper* mPlaybackControlsUIHelper = nullptr;
    QWidget* mMovieView = nullptr;
    QLineEdit* mDurationTextField = nullptr;
    QLineEdit* mSampleRateTextField = nullptr;
    QLineEdit* mSelectionStartTextField = nullptr;
    QLineEdit* mSelectionEndTextField = nullptr;
    QLineEdit* mSelectionDurationTextField = nullptr;
    QLineEdit* mPeakTextField = nullptr;
    QLineEdit* mRMSTextField = nullptr;
    QMenu* mFadeContextualMenu = nullptr;
    QMenu* mLoopContextualMenu = nullptr;
    QMenu* mMarkerContextualMenu = nullptr;
    QMenu* mRegionContextualMenu = nullptr;
    QMenu* mFadeTypeMenu = nullptr;
    // A child of the window.
    SelectionSetBetweenMarkersSpecifiedWindow* mSelectionSetBetweenMarkersSpecifiedWindow = nullptr;
    std::unique_ptr<Host::CRunLoopTimer> mMenuTrackingTimer;
    std::unique_ptr<RegionSpotterUIController> mRegionSpotterUIController;
    std::vector<QAction*> mMakeFadeMenuItems;
    std::vector<QAction*> mApplyPluginMenuItems;
    std::vector<QMenu*> mEditorMenus;

    // A save this window started is running, and whether closing waits for its end.
    bool mIsSaving = false;
    bool mCloseAfterSave = false;
};
