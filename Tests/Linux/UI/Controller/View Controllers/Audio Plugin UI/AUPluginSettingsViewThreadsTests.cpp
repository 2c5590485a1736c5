// The generic view in the real settings window while the preview plays through the effect (swh's stereo karaoke,
// when installed): the slider's values reach the unit on the main thread while the player's reader thread renders
// through it (the threads suite runs under ThreadSanitizer too).

#include "../../Window Controllers/Audio Plugins/SAudioPluginPreviewFixture.h"
#include "SAUPluginUIFixture.h"

#include <QSlider>

#include <atomic>
#include <iterator>

namespace {

constexpr const char* kKaraokeName = "Steve Harris: Karaoke";

class CCountingAUPlugin : public CAUAudioPlugin {
public:
    using CAUAudioPlugin::CAUAudioPlugin;

    SError readAndProcessAudioData(const CAudioTrackMediaInfo& inFormat, const CAudioTrackMediaInfo& outFormat,
                                   CAudioDataArray& buffers, const SMPUReadRequest& request, SMPUReadInfo& info,
                                   ReadProc readProc, void* context) override
    {
        mBlocks++;
        return CAUAudioPlugin::readAndProcessAudioData(inFormat, outFormat, buffers, request, info, readProc,
                                                       context);
    }

    std::atomic<UInt64> mBlocks = 0;
};

using AUPluginSettingsViewThreadsTest = SAudioPluginPreviewFixture;

float sValue(CAUAudioPlugin& plugin)
{
    float value = 0.0f;
    plugin.getAudioUnit()->getParameter(0, value);
    return value;
}

// A thousand moves of the first row's slider while the preview plays: the unit ends with the last value, and OK
// keeps it.
TEST_F(AUPluginSettingsViewThreadsTest, SliderMovesWhileThePreviewPlays)
{
    const Host::CAudioComponent* component = sAUComponent(kKaraokeName);
    if (component == nullptr)
        GTEST_SKIP() << "swh-lv2 is not installed";
    sRegisterAUPluginName(kKaraokeName);
    const Qt::Key kMoves[] = {Qt::Key_PageUp, Qt::Key_Down, Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Up};
    mAssets = makePreviewSound();
    CCountingAUPlugin plugin(*component, CString(kKaraokeName), CDictionaryX());
    float lastValue = 0.0f;
    EXPECT_TRUE(runModal(*mController, plugin, true, [&] {
        AUPluginSettingsViewManager* manager = TAUPluginUIUnit::sFindViewControllerForPlugin(plugin);
        ASSERT_NE(manager, nullptr);
        const AudioUnitGenericView::SRow& row = manager->getView()->getRow(0);
        ASSERT_NE(row.mSlider, nullptr);
        getControls().play();
        ASSERT_TRUE(processesMore(plugin.mBlocks));
        for (int move = 0; move < 1000; move++) {
            QTest::keyClick(row.mSlider, kMoves[move % std::size(kMoves)]);
            // The reader thread goes on between the passes that let the output pull.
            if ((move % 250) == 0) {
                EXPECT_TRUE(processesMore(plugin.mBlocks)) << move;
            }
        }
        lastValue = AudioUnitGenericView::getSliderValue(row.mInfo, row.mSlider->value());
        EXPECT_FLOAT_EQ(sValue(plugin), lastValue);
        getControls().stop();
    }));
    EXPECT_FLOAT_EQ(sValue(plugin), lastValue);
}

} // namespace
