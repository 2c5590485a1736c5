/*
 * Drives the preset pop-up and its action menu against the process-wide preset list. A case fills
 * the list with sAdd(), passes the address of its settings to setup(), then triggers menu items or
 * edits the settings and reads back titles, selection and settings. The number put in
 * mDitheringOption serves as a marker, so a case can tell which preset was loaded or overwritten.
 * The sheet cases run on a second controller hosted in a shown window, where the name sheet can be
 * found and the update alert answered.
 */
#include "MediaAssetProcessPresetsViewController.h"

#include "CMediaAssetProcessSettingsPreset.h"
#include "CFolderX.h"
#include "CMediaStartUp.h"
#include "NewPresetNameWindow.h"
#include "PopUpButton.h"
#include "SAlertClicks.h"
#include "SUIFixtures.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <string>
#include <vector>

namespace {

// Counts the calls and ignores the controller passed in; what was loaded is read from the
// fixture's mSettings instead.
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
    // Google Test calls this once per suite, and the sheet suite inherits it, so with both suites
    // in one process CMediaStartUp::run() is reached twice.
    static void SetUpTestSuite()
    {
        CMediaStartUp::run();
        // With a Desktop the default settings' destination has a bookmark, so nothing is logged.
        CFolderX desktop = *CFolderX::getDesktopFolder();
        if (!desktop.doesExist())
            desktop.create();
    }
    // Members are built before this body and destroyed after the destructor's, so mController
    // exists both times the list is emptied.
    MediaAssetProcessPresetsViewControllerTests() { sRemoveAll(); }
    ~MediaAssetProcessPresetsViewControllerTests() override { sRemoveAll(); }

    // Taking index 0 until the count is zero needs no index bookkeeping while the list shrinks.
    static void sRemoveAll()
    {
        while (CMediaAssetProcessSettingsPreset::getPresetCount() > 0)
            CMediaAssetProcessSettingsPreset::removePresetAtIndex(0);
    }
    // A preset of the default settings but the file type and the normalize level.
    static void sAdd(const char* name, UInt32 fileTypeID, UInt32 marker)
    {
        CMediaAssetProcessSettings settings = sSettings(fileTypeID, marker);
        CMediaAssetProcessSettingsPreset* preset = CMediaAssetProcessSettingsPreset::createNewPreset();
        preset->setName(CString(name));
        preset->setSettings(settings);
    }
    // Two results are equal exactly when file type and marker agree, as the rest stays at its
    // defaults. The cases rely on this to make settings that match one preset or none.
    static CMediaAssetProcessSettings sSettings(UInt32 fileTypeID, UInt32 marker)
    {
        CMediaAssetProcessSettings settings;
        settings.mFileMediaInfo.setFileTypeID(fileTypeID);
        settings.mDitheringOption = marker;
        return settings;
    }
    std::vector<std::string> titles() const
    {
        std::vector<std::string> titles;
        for (QAction* item : mController.getPresetPopUpButton()->getPopUpMenu().actions())
            titles.push_back(item->text().toStdString());
        return titles;
    }
    // Without a selection this gives an empty string, so a comparison fails with a readable
    // message instead of reading through null.
    std::string selectedTitle() const
    {
        QAction* selected = mController.getPresetPopUpButton()->getSelectedItem();
        return (selected != nullptr) ? selected->text().toStdString() : "";
    }
    // Counts menu items, not presets: item 0 is "No Preset", so the first listed preset is item 1.
    QAction* item(int index) const { return mController.getPresetPopUpButton()->getPopUpMenu().actions().at(index); }

    // The file type decides whether a preset gets a menu item; one of kUnwritable stays in the
    // preset list but is left out of the pop-up.
    static constexpr UInt32 kWritable = 'WAVE';
    static constexpr UInt32 kUnwritable = 'none';

    // The controller is given the address of mSettings and, in one case, of mListener. Both are
    // declared before it so that they are destroyed after it.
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
    mSettings = sSettings(kWritable, 3);
    mController.setup(&mSettings);
    EXPECT_EQ(titles(), (std::vector<std::string>{"No Preset", "A", "C"}));
    EXPECT_EQ(selectedTitle(), "C");

    // Equal only to the unlisted preset.
    mSettings = sSettings(kUnwritable, 2);
    // The settings were changed in place behind the pointer given to setup(), so the controller
    // has to be asked to compare again.
    mController.updatePresetPopUpButtonSelection();
    EXPECT_EQ(selectedTitle(), "No Preset");
}

TEST_F(MediaAssetProcessPresetsViewControllerTests, ChoosingAPresetLoadsExactlyItAndTellsTheListener)
{
    // Equal names with markers 1 and 2 show whether an item is tied to its own preset: a lookup by
    // title would load the same one for both.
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
    // The unlisted preset makes item and preset numbers drift apart. "Tail" is item 3 and preset
    // 3; counting one back from the item would give preset 2, "Skipped", and marker 3 instead of
    // 4.
    for (SCase test : {SCase{1, 1}, SCase{2, 2}, SCase{3, 4}}) {
        SCOPED_TRACE(test.mItem);
        item(test.mItem)->trigger();
        EXPECT_EQ(mSettings.mDitheringOption, test.mMarker);
        EXPECT_EQ(mController.getPresetPopUpButton()->getSelectedItem(), item(test.mItem));
    }
    EXPECT_EQ(mListener.mChosen, 3);
    // Choosing "No Preset" loads nothing and tells nobody: marker 4 from the last pass stays, and
    // so does the count of 3.
    item(0)->trigger();
    EXPECT_EQ(mSettings.mDitheringOption, 4U);
    EXPECT_EQ(mListener.mChosen, 3);
}

TEST_F(MediaAssetProcessPresetsViewControllerTests, TheActionMenuFollowsTheSelection)
{
    struct SCase {
        const char* mName;
        bool mWithPreset;
        UInt32 mSettingsMarker;
        bool mCreate;
        bool mUpdate;
        int mUpdateItems;
    };
    // Creating is offered when no preset equals the settings; updating also needs a preset to
    // overwrite. Marker 9 against a preset of marker 1 allows both, marker 1 allows neither, yet
    // the update menu still lists its one preset.
    const SCase cases[] = {
            {"no presets", false, 0, true, false, 0},
            {"settings equal to a preset", true, 1, false, false, 1},
            {"settings equal to none", true, 9, true, true, 1},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        // The passes share one fixture object, so without this the third would start with the
        // second's preset and list two update items.
        sRemoveAll();
        if (test.mWithPreset)
            sAdd("Only", kWritable, 1);
        mSettings = sSettings(kWritable, test.mSettingsMarker);
        mController.setup(&mSettings);
        // Emitted by hand in place of opening the menu, so the items are brought up to date
        // without a pop-up on the screen.
        emit mController.getPresetActionMenu()->aboutToShow();
        EXPECT_EQ(mController.getCreatePresetMenuItem()->isEnabled(), test.mCreate);
        EXPECT_EQ(mController.getUpdatePresetMenuItem()->isEnabled(), test.mUpdate);
        EXPECT_EQ(mController.getUpdatePresetMenu()->actions().size(), test.mUpdateItems);
    }
}

// Adds a controller whose parent is a real window. The inherited mController is never set up in
// these cases, and mHosted shares the inherited mSettings.
class MediaAssetProcessPresetsSheetTests : public MediaAssetProcessPresetsViewControllerTests {
protected:
    MediaAssetProcessPresetsSheetTests() : mWindow(nullptr, Qt::Window), mHosted(&mWindow)
    {
        mWindow.resize(400, 200);
        mWindow.show();
        // The preset list is still empty here, so a case that adds presets has to refresh mHosted
        // afterwards.
        mHosted.setup(&mSettings);
    }

    // Null while no name sheet exists below the window.
    NewPresetNameWindow* sheet() const { return mWindow.findChild<NewPresetNameWindow*>(); }

    // The order matters: the colours are installed before the window is built, and the window
    // outlives the controller that holds its address.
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
    EXPECT_FALSE(sheet()->getOKButton()->isEnabled());
    sheet()->getPresetNameTextField()->setText("Voice");
    EXPECT_TRUE(sheet()->getOKButton()->isEnabled());
    sheet()->getOKButton()->click();
    ASSERT_EQ(CMediaAssetProcessSettingsPreset::getPresetCount(), 2U);
    QAction* selected = mHosted.getPresetPopUpButton()->getSelectedItem();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->text().toStdString(), "Voice");
    // Both presets are called "Voice", so the title proves nothing. The item's data holds the
    // preset index, which must lead to the settings with marker 5, not to the older preset with
    // marker 1.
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
    // Both passes start with a preset of marker 1 and settings of marker 7, so 1 afterwards means
    // kept and 7 means overwritten.
    for (SCase test : {SCase{"Cancel", 1}, SCase{"Replace", 7}}) {
        SCOPED_TRACE(test.mButton);
        sRemoveAll();
        sAdd("Music", kWritable, 1);
        mSettings = sSettings(kWritable, 7);
        mHosted.setup(&mSettings);
        bool shown = false;
        // Armed before the alert is asked for, so that the click is waiting when it appears.
        sClickAlertButtonWhenShown(QString::fromLatin1(test.mButton), Qt::Unchecked, [&shown](QMessageBox& alert) {
            EXPECT_TRUE(alert.text().contains("\"Music\""));
            shown = true;
        });
        mHosted.mainUpdatePreset(0);
        // Both conditions are needed: the list of alerts is also empty before the alert has
        // appeared. Waiting also keeps the captured flag alive until the callback has run.
        EXPECT_TRUE(sRunLoopUntil([&shown] { return shown && sShownAlerts().empty(); }));
        EXPECT_EQ(CMediaAssetProcessSettingsPreset::getPresetAtIndex(0)->mDitheringOption, test.mMarkerAfter);
    }
    EXPECT_EQ(mHosted.getPresetPopUpButton()->getSelectedItem()->text().toStdString(), "Music");
}

} // namespace
