/*
 * Handles a table's row selection, in-place editing and menus. The hooks that take a model index
 * turn it into a row number: editAt goes on to editColumn, which selects the row and calls edit(),
 * where the delegate is told before and after the editor opens.
 */
#include "QFTableView.h"

#include "ItemViewAdditions.h"


QFTableView::QFTableView(QWidget* parent) : TQFItemView<QTableView>(parent)
{
}

UInt32 QFTableView::getTableDoubleClickAction()
{
    return ListDoubleClickAction::get();
}

void QFTableView::setTableDoubleClickAction(UInt32 action)
{
    ListDoubleClickAction::set(action);
}

void QFTableView::selectRow(int row, bool byExtendingSelection)
{
    NSTableViewAdditions::select(*this, row, byExtendingSelection);
}

void QFTableView::editColumn(int column, int row, QEvent* event, bool select)
{
    if (model() == nullptr)
        return;
    if (select)
        selectRow(row, false);
    // Row -1, which editAt passes for an invalid index, gives an invalid model index, and edit()
    // then starts nothing.
    edit(model()->index(row, column), AllEditTriggers, event);
}

bool QFTableView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Worked out before the base call, which opens the editor, so that the delegate hears of the
    // edit first. AllEditTriggers passes whatever editTriggers() holds, so editColumn can edit in
    // a view whose own triggers are off.
    bool starts = index.isValid() && index.flags().testFlag(Qt::ItemIsEditable) && (state() != EditingState) &&
            ((trigger == AllEditTriggers) || editTriggers().testFlag(trigger));
    if (starts && (mQFDelegate != nullptr))
        mQFDelegate->qfTableViewWillBeginEditing(*this);
    bool began = TQFItemView<QTableView>::edit(index, trigger, event);
    if (starts && began && (mQFDelegate != nullptr))
        mQFDelegate->qfTableViewDidBeginEditing(*this);
    return began;
}

bool QFTableView::shouldEdit(const TableColumn* column, const QModelIndex& rowIndex)
{
    return (mQFDelegate != nullptr) &&
            mQFDelegate->tableViewShouldEditTableColumn(*this, column, rowIndex.isValid() ? rowIndex.row() : -1);
}

void QFTableView::editAt(int column, const QModelIndex& rowIndex, QEvent* event)
{
    editColumn(column, rowIndex.isValid() ? rowIndex.row() : -1, event, true);
}

QMenu* QFTableView::menuAt(const TableColumn* column, const QModelIndex& rowIndex)
{
    return menuForTableColumnRow(column, rowIndex.isValid() ? rowIndex.row() : -1);
}
