/*
 * Draws one underlined line of text and opens its address on a press inside the text's rectangle.
 * Setting the text or resizing the view recomputes that rectangle, which painting, clicks and the
 * cursor share.
 */
#include "LinkText.h"

#include "CWorkspace.h"
#include "ViewGeometry.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

LinkText::LinkText(QWidget* parent) : QWidget(parent), mTextFont(font())
{
    // Without tracking, move events arrive only while a button is held, and the cursor would not
    // change on hovering.
    setMouseTracking(true);
}

void LinkText::setText(const QString& text, const std::string& linkURL)
{
    setText(text, linkURL, font());
}

void LinkText::setText(const QString& text, const std::string& linkURL, const QFont& font)
{
    mText = text;
    mTextFont = font;
    mTextFont.setUnderline(true);
    mLinkURL = linkURL;
    finishSetup();
}

void LinkText::finishSetup()
{
    QFontMetrics metrics(mTextFont);
    int textWidth = metrics.horizontalAdvance(mText);
    int textHeight = metrics.height();
    // A text 80 wide in a view 200 wide starts at x 60; one wider than the view gets a negative x
    // and is cut at both sides.
    Host::SRect link = ViewGeometry::fromBottomUp({(width() - textWidth) / 2.0, 0.0, (double) textWidth,
            (double) textHeight}, height());
    mLinkRect = QRect((int) link.mX, (int) link.mY, textWidth, textHeight);
    update();
}

void LinkText::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setFont(mTextFont);
    painter.setPen(QColor(Qt::blue));
    painter.drawText(mLinkRect, Qt::AlignLeft | Qt::AlignVCenter, mText);
}

void LinkText::mousePressEvent(QMouseEvent* event)
{
    if (mLinkRect.contains(event->position().toPoint()) && !mLinkURL.empty())
        Host::CWorkspace::openItem(mLinkURL);
}

void LinkText::mouseMoveEvent(QMouseEvent* event)
{
    // The pointing hand over the link only.
    setCursor(mLinkRect.contains(event->position().toPoint()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void LinkText::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The rectangle depends on the view's width and height, so it must follow them.
    finishSetup();
}
