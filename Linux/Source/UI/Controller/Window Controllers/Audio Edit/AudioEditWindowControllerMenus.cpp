// The editor's menus in its window's menu bar, which items they enable and how they are titled, and its keys.

#include "AudioEditWindowController.h"

#include "CAudioDisplaySettings.h"
#include "CAudioEditActionDeleteMetaInfo.h"
#include "CAudioEditSession.h"
#include "CEditMediaFile.h"
#include "CMediaFileMetadata.h"
#include "LocalizedFormat.h"
#include "MenuAdditions.h"
#include "QFWindow.h"
#include "RegionSpotterUIController.h"
#include "StringsTable.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

#include <map>

namespace {

// Handled in the same case as the Delete key in keyDown, so both keys remove the same things.
constexpr UInt16 kForwardDeleteKeyCode = 117;
// The description parts of loops and regions that the submenus show: the name, the start and the duration.
constexpr UInt32 kNameStartAndDuration = 6;
// The platform sets the numeric pad bit on every keypad key, Enter among them: it names the key, no held modifier.
constexpr UInt32 kHeldModifiersMask = 0xFFFF0000U & ~KeyMap::kNumericPadKeyMask;

// What the enabling rules read, taken from the session once per question.
struct SEditorState {
    // Filled by a test for a duration above zero, while mIsInsertionPoint tests for exactly zero:
    // the two are separate questions to the session's settings, not one flag and its negation.
    bool mHasSelection;
    bool mIsInsertionPoint;
    // Comes from areAllChannelsSelected, which answers false when there is no file.
    bool mAllChannelsSelected;
    bool mHasContent;
    // Zero without a file, so a rule that compares it with 2 then fails by itself.
    UInt16 mChannels;
    UInt16 mSelectionChannelCount;
    // This count and the one of the regions are zero when the session has no metadata.
    UInt32 mMarkers;
    UInt32 mRegions;
};

QString sQString(const CString& text)
{
    return QString::fromUtf8(text.getCString().getBytes());
}

using Rule = bool (*)(const SEditorState&);

// For rows that the editor's state does not limit, such as the items of the listing submenus,
// whose opener is disabled instead when its list is empty. While an action runs they are still
// refused, because isActionEnabled returns before it looks at the rules.
bool sAlways(const SEditorState&)
{
    return true;
}

bool sSelection(const SEditorState& state)
{
    return state.mHasSelection;
}

// With one channel of a stereo file selected, sSelection says yes and this says no: copying and
// silencing stay possible while cutting, deleting and cropping do not.
bool sSelectionOnAllChannels(const SEditorState& state)
{
    return state.mHasSelection && state.mAllChannelsSelected;
}

// Rows named after the selection, such as actionNormalizeSelection, use this rule too, so they
// stay enabled when there is just an insertion point in a file that is not empty.
bool sContent(const SEditorState& state)
{
    return state.mHasContent;
}

// The rows whose answer the editor's state alone gives; the undo list, the clipboard and the item at the
// selection are asked for where they are needed.
const std::map<QString, Rule>& sRules()
{
    // Built on the first call and shared from then on. The lambdas capture nothing, which is what
    // lets them convert to the plain function pointer of Rule. An action without a row here is
    // answered by the base class, at the end of isActionEnabled.
    static const std::map<QString, Rule> sMap = {
            {"createNewAudioEditSessionFromSelection", sSelection},
            {"export", sContent},
            {"exportRegions", [](const SEditorState& state) { return state.mHasContent && (state.mRegions > 0); }},
            {"cut", sSelectionOnAllChannels},
            {"copy", sSelection},
            {"deleteAudioSamples", sSelectionOnAllChannels},
            {"selectAll", sContent},
            {"editFade", sAlways},
            {"editLoop", sAlways},
            {"editMarker", sAlways},
            {"editRegion", sAlways},
            {"selectionMakeFadeAction", sSelection},
            {"selectionMakeLoop", sSelectionOnAllChannels},
            {"selectionMakeRegion", sSelectionOnAllChannels},
            {"selectionMakeSilence", sSelection},
            {"selectionMark", sContent},
            {"selectionCrop", sSelectionOnAllChannels},
            {"selectionSetToFadeAction", sAlways},
            {"selectionSetToLoopAction", sAlways},
            {"selectionSetBetweenMarkersSpecifiedAction",
             [](const SEditorState& state) { return state.mMarkers >= 2; }},
            {"selectionSetBetweenMarkersAction", sAlways},
            {"selectionSetToRegionAction", sAlways},
            {"actionAddRemoveChannels", sContent},
            {"actionApplyGainToSelection", sContent},
            {"actionApplyGainToEntireContent", sContent},
            {"actionApplyPluginToSelection", sContent},
            {"actionApplyPluginToEntireContent", sContent},
            {"actionAutoRegionSelection", sContent},
            {"actionAutoRegionEntireContent", sContent},
            {"actionAutoTrim", sContent},
            {"actionChangeSampleRate", sContent},
            {"actionFindPeakInSelection", sContent},
            {"actionFindPeakInEntireContent", sContent},
            {"actionInsertSilence", [](const SEditorState& state) { return state.mIsInsertionPoint; }},
            {"actionInvertSelection", sContent},
            {"actionInvertEntireContent", sContent},
            {"actionNormalizeSelection", sContent},
            {"actionNormalizeEntireContent", sContent},
            {"actionRemoveDCFromSelection", sContent},
            {"actionRemoveDCFromEntireContent", sContent},
            {"actionResample", sContent},
            {"actionReverseSelection", sContent},
            {"actionReverseEntireContent", sContent},
            {"actionSwapChannelsInSelection",
             [](const SEditorState& state) {
                 // A selection is judged by its own channels, an insertion point by the file's. In
                 // a file of six channels, two selected channels can be swapped; with no selection
                 // the count is 6 and the item is disabled.
                 return state.mHasSelection ? (state.mSelectionChannelCount == 2) : (state.mChannels == 2);
             }},
            {"actionSwapChannelsInEntireContent",
             [](const SEditorState& state) { return state.mHasContent && (state.mChannels == 2); }},
            {"fadeChangeType", sAlways},
            {"fadeProperties", sAlways},
            {"fadeRemove", sAlways},
            {"loopProperties", sAlways},
            {"loopRemove", sAlways},
            {"markerProperties", sAlways},
            {"markerRemove", sAlways},
            {"regionToggleIncludeInExport", sAlways},
            {"regionProperties", sAlways},
            {"regionRemove", sAlways},
    };
    return sMap;
}

QVariant sPointerData(void* item)
{
    // The variant holds a bare address, neither a type nor ownership. Whoever reads it must know
    // the class from the item's action and cast back to just that class, and the address is good
    // only as long as the object it names.
    return QVariant::fromValue(item);
}

// One overload for each kind gives sAddListed a single call to make. Loops and regions also need
// the parts to show, fades and markers take the time format alone.
CString sDescription(const CFade& fade, UInt32 format)
{
    return fade.getDescription(format);
}

CString sDescription(const CLoop& loop, UInt32 format)
{
    return loop.getDescription(kNameStartAndDuration, format);
}

CString sDescription(const CMarker& marker, UInt32 format)
{
    return marker.getDescription(format);
}

CString sDescription(const CRegion& region, UInt32 format)
{
    return region.getDescription(kNameStartAndDuration, format);
}

using SMetadata = CMediaFileMetadata;

// One item per fade, loop, marker or region, in the order of the list, each holding its object.
template <typename T, const TPtrArray<T*>& (SMetadata::*list)() const>
void sAddListed(QMenu& menu, const SMetadata& metadata, UInt32 format, const MenuTarget& target, const QString& action)
{
    // The accessor is a template argument, not a parameter, so each instantiation has the same
    // plain signature and can be stored in SListSubmenu::mAdd.
    for (T* item : (metadata.*list)())
        NSMenuAdditions::addEnabledItemWithTitle(menu, sQString(sDescription(*item, format)), target, action,
                                                 QKeySequence(), sPointerData(item));
}

template <typename T, const TPtrArray<T*>& (SMetadata::*list)() const> UInt32 sCount(const SMetadata& metadata)
{
    return (metadata.*list)().getCount();
}

// A submenu that lists the items of one kind, and its opening item's tag; 204 lists the markers in pairs.
struct SListSubmenu {
    int mTag;
    // Null for the marker pairs, whose entry serves for its tag and its count: updateMenu deals
    // with that tag before it gets to mAdd, so the null is not used as an action.
    const char* mAction;
    void (*mAdd)(QMenu&, const SMetadata&, UInt32, const MenuTarget&, const QString&);
    // Lets updateMenuItem enable the opener without building the list.
    UInt32 (*mCount)(const SMetadata&);
};

// Deduces nothing: the caller names the class and the accessor, and both must agree on the element
// type or the code does not compile.
template <typename T, const TPtrArray<T*>& (SMetadata::*list)() const>
SListSubmenu sListSubmenu(int tag, const char* action)
{
    return {tag, action, sAddListed<T, list>, sCount<T, list>};
}

const std::vector<SListSubmenu>& sListSubmenus()
{
    using C = AudioEditWindowController;
    using M = SMetadata;
    static const std::vector<SListSubmenu> sList = {
            sListSubmenu<CFade, &M::getFades>(C::kEditFadeMenuTag, "editFade"),
            sListSubmenu<CLoop, &M::getLoops>(C::kEditLoopMenuTag, "editLoop"),
            sListSubmenu<CMarker, &M::getMarkers>(C::kEditMarkerMenuTag, "editMarker"),
            sListSubmenu<CRegion, &M::getRegions>(C::kEditRegionMenuTag, "editRegion"),
            sListSubmenu<CFade, &M::getFades>(C::kSetSelectionToFadeMenuTag, "selectionSetToFadeAction"),
            sListSubmenu<CLoop, &M::getLoops>(C::kSetSelectionToLoopMenuTag, "selectionSetToLoopAction"),
            sListSubmenu<CMarker, &M::getMarkers>(C::kSelectBetweenMarkersMenuTag, nullptr),
            sListSubmenu<CRegion, &M::getRegions>(C::kSetSelectionToRegionMenuTag, "selectionSetToRegionAction"),
    };
    return sList;
}

// The pointer goes into the static table, so it stays good for the rest of the run. Null means
// that the submenu's items do not come from one of the metadata's lists.
const SListSubmenu* sFindListSubmenu(int tag)
{
    for (const SListSubmenu& submenu : sListSubmenus())
        if (submenu.mTag == tag)
            return &submenu;
    return nullptr;
}

// These submenus are filled from the make-fade and plug-in items, not from a list in the metadata,
// so there is no count by which their openers could be disabled.
bool sIsAlwaysFilled(int tag)
{
    using C = AudioEditWindowController;
    return (tag == C::kMakeFadeMenuTag) || (tag == C::kApplyPluginToSelectionMenuTag) ||
           (tag == C::kApplyPluginToEntireContentMenuTag);
}

// One bit for each channel, from the lowest up: 2 channels give (1 << 2) - 1 = 3, and 0 channels
// give 0. From 64 on, the shift would be as wide as the type, which C++ leaves undefined, so the
// full mask is returned directly.
UInt64 sAllChannelsMask(UInt16 channels)
{
    return (channels >= 64) ? ~0ULL : ((1ULL << channels) - 1);
}

// An item of the editor's menus: its action and its shortcut in portable text; no action for a separator. An item
// with a tag opens the submenu filled for that tag, its name giving its title.
struct SMenuItem {
    // Also the base of the key for the title: buildEditorMenus appends "MenuItemTitle" to it,
    // addSubmenuOpener just "Title". A renamed action therefore needs its string renamed as well.
    const char* mAction;
    const char* mShortcut = nullptr;
    // Zero marks an ordinary item, so no submenu may use zero as its tag.
    int mTag = 0;
};

struct SMenu {
    const char* mTitleKey;
    std::vector<SMenuItem> mItems;
};

// The order counts. buildEditorMenus appends the menus to mEditorMenus in this order,
// installEditorMenus places them on the bar one after the other, and installSpottingMenus takes
// the front one to be the file menu.
const std::vector<SMenu>& sMenus()
{
    using C = AudioEditWindowController;
    static const std::vector<SMenu> sList = {
            {"fileMenuTitle",
             {{"createNewAudioEditSessionFromSelection"}, {nullptr}, {"saveSession", "Ctrl+S"},
              {"saveSessionAs", "Shift+Ctrl+S"}, {"closeWindow", "Ctrl+W"}, {nullptr},
              {"commitChangesToOriginalFile"}, {"revertToOriginalFile"}, {nullptr}, {"export"}, {"exportRegions"}}},
            {"editMenuTitle",
             {{"editUndo", "Ctrl+Z"}, {"editRedo", "Shift+Ctrl+Z"}, {nullptr}, {"cut", "Ctrl+X"},
              {"copy", "Ctrl+C"}, {"paste", "Ctrl+V"}, {"pasteToBeginning"}, {"pasteToEnd"},
              {"deleteAudioSamples"}, {"deleteMetaInfo"}, {nullptr}, {"selectAll", "Ctrl+A"}, {nullptr},
              {"editFadeMenu", nullptr, C::kEditFadeMenuTag}, {"editLoopMenu", nullptr, C::kEditLoopMenuTag},
              {"editMarkerMenu", nullptr, C::kEditMarkerMenuTag}, {"editRegionMenu", nullptr, C::kEditRegionMenuTag}}},
            {"selectionMenuTitle",
             {{"selectionMakeFadeMenu", nullptr, C::kMakeFadeMenuTag}, {"selectionMakeLoop"},
              {"selectionMakeRegion"}, {"selectionMakeSilence"}, {"selectionMark"}, {"selectionCrop"}, {nullptr},
              {"selectionSetToFadeMenu", nullptr, C::kSetSelectionToFadeMenuTag},
              {"selectionSetToLoopMenu", nullptr, C::kSetSelectionToLoopMenuTag},
              {"selectionSetBetweenMarkersMenu", nullptr, C::kSelectBetweenMarkersMenuTag},
              {"selectionSetToRegionMenu", nullptr, C::kSetSelectionToRegionMenuTag}}},
            {"processMenuTitle",
             {{"actionApplyGainToSelection"}, {"actionApplyGainToEntireContent"}, {nullptr},
              {"actionApplyPluginToSelectionMenu", nullptr, C::kApplyPluginToSelectionMenuTag},
              {"actionApplyPluginToEntireContentMenu", nullptr, C::kApplyPluginToEntireContentMenuTag}, {nullptr},
              {"actionNormalizeSelection"}, {"actionNormalizeEntireContent"}, {nullptr},
              {"actionRemoveDCFromSelection"}, {"actionRemoveDCFromEntireContent"}, {nullptr},
              {"actionInvertSelection"}, {"actionInvertEntireContent"}, {"actionReverseSelection"},
              {"actionReverseEntireContent"}, {"actionSwapChannelsInSelection"},
              {"actionSwapChannelsInEntireContent"}, {nullptr}, {"actionFindPeakInSelection"},
              {"actionFindPeakInEntireContent"}, {nullptr}, {"actionInsertSilence"}, {"actionAddRemoveChannels"},
              {"actionChangeSampleRate"}, {"actionResample"}, {nullptr}, {"actionAutoRegionSelection"},
              {"actionAutoRegionEntireContent"}, {"actionAutoTrim"}}},
    };
    return sList;
}

// The bar's top-level item of the menu with that title, else null.
QAction* sMenuTitled(const QMenuBar& bar, const QString& title)
{
    // The comparison is by displayed text, so a shared menu is recognised only when its title
    // matches the editor's localized one exactly.
    for (QAction* item : bar.actions())
        if ((item->menu() != nullptr) && (item->text() == title))
            return item;
    return nullptr;
}

// The bar's item after that one, else null.
QAction* sItemAfter(const QMenuBar& bar, const QAction* item)
{
    QList<QAction*> items = bar.actions();
    // The cast is there for indexOf, which takes the list's non-const pointer type; the item is
    // not changed.
    qsizetype index = items.indexOf(const_cast<QAction*>(item));
    // Null for the last item as well as for one that is not on the bar. QMenuBar::insertAction
    // appends when it gets null, so the caller can pass the result on unchecked.
    return ((index >= 0) && (index + 1 < items.size())) ? items[index + 1] : nullptr;
}

// The shared menu's items but those of actions the editor's menu has itself (its own take the keys), after a
// separator, without separators at the ends or twice.
void sTakeInSharedItems(QMenu& menu, const QMenu& shared)
{
    // Items are matched by object name, which holds the action. A shared item without a name
    // cannot match and is taken in.
    QSet<QString> ownActions;
    for (const QAction* item : menu.actions())
        if (!item->objectName().isEmpty())
            ownActions.insert(item->objectName());
    QList<QAction*> taken;
    for (QAction* item : shared.actions()) {
        // A separator is dropped when nothing precedes it or another separator does. Where the
        // editor has B itself, the shared items A, separator, B, separator, C become A, separator,
        // C.
        if (item->isSeparator() ? (taken.isEmpty() || taken.back()->isSeparator())
                                : ownActions.contains(item->objectName()))
            continue;
        taken.push_back(item);
    }
    // Removing one is enough, since the loop does not let two separators follow each other.
    if (!taken.isEmpty() && taken.back()->isSeparator())
        taken.pop_back();
    if (taken.isEmpty())
        return;
    // Added after the early return, so that a menu that takes in nothing does not end with a
    // separator. The actions are the shared menu's own objects, not copies: that menu still owns
    // them and has to live on after it has left the bar.
    menu.addSeparator();
    menu.addActions(taken);
}

} // namespace

// MARK: Menus

void AudioEditWindowController::buildEditorMenus(QFWindow& window)
{
    // The items' handlers hold the controller weakly, so a menu does not keep it alive. The
    // pointer is empty unless a shared_ptr already owns the controller, and the items would then
    // do nothing, so this cannot be called from the constructor.
    std::weak_ptr<SessionWindowController> weakThis = weak_from_this();
    for (const SMenu& spec : sMenus()) {
        auto* menu = new QMenu(sQString(localizedString(spec.mTitleKey)), &window);
        menu->setObjectName(QString::fromLatin1(spec.mTitleKey));
        for (const SMenuItem& entry : spec.mItems) {
            if (entry.mAction == nullptr) {
                menu->addSeparator();
                continue;
            }
            QString action = QString::fromLatin1(entry.mAction);
            if (entry.mTag != 0) {
                addSubmenuOpener(*menu, action, entry.mTag);
                continue;
            }
            QByteArray titleKey = (action + QLatin1String("MenuItemTitle")).toLatin1();
            QAction* item = menu->addAction(sQString(localizedString(titleKey.constData())));
            // The name ties the item to its command: the handler below passes it to performAction,
            // and sTakeInSharedItems compares it with the names of the shared items.
            item->setObjectName(action);
            if (entry.mShortcut != nullptr)
                item->setShortcut(QKeySequence(QString::fromLatin1(entry.mShortcut), QKeySequence::PortableText));
            // A shortcut reaches an item whose enabling is stale: it asks again before running.
            QObject::connect(item, &QAction::triggered, &window, [weakThis, item] {
                // The locked pointer also keeps the controller alive until performAction returns,
                // even if the command, such as closing the window, lets go of the last other
                // reference.
                if (std::shared_ptr<SessionWindowController> controller = weakThis.lock())
                    if (controller->validateMenuItem(*item))
                        controller->performAction(item->objectName());
            });
        }
        window.validateMenuBeforeShowing(*menu);
        // Closed, the items stay enabled for their shortcuts, which validate on their own.
        QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] {
            // Qt does not run the shortcut of a disabled action. Without this, Ctrl+C greyed at
            // the last opening would stay dead after a selection was made. Openers of submenus are
            // switched on as well; the next showing of the menu sets them anew through
            // updateMenuItem.
            for (QAction* item : menu->actions())
                item->setEnabled(true);
        });
        mEditorMenus.push_back(menu);
    }
}

// After the application's menus joined the bar: a menu of the same title as one of them takes its items (but
// those of its own actions) after the editor's and its place, the others follow the editor's first menu.
void AudioEditWindowController::installEditorMenus()
{
    QFWindow& window = getWindow();
    // qobject_cast passes null through, so a layout without a menu bar, or with another kind of
    // widget in its place, leads to a new bar.
    QMenuBar* bar = (window.layout() != nullptr) ? qobject_cast<QMenuBar*>(window.layout()->menuBar()) : nullptr;
    if (bar == nullptr) {
        bar = new QMenuBar(&window);
        bar->setObjectName(QStringLiteral("mainMenu"));
        if (window.layout() != nullptr)
            window.layout()->setMenuBar(bar);
    }
    // The editor menu placed last, after which one without a counterpart goes. With File, Edit and
    // Help on the bar and the editor's File, Edit, Selection and Process, the first two replace
    // their namesakes and the result is File, Edit, Selection, Process, Help.
    QAction* previous = nullptr;
    for (QMenu* menu : mEditorMenus) {
        // Makes a second call harmless: the menus are on the bar already, and going on would take
        // in the shared items twice.
        if (bar->actions().contains(menu->menuAction()))
            return;
        QAction* shared = sMenuTitled(*bar, menu->title());
        if (shared != nullptr) {
            sTakeInSharedItems(*menu, *shared->menu());
            // Inserted before the shared item and only then is that one removed: the other way
            // round, its place on the bar would be lost.
            bar->insertAction(shared, menu->menuAction());
            bar->removeAction(shared);
        } else {
            // When the very first menu has no counterpart there is no previous one, so next is
            // null and the menu goes to the end of the bar.
            QAction* next = (previous != nullptr) ? sItemAfter(*bar, previous) : nullptr;
            bar->insertAction(next, menu->menuAction());
        }
        previous = menu->menuAction();
    }
}

// buildEditorMenus must have run by now: with mEditorMenus still empty, no editor menu would reach
// the bar.
void AudioEditWindowController::finalizeSubviewSetup()
{
    installEditorMenus();
}

// Keeps the two refreshes apart: showing the parent menu just decides whether the opener is
// enabled, and showing the submenu itself rebuilds its items. The lists are thus read anew when
// they are about to be seen.
void AudioEditWindowController::addSubmenuOpener(QMenu& menu, const QString& name, int tag)
{
    QByteArray titleKey = (name + QLatin1String("Title")).toLatin1();
    auto* submenu = new QMenu(sQString(localizedString(titleKey.constData())), &menu);
    submenu->setObjectName(name);
    QAction* opener = menu.addMenu(submenu);
    // The opener needs the name as well as the submenu, because sTakeInSharedItems looks at the
    // names of a menu's actions.
    opener->setObjectName(name);
    NSMenuItemAdditions::setTag(*opener, tag);
    // The submenu is the context of these connections, so they end with it. They capture the
    // controller directly, which therefore has to be there whenever the menus can still be shown.
    QObject::connect(&menu, &QMenu::aboutToShow, submenu, [this, opener, tag] { updateMenuItem(*opener, tag); });
    QObject::connect(submenu, &QMenu::aboutToShow, submenu, [this, submenu, tag] { refillMenu(*submenu, tag); });
    // As in the menus above it, closed items stay on for their shortcuts (the make-fade shapes), which validate
    // on their own; filled at once, those shortcuts work before the submenu was ever opened.
    QObject::connect(submenu, &QMenu::aboutToHide, submenu, [submenu] {
        for (QAction* item : submenu->actions())
            NSMenuItemAdditions::setEnabledRecursive(*item, true);
    });
    // Without metadata updateMenu adds nothing, and the filling then waits until the submenu is
    // first shown.
    updateMenu(*submenu, tag);
}

void AudioEditWindowController::refillMenu(QMenu& menu, int superMenuItemTag)
{
    // Clearing removes the actions but not the QMenu objects behind them, so the plug-in families'
    // submenus would pile up with each showing. Just the direct children are deleted by hand:
    // deeper ones go with their parents, and listing them too would delete them twice.
    menu.clear();
    qDeleteAll(menu.findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly));
    updateMenu(menu, superMenuItemTag);
    // Has to come last, because the items were just created and their enabling has not been asked
    // for yet.
    validateMenuItems(menu);
}

// Goes down to the items that run a command. An opener on the way keeps the state it has.
void AudioEditWindowController::validateMenuItems(QMenu& menu)
{
    for (QAction* item : menu.actions()) {
        if (item->menu() != nullptr)
            validateMenuItems(*item->menu());
        else if (!item->isSeparator())
            item->setEnabled(validateMenuItem(*item));
    }
}

// MARK: Submenus

void AudioEditWindowController::updateMenuItem(QAction& menuItem, int tag)
{
    // A tag of neither group leaves the opener as it is. One marker is enough to open the submenu
    // of marker pairs, though it then holds no pair and the rule for its specified item still
    // wants two.
    const CMediaFileMetadata* metadata = getAudioEditSession().getMediaFileMetadata();
    if (sIsAlwaysFilled(tag))
        menuItem.setEnabled(true);
    else if (const SListSubmenu* submenu = sFindListSubmenu(tag))
        menuItem.setEnabled((metadata != nullptr) && (submenu->mCount(*metadata) > 0));
}

void AudioEditWindowController::updateMenu(QMenu& menu, int superMenuItemTag)
{
    const CMediaFileMetadata* metadata = getAudioEditSession().getMediaFileMetadata();
    // Holds for the make-fade and plug-in submenus too, although their items do not come from the
    // metadata.
    if (metadata == nullptr)
        return;
    // The times in the titles follow the horizontal units that the display is set to.
    UInt32 format = CAudioDisplaySettings::getTimeInfoFlagsForHUnits((UInt32) getDisplaySettings().mHUnits, 0);
    MenuTarget target = itemTarget();
    // The marker pairs must be tested before the table is searched: their tag has an entry there,
    // which would list single markers with a null action.
    if (superMenuItemTag == kMakeFadeMenuTag)
        NSMenuAdditions::addItemsWithTarget(menu, mMakeFadeMenuItems, target,
                                            QStringLiteral("selectionMakeFadeAction"));
    else if (superMenuItemTag == kApplyPluginToSelectionMenuTag)
        addApplyPluginItems(menu, target, QStringLiteral("actionApplyPluginToSelection"));
    else if (superMenuItemTag == kApplyPluginToEntireContentMenuTag)
        addApplyPluginItems(menu, target, QStringLiteral("actionApplyPluginToEntireContent"));
    else if (superMenuItemTag == kSelectBetweenMarkersMenuTag)
        addBetweenMarkersItems(menu, *metadata, format, target);
    else if (const SListSubmenu* submenu = sFindListSubmenu(superMenuItemTag))
        submenu->mAdd(menu, *metadata, format, target, QString::fromLatin1(submenu->mAction));
}

// The specified pair first; then each marker with the next one in time, whatever the order of the list.
void AudioEditWindowController::addBetweenMarkersItems(QMenu& menu, const CMediaFileMetadata& metadata,
                                                       UInt32 format, const MenuTarget& target)
{
    NSMenuAdditions::addEnabledItemWithTitle(menu, sQString(localizedString("selectionSetBetweenMarkersSpecified")),
                                             target, QStringLiteral("selectionSetBetweenMarkersSpecifiedAction"),
                                             QKeySequence());
    menu.addSeparator();
    std::vector<CMarker*> markers = metadata.getMarkersInTimeOrder();
    CString pairFormat = localizedString("selectionSetBetweenMarkersFormat");
    // Starting at 1 covers the short lists: none or one marker gives no pair, and three markers
    // give two, the first with the second and the second with the third.
    for (size_t index = 1; index < markers.size(); index++) {
        CString title = LocalizedFormat::format(pairFormat, {markers[index - 1]->getDescription(format),
                                                             markers[index]->getDescription(format)});
        // The item holds the earlier marker alone, so the action's handler has to find the later
        // one by itself.
        NSMenuAdditions::addEnabledItemWithTitle(menu, sQString(title), target,
                                                 QStringLiteral("selectionSetBetweenMarkersAction"), QKeySequence(),
                                                 sPointerData(markers[index - 1]));
    }
}

// Each family's items in a submenu of their own, so that the two plug-in submenus never share an item.
void AudioEditWindowController::addApplyPluginItems(QMenu& menu, const MenuTarget& target, const QString& action)
{
    // Each entry must have a menu, which is dereferenced without a test.
    for (const QAction* family : mApplyPluginMenuItems) {
        // A child of the menu, which is how refillMenu finds and deletes it before the next
        // filling.
        auto* submenu = new QMenu(&menu);
        NSMenuAdditions::addItemsFromMenuWithTarget(*submenu, *family->menu(), target, action);
        NSMenuAdditions::addSubmenu(menu, submenu, family->text())->setObjectName(action);
    }
}

// MARK: Enabling

// Its own items are the spotter's to enable and check.
bool AudioEditWindowController::validateMenuItem(QAction& item)
{
    // A yes from the spotter settles it. A no does not: the base class is asked next and its
    // answer counts. The spotter may not exist yet, hence the test for null.
    return ((mRegionSpotterUIController != nullptr) && mRegionSpotterUIController->validateMenuItem(item)) ||
           SessionWindowController::validateMenuItem(item);
}

bool AudioEditWindowController::isActionEnabled(const QString& action, QAction& menuItem)
{
    // The order of the questions matters: a running action refuses nearly everything, then come
    // the rows that need the undo list, the clipboard or the item at the selection, then sRules,
    // and last the base class. Asking has a side effect, since the undo, redo and delete rows also
    // set the title of menuItem; during a running action these titles stay as they were.
    CAudioEditSession& session = getAudioEditSession();
    // Closing stays possible: the window's own close button is there too.
    if (session.hasRunningAction())
        return (action == QLatin1String("closeWindow")) && SessionWindowController::isActionEnabled(action, menuItem);

    // Null when there is nothing to undo. Committing and reverting take that as the sign that
    // there is no change to write or drop.
    const CString* undoName = session.getUndoName();
    if (action == QLatin1String("commitChangesToOriginalFile"))
        return (session.getMediaAsset() != nullptr) && (undoName != nullptr);
    if (action == QLatin1String("revertToOriginalFile"))
        return undoName != nullptr;
    if (action == QLatin1String("editUndo"))
        return titleUndoRedoItem(menuItem, undoName, "undoFormat", "undo");
    if (action == QLatin1String("editRedo"))
        return titleUndoRedoItem(menuItem, session.getRedoName(), "redoFormat", "redo");
    if ((action == QLatin1String("paste")) || (action == QLatin1String("pasteToBeginning")) ||
        (action == QLatin1String("pasteToEnd")))
        return doesPasteboardContainAudioEditData();
    if (action == QLatin1String("deleteMetaInfo"))
        return titleDeleteMetaInfoItem(menuItem);

    auto rule = sRules().find(action);
    if (rule == sRules().end())
        return SessionWindowController::isActionEnabled(action, menuItem);
    const CAudioDisplaySettings& settings = getDisplaySettings();
    const CEditMediaFile* file = getEditMediaFile();
    const CMediaFileMetadata* metadata = session.getMediaFileMetadata();
    // The values go to the fields by position, and several neighbours are of type bool, so
    // exchanging two fields in SEditorState alone would still compile and answer wrongly. Without
    // a file or metadata the counts are 0 and the content is false, which the rules can take
    // without tests for null.
    SEditorState state = {settings.mSelectionDuration > CTimeInfo::mZero,
                          settings.mSelectionDuration == CTimeInfo::mZero,
                          areAllChannelsSelected(),
                          (file != nullptr) && (file->getDuration() > CTimeInfo::mZero),
                          (file != nullptr) ? file->getChannels() : (UInt16) 0,
                          settings.mSelectionChannelCount,
                          (metadata != nullptr) ? metadata->getMarkers().getCount() : 0,
                          (metadata != nullptr) ? metadata->getRegions().getCount() : 0};
    return rule->second(state);
}

bool AudioEditWindowController::titleUndoRedoItem(QAction& item, const CString* name, const char* formatKey,
                                                  const char* plainKey) const
{
    // Null and empty differ: null disables the item, while an empty name leaves it enabled, both
    // under the plain title. A name such as "Cut" is put into the format.
    bool named = (name != nullptr) && !name->isEmpty();
    item.setText(sQString(named ? LocalizedFormat::format(localizedString(formatKey), {*name}) :
                                  localizedString(plainKey)));
    return name != nullptr;
}

bool AudioEditWindowController::titleDeleteMetaInfoItem(QAction& item) const
{
    // Receives the word for the kind of item found, which becomes part of the title.
    CString kind;
    bool found = findMetaInfoAtSelection(kind);
    // Without an item the title it had last stays.
    if (found)
        item.setText(sQString(LocalizedFormat::format(localizedString("deleteMetaInfoFormat"), {kind})));
    return found;
}

bool AudioEditWindowController::findMetaInfoAtSelection(CString& kind) const
{
    // Stays false without metadata, in which case kind is left untouched.
    bool found = false;
    if (const CMediaFileMetadata* metadata = getAudioEditSession().getMediaFileMetadata())
        CAudioEditActionDeleteMetaInfo::findMetaInfoAtSelection(getDisplaySettings(), *metadata, found, kind);
    return found;
}

bool AudioEditWindowController::areAllChannelsSelected() const
{
    const CEditMediaFile* file = getEditMediaFile();
    // The bitmap must match exactly: for a stereo file the mask is 3, so a bitmap of 1, one
    // channel alone, is not enough.
    return (file != nullptr) && (getDisplaySettings().mSelectionChannelBitmap == sAllChannelsMask(file->getChannels()));
}

// MARK: Keys

void AudioEditWindowController::keyDown(const SKeyEvent& event)
{
    // A field that is being edited ends its editing with Return and Enter, which Qt then passes on to the window:
    // they are the field's, not the selection's.
    bool isReturnOrEnter = (event.mKeyCode == KeyMap::kReturnKeyCode) || (event.mKeyCode == KeyMap::kEnterKeyCode);
    if (isReturnOrEnter && (qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr))
        return;
    UInt32 flags = event.mModifierFlags;
    // Return and Enter alone use this strict test. The other keys look at the modifiers they know
    // and ignore the rest, so Shift held with Command and an arrow still zooms.
    bool noModifiers = (flags & kHeldModifiersMask) == 0;
    bool command = (flags & KeyMap::kCommandKeyMask) != 0;
    bool option = (flags & KeyMap::kOptionKeyMask) != 0;
    bool shift = (flags & KeyMap::kShiftKeyMask) != 0;
    switch (event.mKeyCode) {
        case KeyMap::kReturnKeyCode:
            if (noModifiers)
                resetSelection();
            // Reached with modifiers held too: the key is then swallowed and not handed to the
            // general handler.
            return;
        case KeyMap::kEnterKeyCode:
            if (noModifiers)
                selectionMark();
            return;
        case KeyMap::kDeleteKeyCode:
        case kForwardDeleteKeyCode:
            deleteKeyDown(option);
            return;
        case KeyMap::kLeftArrowKeyCode:
            // From the most specific combination down: tested after Command alone, Command with
            // Option would never be reached. Option alone is not looked at and moves the playhead.
            if (command && option)
                selectPreviousRegion();
            else if (command)
                mAudioWaveformView->decreaseHorizontalZoom();
            else if (shift)
                extendSelectionEarlier();
            else
                movePlayheadEarlier();
            return;
        case KeyMap::kRightArrowKeyCode:
            if (command && option)
                selectNextRegion();
            else if (command)
                mAudioWaveformView->increaseHorizontalZoom();
            else if (shift)
                extendSelectionLater();
            else
                movePlayheadLater();
            return;
        // Without Command the vertical arrows are swallowed: the transport must not get them.
        case KeyMap::kDownArrowKeyCode:
            if (command)
                mAudioWaveformView->decreaseVerticalZoom();
            return;
        case KeyMap::kUpArrowKeyCode:
            if (command)
                mAudioWaveformView->increaseVerticalZoom();
            return;
        default:
            // Gets just the keys without a case above, since each of those cases returns.
            KeyboardInputHandler::keyDown(event);
    }
}

void AudioEditWindowController::deleteKeyDown(bool option)
{
    // findMetaInfoAtSelection needs it, but only its result matters here.
    CString kind;
    if (option) {
        // With Option the key removes the fade, loop or other item found at the selection, and
        // without one it does nothing; it does not fall back to the samples.
        if (findMetaInfoAtSelection(kind))
            deleteMetaInfo();
    } else if ((getDisplaySettings().mSelectionDuration > CTimeInfo::mZero) && areAllChannelsSelected()) {
        // The condition is that of sSelectionOnAllChannels, repeated because the key calls the
        // command directly and not through the menu item that the rule would disable.
        deleteAudioSamples();
    }
}
