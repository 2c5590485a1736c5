// One row of the naming option sheet, editing one item of the option: a pop-up of the item's type (the source
// file name, a text, the file index, or a metadata item under its family's submenu), a field for the text of a
// text item and the name of a metadata item beside the pop-up. The row owns a copy of its item; the text survives
// changes of type, so choosing "Text" again shows it.
//
// The families' submenus are filled when they are first shown; a row finds its metadata item through the
// database's registry, as a search of the built menu would. An item that no longer exists selects nothing and
// keeps its type. Main thread only.

#pragma once

#include "BasicTypes.h"
#include "ParameterViewListView.h"

#include <map>
#include <memory>

class CMetadataRegistry;
class CNamingOptionItem;
class PopUpButton;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;

class NamingOptionItemParameterView : public ParameterView {
public:
    static constexpr int kPopUpX = 2;
    static constexpr int kPopUpWidth = 180;
    static constexpr int kFieldX = 190;
    static constexpr int kEditFieldHeight = 19;
    static constexpr int kDisplayFieldHeight = 14;

    // A copy of the item, or a new item of type 1 with empty text.
    static NamingOptionItemParameterView* namingOptionParameterViewWithNamingOptionItemOrNil(
            const CNamingOptionItem* item);
    explicit NamingOptionItemParameterView(const CNamingOptionItem* item, QWidget* parent = nullptr);
    ~NamingOptionItemParameterView() override;

    const CNamingOptionItem& namingOptionItem() const { return *mNamingOptionItem; }
    PopUpButton* getPopUpButton() const { return mPopUpButton; }
    QLineEdit* getEditTextField() const { return mEditTextField; }
    QLabel* getDisplayTextField() const { return mDisplayTextField; }
    // The family's top-level item, or none when no family of the menu has that ID.
    QAction* getFamilyItem(UInt32 familyID) const;
    // Fills a family's submenu now (it is filled once, when first shown).
    void fillFamilySubmenu(QMenu& submenu);

    // The type of the chosen item becomes the item's type.
    void popUpButtonItemChanged(QAction& item);
    // Null: the item that stands for the item's type.
    void updateUIWithCurrentMenuItemOrNil(QAction* item);
    void controlTextDidChangeNotification();

    // "Filename", "Text" and "File Index" for the types 1 to 3; empty for any other.
    static QString getFixedTitle(UInt32 type);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildTypeMenu();
    void layoutControls();
    QAction* findFixedItem(UInt32 type) const;
    void showMetadataItemTitle(const QString& title);

    std::unique_ptr<CNamingOptionItem> mNamingOptionItem;
    const CMetadataRegistry* mRegistry;
    PopUpButton* mPopUpButton;
    QLineEdit* mEditTextField;
    QLabel* mDisplayTextField;
    // The metadata item's full title, elided to the field's width.
    QString mDisplayTitle;
    std::map<UInt32, QAction*> mFamilyItems;
};
