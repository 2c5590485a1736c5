/*
 * Checks the three actions that change a file's format: adding or removing channels, resampling,
 * and giving the samples a new rate without converting them. A test installs an edit for the
 * format sheet, queues the answer, starts the action and lets it settle. It then compares the
 * samples with the original or with sox's conversion of the same source, and looks at how markers
 * and the selection were carried over. Undo and redo are checked by whether the session returns to
 * the earlier file object and its values.
 */
#include "CAudioTrackMediaInfo.h"
#include "CFileMediaInfo.h"
#include "CMediaFileMetadata.h"
#include "SSoxWitness.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>

using namespace SoxWitness;

namespace {

void sSetChannels(SWitnessStage& stage, UInt16 channels)
{
    // The edit runs later, when the sheet is shown, so the channel count is captured by value. It
    // changes the offered format as a user would; the queued answer then decides whether the
    // change is taken.
    stage.mUI.mFormatEdit = [channels](CFileMediaInfo& info) {
        // The sheet shows integer AIFF whatever the working file is.
        EXPECT_EQ(info.getFileTypeID(), (UInt32) 'AIFF');
        EXPECT_EQ(info.getAudioTrackMediaInfoAtIndex(0)->getCodecTypeID(), (UInt32) 'NONE');
        info.getAudioTrackMediaInfoAtIndex(0)->setChannels(channels);
    };
}

void sSetRate(SWitnessStage& stage, Float32 rate)
{
    stage.mUI.mFormatEdit = [rate](CFileMediaInfo& info) {
        EXPECT_EQ(info.getFileTypeID(), (UInt32) 'AIFF');
        // The sheet has to open with the rate of the working file, 44100, before the edit replaces
        // it.
        EXPECT_EQ(info.getAudioTrackMediaInfoAtIndex(0)->getSampleRate(true), 44100.0f);
        info.getAudioTrackMediaInfoAtIndex(0)->setSampleRate(rate);
    };
}

// The returned pointer lets a test read the marker's time after the action. After an undo the
// tests fetch the marker from the metadata again instead of using this pointer.
CMarker* sAddMarker(SWitnessStage& stage, const CTimeInfo& time)
{
    auto* marker = new CMarker;
    marker->mTime = time;
    stage.mSession->getMediaFileMetadata()->addMarker(marker);
    return marker;
}

// The temporary file of the working file, to see it go.
CFileX sTemporaryOf(const CEditMediaFile& file)
{
    return CFileX(file.getURL(), 0);
}

} // namespace

TEST(CAudioEditActionFormatTests, ChannelChangesMatchSoxRemixAndTheSelectionFollows)
{
    struct SCase {
        UInt16 mFrom, mTo;
        std::vector<std::string> mRemix;
        UInt64 mSelectedBefore, mSelectedAfter;
        const char* mStatus;
    };
    // In the remix arguments "1v0.5,2v0.5" mixes both channels at half level and "0" gives a
    // silent channel. Added channels join the selection, so 0b10 becomes 0b110 when going from 2
    // to 3. Removed channels leave it, so 0b0110 becomes 0b10 when going from 4 to 2.
    const SCase cases[] = {
            {2, 1, {"remix", "1v0.5,2v0.5"}, 0b10, 0b1, "Removing channel(s)..."},
            {1, 2, {"remix", "1", "1"}, 0b1, 0b11, "Adding channel(s)..."},
            {2, 3, {"remix", "1", "2", "0"}, 0b10, 0b110, "Adding channel(s)..."},
            {4, 2, {"remix", "1", "2"}, 0b0110, 0b10, "Removing channel(s)..."},
            // No selected channel left: every channel.
            {4, 2, {"remix", "1", "2"}, 0b1100, 0b11, "Removing channel(s)..."},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(std::to_string(testCase.mFrom) + " to " + std::to_string(testCase.mTo));
        SWitnessStage stage(testCase.mFrom);
        // The channel count passed along is the number of set bits, so 0b0110 selects two
        // channels.
        stage.select(1000, 2000, (UInt16) std::popcount(testCase.mSelectedBefore), testCase.mSelectedBefore);
        // Kept to tell by address whether the action put a new file object in place and whether
        // undo brings back this very one.
        CEditMediaFile* old = &stage.file();
        std::vector<Float32> original = sFrames(stage.file());
        sSetChannels(stage, testCase.mTo);
        stage.mUI.script({0});
        stage.mSession->startAddRemoveChannels();
        EXPECT_EQ(sName(stage.mSession->getUndoName()), "Add/Remove Channels");
        ASSERT_TRUE(stage.settle());
        EXPECT_EQ(stage.lastFlags(), (std::vector<std::string>{"EAc1", "EAc3", "EAc5"}));
        EXPECT_NE(&stage.file(), old);
        EXPECT_EQ(stage.file().getChannels(), testCase.mTo);
        EXPECT_TRUE(sSameSamples(sFrames(stage.file()), sSoxFrames(stage.mPath, testCase.mRemix)));
        EXPECT_EQ(stage.settings().mSelectionChannelBitmap, testCase.mSelectedAfter);
        EXPECT_EQ(stage.settings().mSelectionChannelCount, std::popcount(testCase.mSelectedAfter));
        // A short action may end without reporting progress, so the status text is checked only if
        // there was a report.
        std::vector<SEditRequest> progress = stage.mUI.of("progress");
        if (!progress.empty())
            EXPECT_EQ(progress.back().mText, testCase.mStatus);
        // Undo brings the old file back, redo the new one.
        stage.mSession->undo(false);
        EXPECT_EQ(&stage.file(), old);
        EXPECT_EQ(stage.file().getChannels(), testCase.mFrom);
        EXPECT_EQ(stage.settings().mSelectionChannelBitmap, testCase.mSelectedBefore);
        EXPECT_TRUE(sSameSamples(sFrames(stage.file()), original));
        stage.mSession->redo();
        EXPECT_EQ(stage.file().getChannels(), testCase.mTo);
    }
}

TEST(CAudioEditActionFormatTests, AnUnchangedCountOrRateOrACancelledSheetChangesNothing)
{
    struct SCase {
        const char* mName;
        std::function<void(SWitnessStage&)> mEdit;
        UInt32 mAnswer;
        std::function<void(CAudioEditSession&)> mStart;
    };
    auto channels = [](CAudioEditSession& session) { session.startAddRemoveChannels(); };
    auto relabel = [](CAudioEditSession& session) { session.startChangeSampleRate(); };
    auto resample = [](CAudioEditSession& session) { session.startResample(); };
    // Each of the three actions is run once with the sheet accepted but nothing changed, and once
    // with a real change cancelled. Answer 0 accepts and 1 cancels. A cancelled case asks for a
    // different value, so a change taken by mistake would be seen.
    const SCase cases[] = {
            {"two channels kept", [](SWitnessStage& s) { sSetChannels(s, 2); }, 0, channels},
            {"channels cancelled", [](SWitnessStage& s) { sSetChannels(s, 1); }, 1, channels},
            {"rate kept", [](SWitnessStage& s) { sSetRate(s, 44100.0f); }, 0, relabel},
            {"relabel cancelled", [](SWitnessStage& s) { sSetRate(s, 48000.0f); }, 1, relabel},
            {"resample to the same rate", [](SWitnessStage& s) { sSetRate(s, 44100.0f); }, 0, resample},
            {"resample cancelled", [](SWitnessStage& s) { sSetRate(s, 48000.0f); }, 1, resample},
    };
    for (const SCase& testCase : cases) {
        SWitnessStage stage;
        CEditMediaFile* old = &stage.file();
        std::vector<Float32> original = sFrames(stage.file());
        testCase.mEdit(stage);
        stage.mUI.script({testCase.mAnswer});
        testCase.mStart(*stage.mSession);
        ASSERT_TRUE(stage.settle()) << testCase.mName;
        // Accepting an unchanged format ends in the same way as cancelling: a failure event, the
        // same file object and no undo state.
        EXPECT_EQ(stage.mWindow.of(CAudioEditAction::kFailedKind).size(), 1u) << testCase.mName;
        EXPECT_EQ(&stage.file(), old) << testCase.mName;
        EXPECT_EQ(stage.file().getSampleRate(), 44100.0f) << testCase.mName;
        EXPECT_TRUE(sSameSamples(sFrames(stage.file()), original)) << testCase.mName;
        EXPECT_EQ(sName(stage.mSession->getUndoName()), "(none)") << testCase.mName;
    }
    // Headless every sheet is cancelled.
    SWitnessStage stage;
    CAudioEditActionUI::setInterface(nullptr);
    for (const std::function<void(CAudioEditSession&)>& start :
         std::vector<std::function<void(CAudioEditSession&)>>{channels, relabel, resample}) {
        start(*stage.mSession);
        ASSERT_TRUE(stage.settle());
    }
    // All three actions ran on one stage, so their events add up.
    EXPECT_EQ(stage.mWindow.of(CAudioEditAction::kFailedKind).size(), 3u);
}

TEST(CAudioEditActionFormatTests, ResamplingTo48kHzMatchesSoxRateAndKeepsTimesInSeconds)
{
    SWitnessStage stage;
    // Sample 22050 at 44.1 kHz is at 0.5 seconds, which is sample 24000 at 48 kHz.
    CMarker* marker = sAddMarker(stage, stage.samples(22050));
    CEditMediaFile* old = &stage.file();
    sSetRate(stage, 48000.0f);
    stage.mUI.script({0});
    stage.mSession->startResample();
    EXPECT_EQ(sName(stage.mSession->getUndoName()), "Resample");
    ASSERT_TRUE(stage.settle());
    EXPECT_EQ(stage.lastFlags(), (std::vector<std::string>{"EAc1", "EAc2", "EAc3", "EAc5"}));
    EXPECT_EQ(stage.file().getSampleRate(), 48000.0f);
    std::vector<Float32> ours = sFrames(stage.file());
    std::vector<Float32> theirs = sSoxFrames(stage.mPath, {"rate", "-v", "48000"});
    // Two channels of 480000 frames, ten seconds at the new rate. Equal sizes are required before
    // the two are compared index by index.
    ASSERT_EQ(theirs.size(), 2u * 480000);
    ASSERT_EQ(ours.size(), theirs.size());
    Float64 sum = 0.0;
    for (size_t index = 0; index < ours.size(); index++)
        sum += ((Float64) ours[index] - theirs[index]) * ((Float64) ours[index] - theirs[index]);
    // Two resamplers do not give identical samples, so the mean squared difference is measured in
    // decibels. Below -90 dB the root mean square difference is under about 0.00003.
    EXPECT_LT(10.0 * std::log10(sum / (Float64) ours.size()), -90.0);
    EXPECT_EQ(sSamplesAt(marker->mTime, 48000.0f), 24000u);
    EXPECT_FLOAT_EQ(marker->mTime.getSecondCount(), 0.5f);

    // Taken while the resampled file is the current one, because after the undo stage.file() is
    // the old file again. The resampled file has to outlast the undo, as redo needs it.
    CFileX temporary = sTemporaryOf(stage.file());
    ASSERT_TRUE(temporary.doesExist());
    stage.mSession->undo(false);
    EXPECT_EQ(&stage.file(), old);
    EXPECT_EQ(stage.file().getSampleRate(), 44100.0f);
    EXPECT_EQ(stage.file().getDuration().getSampleCount(), kFrames);
    EXPECT_EQ(sSamplesAt(stage.mSession->getMediaFileMetadata()->getMarkers()[0]->mTime, 44100.0f), 22050u);
    stage.mSession->redo();
    EXPECT_EQ(stage.file().getSampleRate(), 48000.0f);
    EXPECT_EQ(stage.file().getDuration().getSampleCount(), 480000u);
    // An edit after an undo drops the redo state and with it the new file.
    stage.mSession->undo(false);
    // The reverse is a new edit, after which the resampled file can no longer be reached by redo.
    stage.mSession->startReverse(false);
    ASSERT_TRUE(stage.settle());
    EXPECT_FALSE(temporary.doesExist());
}

TEST(CAudioEditActionFormatTests, RelabellingAs48kHzKeepsEverySampleAndEverySamplePosition)
{
    SWitnessStage stage;
    CMarker* marker = sAddMarker(stage, stage.samples(44100));
    stage.select(88200, 44100);
    std::vector<Float32> original = sFrames(stage.file());
    sSetRate(stage, 48000.0f);
    stage.mUI.script({0});
    stage.mSession->startChangeSampleRate();
    EXPECT_EQ(sName(stage.mSession->getUndoName()), "Change Sample Rate");
    ASSERT_TRUE(stage.settle());
    // Unlike resampling, this does not report EAc1: the samples stay the same and only the rate
    // and the times are affected.
    EXPECT_EQ(stage.lastFlags(), (std::vector<std::string>{"EAc2", "EAc3", "EAc5"}));
    EXPECT_EQ(stage.file().getSampleRate(), 48000.0f);
    EXPECT_TRUE(sSameSamples(sFrames(stage.file()), original));
    // The sample position stays and the time in seconds moves: 44100 / 48000 is 0.91875 seconds,
    // where the marker was at 1 second before.
    EXPECT_EQ(sSamplesAt(marker->mTime, 48000.0f), 44100u);
    EXPECT_NEAR(marker->mTime.getSecondCount(), 0.91875f, 1e-6);
    EXPECT_EQ(sSamplesAt(stage.settings().mSelectionStartTime, 48000.0f), 88200u);
    EXPECT_EQ(sSamplesAt(stage.settings().mSelectionDuration, 48000.0f), 44100u);
    // The same samples played at the higher rate take less time: 441000 / 48000 is 9.1875 seconds.
    EXPECT_NEAR(stage.file().getDuration().getSecondCount(), 9.1875f, 1e-5);
    stage.mSession->undo(false);
    EXPECT_EQ(stage.file().getSampleRate(), 44100.0f);
    EXPECT_EQ(sSamplesAt(stage.mSession->getMediaFileMetadata()->getMarkers()[0]->mTime, 44100.0f), 44100u);
}
