/*
 * Checks how regions, time stamps and identifiers are turned into Pro Tools byte records and read
 * back. The helpers build tracks, sample times and raw records; the tests pass them to the writers
 * and readers and compare the bytes or the resulting metadata. Times are counted in samples at the
 * track's rate, so the track handed to a call decides both the conversion and the limit a region
 * is cut to. The identifier counter is kept between calls, so tests that depend on it set it
 * first.
 */
#include "ProToolsMetadata.h"

#include "CArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CMediaFileMetadata.h"
#include "CMetadataItem.h"
#include "CMetadataObject.h"
#include "CQFMetadataRegistry.h"
#include "CString.h"
#include "CTimeInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using R = SProToolsRegionRecord;

std::string sUTF8(const CString& text)
{
    return std::string(text.getCString().getBytes());
}

// Reads eight bytes with the lowest first, whatever the byte order of the machine: going down from
// byte 7 shifts each earlier byte in below the later ones, so 0x44, 0xAC and six zeros give
// 0xAC44, or 44100.
UInt64 sGetUInt64(const UInt8* bytes)
{
    UInt64 value = 0;
    for (int index = 7; index >= 0; index--)
        value = (value << 8) | bytes[index];
    return value;
}

CTimeInfo sSamples(UInt64 count, Float32 rate = 48000.0f)
{
    return CTimeInfo(CTimeInfo::kFormatSamples, count, rate);
}

// A 48 kHz track of the given length.
struct STrack {
    explicit STrack(UInt64 length, Float32 rate = 48000.0f) : mTrack(nullptr)
    {
        mTrack.setSampleRate(rate);
        mTrack.getDuration() = sSamples(length, rate);
    }

    CAudioTrackMediaInfo mTrack;
};

// Builds a record by hand, without the writer under test. The name is copied with no length check,
// so it has to fit the 31-byte field. The fields not given stay 0.
R sRecord(UInt64 start, UInt64 end, const std::vector<UInt8>& name = {})
{
    R record;
    std::memset(record.mBytes, 0, R::kSize);
    for (int index = 0; index < 8; index++) {
        record.mBytes[R::kStart + index] = (UInt8) (start >> (8 * index));
        record.mBytes[R::kEnd + index] = (UInt8) (end >> (8 * index));
    }
    record.mBytes[R::kNameLength] = (UInt8) name.size();
    std::copy(name.begin(), name.end(), record.mBytes + R::kName);
    return record;
}

} // namespace

TEST(ProToolsMetadataTests, FamilyAndItemsAreRegistered)
{
    const CQFMetadataRegistry* registry = CQFMetadataRegistry::sGetShared();
    EXPECT_EQ(sUTF8(registry->getFamilyOfItem('FlPT')->mName), "Pro Tools");
    EXPECT_EQ(sUTF8(registry->getItem('FlPT')->getName(CMetadataItem::kNameStyleWithFamily)), "File Comment (ProTools)");
    EXPECT_EQ(sUTF8(registry->getItem('PTUT')->getName(CMetadataItem::kNameStylePlain)), "User Time Stamp");
    EXPECT_EQ(sUTF8(registry->getItem('PTOT')->getName(CMetadataItem::kNameStylePlain)), "Original Time Stamp");
    // 'PTUt' differs from 'PTUT' only in the case of its last letter and must come back without a
    // name.
    EXPECT_TRUE(sGetProToolsItemName('PTUt', true).isEmpty());
}

TEST(ProToolsMetadataTests, IdentifiersComeFromTheCounter)
{
    sSetProToolsIdentifierCounter(0x01020304);
    CMetadataObject metadata;
    SProToolsUMIDRecord umid;
    sMakeProToolsUMIDRecord(umid, metadata);
    // Four 32-bit numbers, lowest byte first, each 4 above the one before: 0x01020304, 0x01020308,
    // 0x0102030C and 0x01020310.
    const UInt8 expected[] = {0x04, 0x03, 0x02, 0x01, 0x08, 0x03, 0x02, 0x01, 0x0C, 0x03, 0x02, 0x01, 0x10, 0x03, 0x02,
            0x01};
    EXPECT_EQ(std::memcmp(umid.mBytes, expected, 16), 0);
    EXPECT_EQ(sGetUInt64(umid.mBytes + SProToolsUMIDRecord::kValue), 0u);
    sMakeProToolsUMIDRecord(umid, metadata);
    // The counter went on by 16 for the first record, so the second starts at 0x01020314.
    EXPECT_EQ(umid.mBytes[0], 0x14);
    EXPECT_EQ(umid.mBytes[3], 0x01);
}

TEST(ProToolsMetadataTests, StoredUMIDsOfAtLeast24BytesAreKept)
{
    std::vector<UInt8> stored(24);
    for (size_t index = 0; index < stored.size(); index++)
        stored[index] = (UInt8) (index + 1);
    CMetadataObject metadata;
    metadata.setData('umid', CData(stored.data(), 24));
    SProToolsUMIDRecord umid;
    sMakeProToolsUMIDRecord(umid, metadata);
    EXPECT_EQ(std::memcmp(umid.mBytes, stored.data(), 16), 0);
    // Stored bytes 17 to 24, 0x11 to 0x18, are a number with the highest byte first; the record
    // holds the same number lowest byte first, so these eight bytes are reversed, not copied.
    EXPECT_EQ(sGetUInt64(umid.mBytes + 16), 0x1112131415161718u);

    // Ten bytes have no value to give: a new identifier and 0.
    sSetProToolsIdentifierCounter(0x01020304);
    std::unique_ptr<UInt8[]> shortBytes(new UInt8[10]);
    std::memcpy(shortBytes.get(), stored.data(), 10);
    metadata.setData('umid', CData(shortBytes.get(), 10));
    sMakeProToolsUMIDRecord(umid, metadata);
    EXPECT_EQ(umid.mBytes[0], 0x04);
    EXPECT_EQ(sGetUInt64(umid.mBytes + 16), 0u);
}

TEST(ProToolsMetadataTests, RegionRecordsKeepEveryTimeExactly)
{
    STrack track(10000000000ULL);
    CRegion region;
    region.mName = CString("Intro");
    region.mStartTime = sSamples(72003);
    region.mDuration = sSamples(100);
    region.mSynchPoint = sSamples(500, 96000.0f);
    // 32-bit floats are 256 apart at this size and would round the count to 4128000000.
    region.mUserTimeStamp = sSamples(4128000001ULL);
    region.mOriginalTimeStamp = CTimeInfo(1.5f);
    R record;
    sMakeProToolsRegionRecord(region, record, track.mTrack);
    EXPECT_EQ(sGetUInt64(record.mBytes + R::kStart), 72003u);
    // The record holds an end, not a length: 72003 + 100.
    EXPECT_EQ(sGetUInt64(record.mBytes + R::kEnd), 72103u);
    // 500 samples at 96 kHz are 250 at the track's 48 kHz.
    EXPECT_EQ(sGetUInt64(record.mBytes + R::kSynchPoint), 250u);
    EXPECT_EQ(sGetUInt64(record.mBytes + R::kUserTimeStamp), 4128000001u);
    EXPECT_EQ(sGetUInt64(record.mBytes + R::kOriginalTimeStamp), 72000u);
    EXPECT_EQ(record.mBytes[R::kNameLength], 5);
    EXPECT_EQ(std::string((const char*) record.mBytes + R::kName, 5), "Intro");
    // The caller's region is left as it was.
    EXPECT_EQ(region.mStartTime.getType(), CTimeInfo::kTypeSamples);
    EXPECT_EQ(region.mStartTime.getSampleCount(), 72003u);
    EXPECT_EQ(region.mSynchPoint.getSampleRate(), 96000.0f);

    CRegion read;
    sReadProToolsRegionRecord(record, read, track.mTrack);
    EXPECT_EQ(sUTF8(read.mName), "Intro");
    EXPECT_EQ(read.mStartTime.getSampleCount(), 72003u);
    EXPECT_EQ(read.mDuration.getSampleCount(), 100u);
    EXPECT_EQ(read.mSynchPoint.getSampleCount(), 250u);
    EXPECT_EQ(read.mUserTimeStamp.getSampleCount(), 4128000001u);
    EXPECT_EQ(read.mOriginalTimeStamp.getSampleCount(), 72000u);
}

TEST(ProToolsMetadataTests, RegionNamesReadBackAsWritten)
{
    struct SCase {
        const char* mName;
        const char* mExpected;
    };
    // The last name is 20 characters of two bytes; 15 of them take 30 bytes, and a cut at 31 would
    // split the sixteenth.
    const SCase cases[] = {{"Kick", "Kick"}, {"Caf\xC3\xA9 \xCE\xA9", "Caf\xC3\xA9 \xCE\xA9"},
            // 40 bytes: cut after the last whole character within 31.
            {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
             "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
                    "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
                    "\xC3\xA9\xC3\xA9\xC3\xA9"}};
    STrack track(48000);
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mExpected);
        CRegion region;
        region.mName = CString(testCase.mName);
        R record;
        sMakeProToolsRegionRecord(region, record, track.mTrack);
        EXPECT_LE(record.mBytes[R::kNameLength], 31);
        CRegion read;
        sReadProToolsRegionRecord(record, read, track.mTrack);
        EXPECT_EQ(sUTF8(read.mName), testCase.mExpected);
    }

    // Other programs' names are MacRoman; 0x8E is "é".
    CRegion read;
    // In UTF-8, 0x8E can't follow a plain letter, so these bytes make sense only in the other
    // encoding.
    sReadProToolsRegionRecord(sRecord(0, 10, {'C', 'a', 'f', 0x8E}), read, track.mTrack);
    EXPECT_EQ(sUTF8(read.mName), "Caf\xC3\xA9");
    // A count past the field is the field.
    R record = sRecord(0, 10, std::vector<UInt8>(31, 'x'));
    // The name fills the field with no zero after it, so only the limit of 31 stops the read.
    record.mBytes[R::kNameLength] = 200;
    sReadProToolsRegionRecord(record, read, track.mTrack);
    EXPECT_EQ(sUTF8(read.mName), std::string(31, 'x'));
}

TEST(ProToolsMetadataTests, RegionRecordsAreClampedToTheTrack)
{
    STrack track(48000);
    CRegion read;
    // The end lies before the start: the length is 0, where an unsigned subtraction would wrap to
    // a huge count.
    sReadProToolsRegionRecord(sRecord(1000, 500), read, track.mTrack);
    EXPECT_EQ(read.mStartTime.getSampleCount(), 1000u);
    EXPECT_EQ(read.mDuration.getSampleCount(), 0u);
    sReadProToolsRegionRecord(sRecord(100000, 200000), read, track.mTrack);
    EXPECT_EQ(read.mStartTime.getSampleCount(), 48000u);
    EXPECT_EQ(read.mDuration.getSampleCount(), 0u);
    // All bits set is -1 as a signed number, and it reads as a start of 0, not as the track's end.
    sReadProToolsRegionRecord(sRecord(~0ULL, 10), read, track.mTrack);
    EXPECT_EQ(read.mStartTime.getSampleCount(), 0u);
    EXPECT_EQ(read.mDuration.getSampleCount(), 10u);
}

TEST(ProToolsMetadataTests, TimeStampsKeepDoublePrecision)
{
    STrack track(48000);
    CMetadataObject storage;
    // 2^40 samples are about 22906492.25 seconds, where 32-bit floats are 2 apart, so seconds kept
    // in one would fail the exact comparison.
    sSetProToolsUserTimeStamp(storage, 1ULL << 40, track.mTrack);
    EXPECT_EQ(storage.getFloat64('PTUT'), (Float64) (1ULL << 40) / 48000.0);
    EXPECT_EQ(storage.getUInt64('PTUt'), 1ULL << 40);
    // Without a rate, samples can't be turned into seconds, so just the count is stored.
    STrack noRate(48000, 0.0f);
    CMetadataObject exact;
    sSetProToolsOriginalTimeStamp(exact, 49, noRate.mTrack);
    EXPECT_FALSE(exact.hasValue('PTOT'));
    EXPECT_EQ(exact.getUInt64('PTOt'), 49u);
}

TEST(ProToolsMetadataTests, RegionChunksInBothByteOrders)
{
    STrack track(480000);
    CMediaFileMetadata markup;
    CRegion* region = new CRegion();
    region->mName = CString("Hit");
    region->mStartTime = sSamples(1000);
    region->mDuration = sSamples(500);
    region->mSynchPoint = sSamples(1200);
    markup.addRegion(region);
    CMetadataObject metadata;
    // One stamp is given as samples at 44100 Hz and the other in seconds: 1 second and 2 seconds,
    // which become 48000 and 96000 samples at the track's rate.
    metadata.setUInt64('PTUt', 44100);
    metadata.setFloat64('PTOT', 2.0);

    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian);
        std::vector<UInt8> body = sMakeProToolsRegionChunk(markup, metadata, true, 44100.0f, track.mTrack, bigEndian);
        // A 4-byte count and two 88-byte records: the region and the entry for the whole file.
        ASSERT_EQ(body.size(), 4u + 2 * 88);
        EXPECT_EQ(body[bigEndian ? 3 : 0], 2);
        CMetadataObject storage;
        CMediaFileMetadata read;
        // The reader isn't told the byte order; it has to find it from the bytes themselves.
        sReadProToolsRegionChunk(body.data(), body.size(), track.mTrack, storage, read);
        ASSERT_EQ(read.getRegions().getCount(), 1u);
        const CRegion& readRegion = *read.getRegions()[0];
        EXPECT_EQ(sUTF8(readRegion.mName), "Hit");
        EXPECT_EQ(readRegion.mStartTime.getSampleCount(), 1000u);
        EXPECT_EQ(readRegion.mDuration.getSampleCount(), 500u);
        EXPECT_EQ(readRegion.mSynchPoint.getSampleCount(), 1200u);
        // The whole-file entry gave the stamps, at the track's rate.
        EXPECT_EQ(storage.getUInt64('PTUt'), 48000u);
        EXPECT_EQ(storage.getUInt64('PTOt'), 96000u);
        EXPECT_EQ(storage.getUInt64('BETR'), 48000u);
        EXPECT_EQ(storage.getFloat64('PTUT'), 1.0);

        // A count that fits neither order reads no regions.
        body[bigEndian ? 3 : 0] = 3;
        // Three records would need 268 bytes and the body has 180; read in the other order the
        // count is 50331648.
        CMediaFileMetadata none;
        sReadProToolsRegionChunk(body.data(), body.size(), track.mTrack, storage, none);
        EXPECT_EQ(none.getRegions().getCount(), 0u);
    }

    // 'BETS' already there keeps its time reference.
    std::vector<UInt8> body = sMakeProToolsRegionChunk(markup, metadata, true, 44100.0f, track.mTrack, false);
    CMetadataObject storage;
    storage.setFloat64('BETS', 7.0);
    CMediaFileMetadata read;
    sReadProToolsRegionChunk(body.data(), body.size(), track.mTrack, storage, read);
    EXPECT_EQ(storage.getFloat64('BETS'), 7.0);
    EXPECT_FALSE(storage.hasValue('BETR'));
}
