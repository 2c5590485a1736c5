/*
 * Takes snapshots of an edit session's parts and checks that later changes to the originals don't
 * reach them. For audio, the state records the file's pieces and sample rate and can put them back
 * into that same file object. View settings, markup and process settings are handed over
 * separately and kept as copies.
 */
#include "CAudioEditSessionStateInfo.h"
#include "SEditHarness.h"

#include <gtest/gtest.h>

using EditHarness::sFrames;

TEST(CAudioEditSessionStateInfoTests, RestoresTheSavedSoundWithoutCopyingAudio)
{
    auto file = sMakeEditMediaFile(1);
    ASSERT_EQ(sInsertFrames(*file, {0.1f, 0.2f, 0.3f}, 0), kNoError);
    // The state remembers which file it was made from, so the restore below needs no argument and
    // rewinds this very object.
    CAudioEditSessionStateInfo state(CString("Cut"), file.get(), nullptr);
    EXPECT_TRUE(state.matchesEditMediaFile(file.get()));
    ASSERT_EQ(file->deleteSamples(1, 1), kNoError);
    EXPECT_FALSE(state.matchesEditMediaFile(file.get()));
    ASSERT_EQ(sInsertFrames(*file, {0.9f}, 0), kNoError);
    file->setSampleRate(48000.0f);
    state.restoreEditMediaFile();
    EXPECT_TRUE(state.matchesEditMediaFile(file.get()));
    EXPECT_EQ(sFrames(*file), (std::vector<Float32>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(file->getSampleRate(), 44100.0f);
    EXPECT_EQ(std::string(state.getName().getCString().getBytes()), "Cut");
}

TEST(CAudioEditSessionStateInfoTests, MatchesOnlyItsOwnFileWithTheSamePiecesAndRate)
{
    auto file = sMakeEditMediaFile(2);
    auto other = sMakeEditMediaFile(2);
    ASSERT_EQ(sInsertFrames(*file, {0.1f, 0.2f}, 0), kNoError);
    SEditMediaFileState saved;
    file->saveState(saved);
    EXPECT_TRUE(file->matchesState(saved));
    EXPECT_FALSE(other->matchesState(saved));
    // Inserted silence changes the list of pieces, which is enough to break the match; the rate
    // alone does so too, further down.
    ASSERT_EQ(file->insertSilence(1, 4), kNoError);
    EXPECT_FALSE(file->matchesState(saved));
    file->restoreState(saved);
    EXPECT_TRUE(file->matchesState(saved));
    file->setSampleRate(22050.0f);
    EXPECT_FALSE(file->matchesState(saved));
    CAudioEditSessionStateInfo state(CString(), file.get(), nullptr);
    EXPECT_FALSE(state.matchesEditMediaFile(other.get()));
}

TEST(CAudioEditSessionStateInfoTests, KeepsCopiesOfTheViewStateSettingsAndMarkup)
{
    auto file = sMakeEditMediaFile(2);
    CAudioEditSessionStateInfo state(CString("Mark"), file.get(), nullptr);
    CAudioDisplaySettings settings;
    settings.mSelectionChannelBitmap = 2;
    settings.mSnapToZeroCrossingEnabled = false;
    state.setAudioDisplaySettings(settings, 3, 1);
    // Changed after the hand-over: the state must still report 2, its own copy.
    settings.mSelectionChannelBitmap = 1;
    CMediaFileMetadata metadata;
    metadata.addMarker(new CMarker);
    state.setMediaFileMetadata(metadata);
    metadata.addMarker(new CMarker);
    CMediaAssetProcessSettings processSettings;
    processSettings.mDestFolderOption = 1;
    state.setProcessSettings(processSettings);
    processSettings.mDestFolderOption = 0;
    UInt32 last = 0, previous = 0;
    // The call also fills both counters by reference with the 3 and 1 stored above.
    EXPECT_EQ(state.getAudioDisplaySettings(last, previous).mSelectionChannelBitmap, 2u);
    EXPECT_FALSE(state.getAudioDisplaySettings(last, previous).mSnapToZeroCrossingEnabled);
    EXPECT_EQ(last, 3u);
    EXPECT_EQ(previous, 1u);
    // One marker, though the source metadata has two by now.
    EXPECT_EQ(state.getMediaFileMetadata().getMarkers().getCount(), 1u);
    state.restoreProcessSettings(processSettings);
    EXPECT_EQ(processSettings.mDestFolderOption, 1);
    EXPECT_EQ(processSettings.mAudioPipeline.mArray.getCount(), 0u);
}
