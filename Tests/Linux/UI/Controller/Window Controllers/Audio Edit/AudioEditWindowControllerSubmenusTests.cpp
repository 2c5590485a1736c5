// The editor's submenus: which opening items are on for how many fades, loops, markers and regions, what each
// submenu lists and with what data, and the delete-item title per kind.

#include "SAudioEditItemsFixture.h"

#include "CAudioPluginRegistry.h"
#include "LocalizedFormat.h"
#include "MenuAdditions.h"
#include "PopUpButton.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

using namespace AudioEditWindowFixture;

namespace {

using C = AudioEditWindowController;

// Each test opens a file, puts markup into it and then looks either at a submenu filled for one
// tag or at a single item after the controller has updated it.
class AudioEditWindowControllerSubmenusTests : public SAudioEditItemsTest {
protected:
    // Counts of each kind, each item one second on from the last.
    void addOfEachKind(int count)
    {
        // The item at a given index starts at that many seconds and lasts half a second, so
        // neighbours of one kind never overlap: a count of 2 gives 0 to 0.5 and 1 to 1.5. A count
        // of 0 adds nothing.
        for (int index = 0; index < count; index++) {
            addFade(index, 0.5);
            addLoop("loop", index, 0.5);
            addMarker("marker", index);
            addRegion("region", index, 0.5);
        }
    }
    // Turns the chosen horizontal unit into the flags getDescription() takes, so that expected
    // titles follow whatever unit is set.
    UInt32 format() const { return CAudioDisplaySettings::getTimeInfoFlagsForHUnits((UInt32) settings().mHUnits, 0); }
    void useSampleUnits()
    {
        // Found by its position in the pop-up, so a change in the order of the units has to be
        // followed here.
        QAction* samplesItem = mController->getHorizontalUnitsPopUpButton()->getPopUpMenu().actions().at(5);
        mController->selectHorizontalUnits(*samplesItem);
        // Proves that the unit left its starting value of 0. Otherwise a title that ignored the
        // unit would look right.
        ASSERT_NE(settings().mHUnits, 0);
    }
};

TEST_F(AudioEditWindowControllerSubmenusTests, OpeningItemsAreOnWithSomethingToList)
{
    // These submenus list markup, so their openers follow the count. 204 is among them although it
    // offers pairs: one marker is enough to open it.
    const int listTags[] = {101, 102, 103, 104, 202, 203, 204, 205};
    // These submenus have entries without any markup in the file, so a count of 0 must not turn
    // them off.
    const int alwaysTags[] = {201, 301, 302};
    // A new file for each count keeps the markup of the pass before from adding to this one.
    for (int count : {0, 1, 2}) {
        openWithFrames(kTenSeconds);
        addOfEachKind(count);
        for (int tag : listTags) {
            // Tried from both states, so that the update has to set the item on or off and cannot
            // pass by leaving it as it was.
            for (bool before : {false, true}) {
                QAction item;
                item.setEnabled(before);
                mController->updateMenuItem(item, tag);
                EXPECT_EQ(item.isEnabled(), count > 0) << tag << " " << count;
            }
        }
        for (int tag : alwaysTags) {
            QAction item;
            // Starts off, so being on afterwards is the work of the update.
            item.setEnabled(false);
            mController->updateMenuItem(item, tag);
            EXPECT_TRUE(item.isEnabled()) << tag << " " << count;
        }
        // The tags next to each group. An item that is none of the controller's openers must keep
        // the state it came with, whichever that was.
        for (int tag : {0, 100, 105, 200, 206, 300, 303}) {
            for (bool before : {false, true}) {
                QAction item;
                item.setEnabled(before);
                mController->updateMenuItem(item, tag);
                EXPECT_EQ(item.isEnabled(), before) << tag;
            }
        }
    }
}

// Each row: a tag, the action of its items and the descriptions expected, in the order of the lists.
TEST_F(AudioEditWindowControllerSubmenusTests, ListsAreTitledInTheHorizontalUnitInMetadataOrder)
{
    openWithFrames(kTenSeconds);
    useSampleUnits();
    // Out of time order on purpose: the lists keep the markup's order.
    CFade* fades[] = {addFade(4, 1, CFade::kTypeLogarithmic2Out), addFade(1, 1)};
    // The loop at 6 seconds is added before the one at 2, so a list sorted by time would come out
    // the other way round.
    CLoop* loops[] = {addLoop("late", 6, 1), addLoop("early", 2, 1)};
    CMarker* markers[] = {addMarker("b", 3), addMarker("a", 1)};
    CRegion* regions[] = {addRegion("r2", 5, 2), addRegion("r1", 0.5, 1)};
    struct SRow {
        int mTag;
        const char* mAction;
        std::vector<std::pair<std::string, void*>> mItems;
    };
    // Read after the switch to samples; taken earlier, the flags would describe the old unit.
    UInt32 units = format();
    // Editing and selecting list the same fades under different actions, so the expected entries
    // are built in one place and used for both 101 and 202.
    auto fadeItems = [&] {
        return std::vector<std::pair<std::string, void*>>{{sText(fades[0]->getDescription(units)), fades[0]},
                                                          {sText(fades[1]->getDescription(units)), fades[1]}};
    };
    auto loopItems = [&] {
        return std::vector<std::pair<std::string, void*>>{{sText(loops[0]->getDescription(6, units)), loops[0]},
                                                          {sText(loops[1]->getDescription(6, units)), loops[1]}};
    };
    auto regionItems = [&] {
        return std::vector<std::pair<std::string, void*>>{
                {sText(regions[0]->getDescription(6, units)), regions[0]},
                {sText(regions[1]->getDescription(6, units)), regions[1]}};
    };
    // 204 is left out because it lists pairs of markers and not single ones; the next test covers
    // it.
    const SRow rows[] = {
            {101, "editFade", fadeItems()},
            {102, "editLoop", loopItems()},
            {103, "editMarker",
             {{sText(markers[0]->getDescription(units)), markers[0]},
              {sText(markers[1]->getDescription(units)), markers[1]}}},
            {104, "editRegion", regionItems()},
            {202, "selectionSetToFadeAction", fadeItems()},
            {203, "selectionSetToLoopAction", loopItems()},
            {205, "selectionSetToRegionAction", regionItems()},
    };
    // Makes sure that the unit shows in the text at all. If both descriptions were equal, the rows
    // could not tell a list in the right unit from one in the default unit.
    EXPECT_NE(sText(regions[0]->getDescription(6, units)), sText(regions[0]->getDescription(6, 0)));
    for (const SRow& row : rows) {
        // Filled anew for each row; the menu owns its items, so the pointers taken from it are
        // good only within this pass.
        std::unique_ptr<QMenu> menu = filled(row.mTag);
        QList<QAction*> items = menu->actions();
        // Fatal on purpose, as the loop below uses the same index for both lists.
        ASSERT_EQ((size_t) items.size(), row.mItems.size()) << row.mTag;
        for (qsizetype index = 0; index < items.size(); index++) {
            EXPECT_EQ(sText(items[index]->text()), row.mItems[index].first) << row.mTag;
            // Each item carries the address of its markup object. Comparing addresses proves it is
            // the right object even if two had the same description.
            EXPECT_EQ(items[index]->data().value<void*>(), row.mItems[index].second) << row.mTag;
            EXPECT_EQ(sText(items[index]->objectName()), row.mAction) << row.mTag;
            EXPECT_TRUE(items[index]->isEnabled()) << row.mTag;
            // An item with the right name but no target would look correct and do nothing when
            // chosen.
            EXPECT_TRUE(NSMenuItemAdditions::hasTarget(*items[index])) << row.mTag;
        }
    }
    // Tags outside the known groups leave the menu empty rather than filling it with some default
    // list.
    for (int tag : {0, 100, 206, 303})
        EXPECT_TRUE(filled(tag)->isEmpty()) << tag;
}

// Each row: marker times in list order, and the pairs the submenu offers after its first item and separator.
TEST_F(AudioEditWindowControllerSubmenusTests, BetweenMarkersPairsNeighboursInTime)
{
    struct SRow {
        std::vector<double> mTimes;
        std::vector<std::pair<double, double>> mPairs;
    };
    // The pairs follow time and not list order: 5, 1, 3 is taken as 1, 3, 5 and gives 1 to 3 and 3
    // to 5, the same as the sorted row. So a number of markers gives one pair fewer, and one
    // marker gives none.
    const SRow rows[] = {
            {{}, {}},
            {{2}, {}},
            {{1, 3, 5}, {{1, 3}, {3, 5}}},
            {{5, 1, 3}, {{1, 3}, {3, 5}}},
    };
    for (const SRow& row : rows) {
        // A new file for each row, so that markers of the row before do not form extra pairs.
        openWithFrames(kTenSeconds);
        // Finds a marker again by its time, which is why the times within one row must differ.
        std::map<double, CMarker*> byTime;
        for (double time : row.mTimes)
            byTime[time] = addMarker(("m" + std::to_string((int) time)).c_str(), time);
        std::unique_ptr<QMenu> menu = filled(204);
        QList<QAction*> items = menu->actions();
        // The first item and the separator are there even without markers, so the size is 2 for
        // the first two rows and 4 for the others.
        ASSERT_EQ((size_t) items.size(), 2 + row.mPairs.size());
        EXPECT_EQ(sText(items[0]->text()), localized("selectionSetBetweenMarkersSpecified"));
        EXPECT_EQ(sText(items[0]->objectName()), "selectionSetBetweenMarkersSpecifiedAction");
        // This item stands for no particular pair, so it carries no marker.
        EXPECT_FALSE(items[0]->data().isValid());
        EXPECT_TRUE(items[1]->isSeparator());
        for (size_t index = 0; index < row.mPairs.size(); index++) {
            const CMarker* first = byTime[row.mPairs[index].first];
            const CMarker* second = byTime[row.mPairs[index].second];
            QAction* item = items[(qsizetype) index + 2];
            // The expected title is put together from the localized format and the two
            // descriptions, so the test holds in whatever wording that format has.
            CString title = LocalizedFormat::format(
                    CString(localized("selectionSetBetweenMarkersFormat").c_str()),
                    {first->getDescription(format()), second->getDescription(format())});
            EXPECT_EQ(sText(item->text()), sText(title));
            // Only the earlier marker of the pair travels with the item; the later one appears in
            // the title alone.
            EXPECT_EQ(item->data().value<void*>(), first);
            EXPECT_EQ(sText(item->objectName()), "selectionSetBetweenMarkersAction");
        }
    }
}

// Names with format specifiers and line breaks reach the titles as they are.
TEST_F(AudioEditWindowControllerSubmenusTests, NamesReachTheTitlesLiterally)
{
    openWithFrames(kTenSeconds);
    // The name holds what a format string would treat as placeholders, and a line break. If the
    // finished title were formatted once more, or the second name put in by searching for
    // placeholders, these would be replaced.
    addMarker("%@ one\n%1", 1);
    addMarker("%2$@ two", 2);
    std::unique_ptr<QMenu> menu = filled(204);
    // The specified item, the separator and the one pair that two markers make.
    ASSERT_EQ(menu->actions().size(), 3);
    std::string title = sText(menu->actions()[2]->text());
    // Searched for within the title, since the format and the marker's description add text around
    // the name.
    EXPECT_NE(title.find("%@ one\n%1"), std::string::npos) << title;
    EXPECT_NE(title.find("%2$@ two"), std::string::npos) << title;
    // The plain marker list is built without the pair format, so it is checked on its own.
    std::unique_ptr<QMenu> markers = filled(103);
    EXPECT_NE(sText(markers->actions()[0]->text()).find("%@ one\n%1"), std::string::npos);
}

TEST_F(AudioEditWindowControllerSubmenusTests, MakeFadeCopiesKeepTheirShortcuts)
{
    openWithFrames(kTenSeconds);
    std::unique_ptr<QMenu> menu = filled(201);
    QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 6);
    std::vector<std::string> shortcuts;
    for (qsizetype index = 0; index < items.size(); index++) {
        // Copies and originals stand in the same order, so one index serves both. The loop checks
        // that a copy loses neither its text nor its data.
        const QAction* original = mController->getMakeFadeMenuItems()[(size_t) index];
        EXPECT_EQ(items[index]->text(), original->text());
        EXPECT_EQ(items[index]->data(), original->data());
        EXPECT_EQ(sText(items[index]->objectName()), "selectionMakeFadeAction");
        EXPECT_TRUE(NSMenuItemAdditions::hasTarget(*items[index]));
        // The portable form is the same in every language, whereas the native text may be
        // translated.
        shortcuts.push_back(sText(items[index]->shortcut().toString(QKeySequence::PortableText)));
    }
    std::vector<std::string> expected = {"Ctrl+Shift+[", "Ctrl+[", "Ctrl+Alt+Shift+[",
                                         "Ctrl+Shift+]", "Ctrl+]", "Ctrl+Alt+Shift+]"};
    // Both lists are sorted because only the set of shortcuts matters here, not which item has
    // which.
    std::sort(shortcuts.begin(), shortcuts.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shortcuts, expected);
}

// The two plug-in submenus hold their own copies: filling one never changes the other's action.
TEST_F(AudioEditWindowControllerSubmenusTests, PluginCopiesCarryFamilyAndIndex)
{
    openWithFrames(kTenSeconds);
    // Without a family the loops below would run over nothing and pass.
    ASSERT_GT(CAudioPluginRegistry::getAudioPluginFamilyCount(), 0U);
    // Both submenus are filled before either is checked. If they shared their items, filling the
    // second would have changed the action names in the first.
    std::unique_ptr<QMenu> toSelection = filled(301);
    std::unique_ptr<QMenu> toEntireContent = filled(302);
    using SSubmenu = std::pair<QMenu*, const char*>;
    for (const auto& [menu, action] : {SSubmenu{toSelection.get(), "actionApplyPluginToSelection"},
                                       SSubmenu{toEntireContent.get(), "actionApplyPluginToEntireContent"}}) {
        QList<QAction*> families = menu->actions();
        ASSERT_EQ((UInt32) families.size(), CAudioPluginRegistry::getAudioPluginFamilyCount());
        for (UInt32 familyIndex = 0; familyIndex < (UInt32) families.size(); familyIndex++) {
            // The position in the registry and the family's type are different numbers: names are
            // looked up by position, while counts and the item's data go by type.
            UInt32 family = CAudioPluginRegistry::getAudioPluginFamilyTypeAtIndex(familyIndex);
            QMenu* plugins = families[(qsizetype) familyIndex]->menu();
            ASSERT_NE(plugins, nullptr);
            EXPECT_EQ(sText(families[(qsizetype) familyIndex]->text()),
                      sText(CAudioPluginRegistry::getAudioPluginFamilyNameAtIndex(familyIndex)));
            // One item for each plug-in the registry has in this family, checked before the items
            // are walked by index.
            ASSERT_EQ((UInt32) plugins->actions().size(), CAudioPluginRegistry::getAudioPluginInfoCount(family));
            for (UInt32 index = 0; index < (UInt32) plugins->actions().size(); index++) {
                QAction* item = plugins->actions()[(qsizetype) index];
                // The family sits in the upper 32 bits and the index in the lower: family 2 with
                // index 3 gives 2 * 4294967296 + 3 = 8589934595. The cast has to come before the
                // shift, as a 32-bit value cannot be shifted by 32.
                EXPECT_EQ(item->data().toULongLong(), ((UInt64) family << 32) | index);
                EXPECT_EQ(sText(item->objectName()), action);
                EXPECT_TRUE(NSMenuItemAdditions::hasTarget(*item));
            }
        }
    }
}

// Each kind titles the item by its name; with nothing at the selection the last title stays.
TEST_F(AudioEditWindowControllerSubmenusTests, DeleteItemIsTitledByTheKindAndKeepsItsTitle)
{
    openWithFrames(kTenSeconds);
    // The four items lie apart in time, at 1, 3, 5 and 7 seconds, so each selection below meets
    // exactly one of them.
    CFade* fade = addFade(1, 0.5);
    CLoop* loop = addLoop("loop", 3, 0.5);
    CMarker* marker = addMarker("marker", 5);
    CRegion* region = addRegion("region", 7, 0.5);
    // One item is used throughout, because the test is about the title it keeps from one
    // validation to the next.
    QAction item;
    item.setObjectName(QStringLiteral("deleteMetaInfo"));
    item.setText(QStringLiteral("Before"));
    session().resetSelection();
    // Nothing lies at the selection yet, so the item is off and the title it came with is
    // untouched.
    EXPECT_FALSE(mController->validateMenuItem(item));
    EXPECT_EQ(sText(item.text()), "Before");

    // A marker has no length, so it is selected as an empty duration at its time, while the other
    // kinds have a call of their own.
    const std::pair<std::function<void()>, const char*> rows[] = {
            {[&] { session().setSelectionToFade(*fade); }, "Fade"},
            {[&] { session().setSelectionToLoop(*loop); }, "Loop"},
            {[&] { session().setSelection(marker->mTime, CTimeInfo(), 0xFFFF, 0); }, "Marker"},
            {[&] { session().setSelectionToRegion(*region); }, "Region"},
    };
    for (const auto& [select, kind] : rows) {
        select();
        EXPECT_TRUE(mController->validateMenuItem(item)) << kind;
        EXPECT_EQ(sText(item.text()), std::string("Delete ") + kind);
        // From 9 to 9.25 seconds there is no markup. The item goes off but keeps the title it just
        // had, so the next row starts from another kind's title and has to replace it.
        session().setSelection(seconds(9), seconds(0.25), 0xFFFF, 0);
        EXPECT_FALSE(mController->validateMenuItem(item)) << kind;
        EXPECT_EQ(sText(item.text()), std::string("Delete ") + kind);
    }
}

// The editor's menus open the submenus: each filled anew, its items validated, its opening item enabled by the
// counts.
TEST_F(AudioEditWindowControllerSubmenusTests, EditorMenusFillTheirSubmenusWhenTheyOpen)
{
    openWithFrames(kTenSeconds);
    addMarker("one", 1);
    QAction* opener = nullptr;
    QMenu* selectionMenu = nullptr;
    // Looks for the item by its tag and remembers the menu it sits in, because that menu's opening
    // is what updates the item.
    for (QMenu* menu : mController->getEditorMenus())
        for (QAction* item : menu->actions())
            if (NSMenuItemAdditions::getTag(*item) == C::kSelectBetweenMarkersMenuTag) {
                opener = item;
                selectionMenu = menu;
            }
    ASSERT_NE(opener, nullptr);
    ASSERT_NE(opener->menu(), nullptr);
    // Emitting the signal by hand runs what is connected to it without putting a menu on the
    // screen.
    emit selectionMenu->aboutToShow();
    EXPECT_TRUE(opener->isEnabled());
    emit opener->menu()->aboutToShow();
    // One marker makes no pair, so only the specified item and the separator are there.
    ASSERT_EQ(opener->menu()->actions().size(), 2);
    // One marker: the specified pair needs two.
    EXPECT_FALSE(opener->menu()->actions()[0]->isEnabled());
    addMarker("two", 2);
    // The submenu is the same object as before. It must be cleared before it is filled: adding to
    // the old items would give 5 instead of 3.
    emit opener->menu()->aboutToShow();
    ASSERT_EQ(opener->menu()->actions().size(), 3);
    // With two markers a pair can be named, so the first item is now on, and so is the pair itself
    // after the separator.
    EXPECT_TRUE(opener->menu()->actions()[0]->isEnabled());
    EXPECT_TRUE(opener->menu()->actions()[2]->isEnabled());
}

} // namespace
