/*
 * Holds a plug-in's view and keeps its own size in step with it. The window's frame has to be
 * recorded by awakeFromNib before the size limits mean anything, since they are derived from it.
 * Each resize ends in the frame handler, through which the window follows.
 */
#include "PluginContainerView.h"

#include <QScreen>

#include <algorithm>

PluginContainerView::PluginContainerView(QWidget* parent) : ColorView(parent)
{
}

void PluginContainerView::awakeFromNib()
{
    QWidget* window = this->window();
    mOriginalWindowFrame = (window != this) ? window->geometry() : QRect();
}

QSize PluginContainerView::maximumContentSize() const
{
    const QScreen* screen = window()->screen();
    if (screen == nullptr)
        return QSize();
    QRect available = screen->availableGeometry();
    // With 1040 points available and a window recorded 500 high, 540 are left for the content.
    return QSize(available.width(), available.height() - mOriginalWindowFrame.height());
}

void PluginContainerView::setPluginView(QWidget* view, bool increaseWidthToMinimumContentWidth)
{
    if (increaseWidthToMinimumContentWidth && (view->width() < minimumContentWidth()))
        view->resize(minimumContentWidth(), view->height());
    view->setParent(this);
    view->show();
    contentSizeDidUpdate();
}

void PluginContainerView::contentSizeDidUpdate()
{
    const QWidget* content = getContentView();
    if (content == nullptr)
        return;
    resize(std::max(width(), content->width()), content->height());
}

void PluginContainerView::setFrameSize(const QSize& size)
{
    resize(size);
    // A visible widget has already reported through resizeEvent, so calling here as well would
    // tell the window twice.
    if (!isVisible() && mFrameDidChangeHandler)
        mFrameDidChangeHandler();
}

void PluginContainerView::resizeEvent(QResizeEvent* event)
{
    ColorView::resizeEvent(event);
    if (mFrameDidChangeHandler)
        mFrameDidChangeHandler();
}

QWidget* PluginContainerView::getContentView() const
{
    return findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}
