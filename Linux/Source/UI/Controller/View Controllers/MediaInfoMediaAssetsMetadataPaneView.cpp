/*
 * Shows one metadata family of the selected assets as a two-column table, item names on the left
 * and the assets' common value on the right, and writes edits back to the assets.
 * updateWithMediaAssetInfosArray sets the registry, items and assets that the other methods read.
 * The table model and the value cell keep no data: they ask the pane through objectValue, toolTip,
 * isEditable and dataCell. Edits arrive through setObjectValue or the helper's listener call, and
 * both routes refresh the table and then post the change.
 */
#include "MediaInfoMediaAssetsMetadataPaneView.h"

#include "CMediaAsset.h"
#include "CMetadataItem.h"
#include "CQFMetadataRegistry.h"
#include "MetadataUIHelper.h"
#include "MetadataUIHelperCells.h"
#include "PaneTexts.h"

#include <QApplication>
#include <QHeaderView>
#include <QVBoxLayout>

namespace {

using Pane = MediaInfoMediaAssetsMetadataPaneView;

// The two columns, answered by the pane.
class SMetadataTableModel : public TableColumnsModel {
public:
    explicit SMetadataTableModel(Pane& pane) : TableColumnsModel(&pane), mPane(pane) {}

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override
    {
        // Rows are flat, so a valid parent has no children and gets an invalid index.
        return (!parent.isValid() && (row >= 0) && (row < rowCount()) && (column >= 0) && (column < columnCount()))
                ? createIndex(row, column) : QModelIndex();
    }
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : mPane.numberOfRows();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // The row is checked again because an index made before an update can point past the end
        // of a shorter item list.
        if (!index.isValid() || (index.row() >= rowCount()))
            return {};
        const std::string& column = getColumnIdentifier(index.column());
        switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole: return mPane.objectValue(column, index.row());
            case Qt::ToolTipRole: return mPane.toolTip(column, index.row());
            default: return {};
        }
    }
    // Called when the line editor commits; the pane checks for itself whether the cell may be
    // written.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || (role != Qt::EditRole))
            return false;
        mPane.setObjectValue(value.toString(), getColumnIdentifier(index.column()), index.row());
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        // Selectable is left out, in keeping with the table's NoSelection mode.
        Qt::ItemFlags flags = Qt::ItemIsEnabled;
        if (mPane.isEditable(getColumnIdentifier(index.column()), index.row()))
            flags |= Qt::ItemIsEditable;
        return flags;
    }
    // For a changed set or order of rows. A reset makes the view drop its state, open editors
    // included, so changes of value alone go through valuesChanged.
    void reload()
    {
        beginResetModel();
        endResetModel();
    }
    void valuesChanged()
    {
        // Covers all cells: three rows and two columns give (0, 0) to (2, 1). Without rows there
        // is no last index to name, so nothing is sent.
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }

private:
    Pane& mPane;
};

// The value column: each row drawn and tracked by the helper's cell of its item (a text-and-button cell tracks
// only its button); edited in a plain line editor.
class SValueCell : public QStyledItemDelegate {
public:
    // Both cells get the same mSetup, which asks the pane for the helper's cell of the row; a
    // button click goes back to the helper.
    explicit SValueCell(Pane& pane) :
            QStyledItemDelegate(&pane),
            mSetup([&pane](const QModelIndex& index) {
                return pane.dataCell(Pane::kValueColumn, index.row());
            }),
            mTextCell(mSetup, this),
            mTextAndButtonCell(mSetup, [&pane](const SMetadataUIHelperCell& cell) {
                pane.getMetadataUIHelper().buttonClicked(cell);
            }, this)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        cellFor(index).paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return cellFor(index).sizeHint(option, index);
    }
    // Placing the editor is forwarded, but creating and reading it is not, so that stays with
    // QStyledItemDelegate, which makes a line edit for a string value.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override
    {
        cellFor(index).updateEditorGeometry(editor, option, index);
    }

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        return cellFor(index).editorEvent(event, model, option, index);
    }

private:
    // Returns the base type because editorEvent is public in QAbstractItemDelegate but protected
    // in QStyledItemDelegate. A row without a helper cell falls back to the text cell.
    QAbstractItemDelegate& cellFor(const QModelIndex& index) const
    {
        const SMetadataUIHelperCell* cell = mSetup(index);
        if ((cell != nullptr) && (cell->mKind == SMetadataUIHelperCell::kKindTextAndButton))
            return mTextAndButtonCell;
        return mTextCell;
    }

    // Must stay declared before the two cells: members are built in order of declaration, and both
    // cells are built from it.
    MetadataUIHelperCellLook::Setup mSetup;
    // Drawing through them is const here and not there.
    mutable MetadataUIHelperTextCell mTextCell;
    mutable MetadataUIHelperTextAndButtonCell mTextAndButtonCell;
};

} // namespace

// Keeps the model's type out of the header, which could not name a class from the unnamed
// namespace.
struct MediaInfoMediaAssetsMetadataPaneView::SInternals {
    SMetadataTableModel* mModel = nullptr;
};

MediaInfoMediaAssetsMetadataPaneView::MediaInfoMediaAssetsMetadataPaneView(QWidget* parent) :
        MediaInfoMediaAssetsPaneView(parent),
        mInternals(std::make_unique<SInternals>()),
        mMetadataUIHelper(std::make_unique<MetadataUIHelper>())
{
    setObjectName(QStringLiteral("mediaInfoMediaAssetsMetadataPaneView"));
    mMetadataUIHelper->setListener(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    mTableView = new QFTableView(this);
    mTableView->setObjectName(QStringLiteral("tableView"));
    mTableView->getTableColumns().addTableColumn(TableColumn{kMetadataColumn, "", 160.0, false});
    mTableView->getTableColumns().addTableColumn(TableColumn{kValueColumn, "Value", 200.0, false});
    // Created before the sort proc is installed, as sorting ends with a reload of this model.
    mInternals->mModel = new SMetadataTableModel(*this);
    mTableView->setModel(mInternals->mModel);
    mTableView->setItemDelegateForColumn(0, new TextFieldCell(this));
    mTableView->setItemDelegateForColumn(1, new SValueCell(*this));
    mTableView->setQFDelegate(this);
    mTableView->setSelectionMode(QAbstractItemView::NoSelection);
    // Qt opens no editor by itself; editing starts from the option click or from
    // tableViewCellDoubleClick.
    mTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mTableView->setWordWrap(false);
    mTableView->horizontalHeader()->setStretchLastSection(true);
    mTableView->verticalHeader()->hide();
    layout->addWidget(mTableView);

    // What the nib set up: sorted by name, Alt-click editing, double-clicks to the pane.
    mTableView->getTableColumns().setSortProc([this](const std::vector<SSortDescriptor>&) {
        tableViewSortDescriptorsDidChange();
    });
    mTableView->getTableColumns().setSortDescriptors({SSortDescriptor{kMetadataColumn, true}});
    mTableView->setAllowsOptionClickEdit(true);
    QObject::connect(mTableView, &QAbstractItemView::doubleClicked, this,
                     [this](const QModelIndex& index) { tableViewCellDoubleClick(index); });
}

MediaInfoMediaAssetsMetadataPaneView::~MediaInfoMediaAssetsMetadataPaneView()
{
    mMetadataUIHelper->setListener(nullptr);
    // The table is a child widget, deleted by the QWidget destructor after this class's members
    // are gone, so it must not call back into the pane by then.
    mTableView->setQFDelegate(nullptr);
}

// A null registry or family leaves the table without items. The registry pointer is kept and read
// by later drawing and editing, so it must stay valid until the next update.
void MediaInfoMediaAssetsMetadataPaneView::updateWithMediaAssetInfosArray(const MediaInfoMediaAssetInfos& infos,
        const CQFMetadataRegistry* qfMetadataRegistry, const SMetadataFamily* metadataFamily)
{
    // An edit in progress commits to the assets it began on before they are replaced.
    QWidget* focus = QApplication::focusWidget();
    if ((focus != nullptr) && isAncestorOf(focus))
        focus->clearFocus();

    mQFMetadataRegistry = qfMetadataRegistry;
    mMetadataItemArray.removeAll();
    if ((qfMetadataRegistry != nullptr) && (metadataFamily != nullptr))
        mMetadataItemArray = qfMetadataRegistry->getItemsOfFamily(metadataFamily->mFamilyID,
                CMetadataRegistry::kQueryFlagDisplayableOrCustomEditor, CMetadataItem::kNameStylePlain);
    mMediaAssets.removeAll();
    for (const MediaInfoMediaAssetsViewMediaAssetInfo& info : infos)
        mMediaAssets.add(info.getMediaAsset());

    std::vector<TableColumn> columns = mTableView->getTableColumns().getColumns();
    // Index 0 is the metadata column, since the constructor adds it first; its title is the
    // family's name.
    columns[0].mTitle = (metadataFamily != nullptr) ? std::string(metadataFamily->mName.getCString().getBytes()) : "";
    mTableView->getTableColumns().setColumns(std::move(columns));
    // Comes after items and assets are both in place, because a sort by value reads the two
    // together.
    tableViewSortDescriptorsDidChange();
    // Needed for a null registry: the sort then returns before its own reload, and the old rows
    // would stay on show.
    mInternals->mModel->reload();
}

void MediaInfoMediaAssetsMetadataPaneView::tableViewSortDescriptorsDidChange()
{
    // Before the first update there is no registry and nothing to sort.
    if (mQFMetadataRegistry == nullptr)
        return;
    const std::vector<SSortDescriptor>& descriptors = mTableView->getTableColumns().getSortDescriptors();
    // Just the first descriptor counts. With none, the items keep the order they have.
    if (!descriptors.empty()) {
        const SSortDescriptor& first = descriptors.front();
        // Names are compared without looking at the assets; the value column needs the assets'
        // common values, which the registry works out.
        if (first.mKey == kMetadataColumn)
            CQFMetadataRegistry::sortItemsByName(mMetadataItemArray, first.mAscending, CMetadataItem::kNameStylePlain);
        else
            mQFMetadataRegistry->sortItemsByCommonValue(mMetadataItemArray, sGetValueProviders(mMediaAssets),
                                                        first.mAscending);
    }
    mInternals->mModel->reload();
}

QVariant MediaInfoMediaAssetsMetadataPaneView::objectValue(const std::string& column, int row) const
{
    if ((row < 0) || (row >= numberOfRows()))
        return {};
    const CMetadataItem& item = *mMetadataItemArray[(UInt32) row];
    if (column == kMetadataColumn)
        return PaneTexts::toQString(item.getName(CMetadataItem::kNameStylePlain));
    // An edit of differing values starts from the first asset's value, not from the multiple-values text.
    return PaneTexts::toQString(getCommonValue(item, mIsEditing));
}

// The value column always asks with false, so the tip keeps the multiple-values text even during
// an edit, when objectValue switches to the first asset's value.
QVariant MediaInfoMediaAssetsMetadataPaneView::toolTip(const std::string& column, int row) const
{
    return (column == kMetadataColumn) ? objectValue(column, row) :
            ((row >= 0) && (row < numberOfRows())) ?
            QVariant(PaneTexts::toQString(getCommonValue(*mMetadataItemArray[(UInt32) row], false))) : QVariant();
}

// The single test behind both the model's flags and setObjectValue, so a cell that is not offered
// for editing is not written either.
bool MediaInfoMediaAssetsMetadataPaneView::isEditable(const std::string& column, int row) const
{
    return (column == kValueColumn) && (row >= 0) && (row < numberOfRows()) &&
            mMetadataItemArray[(UInt32) row]->isEditable();
}

void MediaInfoMediaAssetsMetadataPaneView::setObjectValue(const QString& value, const std::string& column, int row)
{
    if (!isEditable(column, row))
        return;
    // One string is handed over for the storages of all shown assets, so committing an edit of
    // differing values is meant for all of them and not just the first.
    mMetadataItemArray[(UInt32) row]->setValueFromStringInStorages(PaneTexts::toCString(value),
                                                                   getMetadataValueStorages());
    reloadData();
    postMediaAssetsUpdated();
}

// Returns the helper's cell, set up afresh for this row on each call, or null where the value cell
// should fall back to plain text. It runs for each paint, size and mouse request, so it should
// stay cheap.
const SMetadataUIHelperCell* MediaInfoMediaAssetsMetadataPaneView::dataCell(const std::string& column, int row)
{
    if ((column != kValueColumn) || (row < 0) || (row >= numberOfRows()) || (mQFMetadataRegistry == nullptr))
        return nullptr;
    const CMetadataItem& item = *mMetadataItemArray[(UInt32) row];
    SMetadataUIHelperCell* cell = mMetadataUIHelper->dataCellForMetadataItem(&item);
    if (cell != nullptr)
        mMetadataUIHelper->setupDataCell(*cell, item, *mQFMetadataRegistry, getMetadataValueStorages(), false,
                                         MetadataUIHelper::kOptionSmallFont);
    return cell;
}

void MediaInfoMediaAssetsMetadataPaneView::tableViewCellDoubleClick(const QModelIndex& index)
{
    // Other double-click actions and the name column are ignored here.
    if ((QFTableView::getTableDoubleClickAction() != 1) || !index.isValid() ||
        (mInternals->mModel->getColumnIdentifier(index.column()) != kValueColumn))
        return;
    mTableView->editColumn(index.column(), index.row(), nullptr, false);
}

// Looks at the row's item alone; the column is checked later, when setObjectValue calls
// isEditable.
bool MediaInfoMediaAssetsMetadataPaneView::tableViewShouldEditTableColumn(QFTableView& table,
        const TableColumn* column, int row)
{
    return (row >= 0) && (row < numberOfRows()) && mMetadataItemArray[(UInt32) row]->isEditable();
}

QWidget* MediaInfoMediaAssetsMetadataPaneView::metadataUIHelperParentWindow(MetadataUIHelper& helper)
{
    return window();
}

// The helper calls this when it has edits waiting. They are applied first, so that the refresh and
// the notice that follow already see the new values.
void MediaInfoMediaAssetsMetadataPaneView::metadataUIHelper(MetadataUIHelper& helper,
        const TPtrArray<CMetadataValueStorage*>& metadataEditsPendingForMetadataValueStorages)
{
    mMetadataUIHelper->applyMetadataEditsToMetadataValueStorages(metadataEditsPendingForMetadataValueStorages);
    reloadData();
    postMediaAssetsUpdated();
}

// Refreshes values without a model reset, so rows and their order stay put; an edit therefore does
// not re-sort a table sorted by value.
void MediaInfoMediaAssetsMetadataPaneView::reloadData()
{
    mInternals->mModel->valuesChanged();
    mTableView->viewport()->update();
}

// The pane passes itself along with the assets as the origin of the change.
void MediaInfoMediaAssetsMetadataPaneView::postMediaAssetsUpdated()
{
    CMediaAssetArray::sPostMediaAssetsUpdated(mMediaAssets, this);
}

// Builds a new array on each call, with the assets seen as storages; the pointers still refer to
// the assets themselves.
TPtrArray<CMetadataValueStorage*> MediaInfoMediaAssetsMetadataPaneView::getMetadataValueStorages() const
{
    TPtrArray<CMetadataValueStorage*> storages;
    for (CMediaAsset* asset : mMediaAssets)
        storages.add(asset);
    return storages;
}

// For two assets holding "Jazz" and "Rock", true gives "Jazz" and false the registry's
// multiple-values text. Without a registry the result is an empty string.
CString MediaInfoMediaAssetsMetadataPaneView::getCommonValue(const CMetadataItem& item,
                                                             bool firstValueWhenDifferent) const
{
    return (mQFMetadataRegistry != nullptr) ?
            mQFMetadataRegistry->getCommonValueAsString(item, sGetValueProviders(mMediaAssets),
                                                        firstValueWhenDifferent) : CString();
}
