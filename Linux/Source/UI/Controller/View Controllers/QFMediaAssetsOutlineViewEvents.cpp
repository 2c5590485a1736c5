// The asset list's clicks: the double-click action, the contextual menu and the selection's reports.

#include "QFMediaAssetsOutlineView.h"

#include "QFMediaAssetsOutlineViewListener.h"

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
            if (clicked.isValid() && isCellEditable(clicked)) {
                mListener->qfMediaAssetsOutlineViewWillBeginEditing(*this);
                edit(clicked, AllEditTriggers, nullptr);
            }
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
