/*
 * Keeps a vector of row widgets and brings the window's height, the rows' geometry and the remove
 * buttons' enabled state into step with it. The add button asks the delegate for a new row; a
 * row's remove button comes back to the list through the callback installed when the row was
 * added. Both paths resize the window and lay the rows out again. The striped background is
 * painted from the list's height alone, whatever rows there are.
 */
#include "ParameterViewListView.h"

#include "ViewGeometry.h"

#include <QPaintEvent>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int kButtonSize = 32;

// The add and remove buttons: 32 by 32 at 30 points from their view's right edge, 3 below its bottom (measured up).
QRect sButtonFrame(const QWidget& view)
{
    // In a row 300 wide and 28 high this puts the button at x = 270 and y = 28 + 3 - 32 = -1.
    Host::SRect frame = ViewGeometry::fromBottomUp({(double) view.width() - 30.0, -3.0, kButtonSize, kButtonSize},
            view.height());
    return QRect((int) frame.mX, (int) frame.mY, kButtonSize, kButtonSize);
}

QToolButton* sMakeButton(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setAutoRaise(true);
    button->resize(kButtonSize, kButtonSize);
    return button;
}

SDrawColor sDrawColor(const QColor& color)
{
    return {color.redF(), color.greenF(), color.blueF(), color.alphaF()};
}

} // namespace

ParameterView::ParameterView(QWidget* parent) :
        QWidget(parent), mMinusButton(sMakeButton(this, "removeButton", QStringLiteral("\u2212")))
{
    QObject::connect(mMinusButton, &QToolButton::clicked, this, [this] {
        // Tested at the click, so a row that has no target yet ignores its button.
        if (mRemoveAction)
            mRemoveAction(*this);
    });
}

ParameterView::~ParameterView() = default;

QRect ParameterView::getContentBounds() const
{
    // The width stops at 0 for a row narrower than the button.
    return QRect(0, 0, std::max(width() - kButtonSize, 0), height());
}

void ParameterView::setRemoveTarget(std::function<void(ParameterView& row)> action)
{
    mRemoveAction = std::move(action);
}

void ParameterView::setRemoveEnabled(bool enabled)
{
    mMinusButton->setEnabled(enabled);
}

void ParameterView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    mMinusButton->setGeometry(sButtonFrame(*this));
}

ParameterViewListView::ParameterViewListView(QWidget* parent) :
        QWidget(parent), mPlusButton(sMakeButton(this, "addButton", QStringLiteral("+")))
{
    QObject::connect(mPlusButton, &QToolButton::clicked, this, [this] { addParameter(); });
}

void ParameterViewListView::addParameter()
{
    if (mDelegate != nullptr)
        addParameterView(mDelegate->parameterViewForNewRow(*this), true);
}

void ParameterViewListView::removeParameter(ParameterView& row)
{
    removeParameterView(&row, true);
}

void ParameterViewListView::addParameterView(ParameterView* row, bool showResize)
{
    resizeWindowToTargetParameterCount((int) mParameterViewsArray.size() + 1, showResize);
    // The size is still the old one here: a single row had its remove button disabled, and it may
    // go now that a second is coming.
    if (mParameterViewsArray.size() == 1)
        mParameterViewsArray.front()->setRemoveEnabled(true);
    row->setParent(this);
    row->setRemoveTarget([this](ParameterView& sender) { removeParameter(sender); });
    // The first row of an empty list starts out not removable.
    row->setRemoveEnabled(!mParameterViewsArray.empty());
    mParameterViewsArray.push_back(row);
    layoutRows();
    // setParent hides a widget, so the row has to be shown explicitly.
    row->show();
}

void ParameterViewListView::removeParameterView(ParameterView* row, bool showResize)
{
    // A row that is not in the list is ignored. The last row is guarded by its disabled button,
    // not here, because setParameterViewsArray needs this method to empty the list.
    auto found = std::find(mParameterViewsArray.begin(), mParameterViewsArray.end(), row);
    if (found == mParameterViewsArray.end())
        return;
    mParameterViewsArray.erase(found);
    row->hide();
    row->setParent(nullptr);
    row->deleteLater();
    if (mParameterViewsArray.size() == 1)
        mParameterViewsArray.front()->setRemoveEnabled(false);
    resizeWindowToTargetParameterCount((int) mParameterViewsArray.size(), showResize);
    layoutRows();
}

void ParameterViewListView::resizeWindowToTargetParameterCount(int count, bool showResize)
{
    // The extra row height is the add button's strip. Going from two rows to three, an 84 high
    // list needs (3 + 1) * 28 = 112, so the window grows by 28.
    int difference = (count + 1) * kRowHeight - height();
    QWidget* frameWindow = window();
    QRect frame = frameWindow->geometry();
    // The top edge stays; the list follows the window's height (its own, when it is the window).
    frame.setHeight(frame.height() + difference);
    frameWindow->setGeometry(frame);
    if (frameWindow != this)
        resize(width(), height() + difference);
}

void ParameterViewListView::setParameterViewsArray(const std::vector<ParameterView*>& rows)
{
    // The current rows are scheduled for deletion here, so the new ones must not be among them.
    while (!mParameterViewsArray.empty())
        removeParameterView(mParameterViewsArray.back(), false);
    for (ParameterView* row : rows)
        addParameterView(row, false);
}

void ParameterViewListView::layoutRows()
{
    for (size_t i = 0; i < mParameterViewsArray.size(); i++)
        mParameterViewsArray[i]->setGeometry(0, (int) i * kRowHeight, width(), kRowHeight);
    // The add button keeps its distance to the left and bottom edges.
    mPlusButton->move(mPlusButton->x(), sButtonFrame(*this).y());
}

void ParameterViewListView::draw(DrawContext& context) const
{
    const SDrawColor colors[] = {sDrawColor(palette().color(QPalette::Base)),
                                 sDrawColor(palette().color(QPalette::AlternateBase))};
    // Strip i has the same top as row i, so each row keeps one colour. A height of 84 gives tops
    // 0, 28 and 56; a last partial strip is drawn at full height.
    for (int top = 0, index = 0; top < height(); top += kRowHeight, index++) {
        context.setFillColor(colors[index % 2]);
        context.fillRect({0.0, (double) top, (double) width(), (double) kRowHeight});
    }
}

void ParameterViewListView::paintEvent(QPaintEvent* event)
{
    PixelDrawContext context(width(), height());
    draw(context);
    context.paintOnto(this);
}

void ParameterViewListView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Placed once where the layout constants put it: 30 points from the right edge the list first had.
    if (event->oldSize().width() < 0)
        mPlusButton->setGeometry(sButtonFrame(*this));
    // Comes after the first placement, because it changes only the add button's y and keeps the x
    // set there.
    layoutRows();
}
