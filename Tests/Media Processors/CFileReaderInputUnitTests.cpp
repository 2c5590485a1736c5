/*
 * Reads files through CFileReaderInputUnit, and sets of one-channel files through
 * CSplitFileReaderInputUnit, without a sink: the tests pull the blocks themselves. The usual order
 * is setup() with the file, then choosing an output format from those offered, then
 * readAudioData() until it answers an error. Files come from sox or from the test format of
 * CTestTracksMediaFile, whose static members set the track length and count the live objects.
 * Positions, block sizes, log lines, release and damaged input are covered.
 */
#include "CFileReaderInputUnit.h"

#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CTestTracksMediaFile.h"
#include "FatalPathExpectations.h"
#include "OpenDescriptors.h"
#include "SPipelineFixtures.h"
#include "TestMPUs.h"
#include "SLogRecorder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

using testing::ElementsAre;
using testing::EndsWith;

namespace {

// Mono 16-bit files of one take, 0.25 s each and the last 0.1 s when asked, a tone of its own in each.
std::vector<std::string> sMakeChannelFiles(const SPipelineLibrary& library, UInt32 count, bool lastIsShorter)
{
    std::vector<std::string> names;
    for (UInt32 channel = 0; channel < count; channel++) {
        std::string name = "take." + std::to_string(channel + 1) + ".wav";
        // At 44100 Hz, 0.25 seconds are 11025 frames and 0.1 seconds are 4410, the counts the
        // tests below rely on.
        std::string seconds = (lastIsShorter && (channel + 1 == count)) ? "0.1" : "0.25";
        EXPECT_EQ(sRunProgram({"sox", "-n", "-b", "16", "-r", "44100", "-c", "1", library.getPath(name), "synth",
                               seconds, "sine", std::to_string(300 * (channel + 1))}),
                  0);
        names.push_back(name);
    }
    return names;
}

}

TEST(CFileReaderInputUnitTests, AFileNoReaderAcceptsLogsThatItCouldNotBeCreated)
{
    SPipelineLibrary library;
    std::unique_ptr<CFileMediaInfo> info = CTestTracksMediaFile::sMakeInfo(1);
    info->setFileTypeID('none');
    auto* reader = new CFileReaderInputUnit(info.get());
    // The failed setup() leaves a unit that can still be logged and deleted, and the log line
    // tells what went wrong.
    EXPECT_EQ(reader->setup(library.getFile("missing.wav")), kMediaFileCouldNotCreateError);
    SLogRecorder recorder;
    reader->logInstance(CMPU::kKindAudio, 0, 1);
    EXPECT_THAT(SLogRecorder::getMessages(), ElementsAre(EndsWith(" \tFile Reader Input Unit: could not create file")));
    delete reader;
}

TEST(CFileReaderInputUnitTests, ATrackOutputWithoutAMediaFileIsFatal)
{
    std::unique_ptr<CFileMediaInfo> info = CTestTracksMediaFile::sMakeInfo(1);
    // setup() is never called, so the unit has no media file behind it; both reading and asking
    // for formats must then be fatal.
    CFileReaderInputUnit reader(info.get());
    CAudioDataArray buffers(1, 1024);
    SMPUReadInfo readInfo;
    EXPECT_FATAL_IN((void) reader.readAudioData(0, buffers, readInfo, SMPUReadRequest::getDefault()), "readAudioData");
    EXPECT_FATAL_IN((void) reader.getAudioTrackOutFormats(0), "getAudioTrackOutFormats");
}

TEST(CFileReaderInputUnitTests, EachBlockCarriesThePositionOfItsFirstFrameAndASeekRestartsIt)
{
    SPipelineLibrary library;
    sStartMediaFileRegistry();
    // A static value shared by all files of the test format, so it is set before a file is opened.
    CTestTracksMediaFile::sFramesPerTrack = 10000;
    std::unique_ptr<CFileMediaInfo> info = CTestTracksMediaFile::sMakeInfo(2);
    CFileX file = library.getFile("two.ttrk");
    // Opening for writing and closing again leaves an empty file on disk for the reader to open.
    ASSERT_EQ(file.open(CFileX::kOpenModeWrite), kNoError);
    ASSERT_EQ(file.close(), kNoError);
    auto* reader = new CFileReaderInputUnit(info.get());
    ASSERT_EQ(reader->setup(file), kNoError);
    EXPECT_EQ(reader->getAudioTrackOutCount(), 2u);
    // Only the second track is used, so its index 1 appears in each pull.
    reader->setAudioTrackOutFormat(1, *reader->getAudioTrackOutFormats(1)[0]);
    // 8000 bytes hold 4000 frames, so the three pulls start at 0, 4000 and 8000 of the 10000
    // frames.
    CAudioDataArray buffers(1, 8000);
    SMPUReadInfo readInfo;
    std::vector<UInt64> positions;
    for (int pull = 0; pull < 3; pull++) {
        ASSERT_EQ(reader->readAudioData(1, buffers, readInfo, SMPUReadRequest::getDefault()), kNoError);
        positions.push_back(buffers.getTimeInfo().getSampleCount());
        // This is 4000 on all three pulls while the position moves on, so the start of a block has
        // to be taken from the buffers.
        EXPECT_EQ(readInfo.mTime.getSampleCount(), 4000u);
    }
    // After the seek the position must be 100, and not go on counting from the earlier pulls.
    SMPUReadRequest seek{SMPUReadRequest::kModeSeek, CTimeInfo(CTimeInfo::kFormatSamples, 100, 44100.0f)};
    ASSERT_EQ(reader->readAudioData(1, buffers, readInfo, seek), kNoError);
    positions.push_back(buffers.getTimeInfo().getSampleCount());
    EXPECT_EQ(positions, (std::vector<UInt64>{0, 4000, 8000, 100}));
    delete reader;
}

TEST(CFileReaderInputUnitTests, AReaderGoesWithItsFileOnceEveryOutputIsReleased)
{
    SPipelineLibrary library;
    sStartMediaFileRegistry();
    std::unique_ptr<CFileMediaInfo> info = CTestTracksMediaFile::sMakeInfo(2);
    CFileX file = library.getFile("released.ttrk");
    ASSERT_EQ(file.open(CFileX::kOpenModeWrite), kNoError);
    ASSERT_EQ(file.close(), kNoError);
    // Counted after the test file is closed again, so that the reader's own descriptor is the only
    // difference.
    int descriptors = sCountOpenDescriptors();
    auto* reader = new CFileReaderInputUnit(info.get());
    ASSERT_EQ(reader->setup(file), kNoError);
    EXPECT_EQ(CTestTracksMediaFile::sLiveCount, 1);
    EXPECT_EQ(sCountOpenDescriptors(), descriptors + 1);
    // The unit has two track outputs and takes one release for each. The first must leave the
    // object and its open file alone; the second destroys both.
    CMPU::releaseSource(reader);
    EXPECT_EQ(CTestTracksMediaFile::sLiveCount, 1);
    CMPU::releaseSource(reader);
    EXPECT_EQ(CTestTracksMediaFile::sLiveCount, 0);
    EXPECT_EQ(sCountOpenDescriptors(), descriptors);
}

TEST(CFileReaderInputUnitTests, ChannelFilesArriveTogetherNotInterleaved)
{
    if (!sHasProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    SPipelineLibrary library;
    CMediaAsset* asset = library.addAsset(sMakeChannelFiles(library, 2, false));
    ASSERT_NE(asset, nullptr);
    auto* reader = new CSplitFileReaderInputUnit(asset);
    ASSERT_EQ(reader->setup(asset->getFiles()), kNoError);
    TPtrArray<CAudioTrackMediaInfo*> formats = reader->getAudioTrackOutFormats(0);
    ASSERT_EQ(formats.getCount(), 1u);
    EXPECT_EQ(formats[0]->getChannels(), 2);
    // Each file fills a buffer of its own, so the two channels are offered as one format that is
    // not interleaved.
    EXPECT_FALSE(formats[0]->isInterleaved());
    reader->setAudioTrackOutFormat(0, *formats[0]);
    SLogRecorder recorder;
    reader->logInstance(CMPU::kKindAudio, 0, 0);
    EXPECT_THAT(SLogRecorder::getMessages(),
                ElementsAre(EndsWith(" Split File Reader Input Unit (2 files): \"take.1.wav, take.2.wav\", 11025 samples")));
    CAudioDataArray buffers(2, 8192);
    SMPUReadInfo readInfo;
    UInt64 frames = 0;
    SError error;
    while ((error = reader->readAudioData(0, buffers, readInfo, SMPUReadRequest::getDefault())) == kNoError) {
        EXPECT_EQ(buffers.getAudioData(0)->getFrameCount(), buffers.getAudioData(1)->getFrameCount());
        // A block's position must equal the frames delivered before it, so neither a gap nor an
        // overlap can pass.
        EXPECT_EQ(buffers.getTimeInfo().getSampleCount(), frames);
        frames += buffers.getAudioData(0)->getFrameCount();
    }
    EXPECT_EQ(error, kEndOfDataError);
    EXPECT_EQ(frames, 11025u);
    // Two files cannot fill three buffers, and such a mismatch is fatal, not an error to return.
    CAudioDataArray three(3, 8192);
    EXPECT_FATAL_IN((void) reader->readAudioData(0, three, readInfo, SMPUReadRequest::getDefault()), "readAudioData");
    delete reader;
}

TEST(CFileReaderInputUnitTests, UnequalChannelBlocksAreCutToTheShortestWithALogLine)
{
    if (!sHasProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    SPipelineLibrary library;
    CMediaAsset* asset = library.addAsset(sMakeChannelFiles(library, 6, true));
    ASSERT_NE(asset, nullptr);
    auto* reader = new CSplitFileReaderInputUnit(asset);
    ASSERT_EQ(reader->setup(asset->getFiles()), kNoError);
    reader->setAudioTrackOutFormat(0, *reader->getAudioTrackOutFormats(0)[0]);
    // 4410 frames in the short file: the first block of 6000 bytes per channel is cut.
    CAudioDataArray buffers(6, 6 * 6000);
    SMPUReadInfo readInfo;
    SLogRecorder recorder;
    ASSERT_EQ(reader->readAudioData(0, buffers, readInfo, SMPUReadRequest::getDefault()), kNoError);
    for (UInt32 channel = 0; channel < 6; channel++)
        EXPECT_EQ(buffers.getAudioData(channel)->getFrameCount(), 3000u);
    ASSERT_EQ(reader->readAudioData(0, buffers, readInfo, SMPUReadRequest::getDefault()), kNoError);
    for (UInt32 channel = 0; channel < 6; channel++) {
        EXPECT_EQ(buffers.getAudioData(channel)->getFrameCount(), 1410u);
        // The byte count has to shrink with the frame count: 1410 frames of 2 bytes.
        EXPECT_EQ(buffers.getAudioData(channel)->getUsedByteCount(), 2820u);
    }
    // Both pulls together leave a single line, the one for the cut block.
    EXPECT_THAT(SLogRecorder::getMessages(),
                ElementsAre(EndsWith(" CSplitFileReaderInputUnit - Reading buffers that are not identical in size.")));
    // The sound ends with the shortest file, though the other five still hold 6615 frames each.
    EXPECT_EQ(reader->readAudioData(0, buffers, readInfo, SMPUReadRequest::getDefault()), kEndOfDataError);
    delete reader;
}

TEST(CFileReaderInputUnitTests, TruncatedAndLyingFilesEndShortOrFailButNeverCrash)
{
    if (!sHasProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    SPipelineLibrary library;
    ASSERT_EQ(sRunProgram({"sox", "-n", "-b", "16", "-r", "44100", "-c", "2", library.getPath("whole.wav"), "synth",
                           "0.2", "noise"}),
              0);
    std::string whole;
    // cat hands over the bytes of the file through the captured output.
    ASSERT_EQ(sRunProgram({"cat", library.getPath("whole.wav")}, &whole), 0);
    // The fixed seed gives the same 60 damaged files on each run, so a failure can be repeated.
    std::mt19937 random(25);
    for (int round = 0; round < 60; round++) {
        // At least the first 44 bytes stay, and at least one byte is cut from the end. A round
        // with no further damage keeps a header that promises more data than there is.
        std::string bytes = whole.substr(0, 44 + (random() % (whole.size() - 44)));
        // Bytes 40 to 43 hold the data size, lowest byte first. The low three become 0x7F7F7F, or
        // 8355711 bytes, while the whole sound has only 35280.
        if (round % 3 == 1) // a data size far past the end
            bytes[40] = bytes[41] = bytes[42] = (char) 0x7F;
        // The flips can hit the header as well as the samples, and may hit one place twice.
        if (round % 3 == 2) // bytes flipped anywhere
            for (int flip = 0; flip < 8; flip++)
                bytes[random() % bytes.size()] = (char) random();
        std::string name = "cut" + std::to_string(round) + ".wav";
        CFileX file = library.getFile(name);
        ASSERT_EQ(file.open(CFileX::kOpenModeWrite), kNoError);
        ASSERT_EQ(file.write(bytes.data(), bytes.size()), kNoError);
        ASSERT_EQ(file.close(), kNoError);
        CMediaAsset* asset = library.addAsset({name});
        // Refusing a damaged file, or finding no audio track in it, is a good outcome too, so the
        // round ends there.
        if ((asset == nullptr) || (asset->getFileMediaInfoAtIndex(0)->getAudioTrackMediaInfoCount() == 0))
            continue;
        auto* reader = new CFileReaderInputUnit(asset->getFileMediaInfoAtIndex(0));
        if (reader->setup(library.getFile(name)) == kNoError) {
            TPtrArray<CAudioTrackMediaInfo*> formats = reader->getAudioTrackOutFormats(0);
            if (!formats.isEmpty()) {
                reader->setAudioTrackOutFormat(0, *formats[0]);
                CAudioDataArray buffers(1, 16384);
                SMPUReadInfo readInfo;
                UInt64 frames = 0;
                // The limit on frames stops a reader that would never report an end; the check
                // below then fails in place of a test that hangs.
                while ((reader->readAudioData(0, buffers, readInfo, SMPUReadRequest::getDefault()) == kNoError) &&
                       (frames < 1000000))
                    frames += buffers.getAudioData(0)->getFrameCount();
                // 0.2 seconds at 44100 Hz are 8820 frames, the length of the undamaged file, and
                // no damage may yield more.
                EXPECT_LE(frames, 8820u);
            }
        }
        // Stands outside the check of setup(), so a unit whose setup failed is deleted as well.
        delete reader;
    }
}
