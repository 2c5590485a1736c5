#include "ColorView.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>

// A repaint of part of the view fills that part alone, in the view's colour, where a window's label changed.
TEST(ColorViewTests, APartialRepaintFillsItsPartAlone)
{
    ColorView view;
    view.setColor(SDrawColor{1.0, 0.0, 0.0, 1.0});
    view.resize(40, 30);
    const QRect part(10, 5, 12, 8);
    for (const QRect& dirty : {part, QRect(QPoint(0, 0), view.size())}) {
        SCOPED_TRACE(dirty.width());
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::green);
        view.render(&image, dirty.topLeft(), QRegion(dirty), QWidget::RenderFlags());
        for (int y = 0; y < image.height(); y++)
            for (int x = 0; x < image.width(); x++)
                ASSERT_EQ(image.pixelColor(x, y), dirty.contains(x, y) ? QColor(Qt::red) : QColor(Qt::green))
                        << x << "," << y;
    }
}
