// The picture test of a window family: renders a window with QWidget::grab() into a PNG under the test's own
// temporary folder (and into $SONARIUM_SCREENSHOTS, when set, for a person to look at), checks that the picture
// is not blank, and that named widgets sit where the layout puts them (geometry, never pixel colours).

#pragma once

#include "STemporaryFolder.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

struct SPictureTest {
    explicit SPictureTest(const char* family) : mFamily(family) {}

    // The picture's path; fails the test for a picture that could not be written or is one colour only.
    std::string render(QWidget& window, const std::string& name) { return save(window.grab().toImage(), name); }
    // A picture taken otherwise (from the screen, for windows drawn by another party).
    std::string save(const QImage& picture, const std::string& name)
    {
        EXPECT_FALSE(picture.isNull()) << name;
        std::string path = mFolder.mPath + "/" + name + ".png";
        EXPECT_TRUE(picture.save(QString::fromStdString(path), "PNG")) << path;
        const char* screenshots = std::getenv("SONARIUM_SCREENSHOTS");
        if ((screenshots != nullptr) && (*screenshots != 0))
            picture.save(QString::fromStdString(std::string(screenshots) + "/" + mFamily + " - " + name + ".png"),
                    "PNG");
        EXPECT_GT(countColors(QImage(QString::fromStdString(path))), 1U) << name << " is blank";
        return path;
    }

    // The widget's frame in the window's coordinates.
    static QRect frameIn(const QWidget& widget, const QWidget& window)
    {
        return QRect(widget.mapTo(&window, QPoint(0, 0)), widget.size());
    }

    // The widget of that object name under the window, at that geometry in the window's coordinates.
    static void expectNamedAt(const QWidget& window, const char* name, const QRect& geometry)
    {
        const QWidget* widget = window.findChild<const QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_TRUE(widget->isVisibleTo(&window)) << name;
        EXPECT_EQ(frameIn(*widget, window), geometry) << name;
    }

    // The window shown, laid out and rendered, every named control visible inside it; then hidden.
    void renderShown(QWidget& window, const std::string& name, const std::vector<const char*>& names)
    {
        window.show();
        QTest::qWait(0);
        render(window, name);
        for (const char* control : names) {
            const QWidget* widget = window.findChild<const QWidget*>(QString::fromLatin1(control));
            ASSERT_NE(widget, nullptr) << name << ": " << control;
            EXPECT_TRUE(widget->isVisibleTo(&window)) << name << ": " << control;
            QRect frame(widget->mapTo(&window, QPoint(0, 0)), widget->size());
            EXPECT_TRUE(window.rect().contains(frame)) << name << ": " << control;
        }
        window.hide();
    }

    static size_t countColors(const QImage& image)
    {
        std::set<QRgb> colors;
        for (int y = 0; (y < image.height()) && (colors.size() < 2); y++)
            for (int x = 0; x < image.width(); x++)
                colors.insert(image.pixel(x, y));
        return colors.size();
    }

    std::string mFamily;
    STemporaryFolder mFolder{"Picture"};
};
