// The application's outline view: what TQFItemView adds, the class-wide double-click setting, and the outline's
// item and row conveniences. Its items are the first-column indexes of its rows; rows count the shown rows from
// the top, children of collapsed parents having none. The shown rows are walked once after each change to them
// (a layout, an expand or collapse, a change of the model), so that a caller may ask row after row.

#pragma once

#include "TQFItemView.h"

#include <QImage>
#include <QTreeView>

#include <functional>
#include <vector>

class QFOutlineView;

class QFOutlineViewDelegate {
public:
    virtual ~QFOutlineViewDelegate() = default;

    // Asked for an Alt-click edit; a view that allows them needs a delegate that answers.
    virtual bool outlineViewShouldEditTableColumn(QFOutlineView& outline, const TableColumn* column,
                                                  const QModelIndex& item) = 0;
};

class QFOutlineView : public TQFItemView<QTreeView> {
public:
    explicit QFOutlineView(QWidget* parent = nullptr);

    // What a double-click in a list does: the index chosen in the preferences window (1 edits).
    static UInt32 getOutlineDoubleClickAction();
    static void setOutlineDoubleClickAction(UInt32 action);

    void setQFDelegate(QFOutlineViewDelegate* delegate) { mQFDelegate = delegate; }
    // Every column but the outline column (the first) goes.
    void removeAllTableColumns();
    // The items of the selected rows, in ascending row order.
    QModelIndexList selectedItems() const;
    // The shown row of each item, ascending and each once; items without one are left out.
    std::vector<int> rowIndexesForItems(const QModelIndexList& items) const;
    QModelIndex itemAtRow(int row) const;
    int numberOfRows() const;

    // A list of one headerless column with the identifier and title, a row selected at a time, in a font two
    // points smaller, not edited in place, its double-clicks on rows sent to the procedure: the source lists.
    void setUpAsSourceList(const TableColumn& column, std::function<void()> doubleClickProc);

    // Each column and item's contextual menu (the item invalid on no row); none here.
    virtual QMenu* menuForTableColumnItem(const TableColumn* column, const QModelIndex& item) { return nullptr; }

protected:
    // The style's folder icon, side pixels square: the style reads it from a file at every request, so that a view
    // makes it once.
    QImage folderImage(int side) const;
    bool shouldEdit(const TableColumn* column, const QModelIndex& rowIndex) override;
    void editAt(int column, const QModelIndex& rowIndex, QEvent* event) override;
    QMenu* menuAt(const TableColumn* column, const QModelIndex& rowIndex) override;
    // Qt ends every layout of the rows here, whatever asked for it: a change of the model, a hidden row, a new root.
    void updateGeometries() override;

private:
    const std::vector<QModelIndex>& getShownRows() const;

    QFOutlineViewDelegate* mQFDelegate = nullptr;
    mutable std::vector<QModelIndex> mShownRows;
    mutable bool mAreShownRowsCurrent = false;
};
