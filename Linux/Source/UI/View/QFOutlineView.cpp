#include "QFOutlineView.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyle>

#include <algorithm>

QFOutlineView::QFOutlineView(QWidget* parent) : TQFItemView<QTreeView>(parent)
{
    // Every row has the same height, as in the old platform's outlines; Qt otherwise sums the heights of all the
    // rows above one to place it.
    setUniformRowHeights(true);
    // An animated expand or collapse changes the rows before Qt's layout ends with the animation.
    for (auto signal : {&QTreeView::expanded, &QTreeView::collapsed})
        QObject::connect(this, signal, this, [this] { mAreShownRowsCurrent = false; });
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

namespace {

// The rows from the view's root down to an index, and whether the root was reached; shownOnly also asks that every
// row above it be open and none of them hidden.
bool sPathFromRoot(const QTreeView& view, QModelIndex index, bool shownOnly, std::vector<int>& path)
{
    path.clear();
    for (; index.isValid() && (index != view.rootIndex()); index = index.parent()) {
        if (shownOnly && (view.isRowHidden(index.row(), index.parent()) || (!path.empty() && !view.isExpanded(index))))
            return false;
        path.push_back(index.row());
    }
    std::reverse(path.begin(), path.end());
    return index == view.rootIndex();
}

} // namespace

void QFOutlineView::updateGeometries()
{
    mAreShownRowsCurrent = false;
    TQFItemView<QTreeView>::updateGeometries();
}

const std::vector<QModelIndex>& QFOutlineView::getShownRows() const
{
    // Asking for the row at a point runs a layout Qt has put off (asking about no row would not), which clears the
    // rows through updateGeometries.
    (void) indexAt(QPoint());
    if (mAreShownRowsCurrent)
        return mShownRows;
    mShownRows.clear();
    if (model() != nullptr)
        for (QModelIndex index = model()->index(0, 0, rootIndex()); index.isValid(); index = indexBelow(index))
            mShownRows.push_back(index);
    mAreShownRowsCurrent = true;
    return mShownRows;
}

int QFOutlineView::numberOfRows() const
{
    return (int) getShownRows().size();
}

QModelIndex QFOutlineView::itemAtRow(int row) const
{
    const std::vector<QModelIndex>& rows = getShownRows();
    return ((row >= 0) && ((size_t) row < rows.size())) ? rows[(size_t) row] : QModelIndex();
}

namespace {

// An index's place among the shown rows, or -1. Most lists are flat and show every row, so that the index's row in
// the model is tried first; otherwise the shown rows, in the order of their paths from the root, are halved.
int sShownRowOf(const QTreeView& view, const std::vector<QModelIndex>& rows, const QModelIndex& index)
{
    if ((index.row() >= 0) && (index.row() < (int) rows.size()) && (rows[(size_t) index.row()] == index))
        return index.row();
    std::vector<int> path, shownPath;
    if (!sPathFromRoot(view, index, false, path))
        return -1;
    auto entry = std::lower_bound(rows.begin(), rows.end(), path, [&](const QModelIndex& shown, const auto&) {
        sPathFromRoot(view, shown, false, shownPath);
        return shownPath < path;
    });
    return ((entry != rows.end()) && (*entry == index)) ? (int) (entry - rows.begin()) : -1;
}

} // namespace

std::vector<int> QFOutlineView::rowIndexesForItems(const QModelIndexList& items) const
{
    const std::vector<QModelIndex>& rows = getShownRows();
    std::vector<int> found;
    for (const QModelIndex& item : items)
        if (int row = sShownRowOf(*this, rows, item.siblingAtColumn(0)); row != -1)
            found.push_back(row);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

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
        if (sPathFromRoot(*this, index, true, path))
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
