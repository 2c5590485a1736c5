/*
 * Turns the state of one set of transport controls into commands for its media player, and the
 * player's events back into that state. Buttons, keys and other callers start through
 * performPlayAndUseSettings and stop through performPause or stop. The player answers through the
 * event bridge, and handleEvent then corrects the state, refreshes the widgets and tells the
 * listener. The keyboard and button shuttles share the direction, the tick schedule and one open
 * head move, so starting one first ends the other. awakeFromNib has to run after the outlets are
 * set and before events or clicks can do their work.
 */
#include "PlaybackControlsUIHelper.h"

#include "Assertions.h"
#include "CEvent.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetPlayer.h"
#include "CRunLoop.h"
#include "CString.h"
#include "QFImageButtons.h"
#include "SUniversalTime.h"

#include <QBoxLayout>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace {

// The event class sits in the upper 32 bits and the kind in the lower 32, the same layout that
// handleEvent takes apart with its shift by 32.
constexpr UInt64 kStartingClassAndKind = ((UInt64) CEvent::kClassCustom << 32) | PlaybackControlsUIHelper::kStartingKind;
// The parameter under which CEvent::sendToRegisteredHandlers gives the sender.
constexpr OSType kSenderParameter = 'SECN';
// In seconds. It is both the timers' period and the step by which armNextTick advances the
// schedule, so the two have to stay equal.
constexpr double kShuttleInterval = 0.001;
// A shuttle that fell further behind its schedule than this drops the ticks it missed.
constexpr double kShuttleMaximumLag = 0.01;
// A press of the rewind or fast-forward button shorter than this is a click.
constexpr double kClickSeconds = 1.0;
// A rewind click later than this into the item goes back to its start.
constexpr Float32 kRewindToStartSeconds = 2.0F;

using P = CMediaAssetPlayer;

// The states with a start command: 1 and 5 resume a pause, 3 starts afresh. Each becomes an even,
// running state.
bool sCanStart(UInt64 state)
{
    return (state == 1) || (state == 3) || (state == 5);
}

// The range 3 to 6 leaves out 0, where there is nothing to play, and the analysis states 1 and 2,
// so the transport widgets are disabled during analysis.
bool sIsReadyOrPlaying(UInt64 state)
{
    return (state >= 3) && (state <= 6);
}

// Returns a reference into the event, or to a shared zero time when the parameter is absent. The
// result must not be kept beyond the handling of the event.
const CTimeInfo& sTime(const CEvent& event, OSType name)
{
    static const CTimeInfo sZero;
    auto* time = static_cast<const CTimeInfo*>(event.getObjectParameter(name));
    return (time != nullptr) ? *time : sZero;
}

// A missing text reads as an empty one, which handleProgressEvent takes to mean that no analysis
// is running.
CString sText(const CEvent& event, OSType name)
{
    auto* text = static_cast<const CString*>(event.getObjectParameter(name));
    return (text != nullptr) ? *text : CString();
}

} // namespace

// The bridge holds its object weakly: this forwards to the controller for as long as the controller holds it.
struct PlaybackControlsUIHelper::SBridgeTarget : CEventHandlerBridge::CInterfaceObject {
    explicit SBridgeTarget(PlaybackControlsUIHelper& helper) : mHelper(helper) {}
    SError handleEvent(const CEvent* event) override { return mHelper.handleEvent(*event); }

    PlaybackControlsUIHelper& mHelper;
};

// The target comes before the bridge, in the order the header declares the members, because the
// bridge is built from it. Only the starting broadcast is registered here; the player gets the
// same bridge in awakeFromNib, so both kinds of event end in handleEvent.
PlaybackControlsUIHelper::PlaybackControlsUIHelper() :
        mBridgeTarget(std::make_shared<SBridgeTarget>(*this)),
        mEventHandlerBridge(std::make_unique<CEventHandlerBridge>(mBridgeTarget)),
        mMediaAssetPlayer(std::make_unique<CMediaAssetPlayer>())
{
    CEvent::registerHandler(kStartingClassAndKind, mEventHandlerBridge.get());
}

// The order matters. Handlers leave first so that no event reaches a half-destroyed controller.
// The timers carry a raw pointer to this object and drive the player, so they go before it, and
// the player goes before the bridge it was given.
PlaybackControlsUIHelper::~PlaybackControlsUIHelper()
{
    CEvent::unregisterHandlerFromAllEvents(mEventHandlerBridge.get());
    mKeyboardFwdRewTimer.reset();
    mButtonFwdRewTimer.reset();
    mMediaAssetPlayer.reset();
    mEventHandlerBridge.reset();
}

// The widgets belong to the parent, but the helper gets no QObject parent, so the caller has to
// drop it with release(). The slider is the one widget with a stretch factor, so it takes the
// spare width while the others keep their size hints.
PlaybackControlsUIHelper* PlaybackControlsUIHelper::buildControls(QWidget& parent, QBoxLayout& layout)
{
    auto named = [](auto* widget, const char* name) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    auto* rew = named(new QFRewButton(&parent), "rewButton");
    auto* playPause = named(new QFPlayPauseButton(&parent), "playPauseButton");
    auto* fwd = named(new QFFwdButton(&parent), "fwdButton");
    auto* loop = named(new QFLoopButton(&parent), "loopButton");
    auto* slider = named(new QFPlaybackSliderView(&parent), "playbackSliderView");
    auto* volume = named(new QFPlaybackVolumeView(&parent), "playbackVolumeView");
    for (QWidget* widget : std::initializer_list<QWidget*>{rew, playPause, fwd, loop}) {
        widget->setFixedSize(widget->sizeHint());
        layout.addWidget(widget);
    }
    slider->setMinimumWidth(240);
    layout.addWidget(slider, 1);
    volume->setFixedSize(volume->sizeHint());
    layout.addWidget(volume);

    auto* helper = new PlaybackControlsUIHelper();
    helper->setRewButton(rew);
    helper->setPlayPauseButton(playPause);
    helper->setFwdButton(fwd);
    helper->setLoopButton(loop);
    helper->setPlaybackSliderView(slider);
    helper->setPlaybackVolumeView(volume);
    return helper;
}

// Dropping the target cuts the bridge's weak link at once, so events that arrive before the
// deferred deletion find no controller. The destructor unregisters again, which also covers a
// controller that is deleted without release().
void PlaybackControlsUIHelper::release()
{
    CEvent::unregisterHandlerFromAllEvents(mEventHandlerBridge.get());
    mBridgeTarget.reset();
    deleteLater();
}

void PlaybackControlsUIHelper::awakeFromNib()
{
    // Any outlet can be missing, so the window is taken from the first one that is set. It stays
    // null when there are none.
    QWidget* window = nullptr;
    for (QWidget* outlet : std::initializer_list<QWidget*>{mFwdButton, mLoopButton, mPlayPauseButton,
                                                           mPlaybackSliderView, mPlaybackVolumeView, mRewButton,
                                                           mMovieView, mMovieSelectMovieAssetImageView})
        if ((outlet != nullptr) && (window == nullptr))
            window = outlet->window();
    // A fresh record was never shown: its sheet time is 0, so the first request shows the sheet.
    SMediaAssetPlayerUIInfo info = {static_cast<MediaAssetPlayerUIHandler*>(this), window,
                                    mMovieSelectMovieAssetImageView.data(), 0.0};
    mMediaAssetPlayer->setUIInfo(info, mEventHandlerBridge.get());

    // The buttons keep these procedures and can outlive the controller, so they capture a QPointer
    // that turns null on deletion. The connect calls below need no such guard, since Qt breaks
    // them when the receiver is destroyed.
    QPointer<PlaybackControlsUIHelper> self(this);
    auto scrub = [self](bool doFwd, bool doStart) {
        return [self, doFwd, doStart] {
            if (self != nullptr)
                self->performButtonFwdRewAndDoFwd(doFwd, doStart);
        };
    };
    if (mRewButton != nullptr) {
        mRewButton->setMouseDownProc(scrub(false, true));
        mRewButton->setMouseUpProc(scrub(false, false));
    }
    if (mFwdButton != nullptr) {
        mFwdButton->setMouseDownProc(scrub(true, true));
        mFwdButton->setMouseUpProc(scrub(true, false));
    }
    if (mLoopButton != nullptr)
        connect(mLoopButton, &QAbstractButton::clicked, this, &PlaybackControlsUIHelper::loopButtonAction);
    if (mPlayPauseButton != nullptr)
        connect(mPlayPauseButton, &QAbstractButton::clicked, this, &PlaybackControlsUIHelper::playPauseButtonAction);
    if (mPlaybackSliderView != nullptr)
        mPlaybackSliderView->setListener(this);
    if (mPlaybackVolumeView != nullptr)
        mPlaybackVolumeView->setListener(this);
    updateUI();
}

// The outlet setters only store. The wiring happens in awakeFromNib, so a widget set after that
// call gets no actions or listener. The outlets are QPointers and turn null when their widget is
// destroyed, hence the null checks wherever they are used.
void PlaybackControlsUIHelper::setFwdButton(QFFwdButton* button)
{
    mFwdButton = button;
}

void PlaybackControlsUIHelper::setLoopButton(QFLoopButton* button)
{
    mLoopButton = button;
}

void PlaybackControlsUIHelper::setPlayPauseButton(QFPlayPauseButton* button)
{
    mPlayPauseButton = button;
}

void PlaybackControlsUIHelper::setPlaybackSliderView(QFPlaybackSliderView* view)
{
    mPlaybackSliderView = view;
}

void PlaybackControlsUIHelper::setPlaybackVolumeView(QFPlaybackVolumeView* view)
{
    mPlaybackVolumeView = view;
}

void PlaybackControlsUIHelper::setRewButton(QFRewButton* button)
{
    mRewButton = button;
}

void PlaybackControlsUIHelper::setMovieSelectMovieAssetImageView(QWidget* view)
{
    mMovieSelectMovieAssetImageView = view;
}

void PlaybackControlsUIHelper::setMovieView(QWidget* view)
{
    mMovieView = view;
}

// The shuttles end first, so that their open head move is finished on the old assets and no tick
// runs against the new ones. An empty list gives state 0, which disables the transport; otherwise
// the state is 3, whatever it was before.
void PlaybackControlsUIHelper::setMediaAssets(const CMediaAssetArray& assets)
{
    resetKeyboardFwdRew();
    resetButtonFwdRew();
    mMediaAssetPlayer->setMediaAssets(assets);
    mState = assets.isEmpty() ? 0 : 3;
    updateUI();
}

void PlaybackControlsUIHelper::setEditMediaFile(CEditMediaFile* file, CQuickTimeMovie* movie,
                                                CAudioDisplaySettings* displaySettingsOrNil,
                                                CMediaFileMetadata* metadataOrNil)
{
    AssertNotNil(file);
    resetKeyboardFwdRew();
    resetButtonFwdRew();
    mMediaAssetPlayer->setEditMediaFile(file, movie, displaySettingsOrNil, metadataOrNil);
    mState = 3;
    updateUI();
}

// From state 1 the interrupted analysis resumes with its settings. From 3 or 5 playback is plain
// unless mUseSettingsOverride is set, and in the other states nothing happens.
void PlaybackControlsUIHelper::play()
{
    performPlayAndUseSettings(mState == 1);
}

void PlaybackControlsUIHelper::pause()
{
    performPause();
}

// Returns to state 3 without telling the listener. A caller that wants
// playbackControlsUIHelperFinished sends it itself, as the Escape key does.
void PlaybackControlsUIHelper::stop()
{
    resetKeyboardFwdRew();
    resetButtonFwdRew();
    mMediaAssetPlayer->stopPlaying();
    mState = 3;
    updateUI();
}

// Needs both the switch and something to play. It is also true during analysis, when updateUI
// still keeps the transport widgets disabled.
bool PlaybackControlsUIHelper::isEnabled() const
{
    return mIsEnabled && (mState != 0);
}

void PlaybackControlsUIHelper::setEnabled(bool isEnabled)
{
    mIsEnabled = isEnabled;
    updateUI();
}

// State 1 counts as active although it is paused, because its analysis is still pending. States 3
// and 5 do not count, so another set of controls that starts leaves them alone.
bool PlaybackControlsUIHelper::isActive() const
{
    return (mState == 1) || (mState == 2) || (mState == 4) || (mState == 6);
}

// Opens and closes its own head move, unlike setPlaybackRange, whose move is opened by
// playbackRangeWillChange and closed by playbackRangeDidFinishChanging. The slider is set
// directly, so it shows the time without waiting for a progress event.
void PlaybackControlsUIHelper::setCurrentTime(const CTimeInfo& time)
{
    mMediaAssetPlayer->startPlaybackHeadMove();
    mMediaAssetPlayer->setPlaybackHead(time, false);
    mMediaAssetPlayer->finishPlaybackHeadMove();
    showTime(time);
}

CTimeInfo PlaybackControlsUIHelper::getCurrentTime() const
{
    return mMediaAssetPlayer->getPlaybackHead();
}

void PlaybackControlsUIHelper::setTimeInfoFlags(UInt32 flags)
{
    if (mPlaybackSliderView != nullptr)
        mPlaybackSliderView->setTimeInfoFlags(flags);
}

void PlaybackControlsUIHelper::playbackRangeWillChange()
{
    mMediaAssetPlayer->startPlaybackHeadMove();
}

void PlaybackControlsUIHelper::setPlaybackRange(const CTimeInfo& start, const CTimeInfo& duration, bool playPreview)
{
    mMediaAssetPlayer->setPlaybackRange(start, duration, playPreview);
    // A range without length is a single point, so the head is placed on it as well. With a start
    // of 4 s and a duration of 0 the head goes to 4 s.
    if (duration.getSecondCount() == 0.0F)
        mMediaAssetPlayer->setPlaybackHead(start, playPreview);
    showTime(start);
}

void PlaybackControlsUIHelper::playbackRangeDidFinishChanging()
{
    mMediaAssetPlayer->finishPlaybackHeadMove();
}

// Only a start from state 3 hands settings to the player, so a resume from 5 would go on with the
// earlier ones. Stopping brings the state back to 3, and the next start with settings passes them
// on again.
void PlaybackControlsUIHelper::informMediaAssetProcessSettingsChanged()
{
    if ((mState == 5) || (mState == 6))
        stop();
}

void PlaybackControlsUIHelper::informDynamicSettingsChanged()
{
    mMediaAssetPlayer->applyGain();
}

// Derives the widgets from mState and mIsEnabled, so it has to follow a change to either. The loop
// button and the volume view are left as they are, and they stay usable in any state.
void PlaybackControlsUIHelper::updateUI()
{
    if (mPlayPauseButton != nullptr) {
        bool isPlaying = (mState == 4) || (mState == 6);
        mPlayPauseButton->setEnabled(sIsReadyOrPlaying(mState) && mIsEnabled);
        mPlayPauseButton->setPlayState(isPlaying ? QFPlayPauseButton::kPause : QFPlayPauseButton::kPlay);
    }
    bool isEnabled = sIsReadyOrPlaying(mState) && mIsEnabled;
    for (QWidget* control : std::initializer_list<QWidget*>{mRewButton, mFwdButton, mPlaybackSliderView})
        if (control != nullptr)
            control->setEnabled(isEnabled);
    if (mPlaybackSliderView == nullptr)
        return;
    // While the transport is disabled the slider keeps the times it last showed, as the player is
    // not asked for them.
    if (isEnabled) {
        mPlaybackSliderView->setCurrentTime(mMediaAssetPlayer->getPlaybackHead());
        mPlaybackSliderView->setTotalTime(mMediaAssetPlayer->getCurrentItemDuration());
    }
    mPlaybackSliderView->update();
}

void PlaybackControlsUIHelper::loopButtonAction()
{
    handleLoopAction();
}

// Holding Alt plays with the process settings. In any state other than 3 and 5 the click means
// pause, and performPause ignores the states that are not running.
void PlaybackControlsUIHelper::playPauseButtonAction()
{
    if ((mState == 3) || (mState == 5))
        performPlayAndUseSettings(QGuiApplication::keyboardModifiers() & Qt::AltModifier);
    else
        performPause();
}

// Starts or resumes from state 1, 3 or 5 and is ignored otherwise. The shuttles end before the
// start, so the player does not begin inside an open head move.
void PlaybackControlsUIHelper::performPlayAndUseSettings(bool useSettings)
{
    if (!sCanStart(mState))
        return;
    resetKeyboardFwdRew();
    resetButtonFwdRew();
    // Every other active set of controls pauses before this one starts.
    CEvent(kStartingKind).sendToRegisteredHandlers(this);
    UInt64 state = 4;
    if (useSettings || mUseSettingsOverride) {
        // States 1 and 5 resume a run that already has its settings, so they are handed over only
        // from 3.
        if (mState == 3)
            mMediaAssetPlayer->setProcessSettings(mMediaAssetProcessSettings);
        // An analysis that was paused resumes as analysis, 2. Other starts with settings begin at
        // 6, and if the player then reports a phase text, handleProgressEvent moves the state to 2
        // and back to 6 once the text is empty.
        state = (mState == 1) ? 2 : 6;
    } else {
        mMediaAssetPlayer->setProcessSettings(nullptr);
    }
    // The new state is in place before the listener and the player are called, so a callback or an
    // event raised during the start already sees the controls as running.
    mState = state;
    updateUI();
    if (mListener != nullptr)
        mListener->playbackControlsUIHelperWillStart(*this);
    mMediaAssetPlayer->start();
    if (mListener != nullptr)
        mListener->playbackControlsUIHelperDidStartOrResume(*this);
}

// The shuttles end even when nothing is running, so a pause command also stops a scrub made in
// state 3 or 5.
void PlaybackControlsUIHelper::performPause()
{
    resetKeyboardFwdRew();
    resetButtonFwdRew();
    if ((mState != 2) && (mState != 4) && (mState != 6))
        return;
    // Each running state is one above its paused one: 2 becomes 1, 4 becomes 3 and 6 becomes 5.
    // Renumbering the states would break this step.
    mState -= 1;
    updateUI();
    mMediaAssetPlayer->pause();
    if (mListener != nullptr)
        mListener->playbackControlsUIHelperPaused(*this);
}

// Cycles off, all, one and back to off, or just off and all when mAllowLoopOne is false. The
// default branch takes kOne back to off. The button holds the current mode, so without a button
// the command does nothing, even from the keyboard.
void PlaybackControlsUIHelper::handleLoopAction()
{
    if (mLoopButton == nullptr)
        return;
    QFLoopButton::LoopState state = QFLoopButton::kOff;
    switch (mLoopButton->getLoopState()) {
        case QFLoopButton::kOff:
            state = QFLoopButton::kAll;
            break;
        case QFLoopButton::kAll:
            state = mAllowLoopOne ? QFLoopButton::kOne : QFLoopButton::kOff;
            break;
        default:
            break;
    }
    mLoopButton->setLoopState(state);
    // The button's enum value is passed as the player's mode number, so the two numberings have to
    // agree.
    mMediaAssetPlayer->setLoopMode((UInt32) state);
}

// A press in the running direction speeds up from 2 to 5 to 10 and stays there; a press the other
// way slows down by one step, and from 2 it stops. For example, L, L, L, J, J, J gives 2, 5, 10,
// 5, 2 and then idle. The direction never flips while the shuttle runs: the next J after that
// starts rewinding at 2.
void PlaybackControlsUIHelper::performKeyboardFwdRewAndDoFwd(bool doFwd)
{
    resetButtonFwdRew();
    // A multiplier of 1 marks the idle shuttle. stopTimer restores it, so this branch creates a
    // timer only when none is running.
    if (mMultiplier == 1) {
        mMultiplier = 2;
        mDoingFwd = doFwd;
        mMediaAssetPlayer->startPlaybackHeadMove();
        mNextTickTime = Host::CRunLoop::getCurrentTime() + kShuttleInterval;
        mKeyboardFwdRewTimer = std::make_unique<Host::CRunLoopTimer>(
                Host::CRunLoop::getMain(), kShuttleInterval, kShuttleInterval, &keyboardFwdRewTimerProc, this);
    } else if (doFwd == mDoingFwd) {
        mMultiplier = (mMultiplier == 2) ? 5 : 10;
    } else if (mMultiplier == 10) {
        mMultiplier = 5;
    } else if (mMultiplier == 5) {
        mMultiplier = 2;
    } else {
        resetKeyboardFwdRew();
    }
}

// Does nothing without a timer. Otherwise the unconditional resets made by many methods would
// finish a head move that the slider or a range change had opened.
void PlaybackControlsUIHelper::stopTimer(TimerPointer& timer)
{
    if (timer == nullptr)
        return;
    mMultiplier = 1;
    mMediaAssetPlayer->finishPlaybackHeadMove();
    timer.reset();
}

void PlaybackControlsUIHelper::resetKeyboardFwdRew()
{
    stopTimer(mKeyboardFwdRewTimer);
}

void PlaybackControlsUIHelper::resetButtonFwdRew()
{
    stopTimer(mButtonFwdRewTimer);
}

// Handles both ends of a press: doStart is true when the button or arrow key goes down and false
// when it comes up. The head move opened by the first call is closed by the second.
void PlaybackControlsUIHelper::performButtonFwdRewAndDoFwd(bool doFwd, bool doStart)
{
    resetKeyboardFwdRew();
    // The length of the hold is measured on this clock at the press, in the timer and at the
    // release. The ticks are scheduled on the run loop's clock, so the two values must not be
    // mixed.
    Float64 now = SUniversalTime::getCurrent();
    if (doStart) {
        mStartTime = now;
        mDoingFwd = doFwd;
        mMediaAssetPlayer->startPlaybackHeadMove();
        mNextTickTime = Host::CRunLoop::getCurrentTime() + kShuttleInterval;
        mButtonFwdRewTimer = std::make_unique<Host::CRunLoopTimer>(Host::CRunLoop::getMain(), kShuttleInterval,
                                                                   kShuttleInterval, &buttonFwdRewTimerProc, this);
        return;
    }
    // A press at 100.0 and a release at 100.4 is a click, which forward turns into the next item.
    // Rewind goes to the previous item if the head is before 2 s and otherwise to the start of
    // this one, so two quick clicks normally reach the previous item. A release at 101.2 ends a
    // scrub whose ticks have already moved the head, so nothing more is done.
    if (now - mStartTime < kClickSeconds) {
        if (doFwd) {
            if (sIsReadyOrPlaying(mState)) {
                mMediaAssetPlayer->playNextItem();
                updateUI();
            }
        } else if (mMediaAssetPlayer->getPlaybackHead().getSecondCount() < kRewindToStartSeconds) {
            if (sIsReadyOrPlaying(mState)) {
                mMediaAssetPlayer->playPreviousItem();
                updateUI();
            }
        } else {
            mMediaAssetPlayer->setPlaybackHead(CTimeInfo(0.0F), true);
        }
    }
    mMediaAssetPlayer->finishPlaybackHeadMove();
    mButtonFwdRewTimer.reset();
}

// Moves the head by a tenth of a second per unit of the multiplier on each tick: 0.2 s at 2, 0.5 s
// at 5 and 1 s at 10.
void PlaybackControlsUIHelper::performFwdRewWithMultiplier(UInt64 multiplier)
{
    auto step = (Float32) ((double) multiplier * 0.1);
    CTimeInfo head = mMediaAssetPlayer->getPlaybackHead();
    Float32 seconds = head.getSecondCount();
    if (mDoingFwd) {
        Float32 duration = mMediaAssetPlayer->getCurrentItemDuration().getSecondCount();
        // At the end there is nothing left to move, and the timer goes on ticking without effect
        // until the shuttle is stopped. The negated comparison also returns when either value is
        // not a number.
        if (!(seconds < duration))
            return;
        // The last step is cut at the end: with the head at 9.8 s of 10 s and a step of 0.5 s the
        // result is 10 s. Rewinding is cut at 0 in the same way.
        seconds = std::min(seconds + step, duration);
    } else {
        if (!(seconds > 0.0F))
            return;
        seconds = std::max(seconds - step, 0.0F);
    }
    CTimeInfo time(seconds);
    mMediaAssetPlayer->setPlaybackHead(time, true);
    showTime(time);
}

void PlaybackControlsUIHelper::armNextTick(Host::CRunLoopTimer& timer)
{
    // The ticks keep their 1 ms schedule, whatever a pass took, as long as the loop keeps up.
    double now = Host::CRunLoop::getCurrentTime();
    // The next tick follows the previous planned one, not the current time. If 5.000 was planned
    // and it is now 5.004, the next is 5.001, so the missed ticks are made up. If it is already
    // 5.050, the next is 5.040, and the older ones are dropped instead of running in a long burst.
    mNextTickTime = std::max(mNextTickTime + kShuttleInterval, now - kShuttleMaximumLag);
    timer.setNextFireTime(mNextTickTime);
}

void PlaybackControlsUIHelper::keyboardFwdRewTimerProc(Host::CRunLoopTimer& timer, void* userData)
{
    auto& helper = *static_cast<PlaybackControlsUIHelper*>(userData);
    // The next tick is set before the head moves, so the time that this move takes does not enter
    // the lag measured here.
    helper.armNextTick(timer);
    helper.performFwdRewWithMultiplier(helper.mMultiplier);
}

void PlaybackControlsUIHelper::buttonFwdRewTimerProc(Host::CRunLoopTimer& timer, void* userData)
{
    auto& helper = *static_cast<PlaybackControlsUIHelper*>(userData);
    helper.armNextTick(timer);
    double elapsed = SUniversalTime::getCurrent() - helper.mStartTime;
    // Ticks in the first second leave the head alone, so a click is judged by where the head was
    // and not by a scrub. The release uses the same constant, which keeps clicks and scrubs apart.
    if (elapsed < kClickSeconds)
        return;
    // The speed starts at 2 after one second and grows by 1 about every 0.667 s. A hold of 2.5 s
    // gives 1.5 / 0.667 + 2.0 = 4.2, so 4. The limit of 10 is reached after about 6.3 s.
    auto multiplier = (UInt64) std::floor((elapsed - kClickSeconds) / 0.667 + 2.0);
    helper.performFwdRewWithMultiplier(std::min<UInt64>(multiplier, 10));
}

void PlaybackControlsUIHelper::showTime(const CTimeInfo& time)
{
    if (mPlaybackSliderView != nullptr)
        mPlaybackSliderView->setCurrentTime(time);
}

// A missing button counts as disabled, so a true result also tells keyDown and keyUp that the
// pointer can be used.
bool PlaybackControlsUIHelper::isFwdEnabled() const
{
    return (mFwdButton != nullptr) && mFwdButton->isEnabled();
}

bool PlaybackControlsUIHelper::isRewEnabled() const
{
    return (mRewButton != nullptr) && mRewButton->isEnabled();
}

// The first match wins, so Command-L has to be tested before the plain L. A key that belongs to
// the controls is consumed even if the state makes it do nothing; only other keys go on to the
// base class.
void PlaybackControlsUIHelper::keyDown(const SKeyEvent& event)
{
    const std::string& characters = event.mCharactersIgnoringModifiers;
    // An arrow or other key may bring no characters, so the first one is read only if the text is
    // not empty.
    char key = characters.empty() ? '\0' : characters[0];
    bool isOption = event.mModifierFlags & KeyMap::kOptionKeyMask;
    bool canStart = (mState == 3) || (mState == 5);
    bool isPlaying = (mState == 4) || (mState == 6);
    if ((event.mKeyCode == KeyMap::kSpaceKeyCode) || (key == ' ')) {
        if (canStart)
            performPlayAndUseSettings(isOption);
        else
            performPause();
    } else if (key == 'k') {
        if (canStart)
            performPlayAndUseSettings(false);
        else
            performPause();
    } else if (key == 'j') {
        // Key repeats are skipped here and for L, because each accepted press changes the
        // shuttle's speed and a held key would run it straight up to 10.
        if (!event.mIsRepeat && isRewEnabled())
            performKeyboardFwdRewAndDoFwd(false);
    } else if ((key == 'l') && (event.mModifierFlags & KeyMap::kCommandKeyMask)) {
        handleLoopAction();
    } else if (key == 'l') {
        if (!event.mIsRepeat && isFwdEnabled())
            performKeyboardFwdRewAndDoFwd(true);
    } else if ((event.mKeyCode == KeyMap::kUpArrowKeyCode) || (event.mKeyCode == KeyMap::kDownArrowKeyCode)) {
        if (isPlaying) {
            resetKeyboardFwdRew();
            resetButtonFwdRew();
            if (event.mKeyCode == KeyMap::kUpArrowKeyCode)
                mMediaAssetPlayer->playPreviousItem();
            else
                mMediaAssetPlayer->playNextItem();
            updateUI();
        }
    } else if ((event.mKeyCode == KeyMap::kLeftArrowKeyCode) || (event.mKeyCode == KeyMap::kRightArrowKeyCode)) {
        bool doFwd = event.mKeyCode == KeyMap::kRightArrowKeyCode;
        QFImageButton* button = doFwd ? static_cast<QFImageButton*>(mFwdButton) : mRewButton.data();
        // The check for a running timer keeps a repeated press from setting mStartTime anew, which
        // would hold the shuttle in its first, motionless second.
        if (mEnableLeftRightArrowKeys && (doFwd ? isFwdEnabled() : isRewEnabled()) && (mButtonFwdRewTimer == nullptr)) {
            performButtonFwdRewAndDoFwd(doFwd, true);
            button->setDown(true);
        }
    } else if (event.mKeyCode == KeyMap::kEscapeKeyCode) {
        if ((mState >= 1) && (mState <= 6)) {
            stop();
            if (mListener != nullptr)
                mListener->playbackControlsUIHelperFinished(*this);
        }
    } else {
        KeyboardInputHandler::keyDown(event);
    }
}

void PlaybackControlsUIHelper::keyUp(const SKeyEvent& event)
{
    bool isLeft = event.mKeyCode == KeyMap::kLeftArrowKeyCode;
    if (!isLeft && (event.mKeyCode != KeyMap::kRightArrowKeyCode)) {
        KeyboardInputHandler::keyUp(event);
        return;
    }
    // X11 sends a release before each repeated press: those end no shuttle.
    if (event.mIsRepeat)
        return;
    QFImageButton* button = isLeft ? static_cast<QFImageButton*>(mRewButton) : mFwdButton.data();
    // Without a running shuttle the release is ignored. It would otherwise be measured against an
    // old start time and could count as a click.
    if (mEnableLeftRightArrowKeys && (isLeft ? isRewEnabled() : isFwdEnabled()) && (mButtonFwdRewTimer != nullptr)) {
        performButtonFwdRewAndDoFwd(!isLeft, false);
        button->setDown(false);
    }
}

// Receives the broadcast of other controls and the events of its own player. Known kinds return
// kNoError even without a listener; another class or an unknown kind is reported as not handled.
SError PlaybackControlsUIHelper::handleEvent(const CEvent& event)
{
    if ((event.getClassAndKind() >> 32) != CEvent::kClassCustom)
        return CEvent::kNotHandledError;
    switch (event.getKind()) {
        case kStartingKind:
            // The broadcast also reaches the controls that sent it, so the sender is compared with
            // this object to keep a start from pausing itself.
            if (event.hasParameter(kSenderParameter) && (event.getObjectParameter(kSenderParameter) != this) &&
                isActive())
                pause();
            return kNoError;
        case P::kProgressKind:
            handleProgressEvent(event);
            return kNoError;
        case P::kStoppedKind:
            handleStoppedEvent();
            return kNoError;
        case 'Ply3':
            if (mListener != nullptr)
                mListener->playbackControlsUIHelperHideSheet(*this);
            return kNoError;
        case 'Ply4':
            if (mListener != nullptr)
                mListener->playbackControlsUIHelperShowSheet(*this);
            return kNoError;
        case P::kAssetChangedKind:
            if (mListener != nullptr)
                mListener->playbackControlsUIHelperPlaybackMediaAssetChangedTo(
                        *this, static_cast<CMediaAsset*>(event.getObjectParameter(P::kAssetParameter)));
            return kNoError;
        default:
            return CEvent::kNotHandledError;
    }
}

void PlaybackControlsUIHelper::handleProgressEvent(const CEvent& event)
{
    CString phase = sText(event, P::kStatusParameter);
    bool tellsProgress = true;
    // A phase text means that the player is analysing. The first event without one ends that phase
    // and turns 2 into 6, which enables the transport again.
    if (!phase.isEmpty()) {
        mState = 2;
    } else {
        if (mState == 2)
            mState = 6;
        // A progress event that arrives after a pause or stop no longer reports progress, but the
        // listener still gets the position of the head below.
        tellsProgress = (mState == 4) || (mState == 6);
    }
    updateUI();
    if (mListener == nullptr)
        return;
    if (tellsProgress) {
        // Both start at zero, so the listener gets 0 for a number that the event does not fill in.
        UInt32 index = 0;
        UInt32 count = 0;
        event.getParameter(P::kItemNumberParameter, 'magn', sizeof(index), &index);
        event.getParameter(P::kItemCountParameter, 'magn', sizeof(count), &count);
        mListener->playbackControlsUIHelperContinuingWithPhaseString(
                *this, phase, index, count, sText(event, P::kItemNameParameter), sTime(event, P::kPlayHeadParameter),
                sTime(event, P::kItemLengthParameter), sTime(event, P::kAnalysedParameter),
                sTime(event, P::kTotalToAnalyseParameter));
    }
    mListener->playbackControlsUIHelperPlayheadChangedToTime(*this, sTime(event, P::kPlayHeadParameter));
}

void PlaybackControlsUIHelper::handleStoppedEvent()
{
    resetKeyboardFwdRew();
    resetButtonFwdRew();
    // The state is already 3 when the listener is told, so it can start the next playback from its
    // callback. updateUI comes last and shows whatever state the listener left.
    mState = 3;
    if (mListener != nullptr) {
        mListener->playbackControlsUIHelperPlayheadChangedToTime(*this, mMediaAssetPlayer->getPlaybackHead());
        mListener->playbackControlsUIHelperFinished(*this);
    }
    updateUI();
}

// The player's handler interface and the events 'Ply3' and 'Ply4' lead to the same two listener
// calls.
void PlaybackControlsUIHelper::mediaAssetPlayerShowSheet()
{
    if (mListener != nullptr)
        mListener->playbackControlsUIHelperShowSheet(*this);
}

void PlaybackControlsUIHelper::mediaAssetPlayerHideSheet()
{
    if (mListener != nullptr)
        mListener->playbackControlsUIHelperHideSheet(*this);
}

void PlaybackControlsUIHelper::playbackSliderViewPlayheadWillChange(QFPlaybackSliderView&)
{
    mMediaAssetPlayer->startPlaybackHeadMove();
}

// Runs for each step of a drag, between the two calls that open and close the head move. The
// slider is the source of the time, so it is not set again; the listener is told directly.
void PlaybackControlsUIHelper::playbackSliderView(QFPlaybackSliderView&, const CTimeInfo& changePlaybackTimeTo)
{
    mMediaAssetPlayer->setPlaybackHead(changePlaybackTimeTo, true);
    if (mListener != nullptr)
        mListener->playbackControlsUIHelperPlayheadChangedToTime(*this, changePlaybackTimeTo);
}

void PlaybackControlsUIHelper::playbackSliderViewPlayheadDidChange(QFPlaybackSliderView&)
{
    mMediaAssetPlayer->finishPlaybackHeadMove();
}

void PlaybackControlsUIHelper::playbackVolumeView(QFPlaybackVolumeView&, Float32 gainChangedTo)
{
    mMediaAssetPlayer->setGain(gainChangedTo);
}
