/*
 * Pulls sound out of edit media files through CEditMediaFileReaderInputUnit and compares it,
 * sample for sample, with a model built by hand. The files are filled with ramp samples or silence
 * first; then a read range and channel mask are set on the file, or handed over in a cursor, and a
 * capture sink pulls the unit until it answers the end of data. The offered format, the logged
 * name and the fatal pull without a file are checked as well.
 */
#include "CEditMediaFileReaderInputUnit.h"

#include "CAudioTrackMediaInfo.h"
#include "FatalPathExpectations.h"
#include "TestMPUs.h"
#include "../Media Files/SEditMediaFileFixtures.h"
#include "SLogRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;
using testing::EndsWith;

namespace {

// Counts the calls to prepareForRead() and then passes them on, so a test can tell that a whole
// run of pulls prepared the file just once.
class CCountingEditMediaFile : public CEditMediaFile {
public:
    using CEditMediaFile::CEditMediaFile;

    SError prepareForRead() override
    {
        mPrepareCount++;
        return CEditMediaFile::prepareForRead();
    }

    UInt32 mPrepareCount = 0;
};

std::unique_ptr<CCountingEditMediaFile> sMakeCountingFile(UInt16 channels)
{
    CFileMediaInfo info(nullptr);
    CAudioTrackMediaInfo* track = info.addAudioTrackMediaInfo();
    track->setChannels(channels);
    track->setSampleRate(48000.0f);
    return std::make_unique<CCountingEditMediaFile>(info);
}

// Dividing by a power of two keeps these small indexes exact in Float32 and every value distinct,
// so a shift by one frame or one channel fails an exact comparison.
std::vector<Float32> sRamp(UInt64 samples)
{
    std::vector<Float32> values(samples);
    for (UInt64 index = 0; index < samples; index++)
        values[index] = (Float32) index / 4096.0f;
    return values;
}

}

TEST(CEditMediaFileReaderInputUnitTests, ItDeliversTheReadRangeAndChannelsPreparingOnce)
{
    auto file = sMakeCountingFile(3);
    std::vector<Float32> samples = sRamp(3000 * 3);
    ASSERT_EQ(sInsertFrames(*file, samples, 0), kNoError);
    // The silence takes up frames 1000 to 1009 and pushes later samples back by 10, so the file is
    // 3010 frames long.
    ASSERT_EQ(file->insertSilence(1000, 10), kNoError);
    file->setReadRange(100, 1500);
    // Bits 1 and 2 of the mask pick the second and third channel of three; the count of 2 matches
    // the bits set.
    file->setReadChannels(2, 0b110);
    SMPUEvents events;
    CTestCaptureSinkMPU sink("sink", events, 1, 4096);
    sink.setAudioTrackInSource(0, new CEditMediaFileReaderInputUnit(file.get()), 0);
    EXPECT_EQ(sRunToEnd(sink), kEndOfDataError);
    EXPECT_EQ(file->mPrepareCount, 1u);

    std::vector<Float32> expected;
    // The range starts at 100 and is 1500 long, so it ends before 1600. Frame 1010 must hold what
    // was inserted as frame 1000, hence the 10 taken off behind the silence.
    for (UInt64 frame = 100; frame < 1600; frame++)
        for (UInt64 channel : {1u, 2u})
            expected.push_back((frame < 1000) ? samples[(frame * 3) + channel] :
                               (frame < 1010) ? 0.0f : samples[((frame - 10) * 3) + channel]);
    EXPECT_EQ(sink.getAllFloats(), expected);
    // Blocks carry where they lie in the sound, and none crosses the silence.
    ASSERT_GE(sink.mBlocks.size(), 3u);
    EXPECT_EQ(sink.mBlocks[0].mPosition, 100u);
    UInt64 position = 100;
    // Only blocks read without error move the position on. They must follow each other without a
    // gap, and one that starts before frame 1000 must end there at the latest, which gives at
    // least three: before, inside and after the silence.
    for (const STestBlock& block : sink.mBlocks)
        if (block.mResult == kNoError) {
            EXPECT_EQ(block.mPosition, position);
            EXPECT_TRUE((position >= 1000) || (position + block.mBuffers[0].mFrameCount <= 1000));
            position += block.mBuffers[0].mFrameCount;
        }
    EXPECT_EQ(position, 1600u);
}

TEST(CEditMediaFileReaderInputUnitTests, ItOffersTheDecodingFormatAndNamesItsRange)
{
    auto file = sMakeCountingFile(2);
    ASSERT_EQ(file->insertSilence(0, 1000), kNoError);
    // The second argument is a length, so the log below has to name 600 as the end, not 500.
    file->setReadRange(100, 500);
    auto* reader = new CEditMediaFileReaderInputUnit(file.get());
    TPtrArray<CAudioTrackMediaInfo*> formats = reader->getAudioTrackOutFormats(0);
    ASSERT_EQ(formats.getCount(), 1u);
    EXPECT_EQ(formats[0]->getChannelCount(), 2u);
    EXPECT_EQ(formats[0]->getSampleRate(false), 48000.0f);

    SLogRecorder recorder;
    reader->logInstance(CMPU::kKindAudio, 0, 0);
    std::string name = file->getName().getCString().getBytes();
    EXPECT_THAT(SLogRecorder::getMessages(),
                ElementsAre(EndsWith("Edit Media File Reader Input Unit: " + name + " (samples 100 to 600)")));
    // This unit was never connected to a sink, so the test has to release it itself.
    CMPU::releaseSource(reader);
}

// A unit made with a cursor reads, offers and names the cursor's range and channels, whatever the file's own read
// state says, and never moves it.
TEST(CEditMediaFileReaderInputUnitTests, WithACursorItReadsThatAndLeavesTheFilesReadStateAlone)
{
    auto file = sMakeCountingFile(3);
    std::vector<Float32> samples = sRamp(1000 * 3);
    ASSERT_EQ(sInsertFrames(*file, samples, 0), kNoError);
    auto* reader = new CEditMediaFileReaderInputUnit(*file, file->makeCursor(100, 500, 2, 0b011));
    // The file's own state now differs from the cursor in start, length, channel count and mask,
    // so a unit that looked at it would offer one channel or log other numbers.
    file->setReadRange(0, 10);
    file->setReadChannels(1, 0b100);
    TPtrArray<CAudioTrackMediaInfo*> formats = reader->getAudioTrackOutFormats(0);
    ASSERT_EQ(formats.getCount(), 1u);
    EXPECT_EQ(formats[0]->getChannelCount(), 2u);
    SLogRecorder recorder;
    reader->logInstance(CMPU::kKindAudio, 0, 0);
    std::string name = file->getName().getCString().getBytes();
    EXPECT_THAT(SLogRecorder::getMessages(),
                ElementsAre(EndsWith("Edit Media File Reader Input Unit: " + name + " (samples 100 to 600)")));

    SMPUEvents events;
    CTestCaptureSinkMPU sink("sink", events, 1, 4096);
    sink.setAudioTrackInSource(0, reader, 0);
    EXPECT_EQ(sRunToEnd(sink), kEndOfDataError);
    // Checked before sReadAll() below, so the count covers the unit's run alone.
    EXPECT_EQ(file->mPrepareCount, 1u);
    std::vector<Float32> expected;
    for (UInt64 frame = 100; frame < 600; frame++)
        for (UInt64 channel : {0u, 1u})
            expected.push_back(samples[(frame * 3) + channel]);
    EXPECT_EQ(sink.getAllFloats(), expected);
    UInt64 start = 0, length = 0;
    file->getReadRange(start, length);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(length, 10u);
    std::vector<Float32> own;
    // Mask 0b100 leaves the third sample of each frame, and the file's own range is still its
    // first ten frames.
    for (UInt64 frame = 0; frame < 10; frame++)
        own.push_back(samples[(frame * 3) + 2]);
    EXPECT_EQ(sReadAll(*file), own);
}

TEST(CEditMediaFileReaderInputUnitTests, WithoutAWorkingFileAPullIsFatal)
{
    // Construction accepts a null file; it is the pull that must end in the fatal path.
    CEditMediaFileReaderInputUnit reader(nullptr);
    CAudioDataArray buffers(1, 1024);
    SMPUReadInfo info;
    EXPECT_FATAL_IN(reader.readAudioData(0, buffers, info, SMPUReadRequest::getDefault()), "readAudioData");
}
