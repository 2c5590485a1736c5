// The export's save panel and alerts and the export-regions sheet and folder chooser, through the program's
// interface on a window with its sheet host: what each panel assigns and answers, which texts each alert shows
// and what its buttons answer, and what the regions sheet edits, writes and leaves; then the export of regions
// from an editor window, its conflicts reported by these alerts.

#include "Audio Edit/AudioEditActionExportRegionsWindow.h"
#include "Audio Edit/AudioEditActionFileFormatWindow.h"
#include "Audio Edit/AudioEditActionUIWindowController.h"
#include "Audio Edit/installAudioEditActionUI.h"
#include "SAudioEditWindowFixture.h"
#include "SHeardAnswers.h"

#include "CArray.h"
#include "CAudioDisplaySettings.h"
#include "CAudioEditActionUI.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CMediaFileMetadata.h"
#include "CMediaStartUp.h"
#include "CURLCFImplementation.h"
#include "ProgramRunner.h"
#include "QFTableView.h"
#include "SScriptedPanels.h"
#include "SUIFixtures.h"
#include "StringsTable.h"
#include "WindowSheets.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// Drives the export dialogs in two ways and compares what they show and answer with the shipped
// texts. The first fixture calls the static show functions itself, passing a callback with mHeard
// as its context, so a test sees the raw answer: 0 for OK and 1 for Cancel on panels and the
// regions sheet. The second runs an export through an editor session and looks at the alerts and
// the files on disk. Answers arrive through the event loop, so a test scripts the reply before it
// opens a panel or alert and settles before it checks the result. Both fixtures replace the one
// global interface and must set it again on teardown.
const char* const kExportTable = "AudioEditActionExportUI";
const char* const kRegionsTable = "AudioEditActionExportRegionsUI";

// Copies the bytes out, so the result stays valid after the CString is gone.
std::string sText(const CString& text)
{
    return std::string(text.getCString().getBytes());
}

std::string sShipped(const char* table, const std::string& key)
{
    return sText(StringsTable::getLocalizedString(CString(table), CString(key.c_str())));
}

// Replaces each occurrence and resumes the search behind the inserted value, so a value that
// itself contains the placeholder is not expanded again. The placeholder must not be empty, or the
// loop would never end. "<FILENAME>" does not match inside "<FILENAMES>", because the closing
// bracket belongs to it.
std::string sReplaced(std::string text, const std::string& placeholder, const std::string& value)
{
    for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
    return text;
}

// Joins the parent folder's path and the name, so a test can compare a CFileX with a plain path
// byte for byte.
std::string sPath(const CFileX& file)
{
    return sText(file.getParentFolder().getPath()) + "/" + sText(file.getName());
}

// The path goes in twice, as a URL made from text and as the raw string. The false marks a file;
// sFolderAt passes true in the same place.
CFileX sFileAt(const std::string& path)
{
    return CFileX(CURLCFImplementation(CString(path.c_str()), false, 0), path);
}

CFolderX sFolderAt(const std::string& path)
{
    return CFolderX(CURLCFImplementation(CString(path.c_str()), true, 0));
}

// Returns a bare pointer that the caller has to hand on: the tests give each region to addRegion
// and never delete it.
CRegion* sRegion(const char* name, bool included)
{
    auto* region = new CRegion();
    region->mName = CString(name);
    region->mIncludeInExport = included;
    return region;
}

// Gives each test a shown window with a sheet host and one mInfo that ties the two together. Each
// show call gets &mInfo, and that is how a panel or sheet finds its window.
class AudioEditActionExportSheetsTests : public testing::Test {
protected:
    AudioEditActionExportSheetsTests()
    {
        CMediaStartUp::run();
        installAudioEditActionUI();
        // The window must exist and be shown before the host is set up on it, as the sheets attach
        // to this window.
        mWindow = std::make_unique<QFWindow>(nullptr, Qt::Window);
        mWindow->show();
        mHost = &AudioEditActionUIWindowController::setupWithAudioEditActionUIInfo(mInfo, *mWindow);
    }
    ~AudioEditActionExportSheetsTests() override
    {
        // The host is released and the global interface cleared while the window still lives. The
        // last turn of the event loop runs what is still queued before the members, among them
        // mHeard and the scripts, are destroyed.
        releaseAudioEditActionUI(mInfo);
        CAudioEditActionUI::setInterface(nullptr);
        mWindow.reset();
        QTest::qWait(0);
    }

    // Until every scripted answer went out and what it started ran.
    void settle()
    {
        // Stops after 100 passes without reporting a failure, so an answer that never comes shows
        // up in the test's own check of mHeard instead of hanging the run.
        for (int pass = 0; (pass < 100) && ((mAlerts.mScript.mPending > 0) || (mPanels.mScript.mPending > 0)); pass++)
            QTest::qWait(0);
        // One more turn, because the count of pending answers can reach zero before the work that
        // the last answer set off has run.
        QTest::qWait(0);
    }

    // The regions sheet over the fixture's markup, as the export-regions action asks for it.
    AudioEditActionExportRegionsWindow& showRegions()
    {
        // The null is the place for the output folder, which only the folder chooser needs; that
        // call fills it and leaves the markup null instead.
        CAudioEditActionExportRegionsUI::showRegionsSheet(&mInfo,
                {&mSettings, SHeard::sAnswer, nullptr, &mMarkup, &mHeard});
        QTest::qWait(0);
        auto* sheet = dynamic_cast<AudioEditActionExportRegionsWindow*>(mHost->getRequestSheetWindow());
        // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function that
        // returns void.
        EXPECT_NE(sheet, nullptr);
        EXPECT_EQ(WindowSheets::getSheet(mWindow.get()), sheet);
        return *sheet;
    }
    // Finds the column by its identifier, so the tests do not depend on the order in which the
    // table lays out its columns.
    static QModelIndex cell(const AudioEditActionExportRegionsWindow& sheet, const char* column, int row)
    {
        QFTableView& table = *sheet.getTableView();
        return sheet.getModel()->index(row, table.getTableColumns().getIndexOfColumn(column));
    }
    // Edits through the model's setData with the check state role, the way a Qt item view commits
    // a click on a check box. A refused edit fails the test.
    static void check(AudioEditActionExportRegionsWindow& sheet, int row, bool on)
    {
        EXPECT_TRUE(sheet.getModel()->setData(cell(sheet, AudioEditActionExportRegionsWindow::kIncludeInExportColumn,
                                                   row), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
    }
    // The name is decoded from UTF-8, so bytes that are not valid UTF-8 would reach the model as
    // replacement characters. The model must accept the edit even when the text is the same as
    // before.
    static void rename(AudioEditActionExportRegionsWindow& sheet, int row, const char* name)
    {
        EXPECT_TRUE(sheet.getModel()->setData(cell(sheet, AudioEditActionExportRegionsWindow::kNameColumn, row),
                                              QString::fromUtf8(name), Qt::EditRole));
    }
    // Reads the sheet's own state, which can differ from the region's mIncludeInExport until OK
    // writes it back.
    static bool isChecked(const AudioEditActionExportRegionsWindow& sheet, int row)
    {
        return sheet.getModel()->data(cell(sheet, AudioEditActionExportRegionsWindow::kIncludeInExportColumn, row),
                                      Qt::CheckStateRole) == Qt::Checked;
    }
    // The extra turn of the event loop lets the sheet close and deliver its answer to mHeard
    // before the caller goes on.
    void end(QPushButton& button)
    {
        button.click();
        QTest::qWait(0);
    }

    // Declared first, so it is built before the window and destroyed after all the other members.
    SInstalledColorRegistry mColors;
    std::unique_ptr<QFWindow> mWindow;
    SAudioEditActionUIInfo mInfo{};
    // Not owned here; set by the constructor and not to be used once mInfo has been released.
    AudioEditActionUIWindowController* mHost = nullptr;
    CAudioDisplaySettings mSettings;
    CMediaFileMetadata mMarkup;
    SScriptedAlerts mAlerts;
    SScriptedFilePanels mPanels;
    // Collects the answers in the order they come. It is not cleared between panels unless a test
    // does so itself.
    SHeard mHeard;
};

} // namespace

TEST_F(AudioEditActionExportSheetsTests, SavePanelAssignsTheChosenFileOnlyOnOK)
{
    CString proposed("untitled");
    CFileX file = sFileAt("/tmp/kept.wav");
    mPanels.scriptCancel();
    CAudioEditActionExportUI::showSavePanel(&mInfo, {SHeard::sAnswer, &file, &proposed, &mHeard});
    // The caller's file is registered as soon as the panel is asked for, before any answer, so it
    // has to outlive the panel.
    EXPECT_EQ(mInfo.mOutputFile, &file);
    settle();
    ASSERT_EQ(mPanels.mRequests.size(), 1U);
    EXPECT_EQ(mPanels.mRequests[0].mNameFieldValue, "untitled");
    EXPECT_TRUE(mPanels.mRequests[0].mCanCreateFolders);
    EXPECT_EQ(mHeard.mAnswers, std::vector<UInt32>{1});
    EXPECT_EQ(sPath(file), "/tmp/kept.wav");

    // Names are taken as chosen, accents and newlines too; a path that is no UTF-8 cannot name the place chosen
    // and is answered as cancelled, the file untouched.
    const std::pair<const char*, bool> chosen[] = {{"/tmp/out folder/\xc3\xa9t\xc3\xa9.wav", true},
                                                   {"/tmp/two\nlines.wav", true},
                                                   {"/tmp/\xff\xfe.wav", false}};
    // The file carries over from pass to pass. After the second pass it is "/tmp/two\nlines.wav",
    // and the third, whose bytes are refused, must answer 1 and leave exactly that path.
    for (const auto& [path, isTaken] : chosen) {
        SCOPED_TRACE(path);
        CFileX before = file;
        mHeard.mAnswers.clear();
        mPanels.scriptOK(path);
        CAudioEditActionExportUI::showSavePanel(&mInfo, {SHeard::sAnswer, &file, &proposed, &mHeard});
        settle();
        EXPECT_EQ(mHeard.mAnswers, std::vector<UInt32>{isTaken ? 0U : 1U});
        EXPECT_EQ(sPath(file), isTaken ? std::string(path) : sPath(before));
    }
}

TEST_F(AudioEditActionExportSheetsTests, FolderChooserAsksForOneFolderAndAssignsItOnlyOnOK)
{
    CFolderX folder = sFolderAt("/tmp");
    // Both replies are queued up front and used in order: the first pass is cancelled, answers 1
    // and keeps "/tmp"; the second answers 0 and assigns "/tmp/regions".
    mPanels.scriptCancel();
    mPanels.scriptOK("/tmp/regions");
    for (UInt32 expected : {1U, 0U}) {
        CAudioEditActionExportRegionsUI::showChooseFolderPanel(&mInfo,
                {&mSettings, SHeard::sAnswer, &folder, nullptr, &mHeard});
        EXPECT_EQ(mInfo.mOutputFolder, &folder);
        settle();
        // Answers pile up over both passes, so only the last one belongs to this pass.
        EXPECT_EQ(mHeard.mAnswers.back(), expected);
        EXPECT_EQ(sText(folder.getPath()), (expected == 0) ? "/tmp/regions" : "/tmp");
    }
    ASSERT_EQ(mPanels.mRequests.size(), 2U);
    const SFilePanelRequest& request = mPanels.mRequests[0];
    EXPECT_TRUE(request.mCanChooseFolders);
    EXPECT_FALSE(request.mCanChooseFiles);
    EXPECT_FALSE(request.mAllowsMultipleSelection);
    EXPECT_TRUE(request.mCanCreateFolders);
    EXPECT_EQ(request.mPrompt, sShipped(kRegionsTable, "chooseFolderPrompt"));
}

TEST_F(AudioEditActionExportSheetsTests, EachAlertShowsItsTextsAndAnswersByButton)
{
    CString oneName("take.wav");
    CString names("a.wav, b.wav");
    struct SCase {
        const char* mKey;
        const char* mPlaceholder;
        std::string mValue;
        std::function<void(SAudioEditActionUIInfo*, const SAudioEditActionExportUIInfo&)> mShow;
        // Buttons 0 to 2 (responses 1000 to 1002); 0 for none. An alert without answers has one button.
        UInt32 mAnswers[3];
    };
    using E = CAudioEditActionExportUI;
    // The first four alerts only inform: their functions take no callback, so the lambdas drop the
    // export info and all answers are 0. The other four are passed directly, as they already have
    // the signature of mShow.
    const SCase cases[] = {
            {"noExtensionSetDefined", "<CHANNELS>", "6",
             [](SAudioEditActionUIInfo* info, const auto&) { E::showNoExtensionSetDefinedAlert(info, 6); }, {0, 0, 0}},
            {"overwritingSourceFile", "<FILENAME>", "take.wav",
             [&](SAudioEditActionUIInfo* info, const auto&) { E::showOverwritingSourceFileAlert(info, oneName); },
             {0, 0, 0}},
            {"overwritingSourceFiles", "<FILENAMES>", "a.wav, b.wav",
             [&](SAudioEditActionUIInfo* info, const auto&) { E::showOverwritingSourceFilesAlert(info, names); },
             {0, 0, 0}},
            {"cantDeleteFile", "<FILENAME>", "take.wav",
             [&](SAudioEditActionUIInfo* info, const auto&) { E::showCantDeleteFileAlert(info, oneName); },
             {0, 0, 0}},
            {"fileIsLocked", "<FILENAME>", "take.wav", E::showFileIsLockedAlert, {1, 2, 0}},
            {"filesAreLocked", "<FILENAMES>", "a.wav, b.wav", E::showFilesAreLockedAlert, {1, 2, 0}},
            {"fileAlreadyExists", "<FILENAME>", "take.wav", E::showFileAlreadyExistsAlert, {1, 2, 0}},
            {"filesAlreadyExist", "<FILENAMES>", "a.wav, b.wav", E::showFilesAlreadyExistAlert, {1, 2, 0}},
    };
    // Runs 8 alerts with 3 buttons each, 24 in all. Buttons an alert does not have are scripted
    // too: for "fileIsLocked", button 0 answers 1, button 1 answers 2, and button 2 must answer
    // nothing.
    for (const SCase& test : cases)
        for (int button = 0; button < 3; button++) {
            SCOPED_TRACE(testing::Message() << test.mKey << " button " << button);
            mHeard.mAnswers.clear();
            mAlerts.mRequests.clear();
            mAlerts.script(button);
            // The alert gets a pointer to this text, so it stays in scope until settle has
            // delivered the answer.
            CString value(test.mValue.c_str());
            test.mShow(&mInfo, {SHeard::sAnswer, nullptr, &value, &mHeard});
            // The request is recorded at once, while the answer follows later, so the texts can be
            // checked before settle.
            ASSERT_EQ(mAlerts.mRequests.size(), 1U);
            const SAlertRequest& alert = mAlerts.mRequests[0];
            EXPECT_EQ(alert.mStyle, SAlertRequest::kStyleInformational);
            std::string key(test.mKey);
            std::string message = sShipped(kExportTable, key + "MessageText");
            std::string info = sShipped(kExportTable, key + "InfoText");
            // Makes the next two checks count: if the shipped text had lost its placeholder,
            // sReplaced would change nothing and they would pass without any name being shown.
            EXPECT_NE((message + info).find(test.mPlaceholder), std::string::npos);
            EXPECT_EQ(sText(alert.mMessageText), sReplaced(message, test.mPlaceholder, test.mValue));
            EXPECT_EQ(sText(alert.mInformativeText), sReplaced(info, test.mPlaceholder, test.mValue));
            EXPECT_EQ(alert.mButtonTitles.size(), (test.mAnswers[0] == 0) ? 1U : 2U);
            EXPECT_FALSE(alert.mSuppressionButtonTitle.hasValue());
            settle();
            std::vector<UInt32> expected;
            if (test.mAnswers[button] != 0)
                expected.push_back(test.mAnswers[button]);
            // An alert that only informs must leave mHeard empty, whichever button was scripted.
            EXPECT_EQ(mHeard.mAnswers, expected);
        }
}

TEST_F(AudioEditActionExportSheetsTests, NoRegionsShowAnEmptyTableAndNoOK)
{
    AudioEditActionExportRegionsWindow& sheet = showRegions();
    EXPECT_EQ(sheet.getModel()->rowCount(), 0);
    // With no rows no box can be checked, so Cancel is the only way out and answers 1.
    EXPECT_FALSE(sheet.getOKButton()->isEnabled());
    EXPECT_FALSE(sheet.getRemoveButton()->isVisible());
    end(*sheet.getCancelButton());
    EXPECT_EQ(mHeard.mAnswers, std::vector<UInt32>{1});
}

TEST_F(AudioEditActionExportSheetsTests, OKNeedsOneCheckedBox)
{
    mMarkup.addRegion(sRegion("one", true));
    mMarkup.addRegion(sRegion("two", false));
    AudioEditActionExportRegionsWindow& sheet = showRegions();
    EXPECT_TRUE(isChecked(sheet, 0));
    EXPECT_FALSE(isChecked(sheet, 1));
    EXPECT_TRUE(sheet.getOKButton()->isEnabled());
    // The boxes go from on/off to off/off to off/on, and the OK button must follow each edit at
    // once: enabled, disabled, enabled.
    check(sheet, 0, false);
    EXPECT_FALSE(sheet.getOKButton()->isEnabled());
    check(sheet, 1, true);
    EXPECT_TRUE(sheet.getOKButton()->isEnabled());
    end(*sheet.getCancelButton());
}

TEST_F(AudioEditActionExportSheetsTests, CancelLeavesTheRegionsAndOKWritesThemInOrder)
{
    mMarkup.addRegion(sRegion("one", true));
    mMarkup.addRegion(sRegion("two", false));
    // A name no longer what was stored, once read into a text.
    mMarkup.addRegion(sRegion("\xc3(", true));
    // Taken from the markup itself, as the reference for the byte comparison at the end. In
    // "\xc3(" the first byte opens a two-byte sequence that the bracket does not continue, so a
    // round trip through QString could not give the same bytes back.
    CString stored = mMarkup.getRegions()[2]->mName;
    // Refers to the live regions, so the checks below see what the sheet wrote without fetching
    // them again.
    const TPtrArray<CRegion*>& regions = mMarkup.getRegions();

    AudioEditActionExportRegionsWindow& cancelled = showRegions();
    rename(cancelled, 0, "renamed");
    check(cancelled, 1, true);
    EXPECT_EQ(cancelled.getModel()->data(cell(cancelled, AudioEditActionExportRegionsWindow::kNameColumn, 0),
                                         Qt::DisplayRole), QStringLiteral("renamed"));
    end(*cancelled.getCancelButton());
    EXPECT_EQ(sText(regions[0]->mName), "one");
    EXPECT_FALSE(regions[1]->mIncludeInExport);

    // The second sheet must start from the markup and not from the cancelled edits: region 0 is
    // still called "one" at the end.
    AudioEditActionExportRegionsWindow& confirmed = showRegions();
    rename(confirmed, 1, "../x");
    check(confirmed, 0, false);
    check(confirmed, 1, true);
    // The unchanged text of the damaged name is no edit.
    rename(confirmed, 2, confirmed.getModel()->data(cell(confirmed, AudioEditActionExportRegionsWindow::kNameColumn,
                                                         2), Qt::EditRole).toString().toUtf8().constData());
    end(*confirmed.getOKButton());
    // One answer per sheet, as mHeard is not cleared in between: 1 from the cancelled one, then 0
    // from the confirmed one.
    EXPECT_EQ(mHeard.mAnswers, (std::vector<UInt32>{1, 0}));
    EXPECT_EQ(sText(regions[0]->mName), "one");
    // The sheet stores the name as typed, slash included; it is made fit for a file name only
    // during the export.
    EXPECT_EQ(sText(regions[1]->mName), "../x");
    EXPECT_EQ(regions[2]->mName, stored);
    EXPECT_FALSE(regions[0]->mIncludeInExport);
    EXPECT_TRUE(regions[1]->mIncludeInExport);
    EXPECT_TRUE(regions[2]->mIncludeInExport);
}

TEST_F(AudioEditActionExportSheetsTests, TenThousandRegionsOpenWithoutAWidgetPerRow)
{
    constexpr int kCount = 10000;
    // Even indexes are included, so of the last two rows 9998 is checked and 9999 is not.
    for (int index = 0; index < kCount; index++)
        mMarkup.addRegion(sRegion("r", (index % 2) == 0));
    AudioEditActionExportRegionsWindow& sheet = showRegions();
    EXPECT_EQ(sheet.getModel()->rowCount(), kCount);
    EXPECT_TRUE(isChecked(sheet, kCount - 2));
    EXPECT_FALSE(isChecked(sheet, kCount - 1));
    // findChildren searches all descendants, so one editor or check box made for a row anywhere in
    // the sheet would fail this.
    EXPECT_TRUE(sheet.findChildren<QCheckBox*>().isEmpty());
    EXPECT_TRUE(sheet.findChildren<QLineEdit*>().isEmpty());
    end(*sheet.getCancelButton());
}

TEST_F(AudioEditActionExportSheetsTests, BothTablesShipEveryKeyAsked)
{
    std::vector<std::string> exportKeys;
    // Eight alerts with three parts each give 24 keys, built the same way as the alert test builds
    // its own.
    for (const char* key : {"noExtensionSetDefined", "overwritingSourceFile", "overwritingSourceFiles",
                            "cantDeleteFile", "fileIsLocked", "filesAreLocked", "fileAlreadyExists",
                            "filesAlreadyExist"})
        for (const char* part : {"MessageText", "InfoText", "ButtonTitles"})
            exportKeys.push_back(std::string(key) + part);
    const struct {
        const char* mTable;
        std::vector<std::string> mKeys;
    } tables[] = {
            {kExportTable, exportKeys},
            {kRegionsTable, {"windowTitle", "includeInExportColumnTitle", "nameColumnTitle", "cancelButtonTitle",
                             "okButtonTitle", "chooseFolderPrompt"}},
    };
    for (const auto& table : tables)
        for (const std::string& key : table.mKeys)
            EXPECT_TRUE(StringsTable::get(table.mTable).hasKey(key)) << table.mTable << " " << key;
    // A sheet is built before the list of missing keys is read, so that keys it asks for during
    // construction can show up there. The list may also name other tables; the prefix picks out
    // both export tables.
    AudioEditActionExportRegionsWindow sheet(mWindow.get());
    for (const std::string& missing : StringsTable::getMissingShippedKeys())
        EXPECT_EQ(missing.find("AudioEditActionExport"), std::string::npos) << missing;
}

namespace {

// Reads in binary to keep every byte. A file that cannot be opened gives an empty string, the same
// as an empty file.
std::string sBytes(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// An editor over a new mono "take.wav" in the fixture's folder, with the program's interface; the user answers the
// regions sheet and the format sheet with OK and the folder chooser with the folder given.
class AudioEditActionExportRegionsEditorTests : public AudioEditWindowFixture::SAudioEditWindowTest {
protected:
    // Puts the base fixture's mUI in place of the interface that openTake installed, before the
    // base class is torn down.
    ~AudioEditActionExportRegionsEditorTests() override { CAudioEditActionUI::setInterface(&mUI); }

    AudioEditWindowController* openTake()
    {
        // Half a second at 48000 Hz makes 24000 frames, enough for the regions that addRegion
        // sets.
        EXPECT_EQ(sRunProgram({"sox", "-n", "-r", "48000", "-b", "16", "-c", "1", path("take.wav"), "synth", "0.5",
                               "sine", "440"}), 0);
        AudioEditWindowController* controller = openFile(path("take.wav"), false);
        // Installed only after the file is open, so opening still runs with the interface that was
        // set before.
        installAudioEditActionUI();
        return controller;
    }
    void addRegion(const char* name)
    {
        CRegion* region = sRegion(name, true);
        // The regions all cover the same 4800 samples from the start, a tenth of a second of the
        // take; only their names matter here.
        region->mStartTime = samples(0);
        region->mDuration = samples(4800);
        session().getMediaFileMetadata()->addRegion(region);
    }
    // Walks through the dialogs in the order the export shows them: regions sheet, folder chooser,
    // format sheet. The chooser's reply is scripted first, because it is asked for as soon as the
    // regions sheet is confirmed. A failed ASSERT leaves only this helper, and the calling test
    // goes on to its own checks.
    void exportRegionsInto(const std::string& folder)
    {
        mPanels.scriptOK(folder);
        session().startExportRegions();
        QWidget* window = &mController->getWindow();
        ASSERT_TRUE(mStage.pumpUntil([window] {
            return dynamic_cast<AudioEditActionExportRegionsWindow*>(WindowSheets::getSheet(window)) != nullptr;
        }, 2000));
        // The static_cast relies on the wait above, which has just proved the sheet's type with a
        // dynamic_cast.
        static_cast<AudioEditActionExportRegionsWindow*>(WindowSheets::getSheet(window))->getOKButton()->click();
        AudioEditActionUIWindowController* host = AudioEditActionUIWindowController::getFromAudioEditActionUIInfo(
                &mController->getAudioEditActionUIInfo());
        ASSERT_NE(host, nullptr);
        // The format sheet comes up only after the regions sheet has closed and the chooser has
        // answered, so it has to be waited for before sheetOK can confirm it.
        ASSERT_TRUE(mStage.pumpUntil([window, host] {
            return WindowSheets::getSheet(window) == host->getAudioEditActionFileFormatWindow();
        }, 2000));
        host->sheetOK();
        ASSERT_TRUE(settle());
    }
    // Returns one text per alert in the order shown, so a comparison with a list of one also
    // proves that no second alert came up.
    std::vector<std::string> alertTexts() const
    {
        std::vector<std::string> texts;
        for (const SAlertRequest& alert : mAlerts.mRequests)
            texts.push_back(sText(alert.mInformativeText));
        return texts;
    }
};

} // namespace

TEST_F(AudioEditActionExportRegionsEditorTests, ARegionNamedLikeTheTakeNeverReplacesIt)
{
    ASSERT_NE(openTake(), nullptr);
    std::string before = sBytes(path("take.wav"));
    // The region "take" exported into the take's own folder would become "take.wav", the very file
    // being edited.
    addRegion("take");
    mAlerts.script(0);
    exportRegionsInto(mFolder.mPath);
    std::string info = sShipped(kExportTable, "overwritingSourceFileInfoText");
    EXPECT_EQ(alertTexts(), std::vector<std::string>{sReplaced(info, "<FILENAME>", "take.wav")});
    EXPECT_EQ(sBytes(path("take.wav")), before);
}

TEST_F(AudioEditActionExportRegionsEditorTests, ARegionNameNamesAFileInsideTheChosenFolder)
{
    ASSERT_NE(openTake(), nullptr);
    std::filesystem::create_directory(path("out"));
    addRegion("../x");
    exportRegionsInto(path("out"));
    EXPECT_TRUE(mAlerts.mRequests.empty());
    // The slash becomes an underscore and the dots stay. Had the slash been kept, "out/../x.wav"
    // would have landed beside the take as "x.wav", which the next check rules out.
    EXPECT_TRUE(std::filesystem::exists(path("out/.._x.wav")));
    EXPECT_FALSE(std::filesystem::exists(path("x.wav")));
}

TEST_F(AudioEditActionExportRegionsEditorTests, ExistingFilesOneLockedAskOnceForBothAndKeepThemOnCancel)
{
    ASSERT_NE(openTake(), nullptr);
    std::filesystem::create_directory(path("out"));
    for (const char* name : {"out/a.wav", "out/b.wav"})
        std::ofstream(path(name)) << name;
    // Only b.wav is made read-only, yet the single alert must use the text for locked files and
    // name both.
    ASSERT_EQ(::chmod(path("out/b.wav").c_str(), 0444), 0);
    addRegion("a");
    addRegion("b");
    // Button 0 is the one that answers 1 in the alert test, and here it must end the export with
    // both files as they were.
    mAlerts.script(0);
    exportRegionsInto(path("out"));
    std::string info = sShipped(kExportTable, "filesAreLockedInfoText");
    EXPECT_EQ(alertTexts(), std::vector<std::string>{sReplaced(info, "<FILENAMES>", "a.wav, b.wav")});
    EXPECT_EQ(sBytes(path("out/a.wav")), "out/a.wav");
    EXPECT_EQ(sBytes(path("out/b.wav")), "out/b.wav");
}
