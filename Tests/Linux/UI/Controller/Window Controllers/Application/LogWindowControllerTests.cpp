/*
 * Exercises the log window through its controller and through the two free report functions, which
 * reach it by the shared pointer. Messages go from either route into one plain text view, a report
 * also brings the window up, and a menu item shows or hides it. The tests make their controllers
 * as locals, so the shared pointer starts and ends empty.
 */
#include "CString.h"
#include "Application/LogWindowController.h"
#include "QFWindow.h"
#include "SUIFixtures.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

namespace {

class LogWindowControllerTests : public testing::Test {
protected:
    SInstalledColorRegistry mColors;
};

TEST_F(LogWindowControllerTests, TheLastControllerMadeIsTheSharedOne)
{
    // Holds only while no earlier test has left a controller behind.
    EXPECT_EQ(LogWindowController::getShared(), nullptr);
    {
        LogWindowController first(QStringLiteral("LogWindow"));
        EXPECT_EQ(LogWindowController::getShared(), &first);
        EXPECT_FALSE(first.getWindow().isVisible());
        LogWindowController second(QStringLiteral("LogWindow"));
        EXPECT_EQ(LogWindowController::getShared(), &second);
    }
    // The locals go in reverse order, the second before the first, and no pointer to either may
    // remain.
    EXPECT_EQ(LogWindowController::getShared(), nullptr);
    // Without a log window the reports go nowhere.
    sAddWarningToLogWindow(CString("lost"));
    sAddErrorToLogWindow(CString("lost"));
}

TEST_F(LogWindowControllerTests, LinesAreAppendedAndClearEmpties)
{
    LogWindowController controller(QStringLiteral("LogWindow"));
    controller.clear();
    EXPECT_EQ(controller.getTextView().toPlainText(), QString());
    controller.addMessage(CString("one"));
    controller.addMessage(CString("two\nlines"));
    controller.addMessage(CString(""));
    // Each message is followed by one line break, so an empty one adds just a break, and breaks
    // inside a message are kept.
    EXPECT_EQ(controller.getTextView().toPlainText(), QStringLiteral("one\ntwo\nlines\n\n"));
    controller.clear();
    EXPECT_EQ(controller.getTextView().toPlainText(), QString());
}

TEST_F(LogWindowControllerTests, TheViewFollowsNewLinesOnlyFromTheBottom)
{
    LogWindowController controller(QStringLiteral("LogWindow"));
    controller.getWindow().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&controller.getWindow()));
    QScrollBar& scroller = *controller.getTextView().verticalScrollBar();

    // The first line that overflows brings the scroller and the view goes to the end.
    int lines = 0;
    // The limit of 1000 lines turns a scroller that never appears into a failed assertion instead
    // of an endless loop.
    while ((scroller.maximum() == 0) && (lines < 1000))
        controller.addMessage(CString(("line " + std::to_string(++lines)).c_str()));
    ASSERT_GT(scroller.maximum(), 0);
    EXPECT_EQ(scroller.value(), scroller.maximum());

    // At the bottom, each new line is followed.
    int maximum = scroller.maximum();
    controller.addMessage(CString("followed"));
    EXPECT_GT(scroller.maximum(), maximum);
    EXPECT_EQ(scroller.value(), scroller.maximum());

    // Scrolled up to read, the user keeps the place.
    scroller.setValue(1);
    // The maximum was at least 1 after the loop and has grown since, so position 1 is neither the
    // top nor the bottom: a jump either way would show.
    controller.addMessage(CString("not followed"));
    controller.addMessage(CString("nor this"));
    EXPECT_EQ(scroller.value(), 1);

    scroller.setValue(scroller.maximum());
    controller.addMessage(CString("followed again"));
    EXPECT_EQ(scroller.value(), scroller.maximum());
}

TEST_F(LogWindowControllerTests, AReportShowsTheWindowAndTheMenuItemSaysWhatItWillDo)
{
    LogWindowController controller(QStringLiteral("LogWindow"));
    QMenuBar menuBar;
    QMenu* file = menuBar.addMenu(QStringLiteral("File"));
    QAction* fileItem = file->addAction(QStringLiteral("<LOGWINDOW>"));
    QMenu* window = menuBar.addMenu(QStringLiteral("Window"));
    QAction* item = window->addAction(QStringLiteral("<LOGWINDOW>"));
    // Both menus hold an item with the same title, so only the menu's name can pick the right one.
    controller.setupMenuItemWithTitle(QStringLiteral("<LOGWINDOW>"), QStringLiteral("Window"), menuBar);
    EXPECT_EQ(item->text(), QStringLiteral("Show Log Window"));
    EXPECT_EQ(fileItem->text(), QStringLiteral("<LOGWINDOW>"));

    sAddWarningToLogWindow(CString("disk almost full"));
    EXPECT_TRUE(controller.getWindow().isVisible());
    // The title turns at the next validation: when the menu opens.
    EXPECT_EQ(item->text(), QStringLiteral("Show Log Window"));
    emit window->aboutToShow();
    EXPECT_EQ(item->text(), QStringLiteral("Hide Log Window"));

    item->trigger();
    EXPECT_FALSE(controller.getWindow().isVisible());
    // Hiding the window leaves the title as it was, so it is validated by hand here. The result is
    // true for the controller's own item and false for the one in the other menu.
    EXPECT_TRUE(controller.validateMenuItem(*item));
    EXPECT_EQ(item->text(), QStringLiteral("Show Log Window"));
    EXPECT_FALSE(controller.validateMenuItem(*fileItem));

    sAddErrorToLogWindow(CString("cannot read \"a.wav\""));
    EXPECT_TRUE(controller.getWindow().isVisible());
    EXPECT_EQ(controller.getTextView().toPlainText(),
              QStringLiteral("Warning: disk almost full\nError: cannot read \"a.wav\"\n"));
    // The item was last titled Show, yet it hides: the action goes by the window's visibility, not
    // by the title.
    item->trigger();
    EXPECT_FALSE(controller.getWindow().isVisible());
}

TEST_F(LogWindowControllerTests, AMissingMenuOrItemIsLeftAlone)
{
    LogWindowController controller(QStringLiteral("LogWindow"));
    QMenuBar menuBar;
    QAction* item = menuBar.addMenu(QStringLiteral("Window"))->addAction(QStringLiteral("Other"));
    // The first call finds the menu but no such item, the second finds no such menu. Neither may
    // connect the unrelated item, which the trigger below proves.
    controller.setupMenuItemWithTitle(QStringLiteral("<LOGWINDOW>"), QStringLiteral("Window"), menuBar);
    controller.setupMenuItemWithTitle(QStringLiteral("<LOGWINDOW>"), QStringLiteral("View"), menuBar);
    EXPECT_EQ(item->text(), QStringLiteral("Other"));
    item->trigger();
    EXPECT_FALSE(controller.getWindow().isVisible());
}

} // namespace
