/*
 * Drives a PlaybackControlsUIHelper by direct calls, events, keys and mouse, then checks its state
 * number, its playhead, the enabling of its controls and the calls its listener recorded. Each
 * test builds an SPlaybackStage first, since the wave files, the clock and the loop passes come
 * from it, and then one or more strips on top. Time moves through the stage: mPassStep sets the
 * clock's step per pass, and mClock can be stopped and set by hand, which gives the shuttle tests
 * exact distances. Results that depend on a playing item are awaited with pumpUntil on the
 * listener's records.
 */
#include "SPlaybackControlsFixture.h"

#include "CEvent.h"
#include "CString.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <memory>

namespace {

// The enabling updateUI gives: play/pause, its image state, rewind, fast-forward, slider.
struct SEnabling {
    bool mPlayPause;
    // Held as an int so that the tables can write 0 and 1; the rows expect 1 while playing and 0
    // otherwise, also while analysing.
    int mPlayState;
    bool mRew;
    bool mFwd;
    bool mSlider;

    // The defaulted comparison covers all five members, so one EXPECT_EQ checks the whole row of
    // controls.
    bool operator==(const SEnabling&) const = default;
};

// Reads the widgets and not the helper, so a state change that did not reach the controls shows up
// as a difference.
SEnabling sEnabling(const STransportStrip& strip)
{
    return {strip.mPlayPause->isEnabled(), (int) strip.mPlayPause->getPlayState(), strip.mRew->isEnabled(),
            strip.mFwd->isEnabled(), strip.mSlider->isEnabled()};
}

// Sends the helper a progress event for item 1 of 3, a.wav, 5 s long. The head serves both as the
// playhead and as the analysed amount, and the 5 s both as the item's length and as the total to
// analyse. The phase text steers the state: in the state table "Analyzing" leads from 3 to 2, and
// an empty phase from 2 to 6.
void sSendProgress(PlaybackControlsUIHelper& helper, const char* phase, Float32 head)
{
    CEvent event(CMediaAssetPlayer::kProgressKind);
    CTimeInfo time(head);
    CTimeInfo length(5.0F);
    event.setStringParameter(CMediaAssetPlayer::kStatusParameter, CString(phase));
    event.setStringParameter(CMediaAssetPlayer::kItemNameParameter, CString("a.wav"));
    // The event is given the addresses of locals, which is enough because handleEvent is called
    // below while they are still in scope.
    event.setObjectParameter(CMediaAssetPlayer::kPlayHeadParameter, &time);
    event.setObjectParameter(CMediaAssetPlayer::kItemLengthParameter, &length);
    event.setObjectParameter(CMediaAssetPlayer::kAnalysedParameter, &time);
    event.setObjectParameter(CMediaAssetPlayer::kTotalToAnalyseParameter, &length);
    UInt32 number = 1;
    UInt32 count = 3;
    event.setParameter(CMediaAssetPlayer::kItemNumberParameter, 'magn', 4, &number);
    event.setParameter(CMediaAssetPlayer::kItemCountParameter, 'magn', 4, &count);
    EXPECT_EQ(helper.handleEvent(event), kNoError);
}

Float32 sHead(STransportStrip& strip)
{
    return strip.mHelper->getCurrentTime().getSecondCount();
}

// The head's move over one 1 ms tick of the shuttle.
Float32 sTickStep(SPlaybackStage& stage, STransportStrip& strip)
{
    // The head is read before the pump, as the result is a difference. The step is 1 ms only if
    // the caller has set mPassStep to 0.001; the sign is negative for a backward move.
    Float32 before = sHead(strip);
    stage.mStage.pump();
    return sHead(strip) - before;
}

// A strip with its assets set, the starting point of most tests. The array is declared before the
// strip, so it is built first and destroyed last, and the strip does not outlive the assets it was
// given.
struct SReadyStrip {
    explicit SReadyStrip(SPlaybackStage& stage) : mAssets(stage.makeWaves())
    {
        // Enabling comes before the list here; the first row of the state table shows that it
        // holds once the assets arrive.
        mStrip.mHelper->setEnabled(true);
        mStrip.mHelper->setMediaAssets(mAssets);
    }
    CMediaAssetArray mAssets;
    STransportStrip mStrip;
};

} // namespace

// Walks one helper through its states. The rows depend on each other: each starts in the state the
// row above left, so inserting or moving one changes what the later rows test.
TEST(PlaybackControlsUIHelperTests, StatesAndTheirEnabling)
{
    SPlaybackStage stage;
    SReadyStrip ready(stage);
    STransportStrip& strip = ready.mStrip;
    PlaybackControlsUIHelper& helper = *strip.mHelper;
    // Also expected in states 1 and 2, where the helper is active and yet no control can be used.
    const SEnabling off = {false, 0, false, false, false};
    const SEnabling readyToPlay = {true, 0, true, true, true};
    const SEnabling playing = {true, 1, true, true, true};

    struct SStep {
        const char* mWhat;
        std::function<void()> mDo;
        UInt64 mState;
        bool mIsActive;
        SEnabling mEnabling;
    };
    // The same key can lead to different states: Space with Alt goes from 3 to 6, while Space
    // without it goes from 5 to 4. States 3 and 5 look alike on the controls, so the state number
    // is needed to tell them apart.
    const std::vector<SStep> steps = {
        {"ready", [] {}, 3, false, readyToPlay},
        {"play", [&] { helper.play(); }, 4, true, playing},
        {"pause", [&] { helper.pause(); }, 3, false, readyToPlay},
        {"space with Alt", [&] { strip.key(Qt::Key_Space, Qt::AltModifier); }, 6, true, playing},
        {"k", [&] { strip.key(Qt::Key_K); }, 5, false, readyToPlay},
        {"space without Alt in 5", [&] { strip.key(Qt::Key_Space); }, 4, true, playing},
        {"Escape", [&] { strip.key(Qt::Key_Escape); }, 3, false, readyToPlay},
        {"analysing", [&] { sSendProgress(helper, "Analyzing", 0.0F); }, 2, true, off},
        {"pause while analysing", [&] { helper.pause(); }, 1, true, off},
        {"play in 1 goes on analysing", [&] { helper.play(); }, 2, true, off},
        {"analysis done", [&] { sSendProgress(helper, "", 0.0F); }, 6, true, playing},
        {"settings changed", [&] { helper.informMediaAssetProcessSettingsChanged(); }, 3, false, readyToPlay},
        {"disabled", [&] { helper.setEnabled(false); }, 3, false, {false, 0, false, false, false}},
        {"enabled", [&] { helper.setEnabled(true); }, 3, false, readyToPlay},
        {"a play in 4 changes nothing", [&] { helper.play(); helper.play(); }, 4, true, playing},
        {"stop", [&] { helper.stop(); }, 3, false, readyToPlay},
        {"an empty list", [&] { helper.setMediaAssets(CMediaAssetArray()); }, 0, false, off},
    };
    // The checks are EXPECTs, so a failed row is reported by its name and the walk goes on;
    // failures in later rows may just follow from the first.
    for (const SStep& step : steps) {
        step.mDo();
        EXPECT_EQ(helper.getState(), step.mState) << step.mWhat;
        EXPECT_EQ(helper.isActive(), step.mIsActive) << step.mWhat;
        EXPECT_EQ(sEnabling(strip), step.mEnabling) << step.mWhat;
    }
    // The last row left an empty list, state 0, and enabling does not take effect without assets.
    helper.setEnabled(true);
    EXPECT_FALSE(helper.isEnabled());
    EXPECT_EQ(sEnabling(strip), off);
    // Escape told the listener it finished; stop did not.
    EXPECT_EQ(strip.mListener.count("finished"), 1u);
}

// The slider's length is the first asset's from the moment a list is set, and stays so once playing starts it.
TEST(PlaybackControlsUIHelperTests, TheSliderShowsTheFirstAssetsLengthBeforeAndAfterPlaying)
{
    SPlaybackStage stage;
    // Makes a 2 s stereo sine wave at 48000 Hz and 16 bits, without dither; the 0 expected is the
    // exit code of a successful run.
    EXPECT_EQ(sRunProgram({"sox", "-D", "-n", "-r", "48000", "-b", "16", "-c", "2", stage.mLibrary.getPath("short.wav"),
                           "synth", "2", "sine", "330"}),
              0);
    // The short file has to be first: a slider showing the length of the whole list, or of the
    // second asset, would then not read 2 s.
    CMediaAssetArray assets(stage.mLibrary.addAsset({"short.wav"}), false);
    assets.addFrom(stage.makeWaves({"long.wav"}));
    STransportStrip strip;
    strip.mHelper->setEnabled(true);
    strip.mHelper->setMediaAssets(assets);
    EXPECT_NEAR(strip.mSlider->getTotalTime().getSecondCount(), 2.0, 0.01);
    strip.mHelper->play();
    EXPECT_NEAR(strip.mSlider->getTotalTime().getSecondCount(), 2.0, 0.01);
    strip.mHelper->stop();
}

// Each row gives an event's class and kind, the answer expected and the listener call it should
// cause, with an empty string for none. The 'Othr' row reuses the kind 'Ply2' to show that the
// class counts as well as the kind.
TEST(PlaybackControlsUIHelperTests, EventsItHandlesAnswerZeroAndOthersNotHandled)
{
    SPlaybackStage stage;
    SReadyStrip ready(stage);
    PlaybackControlsUIHelper& helper = *ready.mStrip.mHelper;
    struct SCase {
        OSType mClass;
        OSType mKind;
        SError mAnswer;
        const char* mCall;
    };
    const SError notHandled = CEvent::kNotHandledError;
    for (SCase test : std::vector<SCase>{{'Cust', 'PCHS', kNoError, ""},
                                         {'Cust', 'Ply2', kNoError, "finished"},
                                         {'Cust', 'Ply3', kNoError, "hideSheet"},
                                         {'Cust', 'Ply4', kNoError, "showSheet"},
                                         {'Cust', 'Ply5', kNoError, "assetChanged"},
                                         {'Cust', 'Ply6', notHandled, ""},
                                         {'Cust', 'Pro1', notHandled, ""},
                                         {'Othr', 'Ply2', notHandled, ""}}) {
        // Clearing per row ties the call found below to this event and not to an earlier row.
        ready.mStrip.mListener.mCalls.clear();
        CEvent event(test.mClass, test.mKind);
        if (test.mKind == 'Ply5')
            event.setObjectParameter(CMediaAssetPlayer::kAssetParameter, ready.mAssets.getMediaAssets()[1]);
        EXPECT_EQ(helper.handleEvent(event), test.mAnswer) << test.mKind;
        if (*test.mCall != '\0') {
            // Has to be an ASSERT, since back() on an empty vector is undefined.
            ASSERT_FALSE(ready.mStrip.mListener.mCalls.empty()) << test.mKind;
            EXPECT_EQ(ready.mStrip.mListener.mCalls.back(), test.mCall) << test.mKind;
        } else {
            EXPECT_TRUE(ready.mStrip.mListener.mCalls.empty()) << test.mKind;
        }
    }
    // The loop clears mCalls but not mAssets, so the asset passed with 'Ply5' can still be read
    // here.
    EXPECT_EQ(ready.mStrip.mListener.mAssets.back(), ready.mAssets.getMediaAssets()[1]);
    // A progress event reports the progress and the playhead.
    ready.mStrip.mListener.mCalls.clear();
    sSendProgress(helper, "Analyzing", 1.5F);
    EXPECT_EQ(ready.mStrip.mListener.mCalls, (std::vector<std::string>{"progress"}));
    // 1.5 has an exact binary value, so plain equality will do.
    EXPECT_EQ(ready.mStrip.mListener.mHeads.back(), 1.5F);
}

// Without assets no playback key can act, which separates two questions: whether a press is
// swallowed, and whether its release goes on to the next handler.
TEST(PlaybackControlsUIHelperTests, KeysAreConsumedWhenTheirConditionFailsAndOthersPassedOn)
{
    SPlaybackStage stage;
    STransportStrip strip;
    // State 0: every condition fails.
    strip.mHelper->setEnabled(true);
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_K, Qt::Key_J, Qt::Key_L, Qt::Key_Up, Qt::Key_Down, Qt::Key_Left,
                        Qt::Key_Right, Qt::Key_Escape}) {
        // Pressed, then released; the last argument of key makes it a release and the one before
        // it marks a repeat.
        strip.key(key);
        strip.key(key, Qt::NoModifier, false, true);
    }
    EXPECT_TRUE(strip.mKeys.mDowns.empty());
    // Nine keys are released but seven releases arrive: those of Left and Right are kept. The two
    // empty strings are Up and Down, which have no text.
    EXPECT_EQ(strip.mKeys.mUps, (std::vector<std::string>{" ", "k", "j", "l", "", "", "\x1b"}));
    strip.mKeys.mUps.clear();
    for (Qt::Key key : {Qt::Key_A, Qt::Key_Return, Qt::Key_Delete})
        strip.key(key);
    // Three unrelated presses are passed on, and this count of 3 is the base for the arrow check
    // below.
    EXPECT_EQ(strip.mKeys.mDowns.size(), 3u);
    // With arrow keys disabled the arrows do nothing and are not passed on.
    strip.mHelper->setEnableLeftRightArrowKeys(false);
    strip.key(Qt::Key_Left);
    strip.key(Qt::Key_Left, Qt::NoModifier, false, true);
    EXPECT_EQ(strip.mKeys.mDowns.size(), 3u);
    EXPECT_TRUE(strip.mKeys.mUps.empty());
    // Command-L cycles the loop button.
    strip.key(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(strip.mLoop->getLoopState(), QFLoopButton::kAll);
}

// L steps the speed up through 2, 5 and 10, and J steps it back down through 5 and 2 to 1, at
// which the head stands still. The head moves a tenth of a second per tick for each unit of the
// multiplier.
TEST(PlaybackControlsUIHelperTests, TheKeyboardShuttleWalksUpAndDownItsSpeeds)
{
    SPlaybackStage stage;
    SReadyStrip ready(stage);
    STransportStrip& strip = ready.mStrip;
    stage.mStage.mPassStep = 0.001;
    struct SCase {
        Qt::Key mKey;
        UInt64 mMultiplier;
    };
    for (SCase test : std::vector<SCase>{{Qt::Key_L, 2}, {Qt::Key_L, 5}, {Qt::Key_L, 10}, {Qt::Key_J, 5},
                                         {Qt::Key_J, 2}}) {
        // A fresh press changes the speed and the repeat after it must not: if it did, the first L
        // would end at 5 instead of 2.
        strip.key(test.mKey);
        // Repeats keep the speed.
        strip.key(test.mKey, Qt::NoModifier, true);
        EXPECT_EQ(strip.mHelper->getMultiplier(), test.mMultiplier);
        // For example, a multiplier of 5 gives 5 * 0.1 = 0.5 s in one tick.
        EXPECT_NEAR(sTickStep(stage, strip), test.mMultiplier * 0.1F, 1e-4) << test.mMultiplier;
    }
    strip.key(Qt::Key_J);
    EXPECT_EQ(strip.mHelper->getMultiplier(), 1u);
    Float32 stopped = sHead(strip);
    // The five ticks add up to 2.4 s, well inside the 5 s item, so none of them was cut short by
    // the end.
    EXPECT_NEAR(stopped, 0.2F + 0.5F + 1.0F + 0.5F + 0.2F, 1e-4);
    EXPECT_EQ(sTickStep(stage, strip), 0.0F);
    // Backward from the start nothing moves; the ends hold.
    strip.mHelper->setCurrentTime(CTimeInfo(0.0F));
    strip.key(Qt::Key_J);
    EXPECT_EQ(sTickStep(stage, strip), 0.0F);
    strip.key(Qt::Key_L);
    strip.mHelper->setCurrentTime(CTimeInfo(5.0F));
    EXPECT_EQ(sTickStep(stage, strip), 0.0F);
    EXPECT_EQ(sHead(strip), 5.0F);
    EXPECT_EQ(strip.mSlider->getCurrentTime().getSecondCount(), 5.0F);
}

TEST(PlaybackControlsUIHelperTests, AHeldButtonScrubsFasterTheLongerItIsHeld)
{
    struct SCase {
        double mHeld;
        Float32 mStep;
    };
    for (SCase test : std::vector<SCase>{{0.5, 0.0F}, {1.0, 0.2F}, {1.7, 0.3F}, {2.4, 0.4F}, {6.4, 1.0F},
                                         {30.0, 1.0F}}) {
        // Built anew for every row, so that no head position or held time carries over.
        SPlaybackStage stage;
        SReadyStrip ready(stage);
        STransportStrip& strip = ready.mStrip;
        stage.mStage.mPassStep = 0.001;
        // The universal time stands with the loops' clock.
        stage.mStage.mClock.stop();
        // Starting at 2 s leaves room for the largest step, which ends at 3 s of 5.
        strip.mHelper->setCurrentTime(CTimeInfo(2.0F));
        QTest::mousePress(strip.mFwd, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        double pressed = stage.mStage.mClock.now();
        // The clock jumps by the whole held time and a single pass follows, so one step is
        // measured and its size comes from the time held, not from the number of ticks.
        stage.mStage.mClock.set(pressed + test.mHeld);
        Float32 before = sHead(strip);
        stage.mStage.mScope.runPass();
        EXPECT_NEAR(sHead(strip) - before, test.mStep, 1e-4) << test.mHeld;
        // A release after the first second moves to no other item.
        QTest::mouseRelease(strip.mFwd, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        // The release has ended the shuttle, so a further tick leaves the head where it is.
        EXPECT_EQ(sTickStep(stage, strip), 0.0F);
        EXPECT_EQ(strip.mSlider->getCurrentTime().getSecondCount(), sHead(strip));
    }
}

// A click is a press too short to scrub, so it moves between items or back to the start. Each
// click waits until the listener has reported the expected item, because a click made earlier
// would act on the item before.
TEST(PlaybackControlsUIHelperTests, ButtonClicksSkipItemsOrRewindToTheStart)
{
    SPlaybackStage stage;
    SReadyStrip ready(stage);
    STransportStrip& strip = ready.mStrip;
    CMediaAsset* const* assets = ready.mAssets.getMediaAssets();
    strip.mHelper->play();
    // The next item's pipeline is set up on a worker, in real time: the loops' clock creeps while it is awaited,
    // so that a loaded machine has seconds of real time before the item could play to its end.
    auto isOn = [&strip, &stage](CMediaAsset* asset) {
        double step = stage.mStage.mPassStep;
        stage.mStage.mPassStep = 0.0001;
        // The emptiness check comes first, as there is no last element until an item has been
        // reported.
        bool isOn = stage.mStage.pumpUntil(
                [&strip, asset] { return !strip.mListener.mAssets.empty() && (strip.mListener.mAssets.back() == asset); });
        // Put back so that the slow clock applies to the wait alone.
        stage.mStage.mPassStep = step;
        return isOn;
    };
    auto click = [](QFImageButton* button) { QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5)); };
    ASSERT_TRUE(isOn(assets[0]));
    click(strip.mFwd);
    EXPECT_TRUE(isOn(assets[1]));
    // Rewind at 3.0 s goes back to 0 on the same item; at 1.5 s to the previous item.
    strip.mHelper->setCurrentTime(CTimeInfo(3.0F));
    click(strip.mRew);
    // A bound and not zero, since the item plays on after the rewind.
    EXPECT_LT(sHead(strip), 0.5F);
    EXPECT_TRUE(isOn(assets[1]));
    strip.mHelper->setCurrentTime(CTimeInfo(1.5F));
    click(strip.mRew);
    EXPECT_TRUE(isOn(assets[0]));
    strip.mHelper->stop();
}

// A is playing, B was played and paused, and then C starts. Starting C must pause A before C's own
// willStart, and must leave B alone because it is no longer active.
TEST(PlaybackControlsUIHelperTests, StartingOneSetOfControlsPausesOnlyTheActiveOthersFirst)
{
    SPlaybackStage stage;
    // Declared before the strips, whose listeners keep its address, so it outlives them.
    std::vector<std::string> log;
    SReadyStrip a(stage);
    SReadyStrip b(stage);
    SReadyStrip c(stage);
    for (auto [ready, name] : {std::pair{&a, "A"}, std::pair{&b, "B"}, std::pair{&c, "C"}}) {
        ready->mStrip.mListener.mSharedLog = &log;
        ready->mStrip.mListener.mName = name;
    }
    b.mStrip.mHelper->play();
    b.mStrip.mHelper->pause();
    a.mStrip.mHelper->play();
    // Drops the entries made by A and B while they were set up, leaving those caused by C's start.
    log.clear();
    c.mStrip.mHelper->play();
    EXPECT_EQ(log, (std::vector<std::string>{"A paused", "C willStart", "C didStart"}));
    EXPECT_EQ(a.mStrip.mHelper->getState(), 3u);
    EXPECT_EQ(b.mStrip.mHelper->getState(), 3u);
    EXPECT_EQ(c.mStrip.mHelper->getState(), 4u);
}

TEST(PlaybackControlsUIHelperTests, TheLoopButtonCyclesWithAndWithoutLoopOne)
{
    SPlaybackStage stage;
    STransportStrip strip;
    for (bool allowLoopOne : {true, false}) {
        strip.mHelper->setAllowLoopOne(allowLoopOne);
        std::vector<int> states;
        // Three clicks run once round the full cycle 1, 2, 0; without loop one they give 1, 0, 1
        // and so end switched on.
        for (int click = 0; click < 3; click++) {
            QTest::mouseClick(strip.mLoop, Qt::LeftButton);
            states.push_back(strip.mLoop->getLoopState());
        }
        EXPECT_EQ(states, allowLoopOne ? (std::vector<int>{1, 2, 0}) : (std::vector<int>{1, 0, 1}));
        // Gives the next round a known start whatever the last click left.
        strip.mLoop->setLoopState(QFLoopButton::kOff);
    }
}

// First one file of three is missing, then all of them. In the first case playback passes from
// a.wav to c.wav; in the second it must finish by itself and not go round the list for ever.
TEST(PlaybackControlsUIHelperTests, AMissingFileIsSkippedAndAllMissingEndsReady)
{
    SPlaybackStage stage;
    SReadyStrip ready(stage);
    STransportStrip& strip = ready.mStrip;
    CMediaAsset* const* assets = ready.mAssets.getMediaAssets();
    std::filesystem::remove(stage.mLibrary.getPath("b.wav"));
    strip.mHelper->play();
    strip.mHelper->setCurrentTime(CTimeInfo(4.9F));
    ASSERT_TRUE(stage.mStage.pumpUntil([&strip, &assets] {
        return !strip.mListener.mAssets.empty() && (strip.mListener.mAssets.back() == assets[2]);
    }));
    // Exactly one warning: the missing file is reported once and not again while the next item is
    // awaited.
    EXPECT_EQ(SLogRecorder::countWarnings("Cannot find the file b.wav"), 1u);

    for (const char* name : {"a.wav", "c.wav"})
        std::filesystem::remove(stage.mLibrary.getPath(name));
    strip.mHelper->stop();
    strip.mHelper->play();
    // The stop above does not report "finished", so the report awaited here comes from the second
    // play.
    ASSERT_TRUE(stage.mStage.pumpUntil([&strip] { return strip.mListener.count("finished") > 0; }));
    EXPECT_EQ(strip.mHelper->getState(), 3u);
}

// The listener releases the helper from inside the helper's own call. The object has to survive
// until that call has returned, so its destruction is put off to a deferred delete.
TEST(PlaybackControlsUIHelperTests, AListenerMayDropTheControllerWhenItFinishes)
{
    SPlaybackStage stage;
    SReadyStrip ready(stage);
    STransportStrip& strip = ready.mStrip;
    // A QPointer turns null when its object is destroyed, which lets the test see the moment of
    // deletion.
    QPointer<PlaybackControlsUIHelper> helper(strip.mHelper);
    strip.mListener.mOnFinished = [&strip](PlaybackControlsUIHelper& finished) {
        finished.release();
        // The strip must forget the pointer too, or it would keep one to an object about to be
        // deleted.
        strip.mHelper = nullptr;
    };
    helper->play();
    // The seek waits for the first item to play: before its pipeline is set up on the worker it would be lost.
    ASSERT_TRUE(stage.mStage.pumpUntil([&strip] { return !strip.mListener.mAssets.empty(); }));
    helper->setCurrentTime(CTimeInfo(4.9F));
    ASSERT_TRUE(stage.mStage.pumpUntil([&strip] { return strip.mListener.count("finished") > 0; }));
    // Released but still alive, as the deferred delete has not been delivered yet.
    EXPECT_NE(helper, nullptr);
    // Deferred deletes are delivered here by name, since no running event loop does it for the
    // test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(helper, nullptr);
    // One more pass after the deletion, in which a callback left behind by the helper would run.
    stage.mStage.pump();
}

TEST(PlaybackControlsUIHelperTests, SliderAndKnobDriveThePlayerAndTheSheetCallsReachTheListener)
{
    SPlaybackStage stage;
    SReadyStrip ready(stage);
    STransportStrip& strip = ready.mStrip;
    // The width is fixed because the click's position below is worked out from it.
    strip.mSlider->resize(216, 14);
    QTest::mouseClick(strip.mSlider, Qt::LeftButton, Qt::NoModifier, QPoint(146, 7));
    // (146 - 83) / 126 of 5 s.
    EXPECT_EQ(sHead(strip), 2.5F);
    EXPECT_EQ(strip.mListener.mHeads.back(), 2.5F);

    // The helper is stored as its MediaAssetPlayerUIHandler base, the type through which the two
    // sheet calls are then made.
    SMediaAssetPlayerUIInfo info = {static_cast<MediaAssetPlayerUIHandler*>(strip.mHelper), nullptr, nullptr, 0.0};
    MediaAssetPlayerUIHandler::getHandler(info)->mediaAssetPlayerShowSheet();
    MediaAssetPlayerUIHandler::getHandler(info)->mediaAssetPlayerHideSheet();
    // The slider click has already left calls in the list, so just the last two are compared.
    std::vector<std::string> last(strip.mListener.mCalls.end() - 2, strip.mListener.mCalls.end());
    EXPECT_EQ(last, (std::vector<std::string>{"showSheet", "hideSheet"}));
}

// An arrow key works as a finger on the button: the press holds it down, repeats change nothing,
// and the real release lets go.
TEST(PlaybackControlsUIHelperTests, ArrowKeysHoldTheButtonsAndRepeatedReleasesEndNoShuttle)
{
    SPlaybackStage stage;
    SReadyStrip ready(stage);
    STransportStrip& strip = ready.mStrip;
    stage.mStage.mPassStep = 0.001;
    stage.mStage.mClock.stop();
    strip.key(Qt::Key_Right);
    EXPECT_TRUE(strip.mFwd->isDown());
    // X11's repeat: a release and a press, both repeats.
    strip.key(Qt::Key_Right, Qt::NoModifier, true, true);
    strip.key(Qt::Key_Right, Qt::NoModifier, true);
    EXPECT_TRUE(strip.mFwd->isDown());
    // Held for 1.2 s, between the 1.0 s and 1.7 s rows of the held button test, so the step is
    // still 0.2 s. Had the repeats restarted the press, the outcome would rest on the wrong
    // moment.
    stage.mStage.mClock.advance(1.2);
    Float32 before = sHead(strip);
    stage.mStage.mScope.runPass();
    EXPECT_NEAR(sHead(strip) - before, 0.2F, 1e-4);
    strip.key(Qt::Key_Right, Qt::NoModifier, false, true);
    EXPECT_FALSE(strip.mFwd->isDown());
    EXPECT_EQ(sTickStep(stage, strip), 0.0F);
    // Neither the presses nor the releases went on to the next handler.
    EXPECT_TRUE(strip.mKeys.mDowns.empty());
    EXPECT_TRUE(strip.mKeys.mUps.empty());
}
