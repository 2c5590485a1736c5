/*
 * Drives the sheets an audio edit action asks through: the format sheet, which ends in an answer,
 * and the progress sheet, which can end in a cancel. The fixture sets a controller up over a shown
 * window and an info record; the tests send it requests as an action would, then click, press keys
 * or end a sheet by code. The results are read from mHeard, which goes to the callbacks as user
 * data, and from the sheet attached to the window. Ending a sheet takes a turn of the event loop
 * before the outcome is checked. The last test feeds counts straight to a progress window, with no
 * controller.
 */
#include "Audio Edit/AudioEditActionFileFormatWindow.h"
#include "SHeardAnswers.h"
#include "Audio Edit/AudioEditActionProgressWindow.h"
#include "Audio Edit/AudioEditActionUIWindowController.h"
#include "CAudioEditActionUI.h"
#include "CString.h"
#include "MediaFileFormatUIHelper.h"
#include "SUIFixtures.h"
#include "TestUniversalTime.h"
#include "WindowSheets.h"
#include "../../UI Helpers/SChooserHost.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <vector>

namespace {

constexpr Float64 kStart = 1000.0;

class AudioEditActionUIWindowControllerTests : public testing::Test {
protected:
    AudioEditActionUIWindowControllerTests()
    {
        CMediaStartUp::run();
        TestClock::setUniversalTime(kStart, true);
        mWindow = std::make_unique<QFWindow>(nullptr, Qt::Window);
        mWindow->show();
        mHost = &AudioEditActionUIWindowController::setupWithAudioEditActionUIInfo(mInfo, *mWindow);
    }
    // The controller goes before the window it was set up on. A test may have released it already,
    // so releasing has to accept an info that holds none.
    ~AudioEditActionUIWindowControllerTests() override
    {
        AudioEditActionUIWindowController::releaseFromAudioEditActionUIInfo(mInfo);
        mWindow.reset();
        // Lets work queued by the teardown run while the color registry and mHeard still exist.
        QTest::qWait(0);
        TestClock::setUniversalTime(kStart);
    }

    // The total stays at 1000, so the bar's value equals the count passed in. The text dies when
    // this call returns, yet the label is read later, so the window has to take its own copy
    // during the call.
    void progress(SInt64 current)
    {
        CString text("Applying gain...");
        mHost->showProgressSheet(SAudioEditActionProgressUIInfo{current, 1000, SHeard::sCancel, &text, &mHeard});
    }
    // The sheet works on the caller's format itself, which therefore has to outlive the request.
    void askFormat(CFileMediaInfo& format, bool fileTypeFixed = false)
    {
        mHost->showFileFormatSheet(SAudioEditActionFileFormatUIInfo{SHeard::sAnswer, &format, &mHeard, fileTypeFixed});
    }
    QDialog* sheet() const { return WindowSheets::getSheet(mWindow.get()); }
    AudioEditActionProgressWindow& progressWindow() const { return *mHost->getAudioEditActionProgressWindow(); }
    AudioEditActionFileFormatWindow& formatWindow() const { return *mHost->getAudioEditActionFileFormatWindow(); }

    // Declared first, so it is there before the window is built and goes after it.
    SInstalledColorRegistry mColors;
    std::unique_ptr<QFWindow> mWindow;
    SAudioEditActionUIInfo mInfo{};
    // Not owned here: it is released through mInfo and must not be used after that.
    AudioEditActionUIWindowController* mHost = nullptr;
    SHeard mHeard;
};

} // namespace

TEST_F(AudioEditActionUIWindowControllerTests, OneHostPerInfoKeptUntilReleased)
{
    EXPECT_EQ(mInfo.mAudioEditActionUISheetWindowController, mHost);
    EXPECT_EQ(&AudioEditActionUIWindowController::setupWithAudioEditActionUIInfo(mInfo, *mWindow), mHost);
    EXPECT_EQ(AudioEditActionUIWindowController::getFromAudioEditActionUIInfo(&mInfo), mHost);
    EXPECT_EQ(AudioEditActionUIWindowController::getFromAudioEditActionUIInfo(nullptr), nullptr);
    EXPECT_EQ(&mHost->getAudioEditActionUIInfo(), &mInfo);
    EXPECT_EQ(mHost->getWindow(), mWindow.get());
    AudioEditActionUIWindowController::releaseFromAudioEditActionUIInfo(mInfo);
    EXPECT_EQ(mInfo.mAudioEditActionUISheetWindowController, nullptr);
    // A second release finds the pointer already cleared and has to do nothing; the destructor
    // then releases a third time.
    AudioEditActionUIWindowController::releaseFromAudioEditActionUIInfo(mInfo);
}

// The answer is 0 for OK and 1 for anything else, so a dialog ended with code 7 counts as
// cancelled. Each way of ending has to reach the callback exactly once.
TEST_F(AudioEditActionUIWindowControllerTests, FormatSheetAnswersOnceCancelledUnlessItEndedWithOne)
{
    struct SCase {
        const char* mName;
        std::function<void(AudioEditActionUIWindowController&, AudioEditActionFileFormatWindow&)> mEnd;
        UInt32 mAnswer;
    };
    const SCase cases[] = {
            {"OK button", [](auto&, auto& window) { window.getOKButton()->click(); }, 0},
            {"Cancel button", [](auto&, auto& window) { window.getCancelButton()->click(); }, 1},
            {"sheetOK", [](auto& host, auto&) { host.sheetOK(); }, 0},
            {"sheetCancel", [](auto& host, auto&) { host.sheetCancel(); }, 1},
            {"Escape", [](auto&, auto& window) { QTest::keyClick(&window, Qt::Key_Escape); }, 1},
            {"another code", [](auto&, auto& window) { window.done(7); }, 1},
    };
    std::unique_ptr<CFileMediaInfo> format = SChooserHost::sMakeInfo('TFMA', 'TFK1');
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        // The sheet and mHeard are shared by the cases, so earlier answers are dropped to let each
        // case count only its own.
        mHeard.mAnswers.clear();
        askFormat(*format);
        ASSERT_EQ(sheet(), &formatWindow());
        EXPECT_EQ(mInfo.mCompletionProc, &SHeard::sAnswer);
        EXPECT_TRUE(mHeard.mAnswers.empty());
        test.mEnd(*mHost, formatWindow());
        QTest::qWait(0);
        // Comparing whole vectors checks the number of answers along with the value: a second call
        // would fail here too.
        EXPECT_EQ(mHeard.mAnswers, std::vector<UInt32>{test.mAnswer});
        EXPECT_EQ(sheet(), nullptr);
        // The sheet is kept for the next request.
        EXPECT_NE(mHost->getAudioEditActionFileFormatWindow(), nullptr);
    }
    // With no sheet up, both calls have to stay silent: the count remains 1, the answer of the
    // last case.
    mHost->sheetOK();
    mHost->sheetCancel();
    EXPECT_EQ(mHeard.mAnswers.size(), 1U);
}

TEST_F(AudioEditActionUIWindowControllerTests, CancelledFormatSheetKeepsTheChoicesMade)
{
    std::unique_ptr<CFileMediaInfo> format = SChooserHost::sMakeInfo('TFMA', 'TFK1', 44100.0F, 16);
    askFormat(*format);
    MediaFileFormatUIHelper& helper = formatWindow().getMediaFileFormatUIHelper();
    // Pulled rates are offered, unchanged values are not.
    EXPECT_EQ(SChooserHost::sFindTag(helper.getBitDepthPopUpButton()->getPopUpMenu(), 0), nullptr);
    EXPECT_EQ(SChooserHost::sFindTag(helper.getChannelsPopUpButton()->getPopUpMenu(), 0), nullptr);
    EXPECT_NE(SChooserHost::sFindTag(helper.getSampleRatePopUpButton()->getPopUpMenu(), -1), nullptr);
    QAction* bits24 = SChooserHost::sFindTag(helper.getBitDepthPopUpButton()->getPopUpMenu(), 24);
    ASSERT_NE(bits24, nullptr);
    SChooserHost::sChoose(*helper.getBitDepthPopUpButton(), *bits24);
    formatWindow().getCancelButton()->click();
    QTest::qWait(0);
    EXPECT_EQ(mHeard.mAnswers, std::vector<UInt32>{1});
    // The format began at 16 bits and holds 24 although the answer was 1: a choice is written to
    // the caller's format when it is made, and cancelling does not take it back.
    EXPECT_EQ(format->getAudioTrackMediaInfoAtIndex(0)->getBitDepth(), 24);
}

TEST_F(AudioEditActionUIWindowControllerTests, FixedFileTypeDisablesOnlyTheTypePopUp)
{
    std::unique_ptr<CFileMediaInfo> format = SChooserHost::sMakeInfo('TFMA', 'TFK1');
    // Taken before the first request and used across both, so the controller has to hand out its
    // format window early and keep the same one.
    MediaFileFormatUIHelper& helper = formatWindow().getMediaFileFormatUIHelper();
    // Fixed comes first, so the second pass shows that the type pop-up is enabled again on a
    // window that had it disabled.
    for (bool fixed : {true, false}) {
        SCOPED_TRACE(fixed);
        askFormat(*format, fixed);
        EXPECT_EQ(helper.getFileTypePopUpButton()->isEnabled(), !fixed);
        EXPECT_TRUE(helper.getCodecPopUpButton()->isEnabled());
        EXPECT_TRUE(helper.getBitDepthPopUpButton()->isEnabled());
        mHost->sheetOK();
        QTest::qWait(0);
    }
    EXPECT_EQ(mHeard.mAnswers, (std::vector<UInt32>{0, 0}));
}

// The action times its requests: each one shows or refreshes the sheet.
TEST_F(AudioEditActionUIWindowControllerTests, EachProgressRequestShowsOrRefreshesTheSheet)
{
    for (SInt64 current : {10, 20, 30}) {
        progress(current);
        // Checked without a turn of the event loop: the first request already puts the sheet up
        // within the call.
        EXPECT_EQ(sheet(), &progressWindow());
        EXPECT_EQ(progressWindow().getProgressIndicator()->value(), current);
    }
    EXPECT_EQ(progressWindow().getMessageTextField()->text(), QStringLiteral("Applying gain..."));
    EXPECT_EQ(progressWindow().getProgressIndicator()->maximum(), 1000);
    EXPECT_EQ(mInfo.mProgressCancelProc, &SHeard::sCancel);
    EXPECT_EQ(mInfo.mProgressCancelProcUserData, &mHeard);
}

TEST_F(AudioEditActionUIWindowControllerTests, StopCallsTheCancelOnceAndHideNone)
{
    progress(0);
    progress(1);
    ASSERT_EQ(sheet(), &progressWindow());
    // Hiding is the action's own way to end the sheet, so it must not count as the user's cancel.
    // The second hide below finds nothing to close.
    mHost->hideProgressSheet();
    QTest::qWait(0);
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(mHeard.mCancels, 0);
    mHost->hideProgressSheet();

    // Shown again at the next request.
    progress(3);
    ASSERT_EQ(sheet(), &progressWindow());
    // Escape leaves it up.
    QTest::keyClick(&progressWindow(), Qt::Key_Escape);
    EXPECT_EQ(sheet(), &progressWindow());
    progressWindow().getStopButton()->click();
    QTest::qWait(0);
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(mHeard.mCancels, 1);
    // The sheet has gone and its cancel was delivered, so neither a late sheetCancel nor the
    // action's own hide may deliver another.
    mHost->sheetCancel();
    mHost->hideProgressSheet();
    EXPECT_EQ(mHeard.mCancels, 1);
    EXPECT_TRUE(mHeard.mAnswers.empty());
}

TEST_F(AudioEditActionUIWindowControllerTests, ProgressUnderAnotherSheetStacksNothing)
{
    auto* other = new QDialog();
    ASSERT_TRUE(WindowSheets::openSheet(mWindow.get(), other));
    progress(0);
    progress(500);
    EXPECT_EQ(sheet(), other);
    EXPECT_FALSE(progressWindow().isVisible());
    // Values are taken, the sheet waits for the next request after the other one went.
    EXPECT_EQ(progressWindow().getProgressIndicator()->value(), 500);
    // Hiding concerns the progress sheet alone and must not close the dialog that holds its place.
    mHost->hideProgressSheet();
    EXPECT_EQ(sheet(), other);
    other->done(0);
    QTest::qWait(0);
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(mHeard.mCancels, 0);
    // The dialog was made without a parent and outlives its time as a sheet, so the test frees it.
    delete other;
}

TEST_F(AudioEditActionUIWindowControllerTests, FormatRequestUnderTheProgressSheetComesUpOnceItWent)
{
    std::unique_ptr<CFileMediaInfo> format = SChooserHost::sMakeInfo('TFMA', 'TFK1');
    progress(0);
    progress(1);
    ASSERT_EQ(sheet(), &progressWindow());
    // The window shows one sheet at a time: this request waits behind the progress sheet and opens
    // when that one ends, without being sent again.
    askFormat(*format);
    EXPECT_EQ(sheet(), &progressWindow());
    // The action reports that it waits for the user, which ends the progress sheet.
    mHost->hideProgressSheet();
    QTest::qWait(0);
    EXPECT_EQ(sheet(), &formatWindow());
    // A late progress request must not replace the question the user is looking at.
    progress(2);
    EXPECT_EQ(sheet(), &formatWindow());
    formatWindow().getOKButton()->click();
    QTest::qWait(0);
    EXPECT_EQ(mHeard.mAnswers, std::vector<UInt32>{0});
    EXPECT_EQ(mHeard.mCancels, 0);
}

TEST(AudioEditActionProgressWindowTests, CountsBeyondTheBarAreScaledAndClamped)
{
    SInstalledColorRegistry colors;
    AudioEditActionProgressWindow window;
    struct SCase {
        SInt64 mTotal, mCurrent;
        int mMaximum, mValue;
    };
    // A total of 0 becomes a maximum of 1, since a Qt progress bar whose minimum and maximum are
    // both 0 shows a busy indicator instead of a value. Counts outside the total stop at its ends:
    // 150 of 100 gives 100, and -5 gives 0.
    const SCase cases[] = {
            {1000, 250, 1000, 250},
            {0, 0, 1, 0},
            {100, 150, 100, 100},
            {100, -5, 100, 0},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mTotal);
        window.updateUIWithMessage(QStringLiteral("Writing audio data..."), test.mTotal, test.mCurrent);
        EXPECT_EQ(window.getProgressIndicator()->maximum(), test.mMaximum);
        EXPECT_EQ(window.getProgressIndicator()->value(), test.mValue);
    }
    EXPECT_EQ(window.getMessageTextField()->text(), QStringLiteral("Writing audio data..."));
    // Ten hours of frames at 384 kHz, half done: still half the bar.
    SInt64 total = 10LL * 3600 * 384000 * 8;
    // The total is 110,592,000,000, far beyond the int a QProgressBar takes, so total and count
    // have to shrink by the same factor. The maximum must stay above 1,073,741,824 to keep the
    // steps fine, and rounding may put the value one off half.
    window.updateUIWithMessage(QString(), total, total / 2);
    EXPECT_GT(window.getProgressIndicator()->maximum(), 1 << 30);
    EXPECT_NEAR(window.getProgressIndicator()->value(), window.getProgressIndicator()->maximum() / 2, 1);
}
