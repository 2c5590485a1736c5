/*
 * Reads sectors of disc images through the CD reader unit and compares them with the bytes each
 * sector should hold. In the tests that read, a disc is inserted first, then setup() chooses a
 * track and an index, and pulls deliver its sectors in order until the end of the data or a read
 * error stops them. Sectors have 2352 bytes, or 588 frames of 4 bytes, and 75 of them make a
 * second.
 */
#include "CAudioCDReaderInputUnit.h"

#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CMPUSupport.h"
#include "SInsertedCD.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

namespace {

struct SPull {
    SError mError;
    std::vector<UInt8> mBytes;
    UInt32 mFrames;
};

// Makes one pull into a new buffer and copies what it holds, since the buffer is gone on return.
// The copy is taken on errors too, so tests can check that it is empty.
SPull sPull(CAudioCDReaderInputUnit& unit, UInt32 capacity, const SMPUReadRequest& request)
{
    CAudioDataArray buffers(1, capacity);
    SMPUReadInfo info;
    SError error = unit.readAudioData(0, buffers, info, request);
    CAudioData& buffer = *buffers.getAudioData(0);
    const auto* bytes = static_cast<const UInt8*>(buffer.getBytes());
    return SPull{error, std::vector<UInt8>(bytes, bytes + buffer.getUsedByteCount()), buffer.getFrameCount()};
}

const SMPUReadRequest kContinue{SMPUReadRequest::kModeContinue, CTimeInfo()};

} // namespace

TEST(CAudioCDReaderInputUnitTests, PullsDeliverFiveSectorsAtMostAndThenTheEnd)
{
    SInsertedCD disc(sDiscA());
    ASSERT_EQ(disc.mError, kNoError);
    auto* unit = new CAudioCDReaderInputUnit;
    ASSERT_EQ(unit->setup(3, 1), kNoError);
    std::vector<UInt8> all;
    SPull pull{};
    int pulls = 0;
    // 16384 bytes would hold six sectors, but a pull gives five at most: 11760 bytes or 2940
    // frames.
    while ((pull = sPull(*unit, 16384, kContinue)).mError == kNoError) {
        EXPECT_LE(pull.mBytes.size(), 11760u);
        EXPECT_EQ(pull.mFrames * 4, pull.mBytes.size());
        if (pulls++ == 0) {
            EXPECT_EQ(pull.mFrames, 2940u);
        }
        all.insert(all.end(), pull.mBytes.begin(), pull.mBytes.end());
    }
    EXPECT_EQ(pull.mError, kEndOfDataError);
    EXPECT_TRUE(pull.mBytes.empty());
    // Track 3's index 1 is sectors 675 to 749.
    ASSERT_EQ(all.size(), 75u * 2352);
    EXPECT_EQ(std::vector<UInt8>(all.begin(), all.begin() + 2352), sCDSectorBytes(675));
    EXPECT_EQ(std::vector<UInt8>(all.end() - 2352, all.end()), sCDSectorBytes(749));
    // The end is reported again on a later pull.
    EXPECT_EQ(sPull(*unit, 16384, kContinue).mError, kEndOfDataError);

    auto formats = unit->getAudioTrackOutFormats(0);
    ASSERT_EQ(formats.getCount(), 1u);
    EXPECT_EQ(formats[0]->getCodecTypeID(), (UInt32) 'NONE');
    EXPECT_EQ(formats[0]->getBitDepth(), 16);
    EXPECT_EQ(formats[0]->getSampleRate(false), 44100.0f);
    delete unit;
}

TEST(CAudioCDReaderInputUnitTests, ASeekToOneSecondStartsSeventyFiveSectorsIn)
{
    SInsertedCD disc(sDiscA());
    CAudioCDReaderInputUnit unit;
    ASSERT_EQ(unit.setup(2, 1), kNoError);
    SPull pull = sPull(unit, 2352, SMPUReadRequest{SMPUReadRequest::kModeSeek, CTimeInfo(1.0f)});
    ASSERT_EQ(pull.mError, kNoError);
    // Track 2 starts at sector 375, and the next pull goes on from where this one stopped.
    EXPECT_EQ(pull.mBytes, sCDSectorBytes(375 + 75));
    EXPECT_EQ(sPull(unit, 2352, kContinue).mBytes, sCDSectorBytes(375 + 76));
}

TEST(CAudioCDReaderInputUnitTests, BadNumbersAndMissingSetUpAreRefused)
{
    SLogRecorder log;
    CAudioCDReaderInputUnit unit;
    EXPECT_EQ(sPull(unit, 16384, kContinue).mError, kParameterError);
    // Both numbers are refused at 0 and at 100. These four calls and the pull before setup make
    // the five logged errors.
    for (auto [track, index] : {std::pair<UInt8, UInt8>{100, 1}, {1, 0}, {0, 1}, {1, 100}})
        EXPECT_EQ(unit.setup(track, index), kParameterError) << (int) track << "." << (int) index;
    EXPECT_GE(log.countErrors("broken precondition"), 5u);
    // The numbers are in range this time, so the missing disc is what fails.
    EXPECT_EQ(unit.setup(1, 1), CCDManager::kInvalidTrackError) << "no disc";
}

TEST(CAudioCDReaderInputUnitTests, TheLogNamesTrackAndIndex)
{
    SInsertedCD disc(sDiscA());
    CAudioCDReaderInputUnit unit;
    ASSERT_EQ(unit.setup(2, 1), kNoError);
    SLogRecorder log;
    unit.logInstance(CMPU::kKindAudio, 0, 0);
    EXPECT_EQ(log.countMessages("Audio CD Reader Input Unit: Track 2, Index 1"), 1u);
}

TEST(CAudioCDReaderInputUnitTests, AReadErrorLeavesTheBufferEmpty)
{
    SCDImage image = sEvenDisc(3, 100);
    // The image ends before sector 150, halfway through track 2, which covers 100 to 199.
    image.mBinSectorCount = 150;
    SInsertedCD disc(image);
    CAudioCDReaderInputUnit unit;
    ASSERT_EQ(unit.setup(2, 1), kNoError);
    SPull pull{};
    while ((pull = sPull(unit, 16384, kContinue)).mError == kNoError) {
    }
    EXPECT_EQ(pull.mError, CCDManager::kReadError);
    EXPECT_TRUE(pull.mBytes.empty());
}

namespace {

// The sectors of the index, pulled to its end: the bytes delivered and the error that ended the pulls.
std::pair<std::vector<UInt8>, SError> sPullAll(CAudioCDReaderInputUnit& unit, UInt32 capacity)
{
    std::vector<UInt8> all;
    SPull pull{};
    while ((pull = sPull(unit, capacity, kContinue)).mError == kNoError)
        all.insert(all.end(), pull.mBytes.begin(), pull.mBytes.end());
    // The loop drops the bytes of the last pull, so it must have none.
    EXPECT_TRUE(pull.mBytes.empty());
    return {all, pull.mError};
}

// The end is exclusive: 101 and 202 give sectors 101 to 201.
std::vector<UInt8> sSectorsBytes(UInt32 start, UInt32 end)
{
    std::vector<UInt8> bytes;
    for (UInt32 sector = start; sector < end; sector++) {
        std::vector<UInt8> one = sCDSectorBytes(sector);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    return bytes;
}

} // namespace

// Plain and through paranoia, with indexes that end inside a read of several sectors and pulls of several sizes.
TEST(CAudioCDReaderInputUnitTests, EverySectorOfTheIndexComesOnceWhereverItEnds)
{
    for (bool paranoid : {false, true}) {
        // The setting belongs to the class, not to one drive. It is made before the disc goes in
        // and put back to false once the disc is gone, or later tests would run with it.
        Host::COpticalDrive::setForcesParanoia(paranoid);
        {
            // 101 sectors are no multiple of five, so a last read of full size would run into the
            // next track.
            SInsertedCD disc(sEvenDisc(3, 101));
            ASSERT_EQ(disc.mError, kNoError);
            // Room for six, one and three sectors; the 100 bytes left over in the last hold no
            // whole sector and must stay unused.
            for (UInt32 capacity : {16384u, 2352u, 3u * 2352 + 100}) {
                CAudioCDReaderInputUnit unit;
                ASSERT_EQ(unit.setup(2, 1), kNoError);
                auto [bytes, error] = sPullAll(unit, capacity);
                EXPECT_EQ(error, kEndOfDataError);
                EXPECT_TRUE(bytes == sSectorsBytes(101, 202)) << paranoid << " " << capacity << " " << bytes.size();
            }
            CAudioCDReaderInputUnit unit;
            ASSERT_EQ(unit.setup(3, 1), kNoError);
            ASSERT_EQ(sPull(unit, 16384, kContinue).mBytes, sSectorsBytes(202, 207));
            // One second into track 3 is sector 202 + 75, whatever was read before the seek.
            SPull pull = sPull(unit, 16384, SMPUReadRequest{SMPUReadRequest::kModeSeek, CTimeInfo(1.0f)});
            EXPECT_EQ(pull.mBytes, sSectorsBytes(277, 282)) << paranoid;
            EXPECT_TRUE(sPullAll(unit, 16384).first == sSectorsBytes(282, 303)) << paranoid;
        }
        Host::COpticalDrive::setForcesParanoia(false);
    }
}

TEST(CAudioCDReaderInputUnitTests, AShortImageDeliversEverySectorItHolds)
{
    SCDImage image = sEvenDisc(3, 100);
    image.mBinSectorCount = 150;
    for (bool paranoid : {false, true}) {
        Host::COpticalDrive::setForcesParanoia(paranoid);
        {
            SInsertedCD disc(image);
            CAudioCDReaderInputUnit unit;
            ASSERT_EQ(unit.setup(2, 1), kNoError);
            auto [bytes, error] = sPullAll(unit, 16384);
            // The 50 sectors that the image has of track 2 must all come before the error.
            EXPECT_EQ(error, CCDManager::kReadError) << paranoid;
            EXPECT_TRUE(bytes == sSectorsBytes(100, 150)) << paranoid << " " << bytes.size() / 2352;
        }
        Host::COpticalDrive::setForcesParanoia(false);
    }
}
