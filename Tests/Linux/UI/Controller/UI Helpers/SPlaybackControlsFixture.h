// The transport strip on the real asset player: the null audio device in its test mode, the job harness's main
// loop and clock, three 5 s WAVE files made by sox, and the controls in a window whose chain of keyboard input
// handlers holds a recording handler under the controller. A recording listener takes every report.

#pragma once

#include "CAudioOutput.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetPlayer.h"
#include "KeyboardInputHandler.h"
#include "PlaybackControlsUIHelper.h"
#include "QFImageButtons.h"
#include "QFPlaybackSliderView.h"
#include "QFPlaybackVolumeView.h"
#include "SEnvironmentScope.h"
#include "SJobHarness.h"
#include "SUIFixtures.h"
#include "../../../../Media Processors/SPipelineFixtures.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>

#include <functional>
#include <string>
#include <vector>

// Each override forwards to record(), which keeps mCalls and mStates in step. The playhead and
// asset overrides store their value before that call, because record() may drop the report itself.
struct SRecordingListener : PlaybackControlsUIHelperListener {
    void playbackControlsUIHelperWillStart(PlaybackControlsUIHelper& helper) override { record("willStart", helper); }
    void playbackControlsUIHelperDidStartOrResume(PlaybackControlsUIHelper& helper) override
    {
        record("didStart", helper);
    }
    void playbackControlsUIHelperPaused(PlaybackControlsUIHelper& helper) override { record("paused", helper); }
    void playbackControlsUIHelperFinished(PlaybackControlsUIHelper& helper) override
    {
        // Recorded before the callback runs, so whatever mOnFinished sets off on the helper is
        // logged after "finished" and not before it.
        record("finished", helper);
        if (mOnFinished)
            mOnFinished(helper);
    }
    void playbackControlsUIHelperContinuingWithPhaseString(PlaybackControlsUIHelper& helper, const CString& phase,
                                                           UInt32, UInt32, const CString&, const CTimeInfo&,
                                                           const CTimeInfo&, const CTimeInfo&,
                                                           const CTimeInfo&) override
    {
        record("progress", helper);
    }
    void playbackControlsUIHelperPlayheadChangedToTime(PlaybackControlsUIHelper& helper, const CTimeInfo& time) override
    {
        // Kept for every report, also when record() folds the report into a run, so mHeads can be
        // longer than the number of "playhead" entries in mCalls.
        mHeads.push_back(time.getSecondCount());
        record("playhead", helper);
    }
    void playbackControlsUIHelperShowSheet(PlaybackControlsUIHelper& helper) override { record("showSheet", helper); }
    void playbackControlsUIHelperHideSheet(PlaybackControlsUIHelper& helper) override { record("hideSheet", helper); }
    void playbackControlsUIHelperPlaybackMediaAssetChangedTo(PlaybackControlsUIHelper& helper,
                                                             CMediaAsset* asset) override
    {
        mAssets.push_back(asset);
        record("assetChanged", helper);
    }

    // The shared log is written before runs are folded, so it takes each report in full: a strip
    // named "A" that finishes adds "A finished". Only mCalls and mStates are shortened.
    void record(const std::string& call, PlaybackControlsUIHelper& helper)
    {
        if (mSharedLog != nullptr)
            mSharedLog->push_back(mName + " " + call);
        // A run of progress and playhead reports counts once.
        auto isProgress = [](const std::string& name) { return (name == "progress") || (name == "playhead"); };
        // Only the last kept call is compared, so progress, playhead, progress, paused, playhead
        // is kept as progress, paused, playhead. The number of ticks depends on timing, and
        // folding them lets a test compare whole sequences. Returning here skips mStates too,
        // which keeps the indices equal.
        if (isProgress(call) && !mCalls.empty() && isProgress(mCalls.back()))
            return;
        mCalls.push_back(call);
        // The state is read during the report, so mStates[i] is what the helper answered while
        // mCalls[i] was being delivered.
        mStates.push_back(helper.getState());
    }
    // For "progress" and "playhead" this counts runs and not single reports; a run goes under the
    // name of its first report.
    size_t count(const std::string& call) const { return std::count(mCalls.begin(), mCalls.end(), call); }

    std::vector<std::string> mCalls;
    std::vector<UInt64> mStates;
    std::vector<Float32> mHeads;
    // Plain pointers as reported; the listener does not keep the assets alive.
    std::vector<CMediaAsset*> mAssets;
    // Empty unless a test sets it, which is why the finished report checks it before the call.
    std::function<void(PlaybackControlsUIHelper&)> mOnFinished;
    // Where several strips log in one order, each call with the strip's name.
    std::vector<std::string>* mSharedLog = nullptr;
    // Used only for the shared log; left empty, the entries there start with a space.
    std::string mName;
};

// The keys the controller passed on.
struct SRecordingKeyHandler : KeyboardInputHandler {
    void keyDown(const SKeyEvent& event) override { mDowns.push_back(event.mCharactersIgnoringModifiers); }
    void keyUp(const SKeyEvent& event) override { mUps.push_back(event.mCharactersIgnoringModifiers); }
    std::vector<std::string> mDowns;
    std::vector<std::string> mUps;
};

// One set of controls: the strip's widgets in a window, the controller wired to them.
struct STransportStrip {
    // The widgets are children of mWindow, which deletes them, while the controller belongs to
    // this struct. Everything the controller is given exists before awakeFromNib() is called on
    // it.
    STransportStrip() : mHelper(new PlaybackControlsUIHelper())
    {
        // Rewind, play/pause, fast-forward and loop, then the slider and the knob, each at its own size.
        auto* layout = new QHBoxLayout(&mWindow);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(4);
        mRew = new QFRewButton(&mWindow);
        mPlayPause = new QFPlayPauseButton(&mWindow);
        mFwd = new QFFwdButton(&mWindow);
        mLoop = new QFLoopButton(&mWindow);
        mSlider = new QFPlaybackSliderView(&mWindow);
        mVolume = new QFPlaybackVolumeView(&mWindow);
        const char* names[] = {"rewButton", "playPauseButton", "fwdButton", "loopButton", "playbackSliderView",
                               "playbackVolumeView"};
        // Paired with names by index and laid out from left to right in this order. A new widget
        // needs an entry in both arrays and a higher loop bound.
        QWidget* widgets[] = {mRew, mPlayPause, mFwd, mLoop, mSlider, mVolume};
        for (int index = 0; index < 6; index++) {
            widgets[index]->setObjectName(names[index]);
            widgets[index]->setFixedSize(widgets[index]->sizeHint());
            layout->addWidget(widgets[index]);
        }
        mLoop->setLoopState(QFLoopButton::kOff);
        mHelper->setPlayPauseButton(mPlayPause);
        mHelper->setLoopButton(mLoop);
        mHelper->setRewButton(mRew);
        mHelper->setFwdButton(mFwd);
        mHelper->setPlaybackSliderView(mSlider);
        mHelper->setPlaybackVolumeView(mVolume);
        mHelper->setListener(&mListener);
        // Called once the widgets and the listener are set, as awakeFromNib() conventionally
        // expects all connections to be in place.
        mHelper->awakeFromNib();
        mWindow.addKeyboardInputHandler(&mKeys);
        mWindow.addKeyboardInputHandler(mHelper);
        mWindow.awakeFromNib();
    }
    // Runs before the members are destroyed, so the listener, the key recorder and the widgets
    // still exist while the controller goes.
    ~STransportStrip() { delete mHelper; }

    // Sends one event straight to the window, without regard to focus, and returns after it was
    // handled. A full key stroke takes two calls, the second with isRelease set. Only the space
    // bar carries text; other keys are known by their key code alone.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool isRepeat = false,
             bool isRelease = false)
    {
        QString text = (key == Qt::Key_Space) ? QStringLiteral(" ") : QString();
        QKeyEvent event(isRelease ? QEvent::KeyRelease : QEvent::KeyPress, key, modifiers, text, isRepeat);
        QApplication::sendEvent(&mWindow, &event);
    }

    QFWindow mWindow;
    SRecordingListener mListener;
    SRecordingKeyHandler mKeys;
    PlaybackControlsUIHelper* mHelper;
    QFPlayPauseButton* mPlayPause;
    QFLoopButton* mLoop;
    QFRewButton* mRew;
    QFFwdButton* mFwd;
    QFPlaybackSliderView* mSlider;
    QFPlaybackVolumeView* mVolume;
};

struct SPlaybackStage {
    // The output is handed the address of mMode and not a copy, so the destructor has to withdraw
    // it before the member goes away.
    SPlaybackStage() { Host::CAudioOutput::setNullTestMode(&mMode); }
    ~SPlaybackStage() { Host::CAudioOutput::setNullTestMode(nullptr); }

    // Three waves of 5 s unless asked: a.wav, b.wav, c.wav.
    CMediaAssetArray makeWaves(const std::vector<std::string>& names = {"a.wav", "b.wav", "c.wav"}, int seconds = 5)
    {
        CMediaAssetArray assets;
        int frequency = 440;
        for (const std::string& name : names) {
            // The -D option turns dithering off, so the samples are the same on each run. Five
            // seconds give 240000 frames of two 16-bit samples, 960000 bytes of sound. The check
            // is an EXPECT because an ASSERT cannot be used in a function that returns a value.
            EXPECT_EQ(sRunProgram({"sox", "-D", "-n", "-r", "48000", "-b", "16", "-c", "2", mLibrary.getPath(name),
                                   "synth", std::to_string(seconds), "sine", std::to_string(frequency)}),
                      0);
            // Each file gets its own tone: 440, 550 and 660 Hz for the default three.
            frequency += 110;
            assets.add(mLibrary.addAsset({name}));
        }
        return assets;
    }

    SInstalledColorRegistry mColors;
    Host::CAudioOutput::SNullTestMode mMode = {{48000.0, 'lpcm', 1 | 8 | 32, 4, 1, 4, 2, 32, 0}, nullptr, nullptr,
                                               4 * 48000};
    // Declared ahead of mStage, so it is constructed before the stage and destroyed after it.
    SEnvironmentScope mEnvironment{{{"SONARIUM_AUDIO_OUTPUT", "null"}}};
    JobHarness::SJobStage mStage;
    SPipelineLibrary mLibrary;
};
