/*
 * Checks how the settings helper puts an auto-region setup into its controls and collects it
 * again, and how it imports region names from a tab-separated text file. Tests of the controls
 * change the settings in SHost, call setUp to fill the controls, then click or type and read the
 * widgets or call collectUIToSettings. The import's steps are also tested alone: sReadLines gets
 * the lines, sGetItems splits the first of them for the query window, sGetNamesAtField takes one
 * field from the lines. An import waits for its query window, so sAnswerQueryWindow must be called
 * before it.
 */
#include "ARSUIHRegionNamingImportQueryWindow.h"
#include "AutoRegionSettingsUIHelper.h"
#include "CAutoRegionSettings.h"
#include "CTimeInfo.h"
#include "SSettingsControlsFixture.h"
#include "SAlertClicks.h"
#include "SScriptedPanels.h"
#include "STemporaryFolder.h"
#include "SUIFixtures.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <fstream>
#include <functional>
#include <random>

namespace {

constexpr Float32 kRate = 44100.0F;
// Times are in seconds, so "30" typed into a field means 30 seconds.
constexpr UInt32 kFlags = CTimeInfo::kFormatSeconds;

// A window with the helper's controls in it and the settings they are filled from. Setting up is a
// call of its own, so a test can change mSettings between construction and setUp.
struct SHost : SSettingsControls {
    SHost()
    {
        mHelper.setOutlets(AutoRegionSettingsUIHelper::buildControls(mWindow));
        mWindow.show();
    }
    // The helper gets a pointer to mSettings and writes to it too: the sample rate passed here
    // ends up in its durations.
    void setUp() { mHelper.setupUIWithSettings(&mSettings, kRate, kFlags); }
    const AutoRegionSettingsUIHelper::SOutlets& outlets() const { return mHelper.getOutlets(); }
    // Formats with the same rate and flags as the helper, so the tests compare texts without
    // spelling out the time format.
    static QString sTime(double seconds) { return STimeFormat{kRate, kFlags}.getText(seconds); }
    // The widgets that depend on the create check box alone. Of the fades only the check boxes
    // belong here, because their duration controls also need their own box checked.
    std::vector<QWidget*> timingWidgets() const
    {
        std::vector<QWidget*> widgets{outlets().mReplaceCurrentRegionsCheckBox, outlets().mFadeIn.mCheckBox,
                                      outlets().mFadeOut.mCheckBox};
        for (const STimeSliderControls* controls :
             {&outlets().mPreRoll, &outlets().mPostRoll, &outlets().mMinimumSilenceDuration})
            for (QWidget* widget : sWidgets(*controls))
                widgets.push_back(widget);
        for (QWidget* widget : sWidgets(outlets().mThreshold))
            widgets.push_back(widget);
        return widgets;
    }

    // Declared before the helper, so the window and the controls built in it are destroyed after
    // the helper that points to them.
    QWidget mWindow;
    AutoRegionSettingsUIHelper mHelper;
    CAutoRegionSettings mSettings;
};

// Binary mode keeps line ends and zero bytes as given. The stream is a temporary, so the file is
// written and closed before the path is returned, and a second call with the same name replaces
// the content.
std::string sWriteFile(const STemporaryFolder& folder, const std::string& name, const std::string& bytes)
{
    std::string path = folder.mPath + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::vector<std::string> sNames(const TArray<CString>& names)
{
    std::vector<std::string> texts;
    for (const CString& name : names)
        texts.push_back(name.getCString().getBytes());
    return texts;
}

// The visibility check matters because a window that was closed but not yet deleted is still among
// the top-level widgets.
ARSUIHRegionNamingImportQueryWindow* sShownQueryWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = dynamic_cast<ARSUIHRegionNamingImportQueryWindow*>(widget);
        if ((window != nullptr) && window->isVisible())
            return window;
    }
    return nullptr;
}

// Once the query window shows: the check, the field's row chosen, then OK or Cancel clicked.
void sAnswerQueryWindow(int row, bool isOK, std::function<void(ARSUIHRegionNamingImportQueryWindow&)> check = {})
{
    // On the heap because this function returns before the import opens the window; the timer then
    // fires inside the event loop that the import runs while it waits.
    auto* timer = new QTimer();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, row, isOK, check] {
        ARSUIHRegionNamingImportQueryWindow* window = sShownQueryWindow();
        if (window == nullptr)
            return;
        // Stopped before the check and the clicks, so that events handled during them can't start
        // a second answer. One call therefore answers one window. The deletion is deferred because
        // this code runs inside the timer's own signal.
        timer->stop();
        timer->deleteLater();
        if (check)
            check(*window);
        window->getMatrix()->button(row)->click();
        QTest::mouseClick(isOK ? window->getOKButton() : window->getCancelButton(), Qt::LeftButton);
    });
    timer->start();
}

} // namespace

TEST(AutoRegionSettingsUIHelperTests, SetUpGivesTheSlidersTheirRanges)
{
    SHost host;
    host.mSettings.mMinSilenceDur = CTimeInfo(30.0F);
    host.mSettings.mPreRollDur = CTimeInfo(0.75F);
    host.setUp();
    // The upper ends in seconds: 3 for pre-roll and post-roll, 5 for the fades, 20 for the minimum
    // silence. The lower end is 0 for all five.
    struct SRow {
        const STimeSliderControls* mControls;
        double mMaximum;
    } rows[] = {{&host.outlets().mPreRoll, 3.0},
                {&host.outlets().mPostRoll, 3.0},
                {&host.outlets().mFadeIn.mDuration, 5.0},
                {&host.outlets().mFadeOut.mDuration, 5.0},
                {&host.outlets().mMinimumSilenceDuration, 20.0}};
    for (const SRow& row : rows) {
        EXPECT_EQ(row.mControls->mSlider->getMinValue(), 0.0);
        EXPECT_EQ(row.mControls->mSlider->getMaxValue(), row.mMaximum);
        EXPECT_EQ(row.mControls->mSliderMaxTextField->text(), SHost::sTime(row.mMaximum));
    }
    EXPECT_EQ(host.outlets().mThreshold.mSlider->getMaxValue(), 1.0);
    // 0.75 has an exact float value, so it can be compared for equality after the trip through the
    // slider.
    EXPECT_EQ(host.outlets().mPreRoll.mSlider->getDoubleValue(), 0.75);
    // 30 seconds of silence is more than the slider holds.
    EXPECT_EQ(host.outlets().mMinimumSilenceDuration.mSlider->getDoubleValue(), 20.0);
    EXPECT_EQ(host.outlets().mMinimumSilenceDuration.mTextField->text(), SHost::sTime(20.0));
    // The duration was made without a rate; setting up has stored the rate in the caller's own
    // settings.
    EXPECT_EQ(host.mSettings.mPreRollDur.getSampleRate(), kRate);
}

TEST(AutoRegionSettingsUIHelperTests, TypedSilenceIsBoundedByTheSlider)
{
    SHost host;
    host.setUp();
    SHost::sType(host.outlets().mMinimumSilenceDuration.mTextField, QStringLiteral("30"));
    EXPECT_EQ(host.outlets().mMinimumSilenceDuration.mSlider->getDoubleValue(), 20.0);
    EXPECT_EQ(host.outlets().mMinimumSilenceDuration.mTextField->text(), SHost::sTime(20.0));
    SHost::sType(host.outlets().mThreshold.mDBTextField, QStringLiteral("-20"));
    // -20 dB is 10^(-20/20) = 0.1 of full scale, shown as 10.0%. The conversion is in floating
    // point, hence the tolerance.
    EXPECT_NEAR(host.outlets().mThreshold.mSlider->getDoubleValue(), 0.1, 1e-6);
    EXPECT_EQ(host.outlets().mThreshold.mPercentTextField->text(), QStringLiteral("10.0%"));
}

TEST(AutoRegionSettingsUIHelperTests, EnablingFollowsTheCheckBoxesAndTheNamingRows)
{
    // Six bits give all 64 combinations: create, fade in, fade out, naming method, prefix type,
    // and the whole helper disabled. Bits 8 and 32 are inverted: a set 8 means method 0, a set 32
    // means disabled. Case 11 (1 + 2 + 8) creates regions with a fade in and names from a file, so
    // the timing, the fade-in duration and the file button are enabled, while the fade-out
    // duration and the automatic name parts are not.
    for (int bits = 0; bits < 64; bits++) {
        // A new host for each case, so no enabled state carries over from the case before.
        SHost host;
        host.mSettings.mCreateRegions = (bits & 1) != 0;
        host.mSettings.mDoFadeIn = (bits & 2) != 0;
        host.mSettings.mDoFadeOut = (bits & 4) != 0;
        host.mSettings.mRegionNamingMethod = (bits & 8) ? 0 : 1;
        host.mSettings.mPrefixType = (bits & 16) ? 1 : 0;
        bool enabled = (bits & 32) == 0;
        host.setUp();
        host.mHelper.setEnabled(enabled);
        const auto& outlets = host.outlets();
        bool C = host.mSettings.mCreateRegions, I = host.mSettings.mDoFadeIn, O = host.mSettings.mDoFadeOut;
        bool M = host.mSettings.mRegionNamingMethod == 0;
        std::string what = "case " + std::to_string(bits);
        SHost::sExpectEnabled({outlets.mCreateRegionsCheckBox}, enabled, what);
        SHost::sExpectEnabled(host.timingWidgets(), enabled && C, what);
        SHost::sExpectEnabled(SHost::sWidgets(outlets.mFadeIn), enabled && C && I, what);
        SHost::sExpectEnabled(SHost::sWidgets(outlets.mFadeOut), enabled && C && O, what);
        // The naming controls don't depend on the create check box: the expectation leaves C out.
        SHost::sExpectEnabled({outlets.mRegionNamingImportChooseFileButton, outlets.mRegionNamingImportTextField},
                              enabled && M, what);
        for (const auto* part : {&outlets.mRegionNamingAutoNamePrefix, &outlets.mRegionNamingAutoNameContent,
                                 &outlets.mRegionNamingAutoNameSuffix}) {
            std::vector<QWidget*> partWidgets{part->mTitleTextField};
            for (QAbstractButton* button : part->mMatrix->buttons())
                partWidgets.push_back(button);
            SHost::sExpectEnabled(partWidgets, enabled && !M, what);
        }
        // A part's text field needs one condition more than its buttons: row 1 of that part must
        // be chosen. Case 16 enables the prefix field; case 0 enables the prefix buttons but not
        // the field.
        SHost::sExpectEnabled({outlets.mRegionNamingAutoNamePrefix.mTextField},
                              enabled && !M && (host.mSettings.mPrefixType == 1), what);
        // Content and suffix stay at their default rows.
        SHost::sExpectEnabled({outlets.mRegionNamingAutoNameContent.mTextField},
                              enabled && !M && (host.mSettings.mContentType == 1), what);
        // The choice between the naming methods stays enabled in every case, even when the helper
        // is disabled or creating is off.
        for (QAbstractButton* button : outlets.mRegionNamingMatrix->buttons())
            EXPECT_TRUE(button->isEnabled()) << what;
    }
}

TEST(AutoRegionSettingsUIHelperTests, SwitchingCreateOffDisablesOnlyTheTiming)
{
    SHost host;
    host.mSettings.mRegionNamingMethod = 1;
    host.setUp();
    const auto& outlets = host.outlets();
    // One click switches creating off, which relies on default settings that have it on.
    outlets.mCreateRegionsCheckBox->click();
    SHost::sExpectEnabled(host.timingWidgets(), false, "off");
    EXPECT_TRUE(outlets.mCreateRegionsCheckBox->isEnabled());
    EXPECT_TRUE(outlets.mRegionNamingAutoNamePrefix.mTitleTextField->isEnabled());
    EXPECT_FALSE(outlets.mRegionNamingImportChooseFileButton->isEnabled());
    // The naming rows change what the parts enable.
    outlets.mRegionNamingMatrix->button(0)->click();
    EXPECT_TRUE(outlets.mRegionNamingImportChooseFileButton->isEnabled());
    EXPECT_FALSE(outlets.mRegionNamingAutoNamePrefix.mTitleTextField->isEnabled());
    outlets.mRegionNamingMatrix->button(1)->click();
    // Row 1 of the suffix is the one with a text of its own, so choosing it enables the field at
    // once, even with creating still off.
    outlets.mRegionNamingAutoNameSuffix.mMatrix->button(1)->click();
    EXPECT_TRUE(outlets.mRegionNamingAutoNameSuffix.mTextField->isEnabled());
}

TEST(AutoRegionSettingsUIHelperTests, UntouchedControlsCollectTheSetUpAndTheNames)
{
    SHost host;
    // These values have more digits than the controls show. Collecting must not read them back
    // from the texts: with one decimal, a threshold of 0.0123457 would show as 1.2% and come back
    // as 0.012.
    host.mSettings.mPreRollDur = CTimeInfo(0.123457F);
    host.mSettings.mThreshold = 0.0123457F;
    host.mSettings.mPrefixString = CString("Take ");
    host.mSettings.mSuffixType = 1;
    host.mSettings.mRegionNamesArray.add(CString("One")).add(CString("Two"));
    host.setUp();
    EXPECT_EQ(host.outlets().mRegionNamingImportTextField->text(), QStringLiteral("2 names"));
    CAutoRegionSettings collected;
    host.mHelper.collectUIToSettings(&collected);
    EXPECT_EQ(collected, host.mSettings);
    // The threshold and the names are also compared directly, so they count whatever the settings'
    // own comparison covers.
    EXPECT_EQ(collected.mThreshold, host.mSettings.mThreshold);
    EXPECT_EQ(sNames(collected.mRegionNamesArray), (std::vector<std::string>{"One", "Two"}));
}

TEST(AutoRegionSettingsUIHelperTests, AStoredRowTheMatrixLacksIsCollectedUnchanged)
{
    SHost host;
    // Neither 7 nor 5 has a button, so no button is checked and the group reports -1.
    host.mSettings.mRegionNamingMethod = 7;
    host.mSettings.mContentType = 5;
    host.setUp();
    EXPECT_EQ(host.outlets().mRegionNamingMatrix->checkedId(), -1);
    EXPECT_EQ(host.outlets().mRegionNamingAutoNameContent.mMatrix->checkedId(), -1);
    // Starts as a copy of the stored settings, so the test fails if collecting writes the -1 of an
    // unchecked group over them.
    CAutoRegionSettings collected = host.mSettings;
    host.mHelper.collectUIToSettings(&collected);
    EXPECT_EQ(collected.mRegionNamingMethod, 7);
    EXPECT_EQ(collected.mContentType, 5);
}

TEST(AutoRegionSettingsUIHelperTests, ReadingSplitsEveryLineAtItsTabs)
{
    STemporaryFolder folder("RegionNames");
    // Line feed, carriage return and the pair of both each end a line, and the last line needs no
    // end. Empty lines are dropped but empty fields are kept, since a field's position is what the
    // user chooses: "c", two tabs and "d" give three fields with an empty one in the middle.
    struct SCase {
        const char* mBytes;
        std::vector<std::vector<std::string>> mLines;
    } cases[] = {
            {"a\tb\nc\td\n", {{"a", "b"}, {"c", "d"}}},
            {"a\tb\rc\td\r", {{"a", "b"}, {"c", "d"}}},
            {"a\tb\r\nc\td\r\n", {{"a", "b"}, {"c", "d"}}},
            {"a\tb\n\n\r\n\nc\t\td", {{"a", "b"}, {"c", "", "d"}}},
            {"only\n\tsecond\n", {{"only"}, {"", "second"}}},
            {"", {}},
    };
    for (const SCase& entry : cases) {
        std::string path = sWriteFile(folder, "names.txt", entry.mBytes);
        TNArray<CString> lines;
        ASSERT_TRUE(AutoRegionSettingsUIHelper::sReadLines(path, lines)) << entry.mBytes;
        std::vector<std::vector<std::string>> fields;
        for (const TArray<CString>& line : AutoRegionSettingsUIHelper::sGetItems(lines, 20))
            fields.push_back(sNames(line));
        EXPECT_EQ(fields, entry.mLines) << entry.mBytes;
    }
    TNArray<CString> lines;
    // Put in to show that a failed read empties the array instead of leaving old lines in it.
    lines.add(CString("left over"));
    EXPECT_FALSE(AutoRegionSettingsUIHelper::sReadLines(folder.mPath + "/missing.txt", lines));
    EXPECT_TRUE(lines.isEmpty());
    // A folder exists but has no lines to read, so it fails just as a missing file does.
    EXPECT_FALSE(AutoRegionSettingsUIHelper::sReadLines(folder.mPath, lines));
    EXPECT_TRUE(lines.isEmpty());
    // Only the first lines are split.
    std::string path = sWriteFile(folder, "names.txt", "a\nb\nc\n");
    ASSERT_TRUE(AutoRegionSettingsUIHelper::sReadLines(path, lines));
    EXPECT_EQ(AutoRegionSettingsUIHelper::sGetItems(lines, 2).getCount(), 2U);
}

TEST(AutoRegionSettingsUIHelperTests, NamesComeFromEveryLineThatHasTheField)
{
    STemporaryFolder folder("RegionNames");
    std::string path = sWriteFile(folder, "names.txt", "1\tKick\nlonely\n3\t\n4\tSnare\textra\n\n5\tHat\n\t\t\tlast\n");
    // Holds whole lines, not split ones: sGetNamesAtField splits them itself.
    TNArray<CString> items;
    ASSERT_TRUE(AutoRegionSettingsUIHelper::sReadLines(path, items));
    // "lonely" has no field 1, and the fields 1 of the "3" line and the last line are empty, so
    // three names remain. A skipped line leaves no gap, so a name's index is not its line number.
    EXPECT_EQ(sNames(AutoRegionSettingsUIHelper::sGetNamesAtField(items, 1)),
              (std::vector<std::string>{"Kick", "Snare", "Hat"}));
    EXPECT_EQ(sNames(AutoRegionSettingsUIHelper::sGetNamesAtField(items, 0)),
              (std::vector<std::string>{"1", "lonely", "3", "4", "5"}));
    EXPECT_EQ(sNames(AutoRegionSettingsUIHelper::sGetNamesAtField(items, 2)), (std::vector<std::string>{"extra"}));
    EXPECT_EQ(sNames(AutoRegionSettingsUIHelper::sGetNamesAtField(items, 3)), (std::vector<std::string>{"last"}));
    // A field that no line has gives an empty array, not a failure.
    EXPECT_TRUE(AutoRegionSettingsUIHelper::sGetNamesAtField(items, 19).isEmpty());
}

TEST(AutoRegionSettingsUIHelperTests, TheQueryWindowShowsTheFirstTwentyLinesAsColumns)
{
    // Declared first, so it is in place before the window is built and goes only after the window
    // is gone.
    SInstalledColorRegistry colors;
    TNArray<TArray<CString>> items;
    for (int line = 0; line < 30; line++) {
        TNArray<CString> fields;
        fields.add(CString(static_cast<UInt32>(line))).add(CString("name"));
        items.add(fields);
    }
    ARSUIHRegionNamingImportQueryWindow window;
    window.setupWithItemsArray(items);
    // The table is turned on its side: a line of the file is a column and a field is a row. The 30
    // lines are cut to 20 columns, and there are 20 rows although these lines have two fields.
    EXPECT_EQ(window.numberOfRowsInTableView(), 20);
    QAbstractItemModel* model = window.getTableView()->model();
    EXPECT_EQ(model->rowCount(), 20);
    ASSERT_EQ(model->columnCount(), 20);
    for (int column = 0; column < 20; column++)
        EXPECT_EQ(window.getTableView()->columnWidth(column), 155) << column;
    // Column 7 is the line "7", "name": row 0 has its number, row 1 its name, and row 2 is empty
    // because the line has no third field.
    EXPECT_EQ(model->data(model->index(0, 7)).toString(), QStringLiteral("7"));
    EXPECT_EQ(model->data(model->index(1, 7)).toString(), QStringLiteral("name"));
    EXPECT_EQ(model->data(model->index(2, 7)).toString(), QString());
    // Column 25 is beyond the 20 shown and gives an empty text.
    EXPECT_EQ(window.tableViewObjectValue(25, 0), QString());
    // One button for each field row, with the first one chosen to begin with.
    EXPECT_EQ(window.getMatrix()->buttons().size(), 20);
    EXPECT_EQ(window.getMatrix()->checkedId(), 0);
    // A shorter file leaves no columns of the longer one.
    TNArray<TArray<CString>> two;
    two.add(TNArray<CString>(CString("a"))).add(TNArray<CString>(CString("b")));
    // The model pointer from above is used again afterwards, so a second setup must refill the
    // same model.
    window.setupWithItemsArray(two);
    EXPECT_EQ(model->columnCount(), 2);
}

TEST(AutoRegionSettingsUIHelperTests, ImportingTakesTheChosenFieldFromAllLines)
{
    SInstalledColorRegistry colors;
    STemporaryFolder folder("RegionNames");
    std::string bytes;
    // Thirty lines are more than the query window shows, which tells apart the lines shown and the
    // lines imported.
    for (int line = 0; line < 30; line++)
        bytes += std::to_string(line) + "\tName " + std::to_string(line) + "\r\n";
    std::string path = sWriteFile(folder, "names.txt", bytes);
    SHost host;
    host.setUp();
    // The check writes to this through a reference while the import runs, so it must outlive that
    // call.
    int columns = 0;
    sAnswerQueryWindow(1, true, [&columns](ARSUIHRegionNamingImportQueryWindow& window) {
        columns = window.getTableView()->model()->columnCount();
    });
    host.mHelper.importNamesFromFile(path);
    EXPECT_EQ(columns, 20);
    ASSERT_EQ(host.mHelper.getRegionNamesArray().getCount(), 30U);
    // Index 29 is a line the window did not show. Its name also ends without the carriage return
    // of its line end.
    EXPECT_EQ(sNames(host.mHelper.getRegionNamesArray())[29], "Name 29");
    EXPECT_EQ(host.outlets().mRegionNamingImportTextField->text(), QStringLiteral("30 names"));
    CAutoRegionSettings collected;
    host.mHelper.collectUIToSettings(&collected);
    EXPECT_EQ(collected.mRegionNamesArray.getCount(), 30U);
    // Imported names stay in the helper until they are collected; the settings it was set up with
    // don't change.
    EXPECT_EQ(host.mSettings.mRegionNamesArray.getCount(), 0U);
}

TEST(AutoRegionSettingsUIHelperTests, CancelAnUnreadableFileOrAFolderChangesNothing)
{
    SInstalledColorRegistry colors;
    STemporaryFolder folder("RegionNames");
    std::string path = sWriteFile(folder, "names.txt", "1\tNew\n");
    SHost host;
    host.mSettings.mRegionNamesArray.add(CString("Old"));
    host.setUp();
    // Row 1 is chosen before Cancel is clicked, so a valid choice is there to be discarded.
    sAnswerQueryWindow(1, false);
    host.mHelper.importNamesFromFile(path);
    // No answer is waiting for these two imports, so they must return without opening the query
    // window.
    host.mHelper.importNamesFromFile(folder.mPath + "/missing.txt");
    host.mHelper.importNamesFromFile(folder.mPath);
    EXPECT_EQ(sNames(host.mHelper.getRegionNamesArray()), (std::vector<std::string>{"Old"}));
    EXPECT_EQ(sShownQueryWindow(), nullptr);
}

TEST(AutoRegionSettingsUIHelperTests, ChooseFileAsksForOneFileThenImports)
{
    SInstalledColorRegistry colors;
    SScriptedFilePanels panels;
    STemporaryFolder folder("RegionNames");
    std::string path = sWriteFile(folder, "names.txt", "a\tFirst\nb\tSecond\n");
    SHost host;
    // Method 0 enables the file button; a click on a disabled button would do nothing and no panel
    // would be asked for.
    host.mSettings.mRegionNamingMethod = 0;
    host.setUp();
    panels.scriptCancel();
    host.outlets().mRegionNamingImportChooseFileButton->click();
    // The panel answers from the event loop, after the click has returned, so the loop has to run
    // before anything is checked.
    ASSERT_TRUE(sRunLoopUntil([&panels] { return panels.mScript.mPending == 0; }));
    ASSERT_EQ(panels.mRequests.size(), 1U);
    EXPECT_EQ(panels.mRequests[0].mMessage, "Choose a tab-separated text file that holds the region names.");
    EXPECT_EQ(panels.mRequests[0].mPrompt, "Choose");
    EXPECT_FALSE(panels.mRequests[0].mCanChooseFolders);
    EXPECT_FALSE(panels.mRequests[0].mAllowsMultipleSelection);
    EXPECT_EQ(host.mHelper.getRegionNamesArray().getCount(), 0U);

    panels.scriptOK(path);
    // Both answers are prepared before the click: the panel's file first, then the query window
    // that opens for it.
    sAnswerQueryWindow(1, true);
    host.outlets().mRegionNamingImportChooseFileButton->click();
    ASSERT_TRUE(sRunLoopUntil([&host] { return host.mHelper.getRegionNamesArray().getCount() == 2; }));
    EXPECT_EQ(sNames(host.mHelper.getRegionNamesArray()), (std::vector<std::string>{"First", "Second"}));
}

TEST(AutoRegionSettingsUIHelperTests, RandomNamesFilesNeverBreakTheImport)
{
    SInstalledColorRegistry colors;
    STemporaryFolder folder("RegionNames");
    // A fixed seed makes the same files in each run, so a failure can be repeated.
    std::mt19937 random(68);
    // The first file has its length given because it holds zero bytes, which would end a plain C
    // string. The second is one line of 100001 fields, all empty but the last, so fields 0 to 19
    // give no names.
    std::vector<std::string> files{std::string("\xff\xfe\tname\x80\n\0\t\0\n", 12), std::string(100000, '\t') + "end",
                                   "\t\t\t\r\r\n\n"};
    std::string wide;
    for (int field = 0; field < 100000; field++)
        wide += "f" + std::to_string(field) + "\t";
    files.push_back(wide);
    const char alphabet[] = {'\t', '\n', '\r', '\0', 'a', 'Z', '\x80', '\xc3', '\xa9', '\xff', ' ', '.', '/'};
    for (int round = 0; round < 200; round++) {
        // Lengths run from 0 to 599, so an empty file can occur and must still read successfully.
        std::string bytes(random() % 600, ' ');
        // About a third of the bytes can have any value. The rest come from the alphabet, which is
        // heavy in separators, zero bytes and pieces of UTF-8 sequences, so that many short lines
        // and broken characters arise.
        for (char& byte : bytes)
            byte = (random() % 3 == 0) ? static_cast<char>(random()) : alphabet[random() % sizeof(alphabet)];
        files.push_back(bytes);
    }
    // One window takes all the files in turn, so wide and narrow, long and empty contents follow
    // each other in it.
    ARSUIHRegionNamingImportQueryWindow window;
    for (const std::string& bytes : files) {
        std::string path = sWriteFile(folder, "fuzz.txt", bytes);
        TNArray<CString> lines;
        ASSERT_TRUE(AutoRegionSettingsUIHelper::sReadLines(path, lines));
        TNArray<TArray<CString>> items = AutoRegionSettingsUIHelper::sGetItems(lines, 20);
        for (UInt32 field = 0; field < 20; field++) {
            TNArray<CString> names = AutoRegionSettingsUIHelper::sGetNamesAtField(lines, field);
            UInt32 expected = 0;
            // Counts the lines whose field exists and is not empty. All lines are split here, not
            // just the 20 for the window, because names are taken from the whole file.
            for (const TArray<CString>& line : AutoRegionSettingsUIHelper::sGetItems(lines, lines.getCount()))
                expected += ((line.getCount() > field) && !line[field].isEmpty()) ? 1 : 0;
            EXPECT_EQ(names.getCount(), expected) << field;
            for (const CString& name : names)
                EXPECT_FALSE(name.isEmpty());
        }
        window.setupWithItemsArray(items);
        // Asks for each cell the window offers; the texts are not compared, the calls only have to
        // return.
        for (int column = 0; column < window.numberOfColumns(); column++)
            for (int row = 0; row < window.numberOfRowsInTableView(); row++)
                window.tableViewObjectValue(column, row);
    }
}
