/*
 * Shows the read me and license windows modally, answers them from a timer and checks the returned
 * button, the displayed text and the stored record of what was viewed. A modal call blocks its
 * caller, so each test arms the answer first and then opens the window; the timer notes what it
 * sees in a shared list, which the test reads after the call has returned. That list is emptied
 * before each test and each case, so its size tells whether a window appeared.
 */
#include "CPreferences.h"
#include "CString.h"
#include "QFWindow.h"
#include "SLogRecorder.h"
#include "STemporaryFolder.h"
#include "SUIFixtures.h"
#include "Application/TextDisplayWindowController.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <fstream>

namespace {

// What the user saw of the modal window, and the answer given: a button's name, or "close" for the close box.
struct SShownWindow {
    // The object name, which tells the two kinds of window apart.
    QString mName;
    QString mTitle;
    QString mText;
    // Object names in the order the window's children are found; the tests compare that order too.
    std::vector<QString> mButtons;
};

// Shared by the timer callback, which appends, and the tests, which read and clear it.
std::vector<SShownWindow>& sShownWindows()
{
    static std::vector<SShownWindow> sWindows;
    return sWindows;
}

// Has to be called before the window opens, and only when one is expected. It answers a single
// window and keeps polling until then, so an unused answer would go to the next window that
// appears.
void sAnswerWhenShown(const QString& answer)
{
    auto* timer = new QTimer();
    timer->setInterval(5);
    // The timer and the answer are captured by value because this function has returned long
    // before the timer fires.
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        // Gives null both when no modal window is up and when it is of another type; the next tick
        // then looks again.
        auto* window = dynamic_cast<QFWindow*>(QApplication::activeModalWidget());
        if (window == nullptr)
            return;
        // Stopped before the answer is given, so the window is not answered twice. The deletion is
        // deferred because this code runs inside the timer's own signal.
        timer->stop();
        timer->deleteLater();
        // Everything is read before the answer, which closes the window.
        SShownWindow shown{window->objectName(), window->windowTitle(),
                           window->findChild<QTextBrowser*>(QStringLiteral("textView"))->toPlainText(), {}};
        for (QPushButton* button : window->findChildren<QPushButton*>())
            shown.mButtons.push_back(button->objectName());
        sShownWindows().push_back(shown);
        // This word is reserved for dismissing the window without a button; any other answer is
        // the object name of the button to click.
        if (answer == QLatin1String("close"))
            window->reject();
        else
            QTest::mouseClick(window->findChild<QPushButton*>(answer), Qt::LeftButton);
    });
    timer->start();
}

class TextDisplayWindowControllerTests : public testing::Test {
protected:
    void SetUp() override { sShownWindows().clear(); }
    void TearDown() override
    {
        // The records outlive the windows, so they are removed to keep one test from hiding the
        // window in another.
        CPreferences::remove(TextDisplayWindowController::kLicenseAgreementViewedPref);
        CPreferences::remove(TextDisplayWindowController::kReadMeViewedPref);
    }

    SInstalledColorRegistry mColors;
};

TEST_F(TextDisplayWindowControllerTests, EachButtonAnswersItsTypeAndTheCloseBoxNone)
{
    STemporaryFolder folder("TextDisplay");
    std::string document = folder.mPath + "/document.html";
    // The temporary stream is destroyed at the end of this statement, which writes and closes the
    // file before the window reads it.
    std::ofstream(document) << "<html><body><h1>Title</h1><p>Some <b>bold</b> text.</p></body></html>";
    struct SCase {
        const char* window;
        const char* answer;
        UInt32 button;
    };
    const std::vector<SCase> cases = {
        {TextDisplayWindowController::kReadmeWindow, "okButton", TextDisplayWindowController::kButtonOK},
        {TextDisplayWindowController::kReadmeWindow, "close", TextDisplayWindowController::kButtonNone},
        {TextDisplayWindowController::kLicenseAgreementWindow, "acceptButton",
         TextDisplayWindowController::kButtonAccept},
        {TextDisplayWindowController::kLicenseAgreementWindow, "declineButton",
         TextDisplayWindowController::kButtonDecline},
        {TextDisplayWindowController::kLicenseAgreementWindow, "close", TextDisplayWindowController::kButtonNone},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.window) + " " + testCase.answer);
        sShownWindows().clear();
        sAnswerWhenShown(QLatin1String(testCase.answer));
        EXPECT_EQ(TextDisplayWindowController::showTextDisplayWindowControllerWithWindowNibName(
                          QLatin1String(testCase.window), document),
                  testCase.button);
        // The entry is indexed below, so the test stops if no window was recorded.
        ASSERT_EQ(sShownWindows().size(), 1U);
        // The heading and the paragraph are separate blocks, which plain text joins with a line
        // break; the bold markup leaves no trace.
        EXPECT_EQ(sShownWindows()[0].mText, QStringLiteral("Title\nSome bold text."));
        // Made a string so that the characters are compared and not the two pointers.
        bool isLicense = std::string(testCase.window) == TextDisplayWindowController::kLicenseAgreementWindow;
        const std::vector<QString> licenseButtons = {"declineButton", "acceptButton"}, readmeButtons = {"okButton"};
        EXPECT_EQ(sShownWindows()[0].mButtons, isLicense ? licenseButtons : readmeButtons);
        EXPECT_EQ(sShownWindows()[0].mTitle, isLicense ? QStringLiteral("License Agreement") : QStringLiteral("Read Me"));
    }
}

TEST_F(TextDisplayWindowControllerTests, AMissingDocumentShowsAnEmptyText)
{
    // With an empty path as with one that does not exist, the window still opens and OK still
    // answers it.
    for (const std::string& path : {std::string(), std::string("/nonexistent/ReadMe.html")}) {
        sShownWindows().clear();
        sAnswerWhenShown(QStringLiteral("okButton"));
        EXPECT_EQ(TextDisplayWindowController::showTextDisplayWindowControllerWithWindowNibName(
                          QLatin1String(TextDisplayWindowController::kReadmeWindow), path),
                  TextDisplayWindowController::kButtonOK);
        ASSERT_EQ(sShownWindows().size(), 1U);
        // A null string equals an empty one in Qt.
        EXPECT_EQ(sShownWindows()[0].mText, QString());
    }
}

TEST_F(TextDisplayWindowControllerTests, TheAgreementShowsUntilAcceptedOnce)
{
    // The store function prepares the record, a null answer means that no window may appear, and
    // the last two fields are the expected return value and the record read afterwards.
    struct SCase {
        const char* name;
        std::function<void()> store;
        const char* answer;
        bool isShown;
        bool goesOn;
        UInt32 stored;
    };
    const SPref& record = TextDisplayWindowController::kLicenseAgreementViewedPref;
    // Only acceptance leaves a 1. Declining or closing returns false and the record reads 0, which
    // shows the agreement again, as does a record that holds text instead of a number. A stored 1
    // goes on without a window.
    const std::vector<SCase> cases = {
        {"none, accepted", [] {}, "acceptButton", true, true, 1},
        {"none, declined", [] {}, "declineButton", true, false, 0},
        {"none, closed", [] {}, "close", true, false, 0},
        {"0, accepted", [] { CPreferences::set(TextDisplayWindowController::kLicenseAgreementViewedPref, 0U); },
         "acceptButton", true, true, 1},
        {"damaged, declined", [&] { CPreferences::set(SStringPref(record.mKeyString, CString()), CString("yes")); },
         "declineButton", true, false, 0},
        {"1", [] { CPreferences::set(TextDisplayWindowController::kLicenseAgreementViewedPref, 1U); }, nullptr,
         false, true, 1},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Clears what the case before left behind; a 1 from an accepted case would suppress the
        // window in the next.
        CPreferences::remove(record);
        testCase.store();
        sShownWindows().clear();
        // Armed only when a window is due, since a leftover timer would answer a later one.
        if (testCase.answer != nullptr)
            sAnswerWhenShown(QLatin1String(testCase.answer));
        EXPECT_EQ(TextDisplayWindowController::showLicenseAgreement(), testCase.goesOn);
        ASSERT_EQ(sShownWindows().size(), testCase.isShown ? 1U : 0U);
        if (testCase.isShown) {
            EXPECT_EQ(sShownWindows()[0].mName, QLatin1String(TextDisplayWindowController::kLicenseAgreementWindow));
            EXPECT_TRUE(sShownWindows()[0].mText.contains(QStringLiteral("Sonarium License Agreement")));
        }
        EXPECT_EQ(CPreferences::getUInt32(TextDisplayWindowController::kLicenseAgreementViewedPref, CString::mEmpty),
                  testCase.stored);
    }
}

TEST_F(TextDisplayWindowControllerTests, TheReadmeShowsOnce)
{
    SLogRecorder log;
    // Closing the read me is enough to record it as viewed, unlike the agreement, which has to be
    // accepted.
    sAnswerWhenShown(QStringLiteral("close"));
    TextDisplayWindowController::showReadme();
    ASSERT_EQ(sShownWindows().size(), 1U);
    EXPECT_EQ(sShownWindows()[0].mName, QLatin1String(TextDisplayWindowController::kReadmeWindow));
    EXPECT_TRUE(sShownWindows()[0].mText.contains(QStringLiteral("Welcome to Sonarium")));
    EXPECT_EQ(log.countMessages("User has not viewed ReadMe."), 1U);
    EXPECT_EQ(CPreferences::getUInt32(TextDisplayWindowController::kReadMeViewedPref, CString::mEmpty), 1U);

    // No answer is armed this time, because the stored 1 keeps the window away; the counts of
    // windows and log messages both stay at one.
    TextDisplayWindowController::showReadme();
    EXPECT_EQ(sShownWindows().size(), 1U);
    EXPECT_EQ(log.countMessages("User has not viewed ReadMe."), 1U);
}

} // namespace
