/*
 * Runs the search window's commands and checks what comes out at the other end: sheets, menu
 * items, written files, started programs and the recording delegate. A test makes its window with
 * make(), fills the asset list with show() and select() where the command needs assets, and then
 * calls performAction, validateMenuItem or one of the window's callbacks. Panels and alerts are
 * answered by scripts that must be set before the command runs. Work that finishes later is waited
 * for with the event loop before the checks.
 */
#include "SSearchWindowFixture.h"

#include "COpenWithApplicationsRegistry.h"
#include "JobProgressWindow.h"
#include "MediaAssetCopierProgressWindow.h"
#include "MediaAssetPlayerAnalysisProgressWindow.h"
#include "MediaAssetProcessorProgressWindow.h"
#include "RegionSpotterProgressWindow.h"
#include "SLogRecorder.h"
#include "SRecordingOpener.h"
#include "StringsTable.h"
#include "WindowSheets.h"

#include <QAction>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>

#include <sys/stat.h>

#include <functional>

using namespace SearchWindowFixtures;

namespace {

using SearchWindowCommandsTests = SSearchWindowFixture;

// Expected titles come from the window's own strings table, so a change of wording there does not
// break the tests.
std::string sTable(const char* key)
{
    return StringsTable::get("SearchWindow").getString(std::string(key));
}

std::vector<std::string> sTitles(const QMenu& menu)
{
    std::vector<std::string> titles;
    for (const QAction* action : menu.actions())
        titles.push_back(action->text().toStdString());
    return titles;
}

} // namespace

// Goes through four sheets with three buttons each. The actions are sent by name, as the buttons
// would send them, and the result is read from the sheet itself.
TEST_F(SearchWindowCommandsTests, TheSheetButtonsTellTheJobAndTheSheet)
{
    SearchWindowController& controller = make();
    show({0, 6});
    struct SCase {
        const char* mAction;
        std::function<JobProgressWindow&()> mSheet;
        // Pause shows Resume; Resume shows Pause; Stop ends the sheet and refreshes the status line.
        char mKind;
    };
    // Each lambda returns the common base type, so four different window classes fit the one
    // function type of the table.
    auto copier = [&]() -> JobProgressWindow& { return controller.getCopierProgressWindow(); };
    auto processor = [&]() -> JobProgressWindow& { return controller.getProcessorProgressWindow(); };
    auto spotter = [&]() -> JobProgressWindow& { return controller.getRegionSpotterProgressWindow(); };
    auto player = [&]() -> JobProgressWindow& { return controller.getPlayerAnalysisProgressWindow(); };
    const SCase cases[] = {{"copyPause", copier, 'p'}, {"copyResume", copier, 'r'}, {"copyStop", copier, 's'},
                           {"processPause", processor, 'p'}, {"processResume", processor, 'r'},
                           {"processStop", processor, 's'}, {"spotRegionPause", spotter, 'p'},
                           {"spotRegionResume", spotter, 'r'}, {"spotRegionStop", spotter, 's'},
                           {"playbackAnalysisPause", player, 'p'}, {"playbackAnalysisResume", player, 'r'},
                           {"playbackAnalysisStop", player, 's'}};
    for (const SCase& test : cases) {
        JobProgressWindow& sheet = test.mSheet();
        // Reset and begun again for each case, so that no case depends on the buttons the one
        // before it left behind.
        sheet.resetUI();
        sheet.beginSheet(&controller.getWindow());
        ASSERT_TRUE(sheet.isVisible()) << test.mAction;
        // A marker text: the stop cases pass only if the window has since written something else
        // to the status line.
        controller.setStatusToText(CString("busy"));
        ASSERT_TRUE(controller.performAction(QString::fromLatin1(test.mAction)));
        if (test.mKind == 'p') {
            EXPECT_TRUE(sheet.pauseButton()->isHidden()) << test.mAction;
            EXPECT_FALSE(sheet.resumeButton()->isHidden()) << test.mAction;
        } else if (test.mKind == 'r') {
            EXPECT_FALSE(sheet.pauseButton()->isHidden()) << test.mAction;
            EXPECT_TRUE(sheet.resumeButton()->isHidden()) << test.mAction;
        } else {
            EXPECT_FALSE(sheet.isVisible()) << test.mAction;
            EXPECT_NE(controller.getStatus().getText(), "busy") << test.mAction;
        }
        // The same window takes the next case's sheet, so this one has to be ended first. After a
        // stop it is already hidden, and the call is made all the same. The wait then handles what
        // is still queued.
        sheet.endSheet();
        QTest::qWait(0);
    }
}

TEST_F(SearchWindowCommandsTests, ASheetIsBegunOnlyOnAWindowWithoutOne)
{
    SearchWindowController& controller = make();
    // The callbacks get null in place of the job, so they have to manage without looking at it.
    controller.mediaAssetCopierShowSheet(nullptr);
    EXPECT_TRUE(controller.getCopierProgressWindow().isVisible());
    // The copier's sheet is up, so the three requests that follow must leave their own sheets
    // hidden.
    controller.mediaAssetProcessorShowSheet(nullptr);
    controller.regionSpotterShowSheet(nullptr);
    controller.setStatusToText(CString("busy"));
    controller.playbackControlsUIHelperShowSheet(controller.getPlaybackControlsUIHelper());
    EXPECT_FALSE(controller.getProcessorProgressWindow().isVisible());
    EXPECT_FALSE(controller.getRegionSpotterProgressWindow().isVisible());
    EXPECT_FALSE(controller.getPlayerAnalysisProgressWindow().isVisible());
    // The refused request for the analysis sheet still has an effect: it refreshes the status
    // line, so the marker is gone.
    EXPECT_NE(controller.getStatus().getText(), "busy");
    controller.mediaAssetCopierHideSheet(nullptr);
    EXPECT_FALSE(controller.getCopierProgressWindow().isVisible());
    QTest::qWait(0);
    // The same request that was refused above now succeeds, which shows that the copier's sheet
    // was the only thing in its way.
    controller.playbackControlsUIHelperShowSheet(controller.getPlaybackControlsUIHelper());
    EXPECT_TRUE(controller.getPlayerAnalysisProgressWindow().isVisible());
    controller.playbackControlsUIHelperHideSheet(controller.getPlaybackControlsUIHelper());
    EXPECT_FALSE(controller.getPlayerAnalysisProgressWindow().isVisible());
}

TEST_F(SearchWindowCommandsTests, ACSVExportGetsItsSuffixAndReportsAFailure)
{
    SearchWindowController& controller = make();
    show({0, 6, 12});
    struct SCase {
        std::string mChosen;
        std::string mWritten;
    };
    // A name without a suffix gets ".csv", a suffix the user typed is kept, and a name ending in a
    // bare dot gets only "csv", so "other." does not become "other..csv".
    const SCase cases[] = {{"list", "list.csv"}, {"list.txt", "list.txt"}, {"other.", "other.csv"}};
    for (const SCase& test : cases) {
        mPanels.scriptOK(mFolder.mPath + "/" + test.mChosen);
        controller.performAction(QStringLiteral("exportAssetListAsCSV"));
        // The pending count falls to zero when the panel takes its scripted answer. The further
        // pass gives the export its turn before the file is read.
        EXPECT_TRUE(sRunLoopUntil([this] { return mPanels.mScript.mPending == 0; }));
        QTest::qWait(0);
        std::string written = sReadFile(mFolder.mPath + "/" + test.mWritten);
        // A missing file reads as empty, so this one check covers both the name the file was
        // written under and its contents.
        EXPECT_NE(written.find("door_12.wav"), std::string::npos) << test.mChosen;
    }
    // The dialog asks before it replaces: it knows the suffix the name will get.
    const SFilePanelRequest& request = mPanels.mRequests.front();
    EXPECT_EQ(request.mNameFieldValue, "Untitled.csv");
    EXPECT_EQ(request.mDefaultSuffix, "csv");
    EXPECT_TRUE(request.mCanCreateFolders);
    EXPECT_TRUE(mAlerts.mRequests.empty());

    // A folder that cannot be written to (gone by the time the list is written).
    SLogRecorder log;
    // The folder "gone" is never made, so the write must fail. The alert has to be scripted before
    // the command, as it comes up while the export runs.
    mPanels.scriptOK(mFolder.mPath + "/gone/list");
    mAlerts.script(0);
    controller.performAction(QStringLiteral("exportAssetListAsCSV"));
    EXPECT_TRUE(sRunLoopUntil([this] { return mPanels.mScript.mPending == 0; }));
    QTest::qWait(0);
    EXPECT_EQ(SLogRecorder::countErrors("exporting CSV"), 1U);
    ASSERT_EQ(mAlerts.mRequests.size(), 1U);
    EXPECT_EQ(mAlerts.mRequests[0].mStyle, SAlertRequest::kStyleWarning);
    // The alert names the file with its added suffix, not the bare "list" that was chosen.
    EXPECT_NE(sUTF8(mAlerts.mRequests[0].mMessageText).find("list.csv"), std::string::npos);
}

TEST_F(SearchWindowCommandsTests, TheOpenWithMenusListTheRegistrysApplications)
{
    SearchWindowController& controller = make();
    // The machine may already have applications registered. The placeholder item is checked only
    // when there are none.
    if (COpenWithApplicationsRegistry::getOpenWithApplicationsCount() == 0) {
        for (QMenu* menu : {&controller.getNormalOpenWithMenu(), &controller.getProOpenWithMenu()}) {
            ASSERT_EQ(menu->actions().size(), 1);
            EXPECT_EQ(menu->actions()[0]->text().toStdString(), sTable("openWithApplicationNoneAvailable"));
            EXPECT_FALSE(menu->actions()[0]->isEnabled());
        }
    }
    // The test's three applications come after those already there. With two registered before,
    // they sit at indices 2, 3 and 4 of a menu of five; with none, the placeholder must have made
    // way for them.
    UInt32 first = COpenWithApplicationsRegistry::getOpenWithApplicationsCount();
    std::string applications = mFolder.make("Applications");
    std::string record = mFolder.mPath + "/opened.txt";
    std::string script = applications + "/record.sh";
    // The script appends each argument followed by a bar. A line break would not do as the
    // separator, since a file name further down contains one.
    std::ofstream(script) << "#!/bin/sh\nfor f in \"$@\"; do printf '%s|' \"$f\" >> '" << record << "'; done\n";
    // The script is started through the desktop entry's Exec line, so it must be executable.
    chmod(script.c_str(), 0700);
    // Empty folders are enough to be listed. The title drops the ".app" suffix, while a folder
    // without one keeps its whole name.
    ASSERT_EQ(mkdir((applications + "/A.app").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((applications + "/B").c_str(), 0700), 0);
    // %F stands for all the files as separate arguments of a single call, and the script's loop
    // takes them one by one.
    std::ofstream(applications + "/Recorder.desktop")
            << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=\"" << script << "\" %F\n";
    for (const char* name : {"A.app", "B", "Recorder.desktop"})
        COpenWithApplicationsRegistry::addOpenWithApplication(
                CFolderX(CURLCFImplementation(CString((applications + "/" + name).c_str()), true, 0)));
    // 'OWAA' reloads the submenus.
    QTest::qWait(0);
    for (QMenu* menu : {&controller.getNormalOpenWithMenu(), &controller.getProOpenWithMenu()}) {
        ASSERT_EQ((UInt32) menu->actions().size(), first + 3);
        EXPECT_EQ(menu->actions()[(int) first]->text().toStdString(), "A");
        EXPECT_EQ(menu->actions()[(int) first + 1]->text().toStdString(), "B");
        EXPECT_EQ(menu->actions()[(int) first + 2]->text().toStdString(), "Recorder");
        // The item's data is the application's index in the registry, which ties the menu item to
        // its application whatever its title.
        EXPECT_EQ(menu->actions()[(int) first]->data().toUInt(), first);
        EXPECT_EQ(menu->actions()[(int) first + 1]->data().toUInt(), first + 1);
    }

    // Nothing openable selected: the items are off; two assets' files go to the application in one call.
    show({kOfflineAsset, 0, 6}, {kOfflineAsset});
    QAction* item = controller.getProOpenWithMenu().actions()[(int) first + 2];
    EXPECT_FALSE(controller.validateMenuItem(*item));
    select({0, 6});
    EXPECT_TRUE(controller.validateMenuItem(*item));
    item->trigger();
    // The application runs as a process of its own, so its record is polled. The bar after the
    // name makes sure the whole name has been written.
    EXPECT_TRUE(sRunLoopUntil([&] { return sReadFile(record).find("door_6.wav|") != std::string::npos; }));
    std::string opened = sReadFile(record);
    EXPECT_NE(opened.find(sUTF8(mLibraries[0]->getFolderPath()) + "/door_0.wav|"), std::string::npos) << opened;

    // A name of a line break and a format's placeholders reaches the application as it is.
    std::string odd = "two\nlines %@ %s.wav";
    CMediaAsset* asset = new CMediaAsset(mLibraries[0]);
    auto* file = new CFileMediaInfo(nullptr);
    file->setFilename(sText(odd));
    asset->addFileMediaInfo(file);
    CFileX real(mLibraries[0]->getFolder(), sText(odd), 0);
    ASSERT_EQ(real.open(CFileX::kOpenModeWrite), kNoError);
    ASSERT_EQ(real.close(), kNoError);
    asset->updateAvailability();
    // The fixture's own assets take indices 0 to 29, so this one is number 30 for show().
    mAssets.add(asset);
    // The record is emptied, or the names from the first call would end the wait below at once.
    std::ofstream(record, std::ios::trunc).close();
    show({0, 30}, {30});
    item->trigger();
    EXPECT_TRUE(sRunLoopUntil([&] { return sReadFile(record).find(".wav|") != std::string::npos; }));
    // Compared as a whole: exactly one file was passed, with nothing escaped, replaced or added.
    EXPECT_EQ(sReadFile(record), sUTF8(mLibraries[0]->getFolderPath()) + "/" + odd + "|");
}

TEST_F(SearchWindowCommandsTests, RevealShowsTheFoldersOfTheOpenableSelectedAssets)
{
    SRecordingOpener opener;
    SearchWindowController& controller = make();
    show({kOfflineAsset, 6}, {kOfflineAsset, 6});
    QAction item;
    item.setObjectName(QStringLiteral("revealInFinder"));
    EXPECT_TRUE(controller.validateMenuItem(item));
    // The title counts the selected assets, not the openable ones: two are selected, so it is the
    // plural, though one of them is offline.
    EXPECT_EQ(item.text().toStdString(), sTable("revealMediaAssetsInFinder"));
    controller.performAction(QStringLiteral("revealInFinder"));
    std::string opened = opener.waitForOpened(1);
    // The opener's record has one line for each thing opened. The offline asset adds none.
    EXPECT_EQ(std::count(opened.begin(), opened.end(), '\n'), 1);
    EXPECT_NE(opened.find(sUTF8(mLibraries[0]->getFolderPath())), std::string::npos);

    // With only the offline asset selected the item is off, and its title is the singular one.
    select({kOfflineAsset});
    EXPECT_FALSE(controller.validateMenuItem(item));
    EXPECT_EQ(item.text().toStdString(), sTable("revealMediaAssetInFinder"));
    MediaInfosViewController infos;
    // The media infos view asks the window by another route and has to get the same answer for the
    // same selection.
    EXPECT_FALSE(controller.mediaInfosViewControllerValidateRevealInFinder(infos));
}

TEST_F(SearchWindowCommandsTests, MenuItemsAskTheMasterListThenTheExportThenTheWindow)
{
    SearchWindowController& controller = make();
    // A new action with nothing but an object name is enough, because the window tells its
    // commands apart by that name.
    auto enabled = [&](const char* action) {
        QAction item;
        item.setObjectName(QString::fromLatin1(action));
        return controller.validateMenuItem(item);
    };
    EXPECT_TRUE(enabled("mbNewSet"));
    EXPECT_TRUE(enabled("mbNewBin"));
    // The list is still empty here, so the commands that need assets are off; they are asked again
    // after show().
    EXPECT_FALSE(enabled("exportAssetListAsCSV"));
    EXPECT_FALSE(enabled("renameAsset"));
    EXPECT_TRUE(enabled("closeWindow"));
    // A new untitled session has nothing to save, yet it can still be given a file with Save As.
    EXPECT_FALSE(enabled("saveSession"));
    EXPECT_TRUE(enabled("saveSessionAs"));
    // A name that none of those asked knows leaves the item off.
    EXPECT_FALSE(enabled("somethingElse"));
    show({0, 6}, {6});
    EXPECT_TRUE(enabled("exportAssetListAsCSV"));
    EXPECT_TRUE(enabled("renameAsset"));
    EXPECT_TRUE(enabled("revealInFinder"));
}

TEST_F(SearchWindowCommandsTests, TheWaveformEditorCommandGoesToTheDelegate)
{
    SearchWindowController& controller = make();
    show({0, 6}, {6});
    controller.performAction(QStringLiteral("openMediaAssetsInWaveformEditor"));
    ASSERT_EQ(mDelegate.mOpenedInEditor.size(), 1U);
    // Only the selected asset is handed over, not the whole list.
    EXPECT_EQ(mDelegate.mOpenedInEditor[0], std::vector<std::string>{"door_6.wav"});
    controller.setDelegate(nullptr);
    // Without a delegate the call must simply do nothing, so the count stays at one.
    controller.qfMediaAssetsOutlineViewOpenSelectedMediaAssetsInWaveformEditor(list());
    EXPECT_EQ(mDelegate.mOpenedInEditor.size(), 1U);
}

TEST_F(SearchWindowCommandsTests, DropsHandTheirFilesToTheDelegate)
{
    SearchWindowController& controller = make();
    QMimeData one;
    // The query has to survive: the URL is passed on whole, not cut down to a path.
    one.setUrls({QUrl(QStringLiteral("file:///tmp/one.wav?take=2"))});
    QMimeData three;
    // A line break, format placeholders with a percent sign, and letters outside ASCII, written as
    // their UTF-8 bytes. Each would change if the names were split, formatted or encoded wrongly
    // on the way.
    const QString names[] = {QStringLiteral("/tmp/line\nbreak.wav"), QStringLiteral("/tmp/%@ 100%.wav"),
                             QString::fromUtf8("/tmp/\xC3\xA9t\xC3\xA9.wav")};
    three.setUrls({QUrl::fromLocalFile(names[0]), QUrl::fromLocalFile(names[1]), QUrl::fromLocalFile(names[2])});

    EXPECT_EQ(controller.dropOperationForDrag(one, nullptr), Qt::CopyAction);
    // Over the asset list's own viewport the window declines the very drag it accepts elsewhere.
    EXPECT_EQ(controller.dropOperationForDrag(one, list().viewport()), Qt::IgnoreAction);
    QMimeData text;
    // A drag that carries text but no URLs is of no use to the window.
    text.setText(QStringLiteral("door"));
    EXPECT_EQ(controller.dropOperationForDrag(text, nullptr), Qt::IgnoreAction);

    QList<QUrl> oneURLs = SearchWindowController::sURLsOfDrop(one);
    ASSERT_EQ(oneURLs.size(), 1);
    EXPECT_EQ(oneURLs[0].toString().toStdString(), "file:///tmp/one.wav?take=2");
    QList<QUrl> threeURLs = SearchWindowController::sURLsOfDrop(three);
    ASSERT_EQ(threeURLs.size(), 3);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(threeURLs[i].toLocalFile(), names[i]);

    // A real drop on the window.
    QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &three, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the event before it returns, so its state can be checked straight away.
    QApplication::sendEvent(&controller.getWindow(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &three, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&controller.getWindow(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The three files arrive in a single call, not one by one.
    ASSERT_EQ(mDelegate.mReceivedURLs.size(), 1U);
    EXPECT_EQ(mDelegate.mReceivedURLs[0].size(), 3U);

    controller.setDelegate(nullptr);
    // With nobody to hand the files to, the window refuses the drag already while it hovers, and a
    // drop made all the same reports false.
    EXPECT_EQ(controller.dropOperationForDrag(one, nullptr), Qt::IgnoreAction);
    EXPECT_FALSE(controller.performDrop(one));
}
