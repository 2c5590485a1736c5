// The settings window with its preview playing on the null device: a test plug-in that counts the blocks it
// processed on whichever thread, and an output that pulls only while the test waits for it, so that a short test
// sound lasts however long the test's own steps take on this machine.

#pragma once

#include "../../UI Helpers/SPlaybackControlsFixture.h"
#include "SAudioPluginSettingsFixture.h"

#include <QApplication>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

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

struct SAudioPluginPreviewFixture : public SAudioPluginSettingsFixture {
    // The transport's state while it plays through the window's own processing settings; one less is paused.
    static constexpr UInt64 kPlaying = 6;

    void SetUp() override
    {
        SAudioPluginSettingsFixture::SetUp();
        mStage.mMode.mGate = [](void* gate) { return static_cast<const std::atomic<bool>*>(gate)->load(); };
        mStage.mMode.mGateContext = &mIsOutputPulling;
        Host::CAudioOutput::setNullTestMode(&mStage.mMode);
    }
    // The transport's controls and their player's timers go later, while the stage's run loop is still there.
    ~SAudioPluginPreviewFixture() override
    {
        mController.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Space in the shown window, as the focus widget gets it.
    void pressSpace()
    {
        QWidget& window = mController->getWindow();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick((focus != nullptr) ? focus : &window, Qt::Key_Space);
    }
    // The sound previewed: long enough that the player's reader, however far ahead it reads on a fast machine,
    // never reaches its end during a test.
    CMediaAssetArray makePreviewSound() { return mStage.makeWaves({"a.wav"}, 60); }
    PlaybackControlsUIHelper& getControls() const { return *mController->getPlaybackControlsUIHelper(); }
    // Lets the output pull until the plug-in's count of processed blocks has grown. Each pass waits a little for the
    // reader thread, which a loaded machine may run late: up to about 20 s in all.
    bool processesMore(const std::atomic<UInt64>& blocks)
    {
        UInt64 before = blocks;
        mIsOutputPulling = true;
        bool processed = mStage.mStage.pumpUntil([&] {
            QCoreApplication::processEvents();
            if (blocks > before)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return false;
        }, 20000);
        mIsOutputPulling = false;
        return processed;
    }

    std::atomic<bool> mIsOutputPulling = false;
    SPlaybackStage mStage;
    std::unique_ptr<AudioPluginSettingsWindowController> mController =
            AudioPluginSettingsWindowController::audioPluginSettingsWindowController();
};
