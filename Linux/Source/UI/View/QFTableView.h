// The application's table view: what TQFItemView adds, the class-wide double-click setting, and its delegate told
// around every start of in-place editing.

#pragma once

#include "TQFItemView.h"

#include <QTableView>

class QFTableView;

class QFTableViewDelegate {
public:
    virtual ~QFTableViewDelegate() = default;

    // Asked for an Alt-click edit; a view that allows them needs a delegate that answers.
    virtual bool tableViewShouldEditTableColumn(QFTableView& table, const TableColumn* column, int row) = 0;
    virtual void qfTableViewWillBeginEditing(QFTableView& table) {}
    virtual void qfTableViewDidBeginEditing(QFTableView& table) {}
};

class QFTableView : public TQFItemView<QTableView> {
public:
    explicit QFTableView(QWidget* parent = nullptr);

    // What a double-click in a list does: the index chosen in the preferences window (1 edits).
    static UInt32 getTableDoubleClickAction();
    static void setTableDoubleClickAction(UInt32 action);

    void setQFDelegate(QFTableViewDelegate* delegate) { mQFDelegate = delegate; }
    // Starts editing that cell, selecting its row first when asked.
    void editColumn(int column, int row, QEvent* event, bool select);
    // Selects the row, adding it to the selection or replacing it.
    void selectRow(int row, bool byExtendingSelection);

    // Each column and row's contextual menu; none here.
    virtual QMenu* menuForTableColumnRow(const TableColumn* column, int row) { return nullptr; }

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    bool shouldEdit(const TableColumn* column, const QModelIndex& rowIndex) override;
    void editAt(int column, const QModelIndex& rowIndex, QEvent* event) override;
    QMenu* menuAt(const TableColumn* column, const QModelIndex& rowIndex) override;

private:
    QFTableViewDelegate* mQFDelegate = nullptr;
};
