/*
 * Lays panes out along one axis from their stored lengths, collapsed flags and limits. Changes to
 * a pane, resizes and divider drags update that state and then call adjustSubviews, which clamps
 * the lengths, spreads the difference from the view's length over the panes, places them and tells
 * the delegate. Painting and mouse hits take the dividers from the same stored lengths, so they
 * match the panes after a layout.
 */
#include "SplitView.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

bool sSameRect(const Host::SRect& a, const Host::SRect& b)
{
    return (a.mX == b.mX) && (a.mY == b.mY) && (a.mWidth == b.mWidth) && (a.mHeight == b.mHeight);
}

} // namespace

// Panes

SplitSubview::SplitSubview(QWidget* parent) : QWidget(parent)
{
}

SplitView* SplitSubview::getSplitView() const
{
    return dynamic_cast<SplitView*>(parentWidget());
}

void SplitSubview::setMinDimension(Float64 minimum, Float64 maximum)
{
    mMinDimension = minimum;
    mMaxDimension = maximum;
}

void SplitSubview::setDimension(Float64 dimension)
{
    mDimension = dimension;
    // A pane outside a split view only stores the length; addPane keeps it if it is not 0.
    if (SplitView* splitView = getSplitView())
        splitView->adjustSubviews(this);
}

void SplitSubview::collapse()
{
    SplitView* splitView = getSplitView();
    if (!mCanCollapse || mIsCollapsed || (splitView == nullptr))
        return;
    Float64 length = splitView->getLengthWithoutDividers();
    // Saved while the old length is known, so that expand can restore the share: 200 of 800 gives
    // 0.25, which becomes 250 if the view has grown to 1000 by then.
    mFraction = (length > 0.0) ? (mDimension / length) : 0.0;
    mIsCollapsed = true;
    splitView->adjustSubviews();
}

Float64 SplitSubview::expand(bool toMinimum)
{
    Float64 length = 0.0;
    // Must run before the flag is cleared, because expandCollapsedPane gives nothing for a pane
    // that is not collapsed. The pane takes length, while the return value is only handed to the
    // caller.
    Float64 result = expandCollapsedPane(toMinimum, &length);
    SplitView* splitView = getSplitView();
    if ((splitView == nullptr) || !mIsCollapsed)
        return result;
    mIsCollapsed = false;
    mDimension = length;
    mFraction = 0.0;
    splitView->adjustSubviews(this);

    return result;
}

Float64 SplitSubview::expandCollapsedPane(bool toMinimum, Float64* outLength)
{
    SplitView* splitView = getSplitView();
    // outLength is left untouched here, so the caller has to initialise it, as expand does.
    if ((splitView == nullptr) || !mIsCollapsed)
        return 0.0;
    *outLength = toMinimum ? mMinDimension : (mFraction * splitView->getLengthWithoutDividers());

    return *outLength;
}

void SplitSubview::setFrameWithFraction(const Host::SRect& frame, Float64 fraction, bool notify)
{
    SplitView* splitView = getSplitView();
    SplitViewDelegate* delegate = (splitView != nullptr) ? splitView->getDelegate() : nullptr;
    bool tell = notify && (delegate != nullptr) && delegate->respondsToSubviewFrameChange() &&
            !sSameRect(frame, mPreviousFrame);
    placeAt(frame);
    mFraction = fraction;
    // Copied because noteReported overwrites it before the delegate is given both frames.
    Host::SRect previous = mPreviousFrame;
    noteReported(tell, frame);
    if (tell)
        delegate->splitViewChangedFrameOfSubview(*splitView, *this, previous, frame);
}

void SplitSubview::placeAt(const Host::SRect& frame)
{
    // Both edges are rounded, not the width: x 10.5 and width 20.7 give 10 to 31, so 21 wide.
    // Whatever starts at 31.2 then starts at 31 as well, with no gap or overlap.
    int left = (int) std::floor(frame.mX);
    int top = (int) std::floor(frame.mY);
    setGeometry(left, top, (int) std::floor(frame.mX + frame.mWidth) - left,
            (int) std::floor(frame.mY + frame.mHeight) - top);
}

// The split view

SplitView::SplitView(QWidget* parent) : QWidget(parent)
{
}

void SplitView::setHorizontal(bool horizontal)
{
    mIsHorizontal = horizontal;
    adjustSubviews();
}

void SplitView::setBackground(const std::optional<SDrawColor>& color)
{
    mBackground = color;
    update();
}

void SplitView::addPane(SplitSubview* pane)
{
    pane->setParent(this);
    // A new pane starts at the length of the frame it came with.
    if (pane->mDimension == 0.0)
        pane->mDimension = mIsHorizontal ? pane->height() : pane->width();
    mPanes.push_back(pane);
    pane->show();
    setNeedsLayout();
}

void SplitView::setNeedsLayout()
{
    // Repeated marks before the next pass share one queued call, and a direct adjustSubviews in
    // the meantime clears the flag so that the queued call does nothing.
    if (mNeedsLayout)
        return;
    mNeedsLayout = true;
    update();
    QMetaObject::invokeMethod(this, [this] {
        if (mNeedsLayout)
            adjustSubviews();
    }, Qt::QueuedConnection);
}

SplitSubview* SplitView::getSubviewAtPosition(int position) const
{
    return ((position >= 0) && (position < getSubviewCount())) ? mPanes[(size_t) position] : nullptr;
}

Float64 SplitView::getDividerThickness() const
{
    // The enclosing split view is two levels up, as this view sits in a pane of it. The call
    // repeats there, so a chain of coupled views takes the thickness of the outermost.
    auto* enclosing = dynamic_cast<const SplitView*>((parentWidget() != nullptr) ? parentWidget()->parentWidget() :
            nullptr);
    if (mIsCoupled && (enclosing != nullptr))
        return enclosing->getDividerThickness();

    return dividerThickness();
}

Float64 SplitView::getLength() const
{
    return mIsHorizontal ? height() : width();
}

Float64 SplitView::getLengthWithoutDividers() const
{
    // Collapsed panes keep their dividers: three panes in 800 points with a thickness of 8 leave
    // 784.
    Float64 dividers = mPanes.empty() ? 0.0 : ((Float64) mPanes.size() - 1.0) * getDividerThickness();
    return std::max(getLength() - dividers, 0.0);
}

Float64 SplitView::sClamp(const SplitSubview& pane, Float64 dimension)
{
    if (pane.mIsCollapsed)
        return 0.0;
    // The maximum is applied last, so it wins over a larger minimum: limits of 100 and 80 give 80.
    dimension = std::max(dimension, pane.mMinDimension);
    return (pane.mMaxDimension > 0.0) ? std::min(dimension, pane.mMaxDimension) : dimension;
}

void SplitView::adjustSubviews(SplitSubview* fixedPane)
{
    // Placing panes calls the delegate, which may set a dimension and come back here; the nested
    // call returns at once instead of laying out half-updated panes.
    if (mIsAdjusting || mPanes.empty())
        return;
    mIsAdjusting = true;
    mNeedsLayout = false;
    Float64 length = getLengthWithoutDividers();
    std::vector<Float64> dimensions;
    Float64 excess = length;
    for (const SplitSubview* pane : mPanes) {
        dimensions.push_back(sClamp(*pane, pane->mDimension));
        excess -= dimensions.back();
    }
    distributeExcess(dimensions, excess, fixedPane);

    Float64 position = 0.0;
    Float64 thickness = getDividerThickness();
    for (size_t i = 0; i < mPanes.size(); i++) {
        SplitSubview& pane = *mPanes[i];
        Float64 dimension = dimensions[i];
        // A collapsed pane is laid out at 0, but its stored length is left alone.
        if (!pane.mIsCollapsed)
            pane.mDimension = dimension;
        Host::SRect frame = mIsHorizontal ? Host::SRect{0.0, position, (Float64) width(), dimension} :
                Host::SRect{position, 0.0, dimension, (Float64) height()};
        // A collapsed pane keeps the fraction saved when it collapsed, which expand needs.
        Float64 fraction = (!pane.mIsCollapsed && (length > 0.0)) ? (dimension / length) : pane.mFraction;
        pane.setFrameWithFraction(frame, fraction, true);
        pane.setVisible(!pane.mIsCollapsed);
        position += dimension + thickness;
    }
    mIsAdjusting = false;
    update();
    // The guard is already down, so the delegate may lay out again from here, but one that does so
    // on every call would recurse without end.
    if (mDelegate != nullptr)
        mDelegate->splitViewDidAdjustSubviews(*this);
}

// The excess is negative when panes must shrink. With lengths 100 and 300, an excess of 80 and a
// maximum of 320 on the second, the shares are 20 and 60; the second stops at 320 and leaves 40,
// which the next round gives to the first, ending at 160 and 320. If every pane is at a limit, the
// rest stays undistributed.
void SplitView::distributeExcess(std::vector<Float64>& dimensions, Float64 excess, const SplitSubview* fixedPane) const
{
    // In proportion to the panes' lengths, to every pane that can still take some; the fixed pane only when no
    // other can.
    for (int pass = 0; (pass < 2) && (std::abs(excess) > 1e-9); pass++) {
        // A round that leaves some excess has brought at least one more pane to its limit, so the
        // number of panes bounds the rounds. The tolerance keeps rounding residue from counting as
        // excess.
        for (size_t round = 0; (round <= mPanes.size()) && (std::abs(excess) > 1e-9); round++) {
            std::vector<size_t> open;
            Float64 openLength = 0.0;
            for (size_t i = 0; i < mPanes.size(); i++) {
                const SplitSubview& pane = *mPanes[i];
                // A pane whose clamped length would not change is already at its limit in this
                // direction.
                if (pane.mIsCollapsed || ((pass == 0) && (&pane == fixedPane)) ||
                        (sClamp(pane, dimensions[i] + excess) == dimensions[i]))
                    continue;
                open.push_back(i);
                openLength += dimensions[i];
            }
            if (open.empty())
                break;
            Float64 left = excess;
            for (size_t i : open) {
                // Open panes that are all 0 long have no proportions, so they share equally, which
                // also avoids dividing by zero.
                Float64 share = (openLength > 0.0) ? (excess * dimensions[i] / openLength) : (excess / open.size());
                Float64 clamped = sClamp(*mPanes[i], dimensions[i] + share);
                left -= clamped - dimensions[i];
                dimensions[i] = clamped;
            }
            excess = left;
        }
    }
}

std::vector<Host::SRect> SplitView::getDividerRects() const
{
    std::vector<Host::SRect> rects;
    Float64 position = 0.0;
    Float64 thickness = getDividerThickness();
    // Written as i + 1 because size() - 1 would wrap around for an empty list.
    for (size_t i = 0; i + 1 < mPanes.size(); i++) {
        position += mPanes[i]->mIsCollapsed ? 0.0 : mPanes[i]->mDimension;
        // Only the drawn start is rounded; position stays exact, so the divider begins where
        // placeAt ends the pane before it.
        rects.push_back(mIsHorizontal ? Host::SRect{0.0, std::floor(position), (Float64) width(), thickness} :
                Host::SRect{std::floor(position), 0.0, thickness, (Float64) height()});
        position += thickness;
    }

    return rects;
}

void SplitView::draw(DrawContext& context) const
{
    std::vector<Host::SRect> dividers = getDividerRects();
    for (size_t i = 0; i < dividers.size(); i++)
        drawDivider(context, dividers[i], mPanes[i], mPanes[i + 1]);
}

void SplitView::drawDivider(DrawContext& context, const Host::SRect& dividerRect, QWidget* before,
                            QWidget* after) const
{
    if (((before == nullptr) && (after == nullptr)) || !mBackground.has_value())
        return;
    context.setFillColor(*mBackground);
    context.fillRect(dividerRect);
}

// Straight onto the widget: a picture of the whole view, dividers and all, is most of a window's pixels.
void SplitView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    PainterDrawContext context(painter);
    draw(context);
}

void SplitView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The panes already fit the new size when the delegate's resize hook runs.
    adjustSubviews();
    if (mDelegate != nullptr)
        mDelegate->splitViewWasResizedWithWindow(*this);
}

void SplitView::mousePressEvent(QMouseEvent* event)
{
    std::vector<Host::SRect> dividers = getDividerRects();
    Float64 point = along(event->position());
    for (size_t i = 0; i < dividers.size(); i++) {
        Float64 start = mIsHorizontal ? dividers[i].mY : dividers[i].mX;
        if ((point >= start) && (point < start + getDividerThickness()) &&
                ((mDelegate == nullptr) || mDelegate->splitViewShouldHandleEventInDivider(*this, (int) i))) {
            mDraggedDivider = (int) i;
            // Keeps the grabbed point under the pointer: a press at 203 on a divider starting at
            // 200 stores 3, and a move to 253 asks for 250.
            mDragOffset = point - start;
            event->accept();
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void SplitView::mouseMoveEvent(QMouseEvent* event)
{
    if (mDraggedDivider < 0) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    dragDivider(mDraggedDivider, along(event->position()) - mDragOffset);
}

void SplitView::mouseReleaseEvent(QMouseEvent* event)
{
    if (mDraggedDivider >= 0)
        dragDivider(mDraggedDivider, along(event->position()) - mDragOffset);
    mDraggedDivider = -1;
}

// Only the two neighbours share the change. With lengths 200 and 300, a wanted 250 gives 250 and
// 250; if the second has a minimum of 280 and may not collapse, it takes 280 and the first is set
// back to 220. If the second may collapse and has a minimum of 100, a wanted 460 leaves it 40,
// under 50, so it collapses and the first takes all 500.
void SplitView::dragDivider(int divider, Float64 position)
{
    SplitSubview& before = *mPanes[(size_t) divider];
    SplitSubview& after = *mPanes[(size_t) divider + 1];
    Float64 start = 0.0;
    for (int i = 0; i < divider; i++)
        start += sClamp(*mPanes[(size_t) i], mPanes[(size_t) i]->mDimension) + getDividerThickness();
    Float64 total = sClamp(before, before.mDimension) + sClamp(after, after.mDimension);
    Float64 length = getLengthWithoutDividers();
    // A pane under half its minimum collapses when it may; else it stops at its limits.
    auto settle = [length](SplitSubview& pane, Float64 wanted) {
        bool collapses = pane.mCanCollapse && (wanted < pane.mMinDimension / 2.0);
        // Saved only on the move that collapses the pane, while it still has its last length;
        // later moves of the same drag leave it alone.
        if (collapses && !pane.mIsCollapsed && (length > 0.0))
            pane.mFraction = pane.mDimension / length;
        // Set before sClamp is called, which returns 0 for a pane still marked as collapsed.
        pane.mIsCollapsed = collapses;
        if (!collapses)
            pane.mDimension = sClamp(pane, wanted);
        return collapses ? 0.0 : pane.mDimension;
    };
    Float64 wanted = std::clamp(position - start, 0.0, total);
    Float64 beforeLength = settle(before, wanted);
    Float64 afterLength = settle(after, total - beforeLength);
    // The pane before takes what the pane after leaves, within its limits.
    if (!before.mIsCollapsed)
        before.mDimension = sClamp(before, total - afterLength);
    // When limits keep the two from adding up to their old total, the other panes take up the
    // difference before the pane after the divider does.
    adjustSubviews(&after);
}
