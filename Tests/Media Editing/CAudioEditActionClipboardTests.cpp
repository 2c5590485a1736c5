/*
 * Runs copy, cut, delete and copy-to-data on a small stereo session and checks the samples, the
 * markup, the selection and the clipboard afterwards. Content is a ramp, so a sample's value tells
 * where it came from. A test sets the selection, starts an action, waits with settle() and reads
 * the result back through the clipboard or the working file. Finished actions are counted by
 * 'AEA1' and failed ones by 'AEA2', and the window keeps these across several actions of one test.
 */
#include "CAudioDisplaySettings.h"
#include "CAudioEditActionClipboard.h"
#include "CAudioEditSession.h"
#include "CMediaFileMetadata.h"
#include "SEditActionFixtures.h"
#include "SEditHarness.h"
#include "SPasteFixtures.h"

#include <gtest/gtest.h>

using namespace EditActionFixtures;
using namespace EditHarness;
using namespace PasteFixtures;

namespace {

// A stereo session holding a ramp of the frames, a marker at 8 and the selection 2..6 on the given channels.
struct SClipboardStage : SEditSessionStage {
    explicit SClipboardStage(UInt16 selectedChannels = 0xFFFF, UInt64 bitmap = 3, UInt64 frames = 10)
    {
        // Two values per frame: frame f holds ramp values 2f and 2f + 1.
        EXPECT_EQ(sInsertFrames(file(), sRamp(2 * frames), 0), kNoError);
        auto* marker = new CMarker;
        marker->mTime = samples(8);
        mSession->getMediaFileMetadata()->addMarker(marker);
        // The second time is a duration: 4 frames from frame 2 end before frame 6, so the marker
        // at 8 lies outside.
        mSession->setSelection(samples(2), samples(4), selectedChannels, bitmap);
    }
    const CAudioDisplaySettings& settings() const { return *mSession->getAudioDisplaySettings(); }
    UInt64 markerAt() const { return mSession->getMediaFileMetadata()->getMarkers()[0]->mTime.getSampleCount(); }
};

// Counts in samples, not frames, and leaves out `to`: frames 2 to 5 of a stereo ramp are
// sSlice(ramp, 4, 12).
std::vector<Float32> sSlice(const std::vector<Float32>& samples, size_t from, size_t to)
{
    return std::vector<Float32>(samples.begin() + (long) from, samples.begin() + (long) to);
}

} // namespace

TEST(CAudioEditActionClipboardTests, CopyingOneChannelPutsAOneChannelDictionaryOnThePasteboard)
{
    SClipboardStage stage(1, 2);
    stage.mSession->startCopy();
    ASSERT_TRUE(stage.settle());
    ASSERT_EQ(stage.mWindow.of('AEA1').size(), 1u);
    // No change flags, since a copy leaves the session's content as it was.
    EXPECT_TRUE(stage.mWindow.of('AEA1')[0].mFlags.empty());
    SClipboardInfo read = sReadClipboard();
    ASSERT_EQ(read.mError, kNoError);
    EXPECT_EQ(read.mChannels, 1);
    EXPECT_EQ(read.mBitmap, 2u);
    std::vector<Float32> ramp = sRamp(20);
    // Bitmap 2 selects the second channel, whose samples sit at odd places: frames 2 to 5 give 5,
    // 7, 9 and 11.
    EXPECT_EQ(read.mSamples, (std::vector<Float32>{ramp[5], ramp[7], ramp[9], ramp[11]}));
    EXPECT_EQ(sFrames(stage.file()), ramp);
}

TEST(CAudioEditActionClipboardTests, CuttingCopiesAndRemovesBothChannelsAndMovesLaterMarkupBack)
{
    // The same one-channel selection as for the copy above, but a cut shortens the file and so
    // takes both channels.
    SClipboardStage stage(1, 2);
    stage.mSession->startCut();
    ASSERT_TRUE(stage.settle());
    ASSERT_EQ(stage.mWindow.of('AEA1').size(), 1u);
    EXPECT_EQ(stage.mWindow.of('AEA1')[0].mFlags, (std::vector<std::string>{"EAc1", "EAc2", "EAc5", "EAc6"}));
    std::vector<Float32> ramp = sRamp(20);
    SClipboardInfo read = sReadClipboard();
    EXPECT_EQ(read.mChannels, 2);
    EXPECT_EQ(read.mSamples, sSlice(ramp, 4, 12));
    // What remains is frames 0 and 1 followed by frames 6 to 9.
    std::vector<Float32> kept = sSlice(ramp, 0, 4);
    std::vector<Float32> tail = sSlice(ramp, 12, 20);
    kept.insert(kept.end(), tail.begin(), tail.end());
    EXPECT_EQ(sFrames(stage.file()), kept);
    EXPECT_EQ(stage.settings().mSelectionStartTime.getSampleCount(), 0u);
    EXPECT_EQ(stage.settings().mSelectionDuration.getSampleCount(), 0u);
    // The marker was at 8, behind the removed range, and moves back by its 4 frames.
    EXPECT_EQ(stage.markerAt(), 4u);
    EXPECT_EQ(sName(stage.mSession->getUndoName()), "Cut");
}

TEST(CAudioEditActionClipboardTests, AnEmptySelectionCopiesNoSamplesAndDeletingItOnlyMovesTheSelection)
{
    SClipboardStage stage;
    stage.mSession->setSelection(stage.samples(5), stage.samples(0), 0xFFFF, 3);
    stage.mSession->startCopy();
    ASSERT_TRUE(stage.settle());
    SClipboardInfo read = sReadClipboard();
    ASSERT_EQ(read.mError, kNoError);
    EXPECT_TRUE(read.mSamples.empty());
    stage.mSession->setSelection(stage.samples(5), stage.samples(0), 0xFFFF, 3);
    stage.mSession->startDelete();
    ASSERT_TRUE(stage.settle());
    EXPECT_EQ(stage.mWindow.of('AEA1').size(), 2u);
    EXPECT_EQ(sFrames(stage.file()), sRamp(20));
    // The selection goes from frame 5 to 0 although nothing was removed; the marker stays at 8.
    EXPECT_EQ(stage.settings().mSelectionStartTime.getSampleCount(), 0u);
    EXPECT_EQ(stage.markerAt(), 8u);
}

TEST(CAudioEditActionClipboardTests, ASelectionAtTheEndFailsTheCopyAndChangesNothing)
{
    SClipboardStage stage;
    // Known content that a failed cut must leave alone; it would otherwise be unclear whether the
    // clipboard had been written.
    sPutOnClipboard(sEditInfo(1, 1, {0.5f}).getBinaryPropertyListData());
    // Starts at frame 10, exactly the end of the content, so there is nothing to copy.
    stage.mSession->setSelection(stage.samples(10), stage.samples(2), 0xFFFF, 3);
    stage.mSession->startCut();
    ASSERT_TRUE(stage.settle());
    EXPECT_EQ(stage.mWindow.of('AEA2').size(), 1u);
    EXPECT_EQ(sFrames(stage.file()), sRamp(20));
    EXPECT_EQ(sReadClipboard().mSamples, std::vector<Float32>{0.5f});
    // The failed cut's undo state went again.
    EXPECT_EQ(sName(stage.mSession->getUndoName()), "(none)");
}

TEST(CAudioEditActionClipboardTests, CopyToDataFillsTheCallersBlockWithTheMarkupInside)
{
    SClipboardStage stage;
    // Frames 6 to 9, which this time include the marker at 8.
    stage.mSession->setSelection(stage.samples(6), stage.samples(4), 0xFFFF, 3);
    CData data;
    stage.mSession->startCopyToData(&data);
    ASSERT_TRUE(stage.settle());
    ASSERT_EQ(stage.mWindow.of('AEA1').size(), 1u);
    EXPECT_TRUE(stage.mWindow.of('AEA1')[0].mFlags.empty());
    // Goes through the clipboard just so that sReadClipboard can take the data apart.
    sPutOnClipboard(data);
    SClipboardInfo read = sReadClipboard();
    EXPECT_EQ(read.mSamples, sSlice(sRamp(20), 12, 20));
    EXPECT_EQ(read.mMarkers, 1u);
}

TEST(CAudioEditActionClipboardTests, DeleteThenUndoBringsTheContentBack)
{
    SClipboardStage stage;
    stage.mSession->startDelete();
    ASSERT_TRUE(stage.settle());
    // 10 frames less the 4 selected.
    EXPECT_EQ(stage.file().getDuration().getSampleCount(), 6u);
    EXPECT_EQ(stage.markerAt(), 4u);
    stage.mSession->undo(false);
    EXPECT_EQ(sFrames(stage.file()), sRamp(20));
    EXPECT_EQ(stage.markerAt(), 8u);
}

// Copies of every channel without markup stream their list from the working file: the pasteboard, a data block and
// a cut get the bytes that the info copied into memory gives, across silence and the stream's pieces.
TEST(CAudioEditActionClipboardTests, StreamedCopiesGiveTheBytesOfTheInfoCopiedIntoMemory)
{
    SClipboardStage stage(0xFFFF, 3, 400000);
    // The silence lies at frames 100000 to 104999, inside the range selected next, and brings the
    // file to 405000 frames.
    ASSERT_EQ(stage.file().insertSilence(100000, 5000), kNoError);
    // Starts behind the marker at 8, so the range holds no markup and the copies can be streamed.
    stage.mSession->setSelection(stage.samples(10), stage.samples(350000), 0xFFFF, 3);
    CData expected;
    {
        // The action's own step just waits; the object is there to call the in-memory copy
        // directly. The enclosing block ends it before the session starts its own actions.
        CTestAction copier(stage.mSession->getAudioEditActionContext(), [](SAudioEditActionStepInfo&, UInt32& status) {
            status = CAudioEditAction::kStatusWaiting;
            return kNoError;
        });
        copier.setRange(CAudioEditAction::kRangeSelection);
        UInt32 status = 0;
        // Copying takes several calls. The limit of 100 keeps a step that does not finish from
        // hanging the test.
        for (int call = 0; (status != CAudioEditAction::kStatusFinished) && (call < 100); call++)
            ASSERT_EQ(copier.copySamplesStep(status), kNoError);
        ASSERT_EQ(copier.copyToCData(expected), kNoError);
    }
    auto clipboard = [] {
        return CClipboard::getClipboardDataForUTI(CAudioEditAction::mEditInfoTypeIdentifier,
                                                  CClipboard::mClipboardName);
    };
    stage.mSession->startCopy();
    ASSERT_TRUE(stage.settle());
    EXPECT_TRUE(clipboard() == expected);
    CData data;
    stage.mSession->startCopyToData(&data);
    ASSERT_TRUE(stage.settle());
    EXPECT_TRUE(data == expected);
    // Replaces the copy's result, which equals what the cut should write; without this the next
    // check would pass even if the cut wrote nothing.
    sPutOnClipboard(CData("other", 5));
    stage.mSession->startCut();
    ASSERT_TRUE(stage.settle());
    EXPECT_TRUE(clipboard() == expected);
    // 55000 frames are left, so the cut removed the whole range that it had streamed.
    EXPECT_EQ(stage.file().getDuration().getSampleCount(), 405000u - 350000u);
    EXPECT_EQ(stage.mWindow.of('AEA1').size(), 3u);
}
