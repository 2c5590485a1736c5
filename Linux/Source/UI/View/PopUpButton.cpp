/*
 * Keeps a button's title in step with one selected top-level item of its menu. A choice by the
 * user and the selecting functions all end in selectItem, which stores the action and copies its
 * text. The namespace functions work on the button's menu, most by handing it to the general menu
 * helpers.
 */
#include "PopUpButton.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

PopUpButton::PopUpButton(QWidget* parent) : QPushButton(parent), mPopUpMenu(new QMenu(this))
{
    setMenu(mPopUpMenu);
    QObject::connect(mPopUpMenu, &QMenu::triggered, this, [this](QAction* chosen) {
        QAction* topLevel = chosen;
        // The chosen action may lie several submenus deep; the climb stops at the action without a
        // parent item, which is the one the button can show.
        while (QAction* parent = NSMenuItemAdditions::additionsParentItem(*topLevel))
            topLevel = parent;
        selectItem(topLevel);
    });
}

// Changes only the stored selection and the title: the item's action is not triggered. Null clears
// both.
void PopUpButton::selectItem(QAction* item)
{
    mSelectedItem = item;
    setText((item != nullptr) ? item->text() : QString());
}

void NSPopUpButtonAdditions::addItem(PopUpButton& button, QAction* item)
{
    button.getPopUpMenu().addAction(item);
}

void NSPopUpButtonAdditions::addItems(PopUpButton& button, const std::vector<QAction*>& items)
{
    NSMenuAdditions::addItems(button.getPopUpMenu(), items);
}

void NSPopUpButtonAdditions::addItemsWithTarget(PopUpButton& button, const std::vector<QAction*>& items,
                                                const MenuTarget& target, const QString& action)
{
    NSMenuAdditions::addItemsWithTarget(button.getPopUpMenu(), items, target, action);
}

QAction* NSPopUpButtonAdditions::addEnabledItemWithTitle(PopUpButton& button, const QString& title,
        const MenuTarget& target, const QString& action, const QKeySequence& keyEquivalent,
        const QVariant& representedObject)
{
    return NSMenuAdditions::addEnabledItemWithTitle(button.getPopUpMenu(), title, target, action, keyEquivalent,
            representedObject);
}

void NSPopUpButtonAdditions::setAllItemsToState(PopUpButton& button, bool checked)
{
    NSMenuAdditions::setAllItemsToState(button.getPopUpMenu(), checked);
}

bool NSPopUpButtonAdditions::selectItemDeepWithTag(PopUpButton& button, int tag)
{
    return selectItemDeepWithTagInMenu(button, tag, button.getPopUpMenu());
}

// Searches depth first in menu order, so the first match wins. If the tag lies in the second
// item's submenu, the inner call finds it and returns true without selecting, as its item has a
// parent; the outer call then selects the second item.
bool NSPopUpButtonAdditions::selectItemDeepWithTagInMenu(PopUpButton& button, int tag, QMenu& menu)
{
    for (QAction* item : menu.actions()) {
        bool matches = (NSMenuItemAdditions::getTag(*item) == tag) ||
                ((item->menu() != nullptr) && selectItemDeepWithTagInMenu(button, tag, *item->menu()));
        if (!matches)
            continue;
        if (NSMenuItemAdditions::additionsParentItem(*item) == nullptr)
            button.selectItem(item);
        return true;
    }
    return false;
}

void NSPopUpButtonAdditions::setItemWithTagEnabled(PopUpButton& button, int tag, bool enabled)
{
    // Looks at the top level only, unlike selectItemDeepWithTag.
    for (QAction* item : button.getPopUpMenu().actions()) {
        if (NSMenuItemAdditions::getTag(*item) == tag) {
            item->setEnabled(enabled);
            return;
        }
    }
}

int NSPopUpButtonAdditions::indexOfSelectedItem(const PopUpButton& button)
{
    QAction* selected = button.getSelectedItem();
    return (selected != nullptr) ? static_cast<int>(button.getPopUpMenu().actions().indexOf(selected)) : -1;
}

void NSPopUpButtonAdditions::selectItemAtIndex(PopUpButton& button, int index)
{
    QList<QAction*> items = button.getPopUpMenu().actions();
    // The -1 that indexOfSelectedItem gives for no selection clears the selection here, so a saved
    // index can be restored as it is.
    button.selectItem(((index >= 0) && (index < items.size())) ? items[index] : nullptr);
}

void NSPopUpButtonAdditions::addItemsWithTitles(PopUpButton& button, const std::vector<QString>& titles)
{
    for (const QString& title : titles)
        button.getPopUpMenu().addAction(title);
}
