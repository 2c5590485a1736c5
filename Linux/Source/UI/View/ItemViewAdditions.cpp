/*
 * Restores a view's selected rows after a reload and sets up plain list tables. The reload puts
 * rows back through select, whose range check drops rows that the model no longer has.
 */
#include "ItemViewAdditions.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

#include <set>

void NSTableViewAdditions::reloadDataRetainingSelection(QAbstractItemView& view)
{
    // Plain row numbers are kept because the reset clears the selection and its model indexes.
    // With rows 1 and 4 selected and a model that now has 3 rows, row 1 comes back and select
    // refuses 4.
    std::set<int> rows;
    if (view.selectionModel() != nullptr) {
        for (const QModelIndex& index : view.selectionModel()->selectedRows())
            rows.insert(index.row());
    }
    view.reset();
    if (view.selectionModel() == nullptr)
        return;
    view.selectionModel()->clearSelection();
    for (int row : rows)
        select(view, row, true);
}

void NSTableViewAdditions::select(QAbstractItemView& view, int row, bool byExtendingSelection)
{
    QAbstractItemModel* model = view.model();
    if ((model == nullptr) || (view.selectionModel() == nullptr) || (row < 0) || (row >= model->rowCount()))
        return;
    // Rows widens the index in column 0 to the whole row.
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    if (!byExtendingSelection)
        flags |= QItemSelectionModel::Clear;
    view.selectionModel()->select(model->index(row, 0), flags);
}

void NSTableViewAdditions::setUpSingleSelectionList(QTableView& table)
{
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setSelectionMode(QAbstractItemView::SingleSelection);
    table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    table.setWordWrap(false);
    table.horizontalHeader()->setStretchLastSection(true);
    table.verticalHeader()->hide();
}
