/*
 * Drives the program's edit-action interface over a plain window and checks what the user would be
 * asked and what the caller hears back. Each request goes through the static CAudioEditAction
 * calls to the installed interface, which finds its window through the info struct. Alerts do not
 * appear: SScriptedAlerts records each request and answers it with a button scripted beforehand,
 * and the answer reaches SHeard only once events are processed. The tests therefore script first,
 * request next and settle before looking at answers. Without a window or the data a sheet needs,
 * requests end in a log line or a cancelled answer.
 */
#include "Audio Edit/AudioEditActionUIWindowController.h"
#include "SHeardAnswers.h"
#include "CAudioEditActionUI.h"
#include "CString.h"
#include "SLogRecorder.h"
#include "SScriptedPanels.h"
#include "SUIFixtures.h"
#include "StringsTable.h"
#include "TestUniversalTime.h"
#include "WindowSheets.h"
#include "Audio Edit/installAudioEditActionUI.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace {

// The bytes are copied at once, so the result does not depend on how long the object from
// getCString lives.
std::string sText(const CString& text)
{
    return std::string(text.getCString().getBytes());
}

// Looks the expected text up in the program's own string table, so rewording a string does not
// break a test.
std::string sShipped(const char* table, const std::string& key)
{
    return sText(StringsTable::getLocalizedString(CString(table), CString(key.c_str())));
}

// The program's interface on a plain window whose sheet host is made beforehand, as an editor's would be.
class AudioEditActionUIAlertsTests : public testing::Test {
protected:
    // The interface is installed before the host is set up, and the host is recorded in mInfo,
    // which is how later requests find mWindow.
    AudioEditActionUIAlertsTests()
    {
        installAudioEditActionUI();
        mWindow = std::make_unique<QFWindow>(nullptr, Qt::Window);
        AudioEditActionUIWindowController::setupWithAudioEditActionUIInfo(mInfo, *mWindow);
    }
    // The host is released while its window still exists, and the interface is taken out before
    // the window goes. The last pass runs what this left in the event queue while mHeard and
    // mAlerts, destroyed after this body, are still there.
    ~AudioEditActionUIAlertsTests() override
    {
        releaseAudioEditActionUI(mInfo);
        CAudioEditActionUI::setInterface(nullptr);
        mWindow.reset();
        QTest::qWait(0);
    }

    // Until every scripted answer went out and what it started ran.
    void settle()
    {
        // The limit of 100 passes keeps a script whose alert never comes from hanging the test.
        // The extra pass afterwards runs what the last answer queued.
        for (int pass = 0; (pass < 100) && (mAlerts.mScript.mPending > 0); pass++)
            QTest::qWait(0);
        QTest::qWait(0);
    }

    // Declared ahead of mWindow, so it is in place before any window is made and goes after the
    // window has gone.
    SInstalledColorRegistry mColors;
    std::unique_ptr<QFWindow> mWindow;
    SAudioEditActionUIInfo mInfo{};
    SScriptedAlerts mAlerts;
    SHeard mHeard;
};

} // namespace

TEST_F(AudioEditActionUIAlertsTests, PasteLengthPromptsAnswerByButton)
{
    struct SCase {
        const char* mKey;
        void (*mShow)(SAudioEditActionUIInfo*, FAudioEditActionCompletionProc, void*);
        // Buttons 0 to 3 (responses 1000 to 1003); 0 for none.
        UInt32 mAnswers[4];
    };
    // The answers do not follow the button order: for the too long prompt the second button gives
    // 3 and the third gives 2. The first button answers 1, as Cancel does on the sheets. Index 3
    // stands for a response beyond the three buttons and must reach nobody.
    const SCase cases[] = {
            {"pasteLengthTooLong", CAudioEditActionPasteUI::showLengthTooLongAlert, {1, 3, 2, 0}},
            {"pasteLengthTooShort", CAudioEditActionPasteUI::showLengthTooShortAlert, {1, 4, 5, 0}},
    };
    for (const SCase& test : cases)
        for (int button = 0; button < 4; button++) {
            SCOPED_TRACE(testing::Message() << test.mKey << " button " << button);
            // One fixture object serves all eight passes, so the records of the pass before have
            // to go, or the size checks would count them too.
            mHeard.mAnswers.clear();
            mAlerts.mRequests.clear();
            mAlerts.script(button);
            test.mShow(&mInfo, SHeard::sAnswer, &mHeard);
            // The callback and its user data wait in the info struct until the alert is answered.
            // There is one such pair per info.
            EXPECT_EQ(mInfo.mCompletionProc, &SHeard::sAnswer);
            EXPECT_EQ(mInfo.mCompletionProcUserData, &mHeard);
            ASSERT_EQ(mAlerts.mRequests.size(), 1U);
            const SAlertRequest& alert = mAlerts.mRequests[0];
            EXPECT_EQ(alert.mStyle, SAlertRequest::kStyleInformational);
            std::string key(test.mKey);
            EXPECT_EQ(sText(alert.mMessageText), sShipped("AudioEditActionPasteUI", key + "MessageText"));
            EXPECT_EQ(sText(alert.mInformativeText), sShipped("AudioEditActionPasteUI", key + "InfoText"));
            EXPECT_EQ(alert.mButtonTitles.size(), 3U);
            EXPECT_FALSE(alert.mSuppressionButtonTitle.hasValue());
            settle();
            std::vector<UInt32> expected;
            if (test.mAnswers[button] != 0)
                expected.push_back(test.mAnswers[button]);
            EXPECT_EQ(mHeard.mAnswers, expected);
        }
}

TEST_F(AudioEditActionUIAlertsTests, ReportAlertsNameTheFilesAndRates)
{
    struct SCase {
        const char* mTable;
        const char* mKey;
        // Wraps calls with different arguments in one signature, so file names and sample rates
        // can share a table.
        std::function<void(SAudioEditActionUIInfo*)> mShow;
        std::vector<std::pair<std::string, std::string>> mReplacements;
    };
    const SCase cases[] = {
            {"AudioEditActionImportAssetUI", "cantFindFile",
             [](SAudioEditActionUIInfo* info) {
                 CAudioEditActionImportAssetUI::showCantFindFileAlert(info, CString("a.wav, b.wav"));
             },
             {{"<FILENAME>", "a.wav, b.wav"}}},
            {"AudioEditActionImportFileUI", "cantOpenFile",
             [](SAudioEditActionUIInfo* info) {
                 CAudioEditActionImportFileUI::showCantOpenFileAlert(info, CString("\xC3\xA9t\xC3\xA9\n.wav"));
             },
             {{"<FILENAME>", "\xC3\xA9t\xC3\xA9\n.wav"}}},
            {"AudioEditActionPasteUI", "pasteNotSameSampleRate",
             [](SAudioEditActionUIInfo* info) {
                 CAudioEditActionPasteUI::showNotSameSampleRateAlert(info, 48000.0F, 44100.0F);
             },
             {{"<FROMSAMPLERATE>", "48.000 kHz"}, {"<TOSAMPLERATE>", "44.100 kHz"}}},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mKey);
        mAlerts.mRequests.clear();
        mAlerts.script(0);
        test.mShow(&mInfo);
        ASSERT_EQ(mAlerts.mRequests.size(), 1U);
        const SAlertRequest& alert = mAlerts.mRequests[0];
        EXPECT_EQ(alert.mStyle, SAlertRequest::kStyleInformational);
        std::string key(test.mKey);
        std::string message = sShipped(test.mTable, key + "MessageText");
        std::string info = sShipped(test.mTable, key + "InfoText");
        for (const auto& [placeholder, value] : test.mReplacements) {
            // Makes sure the shipped text really holds the placeholder, in either of its two
            // parts. Without this, a string that lost it would still match, and the name or rate
            // would silently be missing.
            EXPECT_TRUE((message + info).find(placeholder) != std::string::npos) << placeholder;
            // After a replacement the search resumes at the start of the inserted value, so a
            // value must not contain its own placeholder or the loop would never end.
            for (std::string* text : {&message, &info})
                for (size_t at = text->find(placeholder); at != std::string::npos; at = text->find(placeholder, at))
                    text->replace(at, placeholder.size(), value);
        }
        EXPECT_EQ(sText(alert.mMessageText), message);
        EXPECT_EQ(sText(alert.mInformativeText), info);
        // A single button and no callback: these alerts only report, and the scripted 0 just
        // dismisses them.
        EXPECT_EQ(alert.mButtonTitles.size(), 1U);
        settle();
    }
}

TEST_F(AudioEditActionUIAlertsTests, AlertWaitsForTheProgressSheetToGo)
{
    TestClock::setUniversalTime(2000.0, true);
    // The progress info holds only the address of this string, so it has to outlive the sheet.
    CString message("Pasting...");
    SAudioEditActionProgressUIInfo progress{1, 2, [](void*) {}, &message, nullptr};
    CAudioEditActionUI::showProgressSheet(&mInfo, progress);
    TestClock::setUniversalTime(2001.0, true);
    CAudioEditActionUI::showProgressSheet(&mInfo, progress);
    // Two requests a second apart by the test clock bring the sheet up. It has to be there, or the
    // wait checked below would prove nothing.
    ASSERT_TRUE(WindowSheets::hasSheet(mWindow.get()));
    mAlerts.script(1);
    CAudioEditActionPasteUI::showLengthTooLongAlert(&mInfo, SHeard::sAnswer, &mHeard);
    // The alert is held back while the progress sheet occupies the window. Hiding the sheet and
    // running events lets it out, and its second button then answers 3.
    EXPECT_TRUE(mAlerts.mRequests.empty());
    CAudioEditActionUI::hideProgressSheet(&mInfo);
    settle();
    EXPECT_EQ(mAlerts.mRequests.size(), 1U);
    EXPECT_EQ(mHeard.mAnswers, std::vector<UInt32>{3});
    TestClock::setUniversalTime(2001.0);
}

TEST_F(AudioEditActionUIAlertsTests, WithoutAWindowOrASheetTheHeadlessAnswerHolds)
{
    // Has to exist before the first request, since the warnings counted at the end are logged
    // during the calls.
    SLogRecorder log;
    SAudioEditActionUIInfo windowless{};
    // No alert and no sheet: alerts are logged, questions cancelled on the next pass.
    CAudioEditActionImportFileUI::showCantOpenFileAlert(nullptr, CString("x.wav"));
    CAudioEditActionImportAssetUI::showCantFindFileAlert(&windowless, CString("y.wav"));
    CAudioEditActionPasteUI::showLengthTooShortAlert(nullptr, SHeard::sAnswer, &mHeard);
    // A settings sheet asked for without its settings cannot be shown and counts as cancelled,
    // just like the file format sheet below with its null second member.
    CAudioEditActionUI::showSheet(&mInfo, CString("AudioEditActionApplyGainUI"), SHeard::sAnswer, &mHeard);
    CAudioEditActionUI::showAlert(&mInfo, CString("AudioEditActionUnknownUI"), CString("unknownAlert"),
                                  CString("z.wav"));
    SAudioEditActionFileFormatUIInfo noTrack{SHeard::sAnswer, nullptr, &mHeard, false};
    CAudioEditActionUI::showFileFormatSheet(&mInfo, noTrack);
    CString status("Reading...");
    CAudioEditActionUI::showProgressSheet(nullptr, SAudioEditActionProgressUIInfo{0, 1, nullptr, &status, nullptr});
    CAudioEditActionUI::hideProgressSheet(&windowless);
    CAudioEditActionUI::updateWaveformViewWindowChanged(&mInfo);
    EXPECT_TRUE(mAlerts.mRequests.empty());
    // Nothing is answered inside the call itself, so a caller can finish its own work before its
    // callback runs.
    EXPECT_TRUE(mHeard.mAnswers.empty());
    EXPECT_FALSE(WindowSheets::hasSheet(mWindow.get()));
    QTest::qWait(0);
    QTest::qWait(0);
    // One cancelled answer for each of the three questions: the paste prompt, the settings sheet
    // and the file format sheet. The plain alerts answer nothing and leave one warning per file
    // name instead.
    EXPECT_EQ(mHeard.mAnswers, (std::vector<UInt32>{1, 1, 1}));
    for (const char* name : {"x.wav", "y.wav", "z.wav"})
        EXPECT_EQ(SLogRecorder::countWarnings(name), 1U) << name;
}
