/*
 * Ties one column's pop-up button and text field to the metadata ID stored for that column in the
 * importer. A choice in the menu goes through columnSelectionChanged() to setMetadataID(), which
 * stores the ID in the importer and then redraws the selection; the updated callback runs last.
 * Fixed items are made in the constructor, family submenus at the first opening, and
 * showSelection() copes with both states of the menu. The two subclasses differ in their strings
 * table, fixed items, default choice and the importer they store into.
 */
#include "IdentifyFieldsColumnRecord.h"

#include "CCDMetadataImporter.h"
#include "CMetadataImporter.h"
#include "CMetadataItem.h"
#include "CMetadataRegistry.h"
#include "PaneTexts.h"
#include "PopUpButton.h"
#include "StringsTable.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

namespace {

constexpr const char* kColumnSelectionChangedAction = "columnSelectionChanged:";
constexpr UInt32 kItemFlags = CMetadataRegistry::kQueryFlagEditable | CMetadataRegistry::kQueryFlagSortByName;

// Both the submenu builder and the lookup below use this test, so they agree on the IDs that no
// submenu lists.
bool sIsCDKey(UInt32 itemID)
{
    return (itemID == CCDMetadataImporter::kCDNameItemID) || (itemID == CCDMetadataImporter::kCDTrackIndexItemID) ||
            (itemID == CCDMetadataImporter::kCDTrackItemID) || (itemID == CCDMetadataImporter::kCDIndexItemID);
}

// The items a family's submenu lists, in menu order.
std::vector<const CMetadataItem*> sSubmenuItems(const CMetadataRegistry& registry, UInt32 familyID)
{
    std::vector<const CMetadataItem*> items;
    for (const CMetadataItem* item : registry.getItemsOfFamily(familyID, kItemFlags, CMetadataItem::kNameStylePlain))
        if (!sIsCDKey(item->getItemID()))
            items.push_back(item);
    return items;
}

// The listed family and item of an ID, as the built menu would hold them; null when no submenu lists it.
const SMetadataFamily* sListedFamily(const CMetadataRegistry& registry, UInt32 itemID, const CMetadataItem** item)
{
    // An ID the registry doesn't know, such as one saved earlier for an item that has since gone,
    // gives null here.
    if ((registry.getItem(itemID) == nullptr) || sIsCDKey(itemID))
        return nullptr;
    const SMetadataFamily* family = registry.getFamilyOfItem(itemID);
    if ((family == nullptr) || ((family->mMask & IdentifyFieldsColumnRecord::kFamilyMask) == 0))
        return nullptr;
    // The editable filter must match kItemFlags, or an ID could be reported as listed without
    // being in the menu. Sorting is left out because the order doesn't matter to a search. The
    // item is written only on a match, so a non-null family comes with a non-null item.
    for (const CMetadataItem* listed :
         registry.getItemsOfFamily(family->mFamilyID, CMetadataRegistry::kQueryFlagEditable, CMetadataItem::kNameStylePlain)) {
        if (listed->getItemID() == itemID) {
            *item = listed;
            return family;
        }
    }
    return nullptr;
}

} // namespace

IdentifyFieldsColumnRecord::IdentifyFieldsColumnRecord(int columnIndex, PopUpButton* popUpButton, QLabel* textField,
        const CMetadataRegistry* registry, const char* stringsTable, const std::vector<SFixedItem>& fixedItems,
        size_t defaultItemIndex, StoreProc store) :
        mColumnIndex(columnIndex), mPopUpButton(popUpButton), mTextField(textField), mRegistry(registry),
        mStore(std::move(store))
{
    QMenu& menu = mPopUpButton->getPopUpMenu();
    menu.clear();
    MenuTarget target = [this](QAction& item) { columnSelectionChanged(item); };
    for (const SFixedItem& fixed : fixedItems) {
        QAction* item = NSMenuAdditions::addEnabledItemWithTitle(menu,
                PaneTexts::toQString(StringsTable::getLocalizedString(CString(stringsTable), CString(fixed.mTitleKey))),
                target, kColumnSelectionChangedAction, QKeySequence(), QVariant(fixed.mItemID));
        // A hidden item is still added and entered in the map, so an ID set by code finds its
        // action even when the user can't choose it.
        item->setVisible(!fixed.mIsHidden);
        mFixedItems[fixed.mItemID] = item;
    }
    // The context object belongs to the record, so Qt drops this connection when the record is
    // destroyed and the lambda can't run on a dead one.
    QObject::connect(&menu, &QMenu::aboutToShow, &mConnectionContext, [this] { buildFamilySubmenus(); });
    mTextField->clear();
    // This comes last because it looks the ID up in mFixedItems. It also overwrites the importer's
    // value for this column, so saved choices have to be applied after construction. An index past
    // the list makes at() throw.
    setMetadataID(fixedItems.at(defaultItemIndex).mItemID);
}

IdentifyFieldsColumnRecord::~IdentifyFieldsColumnRecord()
{
    // Its items run this record when chosen.
    if (mPopUpButton != nullptr)
        mPopUpButton->getPopUpMenu().clear();
}

void IdentifyFieldsColumnRecord::buildFamilySubmenus()
{
    if (mIsMenuBuilt || (mRegistry == nullptr) || (mPopUpButton == nullptr))
        return;
    // The menu announces each opening; the flag turns later ones into no-ops and keeps the
    // submenus from being added twice. Without a registry it stays false and the menu keeps its
    // fixed items alone.
    mIsMenuBuilt = true;
    QMenu& menu = mPopUpButton->getPopUpMenu();
    menu.addSeparator();
    MenuTarget target = [this](QAction& item) { columnSelectionChanged(item); };
    for (const SMetadataFamily* family :
         mRegistry->getFamilies(kFamilyMask, CMetadataRegistry::kQueryFlagSortByName)) {
        std::vector<const CMetadataItem*> items = sSubmenuItems(*mRegistry, family->mFamilyID);
        // A family whose items are all CD keys or not editable gets no submenu.
        if (items.empty())
            continue;
        auto* submenu = new QMenu(&menu);
        for (const CMetadataItem* item : items)
            NSMenuAdditions::addEnabledItemWithTitle(*submenu,
                    PaneTexts::oneLine(item->getName(CMetadataItem::kNameStylePlain)), target,
                    kColumnSelectionChangedAction, QKeySequence(), QVariant(item->getItemID()));
        mFamilyItems[family->mFamilyID] = NSMenuAdditions::addSubmenu(menu, submenu, PaneTexts::oneLine(family->mName));
    }
    // A submenu item chosen before the build was shown by its family's name as plain text; now
    // that the family has an action, the button can select it.
    showSelection();
}

void IdentifyFieldsColumnRecord::setMetadataID(UInt32 itemID)
{
    mMetadataID = itemID;
    // The ID is stored even if no menu lists it or the widgets are gone, since showSelection()
    // checks for them separately.
    mStore((UInt32) mColumnIndex, itemID);
    showSelection();
}

void IdentifyFieldsColumnRecord::showSelection()
{
    if ((mPopUpButton == nullptr) || (mTextField == nullptr))
        return;
    // Cleared first, because a fixed item and an unlisted ID both return early and would otherwise
    // leave the previous item's name standing.
    mTextField->clear();
    auto fixed = mFixedItems.find(mMetadataID);
    if (fixed != mFixedItems.end()) {
        mPopUpButton->selectItem(fixed->second);
        return;
    }
    const CMetadataItem* item = nullptr;
    const SMetadataFamily* family = (mRegistry != nullptr) ? sListedFamily(*mRegistry, mMetadataID, &item) : nullptr;
    if (family == nullptr) {
        mPopUpButton->selectItem(nullptr);
        return;
    }
    auto built = mFamilyItems.find(family->mFamilyID);
    if (built != mFamilyItems.end())
        mPopUpButton->selectItem(built->second);
    else {
        // Before the submenus exist there is no action to select, so the selection is dropped and
        // the family's name is written on the button instead.
        mPopUpButton->selectItem(nullptr);
        mPopUpButton->setText(PaneTexts::oneLine(family->mName));
    }
    mTextField->setText(PaneTexts::oneLine(item->getName(CMetadataItem::kNameStylePlain)));
}

void IdentifyFieldsColumnRecord::columnSelectionChanged(QAction& item)
{
    // The action carries its metadata ID as data, so fixed items and submenu items share this
    // path. The ID is stored before the callback runs, which therefore sees the new value.
    setMetadataID(item.data().toUInt());
    if (mUpdatedProc)
        mUpdatedProc(*this);
}

namespace {

using SFixedItem = IdentifyFieldsColumnRecord::SFixedItem;

// Builds all seven role items whatever the identification and hides those that don't belong to it.
// Their positions stay the same that way, and sMetadataDefaultItem() relies on them: 0 ignore, 1
// library, 2 file name, 3 combined CD name and track index, 4 CD name, 5 track, 6 index.
std::vector<SFixedItem> sMetadataFixedItems(UInt32 libraryMode, UInt32 identification)
{
    static const char* const sLibraryTitles[] = {"libraryNameMenuItemText", "childLibraryTreePathMenuItemText",
                                                 "libraryTreePathMenuItemText", "libraryFolderPathMenuItemText"};
    // The mode picks the title and nothing else: mode 2 gives the library tree path, while 4 or
    // more falls back to the plain library name at 0.
    const char* libraryTitle = sLibraryTitles[(libraryMode < 4) ? libraryMode : 0];
    bool isThreeFields = identification == CMetadataImporter::kIdentificationCDTrackColumns;
    return {{"ignoreMenuItemText", CMetadataImporter::kIgnoredColumn, false},
            {libraryTitle, CMetadataImporter::kLibraryColumn, false},
            {"filenameMenuItemText", CMetadataImporter::kFilenameColumn,
             identification != CMetadataImporter::kIdentificationFilename},
            {"cdNameTrackIndexMenuItemText", CCDMetadataImporter::kCDTrackIndexItemID,
             identification != CMetadataImporter::kIdentificationCDTrackText},
            {"cdNameMenuItemText", CCDMetadataImporter::kCDNameItemID, !isThreeFields},
            {"trackMenuItemText", CCDMetadataImporter::kCDTrackItemID, !isThreeFields},
            {"indexMenuItemText", CCDMetadataImporter::kCDIndexItemID, !isThreeFields}};
}

// Column 0 the library, column 1 the identification's (first) item, columns 2 and 3 track and index of three
// fields; the rest ignored.
size_t sMetadataDefaultItem(int columnIndex, UInt32 identification)
{
    if (columnIndex == 0)
        return 1;
    // The result is a position in the fixed list: identification 0 gives 2, 1 gives 3, and 2 or
    // more is capped to 4, the CD name.
    if (columnIndex == 1)
        return 2 + std::min<UInt32>(identification, 2);
    bool isThreeFields = identification == CMetadataImporter::kIdentificationCDTrackColumns;
    if (isThreeFields && (columnIndex == 2))
        return 5;
    if (isThreeFields && (columnIndex == 3))
        return 6;
    return 0;
}

} // namespace

// The mode and identification are read once, here; if either changes in the importer, the records
// have to be made again to show the right items.
MetadataImporterIdentifyFieldsColumnRecord::MetadataImporterIdentifyFieldsColumnRecord(int columnIndex,
        PopUpButton* popUpButton, QLabel* textField, CMetadataImporter* metadataImporter) :
        IdentifyFieldsColumnRecord(columnIndex, popUpButton, textField, metadataImporter->getMetadataRegistry(),
                "MetadataImporterUI",
                sMetadataFixedItems(metadataImporter->getIncludeChildLibraries(),
                                    metadataImporter->getMediaAssetIdentification()),
                sMetadataDefaultItem(columnIndex, metadataImporter->getMediaAssetIdentification()),
                [metadataImporter](UInt32 column, UInt32 itemID) {
                    // The importer is captured as a bare pointer and has to outlive the record's
                    // last choice.
                    metadataImporter->setColumnMetadataID(column, itemID);
                })
{
}

// The first three columns get the role items in order and the others are ignored: column 0 takes
// position 1 (CD name), column 2 position 3 (index), and column 3 position 0.
CDMetadataImporterIdentifyFieldsColumnRecord::CDMetadataImporterIdentifyFieldsColumnRecord(int columnIndex,
        PopUpButton* popUpButton, QLabel* textField, CCDMetadataImporter* cdMetadataImporter) :
        IdentifyFieldsColumnRecord(columnIndex, popUpButton, textField, cdMetadataImporter->getMetadataRegistry(),
                "CDMetadataImporterUI",
                {{"ignoreMenuItemText", CMetadataImporter::kIgnoredColumn, false},
                 {"cdNameMenuItemText", CCDMetadataImporter::kCDNameItemID, false},
                 {"trackMenuItemText", CCDMetadataImporter::kCDTrackItemID, false},
                 {"indexMenuItemText", CCDMetadataImporter::kCDIndexItemID, false}},
                (columnIndex < 3) ? (size_t) columnIndex + 1 : 0,
                [cdMetadataImporter](UInt32 column, UInt32 itemID) {
                    cdMetadataImporter->setColumnMetadataID(column, itemID);
                })
{
}
