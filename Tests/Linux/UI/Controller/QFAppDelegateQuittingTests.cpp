// Quitting over real editor windows: ended at once when nothing is unsaved, the windows closed and the database
// written when only it changed, each unsaved window's own question (Save, Don't Save, Cancel), the quit question of
// three unsaved windows with each of its buttons, a save that fails, requests while a quit is under way or a modal
// window is up, and the desktop session's end.

#include "SQuitRecordingDelegate.h"
#include "Audio Edit/AudioEditWindowController.h"
#include "Audio Edit/installAudioEditActionUI.h"
#include "CAudioEditSession.h"
#include "CDatabase.h"
#include "CDictionaryX.h"
#include "CFileX.h"
#include "CMediaFileMetadata.h"
#include "CMediaStartUp.h"
#include "CQFApplication.h"
#include "CSession.h"
#include "CURLCFImplementation.h"
#include "ProgramRunner.h"
#include "QFAppDelegate.h"
#include "SAlertClicks.h"
#include "SLogRecorder.h"
#include "SScriptedPanels.h"
#include "STemporaryFolder.h"
#include "SUIFixtures.h"

#include <gtest/gtest.h>

#include <QDialog>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

using ETerminateReply = QFAppDelegate::ETerminateReply;

// The buttons of a window's own question and of the quit question, by index.
constexpr int kSave = 0, kCancel = 1, kDontSave = 2;
constexpr int kReview = 0, kDiscard = 2;

CFileX sFileAt(const std::string& path)
{
    return CFileX(CURLCFImplementation(CString(path.c_str()), false, 0), path);
}

bool sRunUntilIdle(CAudioEditSession& session)
{
    return sRunLoopUntil([&session] { return !session.hasRunningAction(); });
}

class QFAppDelegateQuittingTests : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CMediaStartUp::run();
        installAudioEditActionUI();
    }

    QFAppDelegateQuittingTests() { mDelegate->setApplicationStartupIsComplete(true); }

    void TearDown() override
    {
        closeEverything();
        // The end sends every later report to the log file alone.
        gErrorReportingMode = mReportingMode;
        CAudioEditSession::sFileExtension = mExtension;
    }

    // The windows closed and the database as it was, for the next case.
    void closeEverything()
    {
        // Unchanged first: closing asks nothing then.
        for (const auto& controller : std::vector(mDelegate->getSessionWindowControllers())) {
            controller->getSession().setDirty(false);
            controller->getWindow().close();
        }
        sRunLoopUntil([this] { return mDelegate->getSessionWindowControllers().empty(); }, 5000);
        if (CDatabase::getMediaAssetLibraryCount() > 0)
            CDatabase::removeAllMediaAssetLibraries();
        CDatabase::saveIfModified();
    }

    // A saved document of a short take in its own folder, opened in an editor and loaded; with an edit (a marker
    // at 1234) when unsaved.
    std::shared_ptr<AudioEditWindowController> openEditor(const std::string& name, bool isUnsaved)
    {
        std::string folder = mFolder.mPath + "/" + name;
        fs::create_directories(folder);
        std::string take = folder + "/take.wav";
        EXPECT_EQ(sRunProgram({"sox", "-R", "-n", "-r", "44100", "-c", "1", "-b", "16", take, "synth", "0.2",
                               "whitenoise", "vol", "0.5"}), 0);
        CAudioEditSession imported(sFileAt(take), false);
        EXPECT_TRUE(sRunUntilIdle(imported));
        CFileX document = sFileAt(documentPath(name));
        imported.startSave(&document, false, true, nullptr);
        EXPECT_TRUE(sRunUntilIdle(imported));

        std::shared_ptr<AudioEditWindowController> editor =
                mDelegate->createAudioEditWindowControllerWithFileOrNil(&document, true);
        EXPECT_NE(editor, nullptr);
        if (editor == nullptr)
            return nullptr;
        CAudioEditSession& session = editor->getAudioEditSession();
        EXPECT_TRUE(sRunUntilIdle(session));
        if (isUnsaved) {
            auto* marker = new CMarker;
            marker->mTime = CTimeInfo::samples(1234, 44100.0);
            session.getMediaFileMetadata()->addMarker(marker);
            session.setDirty(true);
        }
        return editor;
    }

    std::string documentPath(const std::string& name) const { return mFolder.mPath + "/" + name + "/take.snef"; }

    // The markers of the document as saved.
    UInt32 savedMarkerCount(const std::string& name) const
    {
        CAudioEditSession reloaded(sFileAt(documentPath(name)), true);
        reloaded.startLoad();
        EXPECT_TRUE(sRunUntilIdle(reloaded));
        return reloaded.getMediaFileMetadata()->getMarkers().getCount();
    }

    // A change of the database that only its save writes.
    void changeDatabase()
    {
        CDictionaryX form;
        form.setString(CString("name"), CString("Library"));
        form.setString(CString("locationPath"), CString(mFolder.mPath.c_str()));
        CDatabase::addMediaAssetLibrary(form, 0);
        ASSERT_TRUE(CDatabase::isModified());
    }

    bool hasAsked(size_t index, const std::string& text)
    {
        return (index < mAlerts.mRequests.size()) &&
               (std::string(mAlerts.mRequests[index].mMessageText.getCString().getBytes()) == text);
    }

    SInstalledColorRegistry mColors;
    SScriptedAlerts mAlerts;
    SScriptedFilePanels mPanels;
    STemporaryFolder mFolder{"Quitting"};
    SInt32 mReportingMode = gErrorReportingMode;
    CString mExtension = (CAudioEditSession::sFileExtension = CString("snef"));
    std::shared_ptr<SQuitRecordingDelegate> mDelegate = std::make_shared<SQuitRecordingDelegate>();
};

struct SQuitCase {
    const char* mName;
    // The editors, each unsaved or not.
    std::vector<bool> mIsUnsaved;
    bool mIsDatabaseChanged;
    // The quit question's answer (when it is asked), then each window's own.
    std::vector<int> mAnswers;
    ETerminateReply mReply;
    bool mEnds;
    size_t mWindowsLeft;
    // The documents that hold their edit afterwards; the others are unchanged on disk.
    std::vector<bool> mIsSaved;
};

TEST_F(QFAppDelegateQuittingTests, EachWayThroughAQuit)
{
    const std::vector<bool> clean = {false}, one = {true}, three = {true, true, true};
    const SQuitCase cases[] = {
            {"nothing unsaved", clean, false, {}, ETerminateReply::kNow, true, 1, clean},
            {"database changed", clean, true, {}, ETerminateReply::kLater, true, 0, clean},
            {"one saved", one, false, {kSave}, ETerminateReply::kLater, true, 0, one},
            {"one discarded", one, false, {kDontSave}, ETerminateReply::kLater, true, 0, clean},
            {"one kept", one, false, {kCancel}, ETerminateReply::kLater, false, 1, clean},
            {"three reviewed", three, false, {kReview, kSave, kDontSave, kSave}, ETerminateReply::kLater, true, 0,
             {true, false, true}},
            {"three kept", three, false, {kCancel}, ETerminateReply::kLater, false, 3, {false, false, false}},
            {"three discarded", three, true, {kDiscard}, ETerminateReply::kLater, true, 3, {false, false, false}},
    };
    for (const SQuitCase& quit : cases) {
        SCOPED_TRACE(quit.mName);
        mDelegate = std::make_shared<SQuitRecordingDelegate>();
        mDelegate->setApplicationStartupIsComplete(true);
        mAlerts.mRequests.clear();
        std::vector<std::string> names, before;
        for (size_t index = 0; index < quit.mIsUnsaved.size(); index++) {
            names.push_back(std::string(quit.mName) + " " + std::to_string(index));
            ASSERT_NE(openEditor(names.back(), quit.mIsUnsaved[index]), nullptr);
            before.push_back(sReadBytes(documentPath(names.back())));
        }
        if (quit.mIsDatabaseChanged)
            changeDatabase();
        for (int answer : quit.mAnswers)
            mAlerts.script(answer);

        EXPECT_EQ(mDelegate->applicationShouldTerminate(), quit.mReply);
        EXPECT_TRUE(sRunLoopUntil([&] {
            return mAlerts.mScript.mAnswers.empty() && (mAlerts.mScript.mPending == 0) &&
                   (mDelegate->mQuitCount == (quit.mEnds ? 1 : 0)) &&
                   (mDelegate->getSessionWindowControllers().size() == quit.mWindowsLeft);
        }));
        EXPECT_EQ(mDelegate->isTerminating(), quit.mEnds);
        EXPECT_EQ(hasAsked(0, "3 windows have unsaved changes. Review them before quitting?"),
                  quit.mIsUnsaved.size() == 3);
        EXPECT_EQ(mAlerts.mRequests.size(), quit.mAnswers.size());
        // Ending writes a changed database, whichever way it went.
        EXPECT_FALSE(quit.mEnds && CDatabase::isModified());
        for (size_t index = 0; index < names.size(); index++) {
            if (quit.mIsSaved[index])
                EXPECT_EQ(savedMarkerCount(names[index]), 1U) << index;
            else
                EXPECT_EQ(sReadBytes(documentPath(names[index])), before[index]) << index;
        }
        closeEverything();
    }
}

// A quit cancelled at its question is over: closing one window afterwards closes that one alone.
TEST_F(QFAppDelegateQuittingTests, AfterACancelledQuitAClosedWindowClosesAlone)
{
    for (const char* name : {"a", "b", "c"})
        ASSERT_NE(openEditor(name, true), nullptr);
    mAlerts.script(kCancel);
    mDelegate->applicationShouldTerminate();
    ASSERT_TRUE(sRunLoopUntil([this] { return mAlerts.mRequests.size() == 1; }));
    EXPECT_FALSE(mDelegate->isTerminating());

    mAlerts.script(kDontSave);
    mDelegate->getSessionWindowControllers()[1]->closeWindow();
    EXPECT_TRUE(sRunLoopUntil([this] { return mDelegate->getSessionWindowControllers().size() == 2; }));
    QTest::qWait(50);
    EXPECT_EQ(mDelegate->getSessionWindowControllers().size(), 2U);
    EXPECT_EQ(mAlerts.mRequests.size(), 2U);
    EXPECT_EQ(mDelegate->mQuitCount, 0);
}

// A save that cannot be written (its folder a plain file) reports once and cancels the quit; the window and its
// changes stay.
TEST_F(QFAppDelegateQuittingTests, AFailedSaveCancelsTheQuit)
{
    mDelegate->createNewAudioEditSession();
    ASSERT_EQ(mDelegate->getSessionWindowControllers().size(), 1U);
    CSession& session = mDelegate->getSessionWindowControllers()[0]->getSession();
    session.setDirty(true);
    std::string blocked = mFolder.mPath + "/blocked";
    std::ofstream(blocked) << "a file where the document's folder should be";
    SLogRecorder log;
    mAlerts.script(kSave);
    mPanels.scriptOK(blocked + "/untitled.snef");

    EXPECT_EQ(mDelegate->applicationShouldTerminate(), ETerminateReply::kLater);
    EXPECT_TRUE(sRunLoopUntil([this] { return !mDelegate->isTerminating(); }));
    EXPECT_TRUE(sRunLoopUntil([&] { return log.countErrors("CAudioEditActionSave") > 0; }));
    QTest::qWait(50);
    EXPECT_EQ(log.countErrors("CAudioEditActionSave"), 1U);
    EXPECT_EQ(mDelegate->mQuitCount, 0);
    EXPECT_EQ(mDelegate->getSessionWindowControllers().size(), 1U);
    EXPECT_TRUE(session.isDirty());
}

// While a quit waits for a window's answer, another request is logged and dropped; the first one goes on.
TEST_F(QFAppDelegateQuittingTests, ASecondRequestWhileAQuitIsUnderWayIsDropped)
{
    ASSERT_NE(openEditor("only", true), nullptr);
    SLogRecorder log;
    mAlerts.script(kDontSave);
    EXPECT_EQ(mDelegate->applicationShouldTerminate(), ETerminateReply::kLater);
    EXPECT_EQ(mDelegate->applicationShouldTerminate(), ETerminateReply::kCancel);
    EXPECT_EQ(log.countMessages("a quit is already under way"), 1U);
    EXPECT_TRUE(sRunLoopUntil([this] { return mDelegate->mQuitCount == 1; }));
    QTest::qWait(50);
    EXPECT_EQ(mDelegate->mQuitCount, 1);
    EXPECT_EQ(mAlerts.mRequests.size(), 1U);
}

// A request while a modal dialog is up starts once it closed.
TEST_F(QFAppDelegateQuittingTests, ARequestDuringAModalDialogStartsAfterIt)
{
    ASSERT_NE(openEditor("behind", false), nullptr);
    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ASSERT_TRUE(sRunLoopUntil([] { return QApplication::activeModalWidget() != nullptr; }));
    EXPECT_EQ(mDelegate->applicationShouldTerminate(), ETerminateReply::kLater);
    QTest::qWait(150);
    EXPECT_EQ(mDelegate->mQuitCount, 0);
    EXPECT_FALSE(mDelegate->isTerminating());
    dialog.close();
    EXPECT_TRUE(sRunLoopUntil([this] { return mDelegate->mQuitCount == 1; }));
    EXPECT_EQ(mDelegate->getSessionWindowControllers().size(), 1U);
}

// The desktop session's end: with interaction the quit is answered before it returns; without, an unsaved window
// keeps the session. The database is saved either way.
TEST_F(QFAppDelegateQuittingTests, TheDesktopSessionsEnd)
{
    const struct {
        bool mAllowsInteraction;
        std::vector<int> mAnswers;
        bool mMayEnd;
        size_t mWindowsLeft;
    } cases[] = {
            {false, {}, false, 1},
            {true, {kCancel}, false, 1},
            {true, {kDontSave}, true, 0},
    };
    for (const auto& end : cases) {
        SCOPED_TRACE(end.mAnswers.size());
        mDelegate = std::make_shared<SQuitRecordingDelegate>();
        mDelegate->setApplicationStartupIsComplete(true);
        ASSERT_NE(openEditor("session end", true), nullptr);
        changeDatabase();
        for (int answer : end.mAnswers)
            mAlerts.script(answer);
        SLogRecorder log;
        EXPECT_EQ(mDelegate->applicationShouldTerminateForSessionEnd(end.mAllowsInteraction), end.mMayEnd);
        EXPECT_EQ(mDelegate->mQuitCount, end.mMayEnd ? 1 : 0);
        EXPECT_EQ(mDelegate->getSessionWindowControllers().size(), end.mWindowsLeft);
        EXPECT_EQ(log.countMessages("desktop session's end is cancelled"), end.mAllowsInteraction ? 0U : 1U);
        EXPECT_FALSE(CDatabase::isModified());
        closeEverything();
        fs::remove_all(mFolder.mPath + "/session end");
    }
}

} // namespace
