// The About window: the version through its format, the two links, the libraries' versions as the libraries
// themselves report them (the numbers the flac and lame programs of this machine print), the close item's
// validation, and its picture.

#include "Application/AboutWindowController.h"

#include "CMacOSApplication.h"
#include "LinkText.h"
#include "ProgramRunner.h"
#include "QFWindow.h"
#include "SPictureTest.h"
#include "SUIFixtures.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

namespace {

// The first dotted number a program prints about its version.
QString sVersionNumberOf(const std::vector<std::string>& command)
{
    // A program that fails or can't be run, or output without a dotted number, ends in a null
    // string, so callers check for emptiness before comparing.
    std::string output;
    if (sRunProgram(command, &output) != 0)
        return QString();
    // The third part is optional: "tool 64bits 3.100" gives "3.100", because the 64 has no dot
    // after it, and "tool 1.4.3" gives "1.4.3". The first match in the output wins, so a dotted
    // number printed ahead of the version would be taken instead.
    QRegularExpressionMatch match = QRegularExpression(QStringLiteral("\\d+\\.\\d+(\\.\\d+)?"))
                                            .match(QString::fromStdString(output));
    return match.hasMatch() ? match.captured(0) : QString();
}

// Each test gets a new fixture. Members are built in this order and destroyed in reverse, so the
// colour registry and the application exist for the controller's whole life. The address given to
// the controller is the one the web link test expects back.
struct AboutWindowControllerTests : public ::testing::Test {
    SInstalledColorRegistry mColors;
    CMacOSApplication mApplication;
    AboutWindowController mController{"https://sonarium.invalid/"};
};

} // namespace

TEST_F(AboutWindowControllerTests, TheWindowShowsTheVersionsAndTheLinks)
{
    // An empty version would let the comparison below pass on the bare prefix, hence the assertion
    // first.
    CString version = mApplication.getApplicationVersion().mText;
    ASSERT_FALSE(version.isEmpty());
    EXPECT_EQ(mController.getAppVersionTextField()->text(),
              QStringLiteral("Version ") + QString::fromUtf8(version.getCString().getBytes()));
    EXPECT_EQ(mController.getEmailLinkText()->getText(), QStringLiteral("support@sonarium.invalid"));
    EXPECT_EQ(mController.getEmailLinkText()->getLinkURL(), "mailto:support@sonarium.invalid");
    EXPECT_EQ(mController.getWebLinkText()->getLinkURL(), "https://sonarium.invalid/");

    // The expected numbers are read from the installed programs, so the test needs both on this
    // machine and follows their updates without an edit.
    QString flac = sVersionNumberOf({"flac", "--version"});
    QString lame = sVersionNumberOf({"lame", "--version"});
    ASSERT_FALSE(flac.isEmpty());
    ASSERT_FALSE(lame.isEmpty());
    EXPECT_EQ(mController.getFLACVersionTextField()->text(), QStringLiteral("FLAC library ") + flac);
    EXPECT_EQ(mController.getLAMEVersionTextField()->text(), QStringLiteral("LAME MP3 encoder ") + lame);
}

TEST_F(AboutWindowControllerTests, OnlyTheCloseItemIsTheWindows)
{
    // The item is recognised by its object name: it starts without a text and gets one from
    // validation. An item with a foreign name is refused and keeps its text.
    QAction close;
    close.setObjectName(QString::fromLatin1(AboutWindowController::kCloseWindowAction));
    EXPECT_TRUE(mController.validateMenuItem(close));
    EXPECT_EQ(close.text(), QStringLiteral("Close About Window"));
    QAction other(QStringLiteral("Other"));
    other.setObjectName(QStringLiteral("performMiniaturize:"));
    EXPECT_FALSE(mController.validateMenuItem(other));
    EXPECT_EQ(other.text(), QStringLiteral("Other"));

    // Waiting until the window is exposed makes the last check meaningful: a window that had not
    // been shown would be invisible without closeWindow() doing anything.
    mController.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mController.getWindow()));
    mController.closeWindow();
    EXPECT_FALSE(mController.getWindow().isVisible());
}

TEST_F(AboutWindowControllerTests, ThePicture)
{
    SPictureTest picture("about");
    mController.showWindow();
    QFWindow& window = mController.getWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    picture.render(window, "about");
    // The casts give the braced list one element type, since the labels and the link texts are
    // different classes.
    for (const QWidget* field : {static_cast<const QWidget*>(mController.getAppVersionTextField()),
                                 static_cast<const QWidget*>(mController.getEmailLinkText()),
                                 static_cast<const QWidget*>(mController.getWebLinkText()),
                                 static_cast<const QWidget*>(mController.getFLACVersionTextField()),
                                 static_cast<const QWidget*>(mController.getLAMEVersionTextField())}) {
        EXPECT_TRUE(field->isVisibleTo(&window)) << field->objectName().toStdString();
        // mapTo() turns the field's own origin into window coordinates, so the check holds for
        // nested fields too. A field cut off at an edge fails, even if part of it shows.
        EXPECT_TRUE(window.rect().contains(QRect(field->mapTo(&window, QPoint(0, 0)), field->size())))
                << field->objectName().toStdString();
    }
    mController.closeWindow();
}
