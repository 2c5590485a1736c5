// The controller behind every transport strip: a play/pause button, a loop button, rewind and fast-forward, the
// playback slider and the volume knob. It owns one asset player and drives it over a list of assets or over the
// editor's file, keeps the playback state (below), turns buttons, slider, knob and keys into player commands, and
// reports everything to its listener. Starting one set of controls pauses every other active one, through a
// synchronous 'PCHS' broadcast. Holding rewind or fast-forward (buttons or arrow keys) and the J, K, L keys
// scrub through 1 ms timers on the main loop.
//
// States: 0 nothing to play, 1 paused while analysing before playing with settings, 2 analysing, 3 ready, 4
// playing plain, 5 paused during playback with settings, 6 playing with settings. Active in 1, 2, 4 and 6.
//
// A controller is dropped with release(): it leaves the broadcast at once and goes after the current call. Main
// thread only.

#pragma once

#include "CEventHandlerBridge.h"
#include "CTimeInfo.h"
#include "KeyboardInputHandler.h"
#include "MediaAssetPlayerUI.h"
#include "QFPlaybackSliderView.h"
#include "QFPlaybackVolumeView.h"

#include <QObject>
#include <QPointer>

#include <memory>

class CAudioDisplaySettings;
class CEditMediaFile;
class CMediaAsset;
class CMediaAssetArray;
class CMediaAssetPlayer;
class CMediaAssetProcessSettings;
class CMediaFileMetadata;
class CQuickTimeMovie;
class PlaybackControlsUIHelper;
class QFFwdButton;
class QFLoopButton;
class QFPlayPauseButton;
class QFRewButton;
class QBoxLayout;
class QWidget;

namespace Host {
class CRunLoopTimer;
}

class PlaybackControlsUIHelperListener {
public:
    virtual ~PlaybackControlsUIHelperListener() = default;

    virtual void playbackControlsUIHelperWillStart(PlaybackControlsUIHelper& helper) = 0;
    virtual void playbackControlsUIHelperDidStartOrResume(PlaybackControlsUIHelper& helper) = 0;
    virtual void playbackControlsUIHelperPaused(PlaybackControlsUIHelper& helper) = 0;
    virtual void playbackControlsUIHelperFinished(PlaybackControlsUIHelper& helper) = 0;
    virtual void playbackControlsUIHelperContinuingWithPhaseString(
            PlaybackControlsUIHelper& helper, const CString& phaseString, UInt32 currentAssetIndex,
            UInt32 totalAssetsCount, const CString& currentAssetName, const CTimeInfo& currentAssetTime,
            const CTimeInfo& totalAssetTime, const CTimeInfo& currentOverallTime, const CTimeInfo& totalOverallTime) = 0;
    virtual void playbackControlsUIHelperPlayheadChangedToTime(PlaybackControlsUIHelper& helper,
                                                               const CTimeInfo& time) = 0;
    virtual void playbackControlsUIHelperShowSheet(PlaybackControlsUIHelper& helper) = 0;
    virtual void playbackControlsUIHelperHideSheet(PlaybackControlsUIHelper& helper) = 0;
    // Null when the player rests on no asset.
    virtual void playbackControlsUIHelperPlaybackMediaAssetChangedTo(PlaybackControlsUIHelper& helper,
                                                                     CMediaAsset* asset) = 0;
};

class PlaybackControlsUIHelper : public QObject,
                                 public KeyboardInputHandler,
                                 public MediaAssetPlayerUIHandler,
                                 public QFPlaybackSliderViewListener,
                                 public QFPlaybackVolumeViewListener {
public:
    // The broadcast that a set of controls starts; its sender is the controls that start.
    static constexpr OSType kStartingKind = 'PCHS';

    PlaybackControlsUIHelper();
    ~PlaybackControlsUIHelper() override;

    // A window's transport: the six controls made in the parent and added to the layout in their order, each named
    // for scripts, and a helper over them; the caller sets the listener and options, then awakeFromNib.
    static PlaybackControlsUIHelper* buildControls(QWidget& parent, QBoxLayout& layout);

    // Leaves the broadcast now and deletes the controller after the current call.
    void release();

    // After the outlets are set: the player's interface record, the buttons' actions and procedures, the
    // listeners, and the first refresh.
    void awakeFromNib();

    void setMediaAssets(const CMediaAssetArray& assets);
    // The file must be given (a null one is the fatal path).
    void setEditMediaFile(CEditMediaFile* file, CQuickTimeMovie* movie, CAudioDisplaySettings* displaySettingsOrNil,
                          CMediaFileMetadata* metadataOrNil);
    void play();
    void pause();
    void stop();
    bool isEnabled() const;
    void setEnabled(bool isEnabled);
    bool isActive() const;
    UInt64 getState() const { return mState; }
    void setCurrentTime(const CTimeInfo& time);
    CTimeInfo getCurrentTime() const;
    void setTimeInfoFlags(UInt32 flags);
    void playbackRangeWillChange();
    void setPlaybackRange(const CTimeInfo& start, const CTimeInfo& duration, bool playPreview);
    void playbackRangeDidFinishChanging();
    void informMediaAssetProcessSettingsChanged();
    void informDynamicSettingsChanged();
    void updateUI();

    bool getAllowLoopOne() const { return mAllowLoopOne; }
    void setAllowLoopOne(bool allow) { mAllowLoopOne = allow; }
    bool getEnableLeftRightArrowKeys() const { return mEnableLeftRightArrowKeys; }
    void setEnableLeftRightArrowKeys(bool enable) { mEnableLeftRightArrowKeys = enable; }
    bool getUseSettingsOverride() const { return mUseSettingsOverride; }
    void setUseSettingsOverride(bool use) { mUseSettingsOverride = use; }
    CMediaAssetProcessSettings* getMediaAssetProcessSettings() const { return mMediaAssetProcessSettings; }
    void setMediaAssetProcessSettings(CMediaAssetProcessSettings* settings) { mMediaAssetProcessSettings = settings; }
    PlaybackControlsUIHelperListener* getListener() const { return mListener; }
    void setListener(PlaybackControlsUIHelperListener* listener) { mListener = listener; }
    CMediaAssetPlayer& getMediaAssetPlayer() { return *mMediaAssetPlayer; }
    // The keyboard shuttle's speed: 1 idle, then 2, 5 or 10.
    UInt64 getMultiplier() const { return mMultiplier; }

    // The outlets, not owned; the placeholder shows a movie's picture where it would play.
    void setFwdButton(QFFwdButton* button);
    void setLoopButton(QFLoopButton* button);
    void setPlayPauseButton(QFPlayPauseButton* button);
    void setPlaybackSliderView(QFPlaybackSliderView* view);
    void setPlaybackVolumeView(QFPlaybackVolumeView* view);
    void setRewButton(QFRewButton* button);
    void setMovieSelectMovieAssetImageView(QWidget* view);
    void setMovieView(QWidget* view);

    // Actions.
    void loopButtonAction();
    void playPauseButtonAction();

    void keyDown(const SKeyEvent& event) override;
    void keyUp(const SKeyEvent& event) override;
    SError handleEvent(const CEvent& event);

    void mediaAssetPlayerShowSheet() override;
    void mediaAssetPlayerHideSheet() override;
    void playbackSliderViewPlayheadWillChange(QFPlaybackSliderView& view) override;
    void playbackSliderView(QFPlaybackSliderView& view, const CTimeInfo& changePlaybackTimeTo) override;
    void playbackSliderViewPlayheadDidChange(QFPlaybackSliderView& view) override;
    void playbackVolumeView(QFPlaybackVolumeView& view, Float32 gainChangedTo) override;

private:
    struct SBridgeTarget;
    using TimerPointer = std::unique_ptr<Host::CRunLoopTimer>;

    void performPlayAndUseSettings(bool useSettings);
    void performPause();
    void handleLoopAction();
    void performKeyboardFwdRewAndDoFwd(bool doFwd);
    void resetKeyboardFwdRew();
    void performButtonFwdRewAndDoFwd(bool doFwd, bool doStart);
    void resetButtonFwdRew();
    void performFwdRewWithMultiplier(UInt64 multiplier);
    void stopTimer(TimerPointer& timer);
    void handleProgressEvent(const CEvent& event);
    void handleStoppedEvent();
    bool isFwdEnabled() const;
    bool isRewEnabled() const;
    void showTime(const CTimeInfo& time);
    void armNextTick(Host::CRunLoopTimer& timer);
    static void keyboardFwdRewTimerProc(Host::CRunLoopTimer& timer, void* userData);
    static void buttonFwdRewTimerProc(Host::CRunLoopTimer& timer, void* userData);

    bool mAllowLoopOne = true;
    bool mDoingFwd = false;
    bool mEnableLeftRightArrowKeys = true;
    bool mIsEnabled = false;
    bool mUseSettingsOverride = false;
    std::shared_ptr<SBridgeTarget> mBridgeTarget;
    std::unique_ptr<CEventHandlerBridge> mEventHandlerBridge;
    std::unique_ptr<CMediaAssetPlayer> mMediaAssetPlayer;
    CMediaAssetProcessSettings* mMediaAssetProcessSettings = nullptr;
    Float64 mStartTime = 0.0;
    TimerPointer mKeyboardFwdRewTimer;
    TimerPointer mButtonFwdRewTimer;
    // The loops' clock time of the running shuttle's next tick.
    double mNextTickTime = 0.0;
    UInt64 mMultiplier = 1;
    UInt64 mState = 0;
    PlaybackControlsUIHelperListener* mListener = nullptr;
    QPointer<QFFwdButton> mFwdButton;
    QPointer<QFLoopButton> mLoopButton;
    QPointer<QFPlayPauseButton> mPlayPauseButton;
    QPointer<QFPlaybackSliderView> mPlaybackSliderView;
    QPointer<QFPlaybackVolumeView> mPlaybackVolumeView;
    QPointer<QFRewButton> mRewButton;
    QPointer<QWidget> mMovieSelectMovieAssetImageView;
    QPointer<QWidget> mMovieView;
};
