/*
 * Drives the preset pop-up and its action menu against the process-wide preset list, and checks
 * the titles, the selection, the enabled items and the presets that result. sAdd fills the list
 * and setup hands the controller the address of mSettings, which the controller reads to find an
 * equal preset and writes when one is chosen. After a test changes the list or mSettings itself,
 * setup or updatePresetPopUpButtonSelection has to run before the pop-up is looked at. The sheet
 * fixture puts a second controller in a real window, so that the name sheet, the manage sheet and
 * the alerts can be answered. The last cases check the text of a list cell and the layout of the
 * manage sheet.
 */
#include "MediaAssetProcessPresetsViewController.h"

#include "CMediaAssetProcessSettingsPreset.h"
#include "CFolderX.h"
#include "CMediaStartUp.h"
#include "Droplet.h"
#include "ManagePresetsWindow.h"
#include "NewPresetNameWindow.h"
#include "PopUpButton.h"
#include "QFTableView.h"
#include "DrawContext.h"
#include "SAlertClicks.h"
#include "SPictureTest.h"
#include "SUIFixtures.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

namespace {

// Counts the messages and looks at nothing else, so a test can tell a choice that was reported
// from one that was not. It has to be handed to the controller with setListener; the tests that
// never do so run without a listener.
class SRecordingListener : public MediaAssetProcessPresetsViewControllerListener {
public:
    void mediaAssetProcessPresetsViewControllerPresetChosen(MediaAssetProcessPresetsViewController&) override
    {
        mChosen++;
    }

    int mChosen = 0;
};

// The preset list lives as long as the process: each case starts and ends with it empty.
class MediaAssetProcessPresetsViewControllerTests : public testing::Test {
protected:
    // googletest calls this once per suite, and the two derived suites inherit it, so the start-up
    // below can run several times in one process and has to bear that.
    static void SetUpTestSuite()
    {
        CMediaStartUp::run();
        // With a Desktop the default settings' destination has a bookmark, so nothing is logged.
        CFolderX desktop = *CFolderX::getDesktopFolder();
        if (!desktop.doesExist())
            desktop.create();
    }
    MediaAssetProcessPresetsViewControllerTests() { sRemoveAll(); }
    // The body runs before the members are destroyed, so the list is emptied while mController
    // still exists. The members of a derived fixture are already gone by then.
    ~MediaAssetProcessPresetsViewControllerTests() override { sRemoveAll(); }

    static void sRemoveAll()
    {
        // Removing index 0 moves the next preset down to it, so the loop needs no index of its own
        // and does nothing on an empty list.
        while (CMediaAssetProcessSettingsPreset::getPresetCount() > 0)
            CMediaAssetProcessSettingsPreset::removePresetAtIndex(0);
    }
    // A preset of the default settings but the file type and the normalize level.
    static void sAdd(const char* name, UInt32 fileTypeID, UInt32 marker)
    {
        CMediaAssetProcessSettings settings = sSettings(fileTypeID, marker);
        // The new preset joins the end of the list at once, so the order of the sAdd calls gives
        // the preset indices: the first call after sRemoveAll makes preset 0.
        CMediaAssetProcessSettingsPreset* preset = CMediaAssetProcessSettingsPreset::createNewPreset();
        preset->setName(CString(name));
        preset->setSettings(settings);
    }
    static CMediaAssetProcessSettings sSettings(UInt32 fileTypeID, UInt32 marker)
    {
        CMediaAssetProcessSettings settings;
        settings.mFileMediaInfo.setFileTypeID(fileTypeID);
        // The marker is kept in the dithering option. Two settings of one file type differ in
        // nothing else, so the marker decides whether they are equal, and the tests read it back
        // to see which preset was loaded.
        settings.mDitheringOption = marker;
        return settings;
    }
    // The controller whose pop-up the case looks at.
    virtual const MediaAssetProcessPresetsViewController& shown() const { return mController; }
    std::vector<std::string> titles() const
    {
        // The titles come in menu order, with "No Preset" first, so a comparison checks order and
        // duplicates as well as the names.
        std::vector<std::string> titles;
        for (QAction* item : shown().getPresetPopUpButton()->getPopUpMenu().actions())
            titles.push_back(item->text().toStdString());
        return titles;
    }
    std::string selectedTitle() const
    {
        QAction* selected = shown().getPresetPopUpButton()->getSelectedItem();
        // An empty string means that no item is selected at all, which the tests must be able to
        // tell from a selected "No Preset".
        return (selected != nullptr) ? selected->text().toStdString() : "";
    }
    // Item 0 is "No Preset", so presets start at item 1. The index must be in range, because at()
    // does not accept one outside the list.
    QAction* item(int index) const { return shown().getPresetPopUpButton()->getPopUpMenu().actions().at(index); }

    // Presets of this type are listed in the pop-up.
    static constexpr UInt32 kWritable = 'WAVE';
    // Presets of this type stay in the preset list, the update menu and the manage sheet, but the
    // pop-up leaves them out.
    static constexpr UInt32 kUnwritable = 'none';

    // Declared before mController and therefore destroyed after it, because setup gives the
    // controller the address of these settings.
    CMediaAssetProcessSettings mSettings = sSettings(kWritable, 0);
    SRecordingListener mListener;
    MediaAssetProcessPresetsViewController mController;
};

TEST_F(MediaAssetProcessPresetsViewControllerTests, WithoutPresetsOnlyNoPresetIsListed)
{
    mController.setup(&mSettings);
    EXPECT_EQ(titles(), (std::vector<std::string>{"No Preset"}));
    EXPECT_EQ(selectedTitle(), "No Preset");
}

TEST_F(MediaAssetProcessPresetsViewControllerTests, EqualSettingsSelectTheirPresetUnwritableOnesAreLeftOut)
{
    sAdd("A", kWritable, 1);
    sAdd("B", kUnwritable, 2);
    sAdd("C", kWritable, 3);
    // Marker 3 makes the settings equal to C alone. B is skipped in the pop-up, so C is its third
    // item.
    mSettings = sSettings(kWritable, 3);
    mController.setup(&mSettings);
    EXPECT_EQ(titles(), (std::vector<std::string>{"No Preset", "A", "C"}));
    EXPECT_EQ(selectedTitle(), "C");

    // Equal only to the unlisted preset.
    mSettings = sSettings(kUnwritable, 2);
    // The settings were assigned in place, so the address given to setup still holds and only the
    // selection has to be worked out again.
    mController.updatePresetPopUpButtonSelection();
    EXPECT_EQ(selectedTitle(), "No Preset");
}

TEST_F(MediaAssetProcessPresetsViewControllerTests, ChoosingAPresetLoadsExactlyItAndTellsTheListener)
{
    // Two presets share a name, so loading by title would give marker 1 for both items. Skipped is
    // preset 2 and has no item, so Tail is preset 3 but only the third preset in the pop-up:
    // taking the item's position among the listed presets as its index would load marker 3 instead
    // of 4.
    sAdd("Same", kWritable, 1);
    sAdd("Same", kWritable, 2);
    sAdd("Skipped", kUnwritable, 3);
    sAdd("Tail", kWritable, 4);
    mController.setListener(&mListener);
    mController.setup(&mSettings);
    ASSERT_EQ(titles(), (std::vector<std::string>{"No Preset", "Same", "Same", "Tail"}));
    struct SCase {
        int mItem;
        UInt32 mMarker;
    };
    for (SCase test : {SCase{1, 1}, SCase{2, 2}, SCase{3, 4}}) {
        SCOPED_TRACE(test.mItem);
        item(test.mItem)->trigger();
        EXPECT_EQ(mSettings.mDitheringOption, test.mMarker);
        EXPECT_EQ(mController.getPresetPopUpButton()->getSelectedItem(), item(test.mItem));
    }
    EXPECT_EQ(mListener.mChosen, 3);
    // "No Preset" is not a preset to load: the settings keep the 4 from the last choice and the
    // listener's count stays at 3.
    item(0)->trigger();
    EXPECT_EQ(mSettings.mDitheringOption, 4U);
    EXPECT_EQ(mListener.mChosen, 3);
}

TEST_F(MediaAssetProcessPresetsViewControllerTests, TheActionMenuFollowsTheSelection)
{
    struct SCase {
        const char* mName;
        // One preset is added per entry, so an empty list stands for an empty preset list.
        std::vector<UInt32> mPresetFileTypes;
        UInt32 mSettingsFileType;
        UInt32 mSettingsMarker;
        // Create and Update go with settings that equal no listed preset, Update and Manage also
        // need at least one preset. In the fourth case the settings equal preset 1, but that one
        // is unlisted, so Create and Update stay enabled.
        bool mCreate;
        bool mUpdate;
        bool mManage;
    };
    // Preset i has the marker i + 1.
    const SCase cases[] = {
            {"no presets", {}, kWritable, 0, true, false, false},
            {"settings equal to a preset", {kWritable}, kWritable, 1, false, false, true},
            {"settings equal to none", {kWritable}, kWritable, 9, true, true, true},
            {"settings equal to an unlisted preset", {kWritable, kUnwritable}, kUnwritable, 2, true, true, true},
            {"two presets, equal to the second", {kWritable, kWritable}, kWritable, 2, false, false, true},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        sRemoveAll();
        for (size_t index = 0; index < test.mPresetFileTypes.size(); index++)
            sAdd("Only", test.mPresetFileTypes[index], (UInt32) index + 1);
        mSettings = sSettings(test.mSettingsFileType, test.mSettingsMarker);
        mController.setup(&mSettings);
        // The items are compared as they stand after this signal. Emitting it by hand runs the
        // connected code without opening the menu.
        emit mController.getPresetActionMenu()->aboutToShow();
        EXPECT_EQ(mController.getCreatePresetMenuItem()->isEnabled(), test.mCreate);
        EXPECT_EQ(mController.getUpdatePresetMenuItem()->isEnabled(), test.mUpdate);
        EXPECT_EQ(mController.getManagePresetsMenuItem()->isEnabled(), test.mManage);
        EXPECT_TRUE(mController.getCreateDropletMenuItem()->isEnabled());
        // Every preset, listed in the pop-up or not, each under its own name.
        QList<QAction*> updateItems = mController.getUpdatePresetMenu()->actions();
        // Fatal, because the loop below would pass without a check if the submenu were wrongly
        // empty. With no presets, zero items is the right answer.
        ASSERT_EQ(updateItems.size(), (qsizetype) test.mPresetFileTypes.size());
        for (QAction* item : updateItems) {
            EXPECT_EQ(item->text().toStdString(), "Only");
            EXPECT_TRUE(item->isEnabled());
            EXPECT_TRUE(item->shortcut().isEmpty());
        }
    }
}

TEST_F(MediaAssetProcessPresetsViewControllerTests, NamesWithLineBreaksShowOnOneLine)
{
    sAdd("Line\nbreak\r\nhere", kWritable, 1);
    mController.setup(&mSettings);
    emit mController.getPresetActionMenu()->aboutToShow();
    // Each line break character becomes one space: the lone \n gives one, the \r\n pair gives two.
    EXPECT_EQ(titles(), (std::vector<std::string>{"No Preset", "Line break  here"}));
    EXPECT_EQ(mController.getUpdatePresetMenu()->actions().at(0)->text().toStdString(), "Line break  here");
}

TEST_F(MediaAssetProcessPresetsViewControllerTests, AnUpdateItemAsksAboutItsOwnPreset)
{
    sAdd("Same", kWritable, 1);
    sAdd("Same", kWritable, 2);
    mSettings = sSettings(kWritable, 7);
    mController.setup(&mSettings);
    emit mController.getPresetActionMenu()->aboutToShow();
    bool shown = false;
    // The click has to be arranged before the item is triggered, since it waits for the alert that
    // the trigger brings up.
    sClickAlertButtonWhenShown(QStringLiteral("Replace"), Qt::Unchecked, [&shown](QMessageBox&) { shown = true; });
    mController.getUpdatePresetMenu()->actions().at(1)->trigger();
    // Waits until the alert has been seen and is gone again, so that the replacement is done
    // before the presets are read, and shown, captured by reference, is no longer needed.
    EXPECT_TRUE(sRunLoopUntil([&shown] { return shown && sShownAlerts().empty(); }));
    // Both presets are called "Same", so only the index tells them apart: preset 0 keeps marker 1
    // and preset 1 takes the 7 of the settings.
    EXPECT_EQ(CMediaAssetProcessSettingsPreset::getPresetAtIndex(0)->mDitheringOption, 1U);
    EXPECT_EQ(CMediaAssetProcessSettingsPreset::getPresetAtIndex(1)->mDitheringOption, 7U);
}

TEST_F(MediaAssetProcessPresetsViewControllerTests, ADropletOffersTheEqualPresetsNameAndCancelWritesNothing)
{
    sAdd("Rapid", kWritable, 3);
    struct SCase {
        UInt32 mMarker;
        const char* mDefaultName;
    };
    for (SCase test : {SCase{3, "Rapid"}, SCase{4, "untitled"}}) {
        SCOPED_TRACE(test.mDefaultName);
        std::vector<std::string> asked;
        // Takes the place of the save panel. It notes the suggested name and returns an empty
        // optional, which stands for Cancel.
        Droplet::setSavePanelProc([&asked](const CString& defaultName) {
            asked.emplace_back(defaultName.getCString().getBytes());
            return TOptional<CString>();
        });
        mSettings = sSettings(kWritable, test.mMarker);
        mController.setup(&mSettings);
        mController.getCreateDropletMenuItem()->trigger();
        // The procedure refers to the local vector asked, so it must be taken out before the
        // loop's pass ends.
        Droplet::setSavePanelProc(nullptr);
        // Comparing the whole vector also checks that the panel was asked for just once. Marker 3
        // equals the preset and offers its name; marker 4 equals none and offers "untitled".
        EXPECT_EQ(asked, (std::vector<std::string>{test.mDefaultName}));
    }
}

class MediaAssetProcessPresetsSheetTests : public MediaAssetProcessPresetsViewControllerTests {
protected:
    // The members are built in the order of their declaration: the colours before the window, and
    // the window before the controller that is given it. They go in the reverse order.
    MediaAssetProcessPresetsSheetTests() : mWindow(nullptr, Qt::Window), mHosted(&mWindow)
    {
        mWindow.resize(400, 200);
        mWindow.show();
        mHosted.setup(&mSettings);
    }

    // Null while no name sheet is open, since an open one is found among the window's descendants.
    NewPresetNameWindow* sheet() const { return mWindow.findChild<NewPresetNameWindow*>(); }
    // Makes titles, selectedTitle and item read the hosted controller's pop-up instead of the one
    // in mController.
    const MediaAssetProcessPresetsViewController& shown() const override { return mHosted; }
    ManagePresetsWindow* manageSheet() const { return mWindow.findChild<ManagePresetsWindow*>(); }
    // Presses and releases the remove button of the manage sheet's row, as a user would.
    static void sClickRemoveButton(ManagePresetsWindow& sheet, int row)
    {
        QFTableView& table = *sheet.getTableView();
        QRect cell = table.visualRect(table.model()->index(row, 0));
        // The button sits at the right end of the cell, so the point is the cell's right edge less
        // the margin and 6 more pixels, at half the row's height. visualRect is in viewport
        // coordinates, which is why the click goes to the viewport.
        QPoint button(cell.right() - (int) TextAndButtonCell::kButtonMargin - 6, cell.center().y());
        QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, button);
    }

    SInstalledColorRegistry mColors;
    QFWindow mWindow;
    MediaAssetProcessPresetsViewController mHosted;
};

TEST_F(MediaAssetProcessPresetsSheetTests, ANamedNewPresetIsAppendedAndSelectedEvenWithATakenName)
{
    sAdd("Voice", kWritable, 1);
    mSettings = sSettings(kWritable, 5);
    mHosted.updatePresetPopUpButtonSelection();
    mHosted.mainCreatePreset();
    ASSERT_NE(sheet(), nullptr);
    // With the name still empty there is nothing to confirm; any text enables OK, even a name
    // already in use.
    EXPECT_FALSE(sheet()->getOKButton()->isEnabled());
    sheet()->getPresetNameTextField()->setText("Voice");
    EXPECT_TRUE(sheet()->getOKButton()->isEnabled());
    sheet()->getOKButton()->click();
    ASSERT_EQ(CMediaAssetProcessSettingsPreset::getPresetCount(), 2U);
    QAction* selected = mHosted.getPresetPopUpButton()->getSelectedItem();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->text().toStdString(), "Voice");
    // An item's data holds the index of its preset. The title could not decide here, as both
    // presets are called "Voice": the old one has marker 1, and only the new one equals the
    // settings with marker 5.
    EXPECT_TRUE(*CMediaAssetProcessSettingsPreset::getPresetAtIndex((UInt32) selected->data().toInt()) == mSettings);
}

TEST_F(MediaAssetProcessPresetsSheetTests, CancellingTheNameSheetAddsNothing)
{
    mHosted.mainCreatePreset();
    ASSERT_NE(sheet(), nullptr);
    sheet()->getPresetNameTextField()->setText("Unused");
    sheet()->cancelSheet();
    EXPECT_EQ(CMediaAssetProcessSettingsPreset::getPresetCount(), 0U);
}

TEST_F(MediaAssetProcessPresetsSheetTests, TheUpdateAlertsFirstButtonReplacesTheSecondKeeps)
{
    struct SCase {
        const char* mButton;
        UInt32 mMarkerAfter;
    };
    for (SCase test : {SCase{"Cancel", 1}, SCase{"Replace", 7}}) {
        SCOPED_TRACE(test.mButton);
        sRemoveAll();
        sAdd("Music", kWritable, 1);
        mSettings = sSettings(kWritable, 7);
        // The list was rebuilt for this case, so the pop-up has to be filled again before the
        // update.
        mHosted.setup(&mSettings);
        bool shown = false;
        sClickAlertButtonWhenShown(QString::fromLatin1(test.mButton), Qt::Unchecked, [&shown](QMessageBox& alert) {
            EXPECT_TRUE(alert.text().contains("\"Music\""));
            shown = true;
        });
        // The argument is an index into the preset list, not an item of the pop-up.
        mHosted.mainUpdatePreset(0);
        EXPECT_TRUE(sRunLoopUntil([&shown] { return shown && sShownAlerts().empty(); }));
        EXPECT_EQ(CMediaAssetProcessSettingsPreset::getPresetAtIndex(0)->mDitheringOption, test.mMarkerAfter);
    }
    // The last case replaced the preset with marker 7, which the settings have too, so the pop-up
    // now selects it without another setup.
    EXPECT_EQ(mHosted.getPresetPopUpButton()->getSelectedItem()->text().toStdString(), "Music");
}

TEST_F(MediaAssetProcessPresetsSheetTests, TheManageSheetListsEveryPresetAndARenameShowsAfterItCloses)
{
    sAdd("Same", kWritable, 1);
    sAdd("Same", kWritable, 2);
    sAdd("Skipped", kUnwritable, 3);
    mSettings = sSettings(kWritable, 2);
    mHosted.setup(&mSettings);
    emit mHosted.getPresetActionMenu()->aboutToShow();
    mHosted.getManagePresetsMenuItem()->trigger();
    ManagePresetsWindow* manage = manageSheet();
    ASSERT_NE(manage, nullptr);
    EXPECT_TRUE(manage->isVisible());
    QAbstractItemModel& model = *manage->getTableView()->model();
    ASSERT_EQ(model.rowCount(), 3);
    for (int row = 0; row < 3; row++)
        EXPECT_EQ(model.index(row, 0).data().toString().toStdString(), row < 2 ? "Same" : "Skipped") << row;

    // The second row holds the selected preset: rename it in place, then close with the name still being typed.
    QAbstractItemView& view = *manage->getTableView();
    // Opens the in-place editor, which the view creates as a child of its viewport; that is where
    // the next line looks for it.
    view.edit(model.index(1, 0));
    auto* editor = view.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("Renamed");
    // The editor is still open, so closing has to commit its text first, or the new name would be
    // lost.
    manage->getDoneButton()->click();
    // The sheet goes away through the event loop, and the pop-up is compared only after that.
    EXPECT_TRUE(sRunLoopUntil([this] { return manageSheet() == nullptr; }));
    EXPECT_EQ(std::string(CMediaAssetProcessSettingsPreset::getPresetAtIndex(1)->getName().getCString().getBytes()),
              "Renamed");
    EXPECT_EQ(titles(), (std::vector<std::string>{"No Preset", "Same", "Renamed"}));
    EXPECT_EQ(selectedTitle(), "Renamed");
}

TEST_F(MediaAssetProcessPresetsSheetTests, RemovingTheSelectedPresetShowsNoPresetUnlessAnotherIsEqual)
{
    struct SCase {
        const char* mName;
        UInt32 mSecondMarker;
        const char* mSelectedAfter;
    };
    // Both presets equal the settings in the second case, and the first in the list is selected.
    // Once it is removed, "Second" with marker 1 takes over, while with marker 2 nothing equals
    // the settings.
    const SCase cases[] = {{"no other equal", 2, "No Preset"}, {"another equal", 1, "Second"}};
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        sRemoveAll();
        sAdd("First", kWritable, 1);
        sAdd("Second", kWritable, test.mSecondMarker);
        mSettings = sSettings(kWritable, 1);
        mHosted.setup(&mSettings);
        ASSERT_EQ(selectedTitle(), "First");
        mHosted.mainManagePresets();
        ManagePresetsWindow* manage = manageSheet();
        ASSERT_NE(manage, nullptr);
        sClickRemoveButton(*manage, 0);
        ASSERT_EQ(CMediaAssetProcessSettingsPreset::getPresetCount(), 1U);
        EXPECT_EQ(std::string(CMediaAssetProcessSettingsPreset::getPresetAtIndex(0)->getName().getCString().getBytes()),
                  "Second");
        EXPECT_EQ(manage->getTableView()->model()->rowCount(), 1);
        // The pop-up follows when the sheet ends, not before.
        EXPECT_EQ(selectedTitle(), "First");
        manage->closeSheet();
        // The closed sheet must be gone before the next pass, or manageSheet could find it instead
        // of the new one.
        EXPECT_TRUE(sRunLoopUntil([this] { return manageSheet() == nullptr; }));
        EXPECT_EQ(titles(), (std::vector<std::string>{"No Preset", "Second"}));
        EXPECT_EQ(selectedTitle(), test.mSelectedAfter);
    }
}

TEST_F(MediaAssetProcessPresetsSheetTests, AClickBesideTheRemoveButtonRemovesNothing)
{
    sAdd("Kept", kWritable, 1);
    mHosted.mainManagePresets();
    ManagePresetsWindow* manage = manageSheet();
    ASSERT_NE(manage, nullptr);
    QFTableView& table = *manage->getTableView();
    // A point 100 pixels left of the row's middle lies on the name, well away from the button at
    // the right end.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier,
                      table.visualRect(table.model()->index(0, 0)).center() - QPoint(100, 0));
    EXPECT_EQ(CMediaAssetProcessSettingsPreset::getPresetCount(), 1U);
    manage->closeSheet();
}

TEST(ManagePresetsCellTests, LongNamesAndLineBreaksShowOnOneLineCutAtTheEnd)
{
    ManagePresetsCell cell;
    ASSERT_FALSE(cell.getButtonNormalImage().isNull());
    ASSERT_FALSE(cell.getButtonPressedImage().isNull());
    ASSERT_FALSE(cell.getButtonOverImage().isNull());
    Host::SRect frame{0.0, 0.0, 300.0, 20.0};
    // The cell's own title area is the limit for the drawn text, so the check follows the cell if
    // its margins change.
    double titleWidth = cell.titleRectForBounds(frame).mWidth;
    struct SCase {
        const char* mName;
        std::string mText;
        bool mIsCut;
    };
    const SCase cases[] = {
            {"short", "Voice", false},
            {"10,000 characters", std::string(10000, 'W'), true},
            {"non-ASCII", std::string(2000, 'x') + "\xC3\xA9t\xC3\xA9", true},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        SCellContent content;
        content.mText = test.mText;
        // Records the drawing operations instead of painting, so the text handed over can be read
        // back after any cutting.
        RecordingDrawContext context;
        cell.drawWithFrame(context, frame, content);
        std::vector<std::string> texts;
        for (const RecordingDrawContext::SOperation& operation : context.getOperations())
            if (operation.mKind == RecordingDrawContext::SOperation::kText)
                texts.push_back(operation.mText);
        // Exactly one text operation means that the name was drawn as one line.
        ASSERT_EQ(texts.size(), 1U);
        EXPECT_LE(DrawContext::measureText(texts[0], content.mFont).mWidth, titleWidth);
        if (test.mIsCut) {
            EXPECT_TRUE(QString::fromStdString(texts[0]).endsWith(QChar(0x2026)));
            // The ellipsis U+2026 takes three bytes in UTF-8; without them the rest must be an
            // unchanged beginning of the name.
            EXPECT_TRUE(test.mText.starts_with(texts[0].substr(0, texts[0].size() - 3)));
            EXPECT_TRUE(QString::fromStdString(texts[0]).isValidUtf16());
        } else {
            EXPECT_EQ(texts[0], test.mText);
        }
    }
}

// Adds nothing to the fixture, but gives the picture a suite name of its own by which it can be
// filtered.
class ManagePresetsPictureTests : public MediaAssetProcessPresetsSheetTests {};

TEST_F(ManagePresetsPictureTests, TheManageSheet)
{
    SPictureTest picture("manage presets");
    sAdd("Broadcast WAV 48 kHz", kWritable, 1);
    sAdd("Line\nbreak", kWritable, 2);
    sAdd(std::string(10000, 'L').c_str(), kWritable, 3);
    ManagePresetsWindow sheet;
    // The sheet is made directly and not opened by the controller, so the test itself has it take
    // up the presets.
    sheet.updateUI();
    sheet.show();
    ASSERT_EQ(sheet.getTableView()->model()->rowCount(), 3);
    picture.render(sheet, "sheet");
    // In the 400 by 300 sheet the table ends at 20 + 360 = 380, as does the button at 290 + 90,
    // which leaves 20 at the right. The button starts 12 below the table's end at 240 and leaves
    // 20 under it.
    SPictureTest::expectNamedAt(sheet, "tableView", QRect(20, 20, 360, 220));
    SPictureTest::expectNamedAt(sheet, "doneButton", QRect(290, 252, 90, 28));
    EXPECT_EQ(sheet.size(), QSize(400, 300));
}

} // namespace
