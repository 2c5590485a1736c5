// The editor window's menus and keys: which items are enabled and how undo and redo are titled, the key commands,
// and the editor's menus joining the window's one menu bar beside the application's.

#include "SAudioEditWindowFixture.h"

#include <QAction>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTest>

using namespace AudioEditWindowFixture;

namespace {

// Keys the editor passes on, as the transport would get them.
struct SRecordingResponder : KeyboardInputHandler {
    // Keeps the key code alone, in order of arrival; KeyTable reads only how many keys came.
    void keyDown(const SKeyEvent& event) override { mKeyCodes.push_back(event.mKeyCode); }
    std::vector<UInt16> mKeyCodes;
};

// Bit 16, so the value 65536. KeyTable sends it along with Return, where the selection is expected
// to stay, although a plain Return clears it.
constexpr UInt32 kCapsLockMask = 1U << 16;

// The helpers drive the controller directly: a selection comes in through the waveform view's
// callback, a key through keyDown, and a menu item through validateMenuItem. What came of it is
// read back from the settings.
class AudioEditWindowControllerMenusTests : public SAudioEditWindowTest {
protected:
    // One channel (1) or both (3) of the stereo ramp.
    void select(UInt64 start, UInt64 duration, UInt64 channelBitmap = 3)
    {
        // The last argument goes with the bitmap: 2 for a bitmap of 3, and 1 for any other value.
        mController->audioWaveformViewSelectionChanged(*mController->getAudioWaveformView(), samples(start),
                                                       samples(duration), channelBitmap,
                                                       (channelBitmap == 3) ? 2 : 1);
    }
    bool enabled(const char* action)
    {
        // A throwaway item that carries nothing but its object name is enough, because validation
        // picks its rule by that name.
        QAction item;
        item.setObjectName(QString::fromLatin1(action));
        return mController->validateMenuItem(item);
    }
    // The item's title once the menu would open.
    std::string titleOf(const char* action, bool* outEnabled = nullptr)
    {
        QAction item;
        item.setObjectName(QString::fromLatin1(action));
        // Validation has to come before the text is read: a new QAction has an empty text, so a
        // title found afterwards was put there by validateMenuItem.
        bool isEnabled = mController->validateMenuItem(item);
        if (outEnabled != nullptr)
            *outEnabled = isEnabled;
        return sText(item.text());
    }
    std::vector<QAction*> editorItems() const
    {
        // Walks the top level of each editor menu only. An item that opens a submenu is in the
        // result, the items inside that submenu are not.
        std::vector<QAction*> items;
        for (QMenu* menu : mController->getEditorMenus())
            for (QAction* item : menu->actions())
                if (!item->isSeparator())
                    items.push_back(item);
        return items;
    }
    // Calls the controller itself instead of posting a Qt key event, so the focused widget has no
    // part in how the key arrives.
    void press(UInt16 keyCode, UInt32 flags) { mController->keyDown({keyCode, "", flags, false}); }
    // The settings hold times; turning them into sample counts at the file's own rate lets the
    // tests compare whole numbers with what they passed to select().
    UInt64 start() const { return CTimeInfo::sampleCountAt(settings().mSelectionStartTime, file().getSampleRate()); }
    UInt64 duration() const { return CTimeInfo::sampleCountAt(settings().mSelectionDuration, file().getSampleRate()); }
    UInt64 playHead() const
    {
        return CTimeInfo::sampleCountAt(settings().mPlayHeadCurrentTime, file().getSampleRate());
    }
};

// Each row: a selection (start, duration, channels), an action and whether it is enabled.
TEST_F(AudioEditWindowControllerMenusTests, EnablingFollowsTheSelectionAndItsChannels)
{
    struct SRow {
        UInt64 mStart;
        UInt64 mDuration;
        UInt64 mChannels;
        const char* mAction;
        bool mEnabled;
    };
    // Cut, delete and crop need both channels, while copy and silence also work on one. A duration
    // of 0 is a bare position: inserting silence is on there and off over a range. Swapping within
    // the selection is off for a range on one channel, yet on when the duration is 0, even with
    // one channel.
    const SRow rows[] = {
            {100, 400, 1, "cut", false},
            {100, 400, 1, "deleteAudioSamples", false},
            {100, 400, 1, "selectionCrop", false},
            {100, 400, 1, "copy", true},
            {100, 400, 1, "selectionMakeSilence", true},
            {100, 400, 3, "cut", true},
            {100, 400, 3, "deleteAudioSamples", true},
            {100, 400, 3, "selectionCrop", true},
            {100, 0, 3, "cut", false},
            {100, 0, 3, "copy", false},
            {100, 0, 3, "createNewAudioEditSessionFromSelection", false},
            {100, 400, 3, "createNewAudioEditSessionFromSelection", true},
            {100, 0, 3, "actionInsertSilence", true},
            {100, 400, 3, "actionInsertSilence", false},
            {100, 400, 3, "actionSwapChannelsInSelection", true},
            {100, 400, 1, "actionSwapChannelsInSelection", false},
            {100, 0, 1, "actionSwapChannelsInSelection", true},
            {100, 0, 3, "actionSwapChannelsInEntireContent", true},
            {100, 0, 3, "actionInvertEntireContent", true},
            {100, 0, 3, "selectAll", true},
            {100, 0, 3, "revertToOriginalFile", false},
            {100, 0, 3, "commitChangesToOriginalFile", false},
            {100, 0, 3, "saveSessionAs", true},
            {100, 0, 3, "closeWindow", true},
            {100, 400, 3, "actionApplyGainToSelection", true},
            {100, 400, 3, "export", true},
    };
    // One file serves all rows, since validating an item runs no action; 2000 frames leave room
    // for the longest selection, 100 to 500.
    openWithFrames(2000);
    for (const SRow& row : rows) {
        select(row.mStart, row.mDuration, row.mChannels);
        EXPECT_EQ(enabled(row.mAction), row.mEnabled) << row.mAction << " " << row.mDuration << " " << row.mChannels;
    }
}

TEST_F(AudioEditWindowControllerMenusTests, SwappingNeedsTwoChannels)
{
    // The session is built by hand here because this test needs one channel, where the other tests
    // work on a stereo file.
    auto session = std::make_unique<CAudioEditSession>();
    CEditMediaFile& mono = *session->getAudioEditActionContext()->mEditMediaFile;
    // The channel count is set before the silence goes in, so that the 1000 frames are made for
    // one channel.
    mono.setChannels(1);
    ASSERT_EQ(mono.insertSilence(0, 1000), kNoError);
    // Without this check a file that had gone back to two channels would make the expectations
    // below fail for a misleading reason.
    ASSERT_EQ(mono.getChannels(), 1U);
    open(std::move(session));
    EXPECT_FALSE(enabled("actionSwapChannelsInSelection"));
    EXPECT_FALSE(enabled("actionSwapChannelsInEntireContent"));
    EXPECT_TRUE(enabled("actionInvertEntireContent"));
}

TEST_F(AudioEditWindowControllerMenusTests, EverythingButClosingIsOffWhileAnActionRuns)
{
    openWithFrames(2000);
    select(100, 400);
    // This only starts the action. It is still running during the checks below because nothing
    // pumps it before settle().
    mController->actionInvertEntireContent();
    ASSERT_TRUE(session().hasRunningAction());
    std::vector<QAction*> items = editorItems();
    // An empty list would let the loop below pass without checking a single item.
    ASSERT_FALSE(items.empty());
    // The expected value is itself a comparison: true for closeWindow and false for each other
    // item, whatever the selection would allow.
    for (QAction* item : items)
        EXPECT_EQ(mController->validateMenuItem(*item), item->objectName() == QLatin1String("closeWindow"))
                << sText(item->objectName());
    ASSERT_TRUE(settle());
    // With both channels still selected, cut comes back once the action is over, so the items were
    // off because of the action and not because of the selection.
    EXPECT_TRUE(enabled("cut"));
}

TEST_F(AudioEditWindowControllerMenusTests, UndoAndRedoAreTitledByTheirNames)
{
    openWithFrames(2000);
    // Starts as true so that the first EXPECT_FALSE proves titleOf() wrote to it.
    bool isEnabled = true;
    EXPECT_EQ(titleOf("editUndo", &isEnabled), "Undo");
    EXPECT_FALSE(isEnabled);
    EXPECT_EQ(titleOf("editRedo", &isEnabled), "Redo");
    EXPECT_FALSE(isEnabled);

    select(0, 500);
    mController->cut();
    // The cut runs as an action, so its name is looked for in the undo title only after the action
    // has settled.
    ASSERT_TRUE(settle());
    EXPECT_EQ(titleOf("editUndo", &isEnabled), "Undo Cut");
    EXPECT_TRUE(isEnabled);
    EXPECT_TRUE(enabled("revertToOriginalFile"));

    // No settle() follows: undoing is expected to take effect before the call returns, and with
    // the only step undone the undo title falls back to the bare word.
    mController->editUndo();
    EXPECT_EQ(titleOf("editRedo", &isEnabled), "Redo Cut");
    EXPECT_TRUE(isEnabled);
    EXPECT_EQ(titleOf("editUndo", &isEnabled), "Undo");
    EXPECT_FALSE(isEnabled);
}

// Each row: a key, its modifiers, and what it does to a selection of 400 samples from 1000 with the play head at
// its start: the selection's start and duration after it, and whether the key went on to the transport.
TEST_F(AudioEditWindowControllerMenusTests, KeyTable)
{
    struct SRow {
        UInt16 mKeyCode;
        UInt32 mFlags;
        UInt64 mStart;
        UInt64 mDuration;
        bool mPassedOn;
    };
    using namespace KeyMap;
    // Modifiers decide as much as the key. Plain Return sets start and duration to 0, but Return
    // with Caps Lock or Shift leaves both alone. Shift with Right moves the end by one sample,
    // from 1400 to 1401. Shift with Left moves the start to 999 and makes the duration 401, so the
    // end stays at 1400. Only Space and Escape are expected to reach the next responder.
    const SRow rows[] = {
            {kReturnKeyCode, 0, 0, 0, false},
            {kReturnKeyCode, kCapsLockMask, 1000, 400, false},
            {kReturnKeyCode, kShiftKeyMask, 1000, 400, false},
            {kUpArrowKeyCode, 0, 1000, 400, false},
            {kDownArrowKeyCode, 0, 1000, 400, false},
            {kDownArrowKeyCode, kShiftKeyMask, 1000, 400, false},
            {kUpArrowKeyCode, kCommandKeyMask, 1000, 400, false},
            {kRightArrowKeyCode, kShiftKeyMask, 1000, 401, false},
            {kLeftArrowKeyCode, kShiftKeyMask, 999, 401, false},
            {kRightArrowKeyCode, kCommandKeyMask, 1000, 400, false},
            {kDeleteKeyCode, kOptionKeyMask, 1000, 400, false},
            {kSpaceKeyCode, 0, 1000, 400, true},
            {kEscapeKeyCode, 0, 1000, 400, true},
    };
    openWithFrames(2000);
    SRecordingResponder transport;
    // The recorder takes the place of the transport at the end of the chain, so a key the editor
    // keeps for itself leaves it empty.
    mController->setNextResponder(&transport);
    for (const SRow& row : rows) {
        // Emptied for each row, so that the count below is of this row's key alone.
        transport.mKeyCodes.clear();
        // Set again each time, because a row before may have cleared or stretched the selection.
        select(1000, 400);
        press(row.mKeyCode, row.mFlags);
        EXPECT_EQ(start(), row.mStart) << row.mKeyCode << " " << row.mFlags;
        EXPECT_EQ(duration(), row.mDuration) << row.mKeyCode << " " << row.mFlags;
        EXPECT_EQ(transport.mKeyCodes.size(), row.mPassedOn ? 1U : 0U) << row.mKeyCode << " " << row.mFlags;
        // Delete with Option must not start a deletion; the unchanged selection alone would not
        // show that, as an action may still be on its way.
        EXPECT_FALSE(session().hasRunningAction()) << row.mKeyCode;
    }
    // The recorder is local to this test while the controller belongs to the fixture and lives
    // longer, so the pointer is taken back before the recorder goes.
    mController->setNextResponder(nullptr);
}

// Return ends the editing of a selection field, which Qt then hands on to the window: the selection stays.
TEST_F(AudioEditWindowControllerMenusTests, ReturnInAFieldEndsItsEditingAndKeepsTheSelection)
{
    openWithFrames(2000);
    mController->getWindow().show();
    mController->getWindow().activateWindow();
    // A widget has the keyboard focus only while its window is the active one, so the test cannot
    // go on without this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&mController->getWindow()));
    select(1000, 400);
    mController->getSelectionStartTextField()->setFocus();
    // Focus may arrive with a later event, so it is waited for rather than read at once.
    ASSERT_TRUE(QTest::qWaitFor([this] { return mController->getSelectionStartTextField()->hasFocus(); }));
    press(KeyMap::kReturnKeyCode, 0);
    EXPECT_EQ(start(), 1000U);
    EXPECT_EQ(duration(), 400U);
    // The same key without a focused field clears the selection, which shows that the focus made
    // the difference above.
    mController->getSelectionStartTextField()->clearFocus();
    press(KeyMap::kReturnKeyCode, 0);
    EXPECT_EQ(duration(), 0U);
}

TEST_F(AudioEditWindowControllerMenusTests, ArrowsMoveThePlayHeadAndDeleteNeedsAllChannels)
{
    openWithFrames(2000);
    // A selection without length puts the play head at 1000. One step right gives 1001 and two
    // steps left from there give 999.
    select(1000, 0);
    press(KeyMap::kRightArrowKeyCode, 0);
    EXPECT_EQ(playHead(), 1001U);
    press(KeyMap::kLeftArrowKeyCode, 0);
    press(KeyMap::kLeftArrowKeyCode, 0);
    EXPECT_EQ(playHead(), 999U);

    // Both key codes are ignored while the selection covers one of the two channels.
    for (UInt16 key : {KeyMap::kDeleteKeyCode, (UInt16) 117}) {
        select(1000, 400, 1);
        press(key, 0);
        EXPECT_FALSE(session().hasRunningAction()) << key;
    }
    select(1000, 400);
    // Now both channels are selected, so the key starts an action: 2000 frames less the 400
    // selected leave 1600.
    press(117, 0);
    ASSERT_TRUE(session().hasRunningAction());
    ASSERT_TRUE(settle());
    EXPECT_EQ(file().getDuration().getSampleCount(), 1600U);
    EXPECT_EQ(sText(*session().getUndoName()), "Delete");
}

// The window's bar holds the application's menus and the editor's, each title once: the editor's File menu takes
// the application's File items after its own.
TEST_F(AudioEditWindowControllerMenusTests, EditorMenusJoinTheOneMenuBar)
{
    openWithFrames(2000);
    QFWindow& window = mController->getWindow();
    // The window is the bar's parent and deletes it, so the raw pointer needs no cleanup here.
    auto* sharedBar = new QMenuBar(&window);
    QMenu* sharedFile = sharedBar->addMenu(QStringLiteral("File"));
    QAction* quit = sharedFile->addAction(QStringLiteral("Quit"));
    sharedBar->addMenu(QStringLiteral("Window"));
    // The shared bar has to be in the layout before showWindow(), so that the editor's menus find
    // a bar to join.
    window.layout()->setMenuBar(sharedBar);
    mController->showWindow();

    // findChildren searches the whole tree below the window, so a second bar nested in some inner
    // widget would be counted too.
    ASSERT_EQ(window.findChildren<QMenuBar*>().size(), 1);
    QSet<QString> titles;
    QMenu* fileMenu = nullptr;
    for (QAction* item : sharedBar->actions()) {
        // Looked up before the title is inserted; the other way round each title would count as
        // its own duplicate.
        EXPECT_FALSE(titles.contains(item->text())) << sText(item->text());
        titles.insert(item->text());
        if (item->text() == QLatin1String("File"))
            fileMenu = item->menu();
    }
    for (const char* title : {"File", "Edit", "Selection", "Process", "Window"})
        EXPECT_TRUE(titles.contains(QString::fromLatin1(title))) << title;
    ASSERT_NE(fileMenu, nullptr);
    // Compared by pointer: the application's own Quit item is in the menu, not a copy of it.
    EXPECT_TRUE(fileMenu->actions().contains(quit));
    EXPECT_NE(fileMenu->findChild<QAction*>(QStringLiteral("saveSession")), nullptr);

    QAction* invert = nullptr;
    for (QAction* item : editorItems())
        if (item->objectName() == QLatin1String("actionInvertEntireContent"))
            invert = item;
    ASSERT_NE(invert, nullptr);
    EXPECT_EQ(sText(invert->text()), "Invert Entire Content");
    // trigger() goes the way a click goes, through the item's connection to the controller, so it
    // also proves that the item is wired.
    invert->trigger();
    EXPECT_TRUE(session().hasRunningAction());
    ASSERT_TRUE(settle());
    EXPECT_EQ(sText(*session().getUndoName()), "Invert Entire Content");
}

} // namespace
