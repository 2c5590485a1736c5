/*
 * Runs an edit session from its empty start through actions, undo, redo, failures and peak and RMS
 * analysis. Tests mostly use a stage that pumps queued jobs, answers sheets by script and records
 * the notices sent to a window. An action follows a fixed order: prepareForAction() saves the undo
 * state, setRunningAction() starts the work, and pumping lets the session settle the end, which
 * keeps the result or restores the saved state. Audio is interleaved stereo, so a ramp of 200
 * floats is 100 frames, and selections and markers count frames.
 */
#include "CAudioDisplaySettings.h"
#include "CAudioEditSession.h"
#include "CDictionaryX.h"
#include "CMediaFileMetadata.h"
#include "ProgramRunner.h"
#include "SEditActionFixtures.h"
#include "SEditHarness.h"
#include "STemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

using namespace EditActionFixtures;
using namespace EditHarness;

namespace {

// The rate is read from the working file at the time of the call, so a time made before a rate
// change does not suit the new file. The cast is needed because the context can't be reached
// through a const session.
CTimeInfo sAt(const CAudioEditSession& session, UInt64 samples)
{
    return CTimeInfo(CTimeInfo::kFormatSamples, samples,
                     const_cast<CAudioEditSession&>(session).getAudioEditActionContext()->mEditMediaFile->getSampleRate());
}

// Goes through the context on each call because an action may swap the working file; a reference
// kept from before would still mean the old one.
CEditMediaFile& sFile(CAudioEditSession& session)
{
    return *session.getAudioEditActionContext()->mEditMediaFile;
}

struct SSessionStage {
    SSessionStage() { mWindow = std::make_unique<SEditWindow>(mStage, mSession); }

    // Starts a test action through the factory rules and runs it to its end.
    void run(const char* undoName, FTestStep step, bool stop = true)
    {
        CString name(undoName != nullptr ? undoName : "");
        // The state must be saved before the action exists, since it has to hold the content from
        // before the edit. A failed assertion returns from this helper only, and the calling test
        // goes on.
        ASSERT_TRUE(mSession.prepareForAction(stop, (undoName != nullptr) ? &name : nullptr));
        // The undoable flag goes with the name: without a name no state was saved that an undo
        // could use.
        mSession.setRunningAction(new CTestAction(mSession.getAudioEditActionContext(), std::move(step)),
                                  undoName != nullptr);
        ASSERT_TRUE(mStage.pumpUntil([this] { return !mSession.hasRunningAction(); }, 100));
    }
    void settleAnalysis()
    {
        // A peak of -1 means that no result is known yet, so any other value ends the wait.
        ASSERT_TRUE(mStage.pumpUntil([this] {
            Float32 peak = 0;
            mSession.getPeakAndRMS(&peak, nullptr);
            return peak != -1.0f;
        }, 1000));
    }

    // Order matters here: the scripted UI is built from the stage, and destruction runs backwards,
    // so the window goes before the session and the session before the stage.
    SJobStage mStage;
    SScriptedEditUI mUI{mStage};
    CAudioEditSession mSession;
    std::unique_ptr<SEditWindow> mWindow;
};

// Deletes the selection with its markup and view state, as a cut does.
SError sCutStep(SAudioEditActionStepInfo& info, UInt32& status)
{
    SAudioEditActionContext* context = info.mAction->getContext();
    CAudioDisplaySettings& settings = *context->mAudioDisplaySettings;
    // The flags tell the session what to refresh when the action ends; they are set ahead of the
    // delete, so they hold even if it fails.
    info.mSamplesChanged = info.mDurationChanged = info.mMetaInfoChanged = true;
    // Finishes within a single step, so the action is not called again for more work.
    status = CAudioEditAction::kStatusFinished;
    return info.mAction->deleteSamples(settings.mSelectionStartTime, settings.mSelectionDuration, context, true,
                                       true, true);
}

// Values rise from 0 to just below 1 and differ from each other, so a lost or moved sample shows
// up in a comparison. The count is in floats, not frames.
std::vector<Float32> sRamp(size_t count)
{
    std::vector<Float32> samples(count);
    for (size_t index = 0; index < count; index++)
        samples[index] = (Float32) index / (Float32) count;
    return samples;
}

std::vector<UInt64> sMarkerSamples(CAudioEditSession& session)
{
    std::vector<UInt64> times;
    for (CMarker* marker : session.getMediaFileMetadata()->getMarkers())
        times.push_back(marker->mTime.getSampleCount());
    return times;
}

// Writes straight into the metadata and saves no undo state, so a marker added this way belongs to
// whichever state is saved next.
void sAddMarker(CAudioEditSession& session, UInt64 sample)
{
    auto* marker = new CMarker;
    marker->mTime = sAt(session, sample);
    session.getMediaFileMetadata()->addMarker(marker);
}

} // namespace

TEST(CAudioEditSessionTests, ANewDocumentIsEmptyStereoWithItsInitialState)
{
    SSessionStage stage;
    CAudioEditSession& session = stage.mSession;
    EXPECT_EQ(sFile(session).getChannels(), 2);
    EXPECT_EQ(sFile(session).getSampleRate(), 44100.0f);
    EXPECT_TRUE(session.hasInitialState());
    EXPECT_EQ(session.getUndoName(), nullptr);
    EXPECT_EQ(session.getRedoName(), nullptr);
    EXPECT_FALSE(session.hasRunningAction());
    EXPECT_EQ(session.getAudioDisplaySettings()->mSelectionChannelCount, 2);
    EXPECT_EQ(session.getAudioDisplaySettings()->mSelectionChannelBitmap, 3u);
    EXPECT_EQ(sText(session.getName()), "Untitled");
    // Started at 0 so that the -1 for "not measured" can only come from the call.
    Float32 peak = 0, rms = 0;
    session.getPeakAndRMS(&peak, &rms);
    EXPECT_EQ(peak, -1.0f);
    EXPECT_EQ(rms, -1.0f);
    EXPECT_EQ(session.writeToFile(), kUnimplementedError);
    EXPECT_EQ(session.readFromFile(), kNoError);
}

TEST(CAudioEditSessionTests, CutUndoAndRedo)
{
    SSessionStage stage;
    CAudioEditSession& session = stage.mSession;
    std::vector<Float32> samples = sRamp(200);
    ASSERT_EQ(sInsertFrames(sFile(session), samples, 0), kNoError);
    sAddMarker(session, 20);
    sAddMarker(session, 60);
    // Covers frames 10 to 39. The cut leaves 100 - 30 = 70 frames, drops the marker at 20 that
    // lies inside, and moves the one at 60 to 30.
    session.setSelection(sAt(session, 10), sAt(session, 30), 0xFFFF, 0);
    stage.run("Cut", sCutStep);
    EXPECT_EQ(sName(session.getUndoName()), "Cut");
    EXPECT_EQ(sFile(session).getDuration().getSampleCount(), 70u);
    EXPECT_EQ(sMarkerSamples(session), (std::vector<UInt64>{30}));
    ASSERT_EQ(stage.mWindow->of('AEA1').size(), 1u);
    EXPECT_TRUE(session.isDirty());

    // With false, undo goes back one edit and makes the redo state from the content it leaves; the
    // name moves from the undo side to the redo side.
    session.undo(false);
    EXPECT_EQ(sFrames(sFile(session)), samples);
    EXPECT_EQ(sMarkerSamples(session), (std::vector<UInt64>{20, 60}));
    EXPECT_EQ(session.getAudioDisplaySettings()->mSelectionStartTime.getSampleCount(), 10u);
    EXPECT_EQ(sName(session.getRedoName()), "Cut");
    EXPECT_EQ(session.getUndoName(), nullptr);

    session.redo();
    EXPECT_EQ(sFile(session).getDuration().getSampleCount(), 70u);
    EXPECT_EQ(sMarkerSamples(session), (std::vector<UInt64>{30}));
    EXPECT_EQ(sName(session.getUndoName()), "Cut");
    EXPECT_EQ(session.getRedoName(), nullptr);
}

// The second undo's redo state is the first's made again: it must hold the state before the second undo only.
TEST(CAudioEditSessionTests, UndoingTwiceKeepsTheRedoOfTheLastUndoneEdit)
{
    SSessionStage stage;
    CAudioEditSession& session = stage.mSession;
    std::vector<Float32> samples = sRamp(20);
    ASSERT_EQ(sInsertFrames(sFile(session), samples, 0), kNoError);
    session.saveUndoState(CString("One"));
    ASSERT_EQ(sFile(session).deleteSamples(0, 5), kNoError);
    // Set after the first edit but before the second state is saved, so this selection belongs to
    // the content that a redo of "One" must bring back.
    session.setSelection(sAt(session, 1), sAt(session, 2), 1, 1);
    std::vector<Float32> afterOne = sFrames(sFile(session));
    session.saveUndoState(CString("Two"));
    ASSERT_EQ(sFile(session).deleteSamples(0, 5), kNoError);
    // A different channel mask from the one above; a redo state that still held data of the first
    // undo would show it.
    session.setSelection(sAt(session, 4), sAt(session, 1), 1, 2);

    session.undo(false);
    EXPECT_EQ(sName(session.getRedoName()), "Two");
    EXPECT_EQ(sFrames(sFile(session)), afterOne);
    session.undo(false);
    EXPECT_EQ(sName(session.getRedoName()), "One");
    EXPECT_EQ(sFrames(sFile(session)), samples);

    session.redo();
    EXPECT_EQ(sFrames(sFile(session)), afterOne);
    EXPECT_EQ(session.getAudioDisplaySettings()->mSelectionStartTime.getSampleCount(), 1u);
    EXPECT_EQ(session.getAudioDisplaySettings()->mSelectionChannelBitmap, 1u);
    EXPECT_EQ(sName(session.getUndoName()), "One");
    // Only one redo level exists: after "One" is redone, "Two" can't be reached any more.
    EXPECT_EQ(session.getRedoName(), nullptr);
}

TEST(CAudioEditSessionTests, UndoBringsBackTheDisplaySettingsAndEditsMadeAfterTheSnapshot)
{
    SSessionStage stage;
    CAudioEditSession& session = stage.mSession;
    ASSERT_EQ(sInsertFrames(sFile(session), sRamp(20), 0), kNoError);
    session.saveUndoState(CString("Edit"));
    ASSERT_EQ(sFile(session).deleteSamples(0, 5), kNoError);
    // These calls save no undo state of their own. They come after the snapshot for "Edit", so
    // undoing that edit takes them back as well.
    session.toggleSnapToGrid();
    session.toggleDisplayMarkers();
    session.setHorizontalUnits(4);
    session.setSelection(sAt(session, 3), sAt(session, 2), 1, 2);
    session.undo(false);
    EXPECT_EQ(sFrames(sFile(session)), sRamp(20));
    const CAudioDisplaySettings& settings = *session.getAudioDisplaySettings();
    EXPECT_TRUE(settings.mSnapToGridEnabled);
    EXPECT_TRUE(settings.mDisplayMarkers);
    EXPECT_EQ(settings.mSelectionChannelBitmap, 3u);
    // Compared only with the value set above, because the units a new session starts with are not
    // fixed here.
    EXPECT_NE(settings.mHUnits, 4);
}

TEST(CAudioEditSessionTests, RevertToOriginalGoesBackBeforeTheFirstOfThreeOperations)
{
    SSessionStage stage;
    CAudioEditSession& session = stage.mSession;
    ASSERT_EQ(sInsertFrames(sFile(session), sRamp(100), 0), kNoError);
    for (int step = 0; step < 3; step++) {
        // Selected anew for each cut, which takes ten frames off the front: 50, 40, 30, then 20.
        session.setSelection(sAt(session, 0), sAt(session, 10), 0xFFFF, 0);
        stage.run("Cut", sCutStep);
    }
    EXPECT_EQ(sFile(session).getDuration().getSampleCount(), 20u);
    // With true, undo goes to the earliest saved state in one step and leaves neither undo nor
    // redo states behind.
    session.undo(true);
    EXPECT_EQ(sFrames(sFile(session)), sRamp(100));
    EXPECT_EQ(session.getUndoName(), nullptr);
    EXPECT_EQ(session.getRedoName(), nullptr);
}

TEST(CAudioEditSessionTests, MarkupShortcutsSaveTheirUndoStates)
{
    SSessionStage stage;
    CAudioEditSession& session = stage.mSession;
    ASSERT_EQ(sInsertFrames(sFile(session), sRamp(100), 0), kNoError);
    session.setSelection(sAt(session, 10), sAt(session, 20), 1, 1);
    // Works at once, without a running action: the undo state is saved, then a fade is made from
    // the selection's range and channels.
    session.makeFade(CFade::kTypeLinearIn);
    EXPECT_EQ(sName(session.getUndoName()), "Make Fade");
    ASSERT_EQ(session.getMediaFileMetadata()->getFades().getCount(), 1u);
    const CFade& fade = *session.getMediaFileMetadata()->getFades()[0];
    EXPECT_EQ(fade.mType, (UInt32) CFade::kTypeLinearIn);
    EXPECT_EQ(fade.mStartTime.getSampleCount(), 10u);
    EXPECT_EQ(fade.mDuration.getSampleCount(), 20u);
    EXPECT_EQ(fade.mChannelBitmap, 1u);
    EXPECT_EQ(fade.mChannelCount, 1);
    // Added directly, so the state saved by removeMarker() is the first to contain it, and the
    // undo below brings it back.
    sAddMarker(session, 5);
    session.removeMarker(session.getMediaFileMetadata()->getMarkers()[0]);
    EXPECT_EQ(sName(session.getUndoName()), "Remove Marker");
    EXPECT_TRUE(session.getMediaFileMetadata()->getMarkers().isEmpty());
    session.undo(false);
    EXPECT_EQ(sMarkerSamples(session), (std::vector<UInt64>{5}));
    // The fade survived the undo because it was made before the marker's state was saved. It is
    // fetched again here, since undo restores the markup from a copy. As a new edit, the removal
    // also drops the redo state.
    session.removeFade(session.getMediaFileMetadata()->getFades()[0]);
    EXPECT_EQ(sName(session.getUndoName()), "Remove Fade");
    EXPECT_EQ(session.getRedoName(), nullptr);
    EXPECT_FALSE(session.hasRunningAction());
}

namespace {

// Replaces the working file by one at 48 kHz, as a sample-rate change does; the old one stays with the undo state.
FTestStep sReplaceFileStep(CEditMediaFile** made)
{
    // The caller's pointer is captured by value, so the variable it points to must outlive the
    // action.
    return [made](SAudioEditActionStepInfo& info, UInt32& status) {
        SAudioEditActionContext* context = info.mAction->getContext();
        // Ownership leaves the smart pointer here; from now on the file belongs to the session and
        // its states, and the pointer handed to the test must not be deleted.
        auto* file = sMakeEditMediaFile(2, 48000.0f).release();
        SError error = sInsertFrames(*file, std::vector<Float32>(2 * 4800, 0.5f), 0);
        // Only the pointer is swapped. Markers and selection still carry the old rate at this
        // point, and the session rescales them when the action ends.
        context->mEditMediaFile = file;
        *made = file;
        info.mSamplesChanged = info.mDurationChanged = info.mSampleRateChanged = true;
        status = CAudioEditAction::kStatusFinished;
        return error;
    };
}

} // namespace

TEST(CAudioEditSessionTests, ANewWorkingFileRescalesTimesAndUndoBringsTheOldFileBack)
{
    SSessionStage stage;
    CAudioEditSession& session = stage.mSession;
    CEditMediaFile* old = &sFile(session);
    // Two seconds of stereo: 176400 floats, or 88200 frames.
    ASSERT_EQ(sInsertFrames(*old, sRamp(2 * 44100 * 2), 0), kNoError);
    sAddMarker(session, 44100);
    session.setSelection(sAt(session, 22050), sAt(session, 44100), 0xFFFF, 0);
    CEditMediaFile* made = nullptr;
    stage.run("Change Sample Rate", sReplaceFileStep(&made));
    EXPECT_EQ(&sFile(session), made);
    // Times keep their seconds, not their sample counts: the marker at 44100 / 44100 = 1 s becomes
    // 48000, the selection start at 0.5 s becomes 24000. The new file is only 4800 frames long, so
    // the marker is rescaled without being cut to the file's length.
    EXPECT_EQ(sMarkerSamples(session), (std::vector<UInt64>{48000}));
    EXPECT_FLOAT_EQ(session.getAudioDisplaySettings()->mSelectionStartTime.getSecondCount(), 0.5f);
    EXPECT_EQ(session.getAudioDisplaySettings()->mSelectionStartTime.getSampleCount(), 24000u);

    session.undo(false);
    // Compares addresses: undo returns the same file object and not a rebuilt one.
    EXPECT_EQ(&sFile(session), old);
    EXPECT_EQ(sFile(session).getSampleRate(), 44100.0f);
    EXPECT_EQ(sFile(session).getDuration().getSampleCount(), 88200u);
    EXPECT_EQ(sMarkerSamples(session), (std::vector<UInt64>{44100}));
    // A new operation drops the redo state and the file that only it used, with its temporary.
    CFileX madeLocation(*made);
    // The redo state still needs this file, so its temporary must exist. The location was taken as
    // a separate object because the made file is gone once the next state is saved.
    ASSERT_TRUE(madeLocation.doesExist());
    session.saveUndoState(CString("Mark"));
    EXPECT_FALSE(madeLocation.doesExist());
    EXPECT_EQ(session.getRedoName(), nullptr);
}

// The session goes with both files referenced by its states; each is freed once (AddressSanitizer would tell).
TEST(CAudioEditSessionTests, ADestroyedSessionFreesEachFileOnce)
{
    // Held by a pointer so that the test can destroy the session at a chosen point and look at the
    // disk afterwards.
    std::unique_ptr<SSessionStage> stage = std::make_unique<SSessionStage>();
    CEditMediaFile* made = nullptr;
    stage->run("Change Sample Rate", sReplaceFileStep(&made));
    // Adds a second state that refers to the new file, and the undo below adds a redo state, so
    // several holders share one file when the session is destroyed.
    stage->mSession.saveUndoState(CString("Again"));
    stage->mSession.undo(false);
    CFileX madeLocation(*made);
    CFileX oldLocation(sFile(stage->mSession));
    stage.reset();
    EXPECT_FALSE(madeLocation.doesExist());
    EXPECT_FALSE(oldLocation.doesExist());
}

TEST(CAudioEditSessionTests, AFailedActionThatChangedTheContentIsRestored)
{
    SSessionStage stage;
    CAudioEditSession& session = stage.mSession;
    ASSERT_EQ(sInsertFrames(sFile(session), sRamp(100), 0), kNoError);
    session.saveUndoState(CString("Earlier"));
    // Comes after "Earlier" was saved, so finding it again below proves that the restore used the
    // state saved for "Crop".
    sAddMarker(session, 50);
    session.setSelection(sAt(session, 10), sAt(session, 10), 0xFFFF, 0);
    // The step deletes ten frames and then reports an error without setting any of the changed
    // flags, so the restore can't depend on them.
    stage.run("Crop", [](SAudioEditActionStepInfo& info, UInt32&) {
        SAudioEditActionContext* context = info.mAction->getContext();
        SError error = info.mAction->deleteSamples(context->mAudioDisplaySettings->mSelectionStartTime,
                                                   context->mAudioDisplaySettings->mSelectionDuration, context,
                                                   true, true, false);
        // The second delete fails.
        return (error != kNoError) ? error : kEndOfDataError;
    });
    ASSERT_EQ(stage.mWindow->of('AEA2').size(), 1u);
    EXPECT_FALSE(stage.mWindow->mClosed);
    EXPECT_EQ(sFrames(sFile(session)), sRamp(100));
    EXPECT_EQ(sMarkerSamples(session), (std::vector<UInt64>{50}));
    EXPECT_EQ(session.getAudioDisplaySettings()->mSelectionStartTime.getSampleCount(), 10u);
    // The failed action's own state is used up by the restore, which leaves the previous one on
    // top.
    EXPECT_EQ(sName(session.getUndoName()), "Earlier");
}

TEST(CAudioEditSessionTests, AFailedActionThatChangedNothingOnlyDropsItsState)
{
    SSessionStage stage;
    CAudioEditSession& session = stage.mSession;
    session.saveUndoState(CString("Earlier"));
    stage.run("Insert Silence", [](SAudioEditActionStepInfo&, UInt32&) { return CAudioEditAction::kCancelledError; });
    EXPECT_EQ(sName(session.getUndoName()), "Earlier");
    // Returns false though a state is dropped: the content still equals that state, so nothing had
    // to be restored.
    EXPECT_FALSE(session.discardLastUndoState());
    EXPECT_EQ(session.getUndoName(), nullptr);
    // An empty list: nothing to do.
    EXPECT_FALSE(session.discardLastUndoState());
}

TEST(CAudioEditSessionTests, HeadlessSessionsSettleTheirOwnActionEnds)
{
    SJobStage stage;
    // No window is attached, so nobody else handles the end of the action; the session has to
    // clear it, keep the undo state and mark itself dirty.
    CAudioEditSession session;
    ASSERT_EQ(sInsertFrames(sFile(session), sRamp(100), 0), kNoError);
    session.setSelection(sAt(session, 0), sAt(session, 10), 0xFFFF, 0);
    CString name("Cut");
    ASSERT_TRUE(session.prepareForAction(true, &name));
    session.setRunningAction(new CTestAction(session.getAudioEditActionContext(), sCutStep), true);
    ASSERT_TRUE(stage.pumpUntil([&] { return !session.hasRunningAction(); }, 10));
    EXPECT_TRUE(session.isDirty());
    EXPECT_EQ(sName(session.getUndoName()), "Cut");
}

TEST(CAudioEditSessionTests, AFactoryCalledDuringAnActionStartsNothing)
{
    SSessionStage stage;
    CAudioEditSession& session = stage.mSession;
    // Started without a name, so any undo name seen later could only come from the refused calls.
    ASSERT_TRUE(session.prepareForAction(false, nullptr));
    session.setRunningAction(new CTestAction(session.getAudioEditActionContext(),
                                             [](SAudioEditActionStepInfo&, UInt32& status) {
        // A waiting status keeps the action alive, so the calls below meet a session that is busy.
        status = CAudioEditAction::kStatusWaiting;
        return kNoError;
    }), false);
    // Cleared so that the count at the end covers just two warnings, one from prepareForAction()
    // and one from makeFade().
    stage.mStage.mLog.clear();
    CString name("Cut");
    EXPECT_FALSE(session.prepareForAction(true, &name));
    // A refused call must leave no undo state, or a later undo would name an edit that never took
    // place.
    EXPECT_EQ(session.getUndoName(), nullptr);
    session.makeFade(CFade::kTypeLinearOut);
    EXPECT_TRUE(session.getMediaFileMetadata()->getFades().isEmpty());
    EXPECT_EQ(SLogRecorder::countWarnings("while another one runs"), 2u);
}

// Without a selection the scope is 2 whatever the second argument says. With one, that argument
// picks between 1 and 0, and a false first argument gives 2 again.
TEST(CAudioEditSessionTests, ScopesFollowTheSelection)
{
    SSessionStage stage;
    CAudioEditSession& session = stage.mSession;
    EXPECT_EQ(session.getActionScope(true, 1), 2u);
    EXPECT_EQ(session.getActionScope(true, 0), 2u);
    session.setSelection(sAt(session, 0), sAt(session, 5), 0xFFFF, 0);
    EXPECT_EQ(session.getActionScope(true, 1), 1u);
    EXPECT_EQ(session.getActionScope(true, 0), 0u);
    EXPECT_EQ(session.getActionScope(false, 1), 2u);
}

TEST(CAudioEditSessionTests, SessionFileExtensionsAreCaseSensitive)
{
    // The extensions are static and shared by all sessions, so they are saved here and put back at
    // the end. The checks between are non-fatal, so a failure can't skip that.
    CString saved = CAudioEditSession::sFileExtension;
    CArrayX savedLegacy = CAudioEditSession::sLegacyFileExtensions;
    CAudioEditSession::sFileExtension = CString("snef");
    CAudioEditSession::sLegacyFileExtensions = CArrayX();
    CAudioEditSession::addLegacySessionFileExtension(CString("rbef"));
    EXPECT_TRUE(CAudioEditSession::isSessionFileExtension(CString("snef")));
    EXPECT_TRUE(CAudioEditSession::isSessionFileExtension(CString("rbef")));
    EXPECT_FALSE(CAudioEditSession::isSessionFileExtension(CString("SNEF")));
    EXPECT_FALSE(CAudioEditSession::isSessionFileExtension(CString("RBEF")));
    EXPECT_FALSE(CAudioEditSession::isSessionFileExtension(CString("wav")));
    EXPECT_EQ(sText(CAudioEditSession().getFileExtension()), "snef");
    CAudioEditSession::sFileExtension = saved;
    CAudioEditSession::sLegacyFileExtensions = savedLegacy;
}

// MARK: Analysis

namespace {

// A sox-made stereo noise file of float samples, read back by sox as raw floats.
std::vector<Float32> sSoxNoise(const std::string& path, int seconds)
{
    // The -R option makes the noise the same on each run, and 32-bit float samples avoid rounding
    // between the file and the raw copy.
    EXPECT_EQ(sRunProgram({"sox", "-R", "-n", "-r", "44100", "-c", "2", "-e", "floating-point", "-b", "32", path,
                           "synth", std::to_string(seconds), "whitenoise", "vol", "0.7"}), 0);
    std::string raw;
    EXPECT_EQ(sRunProgram({"sox", path, "-t", "f32", "-"}, &raw), 0);
    std::vector<Float32> samples(raw.size() / 4);
    std::memcpy(samples.data(), raw.data(), samples.size() * 4);
    return samples;
}

// "Pk lev dB" and "RMS lev dB" of sox's overall column.
void sSoxLevels(const std::string& path, double& peakDB, double& rmsDB)
{
    std::string output;
    // sox writes its statistics to standard error.
    ASSERT_EQ(sRunProgram({"python3", "-c", "import subprocess, sys\n"
            "sys.stdout.write(subprocess.run(['sox', sys.argv[1], '-n', 'stats'], capture_output=True, text=True).stderr)",
            path}, &output), 0);
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string first, second, third;
        // A line reads like "Pk lev dB -3.10 -3.12 -3.10": three words of label, then the overall
        // value, then one per channel.
        words >> first >> second >> third;
        double value = 0;
        words >> value;
        if ((first == "Pk") && (second == "lev"))
            peakDB = value;
        // The second word is needed as well, because sox prints further lines that begin with
        // "RMS", for its highest and lowest windows.
        if ((first == "RMS") && (second == "lev"))
            rmsDB = value;
    }
}

} // namespace

TEST(CAudioEditSessionTests, AnalysisMeasuresTheWholeFileAsADirectComputationAndSoxDo)
{
    STemporaryFolder folder("analysis");
    std::string path = folder.mPath + "/noise.wav";
    std::vector<Float32> samples = sSoxNoise(path, 3);
    ASSERT_FALSE(samples.empty());
    SSessionStage stage;
    CAudioEditSession& session = stage.mSession;
    ASSERT_EQ(sInsertFrames(sFile(session), samples, 0), kNoError);
    session.startPeakAndRMSAnalysis(true);
    // One notice goes out when the analysis starts and a second when its result is there.
    EXPECT_EQ(stage.mWindow->of('AES1').size(), 1u);
    stage.settleAnalysis();
    EXPECT_EQ(stage.mWindow->of('AES1').size(), 2u);
    Float32 peak = 0, rms = 0;
    session.getPeakAndRMS(&peak, &rms);
    Float32 directPeak = 0;
    double sum = 0;
    for (Float32 sample : samples) {
        directPeak = std::max(directPeak, std::fabs(sample));
        // Summed in double, because adding hundreds of thousands of small squares in single
        // precision would lose more than the tolerance below allows.
        sum += (double) sample * sample;
    }
    // Exact equality is right for the peak: it is one of the samples, not a sum that can round.
    EXPECT_EQ(peak, directPeak);
    EXPECT_NEAR(rms, std::sqrt(sum / (double) samples.size()), 1e-6);
    double peakDB = 0, rmsDB = 0;
    sSoxLevels(path, peakDB, rmsDB);
    // Levels are 20 * log10(value), so a peak of 0.7 is about -3.10 dB; the tolerance matches the
    // two decimals that sox prints.
    EXPECT_NEAR(20.0 * std::log10(peak), peakDB, 0.01);
    EXPECT_NEAR(20.0 * std::log10(rms), rmsDB, 0.01);
    // Known values: nothing runs again unless forced.
    session.startPeakAndRMSAnalysis(false);
    EXPECT_EQ(stage.mWindow->of('AES1').size(), 2u);
}

TEST(CAudioEditSessionTests, ASecondStartRestartsARunningAnalysis)
{
    SSessionStage stage;
    CAudioEditSession& session = stage.mSession;
    ASSERT_EQ(sInsertFrames(sFile(session), sRamp(2 * 300000), 0), kNoError);
    session.startPeakAndRMSAnalysis(true);
    // One round of pumping leaves the analysis unfinished on 300000 frames, so the next start
    // meets a running one and begins again even without being forced.
    stage.mStage.pump();
    session.startPeakAndRMSAnalysis(false);
    EXPECT_EQ(stage.mWindow->of('AES1').size(), 2u);
    stage.settleAnalysis();
    Float32 peak = 0;
    session.getPeakAndRMS(&peak, nullptr);
    // The ramp's highest value is its last sample, so the peak is right only if the restarted
    // analysis read to the end.
    EXPECT_EQ(peak, sRamp(2 * 300000).back());
    // Two starts and one end; the interrupted run sends no end notice.
    EXPECT_EQ(stage.mWindow->of('AES1').size(), 3u);
}

TEST(CAudioEditSessionTests, AnActionThatChangedSamplesRestartsTheAnalysis)
{
    SSessionStage stage;
    CAudioEditSession& session = stage.mSession;
    // With constant samples, peak and RMS are both 0.25 whatever part is cut. The test never
    // starts the analysis itself, so a result can only come from the end of the action.
    ASSERT_EQ(sInsertFrames(sFile(session), std::vector<Float32>(200, 0.25f), 0), kNoError);
    session.setSelection(sAt(session, 0), sAt(session, 10), 0xFFFF, 0);
    stage.run("Cut", sCutStep);
    stage.settleAnalysis();
    Float32 peak = 0, rms = 0;
    session.getPeakAndRMS(&peak, &rms);
    EXPECT_EQ(peak, 0.25f);
    EXPECT_NEAR(rms, 0.25f, 1e-6);
}
