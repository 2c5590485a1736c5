// The editor's menus in its window's menu bar, which items they enable and how they are titled, and its keys.

#include "AudioEditWindowController.h"

#include "CAudioDisplaySettings.h"
#include "CAudioEditActionDeleteMetaInfo.h"
#include "CAudioEditSession.h"
#include "CEditMediaFile.h"
#include "CMediaFileMetadata.h"
#include "LocalizedFormat.h"
#include "QFWindow.h"
#include "StringsTable.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include <map>

namespace {

constexpr UInt16 kForwardDeleteKeyCode = 117;
// The platform sets the numeric pad bit on every keypad key, Enter among them: it names the key, no held modifier.
constexpr UInt32 kHeldModifiersMask = 0xFFFF0000U & ~KeyMap::kNumericPadKeyMask;

// What the enabling rules read, taken from the session once per question.
struct SEditorState {
    bool mHasSelection;
    bool mIsInsertionPoint;
    bool mAllChannelsSelected;
    bool mHasContent;
    UInt16 mChannels;
    UInt16 mSelectionChannelCount;
    UInt32 mMarkers;
    UInt32 mRegions;
};

using Rule = bool (*)(const SEditorState&);

bool sAlways(const SEditorState&)
{
    return true;
}

bool sSelection(const SEditorState& state)
{
    return state.mHasSelection;
}

bool sSelectionOnAllChannels(const SEditorState& state)
{
    return state.mHasSelection && state.mAllChannelsSelected;
}

bool sContent(const SEditorState& state)
{
    return state.mHasContent;
}

// The rows whose answer the editor's state alone gives; the undo list, the clipboard and the item at the
// selection are asked for where they are needed.
const std::map<QString, Rule>& sRules()
{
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

UInt64 sAllChannelsMask(UInt16 channels)
{
    return (channels >= 64) ? ~0ULL : ((1ULL << channels) - 1);
}

// An item of the editor's menus: its action and its shortcut in portable text; no action for a separator.
struct SMenuItem {
    const char* mAction;
    const char* mShortcut = nullptr;
};

struct SMenu {
    const char* mTitleKey;
    std::vector<SMenuItem> mItems;
};

const std::vector<SMenu>& sMenus()
{
    static const std::vector<SMenu> sList = {
            {"fileMenuTitle",
             {{"createNewAudioEditSessionFromSelection"}, {nullptr}, {"saveSession", "Ctrl+S"},
              {"saveSessionAs", "Shift+Ctrl+S"}, {"closeWindow", "Ctrl+W"}, {nullptr},
              {"commitChangesToOriginalFile"}, {"revertToOriginalFile"}, {nullptr}, {"export"}, {"exportRegions"}}},
            {"editMenuTitle",
             {{"editUndo", "Ctrl+Z"}, {"editRedo", "Shift+Ctrl+Z"}, {nullptr}, {"cut", "Ctrl+X"},
              {"copy", "Ctrl+C"}, {"paste", "Ctrl+V"}, {"pasteToBeginning"}, {"pasteToEnd"},
              {"deleteAudioSamples"}, {"deleteMetaInfo"}, {nullptr}, {"selectAll", "Ctrl+A"}}},
            {"selectionMenuTitle",
             {{"selectionMakeLoop"}, {"selectionMakeRegion"}, {"selectionMakeSilence"}, {"selectionMark"},
              {"selectionCrop"}}},
            {"processMenuTitle",
             {{"actionApplyGainToSelection"}, {"actionApplyGainToEntireContent"}, {nullptr},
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

QString sQString(const CString& text)
{
    return QString::fromUtf8(text.getCString().getBytes());
}

// The bar's top-level item of the menu with that title, else null.
QAction* sMenuTitled(const QMenuBar& bar, const QString& title)
{
    for (QAction* item : bar.actions())
        if ((item->menu() != nullptr) && (item->text() == title))
            return item;
    return nullptr;
}

// The bar's item after that one, else null.
QAction* sItemAfter(const QMenuBar& bar, const QAction* item)
{
    QList<QAction*> items = bar.actions();
    qsizetype index = items.indexOf(const_cast<QAction*>(item));
    return ((index >= 0) && (index + 1 < items.size())) ? items[index + 1] : nullptr;
}

} // namespace

// MARK: Menus

void AudioEditWindowController::buildEditorMenus(QFWindow& window)
{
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
            QByteArray titleKey = (action + QLatin1String("MenuItemTitle")).toLatin1();
            QAction* item = menu->addAction(sQString(localizedString(titleKey.constData())));
            item->setObjectName(action);
            if (entry.mShortcut != nullptr)
                item->setShortcut(QKeySequence(QString::fromLatin1(entry.mShortcut), QKeySequence::PortableText));
            // A shortcut reaches an item whose enabling is stale: it asks again before running.
            QObject::connect(item, &QAction::triggered, &window, [weakThis, item] {
                if (std::shared_ptr<SessionWindowController> controller = weakThis.lock())
                    if (controller->validateMenuItem(*item))
                        controller->performAction(item->objectName());
            });
        }
        window.validateMenuBeforeShowing(*menu);
        // Closed, the items stay enabled for their shortcuts, which validate on their own.
        QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] {
            for (QAction* item : menu->actions())
                item->setEnabled(true);
        });
        mEditorMenus.push_back(menu);
    }
}

// After the application's menus joined the bar: a menu of the same title as one of them takes its items after
// the editor's and its place, the others follow the editor's first menu.
void AudioEditWindowController::installEditorMenus()
{
    QFWindow& window = getWindow();
    QMenuBar* bar = (window.layout() != nullptr) ? qobject_cast<QMenuBar*>(window.layout()->menuBar()) : nullptr;
    if (bar == nullptr) {
        bar = new QMenuBar(&window);
        bar->setObjectName(QStringLiteral("mainMenu"));
        if (window.layout() != nullptr)
            window.layout()->setMenuBar(bar);
    }
    QAction* previous = nullptr;
    for (QMenu* menu : mEditorMenus) {
        if (bar->actions().contains(menu->menuAction()))
            return;
        QAction* shared = sMenuTitled(*bar, menu->title());
        if (shared != nullptr) {
            menu->addSeparator();
            menu->addActions(shared->menu()->actions());
            bar->insertAction(shared, menu->menuAction());
            bar->removeAction(shared);
        } else {
            QAction* next = (previous != nullptr) ? sItemAfter(*bar, previous) : nullptr;
            bar->insertAction(next, menu->menuAction());
        }
        previous = menu->menuAction();
    }
}

void AudioEditWindowController::finalizeSubviewSetup()
{
    installEditorMenus();
}

// MARK: Enabling

bool AudioEditWindowController::isActionEnabled(const QString& action, QAction& menuItem)
{
    CAudioEditSession& session = getAudioEditSession();
    // Closing stays possible: the window's own close button is there too.
    if (session.hasRunningAction() || !isCommandAvailable(action))
        return (action == QLatin1String("closeWindow")) && SessionWindowController::isActionEnabled(action, menuItem);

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
    bool named = (name != nullptr) && !name->isEmpty();
    item.setText(sQString(named ? LocalizedFormat::format(localizedString(formatKey), {*name}) :
                                  localizedString(plainKey)));
    return name != nullptr;
}

bool AudioEditWindowController::titleDeleteMetaInfoItem(QAction& item) const
{
    CString kind;
    bool found = findMetaInfoAtSelection(kind);
    // Without an item the title it had last stays.
    if (found)
        item.setText(sQString(LocalizedFormat::format(localizedString("deleteMetaInfoFormat"), {kind})));
    return found;
}

bool AudioEditWindowController::findMetaInfoAtSelection(CString& kind) const
{
    bool found = false;
    if (const CMediaFileMetadata* metadata = getAudioEditSession().getMediaFileMetadata())
        CAudioEditActionDeleteMetaInfo::findMetaInfoAtSelection(getDisplaySettings(), *metadata, found, kind);
    return found;
}

bool AudioEditWindowController::areAllChannelsSelected() const
{
    const CEditMediaFile* file = getEditMediaFile();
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
    bool noModifiers = (flags & kHeldModifiersMask) == 0;
    bool command = (flags & KeyMap::kCommandKeyMask) != 0;
    bool option = (flags & KeyMap::kOptionKeyMask) != 0;
    bool shift = (flags & KeyMap::kShiftKeyMask) != 0;
    switch (event.mKeyCode) {
        case KeyMap::kReturnKeyCode:
            if (noModifiers)
                resetSelection();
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
            KeyboardInputHandler::keyDown(event);
    }
}

void AudioEditWindowController::deleteKeyDown(bool option)
{
    CString kind;
    if (option) {
        if (findMetaInfoAtSelection(kind))
            deleteMetaInfo();
    } else if ((getDisplaySettings().mSelectionDuration > CTimeInfo::mZero) && areAllChannelsSelected()) {
        deleteAudioSamples();
    }
}
