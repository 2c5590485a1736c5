// The editor window's commands: the edit actions it hands to its session, the undo list, and the selection
// commands and keys, each also by its action name.

#include "AudioEditWindowController.h"

#include "CAudioDisplaySettings.h"
#include "CAudioEditSession.h"
#include "CEditMediaFile.h"

#include <functional>
#include <map>

namespace {

// Which edge the keyboard extension moves.
constexpr UInt32 kEndMoves = 1;
// Both values are nonzero, so an mSelectionAnchorSetting of 0 matches neither test in the two
// extend methods and leaves the choice of edge to the key pressed.
constexpr UInt32 kStartMoves = 2;

using FStart = std::function<void(AudioEditWindowController&)>;

// One row of the edit table: how to start the command on a given window, and whether
// runEditCommand stops playback afterwards.
struct SEditCommand {
    FStart mStart;
    bool mStopsPlayback;
};

// The session is looked up from the controller at each call and not captured, because the table
// built from these functions is static and shared by every editor window.
FStart sStart(void (CAudioEditSession::*start)())
{
    return [start](AudioEditWindowController& controller) { (controller.getAudioEditSession().*start)(); };
}

// The flag is bound when the table is built, so one session method serves two action names:
// startApplyGain runs with true for actionApplyGainToSelection and with false for
// actionApplyGainToEntireContent.
FStart sStart(void (CAudioEditSession::*start)(bool), bool onSelection)
{
    return [start, onSelection](AudioEditWindowController& controller) {
        (controller.getAudioEditSession().*start)(onSelection);
    };
}

// The session gets a pointer to data the controller owns, not to a local, because the copy does
// its work on a later pass, after this function has returned.
void sCopyToData(AudioEditWindowController& controller)
{
    controller.getAudioEditSession().startCopyToData(&controller.getSelectionData());
}

void sMark(AudioEditWindowController& controller)
{
    CAudioEditSession& session = controller.getAudioEditSession();
    // Only a duration above the default CTimeInfo counts as a selection; with a bare caret the
    // same command marks the play head instead.
    if (session.getAudioDisplaySettings()->mSelectionDuration > CTimeInfo())
        session.markSelection();
    else
        session.markPlayHead();
}

// Keys are the action names that performAction accepts and that the methods below pass as
// literals. A key renamed here must be renamed in its method too, since runEditCommand looks it up
// with at(), which throws when the name is absent.
const std::map<QString, SEditCommand>& sEditCommands()
{
    using S = CAudioEditSession;
    // The second value of each row is mStopsPlayback. It is false for the commands that leave the
    // audio as it is and can run while it plays: the two copies, the loop, region and mark
    // commands, and the peak searches.
    static const std::map<QString, SEditCommand> sMap = {
            {"createNewAudioEditSessionFromSelection", {sCopyToData, false}},
            {"commitChangesToOriginalFile", {sStart(&S::startCommitChanges), true}},
            {"export", {sStart(&S::startExport), true}},
            {"exportRegions", {sStart(&S::startExportRegions), true}},
            {"cut", {sStart(&S::startCut), true}},
            {"copy", {sStart(&S::startCopy), false}},
            {"paste", {sStart(&S::startPaste), true}},
            {"pasteToBeginning", {sStart(&S::startPasteToBeginning), true}},
            {"pasteToEnd", {sStart(&S::startPasteToEnd), true}},
            {"deleteAudioSamples", {sStart(&S::startDelete), true}},
            {"deleteMetaInfo", {sStart(&S::startDeleteMetaInfo), true}},
            {"selectionMakeLoop", {sStart(&S::makeLoop), false}},
            {"selectionMakeRegion", {sStart(&S::makeRegion), false}},
            {"selectionMakeSilence", {sStart(&S::startMakeSilence), true}},
            {"selectionMark", {sMark, false}},
            {"selectionCrop", {sStart(&S::startCrop), true}},
            {"actionAddRemoveChannels", {sStart(&S::startAddRemoveChannels), true}},
            {"actionApplyGainToSelection", {sStart(&S::startApplyGain, true), true}},
            {"actionApplyGainToEntireContent", {sStart(&S::startApplyGain, false), true}},
            {"actionAutoRegionSelection", {sStart(&S::startAutoRegion, true), true}},
            {"actionAutoRegionEntireContent", {sStart(&S::startAutoRegion, false), true}},
            {"actionAutoTrim", {sStart(&S::startAutoTrim), true}},
            {"actionChangeSampleRate", {sStart(&S::startChangeSampleRate), true}},
            {"actionFindPeakInSelection", {sStart(&S::startFindPeak, true), false}},
            {"actionFindPeakInEntireContent", {sStart(&S::startFindPeak, false), false}},
            {"actionInsertSilence", {sStart(&S::startInsertSilence), true}},
            {"actionInvertSelection", {sStart(&S::startInvert, true), true}},
            {"actionInvertEntireContent", {sStart(&S::startInvert, false), true}},
            {"actionNormalizeSelection", {sStart(&S::startNormalize, true), true}},
            {"actionNormalizeEntireContent", {sStart(&S::startNormalize, false), true}},
            {"actionRemoveDCFromSelection", {sStart(&S::startRemoveDCOffset, true), true}},
            {"actionRemoveDCFromEntireContent", {sStart(&S::startRemoveDCOffset, false), true}},
            {"actionResample", {sStart(&S::startResample), true}},
            {"actionReverseSelection", {sStart(&S::startReverse, true), true}},
            {"actionReverseEntireContent", {sStart(&S::startReverse, false), true}},
            {"actionSwapChannelsInSelection", {sStart(&S::startSwapChannels, true), true}},
            {"actionSwapChannelsInEntireContent", {sStart(&S::startSwapChannels, false), true}},
    };
    return sMap;
}

using Command = void (AudioEditWindowController::*)();

// These commands bypass runEditCommand, so each has to refuse work during a running action itself,
// either directly or through undoTo or stepSelection. A command added here needs the same check.
const std::map<QString, Command>& sCommands()
{
    using C = AudioEditWindowController;
    static const std::map<QString, Command> sMap = {
            {"editUndo", &C::editUndo},
            {"editRedo", &C::editRedo},
            {"revertToOriginalFile", &C::revertToOriginalFile},
            {"selectAll", &C::selectAll},
            {"resetSelection", &C::resetSelection},
            {"selectPreviousRegion", &C::selectPreviousRegion},
            {"selectNextRegion", &C::selectNextRegion},
            {"extendSelectionEarlier", &C::extendSelectionEarlier},
            {"extendSelectionLater", &C::extendSelectionLater},
            {"movePlayheadEarlier", &C::movePlayheadEarlier},
            {"movePlayheadLater", &C::movePlayheadLater},
    };
    return sMap;
}

} // namespace

// Tries the edit table, the item actions, the spotting actions and the selection table in that
// order, then the base class. True means the name was recognised, not that anything happened:
// "cut" returns true even when runEditCommand ignores it because an action is running.
bool AudioEditWindowController::performAction(const QString& action)
{
    if (sEditCommands().count(action) != 0) {
        runEditCommand(action);
        return true;
    }
    // Chosen by name alone, an item command has no item of a submenu to act on.
    if (isItemAction(action)) {
        // The stand-alone action carries nothing but its name and is destroyed on return, so
        // performItemAction can rely only on the object name and must not keep a reference to it.
        QAction sender;
        sender.setObjectName(action);
        return performItemAction(sender);
    }
    if (performSpottingAction(action))
        return true;
    auto found = sCommands().find(action);
    if (found == sCommands().end())
        return SessionWindowController::performAction(action);
    (this->*(found->second))();
    return true;
}

// Has to cover the same sources as performAction, or a command would be offered and not run, or
// run without being offered. New rows in either table are picked up by both methods; a new kind of
// action has to be added to both. It answers for the name alone and ignores whether an action is
// running.
bool AudioEditWindowController::respondsToAction(const QString& action) const
{
    return (sEditCommands().count(action) != 0) || (sCommands().count(action) != 0) || isItemAction(action) ||
           isSpottingAction(action) || SessionWindowController::respondsToAction(action);
}

// MARK: Edit actions

// Playback stops once the action exists; its first step runs on a later pass.
void AudioEditWindowController::runEditCommand(const QString& action)
{
    const SEditCommand& command = sEditCommands().at(action);
    // One action at a time: a command that arrives while another is running is dropped, not
    // queued, and playback is left alone.
    if (getAudioEditSession().hasRunningAction())
        return;
    command.mStart(*this);
    if (command.mStopsPlayback)
        stopPlayback();
}

void AudioEditWindowController::createNewAudioEditSessionFromSelection()
{
    runEditCommand("createNewAudioEditSessionFromSelection");
}

void AudioEditWindowController::commitChangesToOriginalFile()
{
    runEditCommand("commitChangesToOriginalFile");
}

// The method cannot share its action name, because export is a C++ keyword.
void AudioEditWindowController::exportContent()
{
    runEditCommand("export");
}

void AudioEditWindowController::exportRegions()
{
    runEditCommand("exportRegions");
}

void AudioEditWindowController::cut()
{
    runEditCommand("cut");
}

void AudioEditWindowController::copy()
{
    runEditCommand("copy");
}

void AudioEditWindowController::paste()
{
    runEditCommand("paste");
}

void AudioEditWindowController::pasteToBeginning()
{
    runEditCommand("pasteToBeginning");
}

void AudioEditWindowController::pasteToEnd()
{
    runEditCommand("pasteToEnd");
}

void AudioEditWindowController::deleteAudioSamples()
{
    runEditCommand("deleteAudioSamples");
}

void AudioEditWindowController::deleteMetaInfo()
{
    runEditCommand("deleteMetaInfo");
}

void AudioEditWindowController::selectionMakeLoop()
{
    runEditCommand("selectionMakeLoop");
}

void AudioEditWindowController::selectionMakeRegion()
{
    runEditCommand("selectionMakeRegion");
}

void AudioEditWindowController::selectionMakeSilence()
{
    runEditCommand("selectionMakeSilence");
}

void AudioEditWindowController::selectionMark()
{
    runEditCommand("selectionMark");
}

void AudioEditWindowController::selectionCrop()
{
    runEditCommand("selectionCrop");
}

void AudioEditWindowController::actionAddRemoveChannels()
{
    runEditCommand("actionAddRemoveChannels");
}

void AudioEditWindowController::actionApplyGainToSelection()
{
    runEditCommand("actionApplyGainToSelection");
}

void AudioEditWindowController::actionApplyGainToEntireContent()
{
    runEditCommand("actionApplyGainToEntireContent");
}

void AudioEditWindowController::actionAutoRegionSelection()
{
    runEditCommand("actionAutoRegionSelection");
}

void AudioEditWindowController::actionAutoRegionEntireContent()
{
    runEditCommand("actionAutoRegionEntireContent");
}

void AudioEditWindowController::actionAutoTrim()
{
    runEditCommand("actionAutoTrim");
}

void AudioEditWindowController::actionChangeSampleRate()
{
    runEditCommand("actionChangeSampleRate");
}

// Playback goes on during either peak search, as their table rows carry false.
void AudioEditWindowController::actionFindPeakInSelection()
{
    runEditCommand("actionFindPeakInSelection");
}

void AudioEditWindowController::actionFindPeakInEntireContent()
{
    runEditCommand("actionFindPeakInEntireContent");
}

void AudioEditWindowController::actionInsertSilence()
{
    runEditCommand("actionInsertSilence");
}

void AudioEditWindowController::actionInvertSelection()
{
    runEditCommand("actionInvertSelection");
}

void AudioEditWindowController::actionInvertEntireContent()
{
    runEditCommand("actionInvertEntireContent");
}

void AudioEditWindowController::actionNormalizeSelection()
{
    runEditCommand("actionNormalizeSelection");
}

void AudioEditWindowController::actionNormalizeEntireContent()
{
    runEditCommand("actionNormalizeEntireContent");
}

void AudioEditWindowController::actionRemoveDCFromSelection()
{
    runEditCommand("actionRemoveDCFromSelection");
}

void AudioEditWindowController::actionRemoveDCFromEntireContent()
{
    runEditCommand("actionRemoveDCFromEntireContent");
}

void AudioEditWindowController::actionResample()
{
    runEditCommand("actionResample");
}

void AudioEditWindowController::actionReverseSelection()
{
    runEditCommand("actionReverseSelection");
}

void AudioEditWindowController::actionReverseEntireContent()
{
    runEditCommand("actionReverseEntireContent");
}

void AudioEditWindowController::actionSwapChannelsInSelection()
{
    runEditCommand("actionSwapChannelsInSelection");
}

void AudioEditWindowController::actionSwapChannelsInEntireContent()
{
    runEditCommand("actionSwapChannelsInEntireContent");
}

// MARK: Undo

void AudioEditWindowController::editUndo()
{
    undoTo(false);
}

void AudioEditWindowController::revertToOriginalFile()
{
    // Takes the same path as a single undo, so it also does nothing when the session has no undo
    // name.
    undoTo(true);
}

// A null undo name means there is nothing to undo. The controls are refreshed only after the
// session has changed, so they show the new undo and redo state.
void AudioEditWindowController::undoTo(bool revertToOriginal)
{
    CAudioEditSession& session = getAudioEditSession();
    if (session.hasRunningAction() || (session.getUndoName() == nullptr))
        return;
    session.undo(revertToOriginal);
    updateUIForUndoRedo();
}

void AudioEditWindowController::editRedo()
{
    CAudioEditSession& session = getAudioEditSession();
    // Redo has its own name to test, because either direction can be exhausted while the other
    // still has steps.
    if (session.hasRunningAction() || (session.getRedoName() == nullptr))
        return;
    session.redo();
    updateUIForUndoRedo();
}

// MARK: Selection

// The command selects every channel, where the session's own select-all keeps the chosen ones.
void AudioEditWindowController::selectAll()
{
    CAudioEditSession& session = getAudioEditSession();
    if (session.hasRunningAction())
        return;
    changeSelection([&session] {
        session.selectAll();
        CAudioDisplaySettings& settings = *session.getAudioDisplaySettings();
        // Start and duration are copied out first, because settings refers to the session's own
        // object and setSelection works on that same selection.
        CTimeInfo start = settings.mSelectionStartTime;
        CTimeInfo duration = settings.mSelectionDuration;
        // The range goes back in unchanged, so what differs from the session's own result is the
        // channel choice; 0xFFFF has all sixteen low bits set.
        session.setSelection(start, duration, 0xFFFF, 0);
    });
}

void AudioEditWindowController::resetSelection()
{
    CAudioEditSession& session = getAudioEditSession();
    if (!session.hasRunningAction())
        changeSelection([&session] { session.resetSelection(); });
}

void AudioEditWindowController::selectPreviousRegion()
{
    CAudioEditSession& session = getAudioEditSession();
    if (session.hasRunningAction())
        return;
    // A null region means there is none in that direction, and the current selection stays.
    if (CRegion* region = session.getPreviousRegion())
        selectionSetToRegion(*region);
}

void AudioEditWindowController::selectNextRegion()
{
    CAudioEditSession& session = getAudioEditSession();
    if (session.hasRunningAction())
        return;
    if (CRegion* region = session.getNextRegion())
        selectionSetToRegion(*region);
}

void AudioEditWindowController::selectionSetToRegion(CRegion& region)
{
    // Uses the centring variant, unlike the one-sample steps, since a jump to a region can land
    // far from the current position. The region is captured by reference, so the change has to be
    // carried out before this method returns.
    changeSelectionCentred([this, &region] { getAudioEditSession().setSelectionToRegion(region); });
}

// Shared frame of the four keyboard commands. The step edits start and duration in place, in
// samples, and returns false to leave everything untouched. At a rate of 48000, a selection from 1
// s lasting 0.5 s arrives as start 48000 and duration 24000; extending it later by one sample
// writes back 48000 and 24001.
void AudioEditWindowController::stepSelection(
        const std::function<bool(UInt64& start, UInt64& duration, UInt64 length)>& step)
{
    // Without a file there is no sample rate to count with and no length to limit the step.
    CEditMediaFile* file = getEditMediaFile();
    if ((file == nullptr) || getAudioEditSession().hasRunningAction())
        return;
    // Counted in samples: seconds would lose single samples in a long file at a high rate.
    Float32 rate = file->getSampleRate();
    CAudioDisplaySettings& settings = getDisplaySettings();
    UInt64 start = CTimeInfo::sampleCountAt(settings.mSelectionStartTime, rate);
    UInt64 duration = CTimeInfo::sampleCountAt(settings.mSelectionDuration, rate);
    if (!step(start, duration, CTimeInfo::sampleCountAt(file->getDuration(), rate)))
        return;
    changeSelection([&settings, start, duration, rate] {
        settings.mSelectionStartTime = CTimeInfo::samples(start, rate);
        settings.mSelectionDuration = CTimeInfo::samples(duration, rate);
        // The play head follows the selection start, which is how moving an empty selection moves
        // the caret.
        settings.mPlayHeadCurrentTime = settings.mSelectionStartTime;
    });
}

// The first step after a selection change chooses the moving edge; the opposite key then shrinks the selection
// from that edge, and once it is empty grows it on the other side.
void AudioEditWindowController::extendSelectionEarlier()
{
    stepSelection([this](UInt64& start, UInt64& duration, UInt64) {
        // The duration test also keeps the unsigned count from wrapping below zero. With start
        // 100, duration 2 and the end moving, two presses shrink the selection to nothing; the
        // third falls through, switches to the start edge and gives start 99, duration 1.
        if ((duration > 0) && (mSelectionAnchorSetting == kEndMoves)) {
            duration--;
            return true;
        }
        mSelectionAnchorSetting = kStartMoves;
        // At sample 0 the selection cannot grow, but the edge is still chosen and the unchanged
        // range is applied again.
        if (start > 0) {
            start--;
            duration++;
        }
        return true;
    });
}

void AudioEditWindowController::extendSelectionLater()
{
    stepSelection([this](UInt64& start, UInt64& duration, UInt64 length) {
        if ((duration > 0) && (mSelectionAnchorSetting == kStartMoves)) {
            // Both values change together so that the end stays put: start 10 and duration 3
            // become 11 and 2, still ending at 13.
            start++;
            duration--;
            return true;
        }
        mSelectionAnchorSetting = kEndMoves;
        // The end is exclusive and may equal the length: in a file of 1000 samples, start 990 with
        // duration 10 already reaches the end and grows no further.
        if (start + duration < length)
            duration++;
        return true;
    });
}

// A selection collapses to a caret at its start; a caret moves one sample.
void AudioEditWindowController::movePlayheadEarlier()
{
    stepSelection([](UInt64& start, UInt64& duration, UInt64) {
        if (duration > 0) {
            duration = 0;
            return true;
        }
        // Checked before the decrement, because an unsigned start would wrap to a huge position.
        if (start == 0)
            return false;
        start--;
        return true;
    });
}

// A selection collapses to a caret just after it; a caret moves one sample, never past the last sample.
void AudioEditWindowController::movePlayheadLater()
{
    stepSelection([](UInt64& start, UInt64& duration, UInt64 length) {
        if (duration > 0) {
            // The duration has to be added before it is cleared: start 100 with duration 50 puts
            // the caret at 150, the first sample after the selection.
            start += duration;
            duration = 0;
            return true;
        }
        // With a length of 1000 the caret moves from 998 to 999 and then stays. Adding to start
        // instead of subtracting from length keeps the test correct for an empty file, where
        // length - 1 would wrap.
        if (start + 1 >= length)
            return false;
        start++;
        return true;
    });
}
