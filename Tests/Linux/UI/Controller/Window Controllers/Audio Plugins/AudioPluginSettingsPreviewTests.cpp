// The settings window's preview: Space in the window plays the assets through the plug-in being edited, and the
// presets the user picks meanwhile reach the plug-in while the player's reader thread processes through it (the
// threads suite runs under ThreadSanitizer too).

#include "SAudioPluginPreviewFixture.h"

#include "PopUpButton.h"

#include <QMenu>

namespace {

using AudioPluginSettingsPreviewTests = SAudioPluginPreviewFixture;
using AudioPluginSettingsPreviewThreadsTests = SAudioPluginPreviewFixture;

TEST_F(AudioPluginSettingsPreviewTests, SpacePlaysThroughThePluginAndPauses)
{
    mAssets = makePreviewSound();
    CCountingPlugin plugin;
    runModal(*mController, plugin, false, [&] {
        EXPECT_EQ(mController->getPluginUIInfo().mCurrentSampleRate, 48000.0F);
        pressSpace();
        EXPECT_EQ(getControls().getState(), kPlaying);
        EXPECT_TRUE(processesMore(plugin.mBlocks));
        pressSpace();
        EXPECT_EQ(getControls().getState(), kPlaying - 1);
        getControls().stop();
    });
}

// A thousand picks while the preview plays: each block works on the settings as they were at its start.
TEST_F(AudioPluginSettingsPreviewThreadsTests, PresetsPickedWhileThePreviewPlays)
{
    mAssets = makePreviewSound();
    CCountingPlugin plugin(4);
    runModal(*mController, plugin, false, [&] {
        pressSpace();
        ASSERT_TRUE(processesMore(plugin.mBlocks));
        QList<QAction*> items = mController->getPresetsPopUpButton()->getPopUpMenu().actions();
        ASSERT_EQ(items.size(), 10);
        for (int pick = 0; pick < 1000; pick++) {
            items[6 + (pick % 4)]->trigger();
            if ((pick % 250) == 0) {
                EXPECT_TRUE(processesMore(plugin.mBlocks)) << pick;
            }
        }
        getControls().stop();
    });
}

} // namespace
