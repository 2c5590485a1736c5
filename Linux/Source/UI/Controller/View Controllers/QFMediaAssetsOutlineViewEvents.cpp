// The asset list's clicks and focus: the double-click action, the contextual menu, the selection's reports and
// the selection held while an editor sheet shows.

#include "QFMediaAssetsOutlineView.h"

#include "QFMediaAssetsOutlineViewListener.h"

#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>

void QFMediaAssetsOutlineView::doubleClick(const QModelIndex& clicked)
{
    if (mListener == nullptr)
        return;
    switch (assetListDoubleClickAction()) {
        case 1:
            mListener->qfMediaAssetsOutlineViewSelectionChanged(*this);
            mListener->qfMediaAssetsOutlineViewPlaySelectedMediaAssets(*this);
            break;
        case 2:
            // The edit decides whether the cell may be edited, and tells the listener first.
            if (clicked.isValid())
                edit(clicked, AllEditTriggers, nullptr);
            break;
        case 3:
            mListener->qfMediaAssetsOutlineViewOpenSelectedMediaAssetsInWaveformEditor(*this);
            break;
        default:
            break;
    }
}

QMenu* QFMediaAssetsOutlineView::menuForTableColumnItem(const TableColumn*, const QModelIndex& item)
{
    if (!item.isValid())
        return nullptr;
    if (!selectionModel()->isSelected(item))
        selectionModel()->select(item, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return mContextualMenu;
}

void QFMediaAssetsOutlineView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Not Qt's own handling: a double-click neither opens a container nor edits but for the action.
    if (event->button() == Qt::LeftButton)
        doubleClick(indexAt(event->position().toPoint()));
    event->accept();
}

void QFMediaAssetsOutlineView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QFOutlineView::selectionChanged(selected, deselected);
    if (mListener != nullptr)
        mListener->qfMediaAssetsOutlineViewSelectionChanged(*this);
}

void QFMediaAssetsOutlineView::focusInEvent(QFocusEvent* event)
{
    // The window coming back to the front gives the focus back; the list did not just take it.
    if ((event->reason() != Qt::ActiveWindowFocusReason) && (event->reason() != Qt::PopupFocusReason))
        mWasJustFocused = true;
    QFOutlineView::focusInEvent(event);
}

QItemSelectionModel::SelectionFlags QFMediaAssetsOutlineView::selectionCommand(const QModelIndex& index,
                                                                              const QEvent* event) const
{
    if (mMetadataUIHelperSheetVisible)
        return QItemSelectionModel::NoUpdate;
    return QFOutlineView::selectionCommand(index, event);
}
