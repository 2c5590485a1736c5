/*
 * Checks the texts, buttons, suppression flag and threading of NSAlertAdditions alerts by running
 * them and clicking them from test code. A test arms a click on a named button first, then shows
 * the alert, and the armed hook may inspect the message box before it closes. Titles and messages
 * come either straight from arguments or from a strings table written to a temporary folder.
 * Alerts that answer later, or that start on another thread, also need the test to turn the run
 * loop until the answer arrives.
 */
#include "NSAlertAdditions.h"

#include "SAlertClicks.h"
#include "STemporaryFolder.h"

#include <gtest/gtest.h>

#include <QThread>

#include <fstream>
#include <thread>

namespace {

QString sQ(const CString& text)
{
    return QString::fromUtf8(text.getCString().getBytes());
}

// Keeps a strings table on disk for as long as the object lives. Callers pass mFolder.mPath as the
// table's location, so the object has to outlive the alert call.
struct SAlertTable {
    SAlertTable()
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test can read it.
        std::ofstream(mFolder.make("Strings") + "/AlertTests.strings")
                << "\"twoMessageText\" = \"Replace <FILENAME>?\";\n"
                   "\"twoInfoText\" = \"<FILENAME> exists. <OTHER>\";\n"
                   "\"twoButtonTitles\" = \"Keep, Replace\";\n"
                   "\"threeButtonTitles\" = \"A,B,C\";\n"
                   "\"suppressTitle\" = \"Do not ask again\";\n";
    }

    STemporaryFolder mFolder{"AlertTable"};
};

const NSAlertAdditions::Replacements kFileName{{CString("<FILENAME>"), CString("take.wav")}};

} // namespace

TEST(NSAlertAdditionsTests, TableButtonsAndReplacementsAsTheAlertShows)
{
    SAlertTable table;
    struct SCase {
        const char* mButtonsKey;
        NSAlertAdditions::Replacements mReplacements;
        const char* mClick;
        int mIndex;
        QStringList mTitles;
        QString mText;
        QString mInfo;
    };
    // The shown text tells whether replacements ran: with kFileName, "Replace <FILENAME>?" becomes
    // "Replace take.wav?", while an empty list leaves the placeholder. <OTHER> has no replacement
    // and stays in both situations.
    const SCase cases[] = {
            // A blank after the comma stays at the start of the second title.
            {"twoButtonTitles", kFileName, " Replace", 1, {"Keep", " Replace"}, "Replace take.wav?",
             "take.wav exists. <OTHER>"},
            {"threeButtonTitles", {}, "C", 2, {"A", "B", "C"}, "Replace <FILENAME>?", "<FILENAME> exists. <OTHER>"},
            // A missing key is its own text, and its own single button.
            {"missingButtonTitles", {}, "missingButtonTitles", 0, {"missingButtonTitles"}, "Replace <FILENAME>?",
             "<FILENAME> exists. <OTHER>"},
    };
    for (const SCase& entry : cases) {
        QStringList shownTitles;
        QString shownText;
        QString shownInfo;
        // Armed before the alert opens, because the modal call below returns only after a button
        // has been chosen.
        sClickAlertButtonWhenShown(entry.mClick, Qt::Unchecked, [&](QMessageBox& box) {
            for (QAbstractButton* button : box.buttons())
                shownTitles << button->text();
            shownText = box.text();
            shownInfo = box.informativeText();
            EXPECT_EQ(box.checkBox(), nullptr);
        });
        // Starts as true so that the false expected below proves the call wrote the flag, even
        // though this alert has no checkbox.
        bool suppression = true;
        int index = NSAlertAdditions::showAppModalAlertStyleAndReturnButtonClickedIndexWithStringsTable(
                SAlertRequest::kStyleWarning, CString("AlertTests"), table.mFolder.mPath, CString("twoMessageText"),
                CString("twoInfoText"), CString(entry.mButtonsKey), TOptional<CString>(), entry.mReplacements,
                &suppression);
        EXPECT_EQ(index, entry.mIndex) << entry.mButtonsKey;
        EXPECT_FALSE(suppression);
        EXPECT_EQ(shownTitles, entry.mTitles);
        EXPECT_EQ(shownText, entry.mText);
        EXPECT_EQ(shownInfo, entry.mInfo);
    }
}

TEST(NSAlertAdditionsTests, WindowModalResponseIsAThousandPlusTheIndex)
{
    SAlertTable table;
    QWidget window;
    window.show();
    // Zero means "not answered yet". The wait below can rely on it because the expected code is
    // 1000 plus the button index: " Replace" is button 1, giving 1001.
    int response = 0;
    bool suppression = false;
    sClickAlertButtonWhenShown(" Replace", Qt::Checked);
    NSAlertAdditions::showWindowModalAlertStyleWithStringsTable(SAlertRequest::kStyleInformational,
            CString("AlertTests"), table.mFolder.mPath, CString("twoMessageText"), CString("twoInfoText"),
            CString("twoButtonTitles"), CString("suppressTitle"), {}, &window, [&](int code, bool isOn) {
                response = code;
                suppression = isOn;
            });
    // The callback writes to locals of this test by reference, so the test waits for it here
    // before those locals go out of scope.
    ASSERT_TRUE(sRunLoopUntil([&] { return response != 0; }));
    EXPECT_EQ(response, 1001);
    EXPECT_TRUE(suppression);
}

TEST(NSAlertAdditionsTests, PartlyCheckedBoxReadsOffAndTheOutFlagMayBeNone)
{
    sClickAlertButtonWhenShown("OK", Qt::PartiallyChecked,
            [](QMessageBox& box) { EXPECT_EQ(box.checkBox()->text(), "Never again"); });
    // Preset to the opposite of the expected value, so a flag left unwritten would fail the check.
    bool suppression = true;
    EXPECT_EQ(NSAlertAdditions::showAppModalAlertStyleAndReturnButtonClickedIndex(SAlertRequest::kStyleCritical,
            CString("m"), CString("i"), {CString("OK")}, CString("Never again"), {}, &suppression), 0);
    EXPECT_FALSE(suppression);

    sClickAlertButtonWhenShown("OK", Qt::Checked);
    EXPECT_EQ(NSAlertAdditions::showAppModalAlertStyleAndReturnButtonClickedIndex(SAlertRequest::kStyleCritical,
            CString("m"), CString("i"), {CString("OK")}, CString("Never again"), {}, nullptr), 0);
}

TEST(NSAlertAdditionsTests, ReplacementsApplyInOrderOverWhatEarlierOnesPutIn)
{
    SAlertRequest alert;
    // Traced through: "<A> and <A>" becomes "<B> and <B>" by the first pair, then "x and x" by the
    // second. In the reverse order the result would still contain <B>.
    NSAlertAdditions::setupWithAlertStyle(alert, SAlertRequest::kStyleWarning, CString("<A> and <A>"),
            CString("<B>"), {CString("x")}, TOptional<CString>(),
            {{CString("<A>"), CString("<B>")}, {CString("<B>"), CString("x")}});
    EXPECT_EQ(sQ(alert.mMessageText), "x and x");
    EXPECT_EQ(sQ(alert.mInformativeText), "x");

    SAlertRequest untouched;
    NSAlertAdditions::setupWithAlertStyle(untouched, SAlertRequest::kStyleWarning, CString("<A>"), CString("<B>"),
            {}, TOptional<CString>(), {});
    EXPECT_EQ(sQ(untouched.mMessageText), "<A>");
    // An empty title between two commas counts as a title: "a", "" and "b".
    EXPECT_EQ(NSAlertAdditions::splitButtonTitles(CString("a,,b")).size(), 3U);
}

TEST(NSAlertAdditionsTests, AlertFromAWorkerThreadShowsOnceOnTheMainThread)
{
    QThread* mainThread = QThread::currentThread();
    int alertsShown = 0;
    bool onMainThread = false;
    sClickAlertButtonWhenShown("Second", Qt::Unchecked, [&](QMessageBox&) {
        alertsShown = (int) sShownAlerts().size();
        onMainThread = (QThread::currentThread() == mainThread);
    });
    int index = -1;
    bool done = false;
    // The worker waits inside the alert call while this thread turns the run loop, which lets the
    // alert appear here.
    std::thread worker([&] {
        index = NSAlertAdditions::showAppModalAlertStyleAndReturnButtonClickedIndex(SAlertRequest::kStyleWarning,
                CString("from a worker"), CString(""), {CString("First"), CString("Second")}, TOptional<CString>(),
                {}, nullptr);
        done = true;
    });
    bool finished = sRunLoopUntil([&] { return done; });
    // Joined before the assertion, since a failing ASSERT_TRUE returns from the test and
    // destroying a joinable std::thread terminates the process.
    worker.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(alertsShown, 1);
    EXPECT_TRUE(onMainThread);
}
