/*
 * Drives the editor of extension sets and its sheet through the shared bench, by direct calls and
 * by mouse and key events, and checks both what the controls show and what the registry holds. The
 * sheet edits a set that is already registered, so changes appear in the registry before OK, and
 * Cancel has to take them back. Once the sheet ends, the controller returns null for it, so a test
 * fetches the pointer again after each opening. Storing is a separate step: only the controller's
 * commitChanges makes the sets survive a reload.
 */
#include "SSplitFilesFixture.h"

#include "CAudioTrackMediaInfo.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {

// Reads the model, not the cell widgets, so text still being typed in an open editor does not show
// up here.
std::vector<std::string> sExtensions(const ExtensionListWindow& sheet)
{
    std::vector<std::string> extensions;
    QAbstractItemModel* model = sheet.getTableView()->model();
    for (int row = 0; row < model->rowCount(); row++)
        extensions.push_back(model->index(row, 0).data().toString().toStdString());
    return extensions;
}

// Writes with the edit role, so no cell editor has to open. The result of setData is dropped;
// callers check the sheet's state or the registry afterwards.
void sSetExtension(ExtensionListWindow& sheet, int row, const char* text)
{
    QAbstractItemModel* model = sheet.getTableView()->model();
    model->setData(model->index(row, 0), QString::fromUtf8(text), Qt::EditRole);
}

// An empty result means that the pop-up offers no named map for the current channel count.
std::vector<std::string> sPopUpItems(const ExtensionListWindow& sheet)
{
    std::vector<std::string> items;
    for (int index = 0; index < sheet.getChannelMapPopUpButton()->count(); index++)
        items.push_back(sheet.getChannelMapPopUpButton()->itemText(index).toStdString());
    return items;
}

} // namespace

// The row numbers are looked up once at the start and used to the end, so the test also relies on
// a changed default leaving the sets in their order.
TEST(SplitAudioFileExtensionSetsTests, TheTableShowsEverySetItsDefaultAndItsToolTips)
{
    SSplitFilesFixture bench;
    ASSERT_EQ(bench.mController.getTableView()->model()->rowCount(), (int) CSplitAudioFileRegistry::getExtensionSetCount(0));
    int mono = bench.rowOf("1:M");
    int stereo = bench.rowOf("2:L,R");
    int numbered = bench.rowOf("2:1,2");
    int surround = bench.rowOf("774:L,C,R,LS,RS,LF");
    ASSERT_GE(mono, 0);
    ASSERT_GE(surround, 0) << testing::PrintToString(SSplitFilesFixture::sRegistry());
    EXPECT_EQ(bench.cell(stereo, "channels").toString().toStdString(),
              QString::fromUtf8(CAudioTrackMediaInfo::sGetChannelsAsString(2, true).getCString().getBytes()).toStdString());
    // 0x0306 is the 774 of the row's text in hexadecimal; its low byte, 6, agrees with the six
    // extensions and with the count in the tool tip below.
    EXPECT_EQ(bench.cell(surround, "channels").toString().toStdString(),
              QString::fromUtf8(CAudioTrackMediaInfo::sGetChannelsAsString(0x0306, true).getCString().getBytes()).toStdString());
    EXPECT_EQ(bench.cell(stereo, "channels", Qt::ToolTipRole), bench.cell(stereo, "channels"));
    EXPECT_EQ(bench.cell(surround, "extensions").toString(), QStringLiteral("L,C,R,LS,RS,LF"));
    EXPECT_EQ(bench.cell(surround, "extensions", Qt::ToolTipRole).toString(), QStringLiteral("L,C,R,LS,RS,LF"));
    // Mono and surround cover both forms of the text, "1 channel" and "6 channels".
    EXPECT_EQ(bench.cell(mono, "default", Qt::ToolTipRole).toString(),
              QStringLiteral("This extension set will be used when exporting 1 channel"));
    EXPECT_EQ(bench.cell(surround, "default", Qt::ToolTipRole).toString(),
              QStringLiteral("This extension set will be used when exporting 6 channels"));

    // Ticking a box makes the only default of its count; clearing the default's box changes nothing.
    QAbstractItemModel* model = bench.mController.getTableView()->model();
    int defaultColumn = bench.mController.getTableView()->getTableColumns().getIndexOfColumn("default");
    // "2:1,2" and "2:L,R" have the same count, so the tick on the first must take the flag from
    // the second.
    EXPECT_TRUE(model->setData(model->index(numbered, defaultColumn), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(bench.cell(numbered, "default", Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    EXPECT_EQ(bench.cell(stereo, "default", Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    // The tool tip follows the flag: the set that lost it now invites a click.
    EXPECT_EQ(bench.cell(stereo, "default", Qt::ToolTipRole).toString(),
              QStringLiteral("Click to use this extension set when exporting 2 channels"));
    // The refusal shows in the false result as well as in the unchanged box; a default moves by
    // ticking another set of the same count.
    EXPECT_FALSE(model->setData(model->index(numbered, defaultColumn), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(bench.cell(numbered, "default", Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    // Text is refused in the table's first column; a set's contents are edited in the sheet.
    EXPECT_FALSE(model->setData(model->index(numbered, 0), QStringLiteral("x"), Qt::EditRole));
}

TEST(SplitAudioFileExtensionSetsTests, TheButtonsFollowTheSelectionAndRemoveTakesTheSet)
{
    SSplitFilesFixture bench;
    SplitAudioFileExtensionSetsViewController& controller = bench.mController;
    // A fresh table has no selected row, and both buttons depend on one.
    EXPECT_FALSE(controller.getEditButton()->isEnabled());
    EXPECT_FALSE(controller.getRemoveButton()->isEnabled());
    // Called directly because a disabled button passes on no click; the method has to cope with a
    // missing selection by itself.
    controller.editExtensionSet();
    EXPECT_EQ(controller.getExtensionListWindow(), nullptr) << "nothing without a row";
    int numbered = bench.rowOf("2:1,2");
    controller.getTableView()->selectRow(numbered, false);
    EXPECT_TRUE(controller.getEditButton()->isEnabled());
    EXPECT_TRUE(controller.getRemoveButton()->isEnabled());
    size_t count = SSplitFilesFixture::sRegistry().size();
    QTest::mouseClick(controller.getRemoveButton(), Qt::LeftButton);
    // The size alone would not tell which set went, so the text is looked up as well.
    EXPECT_EQ(SSplitFilesFixture::sRegistry().size(), count - 1);
    EXPECT_EQ(bench.rowOf("2:1,2"), -1);
}

TEST(SplitAudioFileExtensionSetsTests, ANewSetIsKeptOnOKAndGoesOnCancel)
{
    SSplitFilesFixture bench;
    SplitAudioFileExtensionSetsViewController& controller = bench.mController;
    std::vector<std::string> before = SSplitFilesFixture::sRegistry();

    QTest::mouseClick(controller.getNewButton(), Qt::LeftButton);
    ExtensionListWindow* sheet = controller.getExtensionListWindow();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sExtensions(*sheet), (std::vector<std::string>{"1", "2"}));
    // The new set is registered as soon as its sheet opens, so the count is one higher before OK.
    // Cancel therefore has to remove it again, and the whole list is compared to show that nothing
    // else moved.
    EXPECT_EQ(SSplitFilesFixture::sRegistry().size(), before.size() + 1);
    QTest::mouseClick(sheet->getCancelButton(), Qt::LeftButton);
    EXPECT_EQ(controller.getExtensionListWindow(), nullptr);
    EXPECT_EQ(SSplitFilesFixture::sRegistry(), before);

    controller.newExtensionSet();
    sheet = controller.getExtensionListWindow();
    ASSERT_NE(sheet, nullptr);
    sSetExtension(*sheet, 0, "a");
    sSetExtension(*sheet, 1, "b");
    QTest::mouseClick(sheet->getOKButton(), Qt::LeftButton);
    EXPECT_EQ(controller.getExtensionListWindow(), nullptr);
    // The count is again one above the start, not two, because the cancelled set of the first
    // round is gone.
    EXPECT_EQ(SSplitFilesFixture::sRegistry().size(), before.size() + 1);
    EXPECT_GE(bench.rowOf("2:A,B"), 0) << "typed extensions are upper-cased";
}

TEST(SplitAudioFileExtensionSetsTests, TheChannelCountAddsAndDropsExtensionsAndCancelRestores)
{
    SSplitFilesFixture bench;
    SplitAudioFileExtensionSetsViewController& controller = bench.mController;
    std::vector<std::string> before = SSplitFilesFixture::sRegistry();
    int stereo = bench.rowOf("2:L,R");
    controller.getTableView()->selectRow(stereo, false);
    controller.editExtensionSet();
    ExtensionListWindow* sheet = controller.getExtensionListWindow();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->getChannelsTextField()->text(), QStringLiteral("2"));
    EXPECT_EQ(sheet->getChannelsStepper()->value(), 2);
    // The set's map is the plain 2, so the pop-up has to show the name of that map and not of
    // another two-channel one.
    EXPECT_EQ(sheet->getChannelMapPopUpButton()->currentText().toStdString(),
              QString::fromUtf8(CAudioTrackMediaInfo::sGetChannelMapName(2).getCString().getBytes()).toStdString());

    // Going from 2 to 4 keeps "L" and "R" and fills the new places with their own numbers, "3" and
    // "4". Going down to 1 cuts from the end, so "L" stays.
    sheet->getChannelsStepper()->setValue(4);
    EXPECT_EQ(sExtensions(*sheet), (std::vector<std::string>{"L", "R", "3", "4"}));
    EXPECT_EQ(sheet->getChannelsTextField()->text(), QStringLiteral("4"));
    sheet->getChannelsStepper()->setValue(1);
    EXPECT_EQ(sExtensions(*sheet), std::vector<std::string>{"L"});
    // The count is part of the set's text, so the same set now reads "1:L".
    EXPECT_NE(bench.rowOf("1:L"), -1) << "edits reach the registry at once";

    // "R" has left the table by now, so Cancel has to bring back the extensions as well as the
    // count.
    QTest::mouseClick(sheet->getCancelButton(), Qt::LeftButton);
    EXPECT_EQ(bench.rowOf("1:L"), -1);
    EXPECT_EQ(SSplitFilesFixture::sRegistry(), before) << "the set is back as it was, in its place";
}

TEST(SplitAudioFileExtensionSetsTests, ACountWithoutNamedMapsLeavesThePopUpEmptyAndOKKeepsTheCount)
{
    SSplitFilesFixture bench;
    UInt16 unnamed = 0;
    // Searches for a count instead of fixing one, so the test does not depend on which counts have
    // names. The loop tries 2 to 254 and stops at the first with an empty list of names; if there
    // is none, the value stays 0 and the assertion below fails.
    for (UInt16 count = 2; (count < 255) && (unnamed == 0); count++)
        unnamed = CAudioTrackMediaInfo::sGetChannelMapNames(count, false).getCount() == 0 ? count : 0;
    ASSERT_NE(unnamed, 0);
    bench.mController.newExtensionSet();
    ExtensionListWindow* sheet = bench.mController.getExtensionListWindow();
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sPopUpItems(*sheet).empty()) << "two channels have names";
    sheet->getChannelsStepper()->setValue(unnamed);
    EXPECT_TRUE(sPopUpItems(*sheet).empty());
    // Taken before ok(), which ends the sheet; the set itself stays in the registry and can still
    // be read.
    CSplitAudioFileExtensionSet* set = sheet->getSplitAudioFileExtensionSet();
    sheet->ok();
    // With no named map to choose, the map is the bare count, so both calls give the same number.
    EXPECT_EQ(CSplitAudioFileRegistry::getChannelMap(*set), unnamed);
    EXPECT_EQ(CSplitAudioFileRegistry::getChannelCount(*set), unnamed);
}

TEST(SplitAudioFileExtensionSetsTests, OKWaitsForDistinctFileNameSafeExtensions)
{
    struct SCase {
        const char* mFirst;
        const char* mSecond;
        bool mIsOK;
    };
    // The refused pairs are, in order: equal, equal once upper-cased, one empty, and one with a
    // slash, which is a path separator and cannot be in a file name. "Ls" and "LS" differ only by
    // case again. The two accepted pairs are already in the upper-case form that the registry
    // holds.
    const SCase cases[] = {{"L", "L", false}, {"L", "l", false}, {"L", "", false}, {"L", "a/b", false},
                           {"L", "R", true}, {"Ls", "LS", false}, {"1", "2", true}};
    SSplitFilesFixture bench;
    bench.mController.getTableView()->selectRow(bench.rowOf("2:L,R"), false);
    bench.mController.editExtensionSet();
    ExtensionListWindow* sheet = bench.mController.getExtensionListWindow();
    ASSERT_NE(sheet, nullptr);
    for (const SCase& row : cases) {
        SCOPED_TRACE(std::string(row.mFirst) + "," + row.mSecond);
        // Both cells are written for every case, so text left by a refused case does not affect
        // the next one.
        sSetExtension(*sheet, 0, row.mFirst);
        sSetExtension(*sheet, 1, row.mSecond);
        EXPECT_EQ(sheet->getOKButton()->isEnabled(), row.mIsOK);
        // The direct call gets past the disabled button, so this checks that ok() tests the
        // extensions itself.
        sheet->ok();
        ASSERT_EQ(bench.mController.getExtensionListWindow() == nullptr, row.mIsOK) << "a disabled OK does nothing";
        if (row.mIsOK) {
            // An accepted pair closes the sheet, so the set is looked up by its new text and
            // opened again for the next case. After the last pair the built-in "2:1,2" has the
            // same text as the edited set and the first match is opened; either will do, as only
            // Cancel follows.
            bench.mController.getTableView()->selectRow(bench.rowOf("2:" + std::string(row.mFirst) + "," + row.mSecond),
                                                        false);
            bench.mController.editExtensionSet();
            sheet = bench.mController.getExtensionListWindow();
            ASSERT_NE(sheet, nullptr);
        }
    }
    // The last accepted case opened the sheet once more, so it is closed before the bench goes.
    sheet->cancel();
}

TEST(SplitAudioFileExtensionSetsTests, CommitStoresTheSetsAndCancelReadsThemAgain)
{
    SSplitFilesFixture bench;
    std::vector<std::string> original = SSplitFilesFixture::sRegistry();
    bench.mController.getTableView()->selectRow(bench.rowOf("1:M"), false);
    bench.mController.removeExtensionSet();
    bench.mController.commitChanges();
    std::vector<std::string> committed = SSplitFilesFixture::sRegistry();
    EXPECT_EQ(committed.size(), original.size() - 1);
    // The reload replaces what is in memory with what is stored, so equal lists show that
    // commitChanges wrote the removal out.
    CSplitAudioFileRegistry::loadExtensionSets();
    EXPECT_EQ(SSplitFilesFixture::sRegistry(), committed) << "stored";

    bench.mController.newExtensionSet();
    // OK in the sheet keeps the set in the registry but does not store it. That is why
    // cancelChanges, which goes back to the stored sets, drops it.
    bench.mController.getExtensionListWindow()->ok();
    EXPECT_EQ(SSplitFilesFixture::sRegistry().size(), committed.size() + 1);
    bench.mController.cancelChanges();
    EXPECT_EQ(SSplitFilesFixture::sRegistry(), committed);
    // The table has to follow the reload too, or its rows would no longer match the registry.
    EXPECT_EQ(bench.mController.getTableView()->model()->rowCount(), (int) committed.size());
}

// As a user does it: the spin box by keys, an extension typed into its cell, Escape.
TEST(SplitAudioFileExtensionSetsTests, TheSheetByKeys)
{
    SSplitFilesFixture bench;
    QFTableView* sets = bench.mController.getTableView();
    // The cell's position is taken from the table's layout, so the window must be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bench.mWindow));
    QPoint cell = sets->visualRect(sets->model()->index(bench.rowOf("2:L,R"), 0)).center();
    // The events go to the viewport because visualRect gives viewport coordinates. The single
    // click selects the row that the double click then edits.
    QTest::mousePress(sets->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    QTest::mouseRelease(sets->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    QTest::mouseDClick(sets->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
    ExtensionListWindow* sheet = bench.mController.getExtensionListWindow();
    ASSERT_NE(sheet, nullptr) << "a double click edits";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));

    sheet->getChannelsStepper()->setFocus();
    // A key step has the same effect as setting the value: 2 to 3 adds "3", and back to 2 drops
    // it.
    QTest::keyClick(sheet->getChannelsStepper(), Qt::Key_Up);
    EXPECT_EQ(sExtensions(*sheet), (std::vector<std::string>{"L", "R", "3"}));
    QTest::keyClick(sheet->getChannelsStepper(), Qt::Key_Down);
    EXPECT_EQ(sExtensions(*sheet), (std::vector<std::string>{"L", "R"}));

    QFTableView* table = sheet->getTableView();
    table->setFocus();
    // Row 1 holds "R", the extension that the typed letter replaces.
    table->setCurrentIndex(table->model()->index(1, 0));
    QTest::keyClick(table, Qt::Key_L);
    // The key was sent to the table, which opens a line edit and gives it the focus, so the editor
    // is reached as the focus widget.
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(qobject_cast<QLineEdit*>(editor), nullptr) << "typing starts the edit";
    EXPECT_TRUE(sheet->getOKButton()->isEnabled()) << "not stored before the edit ends";
    // The editor holds just the typed letter, still in lower case: "R" was replaced, not added to.
    EXPECT_EQ(qobject_cast<QLineEdit*>(editor)->text(), QStringLiteral("l"));
    // Tab ends the edit and stores the text, upper-cased to "L". It now equals row 0, so OK is
    // disabled.
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(sExtensions(*sheet), (std::vector<std::string>{"L", "L"}));
    EXPECT_FALSE(sheet->getOKButton()->isEnabled());

    // Sent to the sheet and not to a cell editor, where Escape would only end the edit. The
    // duplicate "L" is dropped with the sheet.
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_EQ(bench.mController.getExtensionListWindow(), nullptr);
    EXPECT_GE(bench.rowOf("2:L,R"), 0) << "Escape cancels";
}
