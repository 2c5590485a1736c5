/*
 * Adds what QAction and QMenu lack here: a tag, a replaceable target called on triggering, and
 * walks up and down nested menus. An item's action name is its object name, its represented object
 * is its data, and its target sits in a child object, so copying and searching work from the item
 * itself. Recursive calls descend through submenus to the items without one, while the upward walk
 * goes from a menu to the item that opens it and on to the menu holding that item.
 */
#include "MenuAdditions.h"

#include "CLogServices.h"
#include "CString.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace {

constexpr const char* kTagProperty = "tag";

// Holds an item's target as a child of the item, so that it goes with it.
class CMenuTargetHolder : public QObject {
public:
    CMenuTargetHolder(QAction& item, MenuTarget target) : QObject(&item), mTarget(std::move(target))
    {
        // sHolder finds the holder by this name. The class declares no Q_OBJECT, so the type alone
        // would not tell it from other QObject children.
        setObjectName(QStringLiteral("menuTarget"));
        // The holder is the connection's context, so deleting the holder also disconnects the
        // target.
        QObject::connect(&item, &QAction::triggered, this, [this, &item] { mTarget(item); });
    }

    MenuTarget mTarget;
};

CMenuTargetHolder* sHolder(const QAction& item)
{
    return item.findChild<CMenuTargetHolder*>(QStringLiteral("menuTarget"), Qt::FindDirectChildrenOnly);
}

void sLog(const QString& text)
{
    CLogServices::logMessage(CString(text.toUtf8().constData()));
}

void sLogItem(const QAction& item, const QString& indent);

// Calls sLogItem, which calls back for a submenu. Both steps add two spaces, so a submenu's items
// stand four deeper than the item that opens it.
void sLogMenu(const QMenu& menu, const QString& indent)
{
    sLog(indent + QStringLiteral("Menu: ") + menu.title());
    for (const QAction* item : menu.actions())
        sLogItem(*item, indent + QStringLiteral("  "));
}

void sLogItem(const QAction& item, const QString& indent)
{
    sLog(indent + QStringLiteral("item: ") + item.text());
    if (item.menu() != nullptr)
        sLogMenu(*item.menu(), indent + QStringLiteral("  "));
}

// Searches depth first and returns the first match in menu order: an item is tested before its
// submenu, and the submenu before the next item.
template <typename Matches> QAction* sFindDeep(const QMenu& menu, const Matches& matches)
{
    for (QAction* item : menu.actions()) {
        if (matches(*item))
            return item;
        if (item->menu() != nullptr) {
            if (QAction* found = sFindDeep(*item->menu(), matches))
                return found;
        }
    }
    return nullptr;
}

// Makes a copy owned by the destination menu. The submenu is shared, not copied, so a change to
// its items shows through both the original and the copy. Slots connected to the original other
// than its target are not carried over.
QAction* sCopy(const QAction& item, QMenu& menu)
{
    auto* copy = new QAction(item.icon(), item.text(), &menu);
    copy->setObjectName(item.objectName());
    copy->setData(item.data());
    copy->setShortcut(item.shortcut());
    copy->setCheckable(item.isCheckable());
    copy->setChecked(item.isChecked());
    copy->setEnabled(item.isEnabled());
    copy->setSeparator(item.isSeparator());
    copy->setMenu(item.menu());
    NSMenuItemAdditions::setTag(*copy, NSMenuItemAdditions::getTag(item));
    // The copy needs its own holder: the original's passes the original item to the target and is
    // deleted with it.
    if (CMenuTargetHolder* holder = sHolder(item))
        new CMenuTargetHolder(*copy, holder->mTarget);
    menu.addAction(copy);
    return copy;
}

} // namespace

// Items

int NSMenuItemAdditions::getTag(const QAction& item)
{
    // An item that was never given a tag has no such property and reads as 0.
    return item.property(kTagProperty).toInt();
}

void NSMenuItemAdditions::setTag(QAction& item, int tag)
{
    item.setProperty(kTagProperty, tag);
}

void NSMenuItemAdditions::setTarget(QAction& item, MenuTarget target, const QString& action)
{
    // The old holder goes first; otherwise one click would run both targets. Deleting null is
    // harmless when there was none.
    delete sHolder(item);
    item.setObjectName(action);
    new CMenuTargetHolder(item, std::move(target));
}

bool NSMenuItemAdditions::hasTarget(const QAction& item)
{
    return sHolder(item) != nullptr;
}

// Gives the target to the items without a submenu, at whatever depth; an item that opens a submenu
// gets none itself. Submenus whose topmost menu is not a child of a menu bar are also registered
// with the shared setup, inner ones before outer ones.
void NSMenuItemAdditions::setTargetRecursive(QAction& item, const MenuTarget& target, const QString& action)
{
    QMenu* submenu = item.menu();
    if (submenu == nullptr) {
        setTarget(item, target, action);
        return;
    }
    for (QAction* child : submenu->actions())
        setTargetRecursive(*child, target, action);
    QMenu* menu = getMenu(item);
    bool isInMenuBar = (menu != nullptr) &&
            (qobject_cast<QMenuBar*>(NSMenuAdditions::topmostMenu(*menu).parentWidget()) != nullptr);
    if (!isInMenuBar)
        NSMenuAdditionsSetup::getShared().registerSubmenu(*submenu);
}

// An item that opens a submenu keeps its own state, so disabling its children does not stop the
// submenu from opening.
void NSMenuItemAdditions::setEnabledRecursive(QAction& item, bool enabled)
{
    if (item.menu() == nullptr) {
        item.setEnabled(enabled);
        return;
    }
    for (QAction* child : item.menu()->actions())
        setEnabledRecursive(*child, enabled);
}

QMenu* NSMenuItemAdditions::getMenu(const QAction& item)
{
    for (QObject* object : item.associatedObjects()) {
        auto* menu = qobject_cast<QMenu*>(object);
        // The menu that the item opens is not the one that holds it, so it is passed over. For an
        // item in several menus, the first one listed is returned.
        if ((menu != nullptr) && (menu->menuAction() != &item))
            return menu;
    }
    return nullptr;
}

QAction* NSMenuItemAdditions::additionsParentItem(const QAction& item)
{
    QMenu* menu = getMenu(item);
    return (menu != nullptr) ? NSMenuAdditions::superMenuItem(*menu) : nullptr;
}

// Menus

void NSMenuAdditions::addItems(QMenu& menu, const std::vector<QAction*>& items)
{
    for (const QAction* item : items)
        sCopy(*item, menu);
}

void NSMenuAdditions::addItemsWithTarget(QMenu& menu, const std::vector<QAction*>& items, const MenuTarget& target,
                                         const QString& action)
{
    // The target is set after copying, so it replaces the one that sCopy carried over.
    for (const QAction* item : items)
        NSMenuItemAdditions::setTargetRecursive(*sCopy(*item, menu), target, action);
}

void NSMenuAdditions::addItemsFromMenu(QMenu& menu, const QMenu& source)
{
    // One copy of the list: two calls of actions() give two lists, whose iterators cannot make one range.
    QList<QAction*> actions = source.actions();
    std::vector<QAction*> items(actions.begin(), actions.end());
    addItems(menu, items);
}

void NSMenuAdditions::addItemsFromMenuWithTarget(QMenu& menu, const QMenu& source, const MenuTarget& target,
                                                 const QString& action)
{
    // One copy of the list: two calls of actions() give two lists, whose iterators cannot make one range.
    QList<QAction*> actions = source.actions();
    std::vector<QAction*> items(actions.begin(), actions.end());
    addItemsWithTarget(menu, items, target, action);
}

QAction* NSMenuAdditions::addEnabledItemWithTitle(QMenu& menu, const QString& title, const MenuTarget& target,
                                                  const QString& action, const QKeySequence& keyEquivalent,
                                                  const QVariant& representedObject)
{
    // Made in place: a long list (a file's markers) fills its menu without a copy or a look along it per item.
    auto* added = new QAction(title, &menu);
    added->setShortcut(keyEquivalent);
    added->setObjectName(action);
    // submenuItemWithRepresentedObjectEquivalentTo finds the item by this value; an item given an
    // invalid variant is not found that way.
    added->setData(representedObject);
    menu.addAction(added);
    NSMenuItemAdditions::setTarget(*added, target, action);
    return added;
}

QAction* NSMenuAdditions::addSubmenu(QMenu& menu, QMenu* submenu, const QString& title)
{
    submenu->setTitle(title);
    // addMenu does not take ownership of the submenu, so the caller still has to see to its
    // lifetime.
    return menu.addMenu(submenu);
}

// Returns the item that opens this menu from another menu. A menu hanging directly from a menu bar
// gives null, since the bar is not a QMenu; that is also where topmostMenu stops.
QAction* NSMenuAdditions::superMenuItem(const QMenu& menu)
{
    QAction* item = menu.menuAction();
    for (QObject* object : item->associatedObjects()) {
        if ((qobject_cast<QMenu*>(object) != nullptr) && (object != &menu))
            return item;
    }
    return nullptr;
}

QMenu& NSMenuAdditions::topmostMenu(QMenu& menu)
{
    QAction* item = superMenuItem(menu);
    QMenu* parent = (item != nullptr) ? NSMenuItemAdditions::getMenu(*item) : nullptr;
    return (parent != nullptr) ? topmostMenu(*parent) : menu;
}

QAction* NSMenuAdditions::lastItem(const QMenu& menu)
{
    return menu.actions().isEmpty() ? nullptr : menu.actions().last();
}

void NSMenuAdditions::setAllItemsToState(QMenu& menu, bool checked)
{
    for (QAction* item : menu.actions()) {
        // Only a checkable item can be checked. Items stay checkable after being set to off.
        item->setCheckable(true);
        item->setChecked(checked);
    }
}

QAction* NSMenuAdditions::submenuItemWithAction(const QMenu& menu, const QString& action)
{
    return sFindDeep(menu, [&action](const QAction& item) { return item.objectName() == action; });
}

QAction* NSMenuAdditions::submenuItemWithRepresentedObjectEquivalentTo(const QMenu& menu, const QVariant& object)
{
    // Two invalid variants compare equal, so without the validity test an invalid object would
    // match the first item that has no data.
    return sFindDeep(menu, [&object](const QAction& item) { return item.data().isValid() && (item.data() == object); });
}

// Looks at two levels only, the main menu's own items and then the items of the menu found,
// comparing titles exactly, "&" marks included. The menu pointer must not be null; it is written
// even when the item is missing, which tells a missing menu from a missing item.
QAction* NSMenuAdditions::itemWithTitleInMenuWithTitle(const QWidget& mainMenu, const QString& menuTitle,
                                                       const QString& itemTitle, QMenu** menu)
{
    auto titled = [](const QList<QAction*>& items, const QString& title) -> QAction* {
        for (QAction* item : items)
            if (item->text() == title)
                return item;
        return nullptr;
    };
    QAction* menuItem = titled(mainMenu.actions(), menuTitle);
    *menu = (menuItem != nullptr) ? menuItem->menu() : nullptr;
    return (*menu != nullptr) ? titled((*menu)->actions(), itemTitle) : nullptr;
}

void NSMenuAdditions::logWithChildren(const QMenu& menu)
{
    sLogMenu(menu, QString());
}

NSMenuAdditionsSetup& NSMenuAdditionsSetup::getShared()
{
    static NSMenuAdditionsSetup sSetup;
    return sSetup;
}

void NSMenuAdditionsSetup::registerSubmenu(QMenu& menu)
{
    // A menu registered before already has its destroyed connection and must not get a second.
    if (!mMenus.insert(&menu).second)
        return;
    // By this signal the menu is partly destroyed, so just its address is used, as the key.
    // Removing it lets a later menu at the same address register anew.
    QObject::connect(&menu, &QObject::destroyed, [this, &menu] { mMenus.erase(&menu); });
}
