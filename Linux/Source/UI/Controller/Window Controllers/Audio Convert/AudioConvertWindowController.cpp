/*
 * Joins the views of a convert session's window and keeps them in step with the session.
 * buildWindow creates the widgets and fills them from the saved settings; finalizeSubviewSetup
 * then restores the bottom pane. handleEvent turns the events of imports, processing and region
 * spotting into changes of the list, the sheets and the status line. Imported assets and file
 * events wait in pending members, which refreshImportDisplay empties at a limited rate; saving,
 * closing and the import's end flush the assets early. On save the selected tab and the views'
 * states go back into the session's settings.
 */
#include "AudioConvertWindowController.h"

#include "AudioConvertImportProgressSheets.h"
#include "CAudioConvertSession.h"
#include "CAudioTrackMediaInfo.h"
#include "CDictionaryX.h"
#include "CArrayX.h"
#include "CEvent.h"
#include "CFileMediaInfo.h"
#include "CFolderX.h"
#include "CMediaAsset.h"
#include "CMediaAssetImporter.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetProcessSettings.h"
#include "CQFMetadataRegistry.h"
#include "ColorView.h"
#include "JobButtonReasons.h"
#include "LocalizedFormat.h"
#include "MediaAssetPlayerAnalysisProgressWindow.h"
#include "MediaAssetProcessorProgressWindow.h"
#include "MediaAssetsColumnSettings.h"
#include "Metadata Import/MetadataImporterController.h"
#include "QFMediaAssetsOutlineView.h"
#include "QFSplitView.h"
#include "QFWindow.h"
#include "LayoutViews.h"
#include "RegionSpotterProgressWindow.h"
#include "RegionSpotterUIController.h"
#include "SessionDocumentSettings.h"
#include "Status.h"
#include "StatusView.h"
#include "StringsTable.h"
#include "WindowSheets.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>

// NaN stands for a position that has not been stored yet, since 0 is a valid coordinate.
const SFloat32Pref AudioConvertWindowController::kWindowXPref("convertWindowX", NAN);
const SFloat32Pref AudioConvertWindowController::kWindowYPref("convertWindowY", NAN);
const SFloat32Pref AudioConvertWindowController::kWindowWidthPref("convertWindowWidth", 0.0F);
const SFloat32Pref AudioConvertWindowController::kWindowHeightPref("convertWindowHeight", 0.0F);
const SFloat32Pref AudioConvertWindowController::kTopHSeparatorPosPref("convertWindowTopHSeparatorPos", NAN);
// A stored 0 means that the bottom pane is collapsed. The opened position beside it keeps the last
// height above 0, so that a pane collapsed at launch still has a height to go back to.
const SFloat32Pref AudioConvertWindowController::kHSeparatorPosPref("convertWindowHSeparatorPos", NAN);
const SFloat32Pref AudioConvertWindowController::kHSeparatorOpenedPosPref("convertWindowHSeparatorOpenedPos", NAN);
const SPref AudioConvertWindowController::kDisplayedColumnsPref("convertDisplayedColumns");
// The default 0 is not a sort type: sFirstNonZero treats 0 as a missing value.
const SUInt32Pref AudioConvertWindowController::kSortTypePref("convertSortType", 0);
const SUInt32Pref AudioConvertWindowController::kSortOrderPref("convertSortOrder",
                                                               QFMediaAssetsOutlineView::kSortOrderAscending);

using namespace SessionDocumentSettings;

namespace {

// The next refresh of an import waits at least this many times as long as the last one took (the list's repaint
// after it takes a few times as long again), so that the import keeps most of the main thread; and at most the
// longest wait, so that the batches, and so each refresh, stay short.
constexpr double kRefreshCostFactor = 8.0;
// In seconds, like the measured cost that it caps.
constexpr double kLongestRefreshWait = 0.1;

// The session settings' keys of this window, beside the shared ones; the older ones are still read.
const CString kOlderSortPropertyKey("File Data Browser Sort Property");
const CString kOlderSortOrderKey("File Data Browser Sort Order");
const CString kOlderExpandedItemsKey("mediaFileBrowserExpandedItems");
const CString kOlderSelectedKey("File List Selected");
const CString kTabDisplayedKey("infoProcessingTabDisplayed");
const CString kOlderTabDisplayedKey("Info Processing Tab Displayed");

// These names are the object names of the tab pages, and the selected one is written to the
// session settings. Changing one can make sessions saved before open on a different tab.
const char* const kAssetInfoTab = "assetInfo";
const char* const kProcessTab = "process";
const char* const kVideoPreviewTab = "videoPreview";
// The number that stands for the process tab under the two older keys; any other number there
// opens the media information.
constexpr UInt32 kOlderProcessTabDisplayed = 3;

constexpr double kTopPaneMinimumHeight = 145.0;
constexpr double kMiddlePaneMinimumHeight = 50.0;
const SDrawColor kStatusBackgroundColor{0.664F, 0.664F, 0.664F, 1.0F};

QString sQString(const CString& text)
{
    return QString::fromUtf8(text.getCString().getBytes());
}

// The first non-zero of the two keys' values, else the preference's.
UInt32 sFirstNonZero(const CDictionaryX& settings, const CString& key, const CString& olderKey,
                     const SUInt32Pref& pref)
{
    // A missing key reads as 0 through the default, so a stored 0 cannot be told from a missing
    // value, and both fall through to the next source.
    UInt32 value = settings.getUInt32(key, 0);
    if (value == 0)
        value = settings.getUInt32(olderKey, 0);
    return (value != 0) ? value : CPreferences::getUInt32(pref, CString());
}

QWidget* sNamed(QWidget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Returns the widget in its own type, so that the result can go straight into a member of that
// type. A plain QWidget pointer takes the overload above, because a non-template function wins
// when both match equally well.
template <typename T> T* sNamed(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A view filling its parent.
void sEmbed(QWidget* view, QWidget* parent)
{
    // A widget takes a single layout, so a parent can be filled this way once.
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    // Gives the view the parent's size at once; the layout does its placing later, when it is
    // activated.
    view->setGeometry(parent->rect());
    layout->addWidget(view);
}

} // namespace

// Tells the controller the click count and Option state of a press in the split view before the split view asks
// whether to handle it.
class AudioConvertDividerClickWatcher : public QObject {
public:
    AudioConvertDividerClickWatcher(AudioConvertWindowController& controller, QObject* parent) :
            QObject(parent), mController(controller) {}

    // Returning false leaves the event to the split view. The click stored here is read back in
    // splitViewShouldHandleEventInDivider.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::MouseButtonPress) || (event->type() == QEvent::MouseButtonDblClick)) {
            auto* mouseEvent = static_cast<QMouseEvent*>(event);
            bool isLeft = mouseEvent->button() == Qt::LeftButton;
            // Qt sends the second press of a double click as an event type of its own in place of
            // a press, so a double click arrives here as 1 and then as 2.
            int count = (event->type() == QEvent::MouseButtonDblClick) ? 2 : 1;
            // A press of another button stores 0, which handleDividerClick leaves to the split
            // view.
            mController.setPendingDividerClick(isLeft ? count : 0,
                                               (mouseEvent->modifiers() & Qt::AltModifier) != 0);
        }
        return false;
    }

private:
    AudioConvertWindowController& mController;
};

// Hands drops on the window to the controller.
class AudioConvertDropWatcher : public QObject {
public:
    AudioConvertDropWatcher(AudioConvertWindowController& controller, QObject* parent) :
            QObject(parent), mController(controller) {}

    // Returning true consumes the drag and drop events handled here, so the window's own handlers
    // do not see them; other events pass through.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::DragEnter) || (event->type() == QEvent::DragMove)) {
            // Valid for both event types, since QDragEnterEvent derives from QDragMoveEvent.
            auto* dragEvent = static_cast<QDragMoveEvent*>(event);
            if (mController.draggingEntered(dragEvent->source())) {
                dragEvent->setDropAction(Qt::CopyAction);
                dragEvent->accept();
            } else {
                // Qt delivers a drop only where the last move was accepted, so a refusal here is
                // enough and the drop branch does not ask again.
                dragEvent->ignore();
            }
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* dropEvent = static_cast<QDropEvent*>(event);
            mController.performDragOperation(*dropEvent->mimeData());
            dropEvent->setDropAction(Qt::CopyAction);
            dropEvent->accept();
            return true;
        }
        return false;
    }

private:
    AudioConvertWindowController& mController;
};

// Gives null when the session could not be set up, and stores the error, or kNoError on success,
// if the caller wants it. The events are registered after the error test, so a controller that
// failed is not left registered.
std::shared_ptr<AudioConvertWindowController> AudioConvertWindowController::audioConvertWindowController(
        const QString& nibName, std::unique_ptr<CAudioConvertSession> session, SError* outReadSessionFromFileError)
{
    SError error = kNoError;
    auto controller = SessionWindowController::create<AudioConvertWindowController>(&error, nibName,
                                                                                    std::move(session));
    if (outReadSessionFromFileError != nullptr)
        *outReadSessionFromFileError = error;
    if (error != kNoError)
        return nullptr;

    // An entry joins the event class in the upper 32 bits with the kind in the lower 32. The count
    // passed to registerHandler must match the number of entries.
    static const UInt64 sEvents[] = {
            ((UInt64) CEvent::kClassCustom << 32) | 'AsUp',
            ((UInt64) CEvent::kClassCustom << 32) | CAudioConvertSession::kAnalysisSettingChangedKind,
    };
    CEvent::registerHandler(sEvents, 2, &controller->getEventHandlerBridge());

    return controller;
}

AudioConvertWindowController::AudioConvertWindowController(const QString& nibName,
                                                           std::unique_ptr<CAudioConvertSession> session) :
        SessionWindowController(nibName, std::move(session), kWindowXPref, kWindowYPref, kWindowWidthPref,
                                kWindowHeightPref),
        mStatus(Status::status()), mQFMetadataRegistry(CQFMetadataRegistry::sGetShared())
{
}

AudioConvertWindowController::~AudioConvertWindowController()
{
    // Done first, so that no registered event reaches a controller whose views are being taken
    // apart. The null tests below cover a controller whose window was not built.
    CEvent::unregisterHandlerFromAllEvents(&getEventHandlerBridge());
    // The window goes after the session: nothing in it may show the session's assets by then.
    if (mMediaAssetsOutlineView != nullptr) {
        // The listener goes before the assets, or emptying the list could call back into this
        // object during its destruction. The playback controls are detached in the same order.
        mMediaAssetsOutlineView->setListener(nullptr);
        mMediaAssetsOutlineView->setMediaAssets(CMediaAssetArray());
    }
    if (mSplitView != nullptr)
        mSplitView->setDelegate(nullptr);
    if (mPlaybackControlsUIHelper != nullptr) {
        mPlaybackControlsUIHelper->setListener(nullptr);
        mPlaybackControlsUIHelper->setMediaAssets(CMediaAssetArray());
        mPlaybackControlsUIHelper->release();
    }
}

CAudioConvertSession& AudioConvertWindowController::getAudioConvertSession() const
{
    // The cast holds because the constructor takes no other kind of session.
    return static_cast<CAudioConvertSession&>(getSession());
}

// Translates a sort code of older settings into the item ID that the list uses now: '   3' gives
// 'Dura'. A code that is not in the table, such as 'Dura' itself or 0, comes back unchanged.
UInt32 AudioConvertWindowController::sSortTypeFromStored(UInt32 stored)
{
    static const std::pair<UInt32, UInt32> sOlderCodes[] = {
            {'   0', 'ARte'}, {'   1', 'AChn'}, {'   2', 'ABts'}, {'   3', 'Dura'}, {'   4', 'BtRt'},
            {'   5', 'FlTy'}, {'   6', 'ACdc'}, {'   B', 'FlNm'}, {'   V', 'APek'}, {'   W', 'ARMS'},
    };
    for (const auto& [older, itemID] : sOlderCodes) {
        if (stored == older)
            return itemID;
    }
    return stored;
}

// The newer key decides when it exists: the two information names give the information tab, any
// other text the process tab. Without it the two older keys are tried in turn, where 3 gives the
// process tab and another number the information tab. A session with none of the three opens on
// the information tab.
std::string AudioConvertWindowController::sTabIdentifierFromSettings(const CDictionaryX& settings)
{
    if (settings.containsKey(kTabSelectedKey)) {
        CString selected = settings.getString(kTabSelectedKey, CString());
        // The video preview has no tab here: its place is the media information.
        bool isInfo = (selected == CString(kAssetInfoTab)) || (selected == CString(kVideoPreviewTab));
        return isInfo ? kAssetInfoTab : kProcessTab;
    }
    for (const CString& key : {kTabDisplayedKey, kOlderTabDisplayedKey}) {
        if (settings.containsKey(key))
            return (settings.getUInt32(key, 0) == kOlderProcessTabDisplayed) ? kProcessTab : kAssetInfoTab;
    }
    return kAssetInfoTab;
}

CString AudioConvertWindowController::localizedString(const char* key) const
{
    return StringsTable::get(kStringsTable).getString(CString(key));
}

QFWindow* AudioConvertWindowController::buildWindow()
{
    // Until the flag is cleared at the end, handleEvent drops what arrives, because the views it
    // would update are still being created.
    mIsBuildingWindow = true;
    auto* window = new QFWindow(nullptr, Qt::Window);
    window->resize(980, 900);
    CDictionaryX settings = getSession().getSettings();

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(8, 8, 8, 0);
    layout->setSpacing(6);
    // The widgets must exist before the setup calls below fill them: the list, the tab view and
    // the parent of the waveform are all made in here.
    buildSplitView(*window);
    layout->addWidget(mSplitView, 1);
    layout->addWidget(buildTransportStrip(*window));
    layout->addWidget(buildStatusLine(*window));

    setupMediaAssetsOutlineView(settings);
    setupTabView(settings);
    setupPanes(settings);
    buildSheets(*window);

    window->addKeyboardInputHandler(mPlaybackControlsUIHelper);
    // The panes are laid out in the split view's size in the window, not in a new widget's.
    layout->activate();
    mSplitView->adjustSubviews();
    // Read after the layout, so it is the height the pane really gets. An Option double click on
    // the lower divider returns to it.
    mBottomSplitSubviewInitialDimension = mBottomSplitSubview->getDimension();
    window->addKeyboardInputHandler(this);
    window->awakeFromNib();

    // Putting the saved state back can mark the session as changed. The mark is cleared after the
    // setup, so that a window nobody has touched does not ask to be saved.
    getSession().setDirty(false);
    updateUI();
    updateStatus();

    window->setAcceptDrops(true);
    // The filter is a child of the window and is deleted with it.
    window->installEventFilter(new AudioConvertDropWatcher(*this, window));
    mIsBuildingWindow = false;
    return window;
}

void AudioConvertWindowController::buildSplitView(QFWindow& window)
{
    mSplitView = sNamed(new QFSplitView(&window), "splitView");
    mSplitView->setHorizontal(true);
    mSplitView->installEventFilter(new AudioConvertDividerClickWatcher(*this, mSplitView));

    mTopSplitSubview = sNamed(new QFSplitSubview(), "topSplitSubview");
    mTopSplitSubview->setGeometry(0, 0, 960, 220);
    mTopSplitSubview->setMinDimension(kTopPaneMinimumHeight, 0.0);
    mMediaAssetsOutlineView = sNamed(new QFMediaAssetsOutlineView(), "mediaAssetsOutlineView");
    sEmbed(mMediaAssetsOutlineView, mTopSplitSubview);

    mMiddleSplitSubview = sNamed(new QFSplitSubview(), "middleSplitSubview");
    mMiddleSplitSubview->setGeometry(0, 0, 960, 100);
    mMiddleSplitSubview->setMinDimension(kMiddlePaneMinimumHeight, 0.0);
    // togglePane collapses this pane and the bottom one, so both are allowed to; the list's pane
    // above gets no such call.
    mMiddleSplitSubview->setCanCollapse(true);
    mMediaAssetAudioWaveformParentView = sNamed(new QWidget(mMiddleSplitSubview), "mediaAssetAudioWaveformParentView");
    sEmbed(mMediaAssetAudioWaveformParentView, mMiddleSplitSubview);

    mBottomSplitSubview = sNamed(new QFSplitSubview(), "bottomSplitSubview");
    mBottomSplitSubview->setGeometry(0, 0, 960, 440);
    mBottomSplitSubview->setCanCollapse(true);
    mTabView = sNamed(new QFTabView(mBottomSplitSubview), "tabView");
    sEmbed(mTabView, mBottomSplitSubview);

    // The order sets the divider numbers that handleDividerClick tests: 0 lies between the list
    // and the waveform, 1 between the waveform and the tabs.
    mSplitView->addSubview(mTopSplitSubview);
    mSplitView->addSubview(mMiddleSplitSubview);
    mSplitView->addSubview(mBottomSplitSubview);
}

QWidget* AudioConvertWindowController::buildTransportStrip(QFWindow& window)
{
    auto* strip = sNamed(new QWidget(&window), "transportStrip");
    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    mPlaybackControlsUIHelper = PlaybackControlsUIHelper::buildControls(*strip, *layout);

    mWaveformEditButton = sNamed(new QPushButton(sQString(localizedString("waveformEditButtonTitle")), strip),
                                 "waveformEditButton");
    mProcessButton = sNamed(new QPushButton(sQString(localizedString("processButtonTitle")), strip),
                            "processButton");
    layout->addWidget(mWaveformEditButton);
    layout->addWidget(mProcessButton);
    // The strip is the context object, so the connections end when it is deleted.
    QObject::connect(mWaveformEditButton, &QPushButton::clicked, strip, [this] { openInWaveformEditor(); });
    QObject::connect(mProcessButton, &QPushButton::clicked, strip, [this] { process(); });

    mPlaybackControlsUIHelper->setListener(this);
    // Previews play the audio as the conversion would make it.
    mPlaybackControlsUIHelper->setMediaAssetProcessSettings(&getAudioConvertSession().getProcessSettings());
    mPlaybackControlsUIHelper->awakeFromNib();

    return strip;
}

QWidget* AudioConvertWindowController::buildStatusLine(QFWindow& window)
{
    mStatusBGView = sNamed(new ColorView(&window), "statusBGView");
    mStatusBGView->setColor(kStatusBackgroundColor);
    auto* layout = new QHBoxLayout(mStatusBGView);
    layout->setContentsMargins(8, 2, 8, 2);
    mStatusView = sNamed(new StatusView(mStatusBGView), "statusView");
    mStatusView->buildView();
    mStatusView->awakeFromNib();
    // The view shows this status object, which is why the setStatusToText methods write to mStatus
    // and not to the view.
    mStatusView->setStatus(mStatus);
    layout->addWidget(mStatusView);
    return mStatusBGView;
}

// Makes the sheets for importing, processing, region spotting and playback analysis as children of
// the window, and ties their Pause, Resume and Stop to methods of the controller. The actions
// capture the controller, so it must be there for as long as the sheets can be clicked.
void AudioConvertWindowController::buildSheets(QFWindow& window)
{
    // Audio-only imports show the same sheet: the video fields stay empty.
    mActiveImportProgressSheet = new AudioConvertAudioVideoImportProgressSheet(&window);
    mActiveImportProgressSheet->setPauseAction([this] { importPause(); });
    mActiveImportProgressSheet->setResumeAction([this] { importResume(); });
    mActiveImportProgressSheet->setStopAction([this] { importStop(); });
    mMediaAssetProcessorProgressWindow = new MediaAssetProcessorProgressWindow(&window);
    mMediaAssetProcessorProgressWindow->setPauseAction([this] { processPause(); });
    mMediaAssetProcessorProgressWindow->setResumeAction([this] { processResume(); });
    mMediaAssetProcessorProgressWindow->setStopAction([this] { processStop(); });
    mRegionSpotterProgressWindow = new RegionSpotterProgressWindow(&window);
    mRegionSpotterProgressWindow->setPauseAction([this] { spotRegionPause(); });
    mRegionSpotterProgressWindow->setResumeAction([this] { spotRegionResume(); });
    mRegionSpotterProgressWindow->setStopAction([this] { spotRegionStop(); });
    mMediaAssetPlayerAnalysisProgressWindow = new MediaAssetPlayerAnalysisProgressWindow(&window);
    mMediaAssetPlayerAnalysisProgressWindow->setPauseAction([this] { playbackAnalysisPause(); });
    mMediaAssetPlayerAnalysisProgressWindow->setResumeAction([this] { playbackAnalysisResume(); });
    mMediaAssetPlayerAnalysisProgressWindow->setStopAction([this] { playbackAnalysisStop(); });

    // mediaAssetsOutlineViewDidUpdate uses this controller without a null test, so it must exist
    // before the list reports its first change.
    mRegionSpotterUIController = std::make_unique<RegionSpotterUIController>(&window);
    mRegionSpotterUIController->setDelegate(this);
}

void AudioConvertWindowController::setupMediaAssetsOutlineView(const CDictionaryX& settings)
{
    // The translation comes after the choice of the source, so an older code is understood in the
    // preference as well as in the settings. A session that has just the older key with '   3'
    // sorts by 'Dura'.
    UInt32 sortType = sSortTypeFromStored(sFirstNonZero(settings, kSortPropertyKey, kOlderSortPropertyKey,
                                                        kSortTypePref));
    UInt32 sortOrder = sFirstNonZero(settings, kSortOrderKey, kOlderSortOrderKey, kSortOrderPref);
    mMediaAssetsOutlineView->setOptions(QFMediaAssetsOutlineView::kOptionTrackRows |
                                        QFMediaAssetsOutlineView::kOptionDraggable);
    mMediaAssetsOutlineView->setSortTypePref(kSortTypePref);
    mMediaAssetsOutlineView->setSortOrderPref(kSortOrderPref);
    mMediaAssetsOutlineView->setupWithMetadataItemViewInfos(getConvertColumnSettings(), mQFMetadataRegistry,
                                                           kDisplayedColumnsPref, sortType, sortOrder);

    CAudioConvertSession& session = getAudioConvertSession();
    const TPtrArray<CMediaAssetLibrary*>& libraries = session.getLibraries();
    CMediaAssetArray assets;
    for (UInt32 i = 0; i < libraries.getCount(); i++)
        assets.addFrom(libraries.getItemAt(i)->getAllMediaAssets());
    // One delivery, also when there is nothing yet: later imports are insertions into it.
    mMediaAssetsOutlineView->setMediaAssets(assets);
    // Records what the list shows from the start, so that handleImportedLibrary does not add these
    // assets again or count them as new.
    mKnownMediaAssets.insert(mMediaAssetsOutlineView->allMediaAssets().begin(),
                             mMediaAssetsOutlineView->allMediaAssets().end());

    // Each array adds to what the list holds, so either key restores the state.
    mMediaAssetsOutlineView->setMediaAssetsOpenedAsContainersArray(settings.getArray(kExpandedItemsKey));
    mMediaAssetsOutlineView->setMediaAssetsOpenedAsContainersArray(settings.getArray(kOlderExpandedItemsKey));
    mMediaAssetsOutlineView->setSelectedMediaInfosArray(settings.getArray(kSelectedKey));
    mMediaAssetsOutlineView->setSelectedMediaInfosArray(settings.getArray(kOlderSelectedKey));

    mMediaAssetsOutlineViewNormalContextualMenu = new QMenu(mMediaAssetsOutlineView);
    mMediaAssetsOutlineViewProContextualMenu = new QMenu(mMediaAssetsOutlineView);
    // A name serves three times: with "MenuItemTitle" added it is the key of the title, as in
    // "processMenuItemTitle", it becomes the item's object name, and performAction receives it. A
    // new entry needs a string in the table and support in performAction.
    for (const char* action : {"process", "removeAssetsFromSession", "revealInFinder", "openInWaveformEditor"}) {
        QAction* item = mMediaAssetsOutlineViewProContextualMenu->addAction(
                sQString(localizedString((std::string(action) + "MenuItemTitle").c_str())));
        item->setObjectName(QString::fromLatin1(action));
        // The window is being built: its menus are tied to the list, which goes with it.
        QObject::connect(item, &QAction::triggered, mMediaAssetsOutlineView,
                         [this, item] { performAction(item->objectName()); });
    }
    mMediaAssetsOutlineView->setContextualMenu(mMediaAssetsOutlineViewProContextualMenu);
    // Set after the assets and the selection are in place, because mediaAssetsOutlineViewDidUpdate
    // works on panes and on a region spotter controller that buildWindow creates after this
    // method.
    mMediaAssetsOutlineView->setListener(this);
    mMediaAssetsOutlineView->setFocus();
}

void AudioConvertWindowController::setupTabView(const CDictionaryX& settings)
{
    mMediaInfosParentView = sNamed(new QWidget(), kAssetInfoTab);
    mMediaAssetProcessSettingsParentView = sNamed(new QWidget(), kProcessTab);
    mTabView->addTab(mMediaInfosParentView, sQString(localizedString("assetInfoTabTitle")));
    mTabView->addTab(mMediaAssetProcessSettingsParentView, sQString(localizedString("processTabTitle")));
    mTabView->maximumY = mTabView->geometry().y();
    mTabView->minimumHeight = mTabView->geometry().height();
    // Selected before the signal is connected: a restored tab is not a change by the user and must
    // not mark the session as dirty.
    selectTabWithIdentifier(sTabIdentifierFromSettings(settings));
    QObject::connect(mTabView, &QTabWidget::currentChanged, mTabView, [this] { tabViewDidSelectTabViewItem(); });
}

// The three panes go through the same steps: set up, put into the parent view, given their saved
// view settings, and connected to the listener last, so that restoring a view is not reported to
// the controller as a change.
void AudioConvertWindowController::setupPanes(const CDictionaryX& settings)
{
    mMediaInfosViewController = std::make_unique<MediaInfosViewController>();
    mMediaInfosViewController->setupWithQFMetadataRegistry(mQFMetadataRegistry,
            mQFMetadataRegistry->getFamilies(CMetadataRegistry::kFamilyMaskFileFormatTags,
                                             CMetadataRegistry::kQueryFlagSortByName), 1);
    sEmbed(mMediaInfosViewController->getView(), mMediaInfosParentView);
    mMediaInfosViewController->setUISettings(settings.getDictionary(kMediaInfoViewSettingsKey));
    mMediaInfosViewController->setListener(this);

    mMediaAssetAudioWaveformViewController = MediaAssetAudioWaveformViewController::create();
    sEmbed(mMediaAssetAudioWaveformViewController->getView(), mMediaAssetAudioWaveformParentView);
    mMediaAssetAudioWaveformViewController->setUISettings(settings.getDictionary(kWaveformViewSettingsKey));
    mMediaAssetAudioWaveformViewController->setListener(this);

    mMediaAssetProcessSettingsViewController = std::make_unique<MediaAssetProcessSettingsViewController>();
    mMediaAssetProcessSettingsViewController->setup(&getAudioConvertSession().getProcessSettings(),
                                                    mQFMetadataRegistry, 1);
    sEmbed(mMediaAssetProcessSettingsViewController->getView(), mMediaAssetProcessSettingsParentView);
    mMediaAssetProcessSettingsViewController->setUISettings(settings.getDictionary(kProcessSettingsViewSettingsKey));
    mMediaAssetProcessSettingsViewController->setListener(this);
}

// The page's object name is the identifier. Anything but the information page, even no page at
// all, counts as the process tab, so the saved value is one of the two known names.
std::string AudioConvertWindowController::selectedTabIdentifier() const
{
    QWidget* page = mTabView->currentWidget();
    std::string identifier = (page != nullptr) ? page->objectName().toStdString() : std::string();
    return (identifier == kAssetInfoTab) ? kAssetInfoTab : kProcessTab;
}

// An identifier other than the process tab's selects the information tab.
void AudioConvertWindowController::selectTabWithIdentifier(const std::string& identifier)
{
    mTabView->setCurrentWidget((identifier == kProcessTab) ? mMediaAssetProcessSettingsParentView :
                                                             mMediaInfosParentView);
}

// Restores the bottom pane from its two preferences. With an opened height of 300 and a separator
// position of 0 the pane is first set to 300 and then collapsed. A NaN position is not equal to 0,
// so without a stored value the pane stays open.
void AudioConvertWindowController::finalizeSubviewSetup()
{
    Float32 openedHeight = CPreferences::getFloat32(kHSeparatorOpenedPosPref, CString());
    if (!std::isnan(openedHeight))
        mBottomSplitSubview->setDimension(openedHeight);
    if (CPreferences::getFloat32(kHSeparatorPosPref, CString()) == 0.0F)
        mBottomSplitSubview->collapse();
    // Set last, because splitViewDidAdjustSubviews writes the same preferences and could overwrite
    // them while they are being read back.
    mSplitView->setDelegate(this);
}

void AudioConvertWindowController::setPendingDividerClick(int clickCount, bool optionKey)
{
    mPendingDividerClickCount = clickCount;
    mPendingDividerOptionKey = optionKey;
}

bool AudioConvertWindowController::splitViewShouldHandleEventInDivider(SplitView& splitView, int dividerIndex)
{
    int clickCount = mPendingDividerClickCount;
    // Used up at once, so that a later question without a new press is not taken for a double
    // click.
    mPendingDividerClickCount = 0;
    return handleDividerClick(dividerIndex, clickCount, mPendingDividerOptionKey);
}

// Answers true when the split view should handle the press itself, as for a count other than 2,
// and false when the double click was used up here. On divider 0 it toggles the waveform pane, on
// divider 1 the tab pane; with Option the tab pane goes back to its first height instead.
bool AudioConvertWindowController::handleDividerClick(int dividerIndex, int clickCount, bool optionKey)
{
    if (clickCount != 2)
        return true;
    if (dividerIndex == 0) {
        togglePane(*mMiddleSplitSubview, kTopHSeparatorPosPref);
        return false;
    }
    if (dividerIndex != 1)
        return true;
    if (optionKey) {
        // Expanded before the height is set, as the pane may be collapsed. Both preferences get
        // the height, so the next launch opens the pane at it too.
        mBottomSplitSubview->expand(false);
        mBottomSplitSubview->setDimension(mBottomSplitSubviewInitialDimension);
        CPreferences::set(kHSeparatorPosPref, (Float32) mBottomSplitSubviewInitialDimension);
        CPreferences::set(kHSeparatorOpenedPosPref, (Float32) mBottomSplitSubviewInitialDimension);
    } else {
        togglePane(*mBottomSplitSubview, kHSeparatorPosPref);
    }
    return false;
}

// Stores the new state in the preference: the pane's height once it is open, 0 once it is
// collapsed. The height is read after expand, when the pane has its open size.
void AudioConvertWindowController::togglePane(QFSplitSubview& pane, const SFloat32Pref& pref)
{
    if (pane.isCollapsed()) {
        pane.expand(false);
        CPreferences::set(pref, (Float32) pane.getDimension());
    } else {
        pane.collapse();
        CPreferences::set(pref, 0.0F);
    }
}

// The opened height survives a collapse: going from 300 to collapsed stores 0 as the position and
// leaves 300 as the opened height, which finalizeSubviewSetup needs at the next launch.
void AudioConvertWindowController::splitViewDidAdjustSubviews(SplitView& splitView)
{
    Float32 height = mBottomSplitSubview->isCollapsed() ? 0.0F : (Float32) mBottomSplitSubview->getDimension();
    CPreferences::set(kHSeparatorPosPref, height);
    if (height > 0.0F)
        CPreferences::set(kHSeparatorOpenedPosPref, height);
}

void AudioConvertWindowController::splitViewWasResizedWithWindow(SplitView& splitView)
{
    splitView.adjustSubviews(mBottomSplitSubview);
}

void AudioConvertWindowController::tabViewDidSelectTabViewItem()
{
    // The selected tab is saved with the session's settings, so choosing another one counts as a
    // change.
    getSession().setDirty(true);
}

bool AudioConvertWindowController::saveAndReturnSuccess()
{
    // Assets of a running import may still wait for the next refresh. They go into the list first,
    // so that the state taken from the list covers them.
    flushImportedMediaAssets();
    CDictionaryX settings;
    SessionDocumentSettings::addTo(settings, {*mMediaAssetsOutlineView, *mMediaInfosViewController,
                                              *mMediaAssetAudioWaveformViewController,
                                              *mMediaAssetProcessSettingsViewController},
                                   CString(selectedTabIdentifier().c_str()));
    getSession().setSettings(settings);

    return getSession().writeToFile() == kNoError;
}

bool AudioConvertWindowController::needToSaveSession()
{
    // Unsaved changes alone are not enough: the preference for the save alert must be 1 as well.
    return getSession().isDirty() && (CPreferences::getUInt32(CAudioConvertSession::kDisplaySaveAlertPref,
                                                              CString()) == 1);
}

void AudioConvertWindowController::doClose()
{
    if (mMediaAssetsOutlineView != nullptr) {
        // Empties the waiting batch first; otherwise a later flush could put assets back into the
        // list that the next line clears.
        flushImportedMediaAssets();
        mMediaAssetsOutlineView->setMediaAssets(CMediaAssetArray());
    }
    // A refresh that is still scheduled would otherwise work on a window that is closing.
    mImportRefresh.cancel();
    mPendingImportSheetEvent.reset();
    SessionWindowController::doClose();
}

void AudioConvertWindowController::pauseActivity()
{
    if ((mPlaybackControlsUIHelper != nullptr) && mPlaybackControlsUIHelper->isActive())
        mPlaybackControlsUIHelper->pause();
}

// Like pauseActivity, it leaves inactive controls alone, so resuming does not start a playback
// that was not under way.
void AudioConvertWindowController::resumeActivity()
{
    if ((mPlaybackControlsUIHelper != nullptr) && mPlaybackControlsUIHelper->isActive())
        mPlaybackControlsUIHelper->play();
}

SError AudioConvertWindowController::handleEvent(const CEvent* event)
{
    // The window's own changes while it is built reach a window that does not exist yet: they show once it does.
    if (mIsBuildingWindow)
        return kNoError;
    // Without a window there are no views to update, so the base class alone deals with the event.
    if (!isWindowLoaded())
        return SessionWindowController::handleEvent(event);

    switch (event->getKind()) {
        case CAudioConvertSession::kAnalysisSettingChangedKind:
            mMediaAssetsOutlineView->viewport()->update();
            mPlaybackControlsUIHelper->updateUI();
            break;
        case 'AsUp': {
            // Waiting assets go into the list first, so that an update that concerns one of them
            // finds it there.
            flushImportedMediaAssets();
            auto* assets = static_cast<const CMediaAssetArray*>(event->getObjectParameter('MeAA'));
            // The update may concern assets that this session does not hold; it then ends here,
            // without marking the session as dirty.
            if ((assets == nullptr) || !getAudioConvertSession().containsAnyMediaAsset(*assets))
                break;
            getSession().setDirty(true);
            mMediaAssetsOutlineView->currentMediaAssetsUpdated();
            mMediaInfosViewController->currentMediaInfosUpdated();
            mMediaAssetAudioWaveformViewController->notifyMediaAssetsUpdated(*assets);
            break;
        }
        case CMediaAssetImporter::kStartedKind:
            // The count belongs to one import and starts again with the next.
            mImportingAssetsAddedCount = 0;
            beginImportSheet();
            break;
        case CMediaAssetImporter::kLibraryEndedKind:
        case CMediaAssetImporter::kExistingLibraryEndedKind:
            handleImportedLibrary(*event);
            break;
        case CMediaAssetImporter::kFileKind:
            updateImportSheet(*event);
            break;
        case CMediaAssetImporter::kFinishedKind:
            // The last batch may still be waiting for a refresh, so it is shown before the sheet
            // goes. updateStatus at the end then replaces the text about added assets with the
            // selection or the total.
            flushImportedMediaAssets();
            endImportSheet();
            mediaAssetsOutlineViewDidUpdate();
            updateUI();
            updateStatus();
            break;
        case 'MAA1':
            break;
        case 'MAA2': {
            auto* text = static_cast<const CString*>(event->getObjectParameter('StSt'));
            Float32 progress = 0.0F;
            event->getParameter('MAA1', 'sing', sizeof(progress), &progress);
            setStatusToText((text != nullptr) ? *text : CString(), progress);
            break;
        }
        case 'MAA4':
            updateStatus();
            break;
        case 'Pro1': {
            auto* text = static_cast<const CString*>(event->getObjectParameter('InSt'));
            mMediaAssetProcessorProgressWindow->resetUI();
            mMediaAssetProcessorProgressWindow->updateUIProgressMessage((text != nullptr) ? *text : CString());
            break;
        }
        case 'Pro3':
            mMediaAssetProcessorProgressWindow->updateUIFromEvent(*event);
            break;
        case 'Pro5':
            mMediaAssetProcessorProgressWindow->endSheet();
            updateUI();
            updateStatus();
            break;
        case 'RSp1': {
            auto* text = static_cast<const CString*>(event->getObjectParameter('InSt'));
            mRegionSpotterProgressWindow->resetUI();
            mRegionSpotterProgressWindow->updateUIPreparingMessage((text != nullptr) ? *text : CString());
            mRegionSpotterProgressWindow->beginSheet(&getWindow());
            break;
        }
        case 'RSp2':
            mRegionSpotterProgressWindow->updateUIFromEvent(*event);
            break;
        case 'RSp3':
            mRegionSpotterProgressWindow->endSheet();
            updateUI();
            updateStatus();
            break;
        default:
            // The base class handles the kinds not listed here and also decides the answer for
            // them.
            return SessionWindowController::handleEvent(event);
    }
    return kNoError;
}

// Batches the assets of a library that are new to this window. The set's insert reports true just
// the first time it sees an asset, so a library of 10 with 6 known ones adds 4 to the batch and to
// the count. A null library adds nothing, but the status text is refreshed all the same.
void AudioConvertWindowController::handleImportedLibrary(const CEvent& event)
{
    auto* library = static_cast<CMediaAssetCollection*>(event.getObjectParameter(CMediaAssetImporter::kLibraryParameter));
    UInt32 batched = 0;
    for (CMediaAsset* mediaAsset : (library != nullptr) ? library->getMediaAssets() : CMediaAssetArray()) {
        if (mKnownMediaAssets.insert(mediaAsset).second) {
            mPendingMediaAssets.add(mediaAsset);
            batched++;
        }
    }
    // The rows the import added: a library imported again adds only its new assets.
    mImportingAssetsAddedCount += batched;
    mIsAddedCountPending = true;
    getSession().setDirty(true);
    scheduleImportRefresh();
}

void AudioConvertWindowController::scheduleImportRefresh()
{
    // Outside an import (a library sent again) the change shows at the next pass.
    if (!getAudioConvertSession().isImporting())
        mImportRefresh.reset();
    mImportRefresh.schedule();
}

// Shows what has gathered since the last refresh and sets the wait before the next from the time
// this one took: 5 ms of work give a wait of 40 ms, while 20 ms would give 160 ms and are held to
// 100 ms.
void AudioConvertWindowController::refreshImportDisplay()
{
    auto start = std::chrono::steady_clock::now();
    flushImportedMediaAssets();
    // Passes a copy, because showImportSheetEvent resets the pending event before it reads its
    // argument; a reference to the pending event itself would be left dangling.
    if (mPendingImportSheetEvent != nullptr)
        showImportSheetEvent(CEvent(*mPendingImportSheetEvent));
    std::chrono::duration<double> cost = std::chrono::steady_clock::now() - start;
    mImportRefresh.setWait(std::min(kRefreshCostFactor * cost.count(), kLongestRefreshWait));
}

// Does nothing when nothing is pending, so once the window is built the save, close and update
// paths can call it without asking whether an import is running.
void AudioConvertWindowController::flushImportedMediaAssets()
{
    if (mPendingMediaAssets.getCount() > 0) {
        mMediaAssetsOutlineView->addMediaAssets(mPendingMediaAssets);
        // Emptied before the calls below, so that a flush reached through them does not add the
        // same assets twice.
        mPendingMediaAssets.removeAll();
        // Laid out now: left to the list's next paint, the layout asks for a second paint.
        mMediaAssetsOutlineView->doItemsLayout();
        mediaAssetsOutlineViewDidUpdate();
    }
    // Tested apart from the batch, since a library without new assets still asks for its status
    // text.
    if (mIsAddedCountPending)
        showImportingAssetsAddedCount();
}

// The singular text is for exactly 1; a count of 0 takes the format for several, as 2 and more do.
void AudioConvertWindowController::showImportingAssetsAddedCount()
{
    mIsAddedCountPending = false;
    if (mImportingAssetsAddedCount == 1)
        setStatusToText(localizedString("mediaAssetImporter1AssetAddedText"));
    else
        setStatusToText(LocalizedFormat::format(localizedString("mediaAssetImporterMultipleAssetsAddedFormat"),
                                                {CString(mImportingAssetsAddedCount)}));
}

// Hides the progress indicator, so that a plain text does not leave the bar of an earlier job
// standing.
void AudioConvertWindowController::setStatusToText(const CString& text)
{
    mStatus->setText(text.getCString().getBytes());
    mStatusView->setShowProgressIndicator(false);
}

// Sets the value before the indicator is shown, so that it does not come up with the value of an
// earlier job.
void AudioConvertWindowController::setStatusToText(const CString& text, Float32 progress)
{
    mStatus->setText(text.getCString().getBytes());
    mStatus->setProgress(progress);
    mStatusView->setShowProgressIndicator(true);
}

// A selection goes before the total: 3 selected assets out of 10 give the text for 3 selected
// ones, and with none selected the text is about the 10 in the session. Exactly 1 has a text of
// its own in both cases.
void AudioConvertWindowController::updateStatus()
{
    UInt32 selectedCount = mMediaAssetsOutlineView->selectedMediaAssets().getCount();
    if (selectedCount == 1) {
        setStatusToText(localizedString("status1AssetSelectedText"));
    } else if (selectedCount > 1) {
        setStatusToText(LocalizedFormat::format(localizedString("statusMultipleAssetsSelectedFormat"),
                                                {CString(selectedCount)}));
    } else {
        UInt32 count = getAudioConvertSession().getMediaAssets().getCount();
        setStatusToText((count == 1) ? localizedString("status1AssetText") :
                LocalizedFormat::format(localizedString("statusMultipleAssetsFormat"), {CString(count)}));
    }
}

// Passes the state of the list on to the panes. The media information and the waveform follow the
// selection, playback and region spotting follow the action assets, and the process settings get
// both. The buttons are not touched here; updateUI sets them.
void AudioConvertWindowController::mediaAssetsOutlineViewDidUpdate()
{
    CMediaAssetArray selected = mMediaAssetsOutlineView->selectedMediaAssets();
    CMediaAssetArray action = mMediaAssetsOutlineView->actionMediaAssets();
    mMediaInfosViewController->setMediaInfos(mMediaAssetsOutlineView->selectedMediaInfos());
    mMediaAssetAudioWaveformViewController->setMediaAssets(selected);
    mMediaAssetProcessSettingsViewController->setSelectedMediaAssets(selected, action);
    mPlaybackControlsUIHelper->setMediaAssets(action);
    mRegionSpotterUIController->setMediaAssets(action);
}

// One suitable asset in the selection is enough: it must be present and have a file, and the first
// audio track of its first file must not have the codec 'drms'. Assets that do not fit are passed
// over and do not rule out the others.
bool AudioConvertWindowController::isWaveformEditAvailable() const
{
    CMediaAssetArray selected = mMediaAssetsOutlineView->selectedMediaAssets();
    for (UInt32 i = 0; i < selected.getCount(); i++) {
        CMediaAsset* asset = selected.getItemAt(i);
        if ((asset->getAvailability() != CMediaAsset::kAvailabilityPresent) || (asset->getFileMediaInfoCount() == 0))
            continue;
        CFileMediaInfo* first = asset->getFileMediaInfoAtIndex(0);
        if ((first->getAudioTrackMediaInfoCount() > 0) &&
                (first->getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID() != 'drms'))
            return true;
    }
    return false;
}

// Playback needs action assets and neither an import nor processing under way. The waveform button
// depends on the selection alone, and the process button gets its four conditions together through
// JobButtonReasons. Call it again after a job ends, as the busy state is read just at the time of
// the call.
void AudioConvertWindowController::updateUI()
{
    CAudioConvertSession& session = getAudioConvertSession();
    bool isBusy = session.isProcessing() || session.isImporting();
    bool hasActionAssets = mMediaAssetsOutlineView->actionMediaAssetsCount() > 0;
    mWaveformEditButton->setEnabled(isWaveformEditAvailable());
    mPlaybackControlsUIHelper->setEnabled(!isBusy && hasActionAssets);
    JobButtonReasons::apply(*mProcessButton,
                            {isBusy, hasActionAssets, mPlaybackControlsUIHelper->isActive(),
                             session.getProcessSettings().hasUsableDestination()},
                            JobButtonReasons::EJob::kProcess);
}

void AudioConvertWindowController::beginImportSheet()
{
    // A new import shows its first file and rows at once.
    mImportRefresh.reset();
    // An event left over from an earlier import would show that import's last file in the new
    // sheet.
    mPendingImportSheetEvent.reset();
    // Reset before the sheet goes up, so that the texts of the last import are not seen.
    mActiveImportProgressSheet->resetUI();
    mActiveImportProgressSheet->beginSheet(&getWindow());
}

// Keeps a copy, since the refresh comes after this call has returned, and replaces an event that
// still waits. The files processed stay right when events are skipped, because the number is read
// from the latest event and not counted here.
void AudioConvertWindowController::updateImportSheet(const CEvent& event)
{
    // A file is read every few milliseconds: the sheet shows the latest one at the next refresh.
    mPendingImportSheetEvent = std::make_unique<CEvent>(event);
    scheduleImportRefresh();
}

// The argument must not be the pending event itself, as the first line destroys that one. An event
// without an asset takes the update that also clears the format fields.
void AudioConvertWindowController::showImportSheetEvent(const CEvent& event)
{
    mPendingImportSheetEvent.reset();
    auto* asset = static_cast<CMediaAsset*>(event.hasParameter(CMediaAssetImporter::kAssetParameter) ?
            event.getObjectParameter(CMediaAssetImporter::kAssetParameter) : nullptr);
    if (asset != nullptr)
        mActiveImportProgressSheet->updateUIFromMediaAsset(*asset, event);
    else
        mActiveImportProgressSheet->updateUIFromEvent(event);
}

void AudioConvertWindowController::importSheetDidPause()
{
    mActiveImportProgressSheet->importerDidPause();
}

void AudioConvertWindowController::importSheetDidResume()
{
    mActiveImportProgressSheet->importerDidResume();
}

void AudioConvertWindowController::endImportSheet()
{
    // Dropped, so that a refresh that is still scheduled does not fill a sheet that has ended.
    mPendingImportSheetEvent.reset();
    mActiveImportProgressSheet->endSheet();
}
