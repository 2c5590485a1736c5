// The editor's commands on fades, loops, markers and regions: the contextual menus and the item they were opened
// for, the commands of the submenus' items, the between-markers sheet and applying a plug-in from its item.

#include "SAudioEditItemsFixture.h"

#include "Audio Edit/SelectionSetBetweenMarkersSpecifiedWindow.h"
#include "Audio Edit/installAudioEditActionUI.h"
#include "CAudioEditActionUI.h"
#include "CDictionaryX.h"
#include "CQFGainAudioPlugin.h"
#include "CAudioPluginRegistry.h"
#include "MenuAdditions.h"
#include "PlaybackControlsUIHelper.h"
#include "PluginContainerView.h"
#include "PopUpButton.h"
#include "SEnvironmentScope.h"
#include "WindowSheets.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <functional>

using namespace AudioEditWindowFixture;

namespace {

using C = AudioEditWindowController;

// The helpers work on the mController and session of the fixture, so a test has to open a document
// with openWithFrames before it calls view(), item() or saveFresh(). A contextual menu is taken
// from the controller, its item is found by action name, and closeMenu() ends the command. Items
// of the submenus can be built with submenuItem() and handed to the controller without a menu.
class AudioEditWindowControllerItemsTests : public SAudioEditItemsTest {
protected:
    // Dereferenced without a check and looked up on each call, so the view belongs to the
    // controller that is current then. Don't keep the reference over another openWithFrames.
    QFAudioWaveformView& view() const { return *mController->getAudioWaveformView(); }
    // The contextual menu's item of that action.
    QAction* item(QMenu* menu, const char* action) const
    {
        // The callers trigger the result directly, so a name that is not in the menu ends in a
        // null pointer there, not in a failed expectation.
        return NSMenuAdditions::submenuItemWithAction(*menu, QString::fromLatin1(action));
    }
    // A document saved just now: nothing to ask about when it closes.
    void saveFresh()
    {
        std::string document = path("items.snef");
        CFileX documentFile = sFileAt(document);
        session().startSave(&documentFile, false, true, nullptr);
        // The save only starts above and needs passes to finish, so it is settled before the dirty
        // flag is read. A failed ASSERT here leaves this helper but not the test that called it.
        ASSERT_TRUE(settle());
        ASSERT_FALSE(session().isDirty());
    }
    // The item of the list for the action of a submenu's item.
    static std::unique_ptr<QAction> submenuItem(const char* action, void* object)
    {
        // The action stands in no menu. It carries what the controller's commands are given to
        // work with: the action name as object name and the markup object as a bare pointer in the
        // data. The object must outlive the action's use, and the caller's type must match the
        // action name, since void* keeps no type.
        auto chosen = std::make_unique<QAction>();
        chosen->setObjectName(QString::fromLatin1(action));
        chosen->setData(QVariant::fromValue(object));
        return chosen;
    }
    // Closes the menu and lets the pass after it run.
    void closeMenu(QMenu* menu)
    {
        menu->hide();
        // A menu that is not on screen gets no hide event and would not send this signal by
        // itself, so it is sent by hand.
        emit menu->aboutToHide();
        mStage.pump();
    }
};

// Two fades of the same type lie in the document and the menu is opened for the second, so a
// command that took the first fade, or both, would show up in the types compared afterwards.
TEST_F(AudioEditWindowControllerItemsTests, FadeTypeIsOneUndoStepOnThatFadeOnly)
{
    openWithFrames(kTenSeconds);
    CFade* first = addFade(1, 1, CFade::kTypeLinearIn);
    CFade* second = addFade(4, 1, CFade::kTypeLinearIn);
    // Cleared after the fades are added, so the dirty flag found later comes from the type change.
    session().setDirty(false);
    mController->audioWaveformViewShowFadeContextualMenu(view(), *second, QPoint(10, 10));
    QMenu* types = mController->getFadeTypeMenu();
    ASSERT_EQ(types->actions().size(), 6);
    QAction* chosen = nullptr;
    for (QAction* type : types->actions()) {
        // The type number is in each item's data. The tick must be on the item whose number is the
        // fade's present type and off on the other five.
        EXPECT_EQ(type->isChecked(), type->data().toUInt() == CFade::kTypeLinearIn);
        if (type->data().toUInt() == CFade::kTypeLogarithmic2Out)
            chosen = type;
    }
    ASSERT_NE(chosen, nullptr);
    chosen->trigger();
    EXPECT_EQ(second->mType, (UInt32) CFade::kTypeLogarithmic2Out);
    EXPECT_EQ(first->mType, (UInt32) CFade::kTypeLinearIn);
    // The name is compared with the localized key and then with the English text, so neither a
    // changed key nor a changed translation passes unnoticed.
    EXPECT_EQ(undoName(), localized("undoRedoChangeFadeType"));
    EXPECT_EQ(undoName(), "Change Fade Type");
    EXPECT_TRUE(session().isDirty());

    mController->editUndo();
    // One undo leaves no undo name, which proves that the change was a single step and that adding
    // the fades in the fixture made none.
    EXPECT_EQ(session().getUndoName(), nullptr);
    ASSERT_EQ(metadata().getFades().getCount(), 2U);
    // Read from the list again and not through the pointer taken before the undo, so the check
    // holds even if undo puts other objects into the list.
    EXPECT_EQ(metadata().getFades()[1]->mType, (UInt32) CFade::kTypeLinearIn);
    mController->getFadeContextualMenu()->hide();
}

// Each row: how the item is made and shown, the remove action, the undo name and the list's count after.
TEST_F(AudioEditWindowControllerItemsTests, RemovalsForgetTheItemAndMarkTheDocument)
{
    struct SRow {
        const char* mAction;
        const char* mUndoName;
        // Adds the item and opens its contextual menu.
        std::function<QMenu*()> mShow;
        std::function<UInt32()> mCount;
    };
    // The row lambdas capture this variable by reference while it is still null. They may run only
    // after the loop below has assigned the controller of the current row.
    C* controller = nullptr;
    const SRow rows[] = {
            {"fadeRemove", "Remove Fade",
             [&] {
                 controller->audioWaveformViewShowFadeContextualMenu(view(), *addFade(2, 1), QPoint());
                 return controller->getFadeContextualMenu();
             },
             [this] { return metadata().getFades().getCount(); }},
            {"loopRemove", "Remove Loop",
             [&] {
                 controller->audioWaveformViewShowLoopContextualMenu(view(), *addLoop("l", 2, 1), QPoint());
                 return controller->getLoopContextualMenu();
             },
             [this] { return metadata().getLoops().getCount(); }},
            {"markerRemove", "Remove Marker",
             [&] {
                 controller->audioWaveformViewShowMarkerContextualMenu(view(), *addMarker("m", 2), QPoint());
                 return controller->getMarkerContextualMenu();
             },
             [this] { return metadata().getMarkers().getCount(); }},
            {"regionRemove", "Remove Region",
             [&] {
                 // The region's menu is opened from the overview here, while the other three rows
                 // go through the waveform view, so both views' ways into the controller are used.
                 controller->audioWaveformOverviewViewShowRegionContextualMenu(
                         *controller->getAudioWaveformOverviewView(), *addRegion("r", 2, 1), QPoint());
                 return controller->getRegionContextualMenu();
             },
             [this] { return metadata().getRegions().getCount(); }},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.mAction);
        // Each row gets a document of its own, so the counts of 1 before and 0 after concern just
        // the item that mShow adds.
        controller = openWithFrames(kTenSeconds);
        saveFresh();
        QMenu* menu = row.mShow();
        ASSERT_EQ(row.mCount(), 1U);
        item(menu, row.mAction)->trigger();
        EXPECT_EQ(row.mCount(), 0U);
        EXPECT_EQ(undoName(), row.mUndoName);
        // The removed object must not stay behind as the selected one, or a later command would
        // work on a pointer to an item that has left the list.
        EXPECT_EQ(mController->getSelectedFade(), nullptr);
        EXPECT_EQ(mController->getSelectedRegion(), nullptr);
        EXPECT_TRUE(session().isDirty());
        // The window's modified mark follows the session's dirty flag in a later pass, so the loop
        // is pumped for it. The result is not used here because the next line checks the mark
        // itself.
        mStage.pumpUntil([this] { return mController->getWindow().isWindowModified(); }, 20);
        EXPECT_TRUE(mController->getWindow().isWindowModified());
        closeMenu(menu);
        // Requests from earlier are dropped so that the count below is that of closeWindow()
        // alone. The answer has to be scripted before the call, since closing a changed document
        // asks.
        mAlerts.mRequests.clear();
        mAlerts.script(1);
        mController->closeWindow();
        EXPECT_EQ(mAlerts.mRequests.size(), 1U);
    }
}

TEST_F(AudioEditWindowControllerItemsTests, IncludeToggleTwiceLeavesTheRegionAndAddsNoUndoStep)
{
    openWithFrames(kTenSeconds);
    CRegion* region = addRegion("r", 1, 2);
    // The initial state is read and not assumed, so the test holds whichever default a new region
    // has.
    bool included = region->mIncludeInExport;
    saveFresh();
    mController->audioWaveformViewShowRegionContextualMenu(view(), *region, QPoint());
    QAction* toggle = item(mController->getRegionContextualMenu(), "regionToggleIncludeInExport");
    EXPECT_EQ(toggle->isChecked(), included);
    toggle->trigger();
    EXPECT_EQ(region->mIncludeInExport, !included);
    EXPECT_TRUE(session().isDirty());
    toggle->trigger();
    EXPECT_EQ(region->mIncludeInExport, included);
    // The toggle changes the document without being undoable: it was dirty after the first
    // trigger, yet there is no undo name after two of them.
    EXPECT_EQ(session().getUndoName(), nullptr);
    EXPECT_EQ(metadata().getRegions().getCount(), 1U);
    closeMenu(mController->getRegionContextualMenu());
}

TEST_F(AudioEditWindowControllerItemsTests, MakeFadeCoversTheSelectionAndMarksTheDocument)
{
    openWithFrames(kTenSeconds);
    saveFresh();
    session().setSelection(seconds(1), seconds(2), 0xFFFF, 0);
    std::unique_ptr<QMenu> menu = filled(C::kMakeFadeMenuTag);
    // Items are taken by position here. The fourth makes a fade-out, which the isFadeIn() check
    // below confirms, so reordering the menu needs a new index.
    QAction* fadeOut = menu->actions().at(3);
    fadeOut->trigger();
    ASSERT_EQ(metadata().getFades().getCount(), 1U);
    const CFade& fade = *metadata().getFades()[0];
    EXPECT_FALSE(fade.isFadeIn());
    // Positions are compared in samples, not as seconds, so an offset of a single sample fails.
    // The fade must start at 1 s and last 2 s, exactly like the selection.
    EXPECT_EQ(fade.mStartTime.getSampleCount(), seconds(1).getSampleCount());
    EXPECT_EQ(fade.mDuration.getSampleCount(), seconds(2).getSampleCount());
    EXPECT_EQ(undoName(), "Make Fade");
    EXPECT_TRUE(session().isDirty());
    // Without a selection the item is off and makes nothing.
    session().resetSelection();
    // The count must stay at the one fade made above, so even a fade of no length would be
    // noticed.
    fadeOut->trigger();
    EXPECT_EQ(metadata().getFades().getCount(), 1U);
}

// A contextual command is forgotten one pass after its menu closed: chosen later, it acts on nothing.
TEST_F(AudioEditWindowControllerItemsTests, ACommandAfterTheMenuClosedActsOnNothing)
{
    openWithFrames(kTenSeconds);
    CMarker* marker = addMarker("m", 2);
    mController->audioWaveformViewShowMarkerContextualMenu(view(), *marker, QPoint());
    EXPECT_EQ(mController->getSelectedMarker(), marker);
    QMenu* menu = mController->getMarkerContextualMenu();
    // These are the steps of closeMenu() without its pump, because the state between the signal
    // and the next pass is what gets checked.
    menu->hide();
    emit menu->aboutToHide();
    // The command of the chosen item comes before the next pass: it still finds its marker.
    EXPECT_EQ(mController->getSelectedMarker(), marker);
    mStage.pump();
    EXPECT_EQ(mController->getSelectedMarker(), nullptr);
    // The menu and its item still exist after closing, so the command does run. It finds no
    // selected marker and must leave the list at 1 and the undo stack empty.
    item(menu, "markerRemove")->trigger();
    EXPECT_EQ(metadata().getMarkers().getCount(), 1U);
    EXPECT_EQ(session().getUndoName(), nullptr);
}

// The edit commands open their item's properties sheet through the session, started while playing: only the
// fade's stops playback. Cancel leaves the item as it was and adds no undo step.
TEST_F(AudioEditWindowControllerItemsTests, EditCommandsOpenTheirPropertiesSheets)
{
    struct SRow {
        const char* mAction;
        const char* mSheet;
        bool mStopsPlayback;
    };
    const SRow rows[] = {{"editFade", "AudioEditActionFadePropertiesUI", true},
                         {"editLoop", "AudioEditActionLoopPropertiesUI", false},
                         {"editMarker", "AudioEditActionMarkerPropertiesUI", false},
                         {"editRegion", "AudioEditActionRegionPropertiesUI", false}};
    // Set before the first document is opened and kept for the whole test, so playback in each row
    // runs on the output named by the variable.
    SEnvironmentScope output{{{"SONARIUM_AUDIO_OUTPUT", "null"}}};
    for (size_t index = 0; index < std::size(rows); index++) {
        SCOPED_TRACE(rows[index].mAction);
        openWithFrames(kTenSeconds);
        // The order must match the rows above, because the same index picks the action and its
        // object. A swapped pair would hand a command a pointer of the wrong type through void*.
        void* objects[] = {addFade(1, 1), addLoop("l", 1, 1), addMarker("m", 1), addRegion("r", 1, 1)};
        std::unique_ptr<QAction> chosen = submenuItem(rows[index].mAction, objects[index]);
        EXPECT_TRUE(mController->validateMenuItem(*chosen));
        PlaybackControlsUIHelper& playback = *mController->getPlaybackControlsUIHelper();
        mController->resetPlayback();
        playback.play();
        ASSERT_TRUE(playback.isActive());
        // The answer is scripted before the command runs, since the sheet asks for it while the
        // action is being settled.
        mUI.script({1});
        EXPECT_TRUE(mController->performItemAction(*chosen));
        EXPECT_TRUE(session().hasRunningAction());
        // Checked before settling, so it is the start of the command that stops playback for the
        // fade, not the end of its sheet. For a loop, marker or region the transport must still be
        // active.
        EXPECT_EQ(playback.isActive(), !rows[index].mStopsPlayback);
        settle();
        ASSERT_FALSE(mUI.of("ask").empty());
        // The last request is compared, so requests recorded earlier don't matter.
        EXPECT_EQ(mUI.of("ask").back().mKey, rows[index].mSheet);
        EXPECT_EQ(session().getUndoName(), nullptr);
        // The transport that played goes with its timers before the main loop does.
        mController.reset();
        // Objects given to deleteLater() normally wait until control returns to the event loop.
        // Sending the deferred deletes here destroys them before the next row opens its document.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(AudioEditWindowControllerItemsTests, SetSelectionToRegionCentresTheView)
{
    openWithFrames(kTenSeconds);
    mController->getWindow().resize(1000, 700);
    mController->getWindow().show();
    // The view shows 0 s to 1 s while the region runs from 6 s to 9 s, so the view has to move for
    // the region to be seen at all.
    session().setViewWindow(CTimeInfo(), seconds(1));
    CRegion* region = addRegion("long", 6, 3);
    std::unique_ptr<QAction> chosen = submenuItem("selectionSetToRegionAction", region);
    ASSERT_TRUE(mController->performItemAction(*chosen));
    EXPECT_EQ(startSample(), seconds(6).getSampleCount());
    EXPECT_EQ(durationSample(), seconds(3).getSampleCount());
    CTimeInfo viewStart = settings().mViewWindowStartTime;
    // The exact scroll position is left open. What must hold is that the view has left zero and
    // that the region's start at 6 s lies between the view's start and its end.
    EXPECT_GT(viewStart, CTimeInfo());
    EXPECT_LE(viewStart, region->mStartTime);
    EXPECT_GE(viewStart + settings().mViewWindowDuration, region->mStartTime);
    EXPECT_EQ(sText(mController->getSelectionStartTextField()->text()).empty(), false);
}

TEST_F(AudioEditWindowControllerItemsTests, SetSelectionToFadeAndLoop)
{
    openWithFrames(kTenSeconds);
    CFade* fade = addFade(2, 1);
    CLoop* loop = addLoop("l", 5, 2);
    std::unique_ptr<QAction> toFade = submenuItem("selectionSetToFadeAction", fade);
    mController->performItemAction(*toFade);
    EXPECT_EQ(startSample(), seconds(2).getSampleCount());
    EXPECT_EQ(durationSample(), seconds(1).getSampleCount());
    // The fade's selection is still set at this point, so the loop's 5 s and 2 s must replace both
    // start and length, not extend the earlier selection.
    std::unique_ptr<QAction> toLoop = submenuItem("selectionSetToLoopAction", loop);
    mController->performItemAction(*toLoop);
    EXPECT_EQ(startSample(), seconds(5).getSampleCount());
    EXPECT_EQ(durationSample(), seconds(2).getSampleCount());
}

// The pair items of the submenu: the last-but-one marker selects to the last, an unsorted list pairs in time.
TEST_F(AudioEditWindowControllerItemsTests, BetweenMarkersOnTheLastButOneSelectsToTheLast)
{
    openWithFrames(kTenSeconds);
    addMarker("c", 5);
    addMarker("a", 1);
    addMarker("b", 3);
    std::unique_ptr<QMenu> menu = filled(C::kSelectBetweenMarkersMenuTag);
    // Three markers give two pairs, at indexes 2 and 3, after two leading entries. In time order
    // the markers are a at 1 s, b at 3 s and c at 5 s, although c was added first.
    ASSERT_EQ(menu->actions().size(), 4);
    menu->actions()[3]->trigger();
    // The last item is the pair b to c: it starts at 3 s and lasts 5 - 3 = 2 s.
    EXPECT_EQ(startSample(), seconds(3).getSampleCount());
    EXPECT_EQ(durationSample(), seconds(2).getSampleCount());
    menu->actions()[2]->trigger();
    // The pair a to b also lasts 3 - 1 = 2 s, so it is the start that tells the two items apart.
    EXPECT_EQ(startSample(), seconds(1).getSampleCount());
    EXPECT_EQ(durationSample(), seconds(2).getSampleCount());
}

TEST_F(AudioEditWindowControllerItemsTests, SpecifiedMarkersSheetSelectsBetweenItsChoices)
{
    openWithFrames(kTenSeconds);
    addMarker("a", 1);
    addMarker("b", 3);
    addMarker("c", 6);
    QFWindow& window = mController->getWindow();
    window.show();
    SelectionSetBetweenMarkersSpecifiedWindow* sheet = mController->getSelectionSetBetweenMarkersSpecifiedWindow();
    ASSERT_NE(sheet, nullptr);

    std::unique_ptr<QMenu> menu = filled(C::kSelectBetweenMarkersMenuTag);
    // The first entry opens the sheet for choosing the markers, unlike the pair items, which
    // select at once.
    menu->actions()[0]->trigger();
    ASSERT_EQ(WindowSheets::getSheet(&window), sheet);
    const CMarker* first = nullptr;
    const CMarker* second = nullptr;
    // Both choices come back through the reference parameters and are read before OK closes the
    // sheet. The expected selection is computed from them, so the test doesn't fix which markers
    // the sheet proposes.
    sheet->getSelectedMarker1(first, second);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    sheet->getOKButton()->click();
    EXPECT_EQ(WindowSheets::getSheet(&window), nullptr);
    EXPECT_EQ(settings().mSelectionStartTime, first->mTime);
    EXPECT_EQ(settings().mSelectionDuration, second->mTime - first->mTime);

    // Cancel changes nothing; shown again, the sheet is set up anew.
    session().resetSelection();
    menu->actions()[0]->trigger();
    ASSERT_EQ(WindowSheets::getSheet(&window), sheet);
    sheet->getCancelButton()->click();
    EXPECT_EQ(WindowSheets::getSheet(&window), nullptr);
    // The selection was reset before the sheet opened, so a length of 0 shows that Cancel did not
    // apply the proposed markers.
    EXPECT_EQ(durationSample(), 0U);
}

TEST_F(AudioEditWindowControllerItemsTests, SheetOKWithAnotherSheetEndsItAndChangesNothing)
{
    openWithFrames(kTenSeconds);
    QFWindow& window = mController->getWindow();
    window.show();
    session().setSelection(seconds(1), seconds(1), 0xFFFF, 0);
    // An ordinary dialog, not the markers sheet. sheetOK() must close whichever sheet is attached
    // to the window but take a selection only from its own, so 1 s plus 1 s has to remain.
    auto* other = new QDialog(&window);
    ASSERT_TRUE(WindowSheets::openSheet(&window, other));
    mController->sheetOK();
    EXPECT_FALSE(other->isVisible());
    EXPECT_EQ(WindowSheets::getSheet(&window), nullptr);
    EXPECT_EQ(startSample(), seconds(1).getSampleCount());
    EXPECT_EQ(durationSample(), seconds(1).getSampleCount());
    // Without a sheet both end nothing.
    mController->sheetOK();
    mController->sheetCancel();
    EXPECT_EQ(durationSample(), seconds(1).getSampleCount());
}

// The value of a four-character literal is left to the compiler, so it serves as a key inside the
// program and shouldn't be written to a file from here.
constexpr UInt32 kTestFamily = 'AEts';

// A gain plug-in of the test family, with a settings window or without one.
class CEditorTestPlugin : public CQFGainAudioPlugin {
public:
    // The name is kept beside the settings because it decides how the plug-in behaves:
    // isAvailable() and hasEditor() both depend on it.
    CEditorTestPlugin(const CString& name, const CDictionaryX& settings) : CQFGainAudioPlugin(settings), mName(name) {}
    CString getName() const override { return mName; }
    OSType getFamilyID() const override { return kTestFamily; }
    bool isAvailable() const override { return mName == CString("With Settings"); }
    // Only "With Settings" asks, whatever editor the gain class has.
    bool hasEditor() const override { return isAvailable() && CQFGainAudioPlugin::hasEditor(); }
    // The new instance takes over the name but starts with empty settings. Without the name it
    // would lose the behaviour of its original.
    CPlugin* createNewInstance() const override { return new CEditorTestPlugin(mName, CDictionaryX()); }

private:
    CString mName;
};

// The family holds "At Once" (index 0) and "With Settings" (index 1), registered once for the program.
UInt64 sTestPlugin(UInt32 index)
{
    // A function-local static runs its initializer on the first call only. Several tests call this
    // function in one process, and registering again would add the names to the family a second
    // time.
    static bool sRegistered = [] {
        CAudioPluginRegistry::registerAudioPluginFamily(kTestFamily, CString("Editor Test Plug-ins"), nullptr, [] {});
        // The order of this list gives the indexes that callers pass: 0 for "At Once" and 1 for
        // "With Settings".
        for (const char* name : {"At Once", "With Settings"})
            CAudioPluginRegistry::registerAudioPluginInfo(
                    kTestFamily, CString(name), [](const CString&) { return true; },
                    [](const CString& pluginName, const CDictionaryX& settings) -> CAudioPlugin* {
                        return new CEditorTestPlugin(pluginName, settings);
                    });
        return true;
    }();
    EXPECT_TRUE(sRegistered);
    // The family goes into the upper 32 bits and the index into the lower ones, so index 1 gives
    // the family times 2^32 plus 1. The cast must come before the shift, because shifting a 32-bit
    // value by 32 is undefined.
    return ((UInt64) kTestFamily << 32) | index;
}

// The same item, from either submenu, applies the same plug-in to the selection or to the whole content.
TEST_F(AudioEditWindowControllerItemsTests, ApplyPluginPassesFamilyAndIndexUnchanged)
{
    // Called before the menus are filled, since this call registers the family whose items are
    // looked up in them.
    UInt64 atOnce = sTestPlugin(0);
    for (bool onSelection : {true, false}) {
        openWithFrames(kTenSeconds);
        // The selection is set in both rounds, so the round for the entire content shows that its
        // command is chosen by the item and not by whether something is selected.
        session().setSelection(seconds(1), seconds(1), 0xFFFF, 0);
        const char* action = onSelection ? "actionApplyPluginToSelection" : "actionApplyPluginToEntireContent";
        std::unique_ptr<QMenu> menu = filled(onSelection ? C::kApplyPluginToSelectionMenuTag
                                                         : C::kApplyPluginToEntireContentMenuTag);
        // The search goes by the packed number, stored as qulonglong, and not by title. The number
        // is the same in both submenus, so the object name is compared next to tell the commands
        // apart.
        QAction* chosen = NSMenuAdditions::submenuItemWithRepresentedObjectEquivalentTo(
                *menu, QVariant((qulonglong) atOnce));
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(sText(chosen->objectName()), action);
        EXPECT_TRUE(mController->validateMenuItem(*chosen));
        chosen->trigger();
        EXPECT_TRUE(session().hasRunningAction());
        EXPECT_EQ(undoName(), onSelection ? "Apply Plugin" : "Apply Plugin to Entire Content");
        // The action is still running after the trigger and has to finish before the next round
        // opens another document.
        EXPECT_TRUE(settle());
    }
    // A plug-in with a settings window is on as well: its sheet asks before it is applied.
    std::unique_ptr<QAction> withSettings = submenuItem("actionApplyPluginToSelection", nullptr);
    // Replaces the null pointer that submenuItem() stored, because plug-in commands expect the
    // packed number in the data and not an object.
    withSettings->setData(QVariant((qulonglong) sTestPlugin(1)));
    EXPECT_TRUE(mController->validateMenuItem(*withSettings));
}

// Bad markup reaches the commands as it is stored: markers past the end and regions of no length.
TEST_F(AudioEditWindowControllerItemsTests, MarkupPastTheEndIsListedAndSelectedWithoutACrash)
{
    openWithFrames(kTenSeconds);
    addMarker("late", 20);
    addMarker("later", 30);
    // The bytes FF and FE never occur in valid UTF-8, so the name can't be decoded normally. The
    // region also starts 2 s after the end of the 10 s content and has no length.
    CRegion* empty = addRegion("\xff\xfe", 12, 0);
    std::unique_ptr<QMenu> menu = filled(C::kSelectBetweenMarkersMenuTag);
    ASSERT_EQ(menu->actions().size(), 3);
    // Selects from 20 s to 30 s, wholly outside the content. The resulting selection is left open;
    // the checks below are that the stored markup was not clipped or changed by the commands.
    menu->actions()[2]->trigger();
    std::unique_ptr<QAction> toRegion = submenuItem("selectionSetToRegionAction", empty);
    mController->performItemAction(*toRegion);
    EXPECT_EQ(metadata().getMarkers()[0]->mTime.getSampleCount(), seconds(20).getSampleCount());
    EXPECT_EQ(metadata().getRegions()[0]->mDuration.getSampleCount(), 0U);
    // One region gives one item, so neither the undecodable name nor the zero length keeps it out
    // of the menu.
    EXPECT_EQ(filled(C::kEditRegionMenuTag)->actions().size(), 1);
}

} // namespace

// Markup a damaged document may hold goes through the menus and comes back from an unchanged save as it was stored.
TEST_F(AudioEditWindowControllerItemsTests, DamagedMarkupSurvivesMenusAndAnUnchangedSave)
{
    openWithFrames(kTenSeconds);
    // A line break, the placeholders of several formatting styles and invalid UTF-8. A menu title
    // built by using a name as a format string would change or fail on the second.
    const char* const names[] = {"line\nbreak", "%@ %1 %s", "\xff\xfe bytes"};
    addMarker(names[0], 20);
    addMarker(names[1], 3);
    addRegion(names[2], 12, 0);
    // This region starts inside the 10 s content but runs to 9 + 5 = 14 s, unlike the others,
    // which lie wholly behind the end.
    addRegion(names[0], 9, 5);
    addLoop(names[1], 11, 2);
    for (int tag : {C::kEditMarkerMenuTag, C::kEditRegionMenuTag, C::kEditLoopMenuTag, C::kSelectBetweenMarkersMenuTag})
        EXPECT_FALSE(filled(tag)->actions().isEmpty()) << tag;
    // Each item becomes text such as name@start+length, in samples. The metadata is fetched when
    // the lambda runs, so the same lambda describes the reopened document after openFile(), and
    // comparing the lists also compares their order.
    auto describe = [this] {
        std::vector<std::string> items;
        for (const CMarker* marker : metadata().getMarkers())
            items.push_back(sText(marker->mName) + "@" + std::to_string(marker->mTime.getSampleCount()));
        for (const CRegion* region : metadata().getRegions())
            items.push_back(sText(region->mName) + "@" + std::to_string(region->mStartTime.getSampleCount()) + "+" +
                            std::to_string(region->mDuration.getSampleCount()));
        for (const CLoop* loop : metadata().getLoops())
            items.push_back(sText(loop->mName) + "@" + std::to_string(loop->mStartTime.getSampleCount()) + "+" +
                            std::to_string(loop->mDuration.getSampleCount()));
        return items;
    };
    std::vector<std::string> stored = describe();
    saveFresh();
    // This is the path that saveFresh() writes to, so the markup now comes from the file and not
    // from memory.
    ASSERT_NE(openFile(path("items.snef"), true), nullptr);
    EXPECT_EQ(describe(), stored);
}

// A plug-in whose family has an interface asks in the settings sheet first: Cancel applies nothing, OK applies it.
TEST_F(AudioEditWindowControllerItemsTests, APluginWithAnInterfaceAsksInItsSheetFirst)
{
    // Both procedures are static and shared by the whole program, so the previous ones are kept
    // and put back at the end for the tests that follow.
    auto* openProc = CQFGainAudioPlugin::sOpenEditorProc;
    auto* closeProc = CQFGainAudioPlugin::sCloseEditorProc;
    CQFGainAudioPlugin::sOpenEditorProc = [](SPluginUIInfo& info, CQFGainAudioPlugin&) {
        auto* view = new QWidget();
        view->resize(200, 100);
        // The container arrives untyped in the info, so the cast relies on the settings sheet
        // really passing a PluginContainerView.
        static_cast<PluginContainerView*>(info.mContainerView)->setPluginView(view, false);
    };
    CQFGainAudioPlugin::sCloseEditorProc = [](SPluginUIInfo&, CQFGainAudioPlugin&, bool) {};
    openWithFrames(kTenSeconds);
    // The other tests get scripted answers from mUI. This one needs the real sheet with buttons to
    // click, so the installed interface replaces mUI until it is set again at the end.
    installAudioEditActionUI();
    mController->getWindow().show();
    session().setSelection(seconds(1), seconds(1), 0xFFFF, 0);
    std::unique_ptr<QAction> withSettings = submenuItem("actionApplyPluginToSelection", nullptr);
    withSettings->setData(QVariant((qulonglong) sTestPlugin(1)));
    // Cancel comes first, while there is no undo step yet. The empty undo name after it then
    // proves that nothing was applied; after OK it would already be "Apply Plugin".
    for (const char* button : {"dialogCancelButton", "dialogOKButton"}) {
        SCOPED_TRACE(button);
        mController->actionApplyPluginToSelection(*withSettings);
        QPushButton* answer = nullptr;
        // The sheet appears some passes after the command, so the button is searched for
        // repeatedly by its object name. The visibility test keeps out a button left over from the
        // sheet of the round before.
        ASSERT_TRUE(mStage.pumpUntil([&] {
            QApplication::processEvents();
            for (QWidget* widget : QApplication::allWidgets())
                if ((widget->objectName() == QLatin1String(button)) && widget->isVisible())
                    answer = qobject_cast<QPushButton*>(widget);
            return answer != nullptr;
        }, 2000));
        answer->click();
        // The click only answers the sheet. The action then ends or applies the plug-in, and the
        // undo name is meaningful once that has settled.
        EXPECT_TRUE(settle());
        EXPECT_EQ(undoName(), (std::string(button) == "dialogOKButton") ? "Apply Plugin" : "");
    }
    CAudioEditActionUI::setInterface(&mUI);
    CQFGainAudioPlugin::sOpenEditorProc = openProc;
    CQFGainAudioPlugin::sCloseEditorProc = closeProc;
}
