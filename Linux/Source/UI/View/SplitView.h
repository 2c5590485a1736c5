// The split-view widget: panes laid out along one axis, with dividers between them that the user drags. Each pane
// keeps a stored fraction of the length without dividers, a minimum and a maximum dimension (0: none), whether it
// may collapse, and its collapsed state. A pane dragged under half its minimum collapses (when it may), one
// dragged back past that point comes back at its minimum or more. Lengths are Float64 points; widgets are placed
// at whole points rounded down. Nested split views that are coupled take the enclosing one's divider thickness.
// Qt's QSplitter has none of the fractions, per-pane limits, collapsing, coupling or hooks. Main thread only.

#pragma once

#include "BasicTypes.h"
#include "DrawContext.h"

#include <QWidget>

#include <optional>
#include <vector>

class SplitView;

class SplitSubview : public QWidget {
public:
    explicit SplitSubview(QWidget* parent = nullptr);

    SplitView* getSplitView() const;
    Float64 getFraction() const { return mFraction; }
    void setFraction(Float64 fraction) { mFraction = fraction; }
    Float64 getMinDimension() const { return mMinDimension; }
    // 0: no maximum.
    Float64 getMaxDimension() const { return mMaxDimension; }
    void setMinDimension(Float64 minimum, Float64 maximum);
    bool canCollapse() const { return mCanCollapse; }
    void setCanCollapse(bool canCollapse) { mCanCollapse = canCollapse; }
    bool isCollapsed() const { return mIsCollapsed; }
    // The length along the split axis, unrounded.
    Float64 getDimension() const { return mDimension; }
    // The split view lays its panes out again with this one at the dimension, within its limits.
    void setDimension(Float64 dimension);
    void collapse();
    // The length it took (0 when it was not collapsed).
    Float64 expand(bool toMinimum);
    // The frame last reported to the split view's delegate; the empty rectangle when none was.
    const Host::SRect& getPreviousFrame() const { return mPreviousFrame; }

    // The step through which the split view places the pane: frame in the split view's coordinates.
    virtual void setFrameWithFraction(const Host::SRect& frame, Float64 fraction, bool notify);
    // The collapsed pane's new length; the split view finishes the expansion with it and a fraction of 0.
    virtual Float64 expandCollapsedPane(bool toMinimum, Float64* outLength);

protected:
    // Places the widget at whole points, rounded down, so that panes never overlap.
    void placeAt(const Host::SRect& frame);
    void noteReported(bool wasTold, const Host::SRect& frame) { mPreviousFrame = wasTold ? frame : Host::SRect{}; }

private:
    friend class SplitView;

    Float64 mFraction = 0.0;
    Float64 mMinDimension = 0.0;
    Float64 mMaxDimension = 0.0;
    bool mCanCollapse = false;
    bool mIsCollapsed = false;
    Float64 mDimension = 0.0;
    Host::SRect mPreviousFrame{};
};

// What a split view tells and asks its delegate; every hook is optional.
class SplitViewDelegate {
public:
    virtual ~SplitViewDelegate() = default;

    virtual bool respondsToSubviewFrameChange() const { return false; }
    virtual void splitViewChangedFrameOfSubview(SplitView& splitView, SplitSubview& subview,
                                                const Host::SRect& fromFrame, const Host::SRect& toFrame) {}
    // None: the hook is not answered and the proposed rectangle stays.
    virtual std::optional<Host::SRect> splitViewRectForDividerImage(SplitView& splitView,
            const Host::SRect& dividerRect, QWidget* before, QWidget* after, const Host::SRect& proposedRect)
            { return std::nullopt; }
    virtual void splitViewDidAdjustSubviews(SplitView& splitView) {}
    virtual void splitViewWasResizedWithWindow(SplitView& splitView) {}
    virtual bool splitViewShouldHandleEventInDivider(SplitView& splitView, int dividerIndex) { return true; }
};

class SplitView : public QWidget {
public:
    explicit SplitView(QWidget* parent = nullptr);

    // Horizontal: panes stacked from top to bottom with horizontal dividers; vertical: side by side.
    bool isHorizontal() const { return mIsHorizontal; }
    void setHorizontal(bool horizontal);
    bool isCoupled() const { return mIsCoupled; }
    void setCoupled(bool coupled) { mIsCoupled = coupled; }
    const std::optional<SDrawColor>& getBackground() const { return mBackground; }
    void setBackground(const std::optional<SDrawColor>& color);
    SplitViewDelegate* getDelegate() const { return mDelegate; }
    void setDelegate(SplitViewDelegate* delegate) { mDelegate = delegate; }

    // The panes are laid out on the next pass of the loop, or earlier on request.
    void addPane(SplitSubview* pane);
    // Marks the panes to be laid out again on the next pass.
    void setNeedsLayout();
    int getSubviewCount() const { return (int) mPanes.size(); }
    SplitSubview* getSubviewAtPosition(int position) const;

    // A coupled split view inside another takes that one's; else dividerThickness().
    Float64 getDividerThickness() const;
    // The split view's length along its axis less every divider.
    Float64 getLengthWithoutDividers() const;
    Float64 getLength() const;
    // Lays every pane out again; the fixed pane keeps its dimension while the others can give way.
    void adjustSubviews(SplitSubview* fixedPane = nullptr);
    // Frames of the dividers, in order, in the split view's coordinates.
    std::vector<Host::SRect> getDividerRects() const;

    void draw(DrawContext& context) const;

protected:
    virtual Float64 dividerThickness() const { return 8.0; }
    // Fills the divider with the background colour when it has a neighbour and there is one.
    virtual void drawDivider(DrawContext& context, const Host::SRect& dividerRect, QWidget* before,
                             QWidget* after) const;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend class SplitSubview;

    Float64 along(const QPointF& point) const { return mIsHorizontal ? point.y() : point.x(); }
    // Within the pane's limits; collapsed panes are 0.
    static Float64 sClamp(const SplitSubview& pane, Float64 dimension);
    void dragDivider(int divider, Float64 position);
    void distributeExcess(std::vector<Float64>& dimensions, Float64 excess, const SplitSubview* fixedPane) const;

    bool mIsHorizontal = true;
    bool mIsCoupled = true;
    std::optional<SDrawColor> mBackground;
    SplitViewDelegate* mDelegate = nullptr;
    std::vector<SplitSubview*> mPanes;
    bool mIsAdjusting = false;
    bool mNeedsLayout = false;
    int mDraggedDivider = -1;
    Float64 mDragOffset = 0.0;
};
