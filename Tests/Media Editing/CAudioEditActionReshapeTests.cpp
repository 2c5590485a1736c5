/*
 * Runs reverse, insert silence and crop on audio sessions and compares the resulting samples with
 * what sox makes of the same input. A test selects a range, starts the action and waits with
 * settle() before it reads samples, markers, view or events. Where a sheet appears, its answer is
 * scripted before the action starts: 0 confirms and 1 cancels. The silence length travels through
 * a preference that outlives a stage, so the tests that insert silence clear it around themselves.
 */
#include "CAudioEditActionReshape.h"
#include "CDictionary.h"
#include "CDictionaryX.h"
#include "CMediaFileMetadata.h"
#include "CPreferences.h"
#include "SPasteFixtures.h"
#include "SSoxWitness.h"
#include "XPreferences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace SoxWitness;

namespace {

// Has to be the key that the insert silence action reads, or the durations stored here would not
// reach it.
const SPref kInsertSilenceSettingsPref("insertSilenceSettings");

// Stores the setting in nested form: the key holds the dictionary of a CTimeInfo, not a plain
// number.
void sStoreSilenceDuration(Float32 seconds)
{
    CDictionaryX stored;
    stored.setDictionary(CString("duration"), CTimeInfo(seconds).getDictionary());
    sSetDictionaryXPref(kInsertSilenceSettingsPref, stored);
}

Float32 sStoredSilenceSeconds()
{
    CDictionaryX stored = sGetDictionaryXPref(kInsertSilenceSettingsPref, CString::mEmpty);
    return CTimeInfo(stored.getDictionary(CString("duration"))).getSecondCount();
}

// Takes a sample position, which the stage converts to a time; the marker is handed to the
// metadata and not freed here.
CMarker* sAddMarker(SWitnessStage& stage, UInt64 sample)
{
    auto* marker = new CMarker;
    marker->mTime = stage.samples(sample);
    stage.mSession->getMediaFileMetadata()->addMarker(marker);
    return marker;
}

std::vector<UInt64> sMarkerSamples(SWitnessStage& stage)
{
    std::vector<UInt64> samples;
    for (CMarker* marker : stage.mSession->getMediaFileMetadata()->getMarkers())
        samples.push_back(sSamplesAt(marker->mTime, stage.file().getSampleRate()));
    // Sorting lets the expected lists be written in time order, whatever order the metadata holds
    // its markers in.
    std::sort(samples.begin(), samples.end());
    return samples;
}

// Clears the setting on entry as well as on exit, so a test starts without a stored value and
// leaves none behind. Tests declare it before their stage; locals are destroyed in reverse order,
// so the last removal runs after the stage is gone.
struct SPreferenceScope {
    SPreferenceScope() { CPreferences::remove(kInsertSilenceSettingsPref); }
    ~SPreferenceScope() { CPreferences::remove(kInsertSilenceSettingsPref); }
};

} // namespace

TEST(CAudioEditActionReshapeTests, ReversingARangeAcrossPieceBoundariesMatchesSox)
{
    SWitnessStage stage;
    std::vector<Float32> original = sFrames(stage.file());
    // A cut pasted back where it was leaves the sound as it was, in more pieces.
    stage.select(150000, 10000);
    // The cut takes samples 150000 to 160000. They lie inside the range reversed below, 88200 to
    // 220500, so that range spans the seams on both sides of the pasted piece.
    stage.mSession->startCut();
    ASSERT_TRUE(stage.settle());
    stage.select(150000, 0);
    stage.mSession->startPaste();
    ASSERT_TRUE(stage.settle());
    ASSERT_TRUE(sSameSamples(sFrames(stage.file()), original));
    // Head, pasted piece and tail make at least three segments; with a single one the reverse
    // would cross no boundary.
    ASSERT_GE(sGetSegments(stage.file()).size(), 3u);
    // Drops the events of the cut and the paste, so the flags checked below stem from the reverse.
    stage.mWindow.mEvents.clear();

    stage.select(kRangeStart, kRangeLength);
    stage.mSession->startReverse(true);
    // The undo name is expected as soon as the action has started, before settle() has run.
    EXPECT_EQ(sName(stage.mSession->getUndoName()), "Reverse");
    ASSERT_TRUE(stage.settle());
    EXPECT_EQ(stage.lastFlags(), std::vector<std::string>{"EAc1"});
    EXPECT_TRUE(sSameSamples(sFrames(stage.file()), stage.soxRange({"reverse"}, 2)));
    EXPECT_EQ(stage.file().getDuration().getSampleCount(), kFrames);
    stage.mSession->undo(false);
    EXPECT_TRUE(sSameSamples(sFrames(stage.file()), original));
    stage.mSession->redo();
    EXPECT_TRUE(sSameSamples(sFrames(stage.file()), stage.soxRange({"reverse"}, 2)));
}

TEST(CAudioEditActionReshapeTests, ReversingTheEntireContentMatchesSoxOnOneAndFourChannels)
{
    for (UInt16 channels : {1, 4}) {
        SWitnessStage stage(channels);
        // An empty selection reverses everything.
        stage.mSession->startReverse(channels == 1);
        // The name follows the argument of startReverse and not the selection, which is empty in
        // both runs: true gives the short name, false the long one.
        EXPECT_EQ(sName(stage.mSession->getUndoName()), (channels == 1) ? "Reverse" : "Reverse Entire Content");
        ASSERT_TRUE(stage.settle());
        EXPECT_EQ(stage.lastFlags(), std::vector<std::string>{"EAc1"}) << channels;
        EXPECT_TRUE(sSameSamples(sFrames(stage.file()), sSoxFrames(stage.mPath, {"reverse"}))) << channels;
    }
}

TEST(CAudioEditActionReshapeTests, InsertingSilenceMatchesSoxPadAndMovesTheLaterMarkupAndTheView)
{
    // Positions are samples at 44100 per second. The silence goes in at 66150 and is 88200 long,
    // so the second view moves from 176400 to 264600, while the first keeps its start and grows by
    // 88200. The third ends at 44100, before the cursor, and stays.
    struct SCase {
        const char* mName;
        UInt64 mViewStart, mViewLength;
        UInt64 mExpectedViewStart, mExpectedViewLength;
    };
    // At 1.5 s, 2 s of silence: a view holding the cursor widens, a later one moves.
    const SCase cases[] = {
            {"view holds the cursor", 0, kFrames, 0, kFrames + 88200},
            {"view after the cursor", 176400, 88200, 264600, 88200},
            {"view before the cursor", 0, 44100, 0, 44100},
    };
    for (const SCase& testCase : cases) {
        SPreferenceScope preference;
        SWitnessStage stage;
        sStoreSilenceDuration(2.0f);
        sAddMarker(stage, 44100);
        // This marker sits exactly on the cursor and counts as later: it moves to 66150 + 88200 =
        // 154350.
        sAddMarker(stage, 66150);
        sAddMarker(stage, 132300);
        stage.mSession->setViewWindow(stage.samples(testCase.mViewStart), stage.samples(testCase.mViewLength));
        stage.select(66150, 0);
        // Counted before the insertion, which splits the piece under the cursor in two and puts
        // one run of silence between the halves, hence two more.
        size_t pieces = sGetSegments(stage.file()).size();
        stage.mUI.script({0});
        stage.mSession->startInsertSilence();
        ASSERT_TRUE(stage.settle()) << testCase.mName;
        EXPECT_EQ(stage.lastFlags(), (std::vector<std::string>{"EAc1", "EAc2", "EAc5", "EAc6"})) << testCase.mName;
        // The pad argument is length@position in seconds: two seconds of silence at 1.5.
        EXPECT_TRUE(sSameSamples(sFrames(stage.file()), sSoxFrames(stage.mPath, {"pad", "2@1.5"})))
                << testCase.mName;
        // One silence run, no written frames.
        EXPECT_EQ(sGetSegments(stage.file()).size(), pieces + 2) << testCase.mName;
        // The new silence is left selected, from the former cursor on and over its full length.
        EXPECT_EQ(sSamplesAt(stage.settings().mSelectionStartTime, 44100.0f), 66150u);
        EXPECT_EQ(sSamplesAt(stage.settings().mSelectionDuration, 44100.0f), 88200u);
        EXPECT_EQ(sMarkerSamples(stage), (std::vector<UInt64>{44100, 154350, 220500})) << testCase.mName;
        EXPECT_EQ(sSamplesAt(stage.settings().mViewWindowStartTime, 44100.0f), testCase.mExpectedViewStart)
                << testCase.mName;
        EXPECT_EQ(sSamplesAt(stage.settings().mViewWindowDuration, 44100.0f), testCase.mExpectedViewLength)
                << testCase.mName;
        EXPECT_EQ(sName(stage.mSession->getUndoName()), "Insert Silence");
        // A single undo has to take back both the samples and the marker moves.
        stage.mSession->undo(false);
        EXPECT_EQ(stage.file().getDuration().getSampleCount(), kFrames);
        EXPECT_EQ(sMarkerSamples(stage), (std::vector<UInt64>{44100, 66150, 132300})) << testCase.mName;
    }
}

// A stored value of the wrong shape is treated like none: the sheet offers one second. Cancelling
// changes neither the audio nor the setting and adds no undo step.
TEST(CAudioEditActionReshapeTests, InsertSilenceOffersOneSecondUntilAValueIsConfirmedAndKeepsItOnCancel)
{
    struct SCase {
        const char* mName;
        std::function<void()> mStore;
    };
    const SCase cases[] = {
            {"no preference", [] {}},
            {"a duration that is no dictionary",
             [] {
                 CDictionary stored;
                 stored.set(CString("duration"), CString("two seconds"));
                 CPreferences::set(kInsertSilenceSettingsPref, stored);
             }},
            {"a preference that is no dictionary", [] { CPreferences::set(kInsertSilenceSettingsPref, CData(4u)); }},
    };
    for (const SCase& testCase : cases) {
        SPreferenceScope preference;
        SWitnessStage stage;
        // Has to follow SPreferenceScope, which would otherwise wipe the value before the action
        // could read it.
        testCase.mStore();
        stage.mUI.script({0});
        stage.mSession->startInsertSilence();
        ASSERT_TRUE(stage.settle());
        EXPECT_EQ(stage.file().getDuration().getSampleCount(), kFrames + 44100) << testCase.mName;
        // Confirming writes the offered second back in the proper form, replacing the malformed
        // values.
        EXPECT_EQ(sStoredSilenceSeconds(), 1.0f) << testCase.mName;
    }
    SPreferenceScope preference;
    SWitnessStage stage;
    sStoreSilenceDuration(0.5f);
    std::vector<Float32> original = sFrames(stage.file());
    stage.mUI.script({1});
    stage.mSession->startInsertSilence();
    ASSERT_TRUE(stage.settle());
    // A cancelled sheet is reported as a failed action. The events are not cleared in between, so
    // the second cancel below brings the count to two.
    EXPECT_EQ(stage.mWindow.of(CAudioEditAction::kFailedKind).size(), 1u);
    EXPECT_TRUE(sSameSamples(sFrames(stage.file()), original));
    EXPECT_EQ(sStoredSilenceSeconds(), 0.5f);
    EXPECT_EQ(sName(stage.mSession->getUndoName()), "(none)");
    // The stored value is what the next sheet offers.
    stage.mUI.script({0});
    stage.mSession->startInsertSilence();
    ASSERT_TRUE(stage.settle());
    EXPECT_EQ(stage.file().getDuration().getSampleCount(), kFrames + 22050);
    // Headless the sheet is cancelled.
    CAudioEditActionUI::setInterface(nullptr);
    stage.mSession->startInsertSilence();
    ASSERT_TRUE(stage.settle());
    EXPECT_EQ(stage.mWindow.of(CAudioEditAction::kFailedKind).size(), 2u);
    EXPECT_EQ(stage.file().getDuration().getSampleCount(), kFrames + 22050);
}

TEST(CAudioEditActionReshapeTests, CroppingMatchesSoxTrimAndMovesTheMarkupInside)
{
    SWitnessStage stage;
    sAddMarker(stage, 50000);
    sAddMarker(stage, 100000);
    sAddMarker(stage, 300000);
    stage.select(kRangeStart, kRangeLength);
    stage.mSession->startCrop();
    EXPECT_EQ(sName(stage.mSession->getUndoName()), "Crop");
    ASSERT_TRUE(stage.settle());
    EXPECT_EQ(stage.lastFlags(), (std::vector<std::string>{"EAc1", "EAc2", "EAc5", "EAc6"}));
    // Here trim takes a start and a length, with s marking sample counts: 132300 samples from
    // 88200 on.
    EXPECT_TRUE(sSameSamples(sFrames(stage.file()), sSoxFrames(stage.mPath, {"trim", "88200s", "132300s"})));
    // Only the marker at 100000 lies within 88200 to 220500, and it moves to 11800. The other two
    // go with the deleted sides and return with the undo.
    EXPECT_EQ(sMarkerSamples(stage), std::vector<UInt64>{100000 - kRangeStart});
    EXPECT_EQ(sSamplesAt(stage.settings().mSelectionStartTime, 44100.0f), 0u);
    EXPECT_EQ(sSamplesAt(stage.settings().mSelectionDuration, 44100.0f), kRangeLength);
    stage.mSession->undo(false);
    EXPECT_EQ(stage.file().getDuration().getSampleCount(), kFrames);
    EXPECT_EQ(sMarkerSamples(stage), (std::vector<UInt64>{50000, 100000, 300000}));
}

TEST(CAudioEditActionReshapeTests, CroppingAtEitherEndDeletesOnlyTheOtherSide)
{
    struct SCase {
        UInt64 mStart, mLength;
        // For the crop at the start this is the end position, where = makes sox count from the
        // beginning of the file. For the crop at the end it is the number of leading samples to
        // drop.
        const char* mTrim;
    };
    const SCase cases[] = {{0, 1000, "=1000s"}, {kFrames - 1000, 1000, "440000s"}};
    for (const SCase& testCase : cases) {
        SWitnessStage stage;
        stage.select(testCase.mStart, testCase.mLength);
        stage.mSession->startCrop();
        ASSERT_TRUE(stage.settle());
        std::vector<std::string> trim{"trim", std::to_string(testCase.mStart) + "s", testCase.mTrim};
        if (testCase.mStart != 0)
            trim = {"trim", testCase.mTrim};
        EXPECT_TRUE(sSameSamples(sFrames(stage.file()), sSoxFrames(stage.mPath, trim))) << testCase.mStart;
        std::vector<std::string> updates;
        for (const SEditRequest& request : stage.mUI.of("view"))
            updates.push_back(request.mKey);
        // One deletion: its two notices.
        EXPECT_EQ(updates.size(), 2u) << testCase.mStart;
    }
}

TEST(CAudioEditActionReshapeTests, ACropWhoseSecondDeletionFailsLeavesEverythingAsBefore)
{
    SWitnessStage stage;
    // Gives the undo history an entry and the audio a changed state, so a rollback that goes too
    // far, or a crop step left in the history, would show.
    stage.mSession->startReverse(false);
    ASSERT_TRUE(stage.settle());
    std::vector<Float32> before = sFrames(stage.file());
    sAddMarker(stage, 50000);
    sAddMarker(stage, 300000);
    stage.select(kRangeStart, kRangeLength);
    // The switch belongs to the class and not to this stage, so it stays on until it is reset
    // after the crop has settled.
    CAudioEditActionTrimTo::setFailingHeadDeletionForTesting(true);
    stage.mSession->startCrop();
    ASSERT_TRUE(stage.settle());
    CAudioEditActionTrimTo::setFailingHeadDeletionForTesting(false);
    EXPECT_EQ(stage.mWindow.of(CAudioEditAction::kFailedKind).size(), 1u);
    EXPECT_EQ(stage.file().getDuration().getSampleCount(), kFrames);
    EXPECT_TRUE(sSameSamples(sFrames(stage.file()), before));
    EXPECT_EQ(sMarkerSamples(stage), (std::vector<UInt64>{50000, 300000}));
    EXPECT_EQ(sSamplesAt(stage.settings().mSelectionStartTime, 44100.0f), kRangeStart);
    EXPECT_EQ(sSamplesAt(stage.settings().mSelectionDuration, 44100.0f), kRangeLength);
    EXPECT_EQ(sName(stage.mSession->getUndoName()), "Reverse Entire Content");
}

TEST(CAudioEditActionReshapeTests, AGarbagePasteboardSessionCancelsAndThenUndoesInsertSilence)
{
    SPreferenceScope preference;
    // Placed on the clipboard before the stage creates its session. The seven bytes yield no
    // audio: the file has zero samples again after the undo below.
    PasteFixtures::sPutOnClipboard(CData("garbage", 7));
    SEditSessionStage stage([] { return std::make_unique<CAudioEditSession>(true); });
    stage.mUI.script({1});
    stage.mSession->startInsertSilence();
    ASSERT_TRUE(stage.settle());
    EXPECT_EQ(stage.mWindow.of(CAudioEditAction::kFailedKind).size(), 1u);
    // Cancelling must not close the window, even though the session holds no audio yet.
    EXPECT_FALSE(stage.mWindow.mClosed);
    stage.mUI.script({0});
    stage.mSession->startInsertSilence();
    ASSERT_TRUE(stage.settle());
    EXPECT_EQ(sName(stage.mSession->getUndoName()), "Insert Silence");
    // The file was empty and no duration is stored, so its whole length is the default second.
    EXPECT_EQ(stage.file().getDuration().getSampleCount(), 44100u);
    stage.mSession->undo(false);
    EXPECT_EQ(stage.file().getDuration().getSampleCount(), 0u);
}

TEST(CAudioEditActionReshapeTests, InsertedSilenceIsMeasuredIntoTheSessionsLevels)
{
    SPreferenceScope preference;
    SWitnessStage stage(2, "2");
    // Pumps until the analysis has delivered an RMS, with -1 taken as not there yet. The limit
    // given to pumpUntil keeps a missing result from hanging the test.
    auto measured = [&stage] {
        Float32 peak = -1.0f, rms = -1.0f;
        EXPECT_TRUE(stage.mStage.pumpUntil([&] {
            stage.mSession->getPeakAndRMS(&peak, &rms);
            return rms != -1.0f;
        }, 100000));
        return rms;
    };
    stage.mSession->startPeakAndRMSAnalysis(true);
    Float32 before = measured();
    sStoreSilenceDuration(10.0f);
    stage.select(0, 0);
    stage.mUI.script({0});
    stage.mSession->startInsertSilence();
    ASSERT_TRUE(stage.settle());
    // Two seconds of sound in twelve.
    EXPECT_NEAR(20.0 * std::log10(measured() / before), 10.0 * std::log10(2.0 / 12.0), 0.01);
}
