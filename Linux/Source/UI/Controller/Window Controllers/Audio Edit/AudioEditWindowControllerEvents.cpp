// The editor window's side of the session's events, of its two views' notices, of the transport and of the
// spotter.

#include "AudioEditWindowController.h"

#include "AudioEditWindowControllerDelegate.h"
#include "CAudioDisplaySettings.h"
#include "CAudioEditAction.h"
#include "CAudioEditSession.h"
#include "CDictionaryX.h"
#include "CEditMediaFile.h"
#include "CEvent.h"
#include "QFWindow.h"
#include "RegionSpotterUIController.h"
#include "SessionWindowControllerDelegate.h"

#include <QLineEdit>
#include <QMenu>

namespace {

// The overview's notice names no channels, so its handler passes this as the channel count
// together with a bitmap of 0. The waveform view's handler passes real values in both places.
constexpr UInt16 kAllChannels = 0xFFFF;

// The bytes are decoded as UTF-8, so the string has to hand out UTF-8 for anything beyond ASCII to
// come through intact.
QString sQString(const CString& text)
{
    return QString::fromUtf8(text.getCString().getBytes());
}

bool sIsCustom(const CEvent& event, OSType kind)
{
    // Class and kind are compared in one step as a single 64-bit number, the class in the upper
    // half and the kind in the lower: class 1 with kind 2 would be 0x0000000100000002. The cast
    // has to come before the shift, because shifting a 32-bit value by 32 bits is undefined.
    return event.getClassAndKind() == (((UInt64) CEvent::kClassCustom << 32) | kind);
}

// Reads a 32-bit parameter of an event. The result of getParameter is not looked at: value starts
// at 0, so a parameter that writes nothing reads as a flag that is not set.
UInt32 sFlag(const CEvent& event, OSType parameter)
{
    UInt32 value = 0;
    // 'magn' is the Apple event type code for an unsigned 32-bit integer, so it has to stay in
    // step with the type of value.
    event.getParameter(parameter, 'magn', sizeof(value), &value);
    return value;
}

} // namespace

// Takes the three custom kinds of the session and its actions and answers kNoError for them, so
// the base class does not see them. Every other event goes to the base class, whose result is
// returned unchanged.
SError AudioEditWindowController::handleEvent(const CEvent* event)
{
    if (sIsCustom(*event, CAudioEditAction::kFinishedKind)) {
        handleActionFinished(*event);
    } else if (sIsCustom(*event, CAudioEditAction::kFailedKind)) {
        handleActionFailed(*event);
    } else if (sIsCustom(*event, CAudioEditSession::kAnalysisKind)) {
        updateLevelTextFields();
    } else {
        return SessionWindowController::handleEvent(event);
    }
    return kNoError;
}

// Brings the window up to date after an action succeeded. The session is settled first, then the
// event's flags decide which parts are refreshed, and closing comes last because it may end the
// controller's life. The flags are copied into locals so that one change can switch on the
// refreshes that depend on it.
void AudioEditWindowController::handleActionFinished(const CEvent& event)
{
    CAudioEditSession& session = getAudioEditSession();
    session.settleActionEnd(event);
    // Selection data waiting here is offered to the delegate, which makes a new session of it. It
    // is dropped even without a delegate, so the next action that finishes does not offer the same
    // data again.
    if (!mSelectionData.isEmpty()) {
        if (mAudioEditDelegate != nullptr)
            mAudioEditDelegate->audioEditWindowControllerCreateAudioEditSessionWithData(*this, mSelectionData);
        mSelectionData = CData();
    }

    bool durationChanged = sFlag(event, CAudioEditAction::kDurationChangedParameter) == 1;
    bool sampleRateChanged = sFlag(event, CAudioEditAction::kSampleRateChangedParameter) == 1;
    // Any non-zero value counts here, while the other four flags have to be exactly 1: a value of
    // 2 would redraw the metadata but would not refresh the duration.
    bool metaInfoChanged = sFlag(event, CAudioEditAction::kMetaInfoChangedParameter) != 0;
    bool resetsPlayback = sFlag(event, CAudioEditAction::kResetPlaybackParameter) == 1;
    bool selectionChanged = sFlag(event, CAudioEditAction::kSelectionChangedParameter) == 1;
    // A new sample rate affects more than its own text field. The views and the spotter are given
    // the file again, and the three locals are raised so that the blocks below also refresh the
    // selection, the duration and playback, even if the event carried 0 for them.
    if (sampleRateChanged) {
        CEditMediaFile* file = getEditMediaFile();
        setEditMediaFileInViews(file);
        mSampleRateTextField->setText(sQString(session.getSampleRateString()));
        mRegionSpotterUIController->setEditMediaFile(file);
        resetsPlayback = true;
        durationChanged = true;
        selectionChanged = true;
    }
    if (selectionChanged)
        refreshSelection();
    if (durationChanged)
        mDurationTextField->setText(sQString(session.getDurationString()));
    if (resetsPlayback)
        resetPlayback();
    if (metaInfoChanged)
        redrawWholeFile();
    updateWindowContentSize();
    // An import names the edited files, a save the document.
    updateWindowTitle();

    // Worked out before the two members are cleared. A plain save has mIsSaving set but not
    // mCloseAfterSave, so the window stays open; only a save started by closing has both. Clearing
    // them keeps a later action from being taken for that save.
    bool closes = mIsSaving && mCloseAfterSave;
    mIsSaving = false;
    mCloseAfterSave = false;
    // The delegate may drop the controller: nothing of it is touched after this.
    if (closes)
        SessionWindowController::doClose();
}

// Undoes what the window had prepared for an action that failed. Depending on the session's answer
// the window closes, or it stays open with playback reset, and a close that was waiting for a save
// is called off.
void AudioEditWindowController::handleActionFailed(const CEvent& event)
{
    CAudioEditSession& session = getAudioEditSession();
    // Asked before settleActionEnd, since the question is about the action that is still the
    // running one. All three conditions have to hold for the undo and redo UI to be refreshed
    // further down.
    bool dropsUndoState = session.hasInitialState() && session.isRunningActionUndoable() &&
            (session.getUndoName() != nullptr);
    // Remembered in a local because the members are cleared at once. They have to be cleared on
    // failure too, or the next action to finish would close the window as if it were the save.
    bool cancelsClose = mIsSaving && mCloseAfterSave;
    mIsSaving = false;
    mCloseAfterSave = false;
    // The action that was to fill the document failed: there is nothing to edit or to ask about.
    if (session.settleActionEnd(event)) {
        SessionWindowController::doClose();
        // As after a successful closing save, the controller may be gone once doClose returns, so
        // nothing below may run.
        return;
    }
    if (dropsUndoState)
        updateUIForUndoRedo();
    resetPlayback();
    if (!cancelsClose)
        return;
    // The save that closing waited for failed (it reported why): the window stays with the document.
    resumeActivity();
    if (getDelegate() != nullptr)
        getDelegate()->sessionWindowControllerCancelledClose(*this);
}

// A null settings pointer leaves that part of the UI as it is. The file is passed on in either
// case, to the views before their settings are applied and to the spotter at the end.
void AudioEditWindowController::updateUIFromAudioEditActionLoad(CEditMediaFile* file, CAudioDisplaySettings* settings,
        bool displayMoviePreview, bool displayWaveformOverview, const CDictionaryX* waveformViewSettings)
{
    // The editor always shows the overview and never a movie: the two options are kept only in the document.
    (void) displayMoviePreview;
    (void) displayWaveformOverview;
    setEditMediaFileInViews(file);
    if (waveformViewSettings != nullptr)
        mAudioWaveformView->setUISettings(*waveformViewSettings);
    if (settings != nullptr)
        reflectDisplaySettings(*settings);
    mRegionSpotterUIController->setEditMediaFile(file);
}

// MARK: Redrawing

void AudioEditWindowController::redrawRange(const CTimeInfo& start, const CTimeInfo* duration)
{
    // Both views are told about the same stretch, so they cannot drift apart. The duration is null
    // when the caller has only a point in time, as for the playhead or a removed marker.
    mAudioWaveformOverviewView->updateMediaFileMetadataChangedStartTime(start, duration);
    mAudioWaveformView->updateMediaFileMetadataChangedStartTime(start, duration);
}

// Without a file the stretch starts at zero and has a zero duration; the views are still notified.
void AudioEditWindowController::redrawWholeFile()
{
    CEditMediaFile* file = getEditMediaFile();
    CTimeInfo duration = (file != nullptr) ? file->getDuration() : CTimeInfo();
    redrawRange(CTimeInfo(), &duration);
}

// Redraws at the stored playhead time only. Code that moves the playhead therefore calls this
// twice, before the change to clear the old position and after it to draw the new one.
void AudioEditWindowController::redrawPlayHead()
{
    redrawRange(getDisplaySettings().mPlayHeadCurrentTime, nullptr);
}

// MARK: The views' notices

void AudioEditWindowController::audioWaveformOverviewViewSelectionChanged(QFAudioWaveformOverviewView& view,
        const CTimeInfo& start, const CTimeInfo& duration)
{
    CTimeInfo newStart = start;
    CTimeInfo newDuration = duration;
    // The lambda refers to the two local copies, so changeSelection has to run it before this
    // method returns.
    changeSelection([this, &newStart, &newDuration] {
        getAudioEditSession().setSelection(newStart, newDuration, kAllChannels, 0);
        mSelectionAnchorSetting = 0;
    });
}

// Passes the view's selection on together with its channels. The notice has the bitmap before the
// count, but setSelection takes the count first. Both are integers, so swapped arguments would
// still compile and the 64-bit bitmap would be cut down to the count's width.
void AudioEditWindowController::audioWaveformViewSelectionChanged(QFAudioWaveformView& view,
        const CTimeInfo& startTime, const CTimeInfo& duration, UInt64 channelBitmap, UInt16 channelCount)
{
    CTimeInfo newStart = startTime;
    CTimeInfo newDuration = duration;
    changeSelection([this, &newStart, &newDuration, channelBitmap, channelCount] {
        getAudioEditSession().setSelection(newStart, newDuration, channelCount, channelBitmap);
        mSelectionAnchorSetting = 0;
    });
}

void AudioEditWindowController::audioWaveformOverviewViewViewWindowChanged(QFAudioWaveformOverviewView& view,
        const CTimeInfo& start, const CTimeInfo& duration)
{
    // The change came from the overview, so the waveform view has to be told to follow it.
    storeViewWindow(start, duration, true);
}

// The waveform view shows the stored window itself once its notice returns.
void AudioEditWindowController::audioWaveformViewViewWindowChanged(QFAudioWaveformView& view,
        const CTimeInfo& startTime, const CTimeInfo& duration)
{
    storeViewWindow(startTime, duration, false);
}

void AudioEditWindowController::storeViewWindow(const CTimeInfo& start, const CTimeInfo& duration,
                                                bool fromOverview)
{
    // This is a reference to the live settings, not a copy: the same two fields give the old
    // window before setViewWindow and the new one after it. With a copy, the second redraw would
    // repaint the old place.
    CAudioDisplaySettings& settings = getDisplaySettings();
    // A window with zero duration covers nothing in the overview, so there is no old place to
    // repaint.
    if (settings.mViewWindowDuration > CTimeInfo())
        mAudioWaveformOverviewView->updateMediaFileMetadataChangedStartTime(settings.mViewWindowStartTime,
                                                                            &settings.mViewWindowDuration);
    getAudioEditSession().setViewWindow(start, duration);
    if (fromOverview)
        mAudioWaveformView->updateViewWindowChanged();
    mAudioWaveformOverviewView->updateMediaFileMetadataChangedStartTime(settings.mViewWindowStartTime,
                                                                        &settings.mViewWindowDuration);
}

// A dragged item changed in place: the document now differs from its file.
void AudioEditWindowController::audioWaveformOverviewViewMediaFileMetadataChanged(QFAudioWaveformOverviewView& view)
{
    // The notice does not say which item changed or where it was before, so the whole length is
    // redrawn instead of one stretch.
    redrawWholeFile();
    getSession().setDirty(true);
}

void AudioEditWindowController::audioWaveformViewMetaInfoChanged(QFAudioWaveformView& view)
{
    redrawWholeFile();
    getSession().setDirty(true);
}

void AudioEditWindowController::audioWaveformViewMuteSoloChanged(QFAudioWaveformView& view)
{
    // Only the playback helper is informed: playback is not stopped and the document is not marked
    // as changed.
    mPlaybackControlsUIHelper->informDynamicSettingsChanged();
}

// A drag changes its item in place: the state before it is kept for undo first. A fade's drag changes the
// samples as heard, so the measurement and playback stop.
void AudioEditWindowController::startItemDrag(const char* undoNameKey, bool isFade)
{
    // Shared start of every item drag from either view. The document is not marked as changed yet;
    // that happens when the view reports the changed metadata.
    CAudioEditSession& session = getAudioEditSession();
    if (isFade)
        session.stopPeakAndRMSAnalysis();
    // The state has to be saved before the view moves the item. Saved later, it would already hold
    // the new position and undo would bring nothing back.
    session.saveUndoState(localizedString(undoNameKey));
    if (isFade)
        stopPlayback();
}

void AudioEditWindowController::audioWaveformOverviewViewFadeMoveStarted(QFAudioWaveformOverviewView& view)
{
    startItemDrag("undoRedoMoveFade", true);
}

void AudioEditWindowController::audioWaveformOverviewViewFadeResizeStarted(QFAudioWaveformOverviewView& view)
{
    startItemDrag("undoRedoResizeFade", true);
}

void AudioEditWindowController::audioWaveformOverviewViewLoopMoveStarted(QFAudioWaveformOverviewView& view)
{
    // Loops, markers and regions pass false, so the measurement and playback go on while they are
    // dragged.
    startItemDrag("undoRedoMoveLoop", false);
}

void AudioEditWindowController::audioWaveformOverviewViewLoopResizeStarted(QFAudioWaveformOverviewView& view)
{
    startItemDrag("undoRedoResizeLoop", false);
}

void AudioEditWindowController::audioWaveformOverviewViewMarkerMoveStarted(QFAudioWaveformOverviewView& view)
{
    startItemDrag("undoRedoMoveMarker", false);
}

void AudioEditWindowController::audioWaveformOverviewViewRegionMoveStarted(QFAudioWaveformOverviewView& view)
{
    startItemDrag("undoRedoMoveRegion", false);
}

void AudioEditWindowController::audioWaveformOverviewViewRegionResizeStarted(QFAudioWaveformOverviewView& view)
{
    startItemDrag("undoRedoResizeRegion", false);
}

void AudioEditWindowController::audioWaveformViewFadeMoveStarted(QFAudioWaveformView& view)
{
    // The waveform view's drags use the same undo names as the overview's, so a step reads the
    // same whichever view it was made in.
    startItemDrag("undoRedoMoveFade", true);
}

void AudioEditWindowController::audioWaveformViewFadeResizeStarted(QFAudioWaveformView& view)
{
    startItemDrag("undoRedoResizeFade", true);
}

void AudioEditWindowController::audioWaveformViewLoopMoveStarted(QFAudioWaveformView& view)
{
    startItemDrag("undoRedoMoveLoop", false);
}

void AudioEditWindowController::audioWaveformViewLoopResizeStarted(QFAudioWaveformView& view)
{
    startItemDrag("undoRedoResizeLoop", false);
}

void AudioEditWindowController::audioWaveformViewMarkerMoveStarted(QFAudioWaveformView& view)
{
    startItemDrag("undoRedoMoveMarker", false);
}

void AudioEditWindowController::audioWaveformViewRegionMoveStarted(QFAudioWaveformView& view)
{
    startItemDrag("undoRedoMoveRegion", false);
}

void AudioEditWindowController::audioWaveformViewRegionResizeStarted(QFAudioWaveformView& view)
{
    startItemDrag("undoRedoResizeRegion", false);
}

// Opened from either view, the properties of any of the four kinds stop playback. The contextual
// menus leave it running, and the submenus stop it for a fade only.
void AudioEditWindowController::audioWaveformOverviewViewShowFadeProperties(QFAudioWaveformOverviewView& view,
                                                                           CFade& fade)
{
    getAudioEditSession().startSetFadeProperties(&fade);
    stopPlayback();
}

void AudioEditWindowController::audioWaveformOverviewViewShowLoopProperties(QFAudioWaveformOverviewView& view,
                                                                           CLoop& loop)
{
    getAudioEditSession().startSetLoopProperties(&loop);
    stopPlayback();
}

void AudioEditWindowController::audioWaveformOverviewViewShowMarkerProperties(QFAudioWaveformOverviewView& view,
                                                                             CMarker& marker)
{
    getAudioEditSession().startSetMarkerProperties(&marker);
    stopPlayback();
}

void AudioEditWindowController::audioWaveformOverviewViewShowRegionProperties(QFAudioWaveformOverviewView& view,
                                                                             CRegion& region)
{
    getAudioEditSession().startSetRegionProperties(&region);
    stopPlayback();
}

void AudioEditWindowController::audioWaveformViewShowFadeProperties(QFAudioWaveformView& view, CFade& fade)
{
    getAudioEditSession().startSetFadeProperties(&fade);
    stopPlayback();
}

void AudioEditWindowController::audioWaveformViewShowLoopProperties(QFAudioWaveformView& view, CLoop& loop)
{
    getAudioEditSession().startSetLoopProperties(&loop);
    stopPlayback();
}

void AudioEditWindowController::audioWaveformViewShowMarkerProperties(QFAudioWaveformView& view, CMarker& marker)
{
    getAudioEditSession().startSetMarkerProperties(&marker);
    stopPlayback();
}

void AudioEditWindowController::audioWaveformViewShowRegionProperties(QFAudioWaveformView& view, CRegion& region)
{
    getAudioEditSession().startSetRegionProperties(&region);
    stopPlayback();
}

// The item is remembered for the menu's commands.
void AudioEditWindowController::showContextualMenu(QMenu* menu, const QPoint& globalPosition)
{
    // popup returns while the menu is still open, so the item cannot be handed over as a local. It
    // stays in its member until menuDidEndTrackingNotification has it cleared.
    menu->popup(globalPosition);
}

void AudioEditWindowController::audioWaveformOverviewViewShowFadeContextualMenu(QFAudioWaveformOverviewView& view,
        CFade& fade, const QPoint& globalPosition)
{
    // Set before the menu is shown, because showing it fills the type submenu, which reads
    // mSelectedFade to check the current shape.
    mSelectedFade = &fade;
    showContextualMenu(mFadeContextualMenu, globalPosition);
}

void AudioEditWindowController::audioWaveformOverviewViewShowLoopContextualMenu(QFAudioWaveformOverviewView& view,
        CLoop& loop, const QPoint& globalPosition)
{
    mSelectedLoop = &loop;
    showContextualMenu(mLoopContextualMenu, globalPosition);
}

void AudioEditWindowController::audioWaveformOverviewViewShowMarkerContextualMenu(QFAudioWaveformOverviewView& view,
        CMarker& marker, const QPoint& globalPosition)
{
    mSelectedMarker = &marker;
    showContextualMenu(mMarkerContextualMenu, globalPosition);
}

void AudioEditWindowController::audioWaveformOverviewViewShowRegionContextualMenu(QFAudioWaveformOverviewView& view,
        CRegion& region, const QPoint& globalPosition)
{
    // Has to precede the popup: the check mark for including the region in the export is read from
    // mSelectedRegion as the menu opens.
    mSelectedRegion = &region;
    showContextualMenu(mRegionContextualMenu, globalPosition);
}

void AudioEditWindowController::audioWaveformViewShowFadeContextualMenu(QFAudioWaveformView& view, CFade& fade,
                                                                        const QPoint& globalPosition)
{
    mSelectedFade = &fade;
    showContextualMenu(mFadeContextualMenu, globalPosition);
}

void AudioEditWindowController::audioWaveformViewShowLoopContextualMenu(QFAudioWaveformView& view, CLoop& loop,
                                                                        const QPoint& globalPosition)
{
    mSelectedLoop = &loop;
    showContextualMenu(mLoopContextualMenu, globalPosition);
}

void AudioEditWindowController::audioWaveformViewShowMarkerContextualMenu(QFAudioWaveformView& view, CMarker& marker,
                                                                          const QPoint& globalPosition)
{
    mSelectedMarker = &marker;
    showContextualMenu(mMarkerContextualMenu, globalPosition);
}

void AudioEditWindowController::audioWaveformViewShowRegionContextualMenu(QFAudioWaveformView& view, CRegion& region,
                                                                          const QPoint& globalPosition)
{
    mSelectedRegion = &region;
    showContextualMenu(mRegionContextualMenu, globalPosition);
}

// MARK: Playback

void AudioEditWindowController::restartAnalysis()
{
    // Counterpart to the stop in playbackControlsUIHelperWillStart: the measurement rests during
    // playback and starts again when playback pauses or finishes.
    getAudioEditSession().startPeakAndRMSAnalysis(false);
}

// A selection of at least two samples plays alone; otherwise the whole file plays from where the transport is.
void AudioEditWindowController::playbackControlsUIHelperWillStart(PlaybackControlsUIHelper& helper)
{
    getAudioEditSession().stopPeakAndRMSAnalysis();
    CAudioDisplaySettings& settings = getDisplaySettings();
    // With 48000 samples selected from sample 96000, the range begins at 96000, lasts 48000
    // samples and the transport is moved to 96000. With 0 or 1 samples selected the code below
    // takes the whole file.
    if (settings.mSelectionDuration.getSampleCount() >= 2) {
        helper.setPlaybackRange(settings.mSelectionStartTime, settings.mSelectionDuration, false);
        helper.setCurrentTime(settings.mSelectionStartTime);
        return;
    }
    CEditMediaFile* file = getEditMediaFile();
    helper.setPlaybackRange(CTimeInfo(), (file != nullptr) ? file->getDuration() : CTimeInfo(), false);
    // The transport keeps its place: its own time is set again, now against the range of the whole
    // file.
    helper.setCurrentTime(helper.getCurrentTime());
}

void AudioEditWindowController::playbackControlsUIHelperPaused(PlaybackControlsUIHelper& helper)
{
    restartAnalysis();
}

void AudioEditWindowController::playbackControlsUIHelperFinished(PlaybackControlsUIHelper& helper)
{
    CAudioDisplaySettings& settings = getDisplaySettings();
    redrawPlayHead();
    // The playhead returns to the start of the selection, also when the whole file was played. The
    // settings and the helper get the same time, so the drawn playhead and the transport agree.
    settings.mPlayHeadCurrentTime = settings.mSelectionStartTime;
    helper.setCurrentTime(settings.mPlayHeadCurrentTime);
    redrawPlayHead();
    restartAnalysis();
}

// Kept as a sample time: seconds in a Float32 are tens of samples coarse in a long file.
void AudioEditWindowController::playbackControlsUIHelperPlayheadChangedToTime(PlaybackControlsUIHelper& helper,
                                                                             const CTimeInfo& time)
{
    CAudioDisplaySettings& settings = getDisplaySettings();
    redrawPlayHead();
    CEditMediaFile* file = getEditMediaFile();
    Float32 sampleRate = (file != nullptr) ? file->getSampleRate() : 0.0F;
    // With a usable rate the time becomes a sample count at the file's own rate: 2.5 seconds at
    // 48000 Hz is sample 120000. At 9000 seconds neighbouring Float32 values lie 1/1024 second
    // apart, about 47 samples at that rate. If the rate is not usable, the time is kept as it
    // came.
    settings.mPlayHeadCurrentTime = CTimeInfo::isUsableRate(sampleRate) ?
            CTimeInfo::samples(CTimeInfo::sampleCountAt(time, sampleRate), sampleRate) : time;
    redrawPlayHead();
}

// MARK: Spotting

void AudioEditWindowController::regionSpotterUIControllerStartEditMediaFileRegionSpotter(
        RegionSpotterUIController& controller, int destinationApp, int trackDestination)
{
    // The last argument is the only difference between the two spotter notices: false here, true
    // for the selection. The info is passed by address and stays a member of the controller.
    getAudioEditSession().startSpot((UInt32) destinationApp, (UInt32) trackDestination, mSelectedRegion,
                                    &mRegionSpotterUIInfo, false);
}

void AudioEditWindowController::regionSpotterUIControllerStartEditMediaFileSelectionRegionSpotter(
        RegionSpotterUIController& controller, int destinationApp, int trackDestination)
{
    getAudioEditSession().startSpot((UInt32) destinationApp, (UInt32) trackDestination, mSelectedRegion,
                                    &mRegionSpotterUIInfo, true);
}
