#include "QFOutlineView.h"

#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyle>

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

namespace {

// The rows from the view's root down to a shown index (every row above it open, none of them hidden), or false.
bool sShownPath(const QTreeView& view, QModelIndex index, std::vector<int>& path)
{
    path.clear();
    for (; index.isValid() && (index != view.rootIndex()); index = index.parent()) {
        if (view.isRowHidden(index.row(), index.parent()) || (!path.empty() && !view.isExpanded(index)))
            return false;
        path.push_back(index.row());
    }
    std::reverse(path.begin(), path.end());
    return index == view.rootIndex();
}

} // namespace

QModelIndexList QFOutlineView::selectedItems() const
{
    QModelIndexList items;
    if ((selectionModel() == nullptr) || (model() == nullptr))
        return items;
    // Only the selected rows are looked at, then put in the order they are shown: drags, edits and saved
    // selections of a list of a million rows do not walk all of them.
    std::vector<std::pair<std::vector<int>, QModelIndex>> shown;
    std::vector<int> path;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        if (sShownPath(*this, index, path))
            shown.emplace_back(path, index);
    std::sort(shown.begin(), shown.end(), [](const auto& one, const auto& other) { return one.first < other.first; });
    for (const auto& entry : shown)
        items.push_back(entry.second);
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

QImage QFOutlineView::folderImage(int side) const
{
    return style()->standardIcon(QStyle::SP_DirIcon).pixmap(side, side).toImage();
}
