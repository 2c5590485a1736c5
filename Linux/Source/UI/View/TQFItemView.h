// What the application's table and outline views add to Qt's: columns and sort descriptors of their own (a header
// click re-sorts through whoever listens), redrawing only the cell left and the cell entered as the pointer moves
// while the window is active (cells with a roll-over look find the pointer themselves when they draw),
// Alt-click editing and contextual menus chosen per column and row. A right-button press never reaches Qt's own
// handling, which would select the row; nor does Space, which Qt's lists take to select the current row: it goes on
// to the window, whose keyboard handlers play and pause.

#pragma once

#include "TableColumns.h"

#include "BasicTypes.h"

#include <QPointF>

class QContextMenuEvent;
class QHeaderView;
class QKeyEvent;
class QMenu;
class QMouseEvent;

// The stored double-click setting the table and outline classes share.
namespace ListDoubleClickAction {
UInt32 get();
void set(UInt32 action);
} // namespace ListDoubleClickAction

template <typename Base> class TQFItemView : public Base {
public:
    explicit TQFItemView(QWidget* parent = nullptr);

    TableColumns& getTableColumns() { return mTableColumns; }
    const TableColumns& getTableColumns() const { return mTableColumns; }

    bool allowsOptionClickEdit() const { return mAllowsOptionClickEdit; }
    void setAllowsOptionClickEdit(bool allows) { mAllowsOptionClickEdit = allows; }
    QPointF getPreviousMouseMovedPoint() const { return mPreviousMouseMovedPoint; }

    // The column under a point in viewport coordinates (null beside the last column), and the first-column index
    // of the row there (invalid on no row).
    const TableColumn* columnAt(const QPointF& point) const;
    int columnIndexAt(const QPointF& point) const;
    QModelIndex rowIndexAt(const QPointF& point) const;
    // The frame of the cell under a point, empty on no cell.
    QRect cellFrameAt(const QPointF& point) const;
    // A model of TableColumnsModel answers this view's columns.
    void setModel(QAbstractItemModel* model) override;

protected:
    // The Alt-click edit the delegate agreed to, and the contextual menu of a click, per view class.
    virtual bool shouldEdit(const TableColumn* column, const QModelIndex& rowIndex) = 0;
    virtual void editAt(int column, const QModelIndex& rowIndex, QEvent* event) = 0;
    virtual QMenu* menuAt(const TableColumn* column, const QModelIndex& rowIndex) = 0;

    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void markCellAt(const QPointF& point);
    bool tracksMouse() const;
    void columnsDidChange(bool columnsChanged);
    QHeaderView& columnHeader() const;

    TableColumns mTableColumns;
    bool mAllowsOptionClickEdit = false;
    bool mIsApplyingColumns = false;
    QPointF mPreviousMouseMovedPoint;
};
