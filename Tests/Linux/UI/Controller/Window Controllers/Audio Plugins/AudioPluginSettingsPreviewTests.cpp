// The settings window's preview: Space in the window plays the assets through the plug-in being edited, and the
// presets the user picks meanwhile reach the plug-in while the player's reader thread processes through it (the
// threads suite runs under ThreadSanitizer too).

#include "../../UI Helpers/SPlaybackControlsFixture.h"
#include "SAudioPluginSettingsFixture.h"

#include "PopUpButton.h"

#include <QMenu>

#include <atomic>

namespace {

// The test plug-in counting the blocks it processed, from whichever thread processes.
class CCountingPlugin : public CPresetTestPlugin {
public:
    using CPresetTestPlugin::CPresetTestPlugin;
    std::atomic<UInt64> mBlocks = 0;

protected:
    SError process(CAudioDataArray& buffers, const SMPUReadRequest& request, SMPUReadInfo& info, ReadProc readProc,
                   void* context) override
    {
        mBlocks++;
        return CPresetTestPlugin::process(buffers, request, info, readProc, context);
    }
};

struct SPreviewFixture : public SAudioPluginSettingsFixture {
    // The transport's controls and their player's timers go later, while the stage's run loop is still there.
    ~SPreviewFixture() override
    {
        mController.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Presses Space in the shown window.
    void pressSpace()
    {
        QWidget& window = mController->getWindow();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick((focus != nullptr) ? focus : &window, Qt::Key_Space);
    }
    PlaybackControlsUIHelper& getControls() const { return *mController->getPlaybackControlsUIHelper(); }
    // Lets the player's threads run until the plug-in has processed more blocks than now.
    bool processesMore(const CCountingPlugin& plugin)
    {
        UInt64 before = plugin.mBlocks;
        return mStage.mStage.pumpUntil([&] {
            QCoreApplication::processEvents();
            return plugin.mBlocks > before;
        }, 20000);
    }

    SPlaybackStage mStage;
    std::unique_ptr<AudioPluginSettingsWindowController> mController =
            AudioPluginSettingsWindowController::audioPluginSettingsWindowController();
};

// The transport's state while it plays through the window's own processing settings; one less is paused.
constexpr UInt64 kPlaying = 6;

using AudioPluginSettingsPreviewTests = SPreviewFixture;
using AudioPluginSettingsPreviewThreadsTests = SPreviewFixture;

TEST_F(AudioPluginSettingsPreviewTests, SpacePlaysThroughThePluginAndPauses)
{
    mAssets = mStage.makeWaves({"a.wav"});
    CCountingPlugin plugin;
    runModal(*mController, plugin, false, [&] {
        EXPECT_EQ(mController->getPluginUIInfo().mCurrentSampleRate, 48000.0F);
        pressSpace();
        EXPECT_EQ(getControls().getState(), kPlaying);
        EXPECT_TRUE(processesMore(plugin));
        pressSpace();
        EXPECT_EQ(getControls().getState(), kPlaying - 1);
        getControls().stop();
    });
}

// A thousand picks while the preview plays: each block works on the settings as they were at its start.
TEST_F(AudioPluginSettingsPreviewThreadsTests, PresetsPickedWhileThePreviewPlays)
{
    mAssets = mStage.makeWaves({"a.wav"});
    CCountingPlugin plugin(4);
    runModal(*mController, plugin, false, [&] {
        pressSpace();
        ASSERT_TRUE(processesMore(plugin));
        QList<QAction*> items = mController->getPresetsPopUpButton()->getPopUpMenu().actions();
        ASSERT_EQ(items.size(), 10);
        // The reader thread goes on between the passes that let the output pull.
        for (int pick = 0; pick < 1000; pick++) {
            items[6 + (pick % 4)]->trigger();
            if ((pick % 250) == 0)
                EXPECT_TRUE(processesMore(plugin)) << pick;
        }
        getControls().stop();
    });
}

} // namespace
