/*
 * Answers Qt's item-model calls from a tree of OutlineViewItem nodes. A valid index carries its
 * node as the internal pointer, and an invalid one stands for the top level. Editing, dragging and
 * dropping are offered only as far as the data source answers the matching delegate capability.
 * Changes to the tree go between beginTreeChange and endTreeChange, and the outermost end moves
 * Qt's persistent indexes before it announces the new layout.
 */
#include "OutlineViewModel.h"

#include "OutlineViewDataSource.h"
#include "OutlineViewItem.h"

#include <QMimeData>

#include <unordered_set>

OutlineViewModel::OutlineViewModel(OutlineViewDataSource& dataSource) : mDataSource(dataSource)
{
}

OutlineViewItem* OutlineViewModel::itemForIndex(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<OutlineViewItem*>(index.internalPointer()) : nullptr;
}

OutlineViewItem* OutlineViewModel::nodeOrRoot(const QModelIndex& index) const
{
    return index.isValid() ? itemForIndex(index) : mDataSource.getRootItem();
}

QModelIndex OutlineViewModel::indexForItem(OutlineViewItem* item, int column) const
{
    // The root is the node without a parent; it maps to the invalid index, just as null does.
    if ((item == nullptr) || (item->getParent() == nullptr))
        return {};
    return createIndex(item->getRow(), column, item);
}

void OutlineViewModel::beginTreeChange()
{
    // Calls may nest: with two begins and two ends, Qt sees one layoutAboutToBeChanged from the
    // first begin and one layoutChanged from the last end.
    if (mTreeChangeDepth++ == 0)
        emit layoutAboutToBeChanged();
}

void OutlineViewModel::endTreeChange()
{
    if (--mTreeChangeDepth > 0)
        return;
    // Only the indexes whose place changed are handed on: a sort moves some rows, and the view keeps an index of
    // every row it has opened, most of which stay where they were.
    const QModelIndexList persistent = persistentIndexList();
    QModelIndexList from;
    QModelIndexList to;
    from.reserve(persistent.size());
    to.reserve(persistent.size());
    for (const QModelIndex& index : persistent) {
        // The old index still points at its node, so a released node's memory must stay readable
        // until this loop is done.
        OutlineViewItem* item = itemForIndex(index);
        // The column is kept while the row is read afresh: a node that moved from row 5 to row 2
        // turns its index (5, 1) into (2, 1).
        QModelIndex now = item->isReleased() ? QModelIndex() : indexForItem(item, index.column());
        if (now != index) {
            from.push_back(index);
            to.push_back(now);
        }
    }
    if (!from.isEmpty())
        changePersistentIndexList(from, to);
    emit layoutChanged();
}

void OutlineViewModel::beginInsertChildRows(OutlineViewItem* parent, int first, int last)
{
    beginInsertRows((parent != nullptr) ? indexForItem(parent) : QModelIndex(), first, last);
}

QModelIndex OutlineViewModel::index(int row, int column, const QModelIndex& parent) const
{
    OutlineViewItem* node = nodeOrRoot(parent);
    // A negative row is turned away before the cast to size_t, which would make it a huge
    // position. There is no upper check here: a null child ends as an invalid index.
    if ((node == nullptr) || (row < 0) || (column < 0) || (column >= columnCount()))
        return {};
    OutlineViewItem* child = node->childItemAtIndex((size_t) row);
    // A layout asks the rows in order, and each row's node next.
    node->prefetchChildAhead((size_t) row);
    return (child != nullptr) ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex OutlineViewModel::parent(const QModelIndex& index) const
{
    OutlineViewItem* item = itemForIndex(index);
    // The result is in column 0, the only column that has children. A top-level node's parent is
    // the root, so its parent index is invalid.
    return (item != nullptr) ? indexForItem(item->getParent()) : QModelIndex();
}

int OutlineViewModel::rowCount(const QModelIndex& parent) const
{
    OutlineViewItem* node = nodeOrRoot(parent);
    // An invalid index has column -1 and passes this test, so the top level is counted.
    if ((node == nullptr) || (parent.column() > 0))
        return 0;
    return (int) mDataSource.numberOfChildrenOfItem(node);
}

bool OutlineViewModel::hasChildren(const QModelIndex& parent) const
{
    // The top level has no item to ask, so it is counted; further down the node's isExpandable
    // decides without a child count.
    if (!parent.isValid())
        return rowCount(parent) > 0;
    OutlineViewItem* item = itemForIndex(parent);
    return (parent.column() == 0) && item->isExpandable();
}

QVariant OutlineViewModel::data(const QModelIndex& index, int role) const
{
    OutlineViewItem* item = itemForIndex(index);
    if ((item == nullptr) || ((role != Qt::DisplayRole) && (role != Qt::EditRole)))
        return {};
    return item->objectValueForTableColumn(getColumnIdentifier(index.column()));
}

bool OutlineViewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    OutlineViewItem* item = itemForIndex(index);
    if ((item == nullptr) || (role != Qt::EditRole) || !mDataSource.answers(OutlineViewDataSourceDelegate::kSetObjectValue))
        return false;
    item->setObjectValue(value, getColumnIdentifier(index.column()));
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags OutlineViewModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!index.isValid())
        flags = Qt::NoItemFlags;
    if (index.isValid() && mDataSource.answers(OutlineViewDataSourceDelegate::kSetObjectValue))
        flags |= Qt::ItemIsEditable;
    if (index.isValid() && mDataSource.answers(OutlineViewDataSourceDelegate::kWriteItems))
        flags |= Qt::ItemIsDragEnabled;
    // Validity is not required here, so that the empty area can take a drop at the top level:
    // there the result is ItemIsDropEnabled alone.
    if (mDataSource.answers(OutlineViewDataSourceDelegate::kValidateDrop))
        flags |= Qt::ItemIsDropEnabled;
    return flags;
}

QStringList OutlineViewModel::mimeTypes() const
{
    return {QString::fromLatin1(kItemsMimeType)};
}

QMimeData* OutlineViewModel::mimeData(const QModelIndexList& indexes) const
{
    if (!mDataSource.answers(OutlineViewDataSourceDelegate::kWriteItems))
        return nullptr;
    std::vector<SOutlineViewDataSourceItem> records;
    std::unordered_set<const OutlineViewItem*> taken;
    for (const QModelIndex& index : indexes) {
        OutlineViewItem* item = itemForIndex(index);
        // Qt passes one index per cell, so a selected row with three columns comes three times;
        // insert reports true only for the first, which gives one record per node in the order
        // met.
        if ((item != nullptr) && taken.insert(item).second)
            records.push_back(*item->outlineViewDataSourceItem());
    }
    // Held by a unique_ptr so that it is freed when the delegate declines; on success the caller
    // takes ownership.
    auto pasteboard = std::make_unique<QMimeData>();
    if (!mDataSource.getDelegate()->writeItems(mDataSource, records.data(), records.size(), *pasteboard))
        return nullptr;
    return pasteboard.release();
}

namespace {

// The drop's container record (null at the top level) and the child record at the index (null for a negative
// index or at the top level).
struct SDropTarget {
    SOutlineViewDataSourceItem* mContainer = nullptr;
    SOutlineViewDataSourceItem* mChild = nullptr;
};

SDropTarget sDropTarget(OutlineViewItem* container, int row)
{
    SDropTarget target;
    if (container == nullptr)
        return target;
    target.mContainer = container->outlineViewDataSourceItem();
    // Qt gives row -1 for a drop onto the item itself, which leaves the child null.
    OutlineViewItem* child = (row >= 0) ? container->childItemAtIndex((size_t) row) : nullptr;
    target.mChild = (child != nullptr) ? child->outlineViewDataSourceItem() : nullptr;
    return target;
}

} // namespace

bool OutlineViewModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                       const QModelIndex& parent) const
{
    if ((data == nullptr) || !mDataSource.answers(OutlineViewDataSourceDelegate::kValidateDrop))
        return false;
    // itemForIndex rather than nodeOrRoot: a top-level drop must reach the delegate with a null
    // container, not with the root's record.
    SDropTarget target = sDropTarget(itemForIndex(parent), row);
    return mDataSource.getDelegate()->validateDrop(mDataSource, *data, target.mContainer, row, target.mChild) !=
            Qt::IgnoreAction;
}

bool OutlineViewModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                    const QModelIndex& parent)
{
    if ((data == nullptr) || !mDataSource.answers(OutlineViewDataSourceDelegate::kAcceptDrop))
        return false;
    // The target is worked out as in canDropMimeData, so the delegate gets the same container, row
    // and child for both questions.
    SDropTarget target = sDropTarget(itemForIndex(parent), row);
    return mDataSource.getDelegate()->acceptDrop(mDataSource, *data, target.mContainer, row, target.mChild);
}

Qt::DropActions OutlineViewModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

Qt::DropActions OutlineViewModel::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}
