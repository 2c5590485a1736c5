// Building menus and pop-up menus in code. A menu item is a QAction: its action is its objectName, its target the
// procedure it runs with itself when chosen, its tag the "tag" property and its represented object its data().
// Main thread only.

#pragma once

#include <QVariant>

#include <functional>
#include <set>
#include <vector>

class QAction;
class QKeySequence;
class QMenu;
class QString;

using MenuTarget = std::function<void(QAction& item)>;

namespace NSMenuItemAdditions {

int getTag(const QAction& item);
void setTag(QAction& item, int tag);
// The item runs the target when chosen; the action becomes its name.
void setTarget(QAction& item, MenuTarget target, const QString& action);
bool hasTarget(const QAction& item);
// An item with a submenu passes it to every item below; a submenu outside the menu bar is registered with the
// shared NSMenuAdditionsSetup.
void setTargetRecursive(QAction& item, const MenuTarget& target, const QString& action);
// An item with a submenu passes it to every leaf below it, its own state unchanged.
void setEnabledRecursive(QAction& item, bool enabled);
// The item whose submenu holds this item; none in a top-level menu.
QAction* additionsParentItem(const QAction& item);
// The menu that holds the item, if any.
QMenu* getMenu(const QAction& item);

} // namespace NSMenuItemAdditions

namespace NSMenuAdditions {

// Copies of the items (title, name, tag, data, shortcut, states, target, submenu), in order.
void addItems(QMenu& menu, const std::vector<QAction*>& items);
void addItemsWithTarget(QMenu& menu, const std::vector<QAction*>& items, const MenuTarget& target,
                        const QString& action);
void addItemsFromMenu(QMenu& menu, const QMenu& source);
void addItemsFromMenuWithTarget(QMenu& menu, const QMenu& source, const MenuTarget& target, const QString& action);
// The copy that is in the menu, enabled.
QAction* addEnabledItemWithTitle(QMenu& menu, const QString& title, const MenuTarget& target, const QString& action,
                                 const QKeySequence& keyEquivalent, const QVariant& representedObject = QVariant());
QAction* addSubmenu(QMenu& menu, QMenu* submenu, const QString& title);
QAction* superMenuItem(const QMenu& menu);
QMenu& topmostMenu(QMenu& menu);
QAction* lastItem(const QMenu& menu);
void setAllItemsToState(QMenu& menu, bool checked);
// Depth first, in item order, submenus before the next item.
QAction* submenuItemWithAction(const QMenu& menu, const QString& action);
QAction* submenuItemWithRepresentedObjectEquivalentTo(const QMenu& menu, const QVariant& object);
// In a main menu (a bar, or a menu, whose items are the top-level menus) the menu of that title, and in it the item
// of that title; null when either is missing. The menu is given too.
QAction* itemWithTitleInMenuWithTitle(const QWidget& mainMenu, const QString& menuTitle, const QString& itemTitle,
                                      QMenu** menu);
void logWithChildren(const QMenu& menu);

} // namespace NSMenuAdditions

// The shared record of the pop-up and contextual submenus whose items were given a target. Qt itself delivers a
// chosen submenu item's triggered signal, so each item's target runs once, through the item.
class NSMenuAdditionsSetup {
public:
    static NSMenuAdditionsSetup& getShared();

    void registerSubmenu(QMenu& menu);
    bool isRegistered(const QMenu& menu) const { return mMenus.count(&menu) != 0; }

private:
    std::set<const QMenu*> mMenus;
};
