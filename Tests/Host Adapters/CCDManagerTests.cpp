/*
 * Puts disc images into an emulated drive and checks what the CD manager makes of them: its table
 * of contents, the bounds of indexes, and the audio between those bounds. Inserting a disc yields
 * the table's first and last track; lookups then find an index's start and end, and reads move
 * forward from the start until the end flag or an error. The manager's functions are static and
 * share one current disc, so the order of inserting, ejecting and polling matters. One test
 * bypasses the drive and hands raw bytes to the parser.
 */
#include "CCDManager.h"
#include "SInsertedCD.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

namespace {

// Reads the whole index through requests of the given size; answers the bytes, or the first error.
SError sReadIndex(UInt8 track, UInt8 index, UInt32 requestBytes, std::vector<UInt8>& bytes)
{
    // One request serves the whole loop. Its position starts at the index's first sector and takes
    // over mReadEnd after a read, so consecutive reads join without a gap or an overlap.
    SCDReadRequest request;
    request.mTrackNumber = track;
    request.mIndexNumber = index;
    SError error = CCDManager::getIndexStart(track, index, request.mPosition);
    std::vector<UInt8> buffer(requestBytes);
    while (error == kNoError) {
        request.mDestination = buffer.data();
        request.mBytesRequested = requestBytes;
        error = CCDManager::getAudioData(request);
        if (error != kNoError)
            break;
        // Appends what was read, not what was asked for, as the last request usually reaches
        // beyond the index. After an error the bytes from earlier requests stay in the vector.
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + request.mBytesRead);
        request.mPosition = request.mReadEnd;
        if (request.mEndFlag != 0)
            break;
    }
    return error;
}

} // namespace

TEST(CCDManagerTests, DiscAGivesItsTracksAndIndexBounds)
{
    SInsertedCD disc(sDiscA());
    ASSERT_EQ(disc.mError, kNoError);
    EXPECT_EQ(disc.mFirst, 1);
    EXPECT_EQ(disc.mLast, 3);
    struct SCase {
        UInt8 mTrack;
        UInt8 mIndex;
        UInt32 mStart;
        UInt32 mEnd;
    };
    // Track 1 ends at 225 although track 2 begins at 375: the 150 sectors between belong to
    // neither index 1. Inside track 3, index 2 starts exactly where index 1 ends.
    const SCase cases[] = {{1, 1, 0, 225}, {2, 1, 375, 675}, {3, 1, 675, 750}, {3, 2, 750, 861}};
    for (const SCase& row : cases) {
        // A start value that is no bound on this disc, so a lookup that reports success without
        // writing its output is noticed.
        UInt32 start = 99999, end = 99999;
        EXPECT_EQ(CCDManager::getIndexStart(row.mTrack, row.mIndex, start), kNoError);
        EXPECT_EQ(CCDManager::getIndexEnd(row.mTrack, row.mIndex, end), kNoError);
        EXPECT_EQ(start, row.mStart) << (int) row.mTrack << "." << (int) row.mIndex;
        EXPECT_EQ(end, row.mEnd) << (int) row.mTrack << "." << (int) row.mIndex;
    }
    // Asks twice, so the answer must be the same once the index has already been looked up.
    for (int pass = 0; pass < 2; pass++) {
        UInt32 start = 99999;
        EXPECT_EQ(CCDManager::getIndexStart(1, 1, start), kNoError);
        EXPECT_EQ(start, 0u);
    }
}

// Index 2's start is looked up first and index 1's end second. Both name the boundary at 750, so
// the earlier search must not disturb the later one.
TEST(CCDManagerTests, AnIndexStartFoundBeforeItsEndIsTheSame)
{
    SInsertedCD disc(sDiscA());
    UInt32 start = 0, end = 0;
    ASSERT_EQ(CCDManager::getIndexStart(3, 2, start), kNoError);
    ASSERT_EQ(CCDManager::getIndexEnd(3, 1, end), kNoError);
    EXPECT_EQ(start, 750u);
    EXPECT_EQ(end, 750u);
}

// Track 1's span in the table is 0 to 375, and halving it gives 187, 281, 234 and then 210. Sector
// 210 lies just before the true end at 225, so believing its damaged Q could move the result.
TEST(CCDManagerTests, OneDamagedQIsOutvoted)
{
    SInsertedCD disc(sDiscA());
    // The search of track 1's index 1 reads sector 210 as its fourth middle sector.
    Host::COpticalDrive::setDamagedQSector(210);
    UInt32 end = 0;
    ASSERT_EQ(CCDManager::getIndexEnd(1, 1, end), kNoError);
    EXPECT_EQ(end, 225u);
}

TEST(CCDManagerTests, AnIndexReadsEverySectorUpToItsEnd)
{
    struct SCase {
        bool mHasIndex2;
        UInt8 mIndex;
        UInt32 mFirst;
        UInt32 mCount;
    };
    const SCase cases[] = {{false, 1, 1000, 1000}, {true, 1, 1000, 500}, {true, 2, 1500, 500}};
    for (const SCase& row : cases) {
        SCDImage image = sEvenDisc(3, 1000);
        // mTracks counts from zero, so this is track 2; its 1000 sectors split into 500 for each
        // index.
        if (row.mHasIndex2)
            image.mTracks[1].mIndexes.emplace_back(2, 1500);
        SInsertedCD disc(image);
        ASSERT_EQ(disc.mError, kNoError);
        // A sector holds 2352 bytes. The first size is five whole sectors; the second is seven and
        // 100 bytes more, so requests that do not end on a sector boundary must still add up to
        // the exact total.
        for (UInt32 requestBytes : {11760u, 2352u * 7 + 100}) {
            std::vector<UInt8> bytes;
            ASSERT_EQ(sReadIndex(2, row.mIndex, requestBytes, bytes), kNoError);
            ASSERT_EQ(bytes.size(), (size_t) row.mCount * 2352) << (int) row.mIndex;
            for (UInt32 sector : {0u, row.mCount - 1})
                EXPECT_EQ(std::vector<UInt8>(bytes.begin() + sector * 2352, bytes.begin() + (sector + 1) * 2352),
                          sCDSectorBytes(row.mFirst + sector));
        }
    }
}

TEST(CCDManagerTests, TheTableOfContentsKeepsOnlyThisDiscsAudioTracks)
{
    // With track 1 turned into data, the audio tracks keep their own numbers and sectors: the
    // first is 2, still at 375.
    SCDImage dataFirst = sDiscA();
    dataFirst.mTracks[0].mMode = "MODE1/2352";
    {
        SInsertedCD disc(dataFirst);
        EXPECT_EQ(disc.mError, kNoError);
        EXPECT_EQ(disc.mFirst, 2);
        EXPECT_EQ(disc.mLast, 3);
        UInt32 start = 0;
        EXPECT_EQ(CCDManager::getIndexStart(1, 1, start), CCDManager::kInvalidTrackError);
        EXPECT_EQ(CCDManager::getIndexStart(2, 1, start), kNoError);
        EXPECT_EQ(start, 375u);
    }
    {
        SCDImage dataOnly{"", {{"MODE1/2352", {{1, 0}}}}, 300};
        SInsertedCD disc(dataOnly);
        EXPECT_EQ(disc.mError, CCDManager::kNotAudioCDError);
        EXPECT_EQ(disc.mFirst, 0);
    }
    // Twelve tracks, then ten: track 11 is valid on the first disc and must be invalid on the
    // second, so nothing of the old table may remain.
    SInsertedCD twelve(sEvenDisc(12, 100), "twelve");
    ASSERT_EQ(twelve.mLast, 12);
    UInt32 start = 0;
    EXPECT_EQ(CCDManager::getIndexStart(11, 1, start), kNoError);
    CCDManager::ejectDisc();
    Host::CDiscMonitor::pollNow();
    SInsertedCD ten(sEvenDisc(10, 100), "ten");
    ASSERT_EQ(ten.mLast, 10);
    EXPECT_EQ(CCDManager::getIndexStart(11, 1, start), CCDManager::kInvalidTrackError);
    // A disc changed without an eject is read afresh.
    SInsertedCD other(sEvenDisc(4, 50), "other");
    Host::CDiscMonitor::removeImage(twelve.mFolder.mPath + "/twelve.cue");
    Host::CDiscMonitor::removeImage(ten.mFolder.mPath + "/ten.cue");
    Host::CDiscMonitor::pollNow();
    UInt8 first = 0, last = 0;
    ASSERT_EQ(CCDManager::readAudioCDTOC(first, last), kNoError);
    EXPECT_EQ(last, 4);
}

// The disc object is still in scope when the read fails, so it is the eject that makes the read
// answer kNoCDError. The table of contents is asked for after that scope has closed.
TEST(CCDManagerTests, NothingReadsAfterTheEjectOrWithoutADisc)
{
    {
        SInsertedCD disc(sDiscA());
        ASSERT_EQ(disc.mError, kNoError);
        EXPECT_EQ(CCDManager::ejectDisc(), kNoError);
        std::vector<UInt8> buffer(2352);
        SCDReadRequest request;
        request.mTrackNumber = 1;
        request.mIndexNumber = 1;
        request.mDestination = buffer.data();
        request.mBytesRequested = 2352;
        EXPECT_EQ(CCDManager::getAudioData(request), CCDManager::kNoCDError);
    }
    SLogRecorder log;
    UInt8 first = 1, last = 1;
    EXPECT_EQ(CCDManager::readAudioCDTOC(first, last), CCDManager::kNoCDError);
    EXPECT_TRUE((log.countErrors("Unable to get path of CD device") > 0));
    EXPECT_TRUE(CCDManager::isAudioCDFileSystem(0x4A48));
    EXPECT_FALSE(CCDManager::isAudioCDFileSystem(0x4244));
}

// A BIN shorter than its sheet: the lead-out is where the BIN ends, so a track that starts there or later lies
// after it in the table of contents, and one that the end cuts short reads past it. Neither reads as an empty or
// shortened track, except the last one, whose end is the lead-out itself.
TEST(CCDManagerTests, ATrackPastTheImagesEndIsAReadError)
{
    struct SCase {
        UInt32 mBinSectors;
        UInt8 mTrack;
        SError mError;
        // Read before the error, if any.
        UInt32 mSectors;
    };
    // Tracks are 100 sectors long. With 150 in the BIN, track 2 runs from 100 and loses its second
    // half, so 50 sectors arrive before the error. With 250, track 3 is the last one and ends
    // cleanly at the lead-out after 50.
    const SCase cases[] = {{150, 1, kNoError, 100}, {150, 2, CCDManager::kReadError, 50},
            {150, 3, CCDManager::kReadError, 0}, {200, 3, CCDManager::kReadError, 0}, {250, 2, kNoError, 100},
            {250, 3, kNoError, 50}};
    for (const SCase& row : cases) {
        SCOPED_TRACE(testing::Message() << "BIN of " << row.mBinSectors << " sectors, track " << (int) row.mTrack);
        SCDImage image = sEvenDisc(3, 100);
        image.mBinSectorCount = row.mBinSectors;
        SInsertedCD disc(image);
        ASSERT_EQ(disc.mError, kNoError);
        std::vector<UInt8> bytes;
        SLogRecorder log;
        // Five sectors a request divide the 50 readable ones evenly, so those arrive in ten whole
        // requests before the failing one.
        EXPECT_EQ(sReadIndex(row.mTrack, 1, 11760, bytes), row.mError);
        EXPECT_EQ(log.countErrors("reading from disc") > 0, row.mError != kNoError);
        EXPECT_EQ(bytes.size(), (size_t) row.mSectors * 2352);
    }
}

TEST(CCDManagerTests, TheParseReadsNothingPastItsLength)
{
    // Disc A's table cut after track 2's descriptor by its length field: track 2 ends where it starts.
    UInt8 bytes[2048] = {0, 2 + 5 * 11, 1, 1};
    // The last three bytes are minute, second and frame, at 75 frames a second and 150 frames
    // ahead of the sector number. Track 2 at 0:07:00 is 525 - 150 = 375, and the end at 0:13:36 is
    // 1011 - 150 = 861.
    const UInt8 descriptors[][11] = {{1, 0x10, 0, 0xA0, 0, 0, 0, 0, 1, 0, 0}, {1, 0x10, 0, 0xA1, 0, 0, 0, 0, 3, 0, 0},
            {1, 0x10, 0, 0xA2, 0, 0, 0, 0, 0, 13, 36}, {1, 0x10, 0, 1, 0, 0, 0, 0, 0, 2, 0},
            {1, 0x10, 0, 2, 0, 0, 0, 0, 0, 7, 0}, {1, 0x10, 0, 3, 0, 0, 0, 0, 0, 11, 0}};
    for (size_t i = 0; i < 6; i++)
        std::copy(descriptors[i], descriptors[i] + 11, bytes + 4 + 11 * i);
    SCDTrackTable table;
    UInt8 first = 0, last = 0;
    CCDManager::parseTOC(bytes, sizeof(bytes), table, first, last);
    // The last track is 2 even though the second descriptor names 3, so the number comes from the
    // tracks found within the length.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 2);
    ASSERT_NE(table.mTracks[2], nullptr);
    EXPECT_EQ(table.mTracks[1]->mEndSector, 375u);
    EXPECT_EQ(table.mTracks[2]->mStartSector, 375u);
    EXPECT_EQ(table.mTracks[3], nullptr);
    // The length field counts the bytes after itself: two more header bytes and now six
    // descriptors, which brings track 3 in.
    bytes[1] = 2 + 6 * 11;
    SCDTrackTable whole;
    CCDManager::parseTOC(bytes, sizeof(bytes), whole, first, last);
    EXPECT_EQ(last, 3);
    EXPECT_EQ(whole.mTracks[3]->mEndSector, 861u);
    SCDTrackTable cut;
    // One byte short of the fourth descriptor, the first that describes a track. The buffer length
    // wins over the larger length field, and with no track found the first number is 0.
    CCDManager::parseTOC(bytes, 4 + 4 * 11 - 1, cut, first, last);
    EXPECT_EQ(first, 0);
}
