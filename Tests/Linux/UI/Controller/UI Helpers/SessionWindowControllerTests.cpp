/*
 * Checks how a session window restores and stores its frame, asks before unsaved changes are lost,
 * saves, names itself and reports errors. Most tests build a controller with make(), script the
 * answers of alerts and panels, trigger an action and call settle() before they look at the
 * results. The answers have to be scripted before the action that asks for them. Session,
 * controller and delegate write to the shared log in mScript, so comparing it checks the order of
 * calls as well as their presence. Tests that run through a table clear or replace this shared
 * state for each case.
 */
#include "SSessionWindowFixture.h"

#include "CEvent.h"
#include "NSAlertAdditions.h"
#include "StringsTable.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QWindow>

using SessionWindowControllerTests = SSessionWindowFixture;

namespace {

using Log = std::vector<std::string>;

// Reads the bytes as UTF-8, so texts can be compared with what Qt returns.
QString sQ(const CString& text)
{
    return QString::fromUtf8(text.getCString().getBytes());
}

} // namespace

TEST_F(SessionWindowControllerTests, RestoresTheStoredFrameInsideTheScreensTitleBarAndAll)
{
    // Frames are outer ones: origin and size with the title bar and borders the window system draws.
    make();
    // The decorations depend on the window system, so a first controller is made just to measure
    // them and is dropped before the cases run.
    QMargins margins = WindowPlacement::getFrameMargins(mController->getWindow());
    mController.reset();
    const QSize extra(margins.left() + margins.right(), margins.top() + margins.bottom());
    const QRect main(0, 0, 1920, 1080);
    // The first size: most of the main screen's free area.
    const QSize first((int) ((1920 - extra.width()) * 0.85), (int) ((1080 - extra.height()) * 0.9));
    // Takes a client size and returns the outer frame. Without decorations, 1000 by 700 ends up at
    // (460, 190): the centre of the main rectangle is (959, 539) in whole numbers, less 499 and
    // 349.
    auto centred = [&](const QSize& size) {
        QRect frame(QPoint(), size + extra);
        frame.moveCenter(main.center());
        return frame;
    };
    struct SCase {
        const char* mName;
        Float32 mX, mY, mWidth, mHeight;
        QRect mExpected;
    };
    // A stored position of 1800 with a width of 1000 covers 120 pixels of the main screen and 880
    // of the second, and the window is expected at 1920, the left edge of the second. The
    // oversized case expects exactly 1920 by 1080 with no extra added, because the decorations
    // have to fit in as well.
    const SCase cases[] = {
            {"first opening", NAN, NAN, 0, 0, centred(first)},
            {"a size below the laid-out one", NAN, NAN, 500, 400, centred(first)},
            {"a stored size", NAN, NAN, 1000, 700, centred({1000, 700})},
            {"a stored place", 100, 50, 1000, 700, {QPoint(100, 50), QSize(1000, 700) + extra}},
            {"the second screen, Y from its top", 2000, 30, 900, 600, {QPoint(2000, 30), QSize(900, 600) + extra}},
            {"the title bar above the screen", 300, -40, 1000, 700, {QPoint(300, 0), QSize(1000, 700) + extra}},
            {"over the right edge", 1800, 100, 1000, 700, {QPoint(1920, 100), QSize(1000, 700) + extra}},
            {"larger than the screen", 10, 10, 4000, 3000, {QPoint(0, 0), QSize(1920, 1080)}},
            {"off every screen", 5000, 40, 1000, 700, centred({1000, 700})},
            {"far above every screen", 100, -90000, 0, 0, centred(first)},
    };
    for (const SCase& entry : cases) {
        SCOPED_TRACE(entry.mName);
        // The cases share four keys, so a value left by the previous case would otherwise be
        // restored here.
        for (int i = 0; i < 4; i++)
            CPreferences::remove(mPrefs[(size_t) i]);
        const Float32 values[] = {entry.mX, entry.mY, entry.mWidth, entry.mHeight};
        for (int i = 0; i < 4; i++) {
            // NAN and 0 mean "leave this one unset", so the last case stores a place but no size.
            // A stored value of exactly 0 cannot be expressed in this table.
            if (!std::isnan(values[i]) && (values[i] != 0))
                store(i, values[i]);
        }
        mScript.mLog.clear();
        make()->showWindow();
        QFWindow& window = mController->getWindow();
        // Both entries say hidden: the frame is settled and the subviews are set up before the
        // window appears, so the user sees no jump.
        EXPECT_EQ(mScript.mLog, (Log{"adjust hidden", "finalize hidden"}));
        // The delegate records the outer origin with the client size, hence the decorations come
        // off the size only.
        EXPECT_EQ(mDelegate.mAdjustedFrom, QRect(entry.mExpected.topLeft(), entry.mExpected.size() - extra));
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.frameGeometry(), entry.mExpected);
        // Restoring, whatever it had to mend, loses none of what was stored.
        for (int i = 0; i < 4; i++) {
            // For example, -40 stays stored although the window is shown at 0.
            if (!std::isnan(values[i]) && (values[i] != 0))
                EXPECT_EQ(stored(i), values[i]) << i;
        }
        mController.reset();
    }
}

// The delegate has the last word over the stored place: 500, 40 is restored first and the window
// ends up at 60, 70.
TEST_F(SessionWindowControllerTests, DelegateAdjustsAndMovesAndResizesStoreAtOnce)
{
    store(0, 500);
    store(1, 40);
    mDelegate.mAdjustTo = QPoint(60, 70);
    make()->showWindow();
    QFWindow& window = mController->getWindow();
    EXPECT_EQ(window.pos(), QPoint(60, 70));

    // Screen coordinates run on across both screens, so 2100 is stored as it is and not relative
    // to the second screen. The pass of the event loop lets the move arrive.
    window.move(2100, 130);
    QTest::qWait(0);
    EXPECT_EQ(stored(0), 2100);
    EXPECT_EQ(stored(1), 130);
    // The stored size is the client size, without the decorations; the stored origin is that of
    // the outer frame.
    window.resize(900, 650);
    QTest::qWait(0);
    EXPECT_EQ(stored(2), 900);
    EXPECT_EQ(stored(3), 650);
}

// A frame the controller picked by itself must not be stored as if the user had chosen it, so the
// defaults still come back at the end.
TEST_F(SessionWindowControllerTests, ShowCloseShowChangesNoPreference)
{
    make()->showWindow();
    QTest::qWait(0);
    // Closes directly, without the question that closeWindow() may ask.
    mController->doClose();
    mController->showWindow();
    QTest::qWait(0);
    EXPECT_TRUE(std::isnan(stored(0)));
    EXPECT_TRUE(std::isnan(stored(1)));
    EXPECT_EQ(stored(2), 0);
    EXPECT_EQ(stored(3), 0);
}

TEST_F(SessionWindowControllerTests, ClosingAsksBeforeLosingChanges)
{
    enum EPanel { kNoPanel, kPanelOK, kPanelCancel };
    struct SCase {
        const char* mName;
        bool mHasFile;
        bool mIsDirty;
        // The button the scripted alert answers with: 0 saves, 1 cancels, 2 closes without saving,
        // and -1 scripts no answer.
        int mAlertButton;
        EPanel mPanel;
        bool mWriteSucceeds;
        Log mLog;
        bool mStaysOpen;
        size_t mWrites;
    };
    // Activity is paused first in every case and resumed only in the two where the user cancels. A
    // failed save leaves the window open. The panel is scripted only for untitled sessions, as a
    // session with a file saves to that file.
    const SCase cases[] = {
            {"unmodified", true, false, -1, kNoPanel, true, {"pause", "close"}, false, 0},
            {"save", true, true, 0, kNoPanel, true, {"pause", "save", "close"}, false, 1},
            {"save fails", true, true, 0, kNoPanel, false, {"pause", "save"}, true, 1},
            {"save untitled", false, true, 0, kPanelOK, true, {"pause", "save", "close"}, false, 1},
            {"save untitled fails", false, true, 0, kPanelOK, false, {"pause", "save", "cancelled"}, true, 1},
            {"panel cancel", false, true, 0, kPanelCancel, true, {"pause", "cancelled", "resume"}, true, 0},
            {"alert cancel", true, true, 1, kNoPanel, true, {"pause", "cancelled", "resume"}, true, 0},
            {"don't save", false, true, 2, kNoPanel, true, {"pause", "close"}, false, 0},
    };
    for (const SCase& entry : cases) {
        SCOPED_TRACE(entry.mName);
        // Assigned in place, so the reference the delegate holds stays valid. It has to come
        // before the success flag is set, since it resets that too.
        mScript = SSessionScript();
        mScript.mWriteSucceeds = entry.mWriteSucceeds;
        make(entry.mHasFile ? makeDocument("doc.snsf") : std::string())->showWindow();
        mController->getSession().setDirty(entry.mIsDirty);
        if (entry.mAlertButton >= 0)
            mAlerts.script(entry.mAlertButton);
        if (entry.mPanel == kPanelOK)
            mPanels.scriptOK(mFolder.mPath + "/chosen");
        else if (entry.mPanel == kPanelCancel)
            mPanels.scriptCancel();
        // Drops the entries made while the window was opened, so the log holds the closing alone.
        mScript.mLog.clear();
        mAlerts.mRequests.clear();

        mController->closeWindow();
        settle();
        EXPECT_EQ(mScript.mLog, entry.mLog);
        EXPECT_EQ(mController->getWindow().isVisible(), entry.mStaysOpen);
        EXPECT_EQ(mScript.mWrites.size(), entry.mWrites);
        // The question depends on unsaved changes alone and is asked once, however the saving
        // goes.
        EXPECT_EQ(mAlerts.mRequests.size(), entry.mIsDirty ? 1U : 0U);
        // The name as chosen: closing adds no extension.
        if ((entry.mPanel == kPanelOK) && !mScript.mWrites.empty()) {
            EXPECT_EQ(mScript.mWrites.front(), mFolder.mPath + "/chosen");
        }
        mController.reset();
    }
}

TEST_F(SessionWindowControllerTests, UnsavedChangesAlertComesFromTheShippedTable)
{
    make(makeDocument("Field Take.snsf"))->showWindow();
    mController->getSession().setDirty(true);
    // Cancel is enough here, since the test only looks at the request and not at what follows from
    // it.
    mAlerts.script(1);
    mController->closeWindow();
    settle();
    ASSERT_EQ(mAlerts.mRequests.size(), 1U);
    const SAlertRequest& alert = mAlerts.mRequests.front();
    EXPECT_EQ(alert.mStyle, SAlertRequest::kStyleWarning);
    // The name appears in quotes and without its extension.
    EXPECT_TRUE(sQ(alert.mMessageText).contains("\"Field Take\""));
    ASSERT_EQ(alert.mButtonTitles.size(), 3U);
    EXPECT_EQ(sQ(alert.mButtonTitles[0]), "Save");
    EXPECT_EQ(sQ(alert.mButtonTitles[2]), "Don't Save");
}

TEST_F(SessionWindowControllerTests, ShippedTableHoldsTheFourKeysWithoutCommasInTitles)
{
    const StringsTable& table = StringsTable::get(SessionWindowController::kStringsTable);
    EXPECT_EQ(table.getFaultLine(), 0U);
    for (const char* key : {"closeWindowMenuItemTitle", "askSaveChangesMessageText", "askSaveChangesInfoText",
                            "askSaveChangesButtonTitles"})
        EXPECT_TRUE(table.hasKey(key)) << key;
    // Together with the four checks above, this shows that the table holds no further key.
    EXPECT_EQ(table.getCount(), 4U);
    EXPECT_TRUE(table.getString(std::string("askSaveChangesMessageText")).find("<SESSIONNAME>") != std::string::npos);
    std::vector<CString> titles =
            NSAlertAdditions::splitButtonTitles(table.getString(CString("askSaveChangesButtonTitles")));
    // The titles are stored as one string that is split into buttons, so a comma inside a title
    // would yield a fourth one and a space after a comma would show up at the start of a title.
    ASSERT_EQ(titles.size(), 3U);
    for (const CString& title : titles)
        EXPECT_FALSE(title.isEmpty() || sQ(title).startsWith(' '));
}

TEST_F(SessionWindowControllerTests, SaveAsOffersTheFileNameAndAddsAMissingExtension)
{
    make();
    EXPECT_EQ(mController->savePanel().mNameFieldValue, "Untitled.snsf");
    struct SCase {
        const char* mChosen;
        const char* mSaved;
        const char* mTitle;
    };
    // "take" has no extension and gets one; "take.v2" already has one and keeps it. Both show the
    // title "take", as the last extension is left out.
    const SCase cases[] = {{"take", "take.snsf", "take"}, {"take.v2", "take.v2", "take"}};
    for (const SCase& entry : cases) {
        mScript.mWrites.clear();
        mPanels.scriptOK(mFolder.mPath + "/" + entry.mChosen);
        mController->saveSessionAs();
        settle();
        ASSERT_EQ(mScript.mWrites.size(), 1U);
        EXPECT_EQ(mScript.mWrites.front(), mFolder.mPath + "/" + entry.mSaved);
        // windowTitle() returns the raw text, including the "[*]" that Qt replaces by the modified
        // mark on screen.
        EXPECT_EQ(mController->getWindow().windowTitle(), QString(entry.mTitle) + "[*]");
        EXPECT_EQ(mController->getWindow().windowFilePath().toStdString(), mFolder.mPath + "/" + entry.mSaved);
    }
    // The panel now offers the name of the last file saved, with the extension the user gave it.
    EXPECT_EQ(mController->savePanel().mNameFieldValue, "take.v2");

    // Save with a file writes it; Cancel does nothing.
    mScript.mWrites.clear();
    mController->saveSession();
    EXPECT_EQ(mScript.mWrites.size(), 1U);
    mPanels.scriptCancel();
    mController->saveSessionAs();
    settle();
    // Still the one write from saveSession(), as the list was not cleared in between.
    EXPECT_EQ(mScript.mWrites.size(), 1U);
}

TEST_F(SessionWindowControllerTests, MenuActionsAreEnabledAsTheSessionAllows)
{
    make();
    struct SCase {
        const char* mAction;
        bool mIsDirty;
        bool mEnabled;
    };
    // Closing and saving under a new name are possible at any time, plain saving only with
    // changes. An action the controller does not know, or one without a name, is disabled.
    const SCase cases[] = {
            {"closeWindow", false, true}, {"closeWindow", true, true}, {"saveSession", false, false},
            {"saveSession", true, true}, {"saveSessionAs", false, true}, {"saveSessionAs", true, true},
            {"performZoom", true, false}, {"", true, false},
    };
    for (const SCase& entry : cases) {
        mController->getSession().setDirty(entry.mIsDirty);
        QAction item;
        // The object name is what tells the controller which command the item stands for.
        item.setObjectName(entry.mAction);
        EXPECT_EQ(mController->validateMenuItem(item), entry.mEnabled) << entry.mAction << entry.mIsDirty;
        if (QString(entry.mAction) == "closeWindow") {
            // The item was created without a text, so the title must have been set during
            // validation.
            EXPECT_EQ(item.text(), "Close Window");
        }
    }
    QAction item;
    mController->updateMenuItem(item, 3);
    // A new QAction is enabled, so the call itself must have disabled it.
    EXPECT_FALSE(item.isEnabled());
}

TEST_F(SessionWindowControllerTests, ModifiedEventsSetTheEditedMark)
{
    make();
    QFWindow& window = mController->getWindow();
    mController->getSession().setDirty(true);
    EXPECT_TRUE(window.isWindowModified());
    mController->getSession().setDirty(false);
    EXPECT_FALSE(window.isWindowModified());

    // The session is unmodified at this point, so the mark can only come from the parameter
    // carried by the event.
    CEvent modified(CSession::kDirtyChangedEventKind);
    UInt32 one = 1;
    modified.setParameter(CSession::kDirtyParameter, 'magn', sizeof(one), &one);
    EXPECT_EQ(mController->handleEvent(&modified), kNoError);
    EXPECT_TRUE(window.isWindowModified());
    CEvent other('Othr');
    // An event of another kind is answered with an error, so the caller can tell that it was not
    // handled.
    EXPECT_EQ(mController->handleEvent(&other), makeError('CEvt', 1));
}

TEST_F(SessionWindowControllerTests, UnreadableDocumentHandsOutItsErrorAndShowsAndWritesNothing)
{
    std::string path = makeDocument("cut.snsf");
    std::string whole = sReadAll(path);
    // Half of the 38 bytes leaves "SNSF test document,", which the test session refuses to read.
    std::filesystem::resize_file(path, whole.size() / 2);
    std::string half = sReadAll(path);
    SError error = kNoError;
    make(path, &error);
    EXPECT_EQ(error, makeError('TsRd', 1));
    EXPECT_FALSE(mController->isWindowLoaded());
    // The controller is gone before the file is read again, so a write during its destruction
    // would be noticed too.
    mController.reset();
    EXPECT_EQ(sReadAll(path), half);
    EXPECT_TRUE(mScript.mWrites.empty());

    // Starts out as an error, so the kNoError checked below must have been written by make().
    SError none = makeError('TsRd', 9);
    make(makeDocument("whole.snsf"), &none);
    EXPECT_EQ(none, kNoError);
}

TEST_F(SessionWindowControllerTests, NamesShowLiterally)
{
    // The names contain the placeholder of the alert text, a format specifier, a line break and
    // Qt's own "[*]" mark. Each must appear as it is and not be replaced or interpreted.
    for (const char* name : {"\"<SESSIONNAME>\" %@", "two\nlines", "[*] 100%"}) {
        make(makeDocument((std::string(name) + ".snsf").c_str()))->showWindow();
        // The native window has the finished title, with the mark already resolved, whereas
        // windowTitle() would still contain the placeholder.
        QWindow* shown = mController->getWindow().windowHandle();
        EXPECT_EQ(shown->title(), QString::fromUtf8(name));
        mController->getSession().setDirty(true);
        EXPECT_EQ(shown->title(), QString::fromUtf8(name) + "*");
        mAlerts.script(1);
        mController->closeWindow();
        settle();
        ASSERT_FALSE(mAlerts.mRequests.empty());
        // The requests of all rounds pile up in the list, so the last one belongs to this name.
        EXPECT_TRUE(sQ(mAlerts.mRequests.back().mMessageText).contains(QString::fromUtf8(name))) << name;
        mController.reset();
    }
    // Bytes that are no UTF-8: the document opens, and its window shows the name the session gives.
    make(makeDocument("bad\xFF.snsf"))->showWindow();
    // No fixed text is expected for such bytes; title and session only have to agree.
    EXPECT_EQ(mController->getWindow().windowHandle()->title(), sQ(mController->getSession().getName()));
}

TEST_F(SessionWindowControllerTests, DelegateMayDropTheControllerInsideTheCloseCall)
{
    make();
    // The delegate resets the fixture's own pointer from inside the close call. With no changes
    // there is no question, so this already happens within closeWindow() and needs no settle().
    mDelegate.mDropOnClose = &mController;
    mController->showWindow();
    mController->closeWindow();
    EXPECT_EQ(mController, nullptr);

    make()->showWindow();
    mDelegate.mDropOnClose = &mController;
    mController->getSession().setDirty(true);
    // The second round takes the path through the alert, where the controller is dropped while the
    // answer is being handled.
    mAlerts.script(2);
    mController->closeWindow();
    settle();
    EXPECT_EQ(mController, nullptr);
    // Nothing may be logged after "close", since the controller no longer exists by then.
    EXPECT_EQ(mScript.mLog.back(), "close");
    QTest::qWait(0);
}
