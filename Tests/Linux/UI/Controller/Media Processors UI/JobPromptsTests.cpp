/*
 * Checks the prompt rows of four job types, from the strings behind them to the reply the job
 * receives. kExpected states what each row must answer, and sFindRow fetches the real row for
 * JobPrompts::ask, which delivers its answer through a callback. Most tests script the alerts or
 * panels before asking; one uses the real alerts to see how prompts queue on a window. With a
 * window the tests turn the run loop until the answer arrives, while without one they expect it
 * before the call returns.
 */
#include "CFolderX.h"
#include "CMediaAssetCopier.h"
#include "CMediaAssetProcessor.h"
#include "JobPrompts.h"
#include "MediaAssetCopierUIPrompts.h"
#include "MediaAssetPlayerUIPrompts.h"
#include "MediaAssetProcessorUIPrompts.h"
#include "NSAlertAdditions.h"
#include "RegionSpotterUIPrompts.h"
#include "SAlertClicks.h"
#include "SScriptedPanels.h"
#include "StringsTable.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QWidget>

#include <memory>

namespace {

using P = CMediaAssetProcessor;
using C = CMediaAssetCopier;

// The responses a prompt may end with, as the alert service answers them: the three buttons, Escape or a close
// (no button), and a fourth button that a longer table would add.
constexpr int kResponses[] = {0, 1, 2, -1, 3};

// Ties the name of a strings table to the function that returns its rows. mGetRows gives the first
// row and writes the number of rows into count, while mRowCount is the number the test insists on.
struct SUnit {
    const char* mTable;
    const SJobPromptRow* (*mGetRows)(size_t& count);
    size_t mRowCount;
};

const SUnit kUnits[] = {
    {"MediaAssetProcessorUI", MediaAssetProcessorUIPrompts::getRows, 13},
    {"MediaAssetCopierUI", MediaAssetCopierUIPrompts::getRows, 8},
    {"MediaAssetPlayerUI", MediaAssetPlayerUIPrompts::getRows, 3},
    {"RegionSpotterUI", RegionSpotterUIPrompts::getRows, 2},
};

// What each prompt replies for the responses of kResponses, in that order, and whether the box passes through.
struct SExpectedRow {
    const char* mTable;
    const char* mKey;
    UInt32 mOperation;
    // Runs parallel to kResponses, so the position matters and not the button number. {2, 1, 3, 3,
    // 3} means that button 0 replies 2, button 1 replies 1, and button 2, Escape and the unlisted
    // button all reply 3.
    UInt32 mValues[5];
    bool mHasBox;
};

// Zero is also a genuine reply, as in {3, 0, 3, 3, 3}. A row therefore counts as unchecked only
// when its first two values are both zero.
constexpr UInt32 kAny = 0;

// The table name is part of the identity of a row: "cantFindFile" occurs in all four tables, with
// different operations. The order of the rows does not matter, because each one is looked up by
// table and key.
const SExpectedRow kExpected[] = {
    {"MediaAssetProcessorUI", "assetIsProtected", MediaAssetProcessorUIPrompts::kSkipAsset, {kAny, kAny, kAny, kAny, kAny}, false},
    {"MediaAssetProcessorUI", "cantFindFile", MediaAssetProcessorUIPrompts::kSkipAsset, {kAny, kAny, kAny, kAny, kAny}, false},
    {"MediaAssetProcessorUI", "fileHasNoAudio", MediaAssetProcessorUIPrompts::kSkipAsset, {kAny, kAny, kAny, kAny, kAny}, false},
    {"MediaAssetProcessorUI", "noExtensionSetDefined", MediaAssetProcessorUIPrompts::kSkipItem, {kAny, kAny, kAny, kAny, kAny}, false},
    {"MediaAssetProcessorUI", "cantDeleteFile", MediaAssetProcessorUIPrompts::kSkipItemOrStop, {2, 3, 3, 3, 3}, false},
    {"MediaAssetProcessorUI", "overwritingSourceFile", MediaAssetProcessorUIPrompts::kSkipItemOrStop, {2, 3, 3, 3, 3}, false},
    {"MediaAssetProcessorUI", "overwritingSourceFiles", MediaAssetProcessorUIPrompts::kSkipItemOrStop, {2, 3, 3, 3, 3}, false},
    {"MediaAssetProcessorUI", "fileAlreadyExists", MediaAssetProcessorUIPrompts::kOutputConflict, {2, 1, 3, 3, 3}, true},
    {"MediaAssetProcessorUI", "fileIsLocked", MediaAssetProcessorUIPrompts::kOutputConflict, {2, 1, 3, 3, 3}, true},
    {"MediaAssetProcessorUI", "filesAlreadyExist", MediaAssetProcessorUIPrompts::kOutputConflict, {2, 1, 3, 3, 3}, true},
    {"MediaAssetProcessorUI", "filesAreLocked", MediaAssetProcessorUIPrompts::kOutputConflict, {2, 1, 3, 3, 3}, true},
    {"MediaAssetProcessorUI", "filesAreIdentical", MediaAssetProcessorUIPrompts::kFilesAreIdentical, {3, 0, 3, 3, 3}, false},
    {"MediaAssetProcessorUI", "normalizeWillClip", MediaAssetProcessorUIPrompts::kNormalizeWillClip, {2, 1, 0, 0, 0}, false},
    {"MediaAssetCopierUI", "cantDeleteFile", MediaAssetCopierUIPrompts::kCantDeleteFile, {kAny, kAny, kAny, kAny, kAny}, false},
    {"MediaAssetCopierUI", "cantFindFile", MediaAssetCopierUIPrompts::kSkipAsset, {kAny, kAny, kAny, kAny, kAny}, false},
    {"MediaAssetCopierUI", "fileAlreadyExists", MediaAssetCopierUIPrompts::kFileConflict, {2, 1, 3, 3, 3}, true},
    {"MediaAssetCopierUI", "fileIsLocked", MediaAssetCopierUIPrompts::kFileConflict, {2, 1, 3, 3, 3}, true},
    {"MediaAssetCopierUI", "filesAlreadyExist", MediaAssetCopierUIPrompts::kFileConflict, {2, 1, 3, 3, 3}, true},
    {"MediaAssetCopierUI", "filesAreLocked", MediaAssetCopierUIPrompts::kFileConflict, {2, 1, 3, 3, 3}, true},
    {"MediaAssetCopierUI", "overwritingSourceFile", MediaAssetCopierUIPrompts::kOverwritingSource, {2, 3, 3, 3, 3}, false},
    {"MediaAssetCopierUI", "overwritingSourceFiles", MediaAssetCopierUIPrompts::kOverwritingSource, {2, 3, 3, 3, 3}, false},
    {"MediaAssetPlayerUI", "cantFindFile", MediaAssetPlayerUIPrompts::kSkipAnalysisItem, {kAny, kAny, kAny, kAny, kAny}, false},
    {"MediaAssetPlayerUI", "cantPlayAsset", MediaAssetPlayerUIPrompts::kCantPlayAsset, {kAny, kAny, kAny, kAny, kAny}, false},
    {"MediaAssetPlayerUI", "normalizeWillClip", MediaAssetPlayerUIPrompts::kNormalizeWillClip, {2, 1, 0, 0, 0}, false},
    {"RegionSpotterUI", "cantFindFile", RegionSpotterUIPrompts::kStopAfterPrompt, {kAny, kAny, kAny, kAny, kAny}, false},
    {"RegionSpotterUI", "applicationNotRunning", RegionSpotterUIPrompts::kStopAfterPrompt, {kAny, kAny, kAny, kAny, kAny}, false},
};

const SJobPromptRow* sFindRow(const char* table, const char* key)
{
    for (const SUnit& unit : kUnits) {
        // Wrapping one side in std::string compares the characters; two char pointers would
        // compare addresses.
        if (std::string(unit.mTable) != table)
            continue;
        size_t count = 0;
        const SJobPromptRow* rows = unit.mGetRows(count);
        return JobPrompts::findRow(rows, count, CString(key));
    }
    // An unknown table gives null, so callers assert on the result before they dereference it.
    return nullptr;
}

std::string sText(const CString& text)
{
    return std::string(text.getCString().getBytes());
}

} // namespace

TEST(JobPromptsTests, EveryRowRepliesOnceWithItsListedValueForEveryResponse)
{
    SScriptedAlerts alerts;
    QWidget window;
    size_t rows = 0;
    for (const SUnit& unit : kUnits) {
        size_t count = 0;
        unit.mGetRows(count);
        EXPECT_EQ(count, unit.mRowCount) << unit.mTable;
        rows += count;
    }
    // The units must add up to the list: 13 + 8 + 3 + 2 = 26. A row added to a unit fails here
    // until kExpected describes it too.
    ASSERT_EQ(rows, std::size(kExpected));

    for (const SExpectedRow& expected : kExpected) {
        const SJobPromptRow* row = sFindRow(expected.mTable, expected.mKey);
        ASSERT_NE(row, nullptr) << expected.mKey;
        // Five responses with the box on and off make ten prompts for each row.
        for (size_t response = 0; response < std::size(kResponses); response++) {
            for (bool box : {false, true}) {
                SCOPED_TRACE(std::string(expected.mTable) + " " + expected.mKey + " response " +
                             std::to_string(kResponses[response]) + (box ? " box on" : " box off"));
                // The answer has to be queued before ask, which uses it up. One answer is queued
                // for each prompt, so none is left for the next round.
                alerts.script(kResponses[response], box);
                // Collects the replies instead of keeping the last one, so that a second reply
                // shows up as a size of 2.
                std::vector<SJobPromptAnswer> replies;
                JobPrompts::ask(&window, expected.mTable, *row, CString("take.wav"), CString("-3 dB"),
                                [&replies](const SJobPromptAnswer& answer) { replies.push_back(answer); });
                // Waits for the scripted answer to be taken, not for a reply. A prompt that never
                // replies is then caught by the size check below.
                ASSERT_TRUE(sRunLoopUntil([&] { return alerts.mScript.mPending == 0; }));
                ASSERT_EQ(replies.size(), 1u);
                EXPECT_EQ(replies[0].mOperation, expected.mOperation);
                // Rows filled with kAny skip the comparison. {2, 1, 0, 0, 0} is still compared in
                // full, so its zeros are real expectations.
                if ((expected.mValues[0] != kAny) || (expected.mValues[1] != kAny)) {
                    EXPECT_EQ(replies[0].mValue, expected.mValues[response]);
                }
                // The third button (stop) and what stands for it forget the box.
                bool forAll = expected.mHasBox && box && (kResponses[response] == 0 || kResponses[response] == 1);
                // With the box on, "fileAlreadyExists" must reply true for buttons 0 and 1 and
                // false for 2, -1 and 3. "cantDeleteFile" has no box and must reply false even
                // when the script ticks it.
                EXPECT_EQ(replies[0].mIsForAll, forAll);
            }
        }
    }
}

TEST(JobPromptsTests, EveryRowsTableEntryHoldsItsButtonsAndTexts)
{
    for (const SUnit& unit : kUnits) {
        size_t count = 0;
        const SJobPromptRow* rows = unit.mGetRows(count);
        const StringsTable& table = StringsTable::get(unit.mTable);
        for (size_t index = 0; index < count; index++) {
            const SJobPromptRow& row = rows[index];
            SCOPED_TRACE(std::string(unit.mTable) + " " + row.mKey);
            std::string key(row.mKey);
            // Strings are found by adding a suffix to the key of the row, as in
            // "cantFindFileButtonTitles". The check is fatal because the next line reads that
            // string.
            ASSERT_TRUE(table.hasKey(key + "ButtonTitles"));
            EXPECT_EQ(NSAlertAdditions::splitButtonTitles(CString(table.getString(key + "ButtonTitles").c_str())).size(),
                      row.mButtonCount);
            EXPECT_TRUE(table.hasKey(key + "MessageText"));
            EXPECT_TRUE(table.hasKey(key + "InfoText"));
            // Works in both directions: a box without a title fails, and so does a title for a row
            // that has no box.
            EXPECT_EQ(table.hasKey(key + "SuppressionButtonTitle"), row.mHasSuppressionBox);
            // Button numbers start at 0, so a row with 3 buttons may name 2 at the most.
            EXPECT_LT(row.mDismissalButton, row.mButtonCount);
        }
    }
}

TEST(JobPromptsTests, PlaceholdersAreReplacedOnceAndTheAlertIsPlainText)
{
    SScriptedAlerts alerts;
    QWidget window;
    const SJobPromptRow* row = sFindRow("MediaAssetProcessorUI", "normalizeWillClip");
    ASSERT_NE(row, nullptr);
    alerts.script(0);
    int replies = 0;
    // The first text itself looks like a placeholder and holds markup. It must reach the message
    // unchanged, while "-1 dB" may appear only in the informative text.
    JobPrompts::ask(&window, "MediaAssetProcessorUI", *row, CString("<MAXSETTING> <b>x</b>"), CString("-1 dB"),
                    [&replies](const SJobPromptAnswer&) { replies++; });
    ASSERT_TRUE(sRunLoopUntil([&] { return replies == 1; }));
    ASSERT_EQ(alerts.mRequests.size(), 1u);
    EXPECT_EQ(sText(alerts.mRequests[0].mMessageText), "Normalizing to <MAXSETTING> <b>x</b> will clip.");
    EXPECT_EQ(sText(alerts.mRequests[0].mInformativeText), "The highest setting without clipping is -1 dB.");
    EXPECT_EQ(alerts.mRequests[0].mStyle, SAlertRequest::kStyleInformational);
    EXPECT_EQ(alerts.mRequests[0].mButtonTitles.size(), 3u);
}

TEST(JobPromptsTests, APromptWaitsForTheWindowsSheetNamesShowAsTheyAreAndAGoneWindowAnswersNothing)
{
    // The real alerts: the first prompt's sheet is up when the second one comes.
    auto window = std::make_unique<QWidget>();
    window->show();
    const SJobPromptRow* row = sFindRow("MediaAssetCopierUI", "overwritingSourceFile");
    ASSERT_NE(row, nullptr);
    std::vector<UInt32> replies;
    // Both prompts get a copy of this callback, and both copies append to the same vector. Its
    // size therefore tells how many prompts have answered.
    auto reply = [&replies](const SJobPromptAnswer& answer) { replies.push_back(answer.mValue); };
    // A name that looks like rich text, and one that is not UTF-8.
    const char* richName = "<b>x</b><img src=/etc/hostname>";
    // The bytes FF and FE never occur in UTF-8. The dot ends the second escape; a hex digit in its
    // place would be read as part of it.
    CString invalidName("take \xff\xfe.wav");
    JobPrompts::ask(window.get(), "MediaAssetCopierUI", *row, CString(richName), CString(), reply);
    JobPrompts::ask(window.get(), "MediaAssetCopierUI", *row, invalidName, CString(), reply);
    // Two prompts were asked, but one alert may be up: the second waits until the first is
    // answered.
    ASSERT_TRUE(sRunLoopUntil([] { return sShownAlerts().size() == 1; }));
    EXPECT_EQ(sShownAlerts().front()->text().toStdString(),
              std::string("The copy would replace its source file \"") + richName + "\".");
    EXPECT_EQ(sShownAlerts().front()->textFormat(), Qt::PlainText);
    sClickAlertButtonWhenShown(QStringLiteral("Skip"));
    ASSERT_TRUE(sRunLoopUntil([&] { return replies.size() == 1; }));
    // The second alert appears only after the first has closed, so this is a new wait. The
    // expected name goes through QString::fromUtf8, which puts replacement characters where the
    // bytes are invalid.
    ASSERT_TRUE(sRunLoopUntil([&invalidName] {
        return (sShownAlerts().size() == 1) &&
                sShownAlerts().front()->text().contains(QString::fromUtf8(invalidName.getCString().getBytes()));
    }));
    // The second alert is showing but unanswered, so the only reply is still the one from the
    // first.
    EXPECT_EQ(replies, std::vector<UInt32>{C::kAnswerSkip});

    EXPECT_EQ(sShownAlerts().front()->textFormat(), Qt::PlainText);

    // Its window goes with the second alert up: no reply.
    window.reset();
    // No condition can signal that nothing happened, so events run for 50 ms to let a stray reply
    // arrive before the count is checked.
    QTest::qWait(50);
    EXPECT_EQ(replies.size(), 1u);
    EXPECT_TRUE(sShownAlerts().empty());
}

TEST(JobPromptsTests, WithoutAWindowThePromptIsApplicationModal)
{
    SScriptedAlerts alerts;
    const SJobPromptRow* row = sFindRow("RegionSpotterUI", "applicationNotRunning");
    ASSERT_NE(row, nullptr);
    alerts.script(-1);
    int replies = 0;
    JobPrompts::ask(nullptr, "RegionSpotterUI", *row, CString("Logic"), CString(),
                    [&replies](const SJobPromptAnswer&) { replies++; });
    // Checked without turning the run loop: with no window, ask must have replied by the time it
    // returns, here for an alert closed without a button.
    EXPECT_EQ(replies, 1);
    ASSERT_EQ(alerts.mRequests.size(), 1u);
    EXPECT_EQ(sText(alerts.mRequests[0].mMessageText), "Logic is not running.");
}

TEST(JobPromptsTests, TheFolderPanelGivesTheChosenFolderOrTheDefault)
{
    SScriptedFilePanels panels;
    QWidget window;
    // The answers are used in the order they are queued: the first panel returns "/tmp" and the
    // second is cancelled.
    panels.scriptOK("/tmp");
    panels.scriptCancel();
    std::vector<std::pair<bool, std::string>> replies;
    for (int index = 0; index < 2; index++)
        JobPrompts::chooseFolder(&window, "MediaAssetProcessorUI", [&replies](bool isOK, const CFolderX& folder) {
            // Copies the path out as a string, so nothing refers to the folder once the callback
            // has ended.
            replies.emplace_back(isOK, sText(folder.getPath()));
        });
    ASSERT_TRUE(sRunLoopUntil([&] { return replies.size() == 2; }));
    EXPECT_EQ(replies[0], std::make_pair(true, std::string("/tmp")));
    // After a cancel only the flag is checked; the path that comes with it is left open.
    EXPECT_FALSE(replies[1].first);
    ASSERT_EQ(panels.mRequests.size(), 2u);
    EXPECT_TRUE(panels.mRequests[0].mCanChooseFolders);
    EXPECT_TRUE(panels.mRequests[0].mCanCreateFolders);
    EXPECT_FALSE(panels.mRequests[0].mAllowsMultipleSelection);
    EXPECT_EQ(panels.mRequests[0].mPrompt, "Choose");

    // Without a window: cancelled at once, nothing shown.
    replies.clear();
    JobPrompts::chooseFolder(nullptr, "MediaAssetCopierUI", [&replies](bool isOK, const CFolderX& folder) {
        replies.emplace_back(isOK, sText(folder.getPath()));
    });
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_FALSE(replies[0].first);
    // Still the two panels from above, so the call without a window opened none.
    EXPECT_EQ(panels.mRequests.size(), 2u);
}
