// The application delegate's database commands and its router of requests on a real database, panels scripted:
// folders chosen in the open panel or sent as a command come in through the folder import; a cancelled panel ends
// a command without an effect; rapid conversions and unknown actions import nothing into it.

#include "Window Controllers/Database/SDatabaseWindowsFixture.h"
#include "SScriptedPanels.h"

#include "CFileMediaInfo.h"
#include "CMediaAsset.h"
#include "CMediaAssetLibrary.h"
#include "SLogRecorder.h"
#include "QFAppDelegate.h"
#include "Rapid Convert/AudioRapidConvertWindowController.h"
#include "KeyMap.h"
#include "SRNAppDelegate.h"
#include "StringsTable.h"

namespace {

using DatabaseCommandsTests = SDatabaseWindowsTest;

// Reads the expected wording from the delegate's own strings table, so the panel checks depend on
// which key the command uses and not on a literal text repeated here.
std::string sDelegateText(const char* key)
{
    return StringsTable::get(QFAppDelegate::kStringsTable).getString(std::string(key));
}

} // namespace

TEST_F(DatabaseCommandsTests, FoldersChosenInThePanelAreImported)
{
    mFolder.make("Rain");
    mFolder.make("Wind");
    wave("Rain/Drops.wav");
    wave("Rain/Storm.wav");
    wave("Wind/Gust.wav");
    SScriptedFilePanels panels;
    // Only Rain is answered, although Wind also lies on disk with a file in it. One library with
    // two assets therefore shows that the import keeps to the chosen folder.
    panels.mScript.mAnswers.push_back({true, mFolder.mPath + "/Rain"});
    QFAppDelegate delegate;
    delegate.databaseImportFoldersFiles();
    // The import may still be running when the command returns, so the loop is turned until no
    // import instance is alive. Counting libraries before that could see a half-finished import.
    ASSERT_TRUE(sRunLoopUntil([] { return ImportUpdateFoldersFilesToDatabaseUI::getLiveInstanceCount() == 0; }));
    ASSERT_EQ(CDatabase::getMediaAssetLibraryCount(), 1U);
    EXPECT_EQ(CDatabase::getMediaAssetLibraryAtIndex(0)->getAllMediaAssets().getCount(), 2U);

    // The panel must have been asked exactly once. The assertion also guards the access to the
    // first request below.
    ASSERT_EQ(panels.mRequests.size(), 1U);
    const SFilePanelRequest& request = panels.mRequests[0];
    EXPECT_EQ(request.mTitle, sDelegateText("databaseImportFilesFoldersTitle"));
    EXPECT_EQ(request.mMessage, sDelegateText("databaseImportFilesFoldersMessage"));
    EXPECT_EQ(request.mPrompt, sDelegateText("databaseImportFilesFoldersPrompt"));
    EXPECT_TRUE(request.mAllowsMultipleSelection);
    // Files and folders in one panel.
    EXPECT_TRUE(request.mCanChooseFolders);
    EXPECT_TRUE(request.mCanChooseFiles);

    // Paths handed over directly, as a request to import into the database does: the folder makes its own library.
    EXPECT_TRUE(delegate.performAction(QFAppDelegate::kActionImportToDatabase, {mFolder.mPath + "/Wind"}, {}, {}));
    // The second import adds to the first one's result: one library from Rain plus one from Wind
    // makes two.
    ASSERT_TRUE(sRunLoopUntil([] { return ImportUpdateFoldersFilesToDatabaseUI::getLiveInstanceCount() == 0; }));
    EXPECT_EQ(CDatabase::getMediaAssetLibraryCount(), 2U);
}

TEST_F(DatabaseCommandsTests, AFileChosenInThePanelIsImported)
{
    mFolder.make("Rain");
    wave("Rain/Drops.wav");
    wave("Rain/Storm.wav");
    SScriptedFilePanels panels;
    // The answer names one of the two files in the folder, so a single asset shows that the
    // neighbouring Drops.wav is not drawn in with it.
    panels.mScript.mAnswers.push_back({true, mFolder.mPath + "/Rain/Storm.wav"});
    QFAppDelegate delegate;
    delegate.databaseImportFoldersFiles();
    ASSERT_TRUE(sRunLoopUntil([] { return ImportUpdateFoldersFilesToDatabaseUI::getLiveInstanceCount() == 0; }));
    ASSERT_EQ(CDatabase::getMediaAssetLibraryCount(), 1U);
    CMediaAssetArray assets = CDatabase::getMediaAssetLibraryAtIndex(0)->getAllMediaAssets();
    // Fatal on purpose, since the next check takes the first asset and would have nothing to read
    // from an empty array.
    ASSERT_EQ(assets.getCount(), 1U);
    EXPECT_EQ(assets.getItemAt(0)->getFileMediaInfoAtIndex(0)->getFilename().getCString().getBytes(),
              std::string("Storm.wav"));
}

TEST_F(DatabaseCommandsTests, CancelledPanelsEndTheCommands)
{
    SScriptedFilePanels panels;
    panels.scriptCancel();
    QFAppDelegate delegate;
    delegate.databaseImportFoldersFiles();
    // Checked at once, without turning the loop, because a cancelled panel must not even have
    // started an import.
    EXPECT_EQ(ImportUpdateFoldersFilesToDatabaseUI::getLiveInstanceCount(), 0U);

    SRNAppDelegate product;
    panels.scriptCancel();
    product.databaseImportFromCD();
    EXPECT_FALSE(product.haveASearchWindowController());
    EXPECT_EQ(CDatabase::getMediaAssetLibraryCount(), 0U);
    // Both commands go through the same scripted panels, so their requests add up: index 0 belongs
    // to the folder import and index 1 to the text file of the CD import.
    ASSERT_EQ(panels.mRequests.size(), 2U);
    EXPECT_EQ(panels.mRequests[1].mTitle,
              StringsTable::get("DatabaseUI").getString(std::string("importCDTextFileChooseFileTitle")));
}

TEST_F(DatabaseCommandsTests, AStoredImportCommandIsCarriedOutOnce)
{
    mFolder.make("Rain");
    wave("Rain/Drops.wav");
    SRNAppDelegate delegate;
    // The command is only stored here and runs in handlePendingActions. Missing is never created
    // on disk, so the single library and asset expected below also show that a path without a
    // folder adds nothing and does not stop the other one.
    delegate.handleInitiateProcessing(CString("Import into Database"), {}, {},
                                      {mFolder.mPath + "/Rain", mFolder.mPath + "/Missing"});
    EXPECT_TRUE(delegate.hasPendingActions());
    // The recorder has to exist before the pending command is handled, or the message counted
    // below would go by unseen.
    SLogRecorder log;
    EXPECT_TRUE(delegate.handlePendingActions());
    EXPECT_EQ(log.countMessages("QFAppDelegate - performAction: Import to Database"), 1U);
    ASSERT_TRUE(sRunLoopUntil([] { return ImportUpdateFoldersFilesToDatabaseUI::getLiveInstanceCount() == 0; }));
    ASSERT_EQ(CDatabase::getMediaAssetLibraryCount(), 1U);
    EXPECT_EQ(CDatabase::getMediaAssetLibraryAtIndex(0)->getAllMediaAssets().getCount(), 1U);
    // Handling uses the stored command up: nothing is pending any more, and a second call returns
    // false instead of importing Rain again.
    EXPECT_FALSE(delegate.hasPendingActions());
    EXPECT_FALSE(delegate.handlePendingActions());
}

// A rapid conversion imports into libraries of its own, never into the database.
TEST_F(DatabaseCommandsTests, RapidConversionsAndUnknownActionsImportNothing)
{
    mFolder.make("Rain");
    wave("Rain/Drops.wav");
    SRNAppDelegate delegate;
    SLogRecorder log;
    // Opened files with Command held convert at once with the stored settings.
    delegate.applicationOpenFiles({mFolder.mPath + "/Rain"}, KeyMap::kCommandKeyMask);
    // Opening the files only leaves a pending action. This call carries it out and creates the
    // conversion's window controller.
    EXPECT_TRUE(delegate.handlePendingActions());
    EXPECT_EQ(log.countMessages("QFAppDelegate - performAction: Rapid Convert use stored settings"), 1U);
    ASSERT_EQ(delegate.getRapidConvertWindowControllers().size(), 1U);
    // The conversion's own import is stopped, and the loop then runs until the delegate has let go
    // of the controller, so the unknown action below starts with no conversion left.
    delegate.getRapidConvertWindowControllers()[0]->importStop();
    ASSERT_TRUE(sRunLoopUntil([&delegate] { return delegate.getRapidConvertWindowControllers().empty(); }));
    // An action number the delegate does not know makes performAction return false and log it,
    // even though the path given is a real folder.
    EXPECT_FALSE(delegate.performAction(9, {mFolder.mPath + "/Rain"}, {}, {}));
    EXPECT_EQ(log.countMessages("QFAppDelegate - performAction unknown action"), 1U);
    EXPECT_EQ(ImportUpdateFoldersFilesToDatabaseUI::getLiveInstanceCount(), 0U);
    EXPECT_EQ(CDatabase::getMediaAssetLibraryCount(), 0U);
    EXPECT_FALSE(delegate.hasPendingActions());
}
