/*
 * Fills a widget with one optional colour. A new colour is stored and a repaint requested; when Qt
 * delivers it, the dirty area is cut to the widget and handed to the drawing method, which clips
 * once more because it can also be called with a context and rectangle from elsewhere.
 */
#include "ColorView.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

ColorView::ColorView(QWidget* parent) : QWidget(parent)
{
}

void ColorView::setColor(const std::optional<SDrawColor>& color)
{
    mColor = color;
    update();
}

void ColorView::draw(DrawContext& context, const Host::SRect& dirtyRect) const
{
    if (!mColor.has_value())
        return;
    double left = std::max(dirtyRect.mX, 0.0);
    double top = std::max(dirtyRect.mY, 0.0);
    double right = std::min(dirtyRect.mX + dirtyRect.mWidth, (double) width());
    double bottom = std::min(dirtyRect.mY + dirtyRect.mHeight, (double) height());
    // A rectangle beside the view ends here: with a width of 100, x 120 and width 10 give left 120
    // and right 100.
    if ((right <= left) || (bottom <= top))
        return;
    context.setFillColor(*mColor);
    context.fillRect({left, top, right - left, bottom - top});
}

void ColorView::paintEvent(QPaintEvent* event)
{
    if (!mColor.has_value())
        return;
    // The dirty part alone, straight onto the widget: a window's labels change many times a second, each a small
    // part of it.
    QRect dirty = event->rect() & rect();
    if (dirty.isEmpty())
        return;
    QPainter painter(this);
    PainterDrawContext context(painter);
    draw(context, {(double) dirty.x(), (double) dirty.y(), (double) dirty.width(), (double) dirty.height()});
}
