// The view into which every plug-in interface puts its own view. It takes the height of that view and at least its
// width, and tells its window of every change of its size, so the window can follow. The frame of its window as
// built is kept: the window's height without the plug-in's view, its narrowest width, and what a plug-in view may
// grow to on the window's screen. Main thread only.

#pragma once

#include "ColorView.h"

#include <QRect>
#include <QSize>

#include <functional>

class PluginContainerView : public ColorView {
public:
    explicit PluginContainerView(QWidget* parent = nullptr);

    // Records the window's frame once the window is built; a zero rectangle when the view is not in a window.
    void awakeFromNib();
    const QRect& getOriginalWindowFrame() const { return mOriginalWindowFrame; }

    // The available width of the window's screen and its height without the window's own; none without a screen.
    QSize maximumContentSize() const;
    int minimumContentWidth() const { return mOriginalWindowFrame.width(); }

    // Takes the view as its only content, widened to the window's width when asked and narrower than that.
    void setPluginView(QWidget* view, bool increaseWidthToMinimumContentWidth);
    // The content's height, and its width when wider than the container.
    void contentSizeDidUpdate();
    // For content drawn in the container's own native window by another party: the window is told at once, even
    // while it is hidden (Qt holds a hidden widget's resize events until it is shown).
    void setFrameSize(const QSize& size);

    // Called after each change of the container's size; none removes it.
    void setFrameDidChangeHandler(std::function<void()> handler) { mFrameDidChangeHandler = std::move(handler); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* getContentView() const;

    QRect mOriginalWindowFrame;
    std::function<void()> mFrameDidChangeHandler;
};
