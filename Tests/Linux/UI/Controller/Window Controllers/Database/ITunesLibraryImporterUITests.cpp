/*
 * Drives the library-file import through its real windows, from finding the file to the saved
 * database. Each test sets up a stage, prepares the library folder and the answers of the open
 * panel, and only then begins the import, because the search and the panel request happen inside
 * that call. Clicks move the import on, and running the stage's loop to the end lets it finish,
 * after which the recorded panels, alerts and database state are checked. The stop and pause tests
 * hold the reader in a hook through atomic flags, so that the windows can be used while a read is
 * certainly under way.
 */
#include "SITunesImportFixture.h"

#include "CITunesLibraryImporter.h"
#include "CMacOSApplication.h"
#include "JobProgressBar.h"
#include "LayoutViews.h"
#include "StringsTable.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <fstream>
#include <random>

using namespace ITunesImportFixture;
using I = CITunesLibraryImporter;

namespace {

std::string sMessage(const SAlertRequest& request)
{
    return ITunesLibraryFixtures::sText(request.mMessageText);
}

// A null button fails the test and returns before the click. The ASSERT leaves only this helper,
// so the calling test goes on.
void sClick(QPushButton* button)
{
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

// MARK: Finding the file

struct SDiscoveryCase {
    // This becomes the last part of the test's name, so it must be unique among the cases and made
    // of letters, digits or underscores.
    const char* mName;
    bool mHasMusicFolder;
    bool mHasITunesFolder;
    std::vector<const char*> mFiles;
    // Empty: the open panel comes without the choose window.
    const char* mProposed;
};

class ITunesLibraryImporterUIDiscoveryTests : public ::testing::TestWithParam<SDiscoveryCase> {};

// Depending on what lies in the folder, the import either opens the choose window with a proposal
// or goes straight to the open panel. Both ways are then cancelled, and the shared instance must
// be gone.
TEST_P(ITunesLibraryImporterUIDiscoveryTests, ProposesTheFileFoundOrAsksForOne)
{
    const SDiscoveryCase& c = GetParam();
    SITunesImportStage s;
    // The folders are arranged after the stage is set up and before begin(), which is when the
    // search takes place.
    if (!c.mHasMusicFolder)
        std::filesystem::remove_all(sMusicFolderPath());
    if (c.mHasITunesFolder)
        std::filesystem::create_directories(sLibraryFolderPath());
    for (const char* name : c.mFiles)
        sPut(sLibraryFolderPath() + "/" + name, "<plist/>");
    // Cancel is prepared for every case, because the panel can be asked for before begin()
    // returns.
    s.mPanels.scriptCancel();

    ITunesLibraryImporterUI& ui = s.begin();
    ChooseITunesDatabaseWindow& choose = ui.getChooseITunesDatabaseWindow();
    if (*c.mProposed == 0) {
        EXPECT_FALSE(choose.isVisible());
        ASSERT_EQ(s.mPanels.mRequests.size(), 1U);
    } else {
        EXPECT_TRUE(choose.isVisible());
        EXPECT_TRUE(s.mPanels.mRequests.empty());
        EXPECT_EQ(choose.windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(choose.pathControl()->getPath(), sLibraryFolderPath() + "/" + c.mProposed);
        // The choose window's own Cancel ends the import. The answer prepared for the open panel
        // was not used, so it is taken off the script.
        sClick(choose.cancelButton());
        s.mPanels.mScript.mAnswers.clear();
    }
    EXPECT_TRUE(s.runToEnd());
    EXPECT_EQ(ITunesLibraryImporterUI::getSharedInstance(), nullptr);
}

// The last case fixes the order of preference: with both files present, "iTunes Library.xml" is
// proposed even though it was written second.
INSTANTIATE_TEST_SUITE_P(Cases, ITunesLibraryImporterUIDiscoveryTests, ::testing::Values(
        SDiscoveryCase{"NoMusicFolder", false, false, {}, ""},
        SDiscoveryCase{"NoITunesFolder", true, false, {}, ""},
        SDiscoveryCase{"NeitherFile", true, true, {}, ""},
        SDiscoveryCase{"OnlyTheMusicLibraryFile", true, true, {"iTunes Music Library.xml"}, "iTunes Music Library.xml"},
        SDiscoveryCase{"Both", true, true, {"iTunes Music Library.xml", "iTunes Library.xml"}, "iTunes Library.xml"}),
        [](const auto& info) { return std::string(info.param.mName); });

TEST(ITunesLibraryImporterUITests, TheMessageNamesTheApplication)
{
    // The application object must exist before the import begins, since the message takes the name
    // from it.
    CMacOSApplication application;
    SITunesImportStage s;
    sPut(sLibraryFolderPath() + "/iTunes Library.xml", "<plist/>");

    ITunesLibraryImporterUI& ui = s.begin();
    std::string message = ui.getChooseITunesDatabaseWindow().message1TextField()->text().toStdString();
    std::string name = ITunesLibraryFixtures::sText(application.getApplicationName());
    // An empty name would be found at position 0 of any message, and the last check below would
    // prove nothing.
    ASSERT_FALSE(name.empty());
    // The placeholder must have been replaced, and the name must open the message.
    EXPECT_EQ(message.find("<APPNAME>"), std::string::npos) << message;
    EXPECT_EQ(message.find(name), 0U) << message;
    sClick(ui.getChooseITunesDatabaseWindow().cancelButton());
    EXPECT_TRUE(s.runToEnd());
}

TEST(ITunesLibraryImporterUITests, SelectOtherAsksWithTheTablesKeysAndCancelEndsTheImport)
{
    SITunesImportStage s;
    sPut(sLibraryFolderPath() + "/iTunes Library.xml", "<plist/>");
    // The answer has to be ready before the click, because the panel is asked for inside it.
    s.mPanels.scriptCancel();

    ITunesLibraryImporterUI& ui = s.begin();
    sClick(ui.getChooseITunesDatabaseWindow().selectOtherButton());
    EXPECT_FALSE(ui.getChooseITunesDatabaseWindow().isVisible());
    ASSERT_EQ(s.mPanels.mRequests.size(), 1U);
    const SFilePanelRequest& request = s.mPanels.mRequests[0];
    const StringsTable& table = StringsTable::get("ITunesLibraryImporterUI");
    // The expected texts come from the same strings table the import uses, so the test checks
    // which keys are taken and not their wording.
    EXPECT_EQ(request.mTitle, table.getString(std::string("selectFileTitle")));
    EXPECT_EQ(request.mMessage, table.getString(std::string("selectFileMessage")));
    EXPECT_EQ(request.mPrompt, table.getString(std::string("selectFilePrompt")));
    EXPECT_FALSE(request.mCanChooseFolders);
    EXPECT_FALSE(request.mAllowsMultipleSelection);
    // An empty list means that the panel isn't limited to certain file extensions.
    EXPECT_TRUE(request.mAllowedExtensions.empty());
    EXPECT_TRUE(s.runToEnd());
}

TEST(ITunesLibraryImporterUITests, ASecondBeginWhileOneRunsChangesNothing)
{
    SITunesImportStage s;
    s.mPanels.scriptCancel();

    ITunesLibraryImporterUI& ui = s.begin();
    // The second call must neither replace the running instance nor ask for another file, so the
    // one panel request stays the only one.
    ITunesLibraryImporterUI::beginImport();
    EXPECT_EQ(ITunesLibraryImporterUI::getSharedInstance(), &ui);
    EXPECT_EQ(s.mPanels.mRequests.size(), 1U);
    EXPECT_TRUE(s.runToEnd());
}

TEST(ITunesLibraryImporterUITests, TracksDoneWithoutAPhaseWindowDoesNothing)
{
    SITunesImportStage s;
    s.mPanels.scriptCancel();

    ITunesLibraryImporterUI& ui = s.begin();
    // The event arrives while no phase window is current, so the handler must accept it without
    // using one. An unknown kind is answered as not handled instead.
    CEvent event(I::kTracksDoneKind);
    EXPECT_EQ(ui.handleEvent(&event), kNoError);
    EXPECT_EQ(ui.getCurrentStatusWindow(), nullptr);
    CEvent other('Xyz1');
    EXPECT_EQ(ui.handleEvent(&other), CEvent::kNotHandledError);
    EXPECT_TRUE(s.runToEnd());
}

// MARK: The import

TEST(ITunesLibraryImporterUITests, AFourTrackLibraryGoesThroughThePhaseWindowsInOrderAndIsSaved)
{
    SITunesImportStage s;
    s.writeFourTracks(sLibraryFolderPath() + "/iTunes Library.xml");
    // The recorder is set up before the import begins, so that it doesn't miss the first notice.
    SLibraryNotices notices;
    SShowRecorder shows;

    ITunesLibraryImporterUI& ui = s.begin();
    // The windows are watched before the click that starts the reading. They are registered with
    // playlists third and importing fourth, while the expected order has these two the other way
    // round, so the result reflects when each was shown.
    shows.watch(ui.getITunesLibraryImporterStatusWindow(), "reading");
    shows.watch(ui.getReadingITunesLibraryTracksWindow(), "tracks");
    shows.watch(ui.getReadingITunesLibraryPlaylistsWindow(), "playlists");
    shows.watch(ui.getImportingAssetsIntoDatabaseWindow(), "importing");
    // A QPointer turns null when its widget is destroyed, so it can be tested after the import has
    // freed its windows.
    QPointer<QWidget> tracks = &ui.getReadingITunesLibraryTracksWindow();
    sClick(ui.getChooseITunesDatabaseWindow().useFoundButton());
    ASSERT_TRUE(s.runToEnd());

    EXPECT_EQ(shows.mShown, (std::vector<std::string>{"reading", "tracks", "importing", "playlists"}));
    EXPECT_TRUE(s.mAlerts.mRequests.empty());
    EXPECT_EQ(CDatabase::getAllMediaAssets().getCount(), 4U);
    EXPECT_EQ(CDatabase::getMediaAssetSetCount(), 2U);
    EXPECT_FALSE(notices.mKinds.empty());
    // Listeners must hear of the new library before they hear of anything else.
    EXPECT_EQ(notices.mKinds.front(), CDatabase::kLibraryAddedKind);
    // The file is written and the modified flag is clear, which together show that the import
    // saved its result.
    EXPECT_TRUE(s.isDatabaseFileWritten());
    EXPECT_FALSE(CDatabase::isModified());
    // Freed with its windows.
    EXPECT_EQ(tracks, nullptr);
}

struct SFailureCase {
    const char* mName;
    // Writes the library file (or not) and answers the open panel.
    void (*mPrepare)(SITunesImportStage& s);
    // The alert's two texts are looked up by this prefix and an ending. With "noTracksFound" the
    // keys are "noTracksFoundMessageText" and "noTracksFoundInfoText".
    const char* mAlertPrefix;
};

class ITunesLibraryImporterUIFailureTests : public ::testing::TestWithParam<SFailureCase> {};

TEST_P(ITunesLibraryImporterUIFailureTests, ShowsTheAlertAndSavesNothing)
{
    const SFailureCase& c = GetParam();
    SITunesImportStage s;
    c.mPrepare(s);
    // A change the import must not save.
    CDatabase::addMediaAssetLibrary(CDictionaryX(), 0);
    // The database must already be modified here, or the checks at the end couldn't tell an import
    // that saved from one that didn't.
    ASSERT_TRUE(CDatabase::isModified());

    ITunesLibraryImporterUI& ui = s.begin();
    // A file under a known name is proposed and accepted by a click. In the remaining case the
    // panel has answered with chosen.xml, which is deleted here before the loop runs on and the
    // import opens it.
    if (ui.getChooseITunesDatabaseWindow().isVisible())
        sClick(ui.getChooseITunesDatabaseWindow().useFoundButton());
    else
        std::filesystem::remove(sLibraryFolderPath() + "/chosen.xml");
    ASSERT_TRUE(s.runToEnd());

    ASSERT_EQ(s.mAlerts.mRequests.size(), 1U);
    const SAlertRequest& alert = s.mAlerts.mRequests[0];
    const StringsTable& table = StringsTable::get("ITunesLibraryImporterUI");
    std::string prefix = c.mAlertPrefix;
    EXPECT_EQ(sMessage(alert), table.getString(prefix + "MessageText"));
    EXPECT_EQ(ITunesLibraryFixtures::sText(alert.mInformativeText), table.getString(prefix + "InfoText"));
    EXPECT_EQ(alert.mStyle, SAlertRequest::kStyleInformational);
    // The change made before the import must still be waiting to be saved.
    EXPECT_FALSE(s.isDatabaseFileWritten());
    EXPECT_TRUE(CDatabase::isModified());
}

INSTANTIATE_TEST_SUITE_P(Cases, ITunesLibraryImporterUIFailureTests, ::testing::Values(
        SFailureCase{"NoTrackFileExists", [](SITunesImportStage& s) {
            // The library itself is valid, but its one track points to a file that doesn't exist.
            sWritePlistLibrary(sLibraryFolderPath() + "/iTunes Library.xml", s.musicURL(),
                               {s.musicURL() + "missing.wav"}, {});
        }, "noTracksFound"},
        SFailureCase{"NoKeys", [](SITunesImportStage&) {
            // This is well-formed but holds none of the keys a library has, so it fails as an
            // invalid library and not as one without tracks.
            sPut(sLibraryFolderPath() + "/iTunes Library.xml", "<plist><dict></dict></plist>");
        }, "invalidITunesDatabase"},
        SFailureCase{"RandomBytes", [](SITunesImportStage&) {
            // The fixed seed gives the same 65536 bytes in every run, so a failure can be
            // repeated.
            std::mt19937 random(7);
            std::string bytes;
            for (int i = 0; i < 65536; i++)
                bytes += (char) (random() & 0xFF);
            sPut(sLibraryFolderPath() + "/iTunes Music Library.xml", bytes);
        }, "invalidITunesDatabase"},
        SFailureCase{"TheChosenFileRemovedBeforeItOpens", [](SITunesImportStage& s) {
            // The search doesn't propose a file of this name, so the import asks with the open
            // panel and gets this path as its answer.
            sPut(sLibraryFolderPath() + "/chosen.xml", "<plist/>");
            s.mPanels.scriptOK(sLibraryFolderPath() + "/chosen.xml");
        }, "invalidITunesDatabase"}),
        [](const auto& info) { return std::string(info.param.mName); });

// MARK: Stop and pause while the file is read

namespace {

// These flags are shared between the test and the reader's thread, hence atomic. The test sets
// sMayRead to let the reader go; the reader sets the other two to tell how far it has come.
std::atomic<bool> sMayRead{true};
std::atomic<bool> sIsReading{false};
std::atomic<bool> sHasRead{false};

// Runs on the reader's thread. It reports its arrival first, so the test can wait for that, then
// sleeps in steps of a millisecond until it is released.
void sHoldRead()
{
    sIsReading = true;
    while (!sMayRead)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sHasRead = true;
}

// Holds the reader for as long as it lives or until the test sets sMayRead.
struct SHeldReader {
    SHeldReader()
    {
        // The flags are reset before the hook is installed, so a reader can't see values left by
        // an earlier test.
        sMayRead = false;
        sIsReading = false;
        sHasRead = false;
        setITunesLibraryImporterReadHook(sHoldRead);
    }
    ~SHeldReader()
    {
        // The reader is released even if an ASSERT leaves the test early; otherwise its thread
        // would wait for ever.
        sMayRead = true;
        setITunesLibraryImporterReadHook(nullptr);
    }
};

} // namespace

TEST(ITunesLibraryImporterUITests, PauseAndResumeSwapTheReadingWindowsButtons)
{
    SITunesImportStage s;
    s.writeFourTracks(sLibraryFolderPath() + "/iTunes Library.xml");
    // Declared after the stage, so it is destroyed first and lets the reader go before the stage
    // is taken down.
    SHeldReader reader;

    ITunesLibraryImporterUI& ui = s.begin();
    sClick(ui.getChooseITunesDatabaseWindow().useFoundButton());
    // From here the reader is known to be inside the hook, so the reading window can't close while
    // its buttons are tried.
    ASSERT_TRUE(s.pumpUntil([] { return sIsReading.load(); }));
    ITunesLibraryImporterStatusWindow& reading = ui.getITunesLibraryImporterStatusWindow();
    ASSERT_TRUE(reading.isVisible());
    EXPECT_EQ(reading.windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(reading.progressIndicator()->isIndeterminate());
    sClick(reading.pauseButton());
    EXPECT_FALSE(reading.pauseButton()->isVisible());
    EXPECT_TRUE(reading.resumeButton()->isVisible());
    sClick(reading.resumeButton());
    EXPECT_TRUE(reading.pauseButton()->isVisible());
    EXPECT_FALSE(reading.resumeButton()->isVisible());
    // The import was resumed above, so once the reader is released it runs to its end with all
    // four tracks.
    sMayRead = true;
    ASSERT_TRUE(s.runToEnd());
    EXPECT_EQ(CDatabase::getAllMediaAssets().getCount(), 4U);
}

TEST(ITunesLibraryImporterUITests, StopWhileALargeFileIsReadHidesAtOnceAndFreesTheJobAfterItsReader)
{
    SITunesImportStage s;
    std::vector<std::string> locations;
    // None of these 5000 files exists. An import that ran on would therefore have no track to add
    // and would show an alert, which the end of the test rules out.
    for (int i = 0; i < 5000; i++)
        locations.push_back(s.musicURL() + "missing " + std::to_string(i) + ".wav");
    sWritePlistLibrary(sLibraryFolderPath() + "/iTunes Library.xml", s.musicURL(), locations, {});
    SHeldReader reader;

    ITunesLibraryImporterUI& ui = s.begin();
    QPointer<QWidget> reading = &ui.getITunesLibraryImporterStatusWindow();
    sClick(ui.getChooseITunesDatabaseWindow().useFoundButton());
    ASSERT_TRUE(s.pumpUntil([] { return sIsReading.load(); }));
    ASSERT_TRUE(reading->isVisible());
    sClick(ui.getITunesLibraryImporterStatusWindow().stopButton());

    // Stopping has two steps: the window hides and the shared instance is given up at once, but
    // the job itself must outlive its reader.
    EXPECT_FALSE(reading->isVisible());
    EXPECT_EQ(ITunesLibraryImporterUI::getSharedInstance(), nullptr);
    // The main loop goes on while the reader holds; the stopped import waits for it.
    for (int pass = 0; pass < 20; pass++)
        s.mStage.pump();
    // The hidden window still exists and the reader hasn't moved on, so nothing was freed under
    // it.
    EXPECT_NE(reading, nullptr);
    EXPECT_FALSE(sHasRead);
    sMayRead = true;
    ASSERT_TRUE(s.pumpUntil([&reading] { return reading == nullptr; }));
    // The windows have gone by now. That the flag is set shows the reader left the hook before
    // they were freed.
    EXPECT_TRUE(sHasRead);
    EXPECT_TRUE(s.mAlerts.mRequests.empty());
    EXPECT_EQ(CDatabase::getAllMediaAssets().getCount(), 0U);
    EXPECT_FALSE(s.isDatabaseFileWritten());
}
