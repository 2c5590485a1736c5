// The application's menus: laid out here once and shared by every session window's bar. An item is named by its
// action; choosing it asks, as a responder chain would, the focused text field or list (the edit actions), then the
// key session window, then the delegate's command. Each shared menu is brought up to date just before it opens.

#include "QFAppDelegate.h"
#include "QFAppDelegateInternals.h"

#include "Audio Edit/AudioEditWindowController.h"
#include "CDatabase.h"
#include "CErrorRegistry.h"
#include "CLogServices.h"
#include "CRecentItemsRegistry.h"
#include "MenuAdditions.h"
#include "QFWindow.h"
#include "SessionWindowController.h"
#include "StringsTable.h"

#include <QApplication>
#include <QKeySequence>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>

#include <cstring>

namespace {

// Marks the items laid out here: the log and colour windows' and the recent documents' look after themselves.
constexpr const char* kSharedItemProperty = "sharedMenuItem";

// There is no file-manager extension to install on this system.
constexpr SError kNotImplementedError = makeError('Core', '!imp');

enum class EItemKind {
    kSeparator,
    // The delegate's own command.
    kCommand,
    // The key window's action.
    kKeyWindowAction,
    kOpenRecentMenu,
    // An item titled by its action, which a window's controller finds and sets up: the log and colour windows'.
    kWindowToggle,
};

struct SSharedItem {
    EItemKind mKind;
    const char* mAction = nullptr;
    const char* mTitleKey = nullptr;
    void (*mCommand)(QFAppDelegate& delegate) = nullptr;
    const char* mShortcut = nullptr;
    // Application-wide shortcuts work in every window; the others only where the item is in the window's bar, so
    // that a window with its own item of that action takes the key alone.
    bool mIsApplicationWide = false;
};

struct SSharedMenu {
    const char* mTitleKey;
    std::vector<SSharedItem> mItems;
};

constexpr SSharedItem kSeparator{EItemKind::kSeparator};

const std::vector<SSharedMenu>& sSharedMenus()
{
    using K = EItemKind;
    using D = QFAppDelegate;
    static const std::vector<SSharedMenu> sMenus = {
            {"applicationMenuTitle",
             {{K::kCommand, "orderFrontStandardAboutPanel:", "aboutMenuItemTitle", [](D& d) { d.showAboutWindow(); }},
              kSeparator,
              {K::kCommand, "showPreferencesWindow:", "preferencesMenuItemTitle", [](D& d) { d.showPreferencesWindow(); },
               "Ctrl+,", true},
              kSeparator,
              {K::kCommand, "doCheckForUpdate:", "checkForUpdatesMenuItemTitle", [](D& d) { d.doCheckForUpdate(); }},
              {K::kCommand, "automaticallyCheckForUpdates:", "automaticallyCheckForUpdatesMenuItemTitle",
               [](D& d) { d.automaticallyCheckForUpdates(); }},
              kSeparator,
              {K::kCommand, "installFinderContextualMenuPlugin:", "installFinderContextualMenuPluginMenuItemTitle",
               [](D& d) { d.installFinderContextualMenuPlugin(); }},
              kSeparator,
              {K::kCommand, "terminate:", "quitMenuItemTitle", [](D& d) { (void) d.applicationShouldTerminate(); },
               "Ctrl+Q", true}}},
            {"fileMenuTitle",
             {{K::kCommand, "createNewSearchSession:", "createNewSearchSessionMenuItemTitle",
               [](D& d) { d.createNewSearchSession(); }, "Ctrl+N", true},
              {K::kCommand, "createNewAudioConvertSession:", "createNewAudioConvertSessionMenuItemTitle",
               [](D& d) { d.createNewAudioConvertSession(); }, "Alt+Ctrl+N", true},
              {K::kCommand, "createNewAudioEditSession:", "createNewAudioEditSessionMenuItemTitle",
               [](D& d) { d.createNewAudioEditSession(); }, "Shift+Ctrl+N", true},
              {K::kCommand, "createNewAudioEditSessionFromPasteboard:",
               "createNewAudioEditSessionFromPasteboardMenuItemTitle",
               [](D& d) { d.createNewAudioEditSessionFromPasteboard(); }},
              kSeparator,
              {K::kCommand, "openSession:", "openSessionMenuItemTitle", [](D& d) { d.openSession(); }, "Ctrl+O",
               true},
              {K::kOpenRecentMenu},
              {K::kCommand, "addOpenWithApplication:", "addOpenWithApplicationMenuItemTitle",
               [](D& d) { d.addOpenWithApplication(); }},
              kSeparator,
              {K::kKeyWindowAction, "closeWindow", "closeWindowMenuItemTitle", nullptr, "Ctrl+W"},
              {K::kKeyWindowAction, "saveSession", "saveSessionMenuItemTitle", nullptr, "Ctrl+S"},
              {K::kKeyWindowAction, "saveSessionAs", "saveSessionAsMenuItemTitle", nullptr, "Shift+Ctrl+S"}}},
            {"editMenuTitle",
             {{K::kKeyWindowAction, "editUndo", "undoMenuItemTitle", nullptr, "Ctrl+Z"},
              {K::kKeyWindowAction, "editRedo", "redoMenuItemTitle", nullptr, "Shift+Ctrl+Z"},
              kSeparator,
              {K::kKeyWindowAction, "cut", "cutMenuItemTitle", nullptr, "Ctrl+X"},
              {K::kKeyWindowAction, "copy", "copyMenuItemTitle", nullptr, "Ctrl+C"},
              {K::kKeyWindowAction, "paste", "pasteMenuItemTitle", nullptr, "Ctrl+V"},
              kSeparator,
              {K::kKeyWindowAction, "selectAll", "selectAllMenuItemTitle", nullptr, "Ctrl+A"}}},
            {"databaseMenuTitle",
             {{K::kCommand, "databaseImportFoldersFiles:", "databaseImportFilesFoldersMenuItemTitle",
               [](D& d) { d.databaseImportFoldersFiles(); }},
              {K::kCommand, "databaseImportDatabase:", "databaseImportDatabaseMenuItemTitle",
               [](D& d) { d.databaseImportDatabase(); }},
              {K::kCommand, "databaseImportITunesLibrary:", "databaseImportITunesLibraryMenuItemTitle",
               [](D& d) { d.databaseImportITunesLibrary(); }},
              kSeparator,
              {K::kCommand, "databaseImportMetadata:", "databaseImportMetadataMenuItemTitle",
               [](D& d) { d.databaseImportMetadata(); }},
              kSeparator,
              {K::kCommand, "databaseExportDatabase:", "databaseExportDatabaseMenuItemTitle",
               [](D& d) { d.databaseExportDatabase(); }}}},
            {"logWindowMenuItemMenuTitle",
             {{K::kWindowToggle, "<LOGWINDOW>"},
              {K::kWindowToggle, "<COLORWINDOW>"},
              kSeparator,
              {K::kCommand, "showPluginManager:", "pluginsMenuItemTitle", [](D& d) { d.showPluginManagerWindow(); }}}},
            {"helpMenuTitle",
             {{K::kCommand, "goToHelpCenter:", "goToHelpCenterMenuItemTitle", [](D& d) { d.goToHelpCenter(); }},
              {K::kCommand, "goToQuillfenOnline:", "goToQuillfenOnlineMenuItemTitle",
               [](D& d) { d.goToQuillfenOnline(); }},
              kSeparator,
              {K::kCommand, "sendFeedbackToQuillfen:", "sendFeedbackToQuillfenMenuItemTitle",
               [](D& d) { d.sendFeedbackToQuillfen(); }}}},
    };
    return sMenus;
}

QString sTitle(const char* key)
{
    return QString::fromUtf8(
            StringsTable::get(QFAppDelegate::kStringsTable).getString(CString(key)).getCString().getBytes());
}

// The slot a text field or a list answers an edit action with; null for other actions.
const char* sEditSlot(const QString& action)
{
    static const std::pair<const char*, const char*> kSlots[] = {{"editUndo", "undo()"}, {"editRedo", "redo()"},
            {"cut", "cut()"}, {"copy", "copy()"}, {"paste", "paste()"}, {"selectAll", "selectAll()"}};
    for (const auto& [name, slot] : kSlots)
        if (action == QLatin1String(name))
            return slot;
    return nullptr;
}

// The focused widget of the key window, or one around it inside that window, that has the action's slot.
QWidget* sTextResponder(const QString& action)
{
    const char* slot = sEditSlot(action);
    QWidget* window = QApplication::activeWindow();
    if ((slot == nullptr) || (window == nullptr))
        return nullptr;
    for (QWidget* widget = QApplication::focusWidget(); (widget != nullptr) && (widget != window);
         widget = widget->parentWidget())
        if (widget->metaObject()->indexOfSlot(slot) >= 0)
            return widget;
    return nullptr;
}

bool sIsShared(const QAction& item)
{
    return item.property(kSharedItemProperty).toBool();
}

} // namespace

// MARK: Layout

void QFAppDelegate::setUpMainMenu()
{
    for (const SSharedMenu& layout : sSharedMenus()) {
        QMenu* menu = mInternals->mMainMenu->addMenu(sTitle(layout.mTitleKey));
        menu->setObjectName(QString::fromLatin1(layout.mTitleKey));
        mInternals->mSharedMenus.push_back(menu);
        for (const SSharedItem& item : layout.mItems) {
            if (item.mKind == EItemKind::kSeparator) {
                menu->addSeparator();
            } else if (item.mKind == EItemKind::kOpenRecentMenu) {
                mInternals->mOpenRecentMenu = menu->addMenu(sTitle("openRecentMenuTitle"));
                mInternals->mOpenRecentMenu->setObjectName(QStringLiteral("openRecentMenu"));
            } else if (item.mKind == EItemKind::kWindowToggle) {
                menu->addAction(QString::fromLatin1(item.mAction));
            } else {
                addSharedItem(*menu, item.mAction, item.mTitleKey, item.mCommand, item.mShortcut,
                              item.mIsApplicationWide);
            }
        }
        QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] {
            menuNeedsUpdate(*menu);
            validateSharedMenuItems(*menu);
        });
        // Closed, the items stay on for their shortcuts, which ask again before they run.
        QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] {
            for (QAction* item : menu->actions())
                if (sIsShared(*item))
                    item->setEnabled(true);
        });
    }
}

void QFAppDelegate::setUpColorAndLogWindows(CColorRegistry* colorRegistry)
{
    // Each window's item, found by the controller in the menu of that title.
    mInternals->mColorWindowController = ColorWindowController::colorWindowControllerWithColorRegistry(colorRegistry,
            QStringLiteral("<COLORWINDOW>"), sTitle("colorWindowMenuItemMenuTitle"), *mInternals->mMainMenu);
    mInternals->mLogWindowController = std::make_unique<LogWindowController>(QStringLiteral("LogWindow"));
    mInternals->mLogWindowController->setupMenuItemWithTitle(QStringLiteral("<LOGWINDOW>"),
            sTitle("logWindowMenuItemMenuTitle"), *mInternals->mMainMenu);
}

void QFAppDelegate::addSharedItem(QMenu& menu, const char* action, const char* titleKey,
                                  void (*command)(QFAppDelegate& delegate), const char* shortcut,
                                  bool isApplicationWide)
{
    QAction* item = addCommandMenuItem(menu, nullptr, action, sTitle(titleKey),
            command ? std::function<void()>([this, command] { command(*this); }) : std::function<void()>(),
            shortcut, isApplicationWide);
    item->setCheckable(std::strcmp(action, "automaticallyCheckForUpdates:") == 0);
}

QAction* QFAppDelegate::addCommandMenuItem(QMenu& menu, QAction* before, const char* action, const QString& title,
                                           std::function<void()> command, const char* shortcut,
                                           bool isApplicationWide)
{
    auto* item = new QAction(title, &menu);
    item->setObjectName(QString::fromLatin1(action));
    item->setProperty(kSharedItemProperty, true);
    // A window whose own menu takes these in leaves their enabling to the application.
    item->setProperty(QFWindow::kApplicationMenuItemProperty, true);
    if (shortcut != nullptr)
        item->setShortcut(QKeySequence(QString::fromLatin1(shortcut), QKeySequence::PortableText));
    if (isApplicationWide)
        item->setShortcutContext(Qt::ApplicationShortcut);
    if (command)
        mInternals->mCommands[item->objectName()] = std::move(command);
    QObject::connect(item, &QAction::triggered, item, [this, item] { performMenuItem(*item); });
    menu.insertAction(before, item);
    return item;
}

QMenu* QFAppDelegate::getSharedMenu(const char* titleKey) const
{
    for (QMenu* menu : mInternals->mSharedMenus)
        if (menu->objectName() == QLatin1String(titleKey))
            return menu;
    return nullptr;
}

QMenu* QFAppDelegate::getApplicationMenu() const
{
    return getSharedMenu("applicationMenuTitle");
}

QMenu* QFAppDelegate::getDatabaseMenu() const
{
    return getSharedMenu("databaseMenuTitle");
}

QMenu* QFAppDelegate::getHelpMenu() const
{
    return getSharedMenu("helpMenuTitle");
}

QMenuBar* QFAppDelegate::installMainMenu(QWidget& window) const
{
    // Qt on Linux shows a menu bar only inside a window: each window gets a bar of its own over the same menus.
    auto* bar = new QMenuBar(&window);
    bar->setObjectName(QStringLiteral("mainMenu"));
    // Before the launch made them there are none.
    if (mInternals->mMainMenu != nullptr)
        bar->addActions(mInternals->mMainMenu->actions());
    if (QLayout* layout = window.layout())
        layout->setMenuBar(bar);
    return bar;
}

// A window's own menus that took shared items in (an editor's File menu) validate them as the shared menus do.
void QFAppDelegate::validateSharedItemsOfWindowMenus(QWidget& window)
{
    auto* bar = window.findChild<QMenuBar*>(QStringLiteral("mainMenu"));
    if (bar == nullptr)
        return;
    for (QAction* top : bar->actions()) {
        QMenu* menu = top->menu();
        if ((menu == nullptr) || (std::find(mInternals->mSharedMenus.begin(), mInternals->mSharedMenus.end(), menu) !=
                                  mInternals->mSharedMenus.end()))
            continue;
        QObject::connect(menu, &QMenu::aboutToShow, menu, [this, menu] { validateSharedMenuItems(*menu); });
    }
}

// MARK: Enabling and choosing

std::shared_ptr<SessionWindowController> QFAppDelegate::keySessionWindowController() const
{
    QWidget* keyWindow = QApplication::activeWindow();
    if (keyWindow == nullptr)
        return nullptr;
    for (const std::shared_ptr<SessionWindowController>& controller : mInternals->mSessionWindowControllersArray)
        if (controller->isWindowLoaded() && (&controller->getWindow() == keyWindow))
            return controller;
    return nullptr;
}

bool QFAppDelegate::validateMenuItem(QAction& item)
{
    QString action = item.objectName();
    if (action == QLatin1String("clearOpenRecentSessions:"))
        return CRecentItemsRegistry::getItemCount(kRecentSessionsCategory) > 0;
    if ((action == QLatin1String("databaseImportMetadata:")) || (action == QLatin1String("databaseExportDatabase:")))
        return CDatabase::getMediaAssetLibraryCount() > 0;
    if (action == QLatin1String("createNewAudioEditSessionFromPasteboard:"))
        return AudioEditWindowController::doesPasteboardContainAudioEditData();
    return true;
}

void QFAppDelegate::menuNeedsUpdate(QMenu& menu)
{
    std::shared_ptr<SessionWindowController> controller = keySessionWindowController();
    QAction* superItem = NSMenuAdditions::superMenuItem(menu);
    int superTag = (superItem != nullptr) ? NSMenuItemAdditions::getTag(*superItem) : 0;
    if (superTag != 0) {
        menu.clear();
        qDeleteAll(menu.findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly));
        if (controller != nullptr)
            controller->updateMenu(menu, superTag);
        return;
    }
    for (QAction* item : menu.actions()) {
        int tag = NSMenuItemAdditions::getTag(*item);
        if (tag == 0)
            continue;
        if (controller != nullptr)
            controller->updateMenuItem(*item, tag);
        else
            item->setEnabled(false);
    }
}

// Who answers a shared item, in the order a responder chain asks: the focused field or list, the key window, the
// delegate's command.
QFAppDelegate::SResponder QFAppDelegate::responderFor(const QAction& item) const
{
    SResponder responder;
    QString action = item.objectName();
    responder.mField = sTextResponder(action);
    if (responder.mField != nullptr)
        return responder;
    std::shared_ptr<SessionWindowController> controller = keySessionWindowController();
    if ((controller != nullptr) && controller->respondsToAction(action))
        responder.mWindow = controller;
    else if (auto found = mInternals->mCommands.find(action); found != mInternals->mCommands.end())
        responder.mCommand = &found->second;
    return responder;
}

bool QFAppDelegate::validateSharedMenuItem(QAction& item)
{
    SResponder responder = responderFor(item);
    if (responder.mWindow != nullptr)
        return responder.mWindow->validateMenuItem(item);
    return (responder.mField != nullptr) || ((responder.mCommand != nullptr) && validateMenuItem(item));
}

void QFAppDelegate::validateSharedMenuItems(QMenu& menu)
{
    for (QAction* item : menu.actions())
        if (sIsShared(*item) && (NSMenuItemAdditions::getTag(*item) == 0))
            item->setEnabled(validateSharedMenuItem(*item));
}

// A shortcut reaches an item whose enabling may be stale: it asks again before running.
void QFAppDelegate::performMenuItem(QAction& item)
{
    SResponder responder = responderFor(item);
    if (responder.mField != nullptr) {
        QByteArray slot(sEditSlot(item.objectName()));
        slot.chop(2);
        QMetaObject::invokeMethod(responder.mField, slot.constData());
    } else if ((responder.mWindow != nullptr) && responder.mWindow->validateMenuItem(item)) {
        responder.mWindow->performAction(item.objectName());
    } else if ((responder.mCommand != nullptr) && validateMenuItem(item)) {
        (*responder.mCommand)();
    }
}

// MARK: Commands

void QFAppDelegate::showAboutWindow()
{
    if (mInternals->mAboutWindowController != nullptr)
        mInternals->mAboutWindowController->showWindow();
}

void QFAppDelegate::databaseImportMetadata()
{
    CDatabase::importMetadata();
}

void QFAppDelegate::databaseExportDatabase()
{
    CDatabase::exportDatabase();
}

void QFAppDelegate::startupInstallFinderContextualMenuPlugin()
{
    if (QAction* item = NSMenuAdditions::submenuItemWithAction(*getApplicationMenu(),
                QStringLiteral("installFinderContextualMenuPlugin:")))
        item->setVisible(false);
}

// The installation has nothing to install here: it fails at its first step, with no question and nothing sent.
void QFAppDelegate::installFinderContextualMenuPlugin()
{
    LogErrorCode(kNotImplementedError, CString("installing the file manager's contextual menu extension"));
}
