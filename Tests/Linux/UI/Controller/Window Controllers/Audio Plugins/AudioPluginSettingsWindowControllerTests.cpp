/*
 * Drives the plug-in settings window as a user would and checks the plug-in, the window and the
 * registry. Most tests pass a plug-in and a controller to runModal, which blocks until the window
 * is answered; its lambda runs from a zero-delay timer inside the modal loop, just before OK or
 * Cancel is clicked. Checks in the lambda therefore see the open window, and checks after the call
 * see what the answer left behind. The size and widening globals of the fixture's editor must be
 * set before the window runs, and the fixture resets them and the registry's presets for each
 * test.
 */
#include "Audio Plugins/AudioPluginSettingsWindowController.h"
#include "Audio Plugins/NewAudioPluginSettingsPresetNameWindow.h"
#include "Audio Plugins/SelectAudioPluginSettingsPresetWindow.h"

#include "CAudioPluginRegistry.h"
#include "CAudioTrackMediaInfo.h"
#include "CDictionaryX.h"
#include "CMediaAssetArray.h"
#include "CQFGainAudioPlugin.h"
#include "PluginContainerView.h"
#include "PopUpButton.h"
#include "QFOutlineView.h"
#include "SAudioPluginSettingsFixture.h"
#include "SPictureTest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

namespace {

using AudioPluginSettingsWindowTest = SAudioPluginSettingsFixture;

// OK keeps the halved gain; Cancel after another change gives it back.
TEST_F(AudioPluginSettingsWindowTest, OKKeepsTheSettingsAndCancelRestoresThem)
{
    // One plug-in serves both passes, so Cancel has to return to what OK kept, not to the first
    // gain. From a gain g, the first pass sets g/2 and keeps it; the second sets g/4 and must end
    // at g/2.
    CPresetTestPlugin plugin;
    Float32 kept = sGain(plugin);
    for (bool isOK : {true, false}) {
        auto controller = AudioPluginSettingsWindowController::audioPluginSettingsWindowController();
        Float32 changedGain = kept * 0.5F;
        bool answer = runModal(*controller, plugin, isOK, [&] {
            // The settings are replaced as a whole, so the test changes one field of the current
            // ones and writes them all back.
            CQFGainAudioPluginSettings changed = plugin.getPluginSettings();
            changed.mMasterInfo.mGain = changedGain;
            plugin.setSettings(changed.getAsDictionary());
        });
        EXPECT_EQ(answer, isOK);
        if (isOK)
            kept = changedGain;
        EXPECT_EQ(sGain(plugin), kept) << isOK;
    }
}

TEST_F(AudioPluginSettingsWindowTest, APluginWhoseEditingCannotBeginShowsNothing)
{
    CPresetTestPlugin plugin;
    plugin.mEditorFails = true;
    auto controller = AudioPluginSettingsWindowController::audioPluginSettingsWindowController();
    // Called directly, since runModal would leave a timer waiting to click a button of a window
    // that never came up.
    EXPECT_FALSE(controller->showSettingsForPlugin(plugin, mAssets));
    EXPECT_FALSE(controller->getWindow().isVisible());
    // A failed start must not leave the plug-in in the controller's chain.
    EXPECT_TRUE(controller->getMediaAssetProcessSettings().mAudioPipeline.mArray.isEmpty());
}

TEST_F(AudioPluginSettingsWindowTest, ThePrivateChainHoldsThePluginOnlyWhileOpen)
{
    CPresetTestPlugin plugin;
    auto controller = AudioPluginSettingsWindowController::audioPluginSettingsWindowController();
    // Held by reference, so the checks during and after the run read the controller's live chain.
    const CMediaAssetProcessSettings& settings = controller->getMediaAssetProcessSettings();
    CAudioTrackMediaInfo* track = settings.mFileMediaInfo.getAudioTrackMediaInfoAtIndex(0);
    // Read before the run: the controller has this track from the start, without a plug-in.
    EXPECT_EQ(track->getCodecTypeID(), (UInt32) 'AuPl');
    EXPECT_EQ(track->getBitDepth(), 254);
    EXPECT_EQ(track->getSampleRate(false), -30.0F);
    EXPECT_EQ(track->getChannels(), 0xFFFE);
    runModal(*controller, plugin, true, [&] {
        // A failed ASSERT leaves only the lambda, so the button is still clicked and the modal
        // call returns.
        ASSERT_EQ(settings.mAudioPipeline.mArray.getCount(), 1U);
        // Compared by address: the chain holds the caller's plug-in itself, not a copy.
        EXPECT_EQ(settings.mAudioPipeline.mArray[0], &plugin);
        // The fixture's asset list is empty here, and 44100 is the rate used without an asset.
        EXPECT_EQ(controller->getPluginUIInfo().mCurrentSampleRate, 44100.0F);
    });
    EXPECT_TRUE(settings.mAudioPipeline.mArray.isEmpty());
}

TEST_F(AudioPluginSettingsWindowTest, TheBypassBoxShowsThePluginsFlag)
{
    // The flag carries over between passes: the first finds the box clear and checks it, the
    // second finds it checked and clears it.
    CPresetTestPlugin plugin;
    for (bool bypassed : {true, false}) {
        auto controller = AudioPluginSettingsWindowController::audioPluginSettingsWindowController();
        runModal(*controller, plugin, true, [&] {
            EXPECT_EQ(controller->getBypassButton()->isChecked(), !bypassed);
            controller->getBypassButton()->click();
        });
        EXPECT_EQ(plugin.getBypass(), bypassed);
    }
}

// One editor view and how the window should treat it.
struct SContainerCase {
    QSize mViewSize;
    // Handed to the container with the view; the expected width is then that of the original
    // window instead of the view's.
    bool mWiden;
    // Set for a view taller than the screen has room for, where the expected height is the limit
    // instead of the view's.
    bool mCapped;
};

TEST_F(AudioPluginSettingsWindowTest, TheWindowFollowsTheContainer)
{
    // The first view is taken as it is, the second grows from 10 to the window's original width
    // but stays 50 high, and the third is cut to the height the screen leaves.
    const SContainerCase cases[] = {{{400, 300}, false, false}, {{10, 50}, true, false}, {{400, 100000}, false, true}};
    for (const SContainerCase& test : cases) {
        sEditorViewSize() = test.mViewSize;
        sWidenEditorView = test.mWiden;
        CPresetTestPlugin plugin;
        auto controller = AudioPluginSettingsWindowController::audioPluginSettingsWindowController();
        // The frame without an editor view, from which the expected sizes are worked out.
        QRect original = controller->getOriginalWindowFrame();
        runModal(*controller, plugin, false, [&] {
            QWidget& window = controller->getWindow();
            PluginContainerView& container = *controller->getPluginContainerView();
            int expectedWidth = test.mWiden ? original.width() : test.mViewSize.width();
            // The window's own height comes off the screen's, so that window and view fit
            // together.
            int maxHeight = window.screen()->availableGeometry().height() - original.height();
            int expectedHeight = test.mCapped ? maxHeight : test.mViewSize.height();
            EXPECT_EQ(container.geometry(), QRect(0, 0, expectedWidth, expectedHeight)) << test.mViewSize.width();
            EXPECT_EQ(window.width(), expectedWidth);
            // Height adds up while width does not: a view 300 high makes the window 300 higher
            // than the original, but the window is exactly as wide as the container.
            EXPECT_EQ(window.height(), original.height() + expectedHeight);
        });
    }
}

TEST_F(AudioPluginSettingsWindowTest, APluginWithoutPresetsHasTheFourCommandsOnly)
{
    CPresetTestPlugin plugin;
    auto controller = AudioPluginSettingsWindowController::audioPluginSettingsWindowController();
    runModal(*controller, plugin, false, [&] {
        EXPECT_EQ(controller->getPresetsPopUpButton()->getPopUpMenu().actions().size(), 4);
        EXPECT_FALSE(controller->getUpdatePresetMenuItem()->isEnabled());
        EXPECT_FALSE(controller->getRemovePresetMenuItem()->isEnabled());
    });
}

TEST_F(AudioPluginSettingsWindowTest, FactoryPresetsAreListedIndentedAndChosen)
{
    CPresetTestPlugin plugin(2);
    auto controller = AudioPluginSettingsWindowController::audioPluginSettingsWindowController();
    runModal(*controller, plugin, false, [&] {
        QList<QAction*> items = controller->getPresetsPopUpButton()->getPopUpMenu().actions();
        // Four commands, a separator, a disabled item and the two presets make 8, so the first
        // preset is at index 6.
        ASSERT_EQ(items.size(), 8);
        EXPECT_TRUE(items[4]->isSeparator());
        EXPECT_FALSE(items[5]->isEnabled());
        EXPECT_EQ(items[6]->text(), QStringLiteral("     Factory 0"));
        // Factory presets are enough to enable both commands, although the sheet opened below
        // lists none of them and so cannot be confirmed.
        EXPECT_TRUE(controller->getUpdatePresetMenuItem()->isEnabled());
        EXPECT_TRUE(controller->getRemovePresetMenuItem()->isEnabled());
        SelectAudioPluginSettingsPresetWindow& sheet = *controller->getSelectPresetWindow();
        controller->updatePreset();
        EXPECT_EQ(sheet.getOutlineView()->numberOfRows(), 0);
        EXPECT_FALSE(sheet.getOKButton()->isEnabled());
        sheet.cancelSheet();
        items[6]->trigger();
    });
}

TEST_F(AudioPluginSettingsWindowTest, ANewApplicationPresetNeedsANameAndGoesToTheRegistry)
{
    CPresetTestPlugin plugin;
    UInt32 before = CAudioPluginRegistry::getAudioPluginPresetCount(kTestFamily, CString(kPluginName));
    auto controller = AudioPluginSettingsWindowController::audioPluginSettingsWindowController();
    runModal(*controller, plugin, false, [&] {
        NewAudioPluginSettingsPresetNameWindow& sheet = *controller->getPresetNameWindow();
        controller->createPreset();
        // The name is still empty, which keeps OK disabled until something is typed.
        EXPECT_FALSE(sheet.getOKButton()->isEnabled());
        // This choice sends the preset to the registry, where the count below finds it.
        sheet.getApplicationPresetButton()->click();
        QTest::keyClicks(sheet.getPresetNameTextField(), "Mine");
        EXPECT_TRUE(sheet.getOKButton()->isEnabled());
        QTest::keyClick(sheet.getPresetNameTextField(), Qt::Key_Return);
        EXPECT_EQ(CAudioPluginRegistry::getAudioPluginPresetCount(kTestFamily, CString(kPluginName)), before + 1);
        // The new preset comes last in the menu, indented like the factory ones.
        EXPECT_EQ(controller->getPresetsPopUpButton()->getPopUpMenu().actions().last()->text(),
                  QStringLiteral("     Mine"));
    });
}

TEST_F(AudioPluginSettingsWindowTest, ReturnIsOKAndEscapeIsCancel)
{
    for (bool isOK : {true, false}) {
        CPresetTestPlugin plugin;
        auto controller = AudioPluginSettingsWindowController::audioPluginSettingsWindowController();
        // runModal would click a button and so give the answer itself; here the key alone must do
        // it. Capturing by reference works because showSettingsForPlugin blocks until the window
        // is answered.
        QTimer::singleShot(0, [&] {
            QWidget& window = controller->getWindow();
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            // The key goes to the bypass box, so the window has to act on it even when another
            // control receives it.
            QTest::keyClick(controller->getBypassButton(), isOK ? Qt::Key_Return : Qt::Key_Escape);
        });
        EXPECT_EQ(controller->showSettingsForPlugin(plugin, mAssets), isOK);
    }
}

} // namespace

// The window with a 400 x 300 view, its preset menu of factory presets open, and both preset sheets.
TEST_F(AudioPluginSettingsWindowTest, ThePictures)
{
    SPictureTest picture("plug-in settings");
    CPresetTestPlugin plugin(3);
    auto controller = AudioPluginSettingsWindowController::audioPluginSettingsWindowController();
    runModal(*controller, plugin, false, [&] {
        QWidget& window = controller->getWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        picture.render(window, "window");
        PopUpButton* presets = controller->getPresetsPopUpButton();
        ASSERT_NE(presets, nullptr);
        ASSERT_NE(presets->menu(), nullptr);
        // popup returns at once, unlike exec, so the test can go on and render the open menu.
        presets->menu()->popup(presets->mapToGlobal(QPoint(0, presets->height())));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(presets->menu()));
        picture.render(*presets->menu(), "preset menu");
        presets->menu()->close();
        // The list's type is spelled out because the two sheets are of different classes and no
        // common type would be deduced.
        for (QWidget* sheet : std::initializer_list<QWidget*>{controller->getPresetNameWindow(),
                                                              controller->getSelectPresetWindow()}) {
            ASSERT_NE(sheet, nullptr);
            // Shown directly, not through createPreset or updatePreset, so the pictures have the
            // sheets without what those commands set up.
            sheet->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
            picture.render(*sheet, sheet->objectName().toStdString());
            sheet->hide();
        }
    });
}
