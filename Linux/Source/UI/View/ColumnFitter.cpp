#include "ColumnFitter.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace {

constexpr int kMeasuredRows = 100;

} // namespace

ColumnFitter::ColumnFitter(QTreeView& view, int column, int minimumWidth) :
        QObject(&view), mView(view), mColumn(column), mMinimumWidth(minimumWidth)
{
    view.installEventFilter(this);
    connect(&view, &QTreeView::expanded, this, [this] { setNeedsFit(); });
    // The rows in view and those around them, a few screens' worth, are measured, and rows scrolled into view
    // widen the column for theirs: a list of many thousands would otherwise pay for rows the user does not see.
    view.header()->setResizeContentsPrecision(kMeasuredRows);
    connect(view.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { setNeedsFit(true); });
}

void ColumnFitter::setFitting(bool isFitting)
{
    mIsFitting = isFitting;
    if (isFitting)
        setNeedsFit();
}

void ColumnFitter::watchModel(QAbstractItemModel* model)
{
    if (model == nullptr)
        return;
    auto queue = [this] { setNeedsFit(); };
    connect(model, &QAbstractItemModel::rowsInserted, this, queue);
    connect(model, &QAbstractItemModel::rowsRemoved, this, queue);
    connect(model, &QAbstractItemModel::modelReset, this, queue);
    connect(model, &QAbstractItemModel::layoutChanged, this, queue);
    connect(model, &QAbstractItemModel::dataChanged, this, queue);
}

void ColumnFitter::setNeedsFit(bool isWidenOnly)
{
    if (!mIsFitting)
        return;
    mIsWidenOnly = mIsFitQueued ? (mIsWidenOnly && isWidenOnly) : isWidenOnly;
    if (mIsFitQueued)
        return;
    mIsFitQueued = true;
    QTimer::singleShot(0, this, [this] {
        mIsFitQueued = false;
        fit();
    });
}

int ColumnFitter::getFittedWidth() const
{
    int limit = std::max(mMinimumWidth, mView.viewport()->width() / 2);
    // Rows not laid out yet have no size: asking for a row's neighbour runs the outline's delayed layout.
    if ((mView.model() != nullptr) && (mView.model()->rowCount() > 0))
        mView.indexBelow(mView.model()->index(0, 0));
    // The last pixel column of a cell is its grid line: text that fits the hint exactly would lose its last pixel.
    int content = static_cast<const QAbstractItemView&>(mView).sizeHintForColumn(mColumn) + 1;
    return std::clamp(content, mMinimumWidth, limit);
}

void ColumnFitter::fit()
{
    // An outline not shown has no width to take half of yet: its first show fits it.
    if (!mIsFitting || !mView.isVisible() || (mColumn >= mView.header()->count()))
        return;
    bool isWidenOnly = mIsWidenOnly;
    mIsWidenOnly = false;
    int width = getFittedWidth();
    if (isWidenOnly)
        width = std::max(width, mView.header()->sectionSize(mColumn));
    if (width == mView.header()->sectionSize(mColumn))
        return;
    mIsResizing = true;
    mView.header()->resizeSection(mColumn, width);
    mIsResizing = false;
}

bool ColumnFitter::eventFilter(QObject* watched, QEvent* event)
{
    // At once, before the outline paints: a queued fit would have it paint twice, at the old width and the new.
    if ((watched == &mView) && ((event->type() == QEvent::Show) || (event->type() == QEvent::Resize)))
        fit();
    return QObject::eventFilter(watched, event);
}
