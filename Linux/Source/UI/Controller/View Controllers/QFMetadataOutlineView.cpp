/*
 * Shows metadata families and their items as a two-column outline over one metadata source, and
 * changes that source through cell editors, the helper's buttons and a contextual menu that maps
 * an item to another one. Each row record carries its kind and a pointer to its family or item; a
 * family's rows are made when the data source asks for them. Drawing goes from index to record to
 * a cell description that the column's delegate paints. The registry has to be there before
 * setMetadataSource, which builds the top rows from it. Edits of the source end in
 * metadataDidChange, which repaints and tells the listener.
 */
#include "QFMetadataOutlineView.h"

#include "CArrayX.h"
#include "CDictionaryImplementation.h"
#include "CMediaAsset.h"
#include "CMetadataItem.h"
#include "CMetadataRegistry.h"
#include "CMetadataSource.h"
#include "CNumber.h"
#include "CText.h"
#include "LocalizedFormat.h"
#include "MetadataUIHelper.h"
#include "MetadataUIHelperCells.h"
#include "OutlineViewItem.h"
#include "QFMetadataOutlineViewListener.h"
#include "StringsTable.h"

#include <QHelpEvent>
#include <QMenu>
#include <QToolTip>

#include <unicode/ucol.h>
#include <unicode/unorm2.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// UISettings writes these keys and setUISettings reads them; changing one would lose the settings
// already stored under it.
const CString sSortKeyKey("sortKey");
const CString sSortOrderKey("sortOrder");
const CString sExpandedCategoryIDsKey("expandedCategoryIDs");
// This item gets a row of its own at the top level, next to the categories.
constexpr UInt32 kFileCommentItemID = 'FlFC';

CString sText(const char* key)
{
    return StringsTable::get("QFMetadataOutlineView").getString(CString(key));
}

QString sQText(const CString& text)
{
    return QString::fromUtf8(text.getCString().getBytes());
}

uintptr_t sKind(const SOutlineViewDataSourceItem& row)
{
    // The record's item pointer holds a small kind number and no address, so it must never be
    // dereferenced.
    return reinterpret_cast<uintptr_t>(row.mItem);
}

SOutlineViewDataSourceItem sRecord(uintptr_t kind, const void* userData)
{
    // The record's field is not const, but the family or item behind it is only read, through
    // pointers to const.
    return {reinterpret_cast<void*>(kind), const_cast<void*>(userData), nullptr};
}

// Texts compared as the list shows them: ignoring case, diacritics and width, digit runs by value. Normalizing
// makes every text compare as its canonical form; a text that needs no reordering to get there (it passes the
// quick "FCD" check, as every ASCII text does) gets the same key from a collator that skips the work.
UCollator* sMakeCollator(UColAttributeValue normalization)
{
    // ICU calls do nothing once the error code holds a failure, so the chain needs no test after
    // each step.
    UErrorCode error = U_ZERO_ERROR;
    // The empty locale name selects ICU's root order, so the order does not depend on the user's
    // language.
    UCollator* collator = ucol_open("", &error);
    // Primary strength makes "Résumé" equal to "resume", and numeric collation puts "Track 2"
    // before "Track 10".
    ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_PRIMARY, &error);
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &error);
    ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, normalization, &error);
    return collator;
}

const UCollator* sCollatorFor(const Host::CText& text, const char16_t* units, int32_t count)
{
    // Both collators and the FCD normalizer are made on the first call and kept, since opening one
    // for each text would be costly.
    static UCollator* sNormalizing = sMakeCollator(UCOL_ON);
    static UCollator* sPlain = sMakeCollator(UCOL_OFF);
    static const UNormalizer2* sFCD = [] {
        UErrorCode error = U_ZERO_ERROR;
        return unorm2_getInstance(nullptr, "nfc", UNORM2_FCD, &error);
    }();
    // Asked of the original text even if the units were converted: ASCII text stays ASCII through
    // UTF-8, so the answer holds for both.
    if (text.isASCII())
        return sPlain;
    UErrorCode error = U_ZERO_ERROR;
    // If the normalizer is missing or the check fails, the normalizing collator is used, which is
    // slower but gives the right key for such a text too.
    bool isFCD = (sFCD != nullptr) &&
            unorm2_isNormalized(sFCD, reinterpret_cast<const UChar*>(units), count, &error) && U_SUCCESS(error);
    return isFCD ? sPlain : sNormalizing;
}

// The text's sort key, without its closing zero byte. The key is made from the text's own units; a text with a
// zero unit or a surrogate goes through UTF-8 first, as the shown text does, so that it ends at the zero and a
// lone surrogate reads as UTF-8 replaces it.
void sMakeSortKey(const CString& text, std::string& key)
{
    const Host::CText* own = text.getOSString();
    const char16_t* units = own->getUnits();
    int32_t count = (int32_t) own->getLength();
    // Valid surrogate pairs take the longer way as well; telling them from lone ones here would
    // gain nothing but speed.
    bool plain = std::none_of(units, units + count, [](char16_t unit) {
        return (unit == 0) || ((unit >= 0xD800) && (unit <= 0xDFFF));
    });
    // Declared outside the block because the units may point into its buffer until the key is
    // made.
    QString converted;
    if (!plain) {
        converted = sQText(text);
        units = reinterpret_cast<const char16_t*>(converted.utf16());
        count = (int32_t) converted.size();
    }
    const UCollator* collator = sCollatorFor(*own, units, count);
    // ICU returns the length the key needs, closing zero included, even when the room is too
    // small. A key of 90 bytes fails with 64, and the second pass with 90 fits.
    for (size_t room = 64;;) {
        key.resize(room);
        int32_t length = ucol_getSortKey(collator, reinterpret_cast<const UChar*>(units), count,
                                         reinterpret_cast<uint8_t*>(key.data()), (int32_t) room);
        if ((size_t) length <= room) {
            // Drops the closing zero. A length of 0, which ICU gives on failure, is raised to 1
            // first, so the key becomes empty instead of the size wrapping around.
            key.resize((size_t) std::max(length, 1) - 1);
            return;
        }
        room = (size_t) length;
    }
}

bool sHaveSameUnits(const CString& first, const CString& second)
{
    // The exact units are compared, not the collated order, so "a" and "A" count as different.
    // That costs at most one needless key, while a changed text can never keep an old one.
    const Host::CText* one = first.getOSString();
    const Host::CText* other = second.getOSString();
    return (one == other) || ((one->getLength() == other->getLength()) &&
                              std::equal(one->getUnits(), one->getUnits() + one->getLength(), other->getUnits()));
}

// A row's text as last sorted, and its key.
struct SRowKey {
    CString mText;
    std::string mKey;
};

// A row to sort: its key, and where the row was.
struct SKeyedRow {
    // Points into the row key map. An unordered_map leaves its elements in place when it grows, so
    // the pointer holds while more rows are added during a sort.
    const std::string* mKey;
    size_t mIndex;
    SOutlineViewDataSourceItem* mRow;
};

// The value column draws two kinds of cell: an unmapped custom-edited item's text and button, every other row's
// text. One column has one delegate, so this one hands each row to the cell it needs.
class SValueCell : public QStyledItemDelegate {
public:
    // The setup is copied into both cells and moved only into mSetup, which is declared last and
    // so initialized last. Declared earlier, it would leave the cells an empty function.
    SValueCell(QFMetadataOutlineView& outline, MetadataUIHelperCellLook::Setup setup) :
            QStyledItemDelegate(&outline),
            mTextCell(setup),
            mButtonCell(setup, [&outline](const SMetadataUIHelperCell& cell) {
                outline.metadataUIHelper().buttonClicked(cell);
            }),
            mSetup(std::move(setup)) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        cellOf(index).paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return cellOf(index).sizeHint(option, index);
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        return cellOf(index).createEditor(parent, option, index);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        cellOf(index).setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        cellOf(index).setModelData(editor, model, index);
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override
    {
        cellOf(index).updateEditorGeometry(editor, option, index);
    }

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        // Held as the abstract base because editorEvent is public there but protected in
        // QStyledItemDelegate.
        QAbstractItemDelegate& cell = cellOf(index);
        return cell.editorEvent(event, model, option, index);
    }

private:
    // The choice is made anew on each call, so a row changes its kind of cell as soon as it is
    // mapped or unmapped. Without a cell description the text cell serves.
    QAbstractItemDelegate& cellOf(const QModelIndex& index) const
    {
        const SMetadataUIHelperCell* cell = mSetup(index);
        // Qt's painting calls are const while editorEvent is not, and one lookup serves both.
        auto& self = const_cast<SValueCell&>(*this);
        if ((cell != nullptr) && (cell->mKind == SMetadataUIHelperCell::kKindTextAndButton))
            return self.mButtonCell;
        return self.mTextCell;
    }

    MetadataUIHelperTextCell mTextCell;
    MetadataUIHelperTextAndButtonCell mButtonCell;
    MetadataUIHelperCellLook::Setup mSetup;
};

} // namespace

struct QFMetadataOutlineView::SInternals {
    // The cell of every row's name, and of the value of categories and mapped items.
    SMetadataUIHelperCell mOwnCell{SMetadataUIHelperCell::kKindText};
    // Qt does not take ownership of item delegates, so both are owned here.
    std::unique_ptr<MetadataUIHelperTextCell> mNameCell;
    // Also a QObject child of the outline. It is deleted here first, since members go before the
    // QObject base, and its destructor takes it off the parent's list, so it is not deleted twice.
    std::unique_ptr<SValueCell> mValueCell;
    // Every row's sort key, made again only when the row's text has changed: a key takes far longer to make
    // than a text to compare, and sorting again (the other way, by the other column and back) mostly meets the
    // same texts. Emptied whenever the rows are made again.
    std::unordered_map<const SOutlineViewDataSourceItem*, SRowKey> mRowKeys;
    // A member so that its memory is used again by the next sort.
    std::vector<SKeyedRow> mKeyedRows;
};

QFMetadataOutlineView::QFMetadataOutlineView(QWidget* parent) :
        QFOutlineView(parent),
        mInternals(std::make_unique<SInternals>()),
        mMetadataUIHelper(std::make_unique<MetadataUIHelper>()),
        mDataSource(std::make_unique<OutlineViewDataSource>())
{
    setAllowsOptionClickEdit(true);
    // Since no row is ever selected, the contextual menu remembers its row itself, in
    // mSelectedItem.
    setSelectionMode(QAbstractItemView::NoSelection);
    // With Qt's triggers off, the base view opens no editor by itself; editIndex passes
    // AllEditTriggers explicitly.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setQFDelegate(this);
    getTableColumns().setColumns({{kMetadataColumnIdentifier, sText("metadataColumnTitle").getCString().getBytes(), 160.0},
                                  {kValueColumnIdentifier, sText("valueColumnTitle").getCString().getBytes(), 200.0}});
    getTableColumns().setSortDescriptors({{kMetadataColumnIdentifier, true}});
    mMetadataUIHelper->setListener(this);
    mDataSource->setDelegate(this);
    mDataSource->setOutlineView(this);

    // Both delegates ask for the cell each time they need it and keep no copy, so a repaint is
    // enough to show a changed source.
    auto setup = [this](const QModelIndex& index) { return cellForIndex(index); };
    mInternals->mNameCell = std::make_unique<MetadataUIHelperTextCell>(setup);
    mInternals->mValueCell = std::make_unique<SValueCell>(*this, setup);
    setItemDelegateForColumn(0, mInternals->mNameCell.get());
    setItemDelegateForColumn(1, mInternals->mValueCell.get());
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) { doubleClick(index); });
}

QFMetadataOutlineView::~QFMetadataOutlineView()
{
    // The data source and the helper hold a pointer to this outline, so they are detached while it
    // is still whole and cannot call into it during their own destruction.
    mDataSource->setOutlineView(nullptr);
    mMetadataUIHelper->setListener(nullptr);
}

// Set-up and state

void QFMetadataOutlineView::setMetadataSource(CMetadataSource* metadataSource)
{
    mMetadataSource = metadataSource;
    // The rows are about to be replaced, so the remembered cells and the menu's item are dropped
    // first; a later menu action then finds no item and does nothing.
    mSelectedItem = QPersistentModelIndex();
    mEditingItem = QPersistentModelIndex();
    mSelectedMetadataItem = nullptr;
    mInternals->mRowKeys.clear();
    std::vector<SOutlineViewDataSourceItem> rows;
    if (mMetadataRegistry != nullptr) {
        for (const SMetadataFamily* family : mMetadataRegistry->getFamilies(CMetadataRegistry::kFamilyMaskFileFormatTags, 0))
            rows.push_back(sRecord(kRowKindCategory, family));
        // The registry may not know this item, and then the row is left out.
        if (const CMetadataItem* comment = mMetadataRegistry->getItem(kFileCommentItemID); comment != nullptr)
            rows.push_back(sRecord(kRowKindItem, comment));
    }
    // The null parent stands for the top level. Without a registry the list is empty, and the old
    // rows are cleared all the same.
    mDataSource->setOutlineViewDataSourceItem(nullptr, rows.data(), rows.size());
    viewport()->update();
}

CDictionaryX QFMetadataOutlineView::UISettings() const
{
    CDictionaryX settings;
    const std::vector<SSortDescriptor>& descriptors = getTableColumns().getSortDescriptors();
    // The first descriptor alone is kept, as it is also the only one the sort looks at.
    if (!descriptors.empty()) {
        settings.setString(sSortKeyKey, CString(descriptors.front().mKey.c_str()));
        settings.setBool(sSortOrderKey, descriptors.front().mAscending);
    }
    CArrayX expanded;
    // Categories sit at the top level, so a walk over the visible rows meets all of them.
    for (int row = 0; row < numberOfRows(); row++) {
        QModelIndex index = itemAtRow(row);
        const SOutlineViewDataSourceItem* record = rowForIndex(index);
        // The family's ID is stored and not its row number, since row numbers change with the sort
        // and with other categories opening.
        if ((record != nullptr) && (sKind(*record) == kRowKindCategory) && isExpanded(index))
            expanded += CNumber(static_cast<const SMetadataFamily*>(record->mItemUserData)->mFamilyID);
    }
    settings.setArray(sExpandedCategoryIDsKey, expanded);
    return settings;
}

void QFMetadataOutlineView::setUISettings(const CDictionaryX& settings)
{
    // Settings without a sort key leave the present sort as it is.
    if (settings.getValueType(sSortKeyKey) == CDictionaryImplementation::kValueTypeString)
        getTableColumns().setSortDescriptors(
                {{settings.getString(sSortKeyKey, CString::mEmpty).getCString().getBytes(),
                  settings.getBool(sSortOrderKey, false)}});
    if (settings.getValueType(sExpandedCategoryIDsKey) != CDictionaryImplementation::kValueTypeArray)
        return;
    CArrayX expanded = settings.getArray(sExpandedCategoryIDsKey);
    // An array of anything but numbers is ignored, after the sort has already been restored.
    if (expanded.getItemType() != CArrayX::kItemTypeNumber)
        return;
    std::vector<UInt32> familyIDs;
    for (UInt32 index = 0; index < expanded.getCount(); index++)
        familyIDs.push_back(expanded.getNumberAtIndex(index).getUInt32());
    // Opening a category adds rows, so the count is read again each time.
    for (int row = 0; row < numberOfRows(); row++) {
        QModelIndex index = itemAtRow(row);
        const SOutlineViewDataSourceItem* record = rowForIndex(index);
        if ((record == nullptr) || (sKind(*record) != kRowKindCategory))
            continue;
        UInt32 familyID = static_cast<const SMetadataFamily*>(record->mItemUserData)->mFamilyID;
        // Listed categories are opened; a category that is open but not listed is not closed.
        if (std::find(familyIDs.begin(), familyIDs.end(), familyID) != familyIDs.end())
            expand(index);
    }
}

void QFMetadataOutlineView::setMetadataItemsFromMediaAsset()
{
    if ((mMetadataSource == nullptr) || (mMetadataRegistry == nullptr) || (mMediaAssets.getCount() == 0))
        return;
    // With several assets, only the first one supplies the values.
    mMetadataRegistry->copyValues(CMetadataRegistry::kFamilyMaskFileFormatTags, *mMediaAssets[0],
                                  *mMetadataSource);
    metadataDidChange();
}

void QFMetadataOutlineView::resetAllMetadataItems()
{
    if (mMetadataSource == nullptr)
        return;
    // Values and mappings go together: a mapping left behind would still be shown in place of the
    // item's own value.
    mMetadataSource->removeAllValues();
    mMetadataSource->removeAllSourceItemIDs();
    metadataDidChange();
}

void QFMetadataOutlineView::metadataDidChange()
{
    // The cells read the source as they are drawn, so a repaint shows the change without making
    // the rows again.
    viewport()->update();
    if (mListener != nullptr)
        mListener->QFMetadataOutlineViewMetadataUpdated(*this);
}

// Texts

CString QFMetadataOutlineView::titleStringForItem(uintptr_t kind, const void* itemUserData) const
{
    // The kind alone decides how the pointer is read, so it must come from the same record.
    // Anything that is not a category is read as an item.
    if (kind == kRowKindCategory)
        return static_cast<const SMetadataFamily*>(itemUserData)->mName;
    return static_cast<const CMetadataItem*>(itemUserData)->getName(CMetadataItem::kNameStylePlain);
}

CString QFMetadataOutlineView::valueStringForMetadataItem(const CMetadataItem& metadataItem) const
{
    if (mMetadataSource == nullptr)
        return CString::mEmpty;
    UInt32 sourceItemID = mMetadataSource->getSourceItemID(metadataItem.getItemID());
    // Three cases: no mapping gives the item's own value, exclusion a fixed text, and any other ID
    // the family and name of the item it is mapped to.
    if (sourceItemID == CMetadataSource::kSourceItemIDNone)
        return metadataItem.getValueAsString(*mMetadataSource, false);
    if (sourceItemID == CMetadataSource::kSourceItemIDExcluded)
        return sText("excludeDuringExportValue");
    // An ID the registry does not know, or a missing registry, leaves its part of the text empty
    // instead of failing.
    const CMetadataItem* sourceItem = (mMetadataRegistry != nullptr) ? mMetadataRegistry->getItem(sourceItemID) : nullptr;
    const SMetadataFamily* family = (mMetadataRegistry != nullptr) ? mMetadataRegistry->getFamilyOfItem(sourceItemID) : nullptr;
    return LocalizedFormat::format(sText("sourceFormat"),
                                   {(family != nullptr) ? family->mName : CString::mEmpty,
                                    (sourceItem != nullptr) ? sourceItem->getName(CMetadataItem::kNameStyleWithFamily) :
                                                              CString::mEmpty});
}

CString QFMetadataOutlineView::valueTextOfRow(const SOutlineViewDataSourceItem& row) const
{
    // Categories have no value text. For items a mapping wins over the stored value, and tool
    // tips, sorting and the data source all take their text from here.
    const CMetadataItem* item = metadataItemOfRow(&row);
    if ((item == nullptr) || (mMetadataSource == nullptr))
        return CString::mEmpty;
    if (isMapped(*item))
        return valueStringForMetadataItem(*item);
    // The flag is set only while editIndex opens an editor, which then may receive another form of
    // the text than the one drawn.
    return item->getValueAsString(*mMetadataSource, mIsEditing);
}

// Rows and cells

const SOutlineViewDataSourceItem* QFMetadataOutlineView::rowForIndex(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    // The index carries the outline's node whatever its column, so any cell of a row leads to the
    // same record.
    auto* node = static_cast<OutlineViewItem*>(index.internalPointer());
    return (node != nullptr) ? OutlineViewDataSource::outlineViewDataSourceItemForOutlineViewItem(node) : nullptr;
}

const CMetadataItem* QFMetadataOutlineView::metadataItemOfRow(const SOutlineViewDataSourceItem* row) const
{
    // A null row and a category both give null, so callers need a single test before they use the
    // item.
    return ((row != nullptr) && (sKind(*row) == kRowKindItem)) ? static_cast<const CMetadataItem*>(row->mItemUserData) :
                                                                 nullptr;
}

bool QFMetadataOutlineView::isMapped(const CMetadataItem& metadataItem) const
{
    // Zero means that the item uses its own value. Exclusion is kept as a source ID too, so an
    // excluded item counts as mapped and cannot be edited in place.
    return (mMetadataSource != nullptr) && (mMetadataSource->getSourceItemID(metadataItem.getItemID()) != 0);
}

// The result may be the one shared cell that the next call overwrites, so a caller must use it at
// once and not keep it.
const SMetadataUIHelperCell* QFMetadataOutlineView::cellForIndex(const QModelIndex& index)
{
    const SOutlineViewDataSourceItem* row = rowForIndex(index);
    if ((row == nullptr) || (mMetadataSource == nullptr) || (mMetadataRegistry == nullptr))
        return nullptr;
    const CMetadataItem* item = metadataItemOfRow(row);
    SMetadataUIHelperCell& own = mInternals->mOwnCell;
    // Starts from a fresh cell, so that bold or gray from the row drawn before cannot carry over.
    own = SMetadataUIHelperCell(SMetadataUIHelperCell::kKindText);
    own.mIsSmall = true;
    if (index.column() == 0) {
        own.mText = titleStringForItem(sKind(*row), row->mItemUserData);
        // A bold name marks an item that has a value or a mapping in this source.
        own.mIsBold = (item != nullptr) && (isMapped(*item) || mMetadataSource->hasValue(item->getItemID()));
        return &own;
    }
    // A category's value cell stays an empty text.
    if (item == nullptr)
        return &own;
    if (isMapped(*item)) {
        own.mText = valueStringForMetadataItem(*item);
        own.mIsGray = mMetadataSource->getSourceItemID(item->getItemID()) == CMetadataSource::kSourceItemIDExcluded;
        return &own;
    }
    // An item for which the helper has no cell is shown as an empty text.
    SMetadataUIHelperCell* cell = mMetadataUIHelper->dataCellForMetadataItem(item);
    if (cell == nullptr)
        return &own;
    // The source is the only storage passed, so the helper shows and edits this one source.
    mMetadataUIHelper->setupDataCell(*cell, *item, *mMetadataRegistry, TPtrArray<CMetadataValueStorage*>(mMetadataSource),
                                     mIsEditing, MetadataUIHelper::kOptionSmallFont);
    return cell;
}

bool QFMetadataOutlineView::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QFOutlineView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    QModelIndex index = indexAt(help->pos());
    const SOutlineViewDataSourceItem* row = rowForIndex(index);
    QString toolTip;
    // A position outside the rows leaves the tip empty, which hides one that is still showing from
    // another cell.
    if (row != nullptr)
        toolTip = sQText((index.column() == 0) ? titleStringForItem(sKind(*row), row->mItemUserData) : valueTextOfRow(*row));
    // The text is escaped before it is shown, so a tag value such as "<b>" appears as typed and is
    // not read as markup.
    if (toolTip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(toolTip, Qt::WhiteSpaceNormal), viewport());
    return true;
}

// Editing

bool QFMetadataOutlineView::canEditIndex(const QModelIndex& index) const
{
    const CMetadataItem* item = metadataItemOfRow(rowForIndex(index));
    // A mapped item shows its source instead of its own value, so it has to be unmapped before an
    // editor may open.
    return (index.column() == 1) && (item != nullptr) && !isMapped(*item);
}

bool QFMetadataOutlineView::outlineViewShouldEditTableColumn(QFOutlineView&, const TableColumn* column,
                                                             const QModelIndex& item)
{
    if ((column == nullptr) || (column->mIdentifier != kValueColumnIdentifier))
        return false;
    // The index may belong to another column of the row, so the value cell is taken explicitly.
    QModelIndex cell = item.siblingAtColumn(1);
    if (!canEditIndex(cell))
        return false;
    // Remembered so that abortEditing can find the editor later.
    mEditingItem = cell;
    return true;
}

void QFMetadataOutlineView::editIndex(const QModelIndex& index)
{
    mEditingItem = index;
    // Qt creates and fills the editor inside the edit call, so the flag has to be set only for its
    // length. Left on, later repaints and sorts would also ask for the editing form of each value.
    mIsEditing = true;
    edit(index, AllEditTriggers, nullptr);
    mIsEditing = false;
}

void QFMetadataOutlineView::abortEditing()
{
    // Closes the editor without committing it, so the typed text is dropped. With no remembered
    // cell or no open editor nothing happens.
    if (QWidget* editor = mEditingItem.isValid() ? indexWidget(mEditingItem) : nullptr; editor != nullptr)
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void QFMetadataOutlineView::doubleClick(const QModelIndex& index)
{
    // A double-click on a name, a category or a mapped value fails canEditIndex and does nothing,
    // whatever the preference.
    if ((getOutlineDoubleClickAction() == 1) && canEditIndex(index))
        editIndex(index);
}

void QFMetadataOutlineView::setObjectValue(OutlineViewDataSource&, const QVariant& value,
                                           const SOutlineViewDataSourceItem& row, const std::string& tableColumn)
{
    const CMetadataItem* item = metadataItemOfRow(&row);
    // Only a value typed for an item is stored; names and categories cannot be changed from here.
    if ((tableColumn != kValueColumnIdentifier) || (item == nullptr) || (mMetadataSource == nullptr))
        return;
    // Every setter of the source also forgets the item's mapping.
    item->setValueFromString(CString(value.toString().toUtf8().constData()), *mMetadataSource);
    metadataDidChange();
}

// The contextual menu

QMenu* QFMetadataOutlineView::menuForTableColumnItem(const TableColumn* column, const QModelIndex& item)
{
    const CMetadataItem* metadataItem = metadataItemOfRow(rowForIndex(item));
    if (!mShowContextualMenu || (column == nullptr) || (column->mIdentifier != kValueColumnIdentifier) ||
        (metadataItem == nullptr) || (mMetadataRegistry == nullptr))
        return nullptr;
    // An open editor is closed before the menu shows, because a menu action may map the very item
    // being edited.
    abortEditing();
    // The actions run later, from the menu, and find their row and item here. The persistent index
    // follows the row if it moves.
    mSelectedItem = item.siblingAtColumn(1);
    mSelectedMetadataItem = metadataItem;

    auto* menu = new QMenu(this);
    // A new menu is made for each request, so it is set to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(sQText(sText("useAssetValue")), this, [this] { cmMenuUseAssetValue(); });
    menu->addAction(sQText(sText("useSpecifiedValue")), this, [this] { cmMenuUseSpecifiedValue(); });
    menu->addAction(sQText(sText("excludeDuringExportTitle")), this, [this] { cmMenuExcludeDuringExport(); });
    menu->addSeparator();
    for (const SMetadataFamily* family :
         mMetadataRegistry->getFamilies(mMetadataItemsCategories, CMetadataRegistry::kQueryFlagSortByName)) {
        // Made only when the first item is listed, so a family with nothing to offer gets no
        // submenu.
        QMenu* submenu = nullptr;
        for (const CMetadataItem* other : mMetadataRegistry->getItemsOfFamily(
                     family->mFamilyID,
                     CMetadataRegistry::kQueryFlagDisplayableOrCustomEditor | CMetadataRegistry::kQueryFlagSortByName,
                     CMetadataItem::kNameStylePlain)) {
            // An editable item may be mapped to any other displayable item; one that is not
            // editable is offered only the items the registry calls equivalent. The item itself is
            // left out below.
            bool listed = (metadataItem->isEditable() && other->isDisplayable()) ||
                    mMetadataRegistry->areItemsEquivalent(*metadataItem, *other);
            if ((other == metadataItem) || !listed)
                continue;
            if (submenu == nullptr)
                submenu = menu->addMenu(sQText(family->mName));
            // The action keeps the ID and not the loop's pointer, as the ID is what the source
            // stores.
            UInt32 otherItemID = other->getItemID();
            QAction* action = submenu->addAction(sQText(other->getName(CMetadataItem::kNameStylePlain)), this,
                                                 [this, otherItemID] { cmMenuUseSource(otherItemID); });
            action->setData(otherItemID);
        }
    }
    return menu;
}

void QFMetadataOutlineView::cmMenuUseAssetValue()
{
    if ((mSelectedMetadataItem == nullptr) || (mMetadataSource == nullptr))
        return;
    // Leaves the item with neither a mapping nor a value of its own, unlike
    // cmMenuUseSpecifiedValue, which keeps the stored value.
    mMetadataSource->setSourceItemID(mSelectedMetadataItem->getItemID(), 0);
    mMetadataSource->removeValue(mSelectedMetadataItem->getItemID());
    metadataDidChange();
}

void QFMetadataOutlineView::cmMenuUseSpecifiedValue()
{
    if ((mSelectedMetadataItem == nullptr) || (mMetadataSource == nullptr))
        return;
    // The mapping goes first, since canEditIndex refuses a mapped item and the editor would
    // otherwise not be allowed to open.
    mMetadataSource->setSourceItemID(mSelectedMetadataItem->getItemID(), 0);
    metadataDidChange();
    if (mSelectedItem.isValid() && (mSelectedItem != mEditingItem)) {
        abortEditing();
        editIndex(mSelectedItem);
    }
}

void QFMetadataOutlineView::cmMenuExcludeDuringExport()
{
    // Exclusion is stored as a special source ID, so it replaces any mapping the item had.
    cmMenuUseSource(CMetadataSource::kSourceItemIDExcluded);
}

void QFMetadataOutlineView::cmMenuUseSource(UInt32 sourceItemID)
{
    if ((mSelectedMetadataItem == nullptr) || (mMetadataSource == nullptr))
        return;
    // The ID is either another item's or the exclusion value. The cell shows that source at the
    // next repaint and can no longer be edited in place.
    mMetadataSource->setSourceItemID(mSelectedMetadataItem->getItemID(), sourceItemID);
    metadataDidChange();
}

// OutlineViewDataSourceDelegate

UInt32 QFMetadataOutlineView::getAnsweredMessages() const
{
    // One bit for each optional message answered below: storing a value, sorting rows and a change
    // of the sort.
    return kSetObjectValue | kSortItems | kSortDescriptorsChanged;
}

bool QFMetadataOutlineView::isOutlineViewDataSourceItemAContainer(OutlineViewDataSource&,
                                                                  const SOutlineViewDataSourceItem& item)
{
    return sKind(item) == kRowKindCategory;
}

bool QFMetadataOutlineView::isOutlineViewDataSourceContainerItemExpanded(OutlineViewDataSource&,
                                                                         const SOutlineViewDataSourceItem&)
{
    // Categories start closed; setUISettings opens those that were open before.
    return false;
}

void QFMetadataOutlineView::reloadDataForOutlineViewDataSourceItem(OutlineViewDataSource& dataSource,
                                                                   SOutlineViewDataSourceItem* item)
{
    // A category's items are made into rows here, when the data source asks for that container.
    // Item rows have no children and are left alone.
    if ((sKind(*item) != kRowKindCategory) || (mMetadataRegistry == nullptr))
        return;
    std::vector<SOutlineViewDataSourceItem> rows;
    for (const CMetadataItem* metadataItem : mMetadataRegistry->getItemsOfFamily(
                 static_cast<const SMetadataFamily*>(item->mItemUserData)->mFamilyID,
                 CMetadataRegistry::kQueryFlagDisplayableOrCustomEditor, CMetadataItem::kNameStylePlain))
        rows.push_back(sRecord(kRowKindItem, metadataItem));
    dataSource.setOutlineViewDataSourceItem(item, rows.data(), rows.size());
}

QVariant QFMetadataOutlineView::objectValueForOutlineViewDataSourceItem(OutlineViewDataSource&,
                                                                        const SOutlineViewDataSourceItem& item,
                                                                        const std::string& tableColumn)
{
    // A record without a kind yields an empty value, so the row kinds must stay different from
    // zero.
    if (item.mItem == nullptr)
        return {};
    if (tableColumn == kMetadataColumnIdentifier)
        return sQText(titleStringForItem(sKind(item), item.mItemUserData));
    // Any column other than the name column is treated as the value column.
    return sQText(valueTextOfRow(item));
}

void QFMetadataOutlineView::sortOutlineViewDataSourceItems(OutlineViewDataSource&, const SOutlineViewDataSourceItem&,
                                                           SOutlineViewDataSourceItem** items, size_t count,
                                                           const std::vector<SSortDescriptor>& sortDescriptors)
{
    if (sortDescriptors.empty())
        return;
    // Only the first descriptor counts, and a key other than the name column's sorts by value.
    bool byTitle = sortDescriptors.front().mKey == kMetadataColumnIdentifier;
    bool ascending = sortDescriptors.front().mAscending;
    // Rows of equal keys keep the order they had.
    std::vector<SKeyedRow>& keyed = mInternals->mKeyedRows;
    // Empties the list but keeps its capacity for this sort.
    keyed.clear();
    for (size_t index = 0; index < count; index++) {
        const SOutlineViewDataSourceItem& row = *items[index];
        CString text = byTitle ? titleStringForItem(sKind(row), row.mItemUserData) : valueTextOfRow(row);
        // Finds the key left by an earlier sort or adds an empty one. The row's address is the
        // map's key, which is why the map is cleared when the rows are replaced.
        auto [entry, isNew] = mInternals->mRowKeys.try_emplace(items[index]);
        SRowKey& rowKey = entry->second;
        // The key is made anew only when the text differs from the one it was made for, for
        // example after an edit or when the sort moves from names to values.
        if (isNew || !sHaveSameUnits(rowKey.mText, text)) {
            sMakeSortKey(text, rowKey.mKey);
            rowKey.mText = text;
        }
        keyed.push_back({&rowKey.mKey, index, items[index]});
    }
    std::sort(keyed.begin(), keyed.end(), [ascending](const SKeyedRow& first, const SKeyedRow& second) {
        // Comparing strings as unsigned bytes is the order ICU defines for its sort keys, so no
        // collator is needed here.
        int order = first.mKey->compare(*second.mKey);
        if (order != 0)
            return ascending ? (order < 0) : (order > 0);
        // Equal keys fall back on the old position in both directions. Keys b, a, b at 0, 1, 2
        // sort ascending to 1, 0, 2 and descending to 0, 2, 1, so the two b rows never swap.
        return first.mIndex < second.mIndex;
    });
    // The row pointers were saved in the keyed list, so the array can be overwritten in place.
    for (size_t index = 0; index < count; index++)
        items[index] = keyed[index].mRow;
}

void QFMetadataOutlineView::outlineViewDataSourceSortDescriptorsChanged(OutlineViewDataSource&)
{
    // The sort is part of UISettings, so the listener learns here that those settings have
    // changed.
    if (mListener != nullptr)
        mListener->QFMetadataOutlineViewUIUpdated(*this);
}

// MetadataUIHelperListener

QWidget* QFMetadataOutlineView::metadataUIHelperParentWindow(MetadataUIHelper&)
{
    return window();
}

void QFMetadataOutlineView::metadataUIHelper(MetadataUIHelper& helper, const TPtrArray<CMetadataValueStorage*>& storages)
{
    // The edits go straight to the storages the helper names; there is one source and so no
    // question about several assets, unlike in the asset list.
    helper.applyMetadataEditsToMetadataValueStorages(storages);
    metadataDidChange();
}
