// One file column of an importer's field identification: its pop-up (fixed role items, then one submenu per
// metadata family of editable items) and the field beside it that names an item chosen in a submenu. The family
// submenus are made when the menu first opens, so a table of hundreds of columns shows at once; until then a
// chosen item is found through the registry with the same filters, and the pop-up shows its family by name.
// Every choice is stored in the importer at once. Main thread only.

#pragma once

#include "BasicTypes.h"
#include "PopUpButton.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <vector>

class CCDMetadataImporter;
class CMetadataImporter;
class CMetadataRegistry;
class QAction;

class IdentifyFieldsColumnRecord {
public:
    // A role item at the top of the menu.
    struct SFixedItem {
        const char* mTitleKey;
        UInt32 mItemID;
        bool mIsHidden;
    };
    using StoreProc = std::function<void(UInt32 column, UInt32 itemID)>;
    using UpdatedProc = std::function<void(IdentifyFieldsColumnRecord& record)>;

    // The widgets are not owned; the default fixed item is selected and stored.
    IdentifyFieldsColumnRecord(int columnIndex, PopUpButton* popUpButton, QLabel* textField,
            const CMetadataRegistry* registry, const char* stringsTable, const std::vector<SFixedItem>& fixedItems,
            size_t defaultItemIndex, StoreProc store);
    virtual ~IdentifyFieldsColumnRecord();
    IdentifyFieldsColumnRecord(const IdentifyFieldsColumnRecord&) = delete;
    IdentifyFieldsColumnRecord& operator=(const IdentifyFieldsColumnRecord&) = delete;

    int columnIndex() const { return mColumnIndex; }
    PopUpButton* popUpButton() const { return mPopUpButton; }
    QLabel* textField() const { return mTextField; }
    UInt32 metadataID() const { return mMetadataID; }
    bool isMenuBuilt() const { return mIsMenuBuilt; }

    // Told after each choice from the menu (not after setMetadataID).
    void setUpdatedProc(UpdatedProc updated) { mUpdatedProc = std::move(updated); }

    // Stores the ID; the pop-up selects its item, or the family of a submenu item (the field then shows the
    // item's name), or nothing for an ID no menu lists.
    void setMetadataID(UInt32 itemID);
    // The menu's action.
    void columnSelectionChanged(QAction& item);
    // The family submenus, once.
    void buildFamilySubmenus();

    // The families and items the submenus list: mask 129 (tags, catalogues), editable items, the CD keys left out.
    static constexpr UInt32 kFamilyMask = 129;

private:
    void showSelection();

    int mColumnIndex;
    // The widgets may go first (a window rebuilt); the record then lets go of nothing.
    QPointer<PopUpButton> mPopUpButton;
    QPointer<QLabel> mTextField;
    // Ends the record's connections when it goes.
    QObject mConnectionContext;
    const CMetadataRegistry* mRegistry;
    StoreProc mStore;
    UpdatedProc mUpdatedProc;
    UInt32 mMetadataID = 0;
    bool mIsMenuBuilt = false;
    std::map<UInt32, QAction*> mFixedItems;
    std::map<UInt32, QAction*> mFamilyItems;
};

class MetadataImporterIdentifyFieldsColumnRecord : public IdentifyFieldsColumnRecord {
public:
    // The library item is titled by the importer's library mode; the identification's items alone are shown.
    MetadataImporterIdentifyFieldsColumnRecord(int columnIndex, PopUpButton* popUpButton, QLabel* textField,
            CMetadataImporter* metadataImporter);
};

class CDMetadataImporterIdentifyFieldsColumnRecord : public IdentifyFieldsColumnRecord {
public:
    CDMetadataImporterIdentifyFieldsColumnRecord(int columnIndex, PopUpButton* popUpButton, QLabel* textField,
            CCDMetadataImporter* cdMetadataImporter);
};
