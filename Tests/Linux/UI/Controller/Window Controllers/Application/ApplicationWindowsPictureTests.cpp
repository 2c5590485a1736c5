/*
 * Renders the log window and the licence window for the picture test and checks where their parts
 * lie. Both tests install a colour registry before making their controller, wait until the window
 * is exposed, render it and then measure its widgets in window coordinates.
 */
#include "CString.h"
#include "Application/LogWindowController.h"
#include "QFWindow.h"
#include "Resources.h"
#include "SPictureTest.h"
#include "SUIFixtures.h"
#include "Application/TextDisplayWindowController.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

namespace {

// The widget must be a descendant of the window, as mapTo() requires.
QRect sGeometryIn(const QWidget& window, const QWidget& widget)
{
    return QRect(widget.mapTo(&window, QPoint(0, 0)), widget.size());
}

TEST(LogWindowPictureTests, TheLogWindow)
{
    SInstalledColorRegistry colors;
    SPictureTest picture("log window");
    LogWindowController controller(QStringLiteral("LogWindow"));
    // The test makes no show() call, so the wait below succeeds only if making the controller or
    // adding these messages has brought the window up.
    sAddWarningToLogWindow(CString("/Sounds/Rain.wav: the file's metadata could not be read"));
    sAddErrorToLogWindow(CString("importing \"/Sounds/Broken.aif\": the file is damaged"));
    QFWindow& window = controller.getWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    picture.render(window, "log window");

    // The text fills the window.
    EXPECT_EQ(sGeometryIn(window, controller.getTextView()), window.rect());
}

TEST(LicenceWindowPictureTests, TheLicenceWindow)
{
    SInstalledColorRegistry colors;
    SPictureTest picture("licence window");
    TextDisplayWindowController controller(QLatin1String(TextDisplayWindowController::kLicenseAgreementWindow),
                                           Resources::getPath("LicenseAgreement.html", nullptr));
    QFWindow& window = controller.getWindow();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    picture.render(window, "licence window");

    // The agreement above, Decline then Accept in the bottom right corner below it.
    QRect text = sGeometryIn(window, controller.getTextView());
    auto* decline = window.findChild<QPushButton*>(QStringLiteral("declineButton"));
    auto* accept = window.findChild<QPushButton*>(QStringLiteral("acceptButton"));
    ASSERT_NE(decline, nullptr);
    ASSERT_NE(accept, nullptr);
    EXPECT_EQ(decline->text(), QStringLiteral("Decline"));
    EXPECT_EQ(accept->text(), QStringLiteral("Accept"));
    QRect declineRect = sGeometryIn(window, *decline), acceptRect = sGeometryIn(window, *accept);
    // These are bounds, not exact positions, so font and style differences don't matter: the text
    // takes more than half the height, the buttons share a top edge below it, and Accept ends less
    // than 40 pixels from the right edge.
    EXPECT_GT(text.height(), window.height() / 2);
    EXPECT_GT(declineRect.top(), text.bottom());
    EXPECT_EQ(declineRect.top(), acceptRect.top());
    EXPECT_LT(declineRect.right(), acceptRect.left());
    EXPECT_GT(acceptRect.right(), window.width() - 40);
    EXPECT_TRUE(controller.getTextView().toPlainText().contains(QStringLiteral("Sonarium License Agreement")));
}

} // namespace
