// The gain interface in the real settings window while the preview plays through the plug-in: the slider's
// settings reach the plug-in on the main thread while the player's reader thread processes through it (the threads
// suite runs under ThreadSanitizer too).

#include "../../Window Controllers/Audio Plugins/SAudioPluginPreviewFixture.h"
#include "Audio Plugin UI/QFGainAudioPluginUIViewController.h"

#include "CAudioTrackMediaInfo.h"
#include "ValueSlider.h"

namespace {

// The gain interface itself in the window, not the fixture's stand-in view.
struct QFGainAudioPluginUIThreadsTests : public SAudioPluginPreviewFixture {
    void SetUp() override
    {
        SAudioPluginPreviewFixture::SetUp();
        CQFGainAudioPlugin::sOpenEditorProc = mOpenProc;
        CQFGainAudioPlugin::sCloseEditorProc = mCloseProc;
    }
};

Float32 sFactor(double decibels)
{
    return CAudioTrackMediaInfo::sDecibelsToLevel(static_cast<Float32>(decibels), 1.0F);
}

// A thousand moves of the master slider while the preview plays: the plug-in ends with the last value, and OK
// keeps it.
TEST_F(QFGainAudioPluginUIThreadsTests, MasterSliderMovesWhileThePreviewPlays)
{
    const Qt::Key kMoves[] = {Qt::Key_PageUp, Qt::Key_Down, Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Up};
    mAssets = makePreviewSound();
    CCountingPlugin plugin;
    double lastDecibels = 0.0;
    EXPECT_TRUE(runModal(*mController, plugin, true, [&] {
        auto* slider = mController->getPluginContainerView()->findChild<ValueSlider*>(
                QStringLiteral("allChannelsSlider"));
        ASSERT_NE(slider, nullptr);
        ASSERT_TRUE(slider->isEnabled());
        getControls().play();
        ASSERT_TRUE(processesMore(plugin.mBlocks));
        for (int move = 0; move < 1000; move++) {
            QTest::keyClick(slider, kMoves[move % std::size(kMoves)]);
            // The reader thread goes on between the passes that let the output pull.
            if ((move % 250) == 0) {
                EXPECT_TRUE(processesMore(plugin.mBlocks)) << move;
            }
        }
        lastDecibels = slider->getDoubleValue();
        EXPECT_FLOAT_EQ(sGain(plugin), sFactor(lastDecibels));
        getControls().stop();
    }));
    EXPECT_NE(lastDecibels, 0.0);
    EXPECT_FLOAT_EQ(sGain(plugin), sFactor(lastDecibels));
}

} // namespace
