#include "CCueSheetIndexes.h"
#include "CDImages.h"
#include "COpticalDrive.h"
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

using Host::CCueSheetIndexes;
using Host::COpticalDrive;

namespace {

struct STOCEntry {
    int mPoint;
    bool mIsData;
    uint32_t mSector;
};

// The descriptors of a format-2 table of contents, with each PMSF address as a sector.
std::vector<STOCEntry> sReadTOC(const std::vector<uint8_t>& bytes)
{
    std::vector<STOCEntry> entries;
    size_t end = 2 + (((size_t) bytes.at(0) << 8) | bytes.at(1));
    for (size_t at = 4; at + 11 <= end; at += 11)
        entries.push_back(STOCEntry{bytes[at + 3], (bytes[at + 1] & 4) != 0,
                (uint32_t) (bytes[at + 8] * 4500 + bytes[at + 9] * 75 + bytes[at + 10]) - 150});
    return entries;
}

// The LSN column of cd-info's track list, the lead-out last.
std::vector<uint32_t> sWitnessStarts(const std::string& cuePath)
{
    std::string output;
    if (sRunProgram({"cd-info", "--no-header", "--no-device-info", "--no-cddb", "--cue-file", cuePath}, &output) != 0)
        return {};
    std::vector<uint32_t> starts;
    std::regex line(R"(^\s*\d+: \d\d:\d\d:\d\d\s+(\d+) )");
    std::istringstream lines(output);
    for (std::string text; std::getline(lines, text);) {
        std::smatch match;
        if (std::regex_search(text, match, line))
            starts.push_back((uint32_t) std::stoul(match[1]));
    }
    return starts;
}

int sBCDValue(uint8_t byte)
{
    return (byte >> 4) * 10 + (byte & 15);
}

struct SDiscAFixture : testing::Test {
    void SetUp() override
    {
        mCuePath = sWriteCDImage(mFolder.mPath, "a", sDiscA());
        mDrive = COpticalDrive::open(mCuePath);
        ASSERT_NE(mDrive, nullptr);
    }
    void TearDown() override { COpticalDrive::setDamagedQSector(-1); }

    SCDScratchFolder mFolder;
    std::string mCuePath;
    std::unique_ptr<COpticalDrive> mDrive;
};

} // namespace

TEST_F(SDiscAFixture, TheTableOfContentsGivesTheTrackStartsAndTheLeadOut)
{
    std::vector<STOCEntry> entries = sReadTOC(mDrive->readFullTOC());
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0].mPoint, 0xA0);
    EXPECT_EQ(entries[1].mPoint, 0xA1);
    EXPECT_EQ(entries[2].mPoint, 0xA2);
    std::vector<uint32_t> ours = {entries[3].mSector, entries[4].mSector, entries[5].mSector, entries[2].mSector};
    EXPECT_EQ(ours, (std::vector<uint32_t>{0, 375, 675, 861}));
    for (int track = 1; track <= 3; track++)
        EXPECT_EQ(entries[2 + track].mPoint, track);
    std::vector<uint32_t> witness = sWitnessStarts(mCuePath);
    if (witness.empty())
        GTEST_SKIP() << "cd-info is not installed";
    EXPECT_EQ(ours, witness);
}

TEST_F(SDiscAFixture, ADataTrackIsMarkedInItsControlBits)
{
    SCDImage image = sDiscA();
    image.mTracks[0].mMode = "MODE1/2352";
    auto drive = COpticalDrive::open(sWriteCDImage(mFolder.mPath, "data", image));
    ASSERT_NE(drive, nullptr);
    std::vector<STOCEntry> entries = sReadTOC(drive->readFullTOC());
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_TRUE(entries[3].mIsData);
    EXPECT_FALSE(entries[4].mIsData);
}

TEST_F(SDiscAFixture, AudioSectorsReadAsStoredPlainAndThroughParanoia)
{
    for (bool paranoid : {false, true}) {
        COpticalDrive::setForcesParanoia(paranoid);
        std::vector<uint8_t> bytes(3 * COpticalDrive::kSectorBytes);
        ASSERT_EQ(mDrive->readAudioSectors(500, 3, bytes.data()), 0) << paranoid;
        for (uint32_t i = 0; i < 3; i++) {
            std::vector<uint8_t> sector(bytes.begin() + i * 2352, bytes.begin() + (i + 1) * 2352);
            EXPECT_EQ(sector, sCDSectorBytes(500 + i)) << paranoid << " " << i;
        }
    }
    COpticalDrive::setForcesParanoia(false);
}

TEST_F(SDiscAFixture, AReadPastTheLeadOutFails)
{
    std::vector<uint8_t> bytes(2 * COpticalDrive::kSectorBytes);
    EXPECT_NE(mDrive->readAudioSectors(860, 2, bytes.data()), 0);
    EXPECT_EQ(mDrive->readAudioSectors(860, 1, bytes.data()), 0);
}

TEST_F(SDiscAFixture, TheQOfEachSectorFollowsTheCueSheet)
{
    struct SCase {
        uint32_t mSector;
        int mTrack;
        int mIndex;
    };
    const SCase cases[] = {{0, 1, 1}, {224, 1, 1}, {225, 2, 0}, {374, 2, 0}, {375, 2, 1}, {674, 2, 1},
            {675, 3, 1}, {749, 3, 1}, {750, 3, 2}, {860, 3, 2}};
    std::vector<uint8_t> block(COpticalDrive::kSectorWithQBytes);
    for (const SCase& row : cases) {
        ASSERT_EQ(mDrive->readSectorsWithQ(row.mSector, 1, block.data()), 0) << row.mSector;
        const uint8_t* q = block.data() + COpticalDrive::kSectorBytes;
        EXPECT_EQ(q[0] & 15, 1) << row.mSector;
        EXPECT_EQ(sBCDValue(q[1]), row.mTrack) << row.mSector;
        EXPECT_EQ(sBCDValue(q[2]), row.mIndex) << row.mSector;
        uint32_t absolute = sBCDValue(q[7]) * 4500 + sBCDValue(q[8]) * 75 + sBCDValue(q[9]);
        EXPECT_EQ(absolute, row.mSector + 150);
        EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + 2352), sCDSectorBytes(row.mSector));
    }
}

TEST_F(SDiscAFixture, TheTestHookDamagesOneSectorsQ)
{
    COpticalDrive::setDamagedQSector(700);
    std::vector<uint8_t> blocks(3 * COpticalDrive::kSectorWithQBytes);
    ASSERT_EQ(mDrive->readSectorsWithQ(699, 3, blocks.data()), 0);
    auto index = [&](int i) { return sBCDValue(blocks[i * COpticalDrive::kSectorWithQBytes + 2352 + 2]); };
    EXPECT_EQ(index(0), 1);
    EXPECT_NE(index(1), 1);
    EXPECT_EQ(index(2), 1);
}

TEST_F(SDiscAFixture, TheCDTextTitleIsTheDiscs)
{
    std::string title;
    ASSERT_TRUE(mDrive->getCDTextTitle(title));
    EXPECT_EQ(title, "Ocean Recordings");
    auto plain = COpticalDrive::open(sWriteCDImage(mFolder.mPath, "plain", sEvenDisc(2, 100)));
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->getCDTextTitle(title));
    EXPECT_EQ(plain->eject(), 0);
}

TEST(COpticalDriveTests, AMissingImageDoesNotOpen)
{
    EXPECT_EQ(COpticalDrive::open("/nonexistent/disc.cue"), nullptr);
}

TEST(CCueSheetIndexesTests, IndexLinesGiveOffsetsFromIndexOne)
{
    struct SCase {
        const char* mText;
        int mTrack;
        int mIndex;
        int64_t mOffset;
    };
    const SCase cases[] = {
            {"TRACK 01 AUDIO\nINDEX 01 00:00:00\nINDEX 02 00:01:00\n", 1, 2, 75},
            {"  track 3 audio\n  index 00 00:08:00\n  index 01 00:09:00\n", 3, 0, -75},
            {"TRACK 01 AUDIO\nINDEX 00 00:00:00\nINDEX 01 00:00:01\n", 1, 0, -1},
            {"TRACK 01 AUDIO\nINDEX 01 00:10:00\nINDEX 02 00:10:74\n", 1, 2, 74},
            {"TRACK 01 AUDIO\nINDEX 01 00:00:00\nINDEX 02 00:60:00\n", 1, 2, -1},
            {"TRACK 01 AUDIO\nINDEX 01 00:00:00\nINDEX 02 00:00:75\n", 1, 2, -1},
            {"TRACK 01 AUDIO\nINDEX 02 00:01:00\n", 1, 2, -1},
            {"INDEX 01 00:00:00\nINDEX 02 00:01:00\n", 1, 2, -1},
            {"TRACK 01 AUDIO\nINDEX 01 00:00:00\nINDEX 123 00:01:00\n", 1, 123, -1},
            {"TRACK 01 AUDIO\nINDEX 01 00:00:00\nINDEX 02 1:2\n", 1, 2, -1},
            {"TRACK 01 AUDIO\nINDEX 01 00:00:00\nINDEX 02 100:00:00\n", 1, 2, 450000},
            {"TRACK 00 AUDIO\nINDEX 01 00:00:00\nINDEX 02 00:01:00\n", 0, 2, -1},
    };
    for (const SCase& row : cases) {
        int64_t offset = -1;
        bool found = CCueSheetIndexes(row.mText).getOffsetFromIndex1(row.mTrack, row.mIndex, offset);
        EXPECT_EQ(found ? offset : -1, row.mOffset) << row.mText;
    }
    EXPECT_EQ(CCueSheetIndexes(cases[0].mText).getLastIndex(1), 2);
    EXPECT_EQ(CCueSheetIndexes(cases[0].mText).getLastIndex(2), 0);
}
