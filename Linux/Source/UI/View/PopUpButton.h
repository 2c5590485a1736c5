// A pop-up button whose menu may hold submenus (QComboBox has none): it shows the selected top-level item's title,
// and choosing an item selects the top-level item above it.

#pragma once

#include "MenuAdditions.h"

#include <QPushButton>

class PopUpButton : public QPushButton {
public:
    explicit PopUpButton(QWidget* parent = nullptr);

    QMenu& getPopUpMenu() const { return *mPopUpMenu; }
    QAction* getSelectedItem() const { return mSelectedItem; }
    // A top-level item of the menu, or none.
    void selectItem(QAction* item);

private:
    QMenu* mPopUpMenu;
    QAction* mSelectedItem = nullptr;
};

namespace NSPopUpButtonAdditions {

// The item itself, not a copy.
void addItem(PopUpButton& button, QAction* item);
void addItems(PopUpButton& button, const std::vector<QAction*>& items);
void addItemsWithTarget(PopUpButton& button, const std::vector<QAction*>& items, const MenuTarget& target,
                        const QString& action);
QAction* addEnabledItemWithTitle(PopUpButton& button, const QString& title, const MenuTarget& target,
                                 const QString& action, const QKeySequence& keyEquivalent,
                                 const QVariant& representedObject = QVariant());
void setAllItemsToState(PopUpButton& button, bool checked);
// Selects the top-level item under which the tagged item lies (or that item itself); false, nothing changed,
// when no item has the tag.
bool selectItemDeepWithTag(PopUpButton& button, int tag);
bool selectItemDeepWithTagInMenu(PopUpButton& button, int tag, QMenu& menu);
// The first item with the tag; nothing when none has it.
void setItemWithTagEnabled(PopUpButton& button, int tag, bool enabled);
// The selected top-level item's index; -1 when none is selected.
int indexOfSelectedItem(const PopUpButton& button);
// An index past the items selects none.
void selectItemAtIndex(PopUpButton& button, int index);
// Plain items with these titles, appended.
void addItemsWithTitles(PopUpButton& button, const std::vector<QString>& titles);

} // namespace NSPopUpButtonAdditions
