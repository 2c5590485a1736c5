/*
 * Checks the broadcast extension chunk in both directions: metadata is written into the fixed byte
 * layout, and such bytes are read back into metadata and a time reference. Tests look at raw
 * fields by offset, or pass the chunk through sAIFFChunk, which swaps its numbers to the byte
 * order the reader expects. The originator reference draws on one counter shared by the whole
 * process, so a test that expects exact digits sets it first.
 */
#include "CBroadcastExtensionMetadataItems.h"

#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CMetadataItem.h"
#include "CMetadataObject.h"
#include "CQFMetadataRegistry.h"
#include "CString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using S = SBroadcastExtensionChunk;

std::string sUTF8(const CString& text)
{
    return std::string(text.getCString().getBytes());
}

// Takes the full width of a field with its zero bytes, so padding and a missing terminator become
// visible in the comparison.
std::string sField(const SBroadcastExtensionChunk& chunk, UInt32 offset, UInt32 size)
{
    return std::string((const char*) chunk.mBytes + offset, size);
}

// Every call uses up one originator reference, so two chunks made from the same metadata differ in
// that field.
SBroadcastExtensionChunk sMake(const CMetadataObject& metadata, Float32 sourceRate = 48000.0f,
        Float32 outputRate = 48000.0f)
{
    SBroadcastExtensionChunk chunk;
    sCreateBroadcastExtensionChunk(chunk, metadata, CString("Default"), sourceRate, outputRate);
    return chunk;
}

// The chunk as an AIFF file holds it.
CData sAIFFChunk(SBroadcastExtensionChunk chunk, UInt32 size = S::kSize)
{
    // The chunk was passed by value, so swapping here leaves the caller's chunk in little-endian
    // order for further use.
    chunk.swapNumbers();
    return CData(chunk.mBytes, size);
}

struct STrack {
    explicit STrack(Float32 rate) : mTrack(nullptr) { mTrack.setSampleRate(rate); }

    CAudioTrackMediaInfo mTrack;
};

} // namespace

TEST(CBroadcastExtensionMetadataItemsTests, FamilyAndItemsAreRegistered)
{
    const CQFMetadataRegistry* registry = CQFMetadataRegistry::sGetShared();
    std::vector<std::string> names;
    for (const CMetadataItem* item : registry->getItemsOfFamily('bext', 0, CMetadataItem::kNameStyleWithFamily))
        names.push_back(sUTF8(item->getName(CMetadataItem::kNameStyleWithFamily)));
    EXPECT_EQ(names.size(), 5u);
    EXPECT_EQ(sUTF8(registry->getFamilyOfItem('BETS')->mName), "Broadcast Extension");
    EXPECT_EQ(registry->getFamilyOfItem('BEDe')->mMask, 1u);
    EXPECT_EQ(registry->getItem('BETS')->getValueTypeID(), (UInt32) 'UnTI');
}

TEST(CBroadcastExtensionMetadataItemsTests, ChunkFieldsAndOriginatorReference)
{
    CMetadataObject metadata;
    // Longer than the field on purpose: 255 characters are kept and the byte after them stays
    // zero.
    metadata.setString('BEDe', CString(std::string(300, 'a').c_str()));
    metadata.setString('BEOr', CString("Recorder"));
    metadata.setString('BEOD', CString("2004-05-06"));
    metadata.setString('BEOT', CString("07:08:09"));
    metadata.setFloat64('BETS', 1.8);
    // Must come directly before the two sMake calls, as the digits checked below follow from this
    // start and from the order of the calls.
    sSetBroadcastExtensionReferenceCounter(1000);
    SBroadcastExtensionChunk chunk = sMake(metadata);
    SBroadcastExtensionChunk next = sMake(metadata);

    EXPECT_EQ(sField(chunk, 0, 255), std::string(255, 'a'));
    EXPECT_EQ(chunk.mBytes[255], 0);
    EXPECT_EQ(sField(chunk, S::kOriginator, 32), std::string("Recorder") + std::string(24, '\0'));
    // The 32 characters are a 17-character prefix padded with spaces, six digits that are not
    // compared by value, and nine counter digits.
    std::string reference = sField(chunk, S::kOriginatorReference, 32);
    EXPECT_EQ(reference.substr(0, 17), "US" + std::string(15, ' '));
    for (char digit : reference.substr(17, 6))
        EXPECT_TRUE((digit >= '0') && (digit <= '9'));
    // The counter is written with its lowest digit first, so 1000 becomes 000100000. The next
    // chunk has 910100000, which is 1019 read backwards, a step of 19.
    EXPECT_EQ(reference.substr(23), "000100000");
    EXPECT_EQ(sField(next, S::kOriginatorReference + 23, 9), "910100000");
    EXPECT_EQ(sField(chunk, S::kOriginationDate, 10), "2004-05-06");
    EXPECT_EQ(sField(chunk, S::kOriginationTime, 8), "07:08:09");
    // 1.8 s at 48000 Hz is 86400 samples, little-endian.
    const UInt8 timeReference[] = {0x80, 0x51, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(chunk.mBytes + S::kTimeReference, timeReference, 8), 0);
    for (UInt32 offset = S::kVersion; offset < S::kSize; offset++)
        EXPECT_EQ(chunk.mBytes[offset], 0) << offset;

    SBroadcastExtensionChunk aiff = chunk;
    // Swapping reverses the eight bytes of the time reference as one number: 86400 is 0x15180,
    // which now ends the field.
    aiff.swapNumbers();
    const UInt8 bigEndian[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x51, 0x80};
    EXPECT_EQ(std::memcmp(aiff.mBytes + S::kTimeReference, bigEndian, 8), 0);
}

TEST(CBroadcastExtensionMetadataItemsTests, DefaultsWhenFieldsAreEmpty)
{
    CMetadataObject metadata;
    // A description that is set but empty counts as missing, so the default text passed to sMake
    // is used.
    metadata.setString('BEDe', CString());
    SBroadcastExtensionChunk chunk = sMake(metadata);
    EXPECT_EQ(sField(chunk, 0, 8), std::string("Default") + '\0');
    std::string date = sField(chunk, S::kOriginationDate, 10);
    // Without date and time in the metadata the fields are still filled. Just the separators are
    // compared, not the digits.
    EXPECT_EQ(date[4], '-');
    EXPECT_EQ(date[7], '-');
    std::string time = sField(chunk, S::kOriginationTime, 8);
    EXPECT_EQ(time[2], ':');
    EXPECT_EQ(time[5], ':');
    EXPECT_EQ(std::memcmp(chunk.mBytes + S::kTimeReference, std::string(8, '\0').data(), 8), 0);
}

TEST(CBroadcastExtensionMetadataItemsTests, TextsAreCutAtCharactersAndReadAsUTF8OrLatin1)
{
    // Each character takes two bytes, so the limit of 255 would fall inside the 128th. The text
    // has to end at 254 bytes, after 127 whole characters.
    std::string accents;
    for (int i = 0; i < 200; i++)
        accents += "\xC3\xA9";
    CMetadataObject metadata;
    metadata.setString('BEDe', CString(accents.c_str()));
    metadata.setString('BEOr', CString("T\xC3\xBCr zu"));
    SBroadcastExtensionChunk chunk = sMake(metadata);
    EXPECT_EQ(sField(chunk, 0, 254), accents.substr(0, 254));
    EXPECT_EQ(chunk.mBytes[254], 0);

    STrack track(48000.0f);
    CMetadataObject read;
    // A lone 0xE9 is not valid UTF-8, so this field must be read as Latin-1, where it is the same
    // accented letter. The zero after it ends the text.
    chunk.mBytes[S::kOriginationTime] = 0xE9;
    chunk.mBytes[S::kOriginationTime + 1] = 0;
    sReadBroadcastExtensionChunk(read, track.mTrack, sAIFFChunk(chunk));
    EXPECT_EQ(sUTF8(read.getString('BEDe')), accents.substr(0, 254));
    EXPECT_EQ(sUTF8(read.getString('BEOr')), "T\xC3\xBCr zu");
    EXPECT_EQ(sUTF8(read.getString('BEOT')), "\xC3\xA9");
}

TEST(CBroadcastExtensionMetadataItemsTests, TimeReferencesRoundToTheNearestSample)
{
    struct SCase {
        const char* mName;
        UInt64 mStoredSamples;     // through sSetBroadcastExtensionTimeReference, else none
        Float64 mSeconds;          // 'BETS' when not NaN
        UInt64 mSamples;           // 'BETR' when not 0
        Float32 mSourceRate;
        UInt64 mExpected;
    };
    // NaN marks a row without seconds. It is tested with isnan because NaN is unequal to itself.
    const Float64 none = NAN;
    // Samples are converted from the source rate to 48000 Hz: 44100 samples at 44100 Hz are one
    // second and give 48000. Infinite seconds are passed over in favour of the sample count, while
    // negative seconds and a missing source rate give 0.
    const SCase cases[] = {{"49 samples", 49, none, 0, 48000.0f, 49},
            {"one hour", 172800000, none, 0, 48000.0f, 172800000}, {"1.5 s", 0, 1.5, 0, 48000.0f, 72000},
            {"44.1 kHz samples", 0, none, 44100, 44100.0f, 48000}, {"samples without rate", 0, none, 44100, 0.0f, 0},
            {"infinite seconds", 0, INFINITY, 44100, 44100.0f, 48000}, {"negative seconds", 0, -1.0, 0, 48000.0f, 0}};
    STrack track(48000.0f);
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mName);
        CMetadataObject metadata;
        if (testCase.mStoredSamples != 0)
            sSetBroadcastExtensionTimeReference(metadata, testCase.mStoredSamples, track.mTrack);
        if (!std::isnan(testCase.mSeconds))
            metadata.setFloat64('BETS', testCase.mSeconds);
        if (testCase.mSamples != 0)
            metadata.setUInt64('BETR', testCase.mSamples);
        EXPECT_EQ(sGetBroadcastExtensionTimeReference(metadata, testCase.mSourceRate, 48000.0f), testCase.mExpected);

        CMetadataObject read;
        sReadBroadcastExtensionChunk(read, track.mTrack, sAIFFChunk(sMake(metadata, testCase.mSourceRate)));
        EXPECT_EQ(read.getUInt64('BETR'), testCase.mExpected);
        // A time reference of 0 leaves the item unset, so a reader cannot tell it from a missing
        // one.
        EXPECT_EQ(read.hasValue('BETR'), testCase.mExpected != 0);
    }
}

TEST(CBroadcastExtensionMetadataItemsTests, ShortChunksAndRateZeroTracks)
{
    CMetadataObject metadata;
    metadata.setString('BEDe', CString("Take"));
    metadata.setUInt64('BETR', 86400);
    SBroadcastExtensionChunk chunk = sMake(metadata, 48000.0f);
    STrack track(48000.0f);
    CMetadataObject shortRead;
    // One byte less than the full size is enough to reject the chunk as a whole, and even the
    // description, which lies within the data, is not taken over.
    sReadBroadcastExtensionChunk(shortRead, track.mTrack, sAIFFChunk(chunk, S::kSize - 1));
    EXPECT_FALSE(shortRead.hasValue('BEDe'));
    EXPECT_FALSE(shortRead.hasValue('BETR'));

    STrack noRate(0.0f);
    CMetadataObject read;
    sReadBroadcastExtensionChunk(read, noRate.mTrack, sAIFFChunk(chunk));
    EXPECT_EQ(read.getUInt64('BETR'), 86400u);
    // The sample count needs no rate and is kept, but seconds cannot be derived from a rate of 0.
    EXPECT_FALSE(read.hasValue('BETS'));
    EXPECT_EQ(sUTF8(read.getString('BEDe')), "Take");
}

TEST(CBroadcastExtensionMetadataItemsTests, ReferencesStayDistinctAcrossThreads)
{
    CMetadataObject metadata;
    std::mutex lock;
    std::set<std::string> counters;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 8; thread++)
        threads.emplace_back([&] {
            // Each thread collects its results privately and takes the lock once at the end.
            // Locking inside the loop would line the threads up and hide a race on the counter.
            std::vector<std::string> made;
            for (int i = 0; i < 1000; i++) {
                SBroadcastExtensionChunk chunk;
                sCreateBroadcastExtensionChunk(chunk, metadata, CString(), 48000.0f, 48000.0f);
                made.push_back(sField(chunk, S::kOriginatorReference + 23, 9));
            }
            std::lock_guard<std::mutex> guard(lock);
            counters.insert(made.begin(), made.end());
        });
    // The join comes before the count, since the threads use the locals of this function by
    // reference.
    for (std::thread& thread : threads)
        thread.join();
    // Eight threads with 1000 chunks each must leave 8000 entries. A set drops duplicates, so one
    // repeated reference makes the size smaller.
    EXPECT_EQ(counters.size(), 8000u);
}
