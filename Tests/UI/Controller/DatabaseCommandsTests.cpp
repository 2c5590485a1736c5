// The application delegate's database commands on a real database, their panels scripted: folders chosen in the
// open panel come in through the folder import; a cancelled panel ends a command without an effect.

#include "Window Controllers/Database/SDatabaseWindowsFixture.h"
#include "SScriptedPanels.h"

#include "CMediaAssetLibrary.h"
#include "QFAppDelegate.h"
#include "SRNAppDelegate.h"
#include "StringsTable.h"

namespace {

using DatabaseCommandsTests = SDatabaseWindowsTest;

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
    panels.mScript.mAnswers.push_back({true, mFolder.mPath + "/Rain"});
    QFAppDelegate delegate;
    delegate.databaseImportFoldersFiles();
    ASSERT_TRUE(sRunLoopUntil([] { return ImportUpdateFoldersFilesToDatabaseUI::getLiveInstanceCount() == 0; }));
    ASSERT_EQ(CDatabase::getMediaAssetLibraryCount(), 1U);
    EXPECT_EQ(CDatabase::getMediaAssetLibraryAtIndex(0)->getAllMediaAssets().getCount(), 2U);

    ASSERT_EQ(panels.mRequests.size(), 1U);
    const SFilePanelRequest& request = panels.mRequests[0];
    EXPECT_EQ(request.mTitle, sDelegateText("databaseImportFilesFoldersTitle"));
    EXPECT_EQ(request.mMessage, sDelegateText("databaseImportFilesFoldersMessage"));
    EXPECT_EQ(request.mPrompt, sDelegateText("databaseImportFilesFoldersPrompt"));
    EXPECT_TRUE(request.mAllowsMultipleSelection);
    EXPECT_TRUE(request.mCanChooseFolders);

    // Paths handed over directly, as a request to import into the database does: the folder makes its own library.
    delegate.importPathsIntoDatabase({mFolder.mPath + "/Wind"});
    ASSERT_TRUE(sRunLoopUntil([] { return ImportUpdateFoldersFilesToDatabaseUI::getLiveInstanceCount() == 0; }));
    EXPECT_EQ(CDatabase::getMediaAssetLibraryCount(), 2U);
}

TEST_F(DatabaseCommandsTests, CancelledPanelsEndTheCommands)
{
    SScriptedFilePanels panels;
    panels.scriptCancel();
    QFAppDelegate delegate;
    delegate.databaseImportFoldersFiles();
    EXPECT_EQ(ImportUpdateFoldersFilesToDatabaseUI::getLiveInstanceCount(), 0U);

    SRNAppDelegate product;
    panels.scriptCancel();
    product.databaseImportFromCD();
    EXPECT_FALSE(product.haveASearchWindowController());
    EXPECT_EQ(CDatabase::getMediaAssetLibraryCount(), 0U);
    ASSERT_EQ(panels.mRequests.size(), 2U);
    EXPECT_EQ(panels.mRequests[1].mTitle,
              StringsTable::get("DatabaseUI").getString(std::string("importCDTextFileChooseFileTitle")));
}
