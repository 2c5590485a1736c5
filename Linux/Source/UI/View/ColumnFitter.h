// Keeps one column of an outline as wide as what its rows show, up to half the outline, for a column whose width
// was never stored: names are then read whole without the user sizing the column. A show or a resize fits at once,
// before the outline paints; changed rows queue a fit, so that rows arriving together are measured once. A fit
// measures the rows in view and a few screens around them, and rows scrolled into view widen the column. A resize
// by the user ends the fitting (the owner calls setFitting), and the width is then the user's. Main thread only.

#pragma once

#include <QObject>

class QAbstractItemModel;
class QTreeView;

class ColumnFitter : public QObject {
public:
    ColumnFitter(QTreeView& view, int column, int minimumWidth);

    // The column fitted; columns rebuilt may move it.
    void setColumn(int column) { mColumn = column; }
    int getColumn() const { return mColumn; }
    // Starts or stops following the content (stopping keeps the present width).
    void setFitting(bool isFitting);
    bool isFitting() const { return mIsFitting; }
    // The header's resize comes from a fit, not from the user.
    bool isResizing() const { return mIsResizing; }
    // Rows added, removed, renamed or reset queue a fit.
    void watchModel(QAbstractItemModel* model);
    // Queues a fit on the next main-loop turn; one queued fit serves every request before it. A fit only asked to
    // widen keeps a wider column (rows scrolled into view).
    void setNeedsFit(bool isWidenOnly = false);
    // The width the content asks for, within the limits.
    int getFittedWidth() const;
    void fit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeView& mView;
    int mColumn;
    int mMinimumWidth;
    bool mIsFitting = false;
    bool mIsResizing = false;
    bool mIsFitQueued = false;
    bool mIsWidenOnly = false;
};
