// The pictures of the session commands: the Open Recent menu of three documents over a search window, the open
// session panel with what it cannot open greyed, and the quit question of three unsaved windows.

#include "CAudioConvertSession.h"
#include "CAudioEditSession.h"
#include "CFileX.h"
#include "CRecentItemsRegistry.h"
#include "CSearchSession.h"
#include "CURLCFImplementation.h"
#include "NSAlertAdditions.h"
#include "QFAppDelegate.h"
#include "SRNAppDelegate.h"
#include "SAlertClicks.h"
#include "SPictureTest.h"
#include "STemporaryFolder.h"
#include "SUIFixtures.h"
#include "SessionWindowController.h"
#include "../SQuitRecordingDelegate.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Both fixture and tests work on a delegate that has finished launching, with documents in a
// temporary folder. The delegate is declared last, so it is destroyed before the color registry
// whose address it was given.
class SessionCommandsPictureTests : public testing::Test {
protected:
    // The extensions are registered before anything is written or opened, since they tell the
    // kinds of document apart. The recent items outlast a test, so they are cleared to make the
    // menu's count exact.
    void SetUp() override
    {
        SRNAppDelegate::registerSessionFileExtensions();
        CRecentItemsRegistry::clearCategory(QFAppDelegate::kRecentSessionsCategory);
        mDelegate->finishLaunchingWithColorRegistry(&mColors.mRegistry);
    }
    void TearDown() override
    {
        // Closing can change the delegate's list, so the loop runs over a copy that also keeps the
        // controllers alive.
        for (const auto& controller : std::vector(mDelegate->getSessionWindowControllers()))
            controller->getWindow().close();
        sRunLoopUntil([this] { return mDelegate->getSessionWindowControllers().empty(); }, 5000);
    }

    std::string path(const std::string& name) const { return mFolder.mPath + "/" + name; }

    // Writing is also what puts a document into the Open Recent menu: the menu test takes no other
    // step with these files.
    void writeConvertDocument(const std::string& name)
    {
        std::string document = path(name);
        ASSERT_EQ(CAudioConvertSession(CFileX(CURLCFImplementation(CString(document.c_str()), false, 0), document))
                          .writeToFile(),
                  kNoError);
    }

    SInstalledColorRegistry mColors;
    SPictureTest mPicture{"session commands"};
    STemporaryFolder mFolder{"SessionPictures"};
    std::shared_ptr<SQuitRecordingDelegate> mDelegate = std::make_shared<SQuitRecordingDelegate>();
};

} // namespace

TEST_F(SessionCommandsPictureTests, TheOpenRecentMenuOfThreeDocuments)
{
    // The order matters, because the menu lists the latest first: "Ambiences.sncf", written last,
    // must become item 0.
    for (const char* name : {"Field Recordings.sncf", "Dialogue & Foley.sncf", "Ambiences.sncf"})
        writeConvertDocument(name);
    mDelegate->createNewSearchSession();
    ASSERT_EQ(mDelegate->getSessionWindowControllers().size(), 1U);
    QWidget& window = mDelegate->getSessionWindowControllers()[0]->getWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QMenu* menu = mDelegate->getOpenRecentMenu();
    // popup returns at once and leaves the menu open, so the test can go on to picture it and read
    // its items.
    menu->popup(window.mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    mPicture.render(*menu, "open recent");
    QList<QAction*> items = menu->actions();
    // Three documents, a separator and the clearing command make five.
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Ambiences.sncf"));
    // Qt takes a single ampersand in an item's text for a shortcut mark, so the name's own one has
    // to be doubled to be seen.
    EXPECT_EQ(items[1]->text(), QStringLiteral("Dialogue && Foley.sncf"));
    EXPECT_TRUE(items[3]->isSeparator());
    EXPECT_EQ(items[4]->text(), QStringLiteral("Clear Menu"));
    menu->close();
}

// The command's own panel, looked at from the next passes while it runs, then cancelled.
TEST_F(SessionCommandsPictureTests, TheOpenSessionPanelGreysWhatItCannotOpen)
{
    fs::create_directories(path("Archive"));
    // Each file holds just one letter, so what the panel greys is decided by the name and not by
    // the content.
    for (const char* name : {"Batch.sncf", "Take.snef", "Library.snsf", "Old Batch.tycf", "Take.wav", "Notes.txt"})
        std::ofstream(path(name)) << "x";
    std::vector<std::string> selectable;
    QTimer poller;
    // openSession does not return while its panel is up, so the looking is done by a timer that
    // fires inside the panel's own event loop. Each pass does one step and returns until the panel
    // is ready.
    QObject::connect(&poller, &QTimer::timeout, [this, &poller, &selectable] {
        QFileDialog* dialog = nullptr;
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* found = qobject_cast<QFileDialog*>(widget); (found != nullptr) && found->isVisible())
                dialog = found;
        if (dialog == nullptr)
            return;
        if (dialog->directory().absolutePath() != QString::fromStdString(mFolder.mPath)) {
            // The panel starts wherever it likes. Once it is sent to the test's folder, the
            // listing needs further passes to follow.
            dialog->setDirectory(QString::fromStdString(mFolder.mPath));
            return;
        }
        auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
        // The dialog fills its list in the background. One folder and six files make seven rows,
        // and fewer would mean that some are still to come.
        if ((list == nullptr) || (list->model()->rowCount(list->rootIndex()) < 7))
            return;
        // Stopped before the picture is taken, so that no further tick can enter this function
        // again while the panel is being handled.
        poller.stop();
        mPicture.render(*dialog, "open session panel");
        for (int row = 0; row < list->model()->rowCount(list->rootIndex()); row++) {
            QModelIndex index = list->model()->index(row, 0, list->rootIndex());
            if (list->model()->flags(index) & Qt::ItemIsSelectable)
                selectable.push_back(index.data().toString().toStdString());
        }
        // Cancels the panel, which ends its loop and lets openSession return to the test.
        dialog->reject();
    });
    poller.start(20);
    mDelegate->openSession();
    // Sorted so that the panel's own order does not matter. Of the seven entries "Take.wav" and
    // "Notes.txt" must be absent.
    std::sort(selectable.begin(), selectable.end());
    EXPECT_EQ(selectable,
              (std::vector<std::string>{"Archive", "Batch.sncf", "Library.snsf", "Old Batch.tycf", "Take.snef"}));
    EXPECT_TRUE(mDelegate->getSessionWindowControllers().empty());
}

TEST_F(SessionCommandsPictureTests, TheQuitQuestionOfThreeUnsavedWindows)
{
    QString shown;
    // The alert below blocks until it is answered, so this has to be queued first. It runs inside
    // the alert's loop, takes the picture and the text, and then clicks Cancel to let the call
    // return.
    QTimer::singleShot(0, [this, &shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        mPicture.render(*box, "quit question");
        shown = box->text();
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QStringLiteral("Cancel"))
                button->click();
    });
    // Asks the question directly from the delegate's strings, without opening three windows. The
    // placeholder in the text is replaced by "3", which is where the number in the expected
    // sentence comes from.
    NSAlertAdditions::showAppModalAlertStyleAndReturnButtonClickedIndexWithStringsTable(
            SAlertRequest::kStyleInformational, CString(QFAppDelegate::kStringsTable), std::string(),
            CString("applicationShouldTerminateMessageText"), CString("applicationShouldTerminateInfoText"),
            CString("applicationShouldTerminateButtonTitles"), TOptional<CString>(),
            {{CString("<SESSIONCOUNT>"), CString("3")}}, nullptr);
    EXPECT_EQ(shown, QStringLiteral("3 windows have unsaved changes. Review them before quitting?"));
}
