// The delegate's session windows and requests: new search windows are shown, kept and cascaded; a damaged
// document gives one alert and no window; the last window closed after the start-up ends the run with the
// database saved, also when the end is asked for while the database is being written; the command channel's
// requests reach the delegate's stored request.

#include "SQuitRecordingDelegate.h"
#include "Application/LogWindowController.h"
#include "CApplicationInfo.h"
#include "CDatabase.h"
#include "CDictionaryX.h"
#include "CFileX.h"
#include "CLogServices.h"
#include "CQFApplication.h"
#include "CRunLoop.h"
#include "CURLCFImplementation.h"
#include "CommandChannel.h"
#include "QFAppDelegate.h"
#include "QFWindow.h"
#include "SAlertClicks.h"
#include "SRecordingAlerts.h"
#include "STemporaryFolder.h"
#include "SUIFixtures.h"
#include "Search/SearchWindowController.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include <fstream>
#include <iterator>
#include <set>
#include <thread>

namespace {

// Each test gets a fresh delegate whose start-up is not yet marked complete, so a test that
// expects the last closed window to end the run has to set that flag itself. Ends are counted in
// mQuitCount, so the checks after one still run.
class QFAppDelegateSessionWindowsTests : public testing::Test {
protected:
    void TearDown() override
    {
        // The loop walks a copy of the list, because closing a window takes its controller out of
        // the delegate's own list, which would break an iteration over it. The copied pointers
        // also keep each controller alive until its close has returned.
        for (const auto& controller : std::vector(mDelegate->getSessionWindowControllers()))
            controller->getWindow().close();
    }

    // Declared before the delegate so that the colours are installed before it is made and, as
    // members are destroyed in reverse, removed after it is gone.
    SInstalledColorRegistry mColors;
    std::shared_ptr<SQuitRecordingDelegate> mDelegate = std::make_shared<SQuitRecordingDelegate>();
};

TEST_F(QFAppDelegateSessionWindowsTests, ANewSearchWindowIsShownAndKept)
{
    EXPECT_FALSE(mDelegate->haveASearchWindowController());
    std::shared_ptr<SearchWindowController> controller = mDelegate->createSearchWindowControllerWithFileOrNil(nullptr);
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->getWindow().isVisible());
    EXPECT_TRUE(mDelegate->haveASearchWindowController());
    ASSERT_EQ(mDelegate->getSessionWindowControllers().size(), 1U);
    EXPECT_EQ(mDelegate->getSessionWindowControllers()[0].get(), controller.get());
    // With a search window open this flag has to be off; the product's delegate has it on after a
    // launch that opened no window.
    EXPECT_FALSE(mDelegate->getExitUponCompletionOfRapidConvert());
}

TEST_F(QFAppDelegateSessionWindowsTests, ADamagedDocumentGivesOneAlertAndNoWindow)
{
    STemporaryFolder folder("Damaged");
    std::string path = folder.mPath + "/Damaged.snsf";
    // The text starts like a binary property list, so the damage lies behind a plausible header.
    // The unnamed stream is closed at the end of this statement, so the bytes are on disk before
    // they are read back below.
    std::ofstream(path, std::ios::binary) << "bplist00 this is no search session";
    std::string before = sReadBytes(path);
    SRecordingAlerts alerts;
    CFileX file(CURLCFImplementation(CString(path.c_str()), false, 0), path);
    EXPECT_EQ(mDelegate->createSearchWindowControllerWithFileOrNil(&file), nullptr);
    EXPECT_EQ(alerts.getShown().size(), 1U);
    // A controller whose document failed to load must not stay in the list, or the delegate would
    // count a window that nobody can see or close.
    EXPECT_TRUE(mDelegate->getSessionWindowControllers().empty());
    EXPECT_FALSE(mDelegate->haveASearchWindowController());
    EXPECT_EQ(sReadBytes(path), before);
}

TEST_F(QFAppDelegateSessionWindowsTests, ThreeNewWindowsHaveThreeOrigins)
{
    std::set<std::pair<int, int>> origins;
    // The local pointer goes at the end of each pass and the delegate's list keeps the window, so
    // all three are open together. Two windows at the same place would collapse into one set entry
    // and give a size of 2.
    for (int index = 0; index < 3; index++) {
        std::shared_ptr<SearchWindowController> controller =
                mDelegate->createSearchWindowControllerWithFileOrNil(nullptr);
        ASSERT_NE(controller, nullptr);
        QPoint origin = controller->getWindow().pos();
        origins.insert({origin.x(), origin.y()});
    }
    EXPECT_EQ(origins.size(), 3U);
}

TEST_F(QFAppDelegateSessionWindowsTests, TheLastWindowClosedAfterTheStartUpEndsTheRun)
{
    std::shared_ptr<SearchWindowController> first = mDelegate->createSearchWindowControllerWithFileOrNil(nullptr);
    std::shared_ptr<SearchWindowController> second = mDelegate->createSearchWindowControllerWithFileOrNil(nullptr);
    // Set only after both windows are made; without it the second close would leave mQuitCount at
    // 0, as the launching test below shows.
    mDelegate->setApplicationStartupIsComplete(true);
    first->closeWindow();
    EXPECT_EQ(mDelegate->mQuitCount, 0);
    EXPECT_EQ(mDelegate->getSessionWindowControllers().size(), 1U);
    second->closeWindow();
    EXPECT_EQ(mDelegate->mQuitCount, 1);
    EXPECT_TRUE(mDelegate->isTerminating());
    EXPECT_TRUE(mDelegate->getSessionWindowControllers().empty());
}

// A signal's end may come while a write waits in its nested loop: the end's own save waits for it to finish.
TEST_F(QFAppDelegateSessionWindowsTests, AnEndAskedForDuringADatabaseWriteSavesAndEndsAfterIt)
{
    STemporaryFolder folder("DuringWrite");
    CDictionaryX form;
    form.setString(CString("name"), CString("Library"));
    form.setString(CString("locationPath"), CString(folder.mPath.c_str()));
    // The added library marks the database as modified, which gives the end something to save.
    CDatabase::addMediaAssetLibrary(form, 0);
    ASSERT_TRUE(CDatabase::isModified());
    // Posted, not called, so that it runs when the main loop next turns, which can be inside the
    // write started below. The loop gets a bare pointer; the fixture keeps the delegate alive
    // until after the wait.
    Host::CRunLoop::getMain().post(
            [](void* delegate) { static_cast<SQuitRecordingDelegate*>(delegate)->applicationShouldTerminate(); }, mDelegate.get());
    CDatabase::writeDatabaseToFile(CFileX(CURLCFImplementation(CString((folder.mPath + "/Copy.qfdb").c_str()),
            false, 0), 0));
    // The end may still be pending when the write returns, so the loop is run until the quit is
    // counted. The count alone would not show the save; the cleared modified flag does.
    EXPECT_TRUE(sRunLoopUntil([this] { return mDelegate->mQuitCount == 1; }));
    EXPECT_FALSE(CDatabase::isModified());
    // The libraries belong to the whole process, not to the fixture, so they are removed and the
    // removal is saved before the next test.
    CDatabase::removeAllMediaAssetLibraries();
    CDatabase::saveIfModified();
}

TEST_F(QFAppDelegateSessionWindowsTests, AWindowClosedWhileLaunchingEndsNothing)
{
    std::shared_ptr<SearchWindowController> only = mDelegate->createSearchWindowControllerWithFileOrNil(nullptr);
    only->closeWindow();
    EXPECT_EQ(mDelegate->mQuitCount, 0);
}

TEST_F(QFAppDelegateSessionWindowsTests, ARequestOfNothingOpensNoWindowWhileLaunching)
{
    SCommandRequest nothing;
    mDelegate->handleCommandRequest(nothing);
    EXPECT_TRUE(mDelegate->getSessionWindowControllers().empty());
}

TEST(QFAppDelegateCommandChannelTests, RequestsFromOtherStartsAreStored)
{
    auto delegate = std::make_shared<SQuitRecordingDelegate>();
    // This step brings up the command channel. The launch is taken no further, so what arrives is
    // stored and not carried out.
    delegate->applicationWillFinishLaunching();
    ASSERT_NE(delegate->getCommandChannel(), nullptr);
    ASSERT_TRUE(delegate->getCommandChannel()->isListening());

    std::vector<SCommandRequest> requests(2);
    // A newline and a byte that is not valid UTF-8 are both legal in a Linux file name, and the
    // path has to arrive byte for byte.
    requests[0].mPaths = {"/tmp/a.wav", std::string("/tmp/odd\nname\xff.wav")};
    requests[1].mCommand = "Edit";
    requests[1].mPaths = {"/tmp/b.wav"};
    for (const SCommandRequest& request : requests) {
        // -1 stands for no answer yet. The delivery waits on its own thread, because this one has
        // to run the loop that answers it; the join comes before the variables it refers to go out
        // of scope.
        std::atomic<int> delivery = -1;
        std::thread client([&] {
            std::string message;
            delivery = (int) CommandRequest::deliver(request, Host::CApplicationInfo::getIdentifier(), false,
                    message);
        });
        EXPECT_TRUE(sRunLoopUntil([&] { return delivery.load() != -1; }));
        client.join();
        EXPECT_EQ(delivery.load(), (int) CommandRequest::EDelivery::kDelivered);
    }
    // A request without a command lands among the opened files, one with a command among the paths
    // to process, so neither overwrites the other.
    EXPECT_EQ(delegate->getOpenFilesPaths(), requests[0].mPaths);
    EXPECT_EQ(delegate->getOpenFilesModifierFlags(), 0U);
    EXPECT_EQ(delegate->getInitiateProcessingPaths(), requests[1].mPaths);
    // The base's tables answer 0; the product's give "Edit" its action.
    EXPECT_EQ(delegate->getInitiateProcessingFilesAction(), 0U);
    EXPECT_TRUE(delegate->hasPendingActions());
    EXPECT_TRUE(delegate->getMinimizeSplashScreenDelay());
}

TEST(CQFApplicationLogWindowTests, InModeOneAReportIsALineOfTheLogWindowWhichShows)
{
    SInstalledColorRegistry colors;
    LogWindowController logWindow(QStringLiteral("LogWindow"));
    SRecordingAlerts alerts;
    gErrorReportingMode = 1;
    sWarningProc(CString("on the main thread"), nullptr);
    // The join blocks the main thread without running its loop, so a worker's report must return
    // without waiting for the window. Its line appears only once the loop runs below.
    std::thread([] { sErrorProc(CString("on a worker"), nullptr); }).join();
    EXPECT_TRUE(sRunLoopUntil([&] { return logWindow.getTextView().toPlainText().contains("on a worker"); }));
    gErrorReportingMode = 0;
    EXPECT_EQ(logWindow.getTextView().toPlainText().toStdString(),
            "Warning: on the main thread\nError: on a worker\n");
    EXPECT_TRUE(logWindow.getWindow().isVisible());
    EXPECT_TRUE(alerts.getShown().empty());
    logWindow.getWindow().close();
}

TEST(CQFApplicationLogWindowWorkerTests, WorkersReportingInModeOneGiveTheirLinesAfterwards)
{
    SInstalledColorRegistry colors;
    LogWindowController logWindow(QStringLiteral("LogWindow"));
    gErrorReportingMode = 1;
    std::vector<std::thread> workers;
    for (int index = 0; index < 8; index++)
        workers.emplace_back([index] { sErrorProc(CString::make("worker %d", index), nullptr); });
    for (std::thread& worker : workers)
        worker.join();
    // Eight lines, each with its newline, make eight blocks plus an empty last one, hence 9. The
    // order among the workers is not fixed, so each line is looked for by itself.
    EXPECT_TRUE(sRunLoopUntil([&] { return logWindow.getTextView().blockCount() >= 9; }));
    gErrorReportingMode = 0;
    for (int index = 0; index < 8; index++)
        EXPECT_TRUE(logWindow.getTextView().toPlainText().contains(QStringLiteral("Error: worker %1").arg(index)));
    logWindow.getWindow().close();
}

} // namespace
