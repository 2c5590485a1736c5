/*
 * Builds the search window in code, restores its state from the session's settings, and links the
 * master list, asset list, waveform, tabs and playback controls to one search session. Work runs
 * in phases: the factory creates the controller, buildWindow makes the widgets, setUpFromSettings
 * fills them and then turns on events and actions, and finalizeSubviewSetup applies the stored
 * pane lengths. After that, pane messages and application events arrive here and are passed to the
 * other panes or mark the session dirty. Document state goes back through makeSettings, while pane
 * lengths are written to the preferences as they change. Several panes hold pointers into the
 * session's own settings, so the session has to outlive them.
 */
#include "Search/SearchWindowController.h"

#include "CArrayX.h"
#include "CDatabase.h"
#include "CEvent.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetCopier.h"
#include "CMediaAssetProcessor.h"
#include "CQFMetadataRegistry.h"
#include "CRegionSpotter.h"
#include "CSearchSession.h"
#include "ClickCounter.h"
#include "ColorView.h"
#include "COpenWithApplicationsRegistry.h"
#include "JobProgressEvents.h"
#include "KeyMap.h"
#include "LayoutViews.h"
#include "MediaAssetCopierProgressWindow.h"
#include "MediaAssetPlayerAnalysisProgressWindow.h"
#include "MediaAssetProcessorProgressWindow.h"
#include "MediaAssetsColumnSettings.h"
#include "QFImageButtons.h"
#include "QFMediaAssetsOutlineView.h"
#include "QFPlaybackSliderView.h"
#include "QFPlaybackVolumeView.h"
#include "QFSearchField.h"
#include "QFSearchMasterOutlineView.h"
#include "QFSplitView.h"
#include "QFWindow.h"
#include "RegionSpotterProgressWindow.h"
#include "RegionSpotterUIController.h"
#include "SessionDocumentSettings.h"
#include "SessionWindowControllerDelegate.h"
#include "Search/SearchWindowControllerDelegate.h"
#include "StatusView.h"
#include "StringsTable.h"
#include "WindowPlacement.h"

#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

const SFloat32Pref SearchWindowController::kWindowXPref("searchWindowX", NAN);
const SFloat32Pref SearchWindowController::kWindowYPref("searchWindowY", NAN);
const SFloat32Pref SearchWindowController::kWindowWidthPref("searchWindowWidth", 0.0F);
const SFloat32Pref SearchWindowController::kWindowHeightPref("searchWindowHeight", 0.0F);
const SFloat32Pref SearchWindowController::kHBarPosPref("searchWindowHBarPos", 0.0F);
// Height of the bottom pane, with 0 standing for collapsed. The NAN default compares unequal to 0,
// so with nothing stored finalizeSubviewSetup leaves the pane open.
const SFloat32Pref SearchWindowController::kVBarPosPref("searchWindowVBarPos", NAN);
// The last height above 0 of the bottom pane. It is kept apart from kVBarPosPref because that one
// drops to 0 on a collapse, and the pane needs a height to open to again. NAN means none stored,
// and the laid-out height then stays.
const SFloat32Pref SearchWindowController::kVBarOpenedPosPref("searchWindowVBarOpenedPos", NAN);
const SPref SearchWindowController::kDisplayedColumnsPref("searchDisplayedColumns");
// Sort type and order used when a document brings none of its own; see setUpAssetList. The list
// also receives both preferences.
const SUInt32Pref SearchWindowController::kSortTypePref("searchSortType", 0);
const SUInt32Pref SearchWindowController::kSortOrderPref("searchSortOrder", 1);
const SPref SearchWindowController::kLastCopyDestinationBookmarkDataPref("searchLastCopyDestinationBookmarkData");
const SPref SearchWindowController::kLastCopyDestinationPref("searchLastCopyDestination");

using namespace SessionDocumentSettings;

namespace {

// The session settings' keys of this window, beside the shared ones.
const CString kMasterListSettingsKey("masterListSettings");
const CString kSearchTextKey("searchText");
// Read from documents of older versions only.
const CString kOlderExpandedItemsKey("mediaFileBrowserExpandedItems");
const CString kTabDisplayed2Key("infoProcessingTabDisplayed2");
const CString kTabDisplayedKey("infoProcessingTabDisplayed");

// The nib's measures.
constexpr double kLeftPaneMinimum = 215.0;
// Together with the left minimum this sets the narrowest window: 215 + 555 + 20 = 790 pixels.
constexpr double kRightPaneMinimum = 555.0;
constexpr double kTopPaneMinimum = 176.0;
constexpr double kMiddlePaneMinimum = 50.0;
constexpr int kWindowWidth = 1100;
// Also the reference height in layOutWindow: what the real first height has above or below 820 is
// given to, or taken from, single panes.
constexpr int kWindowHeight = 820;
constexpr int kTopPaneHeight = 330;
constexpr int kMiddlePaneHeight = 110;
constexpr int kBottomPaneHeight = 310;
constexpr int kStatusHeight = 22;
constexpr double kStatusGray = 0.664;

// The media-info panes show the file-format tags and the external libraries.
constexpr UInt32 kMediaInfoFamiliesMask = 129;
// The processing settings pane of a search window.
constexpr UInt32 kProcessSettingsPaneOptions = 3;

// Values of the wrong type read as absent.
CString sSettingString(const CDictionaryX& settings, const CString& key)
{
    return (settings.getValueType(key) == CDictionaryImplementation::kValueTypeString) ?
            settings.getString(key, CString()) : CString();
}

// A missing number and a stored 0 both come back as 0, so this suits only settings for which 0
// means "not set", such as the sort type and order.
UInt32 sSettingUInt32(const CDictionaryX& settings, const CString& key)
{
    return (settings.getValueType(key) == CDictionaryImplementation::kValueTypeNumber) ?
            settings.getUInt32(key, 0) : 0;
}

CDictionaryX sSettingDictionary(const CDictionaryX& settings, const CString& key)
{
    return (settings.getValueType(key) == CDictionaryImplementation::kValueTypeDictionary) ?
            settings.getDictionary(key) : CDictionaryX();
}

CArrayX sSettingArray(const CDictionaryX& settings, const CString& key)
{
    return (settings.getValueType(key) == CDictionaryImplementation::kValueTypeArray) ? settings.getArray(key) :
                                                                                        CArrayX();
}

// Looks the key up in this window's strings table and converts the UTF-8 text for Qt.
QString sText(const char* key)
{
    return QString::fromStdString(StringsTable::get(SearchWindowController::kStringsTable).getString(std::string(key)));
}

QPushButton* sMakeButton(QWidget* parent, const char* name, const char* titleKey)
{
    auto* button = new QPushButton(sText(titleKey), parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// A pane whose contents follow a layout, at its first size.
QFSplitSubview* sMakePane(const char* name, int width, int height)
{
    auto* pane = new QFSplitSubview();
    pane->setObjectName(QString::fromLatin1(name));
    pane->resize(width, height);
    return pane;
}

// The layout installs itself on the parent, and a widget can have only one layout, so call this
// once for each parent. That holds for sFill too, which calls it.
QVBoxLayout* sColumnLayout(QWidget* parent, int margin)
{
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(4);
    return layout;
}

// An embedded controller's view filling its parent view.
void sFill(QWidget* parent, QWidget* view)
{
    // Adding the view to an installed layout makes it a child of the parent widget, so from here
    // on it is deleted together with that widget unless it is taken out first.
    auto* layout = sColumnLayout(parent, 0);
    layout->addWidget(view);
}

} // namespace

// What the window's widgets report that no Qt signal carries: drops of files on the window, and double clicks in
// the dividers of the stacked panes.
class SearchWindowController::CWindowEvents : public QObject {
public:
    // The QObject parent is the window, which therefore deletes this object. The controller
    // reference is not owning, and the controller's destructor removes the filter from both
    // watched widgets before it goes.
    CWindowEvents(SearchWindowController& controller, QObject* parent) : QObject(parent), mController(controller) {}

    // Returning true ends the event here, and false lets the watched widget handle it as usual.
    // Drags and drops are settled here completely, whereas a press goes on to the split view
    // unless a divider action used it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases. The
                // answer is worked out again for each move, as what is acceptable is decided per
                // event.
                auto* drag = static_cast<QDragMoveEvent*>(event);
                Qt::DropAction action = mController.dropOperationForDrag(*drag->mimeData(), drag->source());
                if (action == Qt::IgnoreAction) {
                    drag->ignore();
                } else {
                    drag->setDropAction(action);
                    drag->accept();
                }
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                // The question is asked again at the drop, so performDrop runs only for data that
                // is acceptable at that moment.
                if (mController.dropOperationForDrag(*drop->mimeData(), drop->source()) == Qt::IgnoreAction) {
                    drop->ignore();
                    return true;
                }
                // Reported as a copy whatever action was offered, since a source that is told
                // "move" may remove its originals. Acceptance then follows the result of
                // performDrop, so a failed drop is reported as refused.
                drop->setDropAction(Qt::CopyAction);
                drop->setAccepted(mController.performDrop(*drop->mimeData()));
                return true;
            }
            case QEvent::MouseButtonPress:
                // The comparison comes first, so presses delivered to the window itself are not
                // registered with the click counter and cannot add to a count in the split view.
                return (watched == mController.mHorizontalSplitView) && dividerPress(*static_cast<QMouseEvent*>(event));
            default:
                return false;
        }
    }

private:
    bool dividerPress(const QMouseEvent& event)
    {
        // Each press is registered before the button and the count are tested, so the counter also
        // sees presses of other buttons. Its time is in seconds: 1500 ms becomes 1.5.
        int count = mClicks.registerClick((double) QDateTime::currentMSecsSinceEpoch() / 1000.0, event.position().x(),
                                          event.position().y(), (int) event.button());
        if ((event.button() != Qt::LeftButton) || (count != 2))
            return false;
        std::vector<Host::SRect> dividers = mController.mHorizontalSplitView->getDividerRects();
        double thickness = mController.mHorizontalSplitView->getDividerThickness();
        // A divider covers the half-open range from mY to mY + thickness. With mY 330 and
        // thickness 8, y = 330 hits and y = 338 does not. The index found is the divider number
        // that horizontalSplitViewDividerDoubleClicked expects.
        for (size_t i = 0; i < dividers.size(); i++) {
            double y = event.position().y();
            if ((y >= dividers[i].mY) && (y < dividers[i].mY + thickness))
                return mController.horizontalSplitViewDividerDoubleClicked(
                        (int) i, (event.modifiers() & Qt::AltModifier) != 0);
        }
        return false;
    }

    SearchWindowController& mController;
    ClickCounter mClicks;
};

// Takes over the session pointer, which is wrapped in a unique_ptr at once, so the caller must not
// delete it. The error goes out through the optional pointer. On an error the controller is
// returned without having been set up, so a caller has to look at the error and not just at the
// returned pointer.
std::shared_ptr<SearchWindowController> SearchWindowController::searchWindowControllerWithWindowNibName(
        const char* nibName, CSearchSession* session, SError* outReadSessionFromFileError)
{
    SError error = kNoError;
    auto controller = SessionWindowController::create<SearchWindowController>(&error, QString::fromUtf8(nibName),
            std::unique_ptr<CSearchSession>(session));
    if (outReadSessionFromFileError != nullptr)
        *outReadSessionFromFileError = error;
    if (error == kNoError) {
        controller->getWindow();
        controller->setUpFromSettings();
    }
    return controller;
}

// Base and member share one session, and the base owns it. The base is initialised first and takes
// the pointer through get(); the member initialiser then calls release(), so the parameter gives
// up its claim. Without that release the session would be deleted twice.
SearchWindowController::SearchWindowController(const QString& nibName, std::unique_ptr<CSearchSession> session) :
        SessionWindowController(nibName, std::unique_ptr<CSession>(session.get()), kWindowXPref, kWindowYPref,
                                kWindowWidthPref, kWindowHeightPref),
        mSearchSession(session.release()), mStatus(Status::status())
{
}

SearchWindowController::~SearchWindowController()
{
    // Done before the check for a loaded window, so it covers a controller whose window was not
    // built, and no event arrives while the rest is being taken apart.
    CEvent::unregisterHandlerFromAllEvents(&getEventHandlerBridge());
    if (!isWindowLoaded())
        return;
    // The widgets go with the window after this: nothing of theirs may reach this controller any more.
    mSearchMasterOutlineView->setListener(nullptr);
    mMediaAssetsOutlineView->setListener(nullptr);
    mMediaAssetAudioWaveformViewController->setListener(nullptr);
    mMediaInfosViewController->setListener(nullptr);
    mMediaAssetCopierSettingsViewController->setListener(nullptr);
    mMediaAssetProcessSettingsViewController->setListener(nullptr);
    mRegionSpotterUIController->setDelegate(nullptr);
    mPlaybackControlsUIHelper->setListener(nullptr);
    // The helper was made with new and has no parent widget that would delete it, so the
    // controller gives it up itself, after its listener has been cleared.
    mPlaybackControlsUIHelper->release();
    // The procedure set in connectActions captures this controller; an empty one replaces it so
    // that the field cannot call a dead object.
    mSearchField->setSearchProc([](const QString&) {});
    getWindow().removeEventFilter(mWindowEvents);
    mHorizontalSplitView->removeEventFilter(mWindowEvents);
    mVerticalSplitView->setDelegate(nullptr);
    mHorizontalSplitView->setDelegate(nullptr);
    // The tab connection uses the tab view as its context object, so the end of the controller
    // does not break it. A currentChanged sent while the window is torn down would otherwise call
    // into the destroyed controller.
    QObject::disconnect(mTabView, nullptr, nullptr, nullptr);
}

// A delegate that also implements SessionWindowControllerDelegate is passed on to the base class.
// For one that does not, the base keeps the delegate it had.
void SearchWindowController::setDelegate(SearchWindowControllerDelegate* delegate)
{
    mSearchDelegate = delegate;
    if (auto* sessionDelegate = dynamic_cast<SessionWindowControllerDelegate*>(delegate))
        SessionWindowController::setDelegate(sessionDelegate);
}

// MARK: Construction

QFWindow* SearchWindowController::buildWindow()
{
    // Only creates widgets, and reads nothing from the session; contents and listeners follow in
    // setUpFromSettings. The layout comes first because the later steps hang their objects on the
    // finished window.
    auto* window = new QFWindow(nullptr, Qt::Window);
    layOutWindow(*window);
    makeContextualMenus(window);
    makeProgressWindows(*window);
    window->awakeFromNib();
    // Created here but installed as a filter at the end of setUpFromSettings, so no drop or
    // divider press is handled by a window that is only partly set up.
    mWindowEvents = new CWindowEvents(*this, window);
    return window;
}

void SearchWindowController::layOutWindow(QFWindow& window)
{
    // Laid out at its first size, taken from the main screen, so that the panes start at their own lengths.
    std::vector<QRect> areas = WindowPlacement::getAvailableAreas();
    // Stays at 1100 by 820 when no screen area is reported.
    QSize size(kWindowWidth, kWindowHeight);
    if (!areas.empty())
        size = WindowPlacement::getDefaultSize(size, areas.front(), WindowPlacement::getFrameMargins(window));
    window.resize(size);
    window.setMinimumSize((int) (kLeftPaneMinimum + kRightPaneMinimum) + 20, 480);
    auto* layout = sColumnLayout(&window, 0);
    layout->setSpacing(0);

    mVerticalSplitView = new QFSplitView(&window);
    mVerticalSplitView->setObjectName(QStringLiteral("verticalSplitView"));
    mVerticalSplitView->setHorizontal(false);
    mVerticalLeftSubview = sMakePane("verticalLeftSubview", (int) kLeftPaneMinimum, size.height() - kStatusHeight);
    auto* leftLayout = sColumnLayout(mVerticalLeftSubview, 0);
    mSearchMasterOutlineView = new QFSearchMasterOutlineView(mVerticalLeftSubview);
    mSearchMasterOutlineView->setObjectName(QStringLiteral("searchMasterOutlineView"));
    leftLayout->addWidget(mSearchMasterOutlineView, 1);
    auto* leftButtons = new QHBoxLayout();
    leftButtons->setContentsMargins(4, 0, 4, 4);
    mNewSetButton = new QFNewSetButton(mVerticalLeftSubview);
    mNewSetButton->setObjectName(QStringLiteral("newSetButton"));
    leftButtons->addWidget(mNewSetButton);
    leftButtons->addStretch(1);
    leftLayout->addLayout(leftButtons);

    // At the full size this is 1100 - 215 - 8 = 877 wide and 820 - 22 = 798 high. The three
    // stacked panes start with the same width.
    mVerticalRightSubview = sMakePane("verticalRightSubview", size.width() - (int) kLeftPaneMinimum - 8,
                                      size.height() - kStatusHeight);
    mHorizontalSplitView = new QFSplitView(mVerticalRightSubview);
    mHorizontalSplitView->setObjectName(QStringLiteral("horizontalSplitView"));
    mHorizontalSplitView->setHorizontal(true);
    sFill(mVerticalRightSubview, mHorizontalSplitView);
    int rightWidth = mVerticalRightSubview->width();
    // Room beyond the smallest first size goes to the tabs, whose settings pages are the tallest; a short screen
    // takes it from the list.
    int extraHeight = size.height() - kWindowHeight;
    // At most one of the two adjustments is non-zero. A height of 1000 gives extraHeight 180, so
    // the top stays at 330 and the bottom starts at 490. A height of 700 gives -120, so the top
    // starts at 210 and the bottom stays at 310. The middle pane starts at 110 in both cases.
    mHorizontalTopSplitSubview = sMakePane("horizontalTopSplitSubview", rightWidth,
                                           kTopPaneHeight + std::min(extraHeight, 0));
    sFill(mHorizontalTopSplitSubview, makeTopPane());
    mHorizontalMiddleSplitSubview = sMakePane("horizontalMiddleSplitSubview", rightWidth, kMiddlePaneHeight);
    mMediaAssetAudioWaveformParentView = new QWidget(mHorizontalMiddleSplitSubview);
    mMediaAssetAudioWaveformParentView->setObjectName(QStringLiteral("mediaAssetAudioWaveformParentView"));
    sFill(mHorizontalMiddleSplitSubview, mMediaAssetAudioWaveformParentView);
    mHorizontalBottomSplitSubview = sMakePane("horizontalBottomSplitSubview", rightWidth,
                                              kBottomPaneHeight + std::max(extraHeight, 0));
    sFill(mHorizontalBottomSplitSubview, makeBottomPane());
    // The order of adding fixes the divider numbers: 0 between top and middle, 1 between middle
    // and bottom. horizontalSplitViewDividerDoubleClicked depends on it.
    for (QFSplitSubview* pane : {mHorizontalTopSplitSubview, mHorizontalMiddleSplitSubview,
                                 mHorizontalBottomSplitSubview})
        mHorizontalSplitView->addSubview(pane);
    mVerticalSplitView->addSubview(mVerticalLeftSubview);
    mVerticalSplitView->addSubview(mVerticalRightSubview);
    layout->addWidget(mVerticalSplitView, 1);

    mStatusBGView = new ColorView(&window);
    mStatusBGView->setObjectName(QStringLiteral("statusBGView"));
    mStatusBGView->setFixedHeight(kStatusHeight);
    mStatusView = new StatusView(mStatusBGView);
    mStatusView->setObjectName(QStringLiteral("statusView"));
    mStatusView->buildView();
    mStatusView->awakeFromNib();
    auto* statusLayout = new QHBoxLayout(mStatusBGView);
    statusLayout->setContentsMargins(8, 0, 8, 0);
    statusLayout->addWidget(mStatusView);
    layout->addWidget(mStatusBGView);
}

// The returned view has no parent yet; layOutWindow gives it one through sFill. Buttons are only
// created here, and their clicks are connected later in connectActions.
QWidget* SearchWindowController::makeTopPane()
{
    auto* view = new QWidget();
    auto* layout = sColumnLayout(view, 4);
    auto* searchRow = new QHBoxLayout();
    mSearchField = new QFSearchField(view);
    mSearchField->setObjectName(QStringLiteral("searchField"));
    mSearchInDisplayedAssetsButton = sMakeButton(view, "searchInDisplayedAssetsButton",
                                                 "searchInDisplayedAssetsButtonTitle");
    searchRow->addWidget(mSearchField, 1);
    searchRow->addWidget(mSearchInDisplayedAssetsButton);
    layout->addLayout(searchRow);
    mMediaAssetsOutlineView = new QFMediaAssetsOutlineView(view);
    mMediaAssetsOutlineView->setObjectName(QStringLiteral("mediaAssetsOutlineView"));
    layout->addWidget(mMediaAssetsOutlineView, 1);

    auto* buttonRow = new QHBoxLayout();
    // Both bin buttons are of the same class. Which one adds and which one removes is set in
    // setUpFromSettings with setIsAddingToBin.
    mAddToCurrentBinButton = new QFBinToggleButton(view);
    mAddToCurrentBinButton->setObjectName(QStringLiteral("addToCurrentBinButton"));
    mRemoveFromCurrentBinButton = new QFBinToggleButton(view);
    mRemoveFromCurrentBinButton->setObjectName(QStringLiteral("removeFromCurrentBinButton"));
    mWaveformEditButton = new QFWaveformEditButton(view);
    mWaveformEditButton->setObjectName(QStringLiteral("waveformEditButton"));
    for (QWidget* button : std::initializer_list<QWidget*>{mAddToCurrentBinButton, mRemoveFromCurrentBinButton,
                                                          mWaveformEditButton})
        buttonRow->addWidget(button);
    buttonRow->addSpacing(12);

    mTransportView = new QWidget(view);
    mTransportView->setObjectName(QStringLiteral("transportView"));
    auto* transport = new QHBoxLayout(mTransportView);
    transport->setContentsMargins(0, 0, 0, 0);
    mPlaybackControlsUIHelper = new PlaybackControlsUIHelper();
    auto* rew = new QFRewButton(mTransportView);
    auto* playPause = new QFPlayPauseButton(mTransportView);
    auto* fwd = new QFFwdButton(mTransportView);
    auto* loop = new QFLoopButton(mTransportView);
    auto* slider = new QFPlaybackSliderView(mTransportView);
    auto* volume = new QFPlaybackVolumeView(mTransportView);
    loop->setLoopState(QFLoopButton::kOff);
    const char* names[] = {"rewButton", "playPauseButton", "fwdButton", "loopButton", "playbackSliderView",
                           "playbackVolumeView"};
    QWidget* widgets[] = {rew, playPause, fwd, loop, slider, volume};
    // Names and widgets are paired by index, so the two arrays must keep the same order and
    // length. Only the slider has a stretch factor, so it takes the spare width of the row.
    for (size_t i = 0; i < std::size(widgets); i++) {
        widgets[i]->setObjectName(QString::fromLatin1(names[i]));
        transport->addWidget(widgets[i], (widgets[i] == slider) ? 1 : 0);
    }
    mPlaybackControlsUIHelper->setRewButton(rew);
    mPlaybackControlsUIHelper->setPlayPauseButton(playPause);
    mPlaybackControlsUIHelper->setFwdButton(fwd);
    mPlaybackControlsUIHelper->setLoopButton(loop);
    mPlaybackControlsUIHelper->setPlaybackSliderView(slider);
    mPlaybackControlsUIHelper->setPlaybackVolumeView(volume);
    buttonRow->addWidget(mTransportView, 1);
    layout->addLayout(buttonRow);
    return view;
}

QWidget* SearchWindowController::makeBottomPane()
{
    auto* view = new QWidget();
    auto* layout = sColumnLayout(view, 4);
    mTabView = new QFTabView(view);
    mTabView->setObjectName(QStringLiteral("tabView"));
    // mParentView points at the variable to fill, so the loop below can store each new view
    // straight into its member. The pane controllers' views are put into these parent views later
    // by setUpPanes.
    struct STab {
        const char* mIdentifier;
        const char* mTitleKey;
        QWidget** mParentView;
    };
    // A local is enough for this tab, since setUpTabView removes the page before it can be used.
    QWidget* videoPreviewView = nullptr;
    const STab tabs[] = {{kTabAssetInfo, "assetInfoTabTitle", &mMediaInfosParentView},
                         {kTabVideoPreview, "videoPreviewTabTitle", &videoPreviewView},
                         {kTabCopy, "copyTabTitle", &mMediaAssetCopierSettingsParentView},
                         {kTabProcess, "processTabTitle", &mMediaAssetProcessSettingsParentView}};
    for (const STab& tab : tabs) {
        auto* page = new QWidget();
        // The identifier becomes the page's object name, and the rest of the class finds tabs by
        // that name. Positions would not do, because removing the video preview page shifts the
        // ones after it.
        page->setObjectName(QString::fromLatin1(tab.mIdentifier));
        *tab.mParentView = new QWidget(page);
        (*tab.mParentView)->setObjectName(QString::fromLatin1(tab.mIdentifier) + QStringLiteral("ParentView"));
        sFill(page, *tab.mParentView);
        mTabView->addTab(page, sText(tab.mTitleKey));
    }
    layout->addWidget(mTabView, 1);
    auto* buttonRow = new QHBoxLayout();
    buttonRow->addStretch(1);
    mCopyButton = sMakeButton(view, "copyButton", "copyButtonTitle");
    mProcessButton = sMakeButton(view, "processButton", "processButtonTitle");
    buttonRow->addWidget(mCopyButton);
    buttonRow->addWidget(mProcessButton);
    layout->addLayout(buttonRow);
    return view;
}

void SearchWindowController::makeContextualMenus(QWidget* parent)
{
    // The normal menu holds the file commands; the pro menu adds renaming, removing and the CSV export.
    struct SItem {
        const char* mAction;
        const char* mTitleKey;
    };
    const SItem normalItems[] = {{"revealInFinder", "revealMediaAssetInFinder"}};
    const SItem proItems[] = {{"revealInFinder", "revealMediaAssetInFinder"},
                              {"renameAsset", "renameAssetMenuItemTitle"},
                              {"removeAsset", "removeAssetMenuItemTitle"},
                              {"exportAssetListAsCSV", "exportAssetListAsCSVMenuItemTitle"}};
    // openWith is a reference to the member pointer, so the submenu created inside is stored in
    // the right member for each of the two menus.
    auto makeMenu = [this, parent](const char* name, const SItem* items, size_t count, QMenu*& openWith) {
        auto* menu = new QMenu(parent);
        menu->setObjectName(QString::fromLatin1(name));
        for (size_t i = 0; i < count; i++) {
            QAction* action = menu->addAction(sText(items[i].mTitleKey));
            // The object name is also the command: the click handler passes it to performAction.
            // The handler keeps its own copy of the string because it runs long after this loop
            // has ended.
            action->setObjectName(QString::fromLatin1(items[i].mAction));
            QString actionName = action->objectName();
            QObject::connect(action, &QAction::triggered, menu, [this, actionName] { performAction(actionName); });
        }
        openWith = menu->addMenu(sText("openWithMenuTitle"));
        openWith->setObjectName(QString::fromLatin1(name) + QStringLiteral("OpenWithMenu"));
        // The enabled states are worked out afresh each time the menu opens, since they can change
        // between openings. The submenu's entry is skipped: the name below "Open With" was given
        // to the QMenu and not to its action, whose object name is empty.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] {
            for (QAction* action : menu->actions())
                if (!action->objectName().isEmpty())
                    action->setEnabled(validateMenuItem(*action));
        });
        return menu;
    };
    mNormalContextualMenu = makeMenu("normalContextualMenu", normalItems, std::size(normalItems), mNormalOpenWithMenu);
    mProContextualMenu = makeMenu("proContextualMenu", proItems, std::size(proItems), mProOpenWithMenu);
}

void SearchWindowController::makeProgressWindows(QFWindow& window)
{
    // As children of the window, the four progress windows are deleted with it. Their pause,
    // resume and stop buttons lead to this controller's matching methods for that job.
    mPlayerAnalysisProgressWindow = new MediaAssetPlayerAnalysisProgressWindow(&window);
    mCopierProgressWindow = new MediaAssetCopierProgressWindow(&window);
    mProcessorProgressWindow = new MediaAssetProcessorProgressWindow(&window);
    mRegionSpotterProgressWindow = new RegionSpotterProgressWindow(&window);
    mPlayerAnalysisProgressWindow->setPauseAction([this] { playbackAnalysisPause(); });
    mPlayerAnalysisProgressWindow->setResumeAction([this] { playbackAnalysisResume(); });
    mPlayerAnalysisProgressWindow->setStopAction([this] { playbackAnalysisStop(); });
    mCopierProgressWindow->setPauseAction([this] { copyPause(); });
    mCopierProgressWindow->setResumeAction([this] { copyResume(); });
    mCopierProgressWindow->setStopAction([this] { copyStop(); });
    mProcessorProgressWindow->setPauseAction([this] { processPause(); });
    mProcessorProgressWindow->setResumeAction([this] { processResume(); });
    mProcessorProgressWindow->setStopAction([this] { processStop(); });
    mRegionSpotterProgressWindow->setPauseAction([this] { spotRegionPause(); });
    mRegionSpotterProgressWindow->setResumeAction([this] { spotRegionResume(); });
    mRegionSpotterProgressWindow->setStopAction([this] { spotRegionStop(); });
}

void SearchWindowController::setUpFromSettings()
{
    // The order matters. Widgets are filled first, the dirty flag is cleared next, and events,
    // drops and actions are turned on last. Turned on earlier, restoring a document could look
    // like user input and leave it marked as changed.
    QFWindow& window = getWindow();
    CDictionaryX settings = getSession().getSettings();

    mVerticalLeftSubview->setMinDimension(kLeftPaneMinimum, 0.0);
    mVerticalRightSubview->setMinDimension(kRightPaneMinimum, 0.0);
    mSearchMasterOutlineView->setListener(this);
    mSearchMasterOutlineView->setupWithSearchSession(mSearchSession, sSettingDictionary(settings,
                                                                                        kMasterListSettingsKey));

    mHorizontalTopSplitSubview->setMinDimension(kTopPaneMinimum, 0.0);
    mHorizontalMiddleSplitSubview->setMinDimension(kMiddlePaneMinimum, 0.0);
    // Middle and bottom are made collapsible because the divider handler closes both, and
    // finalizeSubviewSetup can close the bottom one.
    mHorizontalMiddleSplitSubview->setCanCollapse(true);
    mHorizontalBottomSplitSubview->setCanCollapse(true);

    mSearchField->setMenuTitles({sText("searchFieldClearText"), sText("searchFieldRecentSearchesText"),
                                 sText("recentsMenuItemTitle")});
    // The search procedure is not set until connectActions, so putting the old text back cannot
    // start a search.
    mSearchField->setText(QString::fromUtf8(sSettingString(settings, kSearchTextKey).getCString().getBytes()));

    setUpAssetList(settings);
    mAddToCurrentBinButton->setIsAddingToBin(true);
    mRemoveFromCurrentBinButton->setIsAddingToBin(false);

    mMediaAssetAudioWaveformViewController = MediaAssetAudioWaveformViewController::create();
    mMediaAssetAudioWaveformViewController->setListener(this);
    sFill(mMediaAssetAudioWaveformParentView, mMediaAssetAudioWaveformViewController->getView());
    mMediaAssetAudioWaveformViewController->setUISettings(sSettingDictionary(settings, kWaveformViewSettingsKey));

    setUpTabView(settings);
    setUpPanes(settings);

    mStatusBGView->setColor(SDrawColor{kStatusGray, kStatusGray, kStatusGray, 1.0});
    mStatusView->setStatus(mStatus);

    // This is the address of the session's own process settings, the same object that setUpPanes
    // gives to the settings pane. An edit there changes what the helper reads, but the helper
    // still has to be told of it; see mediaAssetProcessSettingsViewControllerItemChanged.
    mPlaybackControlsUIHelper->setMediaAssetProcessSettings(&mSearchSession->getProcessSettings());
    mPlaybackControlsUIHelper->setListener(this);
    mPlaybackControlsUIHelper->awakeFromNib();
    window.addKeyboardInputHandler(mPlaybackControlsUIHelper);
    // handleEvent treats a null pointer here as a sign that set-up has not come this far, and
    // declines events until it is filled.
    mRegionSpotterUIController = std::make_unique<RegionSpotterUIController>(&window);
    mRegionSpotterUIController->setDelegate(this);

    reloadOpenWithApplicationMenu();
    layOutSplitViewsNow();
    // Read straight after the forced layout, because an unlaid pane has no meaningful height yet.
    // An Option double click on divider 1 goes back to this value.
    mHorizontalBottomSplitSubviewInitialDimension = mHorizontalBottomSplitSubview->getDimension();
    mSearchMasterOutlineView->setFocus();
    window.addKeyboardInputHandler(this);

    // Filling the panes may have marked the session as changed; opening a document alone must not.
    getSession().setDirty(false);
    updateUI();
    updateStatus();

    // Class and kind are packed into one 64-bit number, with the class in the upper 32 bits and
    // the kind in the lower, and handleEvent takes them apart the same way. The job kinds of the
    // copier, processor and region spotter that handleEvent also knows are not part of this
    // registration.
    const OSType kinds[] = {CMediaAssetArray::kAssetsUpdatedKind, CDatabase::kAssetsRemovedKind,
                            COpenWithApplicationsRegistry::kAddedEventKind, CSearchSession::kSearchSettingsChangedKind};
    UInt64 classAndKinds[std::size(kinds)];
    for (size_t i = 0; i < std::size(kinds); i++)
        classAndKinds[i] = ((UInt64) CEvent::kClassCustom << 32) | kinds[i];
    CEvent::registerHandler(classAndKinds, (UInt32) std::size(kinds), &getEventHandlerBridge());

    window.setAcceptDrops(true);
    window.installEventFilter(mWindowEvents);
    mHorizontalSplitView->installEventFilter(mWindowEvents);
    connectActions();
}

void SearchWindowController::setUpAssetList(const CDictionaryX& settings)
{
    QFMediaAssetsOutlineView& list = *mMediaAssetsOutlineView;
    // The document's value wins, and a 0 falls back to the preference. With neither stored, the
    // sort type ends as 0 and the order as 1. The two fall back independently, so a document may
    // supply just one of them.
    UInt32 sortType = sSettingUInt32(settings, kSortPropertyKey);
    if (sortType == 0)
        sortType = CPreferences::getUInt32(kSortTypePref, CString());
    UInt32 sortOrder = sSettingUInt32(settings, kSortOrderKey);
    if (sortOrder == 0)
        sortOrder = CPreferences::getUInt32(kSortOrderPref, CString());
    list.setOptions(kAssetListOptions);
    list.setSortTypePref(kSortTypePref);
    list.setSortOrderPref(kSortOrderPref);
    list.setListener(this);
    list.setupWithMetadataItemViewInfos(getSearchColumnSettings(), CDatabase::getMetadataRegistry(),
                                        kDisplayedColumnsPref, sortType, sortOrder);
    list.setMediaAssetsOpenedAsContainersArray(sSettingArray(settings, kExpandedItemsKey));
    list.setMediaAssetsOpenedAsContainersArray(sSettingArray(settings, kOlderExpandedItemsKey));
    list.setSelectedMediaInfosArray(sSettingArray(settings, kSelectedKey));
    list.setContextualMenu(mProContextualMenu);
    list.setFocus();
}

// Tries three settings in turn: the text identifier, then the index under kTabDisplayed2Key, then
// the one under kTabDisplayedKey; with none of them it picks the media infos. The result is one of
// the class's constants and not a pointer into the settings, so it stays valid after they are
// gone.
const char* SearchWindowController::sTabToSelect(const CDictionaryX& settings)
{
    if (settings.getValueType(kTabSelectedKey) == CDictionaryImplementation::kValueTypeString) {
        CString identifier = settings.getString(kTabSelectedKey, CString());
        // The video preview tab is gone: its documents open on the media infos.
        if ((identifier == CString(kTabAssetInfo)) || (identifier == CString(kTabVideoPreview)))
            return kTabAssetInfo;
        // An identifier that is not recognised lands on the process tab, the same fallback as in
        // selectedTabIdentifier.
        return (identifier == CString(kTabCopy)) ? kTabCopy : kTabProcess;
    }
    if (settings.getValueType(kTabDisplayed2Key) == CDictionaryImplementation::kValueTypeNumber) {
        // The two indexes number the tabs differently and cannot share one mapping. Here 2 is copy
        // and 3 is process, so a 4 opens the media infos, while under the other key 4 means copy
        // and both 3 and 5 mean process.
        UInt32 index = settings.getUInt32(kTabDisplayed2Key, 0);
        return (index == 3) ? kTabProcess : ((index == 2) ? kTabCopy : kTabAssetInfo);
    }
    if (settings.getValueType(kTabDisplayedKey) == CDictionaryImplementation::kValueTypeNumber) {
        UInt32 index = settings.getUInt32(kTabDisplayedKey, 0);
        if ((index == 3) || (index == 5))
            return kTabProcess;
        return (index == 4) ? kTabCopy : kTabAssetInfo;
    }
    return kTabAssetInfo;
}

void SearchWindowController::setUpTabView(const CDictionaryX& settings)
{
    QRect frame = mTabView->geometry();
    mTabView->maximumY = frame.y();
    mTabView->minimumHeight = frame.height();
    for (int index = 0; index < mTabView->count(); index++) {
        if (mTabView->widget(index)->objectName() == QLatin1String(kTabVideoPreview)) {
            // QTabWidget::removeTab takes the page out without deleting it, so it is deleted here
            // along with its child view. The loop stops at once because the count and the later
            // indexes have just changed.
            QWidget* page = mTabView->widget(index);
            mTabView->removeTab(index);
            delete page;
            break;
        }
    }
    // Runs before connectActions connects currentChanged, so the restored selection does not reach
    // tabViewDidSelectTabViewItem and mark the session dirty.
    selectTab(sTabToSelect(settings));
}

// An identifier without a matching page leaves the current tab as it is.
void SearchWindowController::selectTab(const char* identifier)
{
    for (int index = 0; index < mTabView->count(); index++)
        if (mTabView->widget(index)->objectName() == QLatin1String(identifier))
            mTabView->setCurrentIndex(index);
}

// Compares against the class's constants and returns the matching one, since a pointer into the
// temporary string would not survive the return. With no current page the name is empty and the
// process tab is reported.
const char* SearchWindowController::selectedTabIdentifier() const
{
    QWidget* page = mTabView->currentWidget();
    QString identifier = (page != nullptr) ? page->objectName() : QString();
    for (const char* known : {kTabAssetInfo, kTabVideoPreview, kTabCopy})
        if (identifier == QLatin1String(known))
            return known;
    return kTabProcess;
}

void SearchWindowController::setUpPanes(const CDictionaryX& settings)
{
    CQFMetadataRegistry* registry = CDatabase::getMetadataRegistry();
    mMediaInfosViewController = std::make_unique<MediaInfosViewController>();
    mMediaInfosViewController->setListener(this);
    // The mask 129 is 128 + 1, so two family bits are set; the families come back sorted by name.
    mMediaInfosViewController->setupWithQFMetadataRegistry(
            registry, registry->getFamilies(kMediaInfoFamiliesMask, CMetadataRegistry::kQueryFlagSortByName), 0);
    sFill(mMediaInfosParentView, mMediaInfosViewController->getView());
    mMediaInfosViewController->setUISettings(sSettingDictionary(settings, kMediaInfoViewSettingsKey));

    mMediaAssetCopierSettingsViewController = std::make_unique<MediaAssetCopierSettingsViewController>();
    mMediaAssetCopierSettingsViewController->setListener(this);
    // The pane works on the session's own copy settings through this pointer. That is why its
    // change message only has to mark the session dirty, with nothing to copy back.
    mMediaAssetCopierSettingsViewController->setup(&mSearchSession->getCopySettings(),
                                                   kLastCopyDestinationBookmarkDataPref, kLastCopyDestinationPref);
    sFill(mMediaAssetCopierSettingsParentView, mMediaAssetCopierSettingsViewController->getView());

    mMediaAssetProcessSettingsViewController = std::make_unique<MediaAssetProcessSettingsViewController>();
    mMediaAssetProcessSettingsViewController->setListener(this);
    mMediaAssetProcessSettingsViewController->setup(&mSearchSession->getProcessSettings(), registry,
                                                    kProcessSettingsPaneOptions);
    sFill(mMediaAssetProcessSettingsParentView, mMediaAssetProcessSettingsViewController->getView());
    // The view state is restored once the pane has been set up and its view is in place. The media
    // infos pane follows the same order.
    mMediaAssetProcessSettingsViewController->setUISettings(sSettingDictionary(settings,
                                                                               kProcessSettingsViewSettingsKey));
}

// Comes last in the set-up, so no click, search or tab change is acted on before the panes exist.
// Each connection has its own sender as context and captures this controller by pointer, so the
// handlers are only valid while the controller lives.
void SearchWindowController::connectActions()
{
    mSearchField->setSearchProc([this](const QString&) { newSearch(); });
    QObject::connect(mSearchInDisplayedAssetsButton, &QPushButton::clicked, mSearchInDisplayedAssetsButton,
                     [this] { searchInDisplayedAssets(); });
    QObject::connect(mAddToCurrentBinButton, &QAbstractButton::clicked, mAddToCurrentBinButton,
                     [this] { addMediaAssetsToCurrentBin(); });
    QObject::connect(mRemoveFromCurrentBinButton, &QAbstractButton::clicked, mRemoveFromCurrentBinButton,
                     [this] { removeMediaAssetsFromCurrentBin(); });
    QObject::connect(mNewSetButton, &QAbstractButton::clicked, mNewSetButton, [this] { addMediaAssetsToNewSet(); });
    QObject::connect(mWaveformEditButton, &QAbstractButton::clicked, mWaveformEditButton,
                     [this] { openMediaAssetsInWaveformEditor(); });
    QObject::connect(mCopyButton, &QPushButton::clicked, mCopyButton, [this] { copy(); });
    QObject::connect(mProcessButton, &QPushButton::clicked, mProcessButton, [this] { process(); });
    QObject::connect(mTabView, &QTabWidget::currentChanged, mTabView, [this] { tabViewDidSelectTabViewItem(); });
}

// MARK: Saving, pausing and the split views

CDictionaryX SearchWindowController::makeSettings() const
{
    // The counterpart of setUpFromSettings: a key written here has to be read there. The copy
    // settings pane is not in the list because it has no view state of its own to restore. The tab
    // is stored as its text identifier, the form that sTabToSelect looks for first.
    CDictionaryX settings;
    settings.setDictionary(kMasterListSettingsKey, mSearchMasterOutlineView->uiSettings());
    settings.setString(kSearchTextKey, CString(mSearchField->text().toUtf8().constData()));
    SessionDocumentSettings::addTo(settings, {*mMediaAssetsOutlineView, *mMediaInfosViewController,
                                              *mMediaAssetAudioWaveformViewController,
                                              *mMediaAssetProcessSettingsViewController},
                                   CString(selectedTabIdentifier()));
    return settings;
}

bool SearchWindowController::saveAndReturnSuccess()
{
    // The widgets' state has to be collected into the session first, because writeToFile writes
    // the session and knows nothing of the window. If writing fails, the session keeps the new
    // settings.
    getSession().setSettings(makeSettings());
    return getSession().writeToFile() == kNoError;
}

void SearchWindowController::layOutSplitViewsNow()
{
    // A window not yet shown lays itself out only when it shows: the split views need their lengths now.
    getWindow().layout()->activate();
    // Works from the outside in: the outer split view sets the right pane's size, that pane's
    // layout passes it to the inner split view, and only then can the inner one divide its height.
    // In another order the stacked panes would be measured against an old height.
    mVerticalSplitView->adjustSubviews();
    mVerticalRightSubview->layout()->activate();
    mHorizontalSplitView->adjustSubviews();
}

void SearchWindowController::finalizeSubviewSetup()
{
    // At the restored frame, before the stored lengths apply.
    layOutSplitViewsNow();
    Float32 hBarPos = CPreferences::getFloat32(kHBarPosPref, CString());
    if (!std::isnan(hBarPos))
        mVerticalLeftSubview->setDimension(hBarPos);
    // Set after the stored width is applied, because splitViewDidAdjustSubviews writes the
    // preference and would otherwise overwrite it during the restore. The stacked split view gets
    // its delegate last for the same reason.
    mVerticalSplitView->setDelegate(this);
    Float32 openedPos = CPreferences::getFloat32(kVBarOpenedPosPref, CString());
    if (!std::isnan(openedPos))
        mHorizontalBottomSplitSubview->setDimension(openedPos);
    // The collapse follows the setting of the opened height, so a pane stored as closed still has
    // a height to open to. With 310 and 0 stored, it is first made 310 high and then collapsed.
    if (CPreferences::getFloat32(kVBarPosPref, CString()) == 0.0F)
        mHorizontalBottomSplitSubview->collapse();
    mHorizontalSplitView->setDelegate(this);
}

void SearchWindowController::splitViewDidAdjustSubviews(SplitView& splitView)
{
    if (&splitView == mHorizontalSplitView) {
        // A collapsed pane is recorded as 0 in kVBarPosPref only. Dragged to 280, both preferences
        // become 280; collapsed after that, they hold 0 and 280.
        double height = mHorizontalBottomSplitSubview->isCollapsed() ? 0.0 :
                                                                       mHorizontalBottomSplitSubview->getDimension();
        CPreferences::set(kVBarPosPref, (Float32) height);
        if (height > 0.0)
            CPreferences::set(kVBarOpenedPosPref, (Float32) height);
    } else if (&splitView == mVerticalSplitView) {
        CPreferences::set(kHBarPosPref, (Float32) mVerticalLeftSubview->getDimension());
    }
}

void SearchWindowController::splitViewWasResizedWithWindow(SplitView& splitView)
{
    if (&splitView == mHorizontalSplitView)
        mHorizontalSplitView->adjustSubviews(mHorizontalBottomSplitSubview);
}

// Returns true when the press was used, which makes the event filter keep it from the split view.
// An index other than 0 or 1 returns false and changes nothing.
bool SearchWindowController::horizontalSplitViewDividerDoubleClicked(int dividerIndex, bool withOption)
{
    // Divider 0 lies above the middle pane, divider 1 above the bottom pane.
    if (dividerIndex == 0) {
        // Toggles the middle pane. Its state is not written to the preferences, unlike that of the
        // bottom pane.
        if (mHorizontalMiddleSplitSubview->isCollapsed())
            mHorizontalMiddleSplitSubview->expand(false);
        else
            mHorizontalMiddleSplitSubview->collapse();
        mHorizontalSplitView->adjustSubviews();
        return true;
    }
    if (dividerIndex != 1)
        return false;
    QFSplitSubview& bottom = *mHorizontalBottomSplitSubview;
    if (withOption) {
        // Expanded before the length is set, so that the height applies to an open pane. Both
        // preferences are written, since this height is the current one as well as the one to
        // reopen to.
        bottom.expand(false);
        bottom.setDimension(mHorizontalBottomSplitSubviewInitialDimension);
        CPreferences::set(kVBarPosPref, (Float32) mHorizontalBottomSplitSubviewInitialDimension);
        CPreferences::set(kVBarOpenedPosPref, (Float32) mHorizontalBottomSplitSubviewInitialDimension);
        return true;
    }
    if (bottom.isCollapsed()) {
        bottom.expand(false);
        // The split view is adjusted before the height is read, so the stored value is the one the
        // pane really received.
        mHorizontalSplitView->adjustSubviews();
        CPreferences::set(kVBarPosPref, (Float32) bottom.getDimension());
    } else {
        bottom.collapse();
        mHorizontalSplitView->adjustSubviews();
        // Only the current height becomes 0. kVBarOpenedPosPref keeps the earlier height for the
        // next opening.
        CPreferences::set(kVBarPosPref, 0.0F);
    }
    return true;
}

// Both this and resumeActivity leave an inactive helper alone, so a resume does not start playback
// in a window whose helper is inactive.
void SearchWindowController::pauseActivity()
{
    if (mPlaybackControlsUIHelper->isActive())
        mPlaybackControlsUIHelper->pause();
}

void SearchWindowController::resumeActivity()
{
    if (mPlaybackControlsUIHelper->isActive())
        mPlaybackControlsUIHelper->play();
}

void SearchWindowController::tabViewDidSelectTabViewItem()
{
    // The selected tab is part of what makeSettings stores, so changing it counts as a change to
    // the document.
    setDirty();
}

void SearchWindowController::setDirty()
{
    getSession().setDirty(true);
}

// MARK: Events and the status line

SError SearchWindowController::handleEvent(const CEvent* event)
{
    // Before the window is built (reading the document) there is nothing to show.
    if (!isWindowLoaded() || (mMediaAssetsOutlineView == nullptr) || (mRegionSpotterUIController == nullptr))
        return CEvent::kNotHandledError;
    // The upper half of the number is the event class. Events of other classes go to the base
    // before the switch, which compares kinds only and could otherwise match a foreign kind with
    // the same value.
    if ((event->getClassAndKind() >> 32) != CEvent::kClassCustom)
        return SessionWindowController::handleEvent(event);
    // An event may come without the assets parameter. The empty array then stands in for it, and
    // being static it stays valid after the lambda returns, so the callers need no null check.
    auto assets = [event]() -> const CMediaAssetArray& {
        static const CMediaAssetArray sNone;
        auto* array = static_cast<const CMediaAssetArray*>(event->getObjectParameter(CMediaAssetArray::kAssetsParameter));
        return (array != nullptr) ? *array : sNone;
    };
    switch (event->getKind()) {
        case CMediaAssetArray::kAssetsUpdatedKind:
            mMediaAssetsOutlineView->currentMediaAssetsUpdated();
            mMediaInfosViewController->currentMediaInfosUpdated();
            mMediaAssetAudioWaveformViewController->notifyMediaAssetsUpdated(assets());
            break;
        case CDatabase::kAssetsRemovedKind:
            mMediaAssetsOutlineView->removeMediaAssets(assets());
            break;
        case COpenWithApplicationsRegistry::kAddedEventKind:
            reloadOpenWithApplicationMenu();
            break;
        case CSearchSession::kSearchSettingsChangedKind:
            // Only asks for a repaint of the visible rows, without reloading the list. It goes to
            // the viewport because that is the widget a Qt scroll area paints its contents on.
            mMediaAssetsOutlineView->viewport()->update();
            mPlaybackControlsUIHelper->updateUI();
            break;
        case CMediaAssetCopier::kKindStarted:
            // The reset comes before the message, so the start text is not lost to it and nothing
            // of the previous run remains. The copier's and the processor's start events only
            // prepare their windows, while the region spotter's also begins its sheet.
            mCopierProgressWindow->resetUI();
            mCopierProgressWindow->updateUIProgressMessage(
                    JobProgressEvents::getText(*event, CMediaAssetCopier::kParameterStartText));
            break;
        case CMediaAssetCopier::kKindProgress:
            mCopierProgressWindow->updateUIFromEvent(*event);
            break;
        case CMediaAssetCopier::kKindFinished:
            endSheetThenUpdate(*mCopierProgressWindow);
            break;
        case CMediaAssetProcessor::kKindStarted:
            mProcessorProgressWindow->resetUI();
            mProcessorProgressWindow->updateUIProgressMessage(
                    JobProgressEvents::getText(*event, CMediaAssetProcessor::kParameterStartText));
            break;
        case CMediaAssetProcessor::kKindProgress:
            mProcessorProgressWindow->updateUIFromEvent(*event);
            break;
        case CMediaAssetProcessor::kKindFinished:
            endSheetThenUpdate(*mProcessorProgressWindow);
            break;
        case CRegionSpotter::kStartedKind:
            mRegionSpotterProgressWindow->resetUI();
            mRegionSpotterProgressWindow->updateUIPreparingMessage(
                    JobProgressEvents::getText(*event, CRegionSpotter::kStartTextParameter));
            beginJobSheet(*mRegionSpotterProgressWindow);
            break;
        case CRegionSpotter::kProgressKind:
            mRegionSpotterProgressWindow->updateUIFromEvent(*event);
            break;
        case CRegionSpotter::kFinishedKind:
            endSheetThenUpdate(*mRegionSpotterProgressWindow);
            break;
        default:
            // Custom kinds that this window does not know still get their chance in the base
            // class, and its result is returned unchanged.
            return SessionWindowController::handleEvent(event);
    }
    return kNoError;
}

// The common end of the copier, processor and region spotter runs: the sheet is closed first, then
// controls and status line are brought up to date with what the job left behind.
void SearchWindowController::endSheetThenUpdate(JobProgressWindow& sheet)
{
    sheet.endSheet();
    updateUI();
    updateStatus();
}

void SearchWindowController::beginJobSheet(JobProgressWindow& sheet)
{
    sheet.beginSheet(&getWindow());
}

void SearchWindowController::setStatusToText(const CString& text)
{
    mStatus->setText(text.getCString().getBytes());
    // Hides the indicator without touching the progress value held by mStatus, so a later progress
    // display has to set its own, as the method below does.
    mStatusView->setShowProgressIndicator(false);
}

void SearchWindowController::setStatusToTextAndProgress(const CString& text, float progress)
{
    mStatus->setText(text.getCString().getBytes());
    // Set before the indicator is shown, so that it does not appear with the value of an earlier
    // job.
    mStatus->setProgress(progress);
    mStatusView->setShowProgressIndicator(true);
}

// MARK: The panes' messages

void SearchWindowController::mediaAssetAudioWaveformViewControllerSelectionWillChange(
        MediaAssetAudioWaveformViewController&)
{
    // First of three messages that frame a change of the waveform selection: will change, new
    // range, did finish. All three have to be forwarded, so that the playback helper knows when a
    // change begins and ends as well as the range itself.
    mPlaybackControlsUIHelper->playbackRangeWillChange();
}

void SearchWindowController::mediaAssetAudioWaveformViewController(MediaAssetAudioWaveformViewController&,
        const CTimeInfo& startTime, const CTimeInfo& duration, bool playPreview)
{
    mPlaybackControlsUIHelper->setPlaybackRange(startTime, duration, playPreview);
}

void SearchWindowController::mediaAssetAudioWaveformViewControllerSelectionDidFinishChanging(
        MediaAssetAudioWaveformViewController&)
{
    mPlaybackControlsUIHelper->playbackRangeDidFinishChanging();
}

void SearchWindowController::mediaAssetCopierSettingsViewController(MediaAssetCopierSettingsViewController&)
{
    setDirty();
}

void SearchWindowController::mediaAssetProcessSettingsViewControllerItemChanged(
        MediaAssetProcessSettingsViewController&, UInt32 itemCode)
{
    // A change of display state only concerns the saved document. A change of the settings or the
    // audio chain is also stored as the last used settings and announced to the playback helper,
    // which shares the settings object but does not notice edits by itself. Other codes only
    // refresh the controls.
    if (itemCode == MediaAssetProcessSettingsViewController::kItemDisplayState) {
        setDirty();
    } else if ((itemCode == MediaAssetProcessSettingsViewController::kItemSettings) ||
               (itemCode == MediaAssetProcessSettingsViewController::kItemAudioChain)) {
        mSearchSession->saveProcessSettingsAsLast();
        setDirty();
        mPlaybackControlsUIHelper->informMediaAssetProcessSettingsChanged();
    }
    updateUI();
}

void SearchWindowController::keyDown(const SKeyEvent& event)
{
    // The region spotter's controller is asked first, and only a key it did not handle goes on to
    // the default handling, so one key press is not acted on twice.
    if (!mRegionSpotterUIController->didHandleKeyDown(event))
        KeyboardInputHandler::keyDown(event);
}
