/*
 * Shows a tree of collections as a one-column outline and turns selection changes and
 * double-clicks into two virtual calls that carry the collection's pointer. loadTree makes the
 * data source and the cell, connects the selection and asks for the top level through
 * reloadDataForOutlineViewDataSourceItem, which the subclasses implement. From then on a row is
 * reached through its record: getRowRecord finds it from a model index, and its mItem is the
 * collection. Reloading and selecting use the data source without a test, so loadTree has to come
 * first.
 */
#include "QFMediaAssetCollectionsOutlineView.h"

#include "ImageAndTextCells.h"
#include "OutlineViewItem.h"
#include "OutlineViewModel.h"

#include <QHeaderView>
#include <QItemSelectionModel>

namespace {

// The one data cell: it takes each row's image and text colour before it draws.
class CCollectionNameCell : public ImageAndTextCell {
public:
    // The same image side, 14 by 14, bounds every row's image, with 2.0 of spacing on either side
    // of it.
    explicit CCollectionNameCell(QFMediaAssetCollectionsOutlineView& outline) : mOutline(outline)
    {
        setImageLeftSpacing(2.0);
        setImageRightSpacing(2.0);
        setImageMaxSize({QFMediaAssetCollectionsOutlineView::kImageSide,
                         QFMediaAssetCollectionsOutlineView::kImageSide});
        setEditable(false);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // One cell draws all the rows, so its image is set again on each paint; an index without a
        // record gets an empty image, or the row drawn before would lend it its own.
        SOutlineViewDataSourceItem* item = mOutline.getRowRecord(index);
        // The colour goes into a copy because the option is const; the subclass receives the
        // palette's text colour as the normal one to keep or replace.
        QStyleOptionViewItem styled = option;
        if (item != nullptr)
            styled.palette.setColor(QPalette::Text,
                                    mOutline.getRowTextColor(*item, option.palette.color(QPalette::Text)));
        const_cast<CCollectionNameCell*>(this)->setImage((item != nullptr) ? mOutline.getRowImage(*item) : QImage());
        ImageAndTextCell::paint(painter, styled, index);
    }

private:
    QFMediaAssetCollectionsOutlineView& mOutline;
};

} // namespace

// Only the column and the double-click are set up here. The answers about rows are pure virtual
// until the subclass is constructed, so loading is left to loadTree.
QFMediaAssetCollectionsOutlineView::QFMediaAssetCollectionsOutlineView(QWidget* parent) : QFOutlineView(parent)
{
    setUpAsSourceList({kNameColumn, "Name", 200.0, false}, [this] { doubleClick(); });
}

QFMediaAssetCollectionsOutlineView::~QFMediaAssetCollectionsOutlineView()
{
    // The model and the cell go before the view: it must not keep them.
    mDataSource.reset();
    // The cell is still alive here; it is freed with the members, after this body and before the
    // base view.
    setItemDelegateForColumn(0, nullptr);
}

void QFMediaAssetCollectionsOutlineView::loadTree()
{
    mDataSource = std::make_unique<OutlineViewDataSource>();
    mDataSource->setDelegate(this);
    mDataSource->setOutlineView(this);
    mImageAndTextCell = std::make_unique<CCollectionNameCell>(*this);
    setItemDelegateForColumn(0, mImageAndTextCell.get());
    // Qt makes a new selection model when a view gets a model, so the connection waits until the
    // data source has the view.
    QObject::connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
                     [this] { collectionSelected(getSelectedCollection()); });
    reloadAll();
}

void QFMediaAssetCollectionsOutlineView::reloadAll()
{
    // A null item asks for the top-level rows.
    reloadDataForOutlineViewDataSourceItem(*mDataSource, nullptr);
}

SOutlineViewDataSourceItem* QFMediaAssetCollectionsOutlineView::getRowRecord(const QModelIndex& index) const
{
    OutlineViewItem* node = (mDataSource != nullptr) ? mDataSource->getModel()->itemForIndex(index) : nullptr;
    return (node != nullptr) ? node->outlineViewDataSourceItem() : nullptr;
}

void* QFMediaAssetCollectionsOutlineView::getSelectedCollection() const
{
    QModelIndexList selected = selectedItems();
    SOutlineViewDataSourceItem* item = selected.isEmpty() ? nullptr : getRowRecord(selected.first());
    return (item != nullptr) ? item->mItem : nullptr;
}

// Goes from the collection to its record, its node and its model index. Without a node the index
// stays invalid, and that ends in an empty selection.
void QFMediaAssetCollectionsOutlineView::selectCollection(void* collection)
{
    SOutlineViewDataSourceItem* item =
            (collection != nullptr) ? mDataSource->outlineViewDataSourceItemForItem(collection, nullptr) : nullptr;
    OutlineViewItem* node = OutlineViewDataSource::outlineViewItemForOutlineViewDataSourceItem(item);
    QModelIndex index = (node != nullptr) ? mDataSource->getModel()->indexForItem(node) : QModelIndex();
    // A row under a closed parent is not shown, so it cannot be selected.
    for (QModelIndex parent = index.parent(); index.isValid() && parent.isValid(); parent = parent.parent())
        if (!isExpanded(parent))
            index = QModelIndex();
    if (index.isValid())
        selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        selectionModel()->clearSelection();
}

void QFMediaAssetCollectionsOutlineView::doubleClick()
{
    // Works from the selection, not from the clicked position; with no row selected nothing is
    // reported.
    if (void* collection = getSelectedCollection())
        collectionDoubleClicked(collection);
}

bool QFMediaAssetCollectionsOutlineView::isOutlineViewDataSourceContainerItemExpanded(
        OutlineViewDataSource& dataSource, const SOutlineViewDataSourceItem& item)
{
    return false;
}

QVariant QFMediaAssetCollectionsOutlineView::objectValueForOutlineViewDataSourceItem(
        OutlineViewDataSource& dataSource, const SOutlineViewDataSourceItem& item, const std::string& tableColumn)
{
    return (tableColumn == kNameColumn) ? QVariant(getRowName(item)) : QVariant();
}
