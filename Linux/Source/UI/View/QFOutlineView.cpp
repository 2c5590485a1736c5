#include "QFOutlineView.h"

#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>

#include <algorithm>

QFOutlineView::QFOutlineView(QWidget* parent) : TQFItemView<QTreeView>(parent)
{
    // Every row has the same height, as in the old platform's outlines; Qt otherwise sums the heights of all the
    // rows above one to place it.
    setUniformRowHeights(true);
}

UInt32 QFOutlineView::getOutlineDoubleClickAction()
{
    return ListDoubleClickAction::get();
}

void QFOutlineView::setOutlineDoubleClickAction(UInt32 action)
{
    ListDoubleClickAction::set(action);
}

void QFOutlineView::removeAllTableColumns()
{
    getTableColumns().removeAllTableColumns(1);
}

std::vector<QModelIndex> QFOutlineView::getShownRows() const
{
    std::vector<QModelIndex> rows;
    if (model() == nullptr)
        return rows;
    for (QModelIndex index = model()->index(0, 0, rootIndex()); index.isValid(); index = indexBelow(index))
        rows.push_back(index);
    return rows;
}

int QFOutlineView::numberOfRows() const
{
    return (int) getShownRows().size();
}

QModelIndex QFOutlineView::itemAtRow(int row) const
{
    std::vector<QModelIndex> rows = getShownRows();
    return ((row >= 0) && ((size_t) row < rows.size())) ? rows[(size_t) row] : QModelIndex();
}

std::vector<int> QFOutlineView::rowIndexesForItems(const QModelIndexList& items) const
{
    std::vector<QModelIndex> rows = getShownRows();
    QHash<QModelIndex, int> rowOfIndex;
    for (size_t i = 0; i < rows.size(); i++)
        rowOfIndex.insert(rows[i], (int) i);
    std::vector<int> found;
    for (const QModelIndex& item : items) {
        auto entry = rowOfIndex.constFind(item.siblingAtColumn(0));
        if (entry != rowOfIndex.constEnd())
            found.push_back(entry.value());
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

QModelIndexList QFOutlineView::selectedItems() const
{
    QModelIndexList items;
    if (selectionModel() == nullptr)
        return items;
    std::vector<QModelIndex> rows = getShownRows();
    for (const QModelIndex& index : rows) {
        if (selectionModel()->isRowSelected(index.row(), index.parent()))
            items.push_back(index);
    }
    return items;
}

bool QFOutlineView::shouldEdit(const TableColumn* column, const QModelIndex& rowIndex)
{
    return (mQFDelegate != nullptr) && mQFDelegate->outlineViewShouldEditTableColumn(*this, column, rowIndex);
}

void QFOutlineView::editAt(int column, const QModelIndex& rowIndex, QEvent* event)
{
    if (!rowIndex.isValid())
        return;
    selectionModel()->select(rowIndex, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    edit(rowIndex.siblingAtColumn(column), AllEditTriggers, event);
}

QMenu* QFOutlineView::menuAt(const TableColumn* column, const QModelIndex& rowIndex)
{
    return menuForTableColumnItem(column, rowIndex);
}

void QFOutlineView::setUpAsSourceList(const TableColumn& column, std::function<void()> doubleClickProc)
{
    getTableColumns().addTableColumn(column);
    header()->hide();
    header()->setStretchLastSection(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() - 2.0);
    setFont(small);
    // Qt reports double-clicks on rows only: the empty area below them sends nothing.
    QObject::connect(this, &QAbstractItemView::doubleClicked, this, [proc = std::move(doubleClickProc)] { proc(); });
}
