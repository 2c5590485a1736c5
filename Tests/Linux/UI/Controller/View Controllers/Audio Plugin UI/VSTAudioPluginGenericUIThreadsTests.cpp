// An effect that automates its parameter from a thread of its own, a thousand times a second, while its rows are
// shown: the rows follow on the main loop only (ThreadSanitizer sees any row touched from the effect's thread).

#include "SVSTPluginUIFixture.h"

#include <QElapsedTimer>

#include <chrono>
#include <thread>

namespace {

using VSTAudioPluginGenericUIThreadsTest = SVSTPluginUIFixture;

} // namespace

TEST_F(VSTAudioPluginGenericUIThreadsTest, AutomationFromTheEffectsThreadRefreshesTheRowsOnTheMainLoop)
{
    CVSTAudioPlugin& plugin = makePlugin("Automating", false);
    SVSTPluginEditor& editor = edit(plugin);
    const QSlider& slider = *editor.getRow(0).getSlider();
    int shown = slider.value();
    // Without a pass of the main loop, nothing the effect's thread posts reaches the row.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(slider.value(), shown);

    int changes = 0;
    QElapsedTimer clock;
    clock.start();
    while ((changes < 5) && (clock.elapsed() < 30000)) {
        Host::CRunLoop::getMain().runOnePass();
        if (slider.value() != shown) {
            shown = slider.value();
            changes++;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(changes, 5);
    editor.close();
    // Posts still coming after the close find no editor.
    for (int pass = 0; pass < 20; pass++)
        Host::CRunLoop::getMain().runOnePass();
}
