// The application's split view and pane: the divider images and thickness of the application's resources, plain
// views wrapped into panes, a pane's contents laid out again whenever the widget places it, collapsed panes
// expanded to whole points, and all panes made the same size. Not coupled to an enclosing split view.

#pragma once

#include "SplitView.h"

class QFSplitSubview : public SplitSubview {
public:
    explicit QFSplitSubview(QWidget* parent = nullptr) : SplitSubview(parent) {}

    void setFrameWithFraction(const Host::SRect& frame, Float64 fraction, bool notify) override;
    Float64 expandCollapsedPane(bool toMinimum, Float64* outLength) override;
};

class QFSplitView : public SplitView {
public:
    explicit QFSplitView(QWidget* parent = nullptr);

    // A pane is added as it is; any other view is wrapped into a new pane with the view's frame, the view at
    // (0, 0) inside it, following its size. The panes are marked to be laid out again.
    void addSubview(QWidget* view);
    // Every pane the same length, the last taking what is left; their limits are as before afterwards.
    void equalizeSubviews();

protected:
    // The width of the "SeparatorHorizontal" image, for both orientations.
    Float64 dividerThickness() const override;
    void drawDivider(DrawContext& context, const Host::SRect& dividerRect, QWidget* before,
                     QWidget* after) const override;
};
