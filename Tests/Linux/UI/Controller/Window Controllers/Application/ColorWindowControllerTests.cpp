/*
 * Drives the colour window through its controller and checks the pop-ups, rows, sheets, menu item
 * and stored preference against the colour registry behind them. Most tests build an SColorWindow,
 * which makes a registry over an emptied test preference, installs it and creates the controller
 * on it. A pick in a row changes the registry's current colours, and the preset pop-up then
 * selects the preset that matches them, or a placeholder if none does. The registry is also held
 * class-wide by QFWindow and the waveform element, so it has to be withdrawn from both before it
 * is destroyed.
 */
#include "Application/ColorWindowController.h"

#include "Application/NewColorRegistryPresetNameWindow.h"
#include "Application/SelectColorRegistryPresetWindow.h"
#include "CArray.h"
#include "CAudioWaveformChannelGUIElement.h"
#include "CColor.h"
#include "CColorGroup.h"
#include "CColorRegistry.h"
#include "CColorSet.h"
#include "CDictionary.h"
#include "CNotificationCenter.h"
#include "CPreferences.h"
#include "CString.h"
#include "ColorConversion.h"
#include "PopUpButton.h"
#include "QFWindow.h"
#include "StringsTable.h"
#include "WindowSheets.h"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A key of the tests' own, so that saving and removing presets here doesn't touch the
// application's stored colours.
const SPref kPref("testColorWindowColorSettings");
constexpr UInt32 kWindowGroup = 'WIND', kWaveformGroup = 'PAEW';
const QString kItemTitle = QStringLiteral("<COLORWINDOW>");
const QString kMenuTitle = QStringLiteral("Window");
const QString kNoPreset = QStringLiteral("No Preset");
const QString kFactory1 = QStringLiteral("Factory Light");
const QString kFactory2 = QStringLiteral("Factory Dark");
const QString kFactory3 = QStringLiteral("Factory Bright");
// The rows in window order: the window's background, then the waveform's colours.
constexpr size_t kBackgroundRow = 0, kFadeRow = 2;
// Indexed by row, in step with the views the controller returns. "Background:" comes twice because
// both groups have such a colour: entry 0 is the window group's, and the other 18 belong to the
// waveform.
const char* const kLabels[] = {"Background:", "Background:", "Fade:", "Fade Line:", "Fade Name:", "Grid:", "Legend:",
                               "Loop:", "Loop Line:", "Loop Name:", "Marker:", "Marker Name:", "Play Head:", "Region:",
                               "Region Line:", "Region Name:", "Selection:", "Visible Window:", "Waveform:"};

QString sQString(const CString& text)
{
    return QString::fromUtf8(text.getCString().getBytes());
}

// The registry as the application makes it, over the test's preference.
std::unique_ptr<CColorRegistry> sMakeColorRegistry()
{
    auto registry = std::make_unique<CColorRegistry>(kPref);
    // The sets are registered as 'Pre1', 'Pre2' and 'Pre3', and the tests find them under the
    // titles Light, Dark and Bright in that order.
    CColorSet* presets[3] = {&registry->addFactoryColorSet('Pre1'), &registry->addFactoryColorSet('Pre2'),
                             &registry->addFactoryColorSet('Pre3')};
    // The window group goes in at 0 and the waveform group at 1, the order in which the window is
    // expected to list them. All three presets get the same window background, so they can differ
    // in waveform colours alone.
    registry->addColorGroup(kWindowGroup, 0).addColorID('BGCo');
    for (CColorSet* preset : presets)
        preset->setColor(kWindowGroup, 'BGCo', CColor(CColor::kKindRGB, 0.5656F, 0.5656F, 0.5656F, 1.0F));
    CAudioWaveformChannelGUIElement::registerColors(registry.get(), 1, *presets[0], *presets[1], *presets[2]);
    return registry;
}

// Counts the registry's colour-changed notifications, by colour, while it lives.
struct SChangeCounter {
    // The object itself serves as user data and as observer identity: the lambda captures nothing
    // and reaches the list through userData, and the destructor unregisters by the same pointer.
    // The registry is given as sender, to leave out changes of other registries. An entry without
    // IDs would be recorded as 0, 0.
    explicit SChangeCounter(const CColorRegistry& registry)
    {
        CNotificationCenter::mStandard.registerObserver(CColorRegistry::mColorChangedNotificationName, &registry,
                {this, [](const CString&, CNotificationCenter::SenderRef, const CDictionary& info, void* userData) {
                    static_cast<SChangeCounter*>(userData)->mChanges.emplace_back(
                            info.getUInt32(CColorRegistry::mGroupIDKey, 0),
                            info.getUInt32(CColorRegistry::mColorIDKey, 0));
                }, this});
    }
    ~SChangeCounter() { CNotificationCenter::mStandard.unregisterObserver(this); }

    std::vector<std::pair<UInt32, UInt32>> mChanges;
};

// A fresh preference, removed again at the end.
struct SFreshPreference {
    // Removing at the start as well as at the end keeps the leftovers of an aborted run from
    // showing up as user presets.
    SFreshPreference() { CPreferences::remove(kPref); }
    ~SFreshPreference() { CPreferences::remove(kPref); }
};

// The colour window on a registry of its own, its toggle item in the menu bar's "Window" menu.
struct SColorWindow {
    // The registry is installed before the controller creates its windows, and the menu item is
    // added before it too, because the controller is given titles and a menu bar and has to find
    // the item there.
    SColorWindow() : mRegistry(sMakeColorRegistry())
    {
        QFWindow::setColorRegistry(mRegistry.get());
        mWindowMenu = mMenuBar.addMenu(kMenuTitle);
        mItem = mWindowMenu->addAction(kItemTitle);
        mController = ColorWindowController::colorWindowControllerWithColorRegistry(mRegistry.get(), kItemTitle,
                                                                                    kMenuTitle, mMenuBar);
    }
    // The order matters: the controller goes first, while its registry still exists, then the two
    // class-wide references are withdrawn. The registry itself is freed after this body, when the
    // members are destroyed, so nothing static is left pointing at it.
    ~SColorWindow()
    {
        mController.reset();
        CAudioWaveformChannelGUIElement::forgetColorRegistry(mRegistry.get());
        QFWindow::setColorRegistry(nullptr);
    }
    SColorWindow(const SColorWindow&) = delete;
    SColorWindow& operator=(const SColorWindow&) = delete;

    PopUpButton& presets() const { return mController->getPresetPopUpButton(); }
    std::vector<QString> titles() const
    {
        std::vector<QString> titles;
        for (const QAction* item : presets().getPopUpMenu().actions())
            titles.push_back(item->text());
        return titles;
    }
    // Without a selection this is a null string, which compares equal to an empty one. A selected
    // preset with an empty name therefore looks the same here.
    QString selectedTitle() const
    {
        return (presets().getSelectedItem() != nullptr) ? presets().getSelectedItem()->text() : QString();
    }
    // The order is create, update, remove, so {true, true, false} means that the colours can be
    // saved but there is no preset to remove.
    std::vector<bool> commandsEnabled() const
    {
        std::vector<bool> enabled;
        for (int tag : {ColorWindowController::kCreatePresetTag, ColorWindowController::kUpdatePresetTag,
                        ColorWindowController::kRemovePresetTag})
            enabled.push_back(command(tag).isEnabled());
        return enabled;
    }
    QAction& command(int tag) const
    {
        for (QAction* item : mController->getPresetActionPopUpButton().getPopUpMenu().actions())
            if (NSMenuItemAdditions::getTag(*item) == tag)
                return *item;
        // A reference can't be null, so after recording the failure the window's toggle item is
        // returned and the test can go on.
        ADD_FAILURE() << "no command " << tag;
        return *mItem;
    }
    // Takes the first item with the title, so of two presets with the same name the second can't
    // be reached this way.
    QAction* presetItem(const QString& title) const
    {
        for (QAction* item : presets().getPopUpMenu().actions())
            if (item->text() == title)
                return item;
        ADD_FAILURE() << title.toStdString();
        return nullptr;
    }
    // As the user chooses it: through the item.
    void choose(const QString& title) const
    {
        if (QAction* item = presetItem(title))
            item->trigger();
    }
    // An index past the last row throws from at() instead of reading beyond the array.
    ColorRegistryColorView& row(size_t index) const { return *mController->getColorRegistryColorViews().at(index); }
    // As a pick in the row's colour dialog.
    void pick(size_t index, const QColor& color) const
    {
        // Filling the well comes first, because colorChanged() has no argument and must find the
        // new colour there.
        row(index).setWellColor(color);
        row(index).colorChanged();
    }
    // Calls the controller directly rather than triggering the menu command, so it works even
    // while that command is disabled. The field must start out empty: a name typed for an earlier
    // preset may not come back. The new preset takes the current colours and so becomes the
    // selected one.
    void saveNewPreset(const QString& name) const
    {
        mController->createPreset();
        NewColorRegistryPresetNameWindow& sheet = mController->getPresetNameWindow();
        EXPECT_EQ(WindowSheets::getSheet(&mController->getWindow()), &sheet);
        EXPECT_TRUE(sheet.getPresetNameTextField()->text().isEmpty());
        sheet.getPresetNameTextField()->setText(name);
        EXPECT_EQ(sheet.getOKButton()->text(), QStringLiteral("OK"));
        QTest::mouseClick(sheet.getOKButton(), Qt::LeftButton);
    }
    const CColor& current(UInt32 groupID, UInt32 colorID) const
    {
        // A colour missing from the set reads as clear, so a wrong group or colour ID fails the
        // comparison instead of crashing.
        return mRegistry->getCurrentColorSet().getColor(groupID, colorID, CColor::mClear);
    }
    std::vector<QString> userPresetNames() const
    {
        std::vector<QString> names;
        // The argument picks the kind of set: false gives the user presets, true the factory ones.
        for (const CColorSet& preset : mRegistry->getColorSets(false))
            names.push_back(sQString(preset.getName()));
        return names;
    }

    // Declared first on purpose: the preference is emptied before the registry below reads it, and
    // emptied again after the registry is gone.
    SFreshPreference mPreference;
    std::unique_ptr<CColorRegistry> mRegistry;
    QMenuBar mMenuBar;
    QMenu* mWindowMenu;
    QAction* mItem;
    std::unique_ptr<ColorWindowController> mController;
};

// No preset has it anywhere.
const QColor kPicked(12, 200, 34);

// What a pick of the colour stores.
CColor sStored(const QColor& color, Float32 alpha)
{
    // The components go through the same QColor conversion as a pick, so exact comparison works: a
    // red of 12 becomes about 0.047 on both sides. Alpha is a separate argument because a pick
    // keeps the alpha of the colour it replaces.
    return CColor(CColor::kKindRGB, (Float32) color.redF(), (Float32) color.greenF(), (Float32) color.blueF(), alpha);
}

TEST(ColorWindowControllerTests, ThePresetPopUpFollowsTheCurrentColours)
{
    struct SCase {
        const char* mName;
        std::function<void(SColorWindow&)> mSteps;
        std::vector<QString> mTitles;
        QString mSelected;
        // Create and update are expected on exactly when the colours match no preset, and remove
        // when a user preset is selected. The placeholder title leads the list in the first
        // situation and is absent otherwise.
        std::vector<bool> mCommandsEnabled;
    };
    // Every case has a user preset "Mine" made from changed colours, and starts from 'Pre2'.
    const SCase cases[] = {
        {"a factory preset", [](SColorWindow&) {}, {kFactory1, kFactory2, kFactory3, "Mine"}, kFactory2,
         {false, false, false}},
        {"one colour changed", [](SColorWindow& window) { window.pick(kFadeRow, kPicked); },
         {kNoPreset, kFactory1, kFactory2, kFactory3, "Mine"}, kNoPreset, {true, true, false}},
        {"a new preset saved",
         [](SColorWindow& window) {
             // Changing the colours first makes the new preset differ from the factory ones and
             // from "Mine", so that the match can fall on "Saved" alone.
             window.pick(kBackgroundRow, kPicked);
             window.saveNewPreset("Saved");
         },
         {kFactory1, kFactory2, kFactory3, "Mine", "Saved"}, "Saved", {false, false, true}},
        {"a user preset chosen", [](SColorWindow& window) { window.choose("Mine"); },
         {kFactory1, kFactory2, kFactory3, "Mine"}, "Mine", {false, false, true}},
    };
    for (const SCase& test : cases) {
        SColorWindow window;
        // A different colour from kPicked, so that a case which picks kPicked doesn't match "Mine"
        // by accident.
        window.pick(kFadeRow, QColor(1, 2, 3));
        window.saveNewPreset("Mine");
        // Saving has left "Mine" selected, so the common starting point must be set again before
        // the steps run.
        window.choose(kFactory2);
        test.mSteps(window);
        EXPECT_EQ(window.titles(), test.mTitles) << test.mName;
        EXPECT_EQ(window.selectedTitle(), test.mSelected) << test.mName;
        EXPECT_EQ(window.commandsEnabled(), test.mCommandsEnabled) << test.mName;
    }
}

TEST(ColorWindowControllerTests, AtFirstTheFirstFactoryPresetIsSelected)
{
    // With the preference emptied there are no user presets, and the current colours are those of
    // the first factory set, hence no placeholder.
    SColorWindow window;
    EXPECT_EQ(window.titles(), (std::vector<QString>{kFactory1, kFactory2, kFactory3}));
    EXPECT_EQ(window.selectedTitle(), kFactory1);
    EXPECT_EQ(window.commandsEnabled(), (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(window.mController->getWindow().isVisible());
    EXPECT_EQ(window.mController->getWindow().objectName(), QStringLiteral("ColorWindow"));
    // The commands' pop-up keeps its title whatever is chosen in it.
    PopUpButton& commands = window.mController->getPresetActionPopUpButton();
    QString title = commands.text();
    EXPECT_EQ(title, QStringLiteral("Actions"));
    // After this pick the colours match no preset, the state in which the create command is
    // enabled.
    window.pick(kFadeRow, kPicked);
    window.command(ColorWindowController::kCreatePresetTag).trigger();
    EXPECT_EQ(WindowSheets::getSheet(&window.mController->getWindow()), &window.mController->getPresetNameWindow());
    EXPECT_EQ(commands.text(), title);
    window.mController->getPresetNameWindow().cancelSheet();
}

TEST(ColorWindowControllerTests, ChoosingAPresetSetsEveryColourAndEveryWell)
{
    SColorWindow window;
    window.choose(kFactory3);
    // Index 2 is the third factory set, the one titled kFactory3.
    CColorSet pre3 = window.mRegistry->getColorSets(true)[2];
    EXPECT_TRUE(window.mRegistry->getCurrentColorSet().hasSameColors(pre3));
    // Comparing the registry alone would miss a row that was not refreshed, so the well of every
    // view is checked too. The group ID is needed as well as the colour ID, because 'BGCo' appears
    // in the window group and a label can occur in both.
    for (ColorRegistryColorView* view : window.mController->getColorRegistryColorViews()) {
        const CColor& color = pre3.getColor(view->getColorGroupID(), view->getColorID(), CColor::mClear);
        EXPECT_EQ(view->getWellColor(), ColorConversion::toQColor(color))
                << std::string(CString(view->getColorID(), CString::EOSTypeForm::kQuoted).getCString());
    }
}

TEST(ColorWindowControllerTests, APickedTransparencyIsDropped)
{
    SColorWindow window;
    // The alpha is taken by value before the pick changes the colour. It has to be below 1, or
    // keeping it couldn't be told from resetting it to opaque.
    Float32 alpha = window.current(kWaveformGroup, 'Fade').getAlpha();
    ASSERT_LT(alpha, 1.0F);
    EXPECT_EQ(window.row(kFadeRow).getAlpha(), alpha);
    window.pick(kFadeRow, QColor::fromRgbF(0.0F, 1.0F, 0.0F, 0.25F));
    EXPECT_TRUE(window.current(kWaveformGroup, 'Fade') == CColor(CColor::kKindRGB, 0.0F, 1.0F, 0.0F, alpha))
            << window.current(kWaveformGroup, 'Fade').getDescription().getCString().getBytes();
    // Compared after a trip through QColor on both sides, because QColor stores 16-bit components:
    // 0.7 * 65535 is 45874.5, so 0.7 doesn't come back exactly.
    EXPECT_EQ(window.row(kFadeRow).getWellColor().alphaF(), QColor::fromRgbF(0, 0, 0, alpha).alphaF());
}

TEST(ColorWindowControllerTests, RemoveDeletesTheFirstOfTwoEqualPresets)
{
    SColorWindow window;
    window.pick(kFadeRow, kPicked);
    window.saveNewPreset("Twin");
    // The colours already match the first "Twin", so this makes a second preset with the same name
    // and the same colours. Only their identity tells them apart.
    window.saveNewPreset("Twin");
    TArray<CColorSet> before = window.mRegistry->getColorSets(false);
    ASSERT_EQ(before.getCount(), 2U);
    // Copies of a CColorSet share their colours, which lets this one serve as a handle on the
    // second preset after the removal.
    CColorSet second = before[1];
    EXPECT_EQ(window.selectedTitle(), QStringLiteral("Twin"));
    window.command(ColorWindowController::kRemovePresetTag).trigger();

    EXPECT_EQ(window.titles(), (std::vector<QString>{kFactory1, kFactory2, kFactory3, "Twin"}));
    // The remaining twin still matches the current colours, so it is selected and no placeholder
    // appears.
    EXPECT_EQ(window.selectedTitle(), QStringLiteral("Twin"));
    TArray<CColorSet> after = window.mRegistry->getColorSets(false);
    ASSERT_EQ(after.getCount(), 1U);
    // The one left is the second: a change through it shows in the second.
    CColorSet left = after[0];
    // This changes the preset's colours, so it comes after the checks that depend on the match.
    // Had the second twin been removed, the change would go to the first, and the handle would
    // still show the old background.
    left.setColor(kWindowGroup, 'BGCo', CColor::mClear);
    EXPECT_TRUE(second.getColor(kWindowGroup, 'BGCo', CColor()) == CColor::mClear);
}

TEST(ColorWindowControllerTests, ThePlaceholderAndUnconfirmedSheetsChangeNothing)
{
    SColorWindow window;
    window.pick(kFadeRow, kPicked);
    window.saveNewPreset("Mine");
    // A colour other than the one saved in "Mine", so no preset matches and the pop-up contains
    // the placeholder that is chosen below.
    window.pick(kFadeRow, QColor(0, 0, 255));
    CColorSet mine = window.mRegistry->getColorSets(false)[0];
    // A plain copy of the preset would share its colours and follow any change. A new set filled
    // with setColors() keeps the values as they are now. The same goes for the current colours
    // below.
    CColorSet kept(CString("kept"));
    kept.setColors(mine);
    CColorSet current(CString("current"));
    current.setColors(window.mRegistry->getCurrentColorSet());
    // Made after the preparing picks, so their notifications are not in the list and it must stay
    // empty to the end.
    SChangeCounter changes(*window.mRegistry);
    auto expectUnchanged = [&](const char* what) {
        EXPECT_TRUE(mine.hasSameColors(kept)) << what;
        EXPECT_TRUE(window.mRegistry->getCurrentColorSet().hasSameColors(current)) << what;
        EXPECT_EQ(window.userPresetNames(), (std::vector<QString>{"Mine"})) << what;
        EXPECT_EQ(window.selectedTitle(), kNoPreset) << what;
        EXPECT_TRUE(changes.mChanges.empty()) << what;
        // Every way of ending a sheet has to release the window, otherwise the next request in
        // this test would be dropped.
        EXPECT_FALSE(WindowSheets::hasSheet(&window.mController->getWindow())) << what;
    };

    window.choose(kNoPreset);
    expectUnchanged("the placeholder chosen");

    SelectColorRegistryPresetWindow& select = window.mController->getSelectPresetWindow();
    window.mController->updatePreset();
    EXPECT_EQ(WindowSheets::getSheet(&window.mController->getWindow()), &select);
    EXPECT_EQ(select.getCancelButton()->text(), QStringLiteral("Cancel"));
    QTest::mouseClick(select.getCancelButton(), Qt::LeftButton);
    expectUnchanged("the update sheet cancelled");

    window.mController->updatePreset();
    // The sheet comes up with its first row selected, so the selection must be cleared to reach
    // the case of confirming with nothing chosen.
    select.getPresetsTableView()->clearSelection();
    EXPECT_EQ(select.selectedColorSet(), nullptr);
    select.confirmSheet();
    expectUnchanged("the update sheet confirmed without a row");

    window.mController->createPreset();
    window.mController->getPresetNameWindow().getPresetNameTextField()->setText("Other");
    QTest::mouseClick(window.mController->getPresetNameWindow().getCancelButton(), Qt::LeftButton);
    expectUnchanged("the name sheet cancelled");

    // A request while a sheet is up is dropped, and so is its ending.
    window.mController->createPreset();
    // The name sheet is still up, so this request must not show or queue the update sheet.
    // Cancelling the name sheet then has to leave the window without any sheet.
    window.mController->updatePreset();
    window.mController->getPresetNameWindow().cancelSheet();
    EXPECT_FALSE(select.isVisible());
    expectUnchanged("a second sheet asked for");
}

TEST(ColorWindowControllerTests, TheUpdateSheetWithoutUserPresetsChangesNothing)
{
    SColorWindow window;
    window.pick(kFadeRow, kPicked);
    SelectColorRegistryPresetWindow& select = window.mController->getSelectPresetWindow();
    // With an empty list there is no row to preselect, so selectedColorSet() is null, and
    // confirming must cope with that without creating a preset.
    window.mController->updatePreset();
    EXPECT_EQ(select.numberOfRowsInTableView(), 0);
    EXPECT_EQ(select.selectedColorSet(), nullptr);
    select.confirmSheet();
    EXPECT_TRUE(window.userPresetNames().empty());
    EXPECT_EQ(window.selectedTitle(), kNoPreset);
}

TEST(ColorWindowControllerTests, OneNotificationPerChangedColour)
{
    struct SCase {
        const char* mName;
        std::function<void(SColorWindow&)> mSteps;
        // Choosing a preset counts 19: one window colour and 18 waveform colours. The window
        // background counts although the factory presets have the same one, so a notification
        // stands for a colour being set, not for a different value. Saving counts 0, as the
        // current colours stay as they are.
        size_t mCount;
    };
    const SCase cases[] = {
        {"one colour picked", [](SColorWindow& window) { window.pick(kFadeRow, kPicked); }, 1},
        {"a preset chosen", [](SColorWindow& window) { window.choose(kFactory2); }, 19},
        {"a preset saved", [](SColorWindow& window) { window.saveNewPreset("Mine"); }, 0},
        {"the placeholder chosen",
         [](SColorWindow& window) {
             // Without this pick the menu would have no placeholder to choose. It also accounts
             // for the single notification expected in this case.
             window.pick(kFadeRow, kPicked);
             window.choose(kNoPreset);
         },
         1},
    };
    for (const SCase& test : cases) {
        SColorWindow window;
        // Declared after the window, so set-up isn't counted and the counter unregisters while the
        // registry still exists.
        SChangeCounter changes(*window.mRegistry);
        test.mSteps(window);
        EXPECT_EQ(changes.mChanges.size(), test.mCount) << test.mName;
    }
    SColorWindow window;
    SChangeCounter changes(*window.mRegistry);
    window.pick(kFadeRow, kPicked);
    EXPECT_EQ(changes.mChanges, (std::vector<std::pair<UInt32, UInt32>>{{kWaveformGroup, 'Fade'}}));
}

TEST(ColorWindowControllerTests, TheViewsAreStackedDownwardsWithTheirGaps)
{
    SColorWindow window;
    QWidget& content = window.mController->getContentView();
    std::vector<QWidget*> views;
    // children() lists the views in the order they were added and can hold objects that are not
    // widgets, which the cast filters out.
    for (QObject* child : content.children())
        if (auto* view = qobject_cast<QWidget*>(child))
            views.push_back(view);
    // The two pop-ups, then per group a separator, a title and its rows.
    ASSERT_EQ(views.size(), 2U + 2U + 1U + 2U + 18U);
    EXPECT_EQ(views[0], &window.mController->getPresetPopUpButton());
    EXPECT_EQ(views[1], &window.mController->getPresetActionPopUpButton());
    EXPECT_EQ(views[0]->geometry().top(), 20);

    std::vector<int> gaps;
    std::vector<int> expectedGaps;
    std::vector<QString> titles;
    size_t row = 0;
    for (size_t index = 2; index < views.size(); index++) {
        const QWidget& view = *views[index];
        // QRect::bottom() is top + height - 1, so 1 is added to get the first free pixel row. A
        // view at 20 with a height of 25 has its bottom at 44, and a next view at 53 gives a gap
        // of 8.
        gaps.push_back(view.geometry().top() - (views[index - 1]->geometry().bottom() + 1));
        if (view.objectName() == QLatin1String("groupSeparator")) {
            EXPECT_EQ(view.geometry(), QRect(20, view.y(), 212, 1));
            // Each group adds three gaps at once: above its separator, above its title and above
            // its first row. With one row and 18 rows that makes 8, 8, 11, then 8, 8, 11 and
            // seventeen times 7, which is 23 gaps for 25 views.
            expectedGaps.insert(expectedGaps.end(), {8, 8, 11});
        } else if (view.objectName() == QLatin1String("groupTitle")) {
            EXPECT_EQ(view.geometry(), QRect(20, view.y(), 212, 13));
            titles.push_back(static_cast<const QLabel&>(view).text());
        } else {
            // Stops the test before a surplus view could index past the rows or the labels.
            ASSERT_LT(row, window.mController->getColorRegistryColorViews().size());
            // The cast rests on the object names having ruled out the other kinds of view. The
            // address comparison below confirms that this is the expected row.
            auto& colorView = static_cast<const ColorRegistryColorView&>(view);
            EXPECT_EQ(&colorView, &window.row(row));
            EXPECT_EQ(colorView.geometry(), QRect(0, view.y(), 232, 23));
            // The columns add up: the label ends at 20 + 124 = 144, the well starts 8 further on
            // at 152 and ends at 232, where the separator and the titles end as well.
            EXPECT_EQ(colorView.getLabel()->geometry(), QRect(20, 5, 124, 13));
            EXPECT_EQ(colorView.getColorWell()->geometry(), QRect(152, 0, 80, 23));
            EXPECT_EQ(colorView.getLabel()->text(), QString::fromUtf8(kLabels[row]));
            EXPECT_EQ(colorView.getLabel()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
            // A row right after a title has its gap of 11 in the list already, so 7 is added just
            // for rows that follow another row.
            if ((row != 0) && (views[index - 1]->objectName() != QLatin1String("groupTitle")))
                expectedGaps.push_back(7);
            row++;
        }
    }
    EXPECT_EQ(gaps, expectedGaps);
    EXPECT_EQ(titles, (std::vector<QString>{"Window", "Waveform"}));
    EXPECT_EQ(window.mController->getColorRegistryColorViews().size(), 19U);
    // The window is as tall as its views and the bottom margin, and no wider than the rows and their margin.
    QFWindow& colorWindow = window.mController->getWindow();
    // The width is the row width of 232 and a right margin of 20. The height is the first free
    // pixel row below the last view and a bottom margin of 20.
    EXPECT_EQ(colorWindow.size(), QSize(252, views.back()->geometry().bottom() + 1 + 20));
    // Equal minimum and maximum sizes mean that the user can't resize the window.
    EXPECT_EQ(colorWindow.minimumSize(), colorWindow.maximumSize());
    EXPECT_EQ(content.geometry(), colorWindow.rect());

    // A view added later goes below the others, which stay where they were.
    QRect last = views.back()->geometry();
    auto* extra = new QWidget();
    extra->resize(100, 10);
    window.mController->addSubviewToContentView(extra, 5.0);
    EXPECT_EQ(views.back()->geometry(), last);
    // The view keeps its own size and starts at x = 0, 5 pixels below the last row. Only the
    // window's height grows, with the same bottom margin.
    EXPECT_EQ(extra->geometry(), QRect(0, last.bottom() + 1 + 5, 100, 10));
    EXPECT_EQ(colorWindow.height(), extra->geometry().bottom() + 1 + 20);
}

TEST(ColorWindowControllerTests, UnknownColoursAndGroupsHaveNoTexts)
{
    SColorWindow window;
    EXPECT_EQ(ColorRegistryColorView::getLabelText('Zzzz'), QString());
    // A view outside the window, for an ID in no registered group. Being declared after the
    // window, it is destroyed before the registry and the controller it was given.
    ColorRegistryColorView view(window.mRegistry.get(), 'XTRA', 'Zzzz', window.mController.get());
    EXPECT_EQ(view.getLabel()->text(), QString());
    // No colour in the current set: transparent.
    EXPECT_EQ(view.getAlpha(), 0.0F);
    EXPECT_EQ(view.getWellColor(), QColor::fromRgbF(0, 0, 0, 0));
    // The label key goes by the colour ID alone.
    EXPECT_EQ(ColorRegistryColorView::getLabelText('BGCo'), QStringLiteral("Background"));
    // Titles go by the set's ID: 'Pres' has the plain title, while an ID without a text, such as
    // 'Pre9', gives an empty string and not the raw ID.
    CColorSet unknownFactory('Pre9'), plain('Pres');
    EXPECT_EQ(ColorWindowController::getTitleForColorSet(unknownFactory), QString());
    EXPECT_EQ(ColorWindowController::getTitleForColorSet(plain), QStringLiteral("Factory"));
}

TEST(ColorWindowControllerTests, TheMenuItemShowsAndHidesTheWindow)
{
    SColorWindow window;
    QFWindow& colorWindow = window.mController->getWindow();
    EXPECT_EQ(window.mItem->text(), QStringLiteral("Show Colour Window"));
    // Triggering the item toggles the window but does not retitle the item. The text is brought up
    // to date by validation, which the menu's aboutToShow signal sets off.
    window.mItem->trigger();
    EXPECT_TRUE(colorWindow.isVisible());
    // The title turns at the next validation: when the menu opens.
    emit window.mWindowMenu->aboutToShow();
    EXPECT_EQ(window.mItem->text(), QStringLiteral("Hide Colour Window"));
    window.mItem->trigger();
    EXPECT_FALSE(colorWindow.isVisible());
    // Validation is called directly here, without the menu, and must both accept the item and set
    // its text from the window's present state.
    EXPECT_TRUE(window.mController->validateMenuItem(*window.mItem));
    EXPECT_EQ(window.mItem->text(), QStringLiteral("Show Colour Window"));

    // The preset items are always valid; any other item is not the window's.
    EXPECT_TRUE(window.mController->validateMenuItem(*window.presetItem(kFactory2)));
    QAction other(QStringLiteral("Other"));
    other.setObjectName(QStringLiteral("closeWindow"));
    EXPECT_FALSE(window.mController->validateMenuItem(other));
    EXPECT_EQ(other.text(), QStringLiteral("Other"));
    // The toggle also works without the menu item and goes by whether the window is visible at the
    // moment.
    window.mController->toggleColorWindowShowHide();
    EXPECT_TRUE(colorWindow.isVisible());
    window.mController->toggleColorWindowShowHide();
    EXPECT_FALSE(colorWindow.isVisible());
}

TEST(ColorWindowControllerTests, AMissingMenuOrItemIsLeftAlone)
{
    // SColorWindow can't be used, because it adds the very item that has to be missing. The same
    // order is followed by hand: preference, registry, installation, and at the end withdrawal
    // before the registry goes.
    SFreshPreference preference;
    std::unique_ptr<CColorRegistry> registry = sMakeColorRegistry();
    QFWindow::setColorRegistry(registry.get());
    QMenuBar menuBar;
    QAction* other = menuBar.addMenu(kMenuTitle)->addAction(QStringLiteral("Other"));
    // An item with the right title in the wrong menu, to show that the search is confined to the
    // menu named.
    QAction* elsewhere = menuBar.addMenu(QStringLiteral("View"))->addAction(kItemTitle);
    // The first pass has the menu without the item, the second has no such menu at all.
    for (const QString& menuTitle : {kMenuTitle, QStringLiteral("Help")}) {
        auto controller = ColorWindowController::colorWindowControllerWithColorRegistry(registry.get(), kItemTitle,
                                                                                        menuTitle, menuBar);
        EXPECT_EQ(other->text(), QStringLiteral("Other"));
        EXPECT_EQ(elsewhere->text(), kItemTitle);
        // Neither item may have been connected to the toggle, so triggering them leaves the window
        // hidden. The controller ends with each pass, before the registry is withdrawn.
        other->trigger();
        elsewhere->trigger();
        EXPECT_FALSE(controller->getWindow().isVisible());
    }
    CAudioWaveformChannelGUIElement::forgetColorRegistry(registry.get());
    QFWindow::setColorRegistry(nullptr);
}

TEST(ColorWindowControllerTests, AUserPresetIsSavedChosenUpdatedRemovedAndStored)
{
    SColorWindow window;
    window.pick(kFadeRow, kPicked);
    window.saveNewPreset("Mine");
    EXPECT_EQ(window.userPresetNames(), (std::vector<QString>{"Mine"}));
    window.choose(kFactory3);
    EXPECT_EQ(window.selectedTitle(), kFactory3);
    window.choose("Mine");
    // 0.7 is the alpha that the fade colour had in the first factory preset, where the pick was
    // made. It was saved with the preset and comes back with it.
    EXPECT_TRUE(window.current(kWaveformGroup, 'Fade') == sStored(kPicked, 0.7F));
    // rgb() leaves the alpha out, which suits this check because the well carries 0.7 while
    // kPicked is opaque.
    EXPECT_EQ(window.row(kFadeRow).getWellColor().rgb(), kPicked.rgb());

    // Updated from the sheet, which lists the user presets only, the first selected.
    window.pick(kBackgroundRow, QColor(0, 0, 255));
    EXPECT_EQ(window.selectedTitle(), kNoPreset);
    SelectColorRegistryPresetWindow& select = window.mController->getSelectPresetWindow();
    window.mController->updatePreset();
    ASSERT_EQ(select.numberOfRowsInTableView(), 1);
    EXPECT_EQ(select.objectValueForRow(0), QStringLiteral("Mine"));
    EXPECT_EQ(select.getPresetsTableView()->model()->data(select.getPresetsTableView()->model()->index(0, 0)),
              QVariant(QStringLiteral("Mine")));
    ASSERT_NE(select.selectedColorSet(), nullptr);
    // Confirming writes the current colours into the selected preset. They then match it, so the
    // pop-up goes from the placeholder back to "Mine" without anything being chosen.
    QTest::mouseClick(select.getOKButton(), Qt::LeftButton);
    EXPECT_EQ(window.selectedTitle(), QStringLiteral("Mine"));
    EXPECT_EQ(window.commandsEnabled(), (std::vector<bool>{false, false, true}));

    // Stored: a registry over the same preference has the preset and the current colours.
    {
        // The second registry registers its waveform colours through the same class, so the
        // window's registry is withdrawn first, and the second one before it is freed at the end
        // of this block.
        CAudioWaveformChannelGUIElement::forgetColorRegistry(window.mRegistry.get());
        std::unique_ptr<CColorRegistry> reread = sMakeColorRegistry();
        TArray<CColorSet> presets = reread->getColorSets(false);
        ASSERT_EQ(presets.getCount(), 1U);
        EXPECT_EQ(sQString(presets[0].getName()), QStringLiteral("Mine"));
        EXPECT_TRUE(presets[0].hasSameColors(window.mRegistry->getCurrentColorSet()));
        // A match right after reading shows that the current colours were stored too, not just the
        // list of presets.
        ASSERT_NE(reread->getMatchingColorSet(), nullptr);
        EXPECT_TRUE(*reread->getMatchingColorSet() == presets[0]);
        CAudioWaveformChannelGUIElement::forgetColorRegistry(reread.get());
    }

    window.command(ColorWindowController::kRemovePresetTag).trigger();
    EXPECT_TRUE(window.userPresetNames().empty());
    // Removing a preset leaves the current colours alone. They now match nothing, so the
    // placeholder returns at the head of the list.
    EXPECT_EQ(window.titles(), (std::vector<QString>{kNoPreset, kFactory1, kFactory2, kFactory3}));
    // Read through yet another registry, because an empty list in the window's own one wouldn't
    // show that the removal reached the preference.
    EXPECT_TRUE(sMakeColorRegistry()->getColorSets(false).isEmpty());
}

TEST(ColorWindowControllerTests, NamesAreStoredAndShownAsGiven)
{
    SColorWindow window;
    // Each name gets a fade colour of its own, so each preset is matched by itself and selections
    // can be told apart even where a title is empty.
    window.pick(kFadeRow, kPicked);
    window.saveNewPreset(QString());
    window.pick(kFadeRow, QColor(0, 255, 0));
    window.saveNewPreset(QStringLiteral("Two\nlines"));
    window.pick(kFadeRow, QColor(0, 0, 255));
    // These bytes are not valid UTF-8: \xE9 and \xC3 lack their continuation bytes and \xFF can't
    // occur at all. The expected titles go through sQString() too, so both sides get the same
    // replacement characters.
    CString raw("Caf\xE9 \xFF\xC3", -1, CString::kEncodingUTF8);
    // Added to the registry directly, since a text field holds a QString and couldn't pass on such
    // bytes. This goes round the controller, so the pop-up has to be reloaded by hand.
    window.mRegistry->addColorSet(raw);
    window.mController->reloadPresetPopUpButton();
    EXPECT_EQ(window.userPresetNames(),
              (std::vector<QString>{QString(), QStringLiteral("Two\nlines"), sQString(raw)}));
    EXPECT_EQ(window.titles(), (std::vector<QString>{kFactory1, kFactory2, kFactory3, QString(),
                                                     QStringLiteral("Two\nlines"), sQString(raw)}));
    EXPECT_EQ(window.selectedTitle(), sQString(raw));
    window.choose(QStringLiteral("Two\nlines"));
    EXPECT_EQ(window.selectedTitle(), QStringLiteral("Two\nlines"));
    EXPECT_EQ(window.row(kFadeRow).getWellColor().rgb(), QColor(0, 255, 0).rgb());
}

TEST(ColorWindowControllerTests, TheWellOpensAColourDialogWithoutTransparency)
{
    SColorWindow window;
    QFWindow& colorWindow = window.mController->getWindow();
    colorWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&colorWindow));
    ColorRegistryColorView& fade = window.row(kFadeRow);
    QTest::mouseClick(fade.getColorWell(), Qt::LeftButton);
    // The dialog must exist as soon as the click returns, which shows that it is opened without
    // blocking. A modal loop would hold the test here.
    QColorDialog* dialog = fade.getColorDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // Qt's own dialog is required because the test drives it by calls, which a platform dialog
    // might not follow.
    EXPECT_TRUE(dialog->testOption(QColorDialog::DontUseNativeDialog));
    EXPECT_FALSE(dialog->testOption(QColorDialog::ShowAlphaChannel));
    EXPECT_EQ(dialog->currentColor().rgb(), fade.getWellColor().rgb());
    // A second click brings the same dialog.
    QTest::mouseClick(fade.getColorWell(), Qt::LeftButton);
    EXPECT_EQ(fade.getColorDialog(), dialog);

    dialog->setCurrentColor(QColor(0, 128, 255));
    dialog->accept();
    // Red 0 and blue 255 are exactly 0 and 1, while green 128 is about 0.502 and so goes through
    // QColor to get the same rounding. The alpha is still the row's own.
    EXPECT_TRUE(window.current(kWaveformGroup, 'Fade') ==
                CColor(CColor::kKindRGB, 0.0F, (Float32) QColor(0, 128, 255).greenF(), 1.0F, fade.getAlpha()));
    EXPECT_EQ(window.selectedTitle(), kNoPreset);
    // Gives the event loop a turn, after which the view must no longer report the finished dialog,
    // so that a later click can start with a new one.
    QTest::qWait(0);
    EXPECT_EQ(fade.getColorDialog(), nullptr);
}

TEST(ColorWindowControllerTests, EveryTextComesFromTheStringsTable)
{
    {
        SColorWindow window;
        // These steps bring up texts that a new window doesn't show: the placeholder after a pick
        // that matches no preset, and the item's "Hide" title, which needs the window visible when
        // it is validated.
        window.pick(kFadeRow, kPicked);
        window.mController->toggleColorWindowShowHide();
        window.mController->validateMenuItem(*window.mItem);
    }
    // Entries that don't contain this window's table name are passed over, so a text missing from
    // another table doesn't fail this test.
    for (const std::string& missing : StringsTable::getMissingShippedKeys())
        EXPECT_EQ(missing.find(ColorWindowController::kStringsTable), std::string::npos) << missing;
}

} // namespace
