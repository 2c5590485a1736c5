// Any bytes as what an audio CD hands us: a table of contents into the track table's parse, subchannel Q blocks
// into the index search, and a cue sheet into the INDEX line reader of disc images.

#include "CCDManager.h"
#include "CCueSheetIndexes.h"
#include "COpticalDrive.h"
#include "FuzzHarness.h"

#include <cstring>

namespace {

// Three callbacks hand raw bytes to the readers of a disc's table of contents, Q blocks and cue
// sheet, and check that the numbers coming back stay in range. They share no state, so each input
// stands alone. The index search needs the most setting up: its input starts with a four-byte
// header describing a track, and a lambda plays the drive by serving the remaining bytes as
// sectors.
void sParseTOC(const uint8_t* data, size_t size)
{
    SCDTrackTable table;
    UInt8 first = 0, last = 0;
    CCDManager::parseTOC(data, size, table, first, last);
    EXPECT_LE(first, last);
    EXPECT_LE(last, 99);
}

// The bytes are the Q blocks of the sectors, in turn; a track of as many sectors as the first two bytes say.
void sSearchIndex(const uint8_t* data, size_t size)
{
    if (size < 4)
        return;
    SCDTrackInfo track;
    track.mStartSector = data[2];
    // The length is big-endian and the end exclusive: the seed's 0, 40 with start 0 gives sectors
    // 0 to 39.
    track.mEndSector = track.mStartSector + (((UInt32) data[0] << 8) | data[1]);
    const uint8_t* blocks = data + 4;
    // The division drops a partial block at the end, so the copy below takes whole blocks only.
    size_t blockCount = (size - 4) / Host::COpticalDrive::kQBytes;
    auto read = [&](UInt32 sector, UInt8* bytes) {
        // A read covers three sectors, so with an end of 40 the last one accepted starts at 37.
        // Refusing when there are no blocks also keeps the remainder below from dividing by zero.
        if ((blockCount == 0) || (sector < track.mStartSector) || (sector + 3 > track.mEndSector))
            return false;
        // Only the Q bytes behind each sector's audio are filled in. Blocks are picked by absolute
        // sector number and repeat when they run out: with 40 blocks, sector 41 gets block 1.
        for (UInt32 i = 0; i < 3; i++)
            std::memcpy(bytes + i * Host::COpticalDrive::kSectorWithQBytes + CCDManager::kSectorBytes,
                        blocks + ((sector + i) % blockCount) * Host::COpticalDrive::kQBytes,
                        Host::COpticalDrive::kQBytes);
        return true;
    };
    UInt32 found = CCDManager::findIndexBoundary(track, data[3], track.mStartSector, track.mEndSector, read);
    if (found != 0) {
        EXPECT_GE(found, track.mStartSector);
        EXPECT_LT(found, track.mEndSector);
    }
}

void sReadCueSheet(const uint8_t* data, size_t size)
{
    Host::CCueSheetIndexes indexes(std::string(reinterpret_cast<const char*>(data), size));
    // Tracks 0 and 100 lie just outside the 1 to 99 a CD can have, so lookups of tracks that
    // cannot exist are tried too.
    for (int track = 0; track <= 100; track++) {
        int64_t offset = 0;
        indexes.getOffsetFromIndex1(track, indexes.getLastIndex(track), offset);
        EXPECT_LE(indexes.getLastIndex(track), 99);
    }
}

std::string sTOCSeed()
{
    // The length leaves out its own two bytes: 2 + 6 * 11 = 68, for 70 bytes in all.
    const uint8_t bytes[] = {0, 2 + 6 * 11, 1, 1, 1, 0x10, 0, 0xA0, 0, 0, 0, 0, 1, 0, 0, 1, 0x10, 0, 0xA1, 0, 0, 0,
            0, 3, 0, 0, 1, 0x10, 0, 0xA2, 0, 0, 0, 0, 0, 13, 36, 1, 0x14, 0, 1, 0, 0, 0, 0, 0, 2, 0, 1, 0x10, 0, 2,
            0, 0, 0, 0, 0, 7, 0, 1, 0x10, 0, 3, 0, 0, 0, 0, 0, 11, 0};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

std::string sQSeed()
{
    // The header sSearchIndex takes apart: 40 sectors, starting at 0, searched for index 1.
    std::string bytes = {0, 40, 0, 1};
    for (int sector = 0; sector < 40; sector++) {
        // The search cuts its input by kQBytes, so this size has to agree with it for the blocks
        // to line up.
        std::string q(16, '\0');
        q[0] = 1;
        q[1] = 1;
        q[2] = (char) ((sector < 25) ? 1 : (sector < 30) ? 0 : 2);
        bytes += q;
    }
    return bytes;
}

} // namespace

TEST(Fuzz, CDTableOfContents)
{
    // The explicit length is needed because the string starts with a zero byte, which would
    // otherwise end it.
    sRunFuzzFamily({"CDTableOfContents", sParseTOC, {sTOCSeed(), std::string("\0\x0D\x01\x01", 4)}});
}

TEST(Fuzz, CDIndexSearch)
{
    sRunFuzzFamily({"CDIndexSearch", sSearchIndex, {sQSeed()}});
}

TEST(Fuzz, CDCueSheetIndexes)
{
    sRunFuzzFamily({"CDCueSheetIndexes", sReadCueSheet,
                    {"TITLE \"Ocean Recordings\"\nFILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                     "  TRACK 02 AUDIO\n    INDEX 00 00:03:00\n    INDEX 01 00:05:00\n  TRACK 03 AUDIO\n"
                     "    INDEX 01 00:09:00\n    INDEX 02 00:10:00\n",
                     "track 99 audio\r\nindex 99 999:59:74\r\nindex 1 0:0:0\r\n"},
                    2000, ": \n\"0123456789"});
}
