/*
 * Lists media assets in sortable, configurable columns, with the tracks of an asset as child rows
 * when kOptionTrackRows is set. The assets are in mMediaAssets and their rows in mDataSource,
 * which calls back here for containers, children, values and order. The columns are in mColumns,
 * kept in step with the header and a preference. A row's mItem is a CMediaInfo, an asset or a
 * track, told apart by its type ID. setupWithMetadataItemViewInfos has to run before rows can show
 * values. Selected and opened rows are saved as records and found again by key, then by whole
 * comparison.
 */
#include "QFMediaAssetsOutlineView.h"

#include "CArrayX.h"
#include "CDictionary.h"
#include "CAudioTrackMediaInfo.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CFileMediaInfo.h"
#include "CMediaAsset.h"
#include "CMediaAssetLibrary.h"
#include "CMetadataItem.h"
#include "CMetadataItemViewInfo.h"
#include "CNotificationCenter.h"
#include "CParallelRuns.h"
#include "CQFMetadataRegistry.h"
#include "CVideoTrackMediaInfo.h"
#include "ColumnFitter.h"
#include "MetadataUIHelper.h"
#include "MetadataUIHelperCells.h"
#include "OutlineViewItem.h"
#include "OutlineViewModel.h"
#include "QFMediaAssetsOutlineViewListener.h"
#include "StringsTable.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace {

const SUInt32Pref sDoubleClickActionPref("mediaFileBrowserDoubleClickAction", 1);
const SUInt32Pref sDisplayHelpPref("mediaFileBrowserDisplayHelp", 1);

const CString sTypeIDKey("mediaInfoTypeID");
const CString sMediaObjectKey("mediaInfoDBMediaObject2");
const CString sTrackInfoKey("mediaInfoTrackInfo");
const CString sLibraryNameKey("libraryName");
const CString sObjectIDKey("objectID");

// mItem is untyped, so it must be cast back to exactly the type it was stored as. The places that
// fill rows therefore convert each asset or track to a CMediaInfo pointer first; a derived pointer
// stored directly could have another address.
CMediaInfo* sMediaInfo(const SOutlineViewDataSourceItem& item)
{
    return static_cast<CMediaInfo*>(item.mItem);
}

// Packs the first four characters into one number, the first one highest: "DBdt" gives 0x44426474.
// A shorter identifier is filled up with zero bytes, and characters after the fourth are ignored.
// The cast to UInt8 keeps a character above 127 from spreading its sign over the bytes before it.
UInt32 sItemID(const std::string& identifier)
{
    UInt32 itemID = 0;
    for (size_t i = 0; i < 4; i++)
        itemID = (itemID << 8) | (UInt8) ((i < identifier.size()) ? identifier[i] : '\0');
    return itemID;
}

bool sIsTrack(UInt32 typeID)
{
    return (typeID == 'CAMI') || (typeID == 'CVMI');
}

// The file of an asset that opens like a folder; null for every other object.
CFileMediaInfo* sContainerFile(const CMediaInfo& mediaInfo)
{
    if (mediaInfo.getTypeID() != 'MeAs')
        return nullptr;
    const auto& asset = static_cast<const CMediaAsset&>(mediaInfo);
    if (asset.getFileMediaInfoCount() != 1)
        return nullptr;
    CFileMediaInfo* file = asset.getFileMediaInfoAtIndex(0);
    // Audio and video tracks count together: one of each makes 2 and the asset opens, a single
    // audio track makes 1 and it does not.
    return (file->getAudioTrackMediaInfoCount() + file->getVideoTrackMediaInfoCount() > 1) ? file : nullptr;
}

// What a stored record or a row is looked up by: its type, its asset's library and number. Rows make it without
// building their record; only records with the same key are compared whole.
struct SRecordKey {
    UInt32 mTypeID;
    UInt64 mLibraryNameHash;
    UInt64 mObjectID;

    bool operator==(const SRecordKey& other) const = default;
};

struct SRecordKeyHash {
    size_t operator()(const SRecordKey& key) const
    {
        // The two numbers get different multipliers before they are combined. A plain exclusive or
        // of them would give the pairs (5, 7) and (7, 5) the same value, and every pair of equal
        // numbers zero.
        return (size_t) ((key.mLibraryNameHash * 1099511628211ULL) ^ (key.mObjectID * 0x9E3779B97F4A7C15ULL) ^
                         key.mTypeID);
    }
};

UInt64 sLiteralHash(const CString& text)
{
    // Stored names and the names of rows both pass through here with the same option, 0. Hashed in
    // different ways, equal names would no longer meet under one key.
    return text.getHashForComparison(0);
}

// A reference without a library name or number gets the defaults, so a damaged record still has a
// key; whether it fits a row is left to the whole comparison.
SRecordKey sKeyOfReference(UInt32 typeID, const CDictionaryX& reference)
{
    return {typeID, sLiteralHash(reference.getString(sLibraryNameKey, CString::mEmpty)),
            reference.getUInt64(sObjectIDKey, 0)};
}

// The libraries' reference names, made once per library of a restore.
class SLibraryNames {
public:
    // The name is taken from a reference the library makes, under the same key as in a stored
    // reference, so that the two hashes agree. The first asset met of a library pays for it and
    // the others reuse the result. An asset without a library gets the hash of the default for a
    // missing name.
    UInt64 hashOf(const CMediaAsset& mediaAsset)
    {
        CMediaAssetLibrary* library = mediaAsset.getMediaAssetLibrary();
        // Rows of one library mostly follow each other.
        if ((mLast != mHashes.end()) && (mLast->first == library))
            return mLast->second;
        auto [place, isNew] = mHashes.try_emplace(library, 0);
        // An insertion may rehash the map and invalidate older iterators. mLast is replaced right
        // after each one, so a stale iterator is not used in the next call.
        mLast = place;
        if (isNew)
            place->second = sLiteralHash((library != nullptr) ? library->getMediaAssetReference(&mediaAsset)
                                                                        .getString(sLibraryNameKey, CString::mEmpty) :
                                                                CString::mEmpty);
        return place->second;
    }

private:
    std::unordered_map<const CMediaAssetLibrary*, UInt64> mHashes;
    // Has to stay declared after mHashes, whose end() initialises it. A copy of the object would
    // still point into the map it was copied from.
    std::unordered_map<const CMediaAssetLibrary*, UInt64>::iterator mLast = mHashes.end();
};

CDictionaryX sReferenceOf(const CMediaAsset& mediaAsset)
{
    return mediaAsset.getMediaAssetReference();
}

// The stored dictionaries of an array, by key; other items are left out.
class SStoredRecords {
public:
    // The flag tells which form the dictionaries have. A selection record holds a type ID and,
    // under sMediaObjectKey, the asset's reference; a record of an opened container is the bare
    // reference and takes the type 'MeAs'.
    SStoredRecords(const CArrayX& array, bool areSelectionRecords)
    {
        // An array of any other item type leaves the store empty, which the callers test with
        // isEmpty.
        if (array.getItemType() != CArrayX::kItemTypeDictionary)
            return;
        for (UInt32 index = 0; index < array.getCount(); index++) {
            CDictionaryX record = array.getDictionaryAtIndex(index);
            if (record.getCount() == 0)
                continue;
            SRecordKey key = areSelectionRecords ?
                    sKeyOfReference(record.getUInt32(sTypeIDKey, 0), record.getDictionary(sMediaObjectKey)) :
                    sKeyOfReference('MeAs', record);
            // The size is the index the record is about to get, so this has to come before the
            // push_back.
            mRecords.emplace(key, mDictionaries.size());
            mObjectIDs.insert(key.mObjectID);
            mDictionaries.push_back(record);
        }
    }

    bool isEmpty() const { return mDictionaries.empty(); }
    // Whether a record may be of the asset: most rows are told apart by their number alone, before their library
    // is looked at.
    bool mayBeOf(const CMediaAsset& mediaAsset) const { return mObjectIDs.contains(mediaAsset.getNumber()); }
    // Whether a stored record with the key equals the one made (only when there is a candidate).
    template <typename MakeRecord> bool matches(const SRecordKey& key, MakeRecord makeRecord) const
    {
        // One key can stand for several records: the tracks of one asset share type, library and
        // number, and only their track dictionaries differ. So each candidate is compared in full.
        auto [first, last] = mRecords.equal_range(key);
        if (first == last)
            return false;
        CDictionaryX made = makeRecord();
        return std::any_of(first, last, [&](const auto& entry) { return mDictionaries[entry.second] == made; });
    }

private:
    std::unordered_multimap<SRecordKey, size_t, SRecordKeyHash> mRecords;
    std::unordered_set<UInt64> mObjectIDs;
    std::vector<CDictionaryX> mDictionaries;
};

CMediaAsset* sMediaAssetOf(CMediaInfo* mediaInfo)
{
    return ((mediaInfo != nullptr) && (mediaInfo->getTypeID() == 'MeAs')) ? static_cast<CMediaAsset*>(mediaInfo) :
                                                                            nullptr;
}

CMediaAsset* sMediaAssetOfRow(OutlineViewItem& node)
{
    return sMediaAssetOf(sMediaInfo(*node.outlineViewDataSourceItem()));
}

// The root's rows whose asset a stored record may be of, in order, only those that may open for containers. Each
// of a million rows reaches its own asset in memory, so the rows are looked at side by side, read-only, and the
// nodes and assets of rows ahead are fetched while a row is looked at: the walk would otherwise wait for the one
// and then the other on every row.
std::vector<size_t> sCandidateRows(const OutlineViewItem& root, const SStoredRecords& stored, bool containersOnly)
{
    constexpr UInt64 kRowsPerRun = 65536;
    // Half as far ahead as the nodes: a node must be at hand before its asset is asked for.
    constexpr UInt64 kRowsAhead = 8;
    auto isCandidate = [containersOnly](const OutlineViewItem& node) {
        return !containersOnly || node.mayBeExpandable();
    };
    // Each run has its own list, so threads do not write to a common one. The count is rounded up:
    // 150,000 rows make 3 runs, the last one shorter.
    std::vector<std::vector<size_t>> runs((root.getChildCount() + kRowsPerRun - 1) / kRowsPerRun);
    CParallelRuns::run(root.getChildCount(), kRowsPerRun, [&](UInt64 start, UInt64 end) {
        // The run's number comes from its first row, which counts on every start being a multiple
        // of kRowsPerRun; row 131072 belongs to list 2.
        std::vector<size_t>& found = runs[start / kRowsPerRun];
        for (UInt64 row = start; row < end; row++) {
            root.prefetchChildAhead(row);
            // The look ahead stops at the run's last row: at row 65530 of the first run it takes
            // row 65535, not 65538. It so never passes the end of the root's children.
            OutlineViewItem& ahead = *root.childItemAtIndex(std::min(row + kRowsAhead, end - 1));
            if (isCandidate(ahead)) {
                // Both lines the asset may lie on.
                const char* item = static_cast<const char*>(ahead.outlineViewDataSourceItem()->mItem);
                // A prefetch is only a hint and does not fault, so the item's type need not be
                // known yet.
                __builtin_prefetch(item);
                __builtin_prefetch(item + sizeof(CMediaAsset) - 1);
            }
            OutlineViewItem& node = *root.childItemAtIndex(row);
            CMediaAsset* mediaAsset = isCandidate(node) ? sMediaAssetOfRow(node) : nullptr;
            if ((mediaAsset != nullptr) && stored.mayBeOf(*mediaAsset))
                found.push_back(row);
        }
    });
    // Joined in the order of the runs, which gives ascending rows whatever order the runs finished
    // in.
    std::vector<size_t> rows;
    for (const std::vector<size_t>& run : runs)
        rows.insert(rows.end(), run.begin(), run.end());
    return rows;
}

// The bin column's check box; a track row shows nothing. A box tracks clicks only in a selected row: the first
// click on another row selects it, and a click in a selected row (press and release in the cell) toggles it.
class SBinCell : public QStyledItemDelegate {
public:
    // The view is the Qt parent, yet SInternals owns the cell. It is deleted with mInternals
    // before the base view deletes its children, and a QObject takes itself off its parent's list
    // when it goes.
    explicit SBinCell(QFMediaAssetsOutlineView& view) : QStyledItemDelegate(&view), mView(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        // The bin column's value is 1 or 0 and would otherwise be drawn as text beside the box.
        // The panel alone remains, with the row's background and selection.
        background.text.clear();
        TextFieldCell::drawItemPanel(painter, background);
        QStyle* style = mView.style();
        CMediaInfo* mediaInfo = mView.mediaInfoForIndex(index);
        if ((mediaInfo == nullptr) || (mediaInfo->getTypeID() != 'MeAs'))
            return;
        QStyleOptionButton box;
        // Only the size of the style's rectangle is used; the next line moves it to the middle of
        // the cell.
        box.rect = style->subElementRect(QStyle::SE_CheckBoxIndicator, &box, &mView);
        box.rect.moveCenter(option.rect.center());
        // The state is asked of the view, and through it of the listener, at every paint. Nothing
        // is kept here, so a repaint is enough to show a change.
        box.state = QStyle::State_Enabled |
                (mView.isMediaAssetInBin(*static_cast<CMediaAsset*>(mediaInfo)) ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, &mView);
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        // Only a left press or release is looked at. The result true claims the event for the box,
        // false leaves it to the view.
        bool isPress = event->type() == QEvent::MouseButtonPress;
        if ((!isPress && (event->type() != QEvent::MouseButtonRelease)) ||
            (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton))
            return false;
        CMediaInfo* mediaInfo = mView.mediaInfoForIndex(index);
        bool inCell = option.rect.contains(static_cast<QMouseEvent*>(event)->position().toPoint());
        bool isAssetRow = (mediaInfo != nullptr) && (mediaInfo->getTypeID() == 'MeAs');
        if (isPress) {
            bool tracks = isAssetRow && inCell && mView.selectionModel()->isRowSelected(index.row(), index.parent());
            // A persistent index follows its row when others are inserted or removed between press
            // and release, and becomes invalid if the row itself goes. A press that does not track
            // clears the one remembered before.
            mPressedIndex = tracks ? QPersistentModelIndex(index) : QPersistentModelIndex();
            return tracks;
        }
        bool toggles = mPressedIndex.isValid() && (mPressedIndex == index) && inCell && isAssetRow;
        // Forgotten at every left release, so one press toggles the box once at the most, and a
        // release elsewhere cancels it.
        mPressedIndex = QPersistentModelIndex();
        // The new state is the opposite of the current answer, and it goes through the model
        // rather than straight to the listener.
        if (toggles)
            model->setData(index, !mView.isMediaAssetInBin(*static_cast<CMediaAsset*>(mediaInfo)), Qt::EditRole);
        return toggles;
    }

private:
    QFMediaAssetsOutlineView& mView;
    QPersistentModelIndex mPressedIndex;
};

} // namespace

struct QFMediaAssetsOutlineView::SInternals {
    std::unique_ptr<MetadataUIHelperTextCell> mTextCell;
    std::unique_ptr<MetadataUIHelperTextAndButtonCell> mTextAndButtonCell;
    std::unique_ptr<SBinCell> mButtonCell;
    // Opening rows for a restore is not the user's doing.
    bool mIsRestoring = false;
    // Set by a restore's deferred layout, until a layout runs.
    bool mIsLayoutPending = false;
    // Follows the file names while their column has no stored width.
    ColumnFitter* mNameColumnFitter = nullptr;
};

QFMediaAssetsOutlineView::QFMediaAssetsOutlineView(QWidget* parent) :
        QFOutlineView(parent),
        mInternals(std::make_unique<SInternals>()),
        mMetadataUIHelper(std::make_unique<MetadataUIHelper>()),
        mDataSource(std::make_unique<OutlineViewDataSource>())
{
    setAllowsOptionClickEdit(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformRowHeights(true);
    // Edits start only where the list allows them (isCellEditable), never by Qt's own triggers.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A drag starts only when writeItems writes something.
    setDragEnabled(true);
    // This column comes first and stays model column 0, so the entry at index n of mColumns is
    // model column n + 1 everywhere below.
    getTableColumns().addTableColumn({kOutlineColumnIdentifier, "", kOutlineColumnWidth, false});
    mMetadataUIHelper->setListener(this);
    mDataSource->setDelegate(this);
    mDataSource->setOutlineView(this);

    // The two text cells share this callback: they know only an index, and cellForIndex supplies
    // the text and style for it.
    auto setup = [this](const QModelIndex& index) { return cellForIndex(index); };
    mInternals->mTextCell = std::make_unique<MetadataUIHelperTextCell>(setup);
    mInternals->mTextAndButtonCell = std::make_unique<MetadataUIHelperTextAndButtonCell>(
            setup, [this](const SMetadataUIHelperCell& cell) { mMetadataUIHelper->buttonClicked(cell); });
    mInternals->mButtonCell = std::make_unique<SBinCell>(*this);

    QHeaderView& columnHeader = *header();
    columnHeader.setSectionsMovable(true);
    columnHeader.setFirstSectionMovable(false);
    columnHeader.setStretchLastSection(false);
    // The outline column is narrower than the style's least section; the others keep their own minimum.
    columnHeader.setMinimumSectionSize((int) kOutlineColumnWidth);
    connect(&columnHeader, &QHeaderView::sectionMoved, this,
            [this](int logical, int oldVisual, int newVisual) { columnWasMoved(logical, oldVisual, newVisual); });
    connect(&columnHeader, &QHeaderView::sectionResized, this,
            [this](int logical, int, int size) { tableColumnDidResize(logical, size); });
    connect(this, &QTreeView::expanded, this, [this] { containerDidChange(); });
    connect(this, &QTreeView::collapsed, this, [this] { containerDidChange(); });
    mInternals->mNameColumnFitter =
            new ColumnFitter(*this, 0, (int) QFMediaAssetsOutlineViewTableColumn::kMinimumWidth);
    // The data source has been given the view by now, so the model watched here is the one that
    // carries the rows.
    mInternals->mNameColumnFitter->watchModel(model());
    // This is the notification preferencesWereUpdated sends; handleNotificationWithName receives
    // it in each outline.
    registerNotificationObserverForNotificationCenter(CNotificationCenter::mStandard,
                                                      CString(kPreferencesWereUpdatedNotification));
}

QFMediaAssetsOutlineView::~QFMediaAssetsOutlineView()
{
    // Comes first so that no notification starts to rebuild columns in a view that is being taken
    // apart.
    unregisterNotificationObserverForNotificationCenter(CNotificationCenter::mStandard);
    // The selection that Qt clears while the view goes is no news to the window.
    mListener = nullptr;
    // The data source and the helper still exist here and are freed with the members later; until
    // then neither should call back into this view.
    mDataSource->setOutlineView(nullptr);
    mMetadataUIHelper->setListener(nullptr);
}

// Set-up and columns

void QFMediaAssetsOutlineView::setupWithMetadataItemViewInfos(const CMetadataItemViewInfos* metadataItemViewInfos,
                                                              const CQFMetadataRegistry* qfMetadataRegistry,
                                                              const SPref& displayedColumnsArrayPref,
                                                              UInt32 sortType, UInt32 sortOrder)
{
    // Both objects are kept as plain pointers, not copied, so they have to live as long as the
    // view uses them.
    mMetadataItemViewInfos = metadataItemViewInfos;
    mQFMetadataRegistry = qfMetadataRegistry;
    mDisplayedColumnsArrayPref = displayedColumnsArrayPref;

    // Starts again with the outline column alone. updateMetadataItemViewInfos keeps the header's
    // first column and puts the others behind it, so that one has to be right beforehand.
    mColumns.clear();
    std::vector<TableColumn> tableColumns{
            {kOutlineColumnIdentifier, "", kOutlineColumnWidth, (mOptions & kOptionTrackRows) == 0}};
    mIgnoreColumnResizeNotifications = true;
    getTableColumns().setColumns(tableColumns);
    mIgnoreColumnResizeNotifications = false;
    setRootIsDecorated((mOptions & kOptionTrackRows) != 0);
    header()->setSectionResizeMode(0, QHeaderView::Fixed);

    UInt32 firstColumnID = 0;
    updateMetadataItemViewInfos(true, &firstColumnID);

    // A sort type of 0 means that none was asked for, and the first metadata column found stands
    // in for it.
    UInt32 sortItemID = (sortType != 0) ? sortType : firstColumnID;
    const QFMediaAssetsOutlineViewTableColumn* sortColumn = nullptr;
    // Goes through the columns as they are shown, from the left. The first one is remembered as a
    // fallback in case no column has the wanted sort key; if there is no column besides the
    // outline one, the sorting is left alone.
    for (int visual = 0; visual < header()->count(); visual++) {
        const QFMediaAssetsOutlineViewTableColumn* column = columnForModelColumn(header()->logicalIndex(visual));
        if (column == nullptr)
            continue;
        if (sItemID(column->getSortKey()) == sortItemID) {
            sortColumn = column;
            break;
        }
        if (sortColumn == nullptr)
            sortColumn = column;
    }
    // Any order value other than kSortOrderAscending sorts descending.
    if (sortColumn != nullptr)
        getTableColumns().setSortDescriptors({{sortColumn->getSortKey(), sortOrder == kSortOrderAscending}});
}

// Two sources can decide the columns. With fromPreference and a stored list that is not empty, the
// list gives the columns and their order, and the view infos' displayed flags are rewritten to
// agree. Otherwise the flags decide, and columns already present keep their places. Either way the
// result is written back to the preference at the end.
void QFMediaAssetsOutlineView::updateMetadataItemViewInfos(bool fromPreference, UInt32* outFirstColumnMetadataIDOrNil)
{
    UInt32 firstColumnID = 0;
    TNumericArray<UInt32> stored = CPreferences::getUInt32Array(mDisplayedColumnsArrayPref, CString::mEmpty);
    const TPtrArray<CMetadataItemViewInfo*>& viewInfos = mMetadataItemViewInfos->getViewInfos();
    std::vector<QFMediaAssetsOutlineViewTableColumn> columns;
    if (fromPreference && !stored.isEmpty()) {
        // All flags are cleared first: in the loop below a set flag means that the item already
        // has its column.
        for (CMetadataItemViewInfo* viewInfo : viewInfos)
            viewInfo->setDisplayed(false);
        // The bin column depends on the option, not on the stored list, and goes in front of the
        // metadata columns.
        if (mOptions & kOptionBinColumn)
            columns.push_back(QFMediaAssetsOutlineViewTableColumn::initBinColumn());
        for (UInt32 itemID : stored) {
            CMetadataItemViewInfo* viewInfo = mMetadataItemViewInfos->getViewInfoForTypeID(itemID);
            // A damaged preference may name an item twice: it gets one column.
            if ((viewInfo == nullptr) || viewInfo->isDisplayed())
                continue;
            viewInfo->setDisplayed(true);
            columns.emplace_back(*viewInfo);
            if (firstColumnID == 0)
                firstColumnID = itemID;
        }
    } else {
        // Works on a copy of the present columns. One still displayed stays in place and gets its
        // header renewed, one no longer displayed is removed, and a newly displayed one goes to
        // the end.
        columns = mColumns;
        for (CMetadataItemViewInfo* viewInfo : viewInfos) {
            std::string identifier = QFMediaAssetsOutlineViewTableColumn::identifierForMetadataItemViewInfo(*viewInfo);
            auto existing = std::find_if(columns.begin(), columns.end(), [&identifier](const auto& column) {
                return column.getTableColumn().mIdentifier == identifier;
            });
            if (existing != columns.end()) {
                if (viewInfo->isDisplayed())
                    existing->updateHeaderCell();
                else
                    columns.erase(existing);
            } else if (viewInfo->isDisplayed()) {
                columns.emplace_back(*viewInfo);
                // In this branch only a newly added column sets the ID; it stays 0 when all
                // displayed columns were there before.
                if (firstColumnID == 0)
                    firstColumnID = viewInfo->getMetadataItem().getItemID();
            }
        }
    }
    if (outFirstColumnMetadataIDOrNil != nullptr)
        *outFirstColumnMetadataIDOrNil = firstColumnID;

    // The header's display order is the preference's order: the columns are rebuilt in it.
    std::vector<TableColumn> tableColumns{getTableColumns().getColumns().front()};
    for (const QFMediaAssetsOutlineViewTableColumn& column : columns)
        tableColumns.push_back(column.getTableColumn());
    mColumns = std::move(columns);
    // Replacing and moving sections sends the header's signals at once. Without the two flags
    // these widths would be stored as if the user had dragged them, and a half-finished order
    // would be written to the preference.
    mIgnoreColumnResizeNotifications = true;
    mIgnoreColumnMoves = true;
    // Brings each section back to its logical place before the columns are replaced. If sections 0
    // 1 2 3 are shown as 0 2 3 1, moving section 1 from place 3 to place 1 restores them all.
    // Going upwards, a move only shifts places that are not settled yet.
    for (int logical = 0; logical < header()->count(); logical++)
        header()->moveSection(header()->visualIndex(logical), logical);
    getTableColumns().setColumns(std::move(tableColumns));
    mIgnoreColumnMoves = false;
    mIgnoreColumnResizeNotifications = false;
    installColumnCells();
    // Reads the order from the header, so it has to follow the new columns.
    updateDisplayedColumnsArrayInPreferences();
}

void QFMediaAssetsOutlineView::installColumnCells()
{
    // All cells are taken off first, because a column number may now belong to a different column
    // than before.
    for (int column = 0; column < header()->count(); column++)
        setItemDelegateForColumn(column, nullptr);
    for (size_t index = 0; index < mColumns.size(); index++) {
        int column = (int) index + 1;
        CMetadataItemViewInfo* viewInfo = mColumns[index].metadataItemViewInfo();
        // A column without a view info is the bin column and keeps the check box. The others get a
        // text cell, with a button if their metadata item has an editor of its own.
        QAbstractItemDelegate* cell = mInternals->mButtonCell.get();
        if (viewInfo != nullptr)
            cell = viewInfo->getMetadataItem().hasCustomEditor() ?
                    static_cast<QAbstractItemDelegate*>(mInternals->mTextAndButtonCell.get()) :
                    mInternals->mTextCell.get();
        setItemDelegateForColumn(column, cell);
        // Equal limits leave no room to resize, so the user is not offered a handle.
        bool isFixed = mColumns[index].getMinimumWidth() == mColumns[index].getMaximumWidth();
        header()->setSectionResizeMode(column, isFixed ? QHeaderView::Fixed : QHeaderView::Interactive);
    }
    fitNameColumnWithoutStoredWidth();
}

// A file name column whose settings hold no width (0) follows the names; any other keeps its width.
void QFMediaAssetsOutlineView::fitNameColumnWithoutStoredWidth()
{
    ColumnFitter& fitter = *mInternals->mNameColumnFitter;
    for (size_t index = 0; index < mColumns.size(); index++) {
        const CMetadataItemViewInfo* viewInfo = mColumns[index].metadataItemViewInfo();
        if ((mColumns[index].metadataItemID() == kNameColumnItemID) && (viewInfo != nullptr)) {
            // The column's number may have changed with the last rebuild, so it is set again
            // before fitting is switched on or off.
            fitter.setColumn((int) index + 1);
            fitter.setFitting(viewInfo->getWidth() == 0);
            return;
        }
    }
    // Without a name column the fitter has to stop, or it would go on resizing whichever column
    // now has the old number.
    fitter.setFitting(false);
}

// Appends to mColumns and to the header's columns alike, which must stay in step. The stored list
// of columns is not written here.
void QFMediaAssetsOutlineView::addMediaAssetsOutlineViewTableColumn(const QFMediaAssetsOutlineViewTableColumn& column)
{
    mColumns.push_back(column);
    mIgnoreColumnResizeNotifications = true;
    getTableColumns().addTableColumn(column.getTableColumn());
    mIgnoreColumnResizeNotifications = false;
    installColumnCells();
}

// The pointer leads into mColumns and holds only until columns are next added or rebuilt; null if
// no column has the ID.
const QFMediaAssetsOutlineViewTableColumn* QFMediaAssetsOutlineView::tableColumnForMetadataItemID(UInt32 itemID) const
{
    auto found = std::find_if(mColumns.begin(), mColumns.end(),
                              [itemID](const auto& column) { return column.metadataItemID() == itemID; });
    return (found != mColumns.end()) ? &*found : nullptr;
}

const QFMediaAssetsOutlineViewTableColumn* QFMediaAssetsOutlineView::columnForModelColumn(int column) const
{
    // Model column 0 is the outline column and has no entry, so column 1 gives mColumns[0]. Column
    // 0, a negative number or one past the end gives null, which callers use to skip it.
    return ((column >= 1) && ((size_t) column <= mColumns.size())) ? &mColumns[(size_t) column - 1] : nullptr;
}

void QFMediaAssetsOutlineView::updateDisplayedColumnsArrayInPreferences()
{
    TNumericArray<UInt32> itemIDs;
    // Stores the IDs from left to right as shown, not in model order, so that a moved column is
    // found in its place next time. The outline column gives null and is left out.
    for (int visual = 0; visual < header()->count(); visual++) {
        const QFMediaAssetsOutlineViewTableColumn* column = columnForModelColumn(header()->logicalIndex(visual));
        if (column != nullptr)
            itemIDs.add(column->metadataItemID());
    }
    CPreferences::set(mDisplayedColumnsArrayPref, itemIDs);
}

void QFMediaAssetsOutlineView::columnWasMoved(int logicalIndex, int oldVisualIndex, int newVisualIndex)
{
    if (mIgnoreColumnMoves)
        return;
    // The outline column stays first.
    if ((oldVisualIndex == 0) || (newVisualIndex == 0)) {
        mIgnoreColumnMoves = true;
        // Swapping the two places undoes the move: a column dragged from place 3 to 0 goes back
        // from 0 to 3. That sends sectionMoved again, which the flag keeps from being handled.
        header()->moveSection(newVisualIndex, oldVisualIndex);
        mIgnoreColumnMoves = false;
        return;
    }
    updateDisplayedColumnsArrayInPreferences();
}

void QFMediaAssetsOutlineView::tableColumnDidResize(int logicalIndex, double width)
{
    const QFMediaAssetsOutlineViewTableColumn* column = columnForModelColumn(logicalIndex);
    // A fit follows the names: it is not the settings' width.
    if (mIgnoreColumnResizeNotifications || (column == nullptr) || (column->metadataItemViewInfo() == nullptr) ||
            mInternals->mNameColumnFitter->isResizing())
        return;
    // The user sized the names: from now on the width is theirs and is stored.
    if (logicalIndex == mInternals->mNameColumnFitter->getColumn())
        mInternals->mNameColumnFitter->setFitting(false);
    double kept = std::clamp(width, column->getMinimumWidth(), column->getMaximumWidth());
    // Header sizes are whole pixels, so the limited width is compared as an integer. Setting the
    // section back would call this method again, hence the flag around it.
    if ((int) kept != header()->sectionSize(logicalIndex)) {
        mIgnoreColumnResizeNotifications = true;
        header()->resizeSection(logicalIndex, (int) kept);
        mIgnoreColumnResizeNotifications = false;
    }
    // A stored width other than 0 is also what stops fitNameColumnWithoutStoredWidth from fitting
    // the column again after the next rebuild.
    column->metadataItemViewInfo()->setWidth((UInt16) std::floor(kept));
    mMetadataItemViewInfos->save();
}

void QFMediaAssetsOutlineView::handleNotificationWithName(const CString& name, const void*, const CDictionary&)
{
    // Before the set-up there are no view infos to read, so the notification is passed over.
    // Passing false lets the changed displayed flags win over the stored list.
    if ((mMetadataItemViewInfos != nullptr) && name.equals(CString(kPreferencesWereUpdatedNotification), 0))
        updateMetadataItemViewInfos(false, nullptr);
}

// Class-wide settings

UInt32 QFMediaAssetsOutlineView::assetListDoubleClickAction()
{
    return CPreferences::getUInt32(sDoubleClickActionPref, CString::mEmpty);
}

void QFMediaAssetsOutlineView::setAssetListDoubleClickAction(UInt32 action)
{
    CPreferences::set(sDoubleClickActionPref, action);
}

bool QFMediaAssetsOutlineView::displaysHelp()
{
    // Only the value 1 turns the help on; every other value turns it off.
    return CPreferences::getUInt32(sDisplayHelpPref, CString::mEmpty) == 1;
}

void QFMediaAssetsOutlineView::preferencesWereUpdated()
{
    // Every outline that is registered at this moment rebuilds its columns from its view infos.
    CNotificationCenter::mStandard.send(CString(kPreferencesWereUpdatedNotification), nullptr, CDictionary());
}

// Assets and rows

void QFMediaAssetsOutlineView::reloadRows()
{
    std::vector<void*> items;
    items.reserve(mMediaAssets.getCount());
    for (CMediaAsset* mediaAsset : mMediaAssets)
        items.push_back(static_cast<CMediaInfo*>(mediaAsset));
    mDataSource->setOutlineViewDataSourceItem(nullptr, items);
}

void QFMediaAssetsOutlineView::setMediaAssets(const CMediaAssetArray& mediaAssets)
{
    // Shared with the caller rather than copied: a search hands over up to a million assets.
    mMediaAssets = mediaAssets;
    reloadRows();
}

void QFMediaAssetsOutlineView::addMediaAssets(const CMediaAssetArray& mediaAssets)
{
    // The set starts with the assets already listed and grows with each new one, so an asset is
    // skipped both when it has a row and when it is repeated in the argument. With 1 and 2 listed,
    // adding 2, 3 and 3 makes one new row, for 3.
    std::unordered_set<const CMediaAsset*> listed(mMediaAssets.begin(), mMediaAssets.end());
    std::vector<void*> items;
    for (CMediaAsset* mediaAsset : mediaAssets) {
        if (listed.insert(mediaAsset).second) {
            mMediaAssets.add(mediaAsset);
            items.push_back(static_cast<CMediaInfo*>(mediaAsset));
        }
    }
    mDataSource->addOutlineViewDataSourceItems(items);
}

void QFMediaAssetsOutlineView::removeMediaAssets(const CMediaAssetArray& mediaAssets)
{
    std::unordered_set<const CMediaAsset*> removed(mediaAssets.begin(), mediaAssets.end());
    CMediaAssetArray kept;
    // The assets that remain keep their order.
    for (CMediaAsset* mediaAsset : mMediaAssets) {
        if (!removed.contains(mediaAsset))
            kept.add(mediaAsset);
    }
    // A removed asset may go away altogether, so its pointer is not kept for the bold row.
    if (removed.contains(mCurrentPlaybackMediaAsset))
        mCurrentPlaybackMediaAsset = nullptr;
    mMediaAssets.removeAll();
    mMediaAssets.addFrom(kept);
    reloadRows();
}

void QFMediaAssetsOutlineView::currentMediaAssetsUpdated()
{
    // Only a repaint: the cells read their text from the assets while drawing, so new values show
    // without a reload. The rows are not sorted again.
    viewport()->update();
}

void QFMediaAssetsOutlineView::setCurrentPlaybackMediaAsset(CMediaAsset* mediaAsset)
{
    mCurrentPlaybackMediaAsset = mediaAsset;
    viewport()->update();
}

CMediaInfo* QFMediaAssetsOutlineView::mediaInfoForIndex(const QModelIndex& index) const
{
    OutlineViewItem* item = mDataSource->getModel()->itemForIndex(index);
    return (item != nullptr) ? sMediaInfo(*item->outlineViewDataSourceItem()) : nullptr;
}

CMediaAsset* QFMediaAssetsOutlineView::mediaAssetForIndex(const QModelIndex& index) const
{
    OutlineViewItem* item = mDataSource->getModel()->itemForIndex(index);
    CMediaInfo* mediaInfo = (item != nullptr) ? sMediaInfo(*item->outlineViewDataSourceItem()) : nullptr;
    // A track's row stands under its asset's row, so the parent node supplies the asset. An
    // asset's own row is used as it is.
    if ((mediaInfo != nullptr) && sIsTrack(mediaInfo->getTypeID()))
        mediaInfo = sMediaInfo(*item->getParent()->outlineViewDataSourceItem());
    return sMediaAssetOf(mediaInfo);
}

namespace {

// The selection's ranges in row order, each one parent's consecutive rows.
std::vector<QItemSelectionRange> sRangesInRowOrder(const QItemSelection& selection, OutlineViewModel& model)
{
    // Qt does not keep a selection's ranges in the order of the rows, so they are sorted by the
    // path of each one's first row. A single range needs no sorting.
    std::vector<QItemSelectionRange> ranges(selection.begin(), selection.end());
    if (ranges.size() > 1)
        std::sort(ranges.begin(), ranges.end(), [&model](const QItemSelectionRange& first, const QItemSelectionRange& second) {
            return model.itemForIndex(first.topLeft())->getPath() < model.itemForIndex(second.topLeft())->getPath();
        });
    return ranges;
}

} // namespace

TPtrArray<CMediaInfo*> QFMediaAssetsOutlineView::selectedMediaInfos() const
{
    TPtrArray<CMediaInfo*> mediaInfos;
    OutlineViewModel& model = *mDataSource->getModel();
    for (const QItemSelectionRange& range : sRangesInRowOrder(selectionModel()->selection(), model)) {
        // A selected row's range starts at column 0. Leaving out the others keeps a row from being
        // added twice when its columns lie in separate ranges.
        if (range.left() != 0)
            continue;
        for (int row = range.top(); row <= range.bottom(); row++) {
            OutlineViewItem* item = model.itemForIndex(model.index(row, 0, range.parent()));
            if (item != nullptr)
                mediaInfos.add(sMediaInfo(*item->outlineViewDataSourceItem()));
        }
    }
    return mediaInfos;
}

CMediaAssetArray QFMediaAssetsOutlineView::selectedMediaAssets() const
{
    CMediaAssetArray mediaAssets;
    for (CMediaInfo* mediaInfo : selectedMediaInfos()) {
        // Selected track rows are left out here; their asset is not put in for them.
        if (mediaInfo->getTypeID() == 'MeAs')
            mediaAssets.add(static_cast<CMediaAsset*>(mediaInfo));
    }
    return mediaAssets;
}

CMediaAssetArray QFMediaAssetsOutlineView::actionMediaAssets() const
{
    // A selection is used even if it holds nothing but tracks, which gives an empty array rather
    // than all the rows. Only without any selection do all the rows count.
    if (selectionModel()->hasSelection())
        return selectedMediaAssets();
    // A search's million rows are handed on after every change of the list, their nodes all over memory after the
    // sort: they are read side by side, then added at once.
    constexpr UInt64 kRowsPerRun = 65536;
    OutlineViewItem* root = mDataSource->getRootItem();
    // Sized beforehand, so each run writes to its own slots and threads need no lock. Without a
    // root there are no rows, and the pointer is not used in the loop.
    std::vector<CArray::ItemRef> shown((root != nullptr) ? root->getChildCount() : 0);
    CParallelRuns::run(shown.size(), kRowsPerRun, [&](UInt64 start, UInt64 end) {
        for (UInt64 row = start; row < end; row++) {
            root->prefetchChildAhead(row);
            const SOutlineViewDataSourceItem& record = *root->childItemAtIndex(row)->outlineViewDataSourceItem();
            // The root's children are assets and never tracks, so the cast needs no look at the
            // type. It goes through CMediaInfo, the type the row was stored as.
            shown[row] = static_cast<CMediaAsset*>(sMediaInfo(record));
        }
    });
    CMediaAssetArray mediaAssets;
    mediaAssets.addItems(shown.data(), (UInt32) shown.size());
    return mediaAssets;
}

UInt32 QFMediaAssetsOutlineView::actionMediaAssetsCount() const
{
    if (!selectionModel()->hasSelection())
        return mMediaAssets.getCount();
    UInt32 count = 0;
    // Adds up the heights of the ranges without visiting their rows: rows 3 to 7 add 5. Ranges
    // that do not start at column 0 add nothing, as in selectedMediaInfos.
    for (const QItemSelectionRange& range : selectionModel()->selection())
        count += (range.left() == 0) ? (UInt32) range.height() : 0;
    return count;
}

void QFMediaAssetsOutlineView::currentOutSortType(UInt32& outSortType, UInt32& outSortOrder) const
{
    const std::vector<SSortDescriptor>& descriptors = getTableColumns().getSortDescriptors();
    // Without a sort column the preferences' default values are reported, not whatever is stored.
    if (descriptors.empty()) {
        outSortType = mSortTypePref.mDefaultValue;
        outSortOrder = mSortOrderPref.mDefaultValue;
        return;
    }
    outSortType = sItemID(descriptors.front().mKey);
    outSortOrder = descriptors.front().mAscending ? kSortOrderAscending : kSortOrderDescending;
}

// Saved state

namespace {

// Used both to save a selection and to find it again, and the two are compared as whole
// dictionaries. Any entry added or changed here keeps records saved before from matching.
CDictionaryX sRecordOf(const CMediaInfo& mediaInfo, const CMediaAsset& mediaAsset)
{
    CDictionaryX record;
    record.setUInt32(sTypeIDKey, mediaInfo.getTypeID());
    record.setDictionary(sMediaObjectKey, sReferenceOf(mediaAsset));
    // The asset's reference is the same for all of its tracks, so a track adds its own dictionary
    // to be told apart from the others.
    if (sIsTrack(mediaInfo.getTypeID())) {
        CDocumentContext context;
        record.setDictionary(sTrackInfoKey, mediaInfo.getAsDictionary(context));
    }
    return record;
}

} // namespace

void QFMediaAssetsOutlineView::selectedMediaInfosOutArray(CArrayX& outArray) const
{
    for (const QModelIndex& index : selectedItems()) {
        CMediaInfo* mediaInfo = mediaInfoForIndex(index);
        CMediaAsset* mediaAsset = mediaAssetForIndex(index);
        UInt32 typeID = (mediaInfo != nullptr) ? mediaInfo->getTypeID() : 0;
        // A track is saved under the reference of the asset above it, which is why both the row's
        // object and its asset are needed.
        if ((mediaAsset != nullptr) && ((typeID == 'MeAs') || sIsTrack(typeID)))
            outArray += sRecordOf(*mediaInfo, *mediaAsset);
    }
}

// Adds the stored rows to the present selection and does not clear it; records without a row are
// passed over. Tracks are looked for only under rows that are open, so opened containers have to
// be restored before the selection.
void QFMediaAssetsOutlineView::setSelectedMediaInfosArray(const CArrayX& array)
{
    SStoredRecords stored(array, true);
    OutlineViewItem* root = mDataSource->getRootItem();
    if (stored.isEmpty() || (root == nullptr))
        return;
    SLibraryNames libraryNames;
    QItemSelection selection;
    OutlineViewModel& model = *mDataSource->getModel();
    int lastColumn = std::max(model.columnCount() - 1, 0);
    // The rows are walked through the data source's nodes: only a matching row is made an index.
    auto visit = [&](OutlineViewItem& node, CMediaAsset& mediaAsset) {
        CMediaInfo* mediaInfo = sMediaInfo(*node.outlineViewDataSourceItem());
        // A track's key carries its asset's library and number, as its stored record does. The
        // type keeps it apart from the asset's own row.
        SRecordKey key{mediaInfo->getTypeID(), libraryNames.hashOf(mediaAsset), mediaAsset.getNumber()};
        // Rows are visited once each: their ranges never overlap.
        if (!stored.matches(key, [&] { return sRecordOf(*mediaInfo, mediaAsset); }))
            return;
        // The range spans the row's columns itself: Qt's widening of row selections merges each range into all
        // before it, quadratic in the number restored.
        QModelIndex index = model.indexForItem(&node);
        selection.append(QItemSelectionRange(index, index.siblingAtColumn(lastColumn)));
    };
    // Closed rows and rows that cannot open may be selected too, so the candidates are not limited
    // to containers.
    for (size_t row : sCandidateRows(*root, stored, false)) {
        OutlineViewItem& node = *root->childItemAtIndex(row);
        // sCandidateRows returns only rows that hold an asset, so the pointer is not null.
        CMediaAsset& mediaAsset = *sMediaAssetOfRow(node);
        visit(node, mediaAsset);
        // Only containers open; an opened one's tracks may not have been asked for yet.
        if (!node.isExpandable() || !isExpanded(model.indexForItem(&node)))
            continue;
        size_t trackCount = mDataSource->numberOfChildrenOfItem(&node);
        for (size_t child = 0; child < trackCount; child++)
            visit(*node.childItemAtIndex(child), mediaAsset);
    }
    // One call for all the ranges lets the selection model report one change rather than one for
    // each row.
    if (!selection.isEmpty())
        selectionModel()->select(selection, QItemSelectionModel::Select);
}

void QFMediaAssetsOutlineView::mediaAssetsOpenedAsContainersOutArray(CArrayX& outArray) const
{
    OutlineViewModel& model = *mDataSource->getModel();
    // Only the top level is walked, since tracks have no rows below them.
    for (int row = 0; row < model.rowCount(); row++) {
        QModelIndex index = model.index(row, 0);
        CMediaAsset* mediaAsset = isExpanded(index) ? mediaAssetForIndex(index) : nullptr;
        if (mediaAsset != nullptr)
            outArray += sReferenceOf(*mediaAsset);
    }
}

namespace {

// Older sessions named an opened container by its library's folder path and its first file name (or its CD
// track), the path joined with backslashes or with tabs.
class SOlderContainerNames {
public:
    explicit SOlderContainerNames(const CArrayX& array)
    {
        // Takes nothing from an array of dictionaries; those belong to SStoredRecords.
        if (array.getItemType() != CArrayX::kItemTypeString)
            return;
        for (UInt32 index = 0; index < array.getCount(); index++) {
            CString name = array.getStringAtIndex(index);
            if (!name.isEmpty())
                mNames.emplace(name.getHashForComparison(CString::kCompareDefault), name);
        }
    }

    bool isEmpty() const { return mNames.empty(); }
    bool contains(const CString& name) const
    {
        // The hash and the comparison have to use the same option as the constructor. With
        // different options, names that count as equal could lie under different hashes and would
        // not be found.
        auto [first, last] = mNames.equal_range(name.getHashForComparison(CString::kCompareDefault));
        return std::any_of(first, last,
                           [&name](const auto& entry) { return entry.second.equals(name, CString::kCompareDefault); });
    }
    bool matches(const CMediaAsset& mediaAsset, const CQFMetadataRegistry* registry) const
    {
        const CMediaAssetLibrary* library = mediaAsset.getMediaAssetLibrary();
        const CMetadataItem* cdItem = (registry != nullptr) ? registry->getItem('DBdt') : nullptr;
        // An asset without files is named by the value of its 'DBdt' item, and if there is no
        // registry or no such item, by the empty string.
        CString name = (mediaAsset.getFileMediaInfoCount() > 0) ? mediaAsset.getFileMediaInfoAtIndex(0)->getFilename() :
                (cdItem != nullptr) ? cdItem->getValueAsString(mediaAsset, false) : CString::mEmpty;
        CString tab("\t");
        CString backslashPath = (library != nullptr) ? library->getTreePath(nullptr, false, CString("\\")) : CString();
        CString tabPath = (library != nullptr) ? library->getTreePath(nullptr, false, tab) : CString();
        // The name follows the path after a tab in both forms. For the folders Music and Jazz and
        // the file a.wav, either a backslash or a tab stands between the folders, and a tab stands
        // before a.wav.
        return contains(backslashPath + tab + name) || contains(tabPath + tab + name);
    }

private:
    std::unordered_multimap<UInt64, CString> mNames;
};

} // namespace

// Opens the rows the array names and leaves the others as they are; nothing is closed.
void QFMediaAssetsOutlineView::setMediaAssetsOpenedAsContainersArray(const CArrayX& array)
{
    // The array holds either dictionaries or strings, so at most one of the two stores is filled,
    // and that one decides how rows are compared.
    SStoredRecords stored(array, false);
    SOlderContainerNames olderNames(array);
    OutlineViewItem* root = mDataSource->getRootItem();
    if ((stored.isEmpty() && olderNames.isEmpty()) || (root == nullptr))
        return;
    SLibraryNames libraryNames;
    OutlineViewModel& model = *mDataSource->getModel();
    // Expanding a row sends its signal at once, and containerDidChange stays silent while this is
    // set. It is set after the early return, so each path that sets it also reaches the line that
    // clears it.
    mInternals->mIsRestoring = true;
    // With a layout pending, opening a row only notes it: one layout for all of them, not one each.
    scheduleDelayedItemsLayout();
    mInternals->mIsLayoutPending = true;
    auto visit = [&](size_t row) {
        OutlineViewItem& node = *root->childItemAtIndex(row);
        if (!node.isExpandable())
            return;
        CMediaAsset* mediaAsset = sMediaAssetOfRow(node);
        bool opens = (mediaAsset != nullptr) &&
                (!stored.isEmpty() ?
                         stored.matches({'MeAs', libraryNames.hashOf(*mediaAsset), mediaAsset->getNumber()},
                                        [mediaAsset] { return sReferenceOf(*mediaAsset); }) :
                         olderNames.matches(*mediaAsset, mQFMetadataRegistry));
        if (opens)
            expand(model.indexForItem(&node));
    };
    // Dictionaries narrow the rows down by number before any is compared. An older name can only
    // be tested by building the row's own name, so then all rows are visited.
    if (!stored.isEmpty()) {
        for (size_t row : sCandidateRows(*root, stored, true))
            visit(row);
    } else {
        for (size_t row = 0; row < root->getChildCount(); row++)
            visit(row);
    }
    mInternals->mIsRestoring = false;
}

void QFMediaAssetsOutlineView::doItemsLayout()
{
    // Cleared before the layout runs, so that from here on visualRegionForSelection gives the
    // selection's true region again.
    mInternals->mIsLayoutPending = false;
    QFOutlineView::doItemsLayout();
}

QRegion QFMediaAssetsOutlineView::visualRegionForSelection(const QItemSelection& selection) const
{
    // The layout repaints the whole viewport anyway; the selection's rectangles would have it lay out every row
    // now, a selection restored over a million rows paying for it at once.
    if (mInternals->mIsLayoutPending)
        return viewport()->rect();
    return QFOutlineView::visualRegionForSelection(selection);
}

void QFMediaAssetsOutlineView::containerDidChange()
{
    if (!mInternals->mIsRestoring && (mListener != nullptr))
        mListener->qfMediaAssetsOutlineViewContainerOpenedOrClosed(*this);
}

// Display of values

bool QFMediaAssetsOutlineView::isMediaAssetInBin(const CMediaAsset& mediaAsset)
{
    // The view does not know the bin itself: the listener answers, and without one no asset is in
    // it.
    return (mListener != nullptr) && mListener->qfMediaAssetsOutlineViewIsMediaAssetInBin(*this, mediaAsset);
}

UInt32 QFMediaAssetsOutlineView::optionsForIndex(const QModelIndex& index) const
{
    CMediaAsset* mediaAsset = mediaAssetForIndex(index);
    // A row without an asset counts as present and gets the plain small font. A track goes by the
    // state of its asset, which mediaAssetForIndex supplies.
    UInt32 availability = (mediaAsset != nullptr) ? mediaAsset->getAvailability() : CMediaAsset::kAvailabilityPresent;
    if (availability == CMediaAsset::kAvailabilityNoFiles)
        return MetadataUIHelper::kOptionSmallFont | MetadataUIHelper::kOptionItalic | MetadataUIHelper::kOptionGray;
    if (availability == CMediaAsset::kAvailabilityMissing)
        return MetadataUIHelper::kOptionSmallFont | MetadataUIHelper::kOptionGray;
    // Reached only if the files are neither absent nor missing, so gray takes precedence over the
    // bold of the asset being played. The tracks of that asset are bold as well.
    bool isPlaying = (mediaAsset != nullptr) && (mediaAsset == mCurrentPlaybackMediaAsset);
    return MetadataUIHelper::kOptionSmallFont | (isPlaying ? (UInt32) MetadataUIHelper::kOptionBold : 0U);
}

const SMetadataUIHelperCell* QFMediaAssetsOutlineView::cellForIndex(const QModelIndex& index)
{
    const QFMediaAssetsOutlineViewTableColumn* column = columnForModelColumn(index.column());
    CMediaInfo* mediaInfo = mediaInfoForIndex(index);
    // Null for the outline and bin columns, which have no metadata item, and for any cell before
    // the set-up has supplied a registry.
    if ((column == nullptr) || (column->metadataItemViewInfo() == nullptr) || (mediaInfo == nullptr) ||
        (mQFMetadataRegistry == nullptr))
        return nullptr;
    const CMetadataItem* item = mQFMetadataRegistry->getItem(column->metadataItemID());
    // The helper finds the cell by metadata item, not by row, and it is filled anew on every call.
    // What it holds should be used before the next index is asked for.
    SMetadataUIHelperCell* cell = mMetadataUIHelper->dataCellForMetadataItem(item);
    if (cell == nullptr)
        return nullptr;
    mMetadataUIHelper->setupDataCell(*cell, *item, *mQFMetadataRegistry, TPtrArray<CMetadataValueStorage*>(mediaInfo),
                                     false, optionsForIndex(index));
    return cell;
}

QString QFMediaAssetsOutlineView::toolTipForIndex(const QModelIndex& index)
{
    const QFMediaAssetsOutlineViewTableColumn* column = columnForModelColumn(index.column());
    CMediaInfo* mediaInfo = mediaInfoForIndex(index);
    if (!displaysHelp() || (column == nullptr) || (mediaInfo == nullptr))
        return {};
    // The bin column has no text of its own, so the tip says what the check box means. A track row
    // shows no box and gets no tip.
    if (column->metadataItemViewInfo() == nullptr) {
        if (mediaInfo->getTypeID() != 'MeAs')
            return {};
        const char* key = isMediaAssetInBin(*static_cast<CMediaAsset*>(mediaInfo)) ? "mediaAssetIsInTheBinToolTip" :
                                                                                      "mediaAssetIsNotInTheBinToolTip";
        return QString::fromStdString(StringsTable::get("QFMediaAssetsOutlineView").getString(std::string(key)));
    }
    const SMetadataUIHelperCell* cell = cellForIndex(index);
    return (cell != nullptr) ? QString::fromUtf8(cell->mText.getCString().getBytes()) : QString();
}

bool QFMediaAssetsOutlineView::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QFOutlineView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    // The position lies in the viewport; over no row the index is invalid and the text comes back
    // empty.
    QString toolTip = toolTipForIndex(indexAt(help->pos()));
    // An empty text also takes away the tip of the cell the mouse was on before. The event counts
    // as handled either way, so the base class does not add a tip of its own.
    if (toolTip.isEmpty())
        QToolTip::hideText();
    else
        // Plain text, shown as it is: a name never becomes markup.
        QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(toolTip, Qt::WhiteSpaceNormal), viewport());
    return true;
}

// OutlineViewDataSourceDelegate

UInt32 QFMediaAssetsOutlineView::getAnsweredMessages() const
{
    // Names the optional calls this delegate wants to receive. With kContainerFromAnyThread among
    // them, isOutlineViewDataSourceItemAContainer has to keep to reading: it must change no state
    // of the view.
    return kSortItems | kSortDescriptorsChanged | kSetObjectValue | kWriteItems | kContainerFromAnyThread;
}

bool QFMediaAssetsOutlineView::isOutlineViewDataSourceItemAContainer(OutlineViewDataSource&,
                                                                     const SOutlineViewDataSourceItem& item)
{
    // Without kOptionTrackRows no row opens. A null mItem is tested before sContainerFile, which
    // takes a reference.
    return (mOptions & kOptionTrackRows) && (item.mItem != nullptr) && (sContainerFile(*sMediaInfo(item)) != nullptr);
}

bool QFMediaAssetsOutlineView::isOutlineViewDataSourceContainerItemExpanded(OutlineViewDataSource&,
                                                                            const SOutlineViewDataSourceItem&)
{
    return false;
}

void QFMediaAssetsOutlineView::reloadDataForOutlineViewDataSourceItem(OutlineViewDataSource& dataSource,
                                                                      SOutlineViewDataSourceItem* item)
{
    // The root has a null mItem and gets nothing here, because reloadRows supplies the top level.
    // An asset that is no container is left without children as well.
    CFileMediaInfo* file = (item->mItem != nullptr) ? sContainerFile(*sMediaInfo(*item)) : nullptr;
    if (file == nullptr)
        return;
    std::vector<void*> tracks;
    // Goes through the same two groups of tracks that sContainerFile counts, audio before video,
    // so a row that can open gets at least two children.
    for (UInt32 index = 0; index < file->getAudioTrackMediaInfoCount(); index++)
        tracks.push_back(static_cast<CMediaInfo*>(file->getAudioTrackMediaInfoAtIndex(index)));
    for (UInt32 index = 0; index < file->getVideoTrackMediaInfoCount(); index++)
        tracks.push_back(static_cast<CMediaInfo*>(file->getVideoTrackMediaInfoAtIndex(index)));
    dataSource.setOutlineViewDataSourceItem(item, tracks);
}

QVariant QFMediaAssetsOutlineView::objectValueForOutlineViewDataSourceItem(OutlineViewDataSource&,
                                                                           const SOutlineViewDataSourceItem& item,
                                                                           const std::string& tableColumn)
{
    CMediaInfo* mediaInfo = sMediaInfo(item);
    if ((mediaInfo == nullptr) || (tableColumn == kOutlineColumnIdentifier) || (mMetadataItemViewInfos == nullptr))
        return {};
    UInt32 itemID = sItemID(tableColumn);
    // Answered before the view infos are searched, since the bin is not a metadata item. The value
    // is 1 for an asset in the bin and 0 for any other row, tracks included.
    if (itemID == QFMediaAssetsOutlineViewTableColumn::kBinColumnID)
        return (mediaInfo->getTypeID() == 'MeAs') && isMediaAssetInBin(*static_cast<CMediaAsset*>(mediaInfo)) ? 1 : 0;
    CMetadataItemViewInfo* viewInfo = mMetadataItemViewInfos->getViewInfoForTypeID(itemID);
    if (viewInfo == nullptr)
        return {};
    return QString::fromUtf8(viewInfo->getMetadataItem().getValueAsString(*mediaInfo, false).getCString().getBytes());
}

void QFMediaAssetsOutlineView::sortOutlineViewDataSourceItems(OutlineViewDataSource&,
                                                              const SOutlineViewDataSourceItem&,
                                                              SOutlineViewDataSourceItem** items, size_t count,
                                                              const std::vector<SSortDescriptor>& sortDescriptors)
{
    if (sortDescriptors.empty() || (mMetadataItemViewInfos == nullptr))
        return;
    // Only the first sort descriptor counts. Its key is packed into an item ID in the same way as
    // a column's identifier.
    UInt32 itemID = sItemID(sortDescriptors.front().mKey);
    bool ascending = sortDescriptors.front().mAscending;
    if (itemID == QFMediaAssetsOutlineViewTableColumn::kBinColumnID) {
        // The predicate below is true for the rows that go to the front: ascending, those not in
        // the bin; descending, those in it. std::partition promises no particular order within the
        // two groups.
        auto isInBin = [this](const SOutlineViewDataSourceItem* item) {
            CMediaInfo* mediaInfo = sMediaInfo(*item);
            return (mediaInfo->getTypeID() == 'MeAs') && isMediaAssetInBin(*static_cast<CMediaAsset*>(mediaInfo));
        };
        // Ascending: the assets not in the bin first.
        std::partition(items, items + count,
                       [&](const SOutlineViewDataSourceItem* item) { return isInBin(item) != ascending; });
        return;
    }
    CMetadataItemViewInfo* viewInfo = mMetadataItemViewInfos->getViewInfoForTypeID(itemID);
    if (viewInfo == nullptr)
        return;

    // Each item is converted from CMediaInfo to its CMetadataValueProvider base before it becomes
    // an untyped reference. The array reads the references back as that type, and the base's
    // address may differ from the object's.
    std::vector<CArray::ItemRef> references(count);
    for (size_t index = 0; index < count; index++)
        references[index] = static_cast<CMetadataValueProvider*>(sMediaInfo(*items[index]));
    TPtrArray<const CMetadataValueProvider*> providers;
    providers.addItems(references.data(), (UInt32) count);
    std::vector<UInt32> order(count);
    viewInfo->getMetadataItem().sortValueProviderIndexes(providers, ascending, order.data());
    // order[index] tells which old position belongs at the new one: for the items x, y, z the
    // order 2, 0, 1 gives z, x, y. They are gathered in a second list because writing in place
    // would overwrite items still to be read.
    std::vector<SOutlineViewDataSourceItem*> sorted(count);
    for (size_t index = 0; index < count; index++)
        sorted[index] = items[order[index]];
    std::copy(sorted.begin(), sorted.end(), items);
}

void QFMediaAssetsOutlineView::outlineViewDataSourceSortDescriptorsChanged(OutlineViewDataSource&)
{
    const std::vector<SSortDescriptor>& descriptors = getTableColumns().getSortDescriptors();
    // Without a sort column both preferences are removed rather than set to 0, so their default
    // values apply when they are next read.
    if (descriptors.empty()) {
        CPreferences::remove(mSortTypePref);
        CPreferences::remove(mSortOrderPref);
    } else {
        CPreferences::set(mSortTypePref, sItemID(descriptors.front().mKey));
        CPreferences::set(mSortOrderPref, descriptors.front().mAscending ? kSortOrderAscending : kSortOrderDescending);
    }
    // The listener hears of it last, when the preferences already hold the new sorting.
    if (mListener != nullptr)
        mListener->qfMediaAssetsOutlineViewSortingChanged(*this);
}

// MetadataUIHelperListener

QWidget* QFMediaAssetsOutlineView::metadataUIHelperParentWindow(MetadataUIHelper&)
{
    // The whole window is the parent, so a sheet belongs to it and not to this list inside it.
    return window();
}

void QFMediaAssetsOutlineView::metadataUIHelperShowingSheet(MetadataUIHelper&)
{
    mMetadataUIHelperSheetVisible = true;
}

void QFMediaAssetsOutlineView::metadataUIHelperHidingSheet(MetadataUIHelper&)
{
    mMetadataUIHelperSheetVisible = false;
}
