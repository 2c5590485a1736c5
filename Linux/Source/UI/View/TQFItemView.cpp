/*
 * Joins Qt's table and tree views to a TableColumns object and gives them shared mouse, key and
 * menu handling. Header clicks and resizes go into mTableColumns; its change callback comes back
 * through columnsDidChange, which refreshes the model and then the header. mIsApplyingColumns
 * marks the time when the view itself sets up the header, so that those resizes are not stored.
 * Pointer events are turned into a column and a row, which the subclass hooks for editing and
 * menus receive.
 */
#include "TQFItemView.h"

#include "CPreferences.h"
#include "CString.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>
#include <QTreeView>

namespace {

const SUInt32Pref sDoubleClickActionPref("dataBrowserDoubleClickAction", 1);

} // namespace

UInt32 ListDoubleClickAction::get()
{
    return CPreferences::getUInt32(sDoubleClickActionPref, CString());
}

void ListDoubleClickAction::set(UInt32 action)
{
    CPreferences::set(sDoubleClickActionPref, action);
}

template <typename Base> TQFItemView<Base>::TQFItemView(QWidget* parent) : Base(parent)
{
    // Lists select whole rows.
    Base::setSelectionBehavior(QAbstractItemView::SelectRows);
    // Without tracking, moves arrive only while a button is down, and mouseMoveEvent could not
    // redraw the cells passed over.
    Base::setMouseTracking(true);
    // Qt's own hover tracking would repaint whole rows.
    Base::viewport()->setAttribute(Qt::WA_Hover, false);
    columnHeader().setSectionsClickable(true);
    QObject::connect(&columnHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { mTableColumns.clickColumn((size_t) section); });
    QObject::connect(&columnHeader(), &QHeaderView::sectionResized, this,
            [this](int section, int, int size) {
                // A hidden section's size is not stored, so the column keeps its width for when it
                // is shown again.
                if (!mIsApplyingColumns && !columnHeader().isSectionHidden(section))
                    mTableColumns.setColumnWidth((size_t) section, size);
            });
    mTableColumns.setChangeProc([this](bool columnsChanged) { columnsDidChange(columnsChanged); });
}

template <typename Base> QHeaderView& TQFItemView<Base>::columnHeader() const
{
    if constexpr (std::is_same_v<Base, QTreeView>)
        return *Base::header();
    else
        return *Base::horizontalHeader();
}

template <typename Base> int TQFItemView<Base>::columnIndexAt(const QPointF& point) const
{
    return columnHeader().logicalIndexAt((int) point.x());
}

template <typename Base> const TableColumn* TQFItemView<Base>::columnAt(const QPointF& point) const
{
    int column = columnIndexAt(point);
    const std::vector<TableColumn>& columns = mTableColumns.getColumns();
    return ((column >= 0) && ((size_t) column < columns.size())) ? &columns[(size_t) column] : nullptr;
}

// Probes at the left edge of the first visible column instead of at the point's own x, so a point
// beside the last column still finds its row. The result is moved to column 0, whichever column
// was probed.
template <typename Base> QModelIndex TQFItemView<Base>::rowIndexAt(const QPointF& point) const
{
    const QHeaderView& header = columnHeader();
    for (int visual = 0; visual < header.count(); visual++) {
        int logical = header.logicalIndex(visual);
        if (header.isSectionHidden(logical))
            continue;
        QModelIndex index = Base::indexAt(QPoint(header.sectionViewportPosition(logical), (int) point.y()));
        return index.isValid() ? index.siblingAtColumn(0) : QModelIndex();
    }
    return {};
}

template <typename Base> QRect TQFItemView<Base>::cellFrameAt(const QPointF& point) const
{
    QModelIndex index = Base::indexAt(point.toPoint());
    return index.isValid() ? Base::visualRect(index) : QRect();
}

template <typename Base> void TQFItemView<Base>::markCellAt(const QPointF& point)
{
    QRect frame = cellFrameAt(point);
    if (!frame.isEmpty())
        Base::viewport()->update(frame);
}

template <typename Base> bool TQFItemView<Base>::tracksMouse() const
{
    return Base::isActiveWindow();
}

template <typename Base> bool TQFItemView<Base>::viewportEvent(QEvent* event)
{
    if ((event->type() == QEvent::Enter) && tracksMouse()) {
        mPreviousMouseMovedPoint = static_cast<QEnterEvent*>(event)->position();
        markCellAt(mPreviousMouseMovedPoint);
    } else if ((event->type() == QEvent::Leave) && tracksMouse()) {
        // Leave carries no position, so the last one stored tells which cell to redraw.
        markCellAt(mPreviousMouseMovedPoint);
    }
    return Base::viewportEvent(event);
}

template <typename Base> void TQFItemView<Base>::mouseMoveEvent(QMouseEvent* event)
{
    // With a button down the move belongs to Qt's drag and selection handling, and the stored
    // point stays as it was.
    if (event->buttons() != Qt::NoButton) {
        Base::mouseMoveEvent(event);
        return;
    }
    if (!tracksMouse())
        return;
    markCellAt(mPreviousMouseMovedPoint);
    mPreviousMouseMovedPoint = event->position();
    markCellAt(mPreviousMouseMovedPoint);
}

template <typename Base> void TQFItemView<Base>::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        return;
    // The modifiers must be exactly Alt; Alt with Shift goes to Qt as an ordinary press.
    if (!mAllowsOptionClickEdit || (event->button() != Qt::LeftButton) || (event->modifiers() != Qt::AltModifier)) {
        Base::mousePressEvent(event);
        return;
    }
    QModelIndex rowIndex = rowIndexAt(event->position());
    const TableColumn* column = columnAt(event->position());
    // An Alt-click ends here even when the edit is refused, so it leaves the selection alone. The
    // column can be null and the index invalid, and shouldEdit has to cope with both.
    if (shouldEdit(column, rowIndex))
        editAt(columnIndexAt(event->position()), rowIndex, event);
}

template <typename Base> void TQFItemView<Base>::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space) {
        event->ignore();
        return;
    }
    Base::keyPressEvent(event);
}

template <typename Base> void TQFItemView<Base>::contextMenuEvent(QContextMenuEvent* event)
{
    QPointF point = event->pos();
    QMenu* menu = menuAt(columnAt(point), rowIndexAt(point));
    // popup returns at once, so the menu has to outlive this call; nothing here deletes it.
    if (menu != nullptr)
        menu->popup(event->globalPos());
    event->accept();
}

template <typename Base> void TQFItemView<Base>::setModel(QAbstractItemModel* model)
{
    mIsApplyingColumns = true;
    // The model gets its columns before the view attaches, and applyTo comes last because the
    // header has no sections until a model supplies them.
    if (auto* columnsModel = dynamic_cast<TableColumnsModel*>(model))
        columnsModel->setTableColumns(&mTableColumns);
    Base::setModel(model);
    mTableColumns.applyTo(columnHeader());
    mIsApplyingColumns = false;
}

template <typename Base> void TQFItemView<Base>::columnsDidChange(bool columnsChanged)
{
    // The header's own resize signals while it is set up are not the user's widths.
    mIsApplyingColumns = true;
    auto* columnsModel = dynamic_cast<TableColumnsModel*>(Base::model());
    // A reset clears the view's selection, so a change of sort order alone only updates the
    // header. When columns did change, the reset comes first to give the header the new section
    // count.
    if (columnsChanged && (columnsModel != nullptr))
        columnsModel->tableColumnsDidChange();
    mTableColumns.applyTo(columnHeader());
    mIsApplyingColumns = false;
}

// The member definitions are in this source file, so a further base class needs its own
// instantiation here.
template class TQFItemView<QTableView>;
template class TQFItemView<QTreeView>;
