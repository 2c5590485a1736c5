// The editor's commands on fades, loops, markers and regions: the four contextual menus and the item they were
// opened for, and the commands of the submenus that list the items, make fades and apply plug-ins.

#include "AudioEditWindowController.h"

#include "Assertions.h"
#include "CAudioDisplaySettings.h"
#include "CAudioEditSession.h"
#include "CMediaFileMetadata.h"
#include "CRunLoop.h"
#include "FadeMenuItems.h"
#include "MenuAdditions.h"
#include "QFWindow.h"
#include "SelectionSetBetweenMarkersSpecifiedWindow.h"
#include "StringsTable.h"
#include "WindowSheets.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>

#include <algorithm>
#include <map>
#include <utility>

namespace {

QString sQString(const CString& text)
{
    return QString::fromUtf8(text.getCString().getBytes());
}

// The listed item an item's data points at; none for an item without one.
template <typename T> T* sItemOf(const QAction& sender)
{
    // A menu item without data yields null, which callers have to check. The cast itself is
    // unchecked, so T must be the type whose address was stored in the item as a void pointer.
    return static_cast<T*>(sender.data().value<void*>());
}

// Where an item was, read before it goes: a marker is a point, redrawn from its time on.
struct SStretch {
    CTimeInfo mStart;
    CTimeInfo mDuration;
    // Tells a point apart from an item whose duration happens to be zero. removeSelectedItem turns
    // false into the null duration that redrawRange takes for a point.
    bool mHasDuration;
};

SStretch sStretchOf(const CFade& fade)
{
    return {fade.mStartTime, fade.mDuration, true};
}

SStretch sStretchOf(const CLoop& loop)
{
    return {loop.mStartTime, loop.mDuration, true};
}

SStretch sStretchOf(const CMarker& marker)
{
    return {marker.mTime, CTimeInfo(), false};
}

SStretch sStretchOf(const CRegion& region)
{
    return {region.mStartTime, region.mDuration, true};
}

using ItemCommand = void (AudioEditWindowController::*)(QAction& sender);

// Links an action's object name to the method that carries it out. isItemAction and
// performItemAction both answer from this map, so a new command works only once it has an entry
// here, spelled exactly as the menu item is named. The map is built on the first call and then
// shared.
const std::map<QString, ItemCommand>& sItemCommands()
{
    using C = AudioEditWindowController;
    static const std::map<QString, ItemCommand> sMap = {
            {"fadeChangeType", &C::fadeChangeType},
            {"fadeProperties", &C::fadeProperties},
            {"fadeRemove", &C::fadeRemove},
            {"loopProperties", &C::loopProperties},
            {"loopRemove", &C::loopRemove},
            {"markerProperties", &C::markerProperties},
            {"markerRemove", &C::markerRemove},
            {"regionToggleIncludeInExport", &C::regionToggleIncludeInExport},
            {"regionProperties", &C::regionProperties},
            {"regionRemove", &C::regionRemove},
            {"editFade", &C::editFade},
            {"editLoop", &C::editLoop},
            {"editMarker", &C::editMarker},
            {"editRegion", &C::editRegion},
            {"selectionMakeFadeAction", &C::selectionMakeFadeAction},
            {"selectionSetToFadeAction", &C::selectionSetToFadeAction},
            {"selectionSetToLoopAction", &C::selectionSetToLoopAction},
            {"selectionSetToRegionAction", &C::selectionSetToRegionAction},
            {"selectionSetBetweenMarkersAction", &C::selectionSetBetweenMarkersAction},
            {"selectionSetBetweenMarkersSpecifiedAction", &C::selectionSetBetweenMarkersSpecifiedAction},
            {"actionApplyPluginToSelection", &C::actionApplyPluginToSelection},
            {"actionApplyPluginToEntireContent", &C::actionApplyPluginToEntireContent},
    };
    return sMap;
}

} // namespace

// MARK: Contextual menus

void AudioEditWindowController::buildContextualMenus(QFWindow& window)
{
    // Describes one menu to build. mMenu is the address of the controller's own member, which lets
    // one loop create all four menus and store each where it belongs.
    struct SContextualMenu {
        QMenu** mMenu;
        const char* mName;
        std::vector<const char*> mActions;
    };
    const SContextualMenu menus[] = {
            {&mFadeContextualMenu, "fadeContextualMenu", {"fadeProperties", "fadeRemove"}},
            {&mLoopContextualMenu, "loopContextualMenu", {"loopProperties", "loopRemove"}},
            {&mMarkerContextualMenu, "markerContextualMenu", {"markerProperties", "markerRemove"}},
            {&mRegionContextualMenu, "regionContextualMenu",
             {"regionToggleIncludeInExport", "regionProperties", "regionRemove"}},
    };
    MenuTarget target = itemTarget();
    for (const SContextualMenu& contextual : menus) {
        // The window is the parent, so Qt deletes the menus along with it.
        QMenu* menu = new QMenu(&window);
        *contextual.mMenu = menu;
        menu->setObjectName(QString::fromLatin1(contextual.mName));
        for (const char* action : contextual.mActions) {
            // The title's key is the action's name with a fixed ending: "fadeRemove" looks up
            // "fadeRemoveMenuItemTitle". Each new action therefore needs a string under that key.
            QByteArray titleKey = QByteArray(action) + "MenuItemTitle";
            NSMenuAdditions::addEnabledItemWithTitle(*menu, sQString(localizedString(titleKey.constData())), target,
                                                     QString::fromLatin1(action), QKeySequence());
        }
        window.validateMenuBeforeShowing(*menu);
        // The chosen item's command runs after the menu closed: the item it acts on is forgotten a pass later.
        QObject::connect(menu, &QMenu::aboutToHide, menu, [this] { menuDidEndTrackingNotification(); });
    }
    mFadeTypeMenu = new QMenu(sQString(localizedString("fadeTypeMenuTitle")), mFadeContextualMenu);
    QAction* firstFadeItem = mFadeContextualMenu->actions().constFirst();
    // Both insertions go before the same item, so their order matters: the type submenu comes
    // first, then the separator, then the properties and remove items.
    mFadeContextualMenu->insertMenu(firstFadeItem, mFadeTypeMenu);
    mFadeContextualMenu->insertSeparator(firstFadeItem);
    // The submenu is filled each time the fade menu opens, since the checked shape depends on the
    // fade that was clicked.
    QObject::connect(mFadeContextualMenu, &QMenu::aboutToShow, mFadeTypeMenu, [this] { fillFadeTypeMenu(); });
    QAction* include = NSMenuAdditions::submenuItemWithAction(*mRegionContextualMenu, "regionToggleIncludeInExport");
    include->setCheckable(true);
    // The check mark is read from the region whenever the menu opens, so it matches the region
    // clicked this time and not the one before.
    QObject::connect(mRegionContextualMenu, &QMenu::aboutToShow, include, [this, include] {
        include->setChecked((mSelectedRegion != nullptr) && mSelectedRegion->mIncludeInExport);
    });
}

// The six shapes, the fade's own checked; titled with their direction, as both directions share shape names.
void AudioEditWindowController::fillFadeTypeMenu()
{
    // Clearing first keeps the shapes from piling up, as this runs at every opening of the menu.
    mFadeTypeMenu->clear();
    MenuTarget target = itemTarget();
    for (UInt32 index = 0; index < CMediaFileMetadata::sGetFadeInfoCount(); index++) {
        UInt32 type = 0;
        CString name;
        CMediaFileMetadata::getFadeInfoAtIndex(index, nullptr, &type, nullptr, &name);
        // All shapes share the action name fadeChangeType. What tells them apart is the type
        // stored as the item's data, which that command reads back.
        QAction* item = NSMenuAdditions::addEnabledItemWithTitle(*mFadeTypeMenu, sQString(name), target,
                                                                 QStringLiteral("fadeChangeType"), QKeySequence(),
                                                                 QVariant((uint) type));
        item->setCheckable(true);
        item->setChecked((mSelectedFade != nullptr) && (mSelectedFade->mType == type));
    }
}

void AudioEditWindowController::menuDidEndTrackingNotification()
{
    // The timer is made once and then reused: a later menu only sets it to fire again. Its
    // interval is never, so by itself it fires once for each menu that closes.
    if (mMenuTrackingTimer != nullptr) {
        mMenuTrackingTimer->setNextFireDelay(0.0);
        return;
    }
    // A delay of 0 does not mean at once: the callback runs from the main run loop, after the
    // current pass with the chosen command is over. The callback gets the controller as a plain
    // pointer, so the timer must not outlive it; it is held in a member for that reason.
    mMenuTrackingTimer = std::make_unique<Host::CRunLoopTimer>(
            Host::CRunLoop::getMain(), 0.0, Host::CRunLoopTimer::kNever,
            [](Host::CRunLoopTimer&, void* userData) {
                static_cast<AudioEditWindowController*>(userData)->clearMenuMetadataTrackingInfo();
            },
            this);
}

// Makes the callback that menu items call when chosen. It holds the controller weakly, so a menu
// that is still around neither keeps the controller alive nor calls into one that is gone.
MenuTarget AudioEditWindowController::itemTarget()
{
    std::weak_ptr<SessionWindowController> weakThis = weak_from_this();
    return [weakThis](QAction& item) {
        // The locked pointer also keeps the controller alive until the command has returned, even
        // if the command leads to the window being closed.
        if (std::shared_ptr<SessionWindowController> controller = weakThis.lock())
            static_cast<AudioEditWindowController&>(*controller).performItemAction(item);
    };
}

bool AudioEditWindowController::isItemAction(const QString& action)
{
    return sItemCommands().count(action) != 0;
}

// Returns whether the name belongs to this group of commands, not whether the command ran: a known
// item that validation turns down still returns true, so the caller does not look for another
// handler.
bool AudioEditWindowController::performItemAction(QAction& sender)
{
    auto found = sItemCommands().find(sender.objectName());
    if (found == sItemCommands().end())
        return false;
    // Validation is asked again at the moment of choosing, whatever state the item was shown in.
    if (validateMenuItem(sender))
        (this->*(found->second))(sender);
    return true;
}

// MARK: Commands on the contextual menu's item

void AudioEditWindowController::markDocumentChanged()
{
    getSession().setDirty(true);
}

// Common removal for the four kinds of item; the session method that removes the right kind is
// passed in. The selected member comes by reference so that it can be emptied here. Without an
// item, or while an action is running, nothing happens.
template <typename T>
void AudioEditWindowController::removeSelectedItem(T*& selected, void (CAudioEditSession::*remove)(T*))
{
    if ((selected == nullptr) || getAudioEditSession().hasRunningAction())
        return;
    // Read while the item still exists: after the removal its times are gone, yet the place it
    // occupied still has to be redrawn.
    SStretch stretch = sStretchOf(*selected);
    // The session deletes the item: nothing may point at it afterwards.
    (getAudioEditSession().*remove)(std::exchange(selected, nullptr));
    redrawRange(stretch.mStart, stretch.mHasDuration ? &stretch.mDuration : nullptr);
    markDocumentChanged();
}

// Common start of the properties commands, for the contextual menus' remembered item as well as
// for a submenu's listed one. It only starts the session's work, so nothing is redrawn or marked
// as changed here. A null item or a running action ends it before playback is touched.
template <typename T>
void AudioEditWindowController::startProperties(T* item, void (CAudioEditSession::*start)(T*), bool stopsPlayback)
{
    if ((item == nullptr) || getAudioEditSession().hasRunningAction())
        return;
    (getAudioEditSession().*start)(item);
    if (stopsPlayback)
        stopPlayback();
}

void AudioEditWindowController::fadeChangeType(QAction& sender)
{
    if ((mSelectedFade == nullptr) || getAudioEditSession().hasRunningAction())
        return;
    // Saved before the type is overwritten, so that undo finds the former shape.
    getAudioEditSession().saveUndoState(localizedString("undoRedoChangeFadeType"));
    mSelectedFade->mType = sender.data().toUInt();
    SStretch stretch = sStretchOf(*mSelectedFade);
    // A fade's stretch always has a duration, so its address can be passed without asking
    // mHasDuration as removeSelectedItem does.
    redrawRange(stretch.mStart, &stretch.mDuration);
    markDocumentChanged();
}

void AudioEditWindowController::fadeProperties(QAction&)
{
    startProperties(mSelectedFade, &CAudioEditSession::startSetFadeProperties, false);
}

void AudioEditWindowController::fadeRemove(QAction&)
{
    removeSelectedItem(mSelectedFade, &CAudioEditSession::removeFade);
}

void AudioEditWindowController::loopProperties(QAction&)
{
    startProperties(mSelectedLoop, &CAudioEditSession::startSetLoopProperties, false);
}

void AudioEditWindowController::loopRemove(QAction&)
{
    removeSelectedItem(mSelectedLoop, &CAudioEditSession::removeLoop);
}

void AudioEditWindowController::markerProperties(QAction&)
{
    startProperties(mSelectedMarker, &CAudioEditSession::startSetMarkerProperties, false);
}

void AudioEditWindowController::markerRemove(QAction&)
{
    removeSelectedItem(mSelectedMarker, &CAudioEditSession::removeMarker);
}

// No undo step and nothing to redraw: only the export reads the flag.
void AudioEditWindowController::regionToggleIncludeInExport(QAction&)
{
    if (mSelectedRegion == nullptr)
        return;
    // The menu's check mark needs no update here: it is read from this flag when the menu next
    // opens.
    mSelectedRegion->mIncludeInExport = !mSelectedRegion->mIncludeInExport;
    markDocumentChanged();
}

void AudioEditWindowController::regionProperties(QAction&)
{
    startProperties(mSelectedRegion, &CAudioEditSession::startSetRegionProperties, false);
}

void AudioEditWindowController::regionRemove(QAction&)
{
    removeSelectedItem(mSelectedRegion, &CAudioEditSession::removeRegion);
}

// MARK: Commands of the submenus' items

void AudioEditWindowController::editFade(QAction& sender)
{
    // The fade comes from the menu item's own data, not from mSelectedFade, as the submenus list
    // items without a click in a view. Of the four edit commands only this one stops playback.
    startProperties(sItemOf<CFade>(sender), &CAudioEditSession::startSetFadeProperties, true);
}

void AudioEditWindowController::editLoop(QAction& sender)
{
    startProperties(sItemOf<CLoop>(sender), &CAudioEditSession::startSetLoopProperties, false);
}

void AudioEditWindowController::editMarker(QAction& sender)
{
    startProperties(sItemOf<CMarker>(sender), &CAudioEditSession::startSetMarkerProperties, false);
}

void AudioEditWindowController::editRegion(QAction& sender)
{
    startProperties(sItemOf<CRegion>(sender), &CAudioEditSession::startSetRegionProperties, false);
}

// Makes a fade over the current selection. The item's data is a menu tag, not a fade type; a tag
// that cannot be translated ends the command with nothing changed.
void AudioEditWindowController::selectionMakeFadeAction(QAction& sender)
{
    UInt32 type = 0;
    if (getAudioEditSession().hasRunningAction() ||
        (sGetFadeTypeForMenuItemTag(sender.data().toUInt(), nullptr, &type) != kNoError))
        return;
    getAudioEditSession().makeFade(type);
    const CAudioDisplaySettings& settings = getDisplaySettings();
    redrawRange(settings.mSelectionStartTime, &settings.mSelectionDuration);
    // The samples are heard differently with the new fade, so playback is reset.
    resetPlayback();
    markDocumentChanged();
}

// The session centres the view on the new selection: the waveform view follows the moved view window.
void AudioEditWindowController::changeSelectionCentred(const std::function<void()>& change)
{
    // The view is updated inside the change and after it: called earlier, it would still show the
    // view window from before. The outer lambda only refers to change, so changeSelection has to
    // run it before returning.
    changeSelection([this, &change] {
        change();
        mAudioWaveformView->updateViewWindowChanged();
    });
}

void AudioEditWindowController::selectionSetToFadeAction(QAction& sender)
{
    if (const CFade* fade = sItemOf<CFade>(sender))
        changeSelectionCentred([this, fade] { getAudioEditSession().setSelectionToFade(*fade); });
}

void AudioEditWindowController::selectionSetToLoopAction(QAction& sender)
{
    if (const CLoop* loop = sItemOf<CLoop>(sender))
        changeSelectionCentred([this, loop] { getAudioEditSession().setSelectionToLoop(*loop); });
}

void AudioEditWindowController::selectionSetToRegionAction(QAction& sender)
{
    if (CRegion* region = sItemOf<CRegion>(sender))
        selectionSetToRegion(*region);
}

void AudioEditWindowController::selectionSetBetweenMarkersAction(QAction& sender)
{
    CMarker* first = sItemOf<CMarker>(sender);
    CMediaFileMetadata* metadata = getAudioEditSession().getMediaFileMetadata();
    if ((first == nullptr) || (metadata == nullptr))
        return;
    // The next marker is the next in time, not the next in the order of creation. With markers at
    // 5, 1 and 3 seconds, choosing the one at 1 second selects from 1 to 3.
    std::vector<CMarker*> markers = metadata->getMarkersInTimeOrder();
    // The search compares addresses, not times, so two markers at the same time are still told
    // apart.
    auto found = std::find(markers.begin(), markers.end(), first);
    // The submenu lists only markers of the document that have one after them.
    AssertFailIf((found == markers.end()) || (found + 1 == markers.end()));
    selectBetweenMarkers(*first, **(found + 1));
}

void AudioEditWindowController::selectBetweenMarkers(const CMarker& first, const CMarker& second)
{
    changeSelectionCentred([this, &first, &second] {
        getAudioEditSession().setSelectionBetweenMarkers(first, second);
    });
}

// The sheet is built once and kept for every later use, with the window as its parent. Its buttons
// do not end it themselves; sheetOK and sheetCancel do that.
void AudioEditWindowController::buildSelectionSetBetweenMarkersSpecifiedWindow(QFWindow& window)
{
    auto* sheet = new SelectionSetBetweenMarkersSpecifiedWindow(&window);
    sheet->setObjectName(QStringLiteral("selectionSetBetweenMarkersSpecifiedWindow"));
    QObject::connect(sheet->getOKButton(), &QPushButton::clicked, sheet, [this] { sheetOK(); });
    QObject::connect(sheet->getCancelButton(), &QPushButton::clicked, sheet, [this] { sheetCancel(); });
    mSelectionSetBetweenMarkersSpecifiedWindow = sheet;
}

void AudioEditWindowController::selectionSetBetweenMarkersSpecifiedAction(QAction&)
{
    const CMediaFileMetadata* metadata = getAudioEditSession().getMediaFileMetadata();
    if ((metadata == nullptr) || getAudioEditSession().hasRunningAction())
        return;
    // Set up anew for each showing, because the markers and the selection may have changed since
    // the last one.
    mSelectionSetBetweenMarkersSpecifiedWindow->setupWithMediaFileMetadata(*metadata, getDisplaySettings());
    WindowSheets::beginOwnedSheet(&getWindow(), mSelectionSetBetweenMarkersSpecifiedWindow);
}

// Any sheet ends; only the window's own marker sheet changes the selection.
void AudioEditWindowController::sheetOK()
{
    QDialog* sheet = WindowSheets::getSheet(&getWindow());
    if (sheet == nullptr)
        return;
    // Both stay null for any other sheet, and the selection changes only if both were filled in.
    // Confirming without two markers therefore just ends the sheet.
    const CMarker* first = nullptr;
    const CMarker* second = nullptr;
    if (sheet == mSelectionSetBetweenMarkersSpecifiedWindow)
        mSelectionSetBetweenMarkersSpecifiedWindow->getSelectedMarker1(first, second);
    if ((first != nullptr) && (second != nullptr))
        selectBetweenMarkers(*first, *second);
    WindowSheets::endOwnedSheet(sheet);
}

void AudioEditWindowController::sheetCancel()
{
    // Ends the sheet that is showing, if there is one, and leaves the selection alone.
    if (QDialog* sheet = WindowSheets::getSheet(&getWindow()))
        WindowSheets::endOwnedSheet(sheet);
}

// Common part of the two plug-in commands, which differ only in onSelection. A menu item without
// data names no plug-in and is ignored, as is any choice made while an action is running.
void AudioEditWindowController::applyPlugin(QAction& sender, bool onSelection)
{
    if (!sender.data().isValid() || getAudioEditSession().hasRunningAction())
        return;
    UInt64 plugin = sender.data().toULongLong();
    stopPlayback();
    // The item's data packs two 32-bit values into one number, the first in the upper half:
    // 0x0000000500000007 is passed on as 5 and 7. The code that fills the submenu has to pack them
    // in the same order.
    getAudioEditSession().startApplyPlugin((UInt32) (plugin >> 32), (UInt32) plugin, onSelection);
}

void AudioEditWindowController::actionApplyPluginToSelection(QAction& sender)
{
    applyPlugin(sender, true);
}

void AudioEditWindowController::actionApplyPluginToEntireContent(QAction& sender)
{
    applyPlugin(sender, false);
}
