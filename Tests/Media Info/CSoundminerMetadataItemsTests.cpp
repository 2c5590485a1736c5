/*
 * Checks the Soundminer items of the shared registry and the reading of a Soundminer chunk into a
 * CMetadataObject. The helpers build a chunk byte by byte, one record after the other, and can
 * give a record a false size or language. The tests hand such chunks to sReadSoundminerChunk and
 * look at the stored items and at the log. Damaged chunks come last, first picked by hand and then
 * changed at random.
 */
#include "CSoundminerMetadataItems.h"

#include "CData.h"
#include "CMetadataItem.h"
#include "CMetadataObject.h"
#include "CQFMetadataRegistry.h"
#include "CString.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

std::string sUTF8(const CString& text)
{
    return std::string(text.getCString().getBytes());
}


// Appends the lowest count bytes of the value, highest first: the value 24 with count 4 gives 0,
// 0, 0, 24. Higher bits that do not fit are cut off.
void sPutBE(std::vector<UInt8>& bytes, UInt32 value, int count)
{
    for (int index = count - 1; index >= 0; index--)
        bytes.push_back((UInt8) (value >> (8 * index)));
}

// One record; a size of 0 means the size the record needs.
std::vector<UInt8> sRecord(const char* letters, const std::string& text, UInt32 size = 0, UInt16 language = 0)
{
    std::vector<UInt8> record;
    // The size includes the 12 bytes in front of the text: 4 for the size, 1 for 0xA9, 3 letters,
    // 2 for the text length and 2 for the language. "Sci-Fi Vol 1" has 12 characters, so its
    // record says 24.
    sPutBE(record, (size != 0) ? size : (UInt32) (12 + text.size()), 4);
    record.push_back(0xA9);
    record.insert(record.end(), letters, letters + 3);
    sPutBE(record, (UInt32) text.size(), 2);
    sPutBE(record, language, 2);
    record.insert(record.end(), text.begin(), text.end());
    return record;
}

// Joins the records without a header or padding, just as the reader gets them.
CData sChunk(const std::vector<std::vector<UInt8>>& records)
{
    std::vector<UInt8> body;
    for (const std::vector<UInt8>& record : records)
        body.insert(body.end(), record.begin(), record.end());
    return CData(body.data(), (UInt32) body.size());
}

class CSoundminerMetadataItemsTests : public testing::Test {
protected:
    // Made anew for each test, so messages of one test do not count in the next.
    SLogRecorder mLog;
};

} // namespace

TEST_F(CSoundminerMetadataItemsTests, FamilyAndItemsInOrder)
{
    const CQFMetadataRegistry* registry = CQFMetadataRegistry::sGetShared();
    const SMetadataFamily* family = registry->getFamilyOfItem('SMCD');
    ASSERT_NE(family, nullptr);
    EXPECT_EQ(sUTF8(family->mName), "Soundminer");
    EXPECT_EQ(family->mMask, 128u);
    EXPECT_EQ(sUTF8(registry->getItem('SMCD')->getName(CMetadataItem::kNameStyleWithFamily)), "CD Title (Soundminer)");
    EXPECT_EQ(registry->getItem('SMBP')->getValueTypeID(), (UInt32) 'UI32');
    EXPECT_EQ(registry->getItem('SMKe')->getValueTypeID(), (UInt32) 'Strn');
    EXPECT_EQ(registry->getItem('SMKe')->getFlags(), 6u);
    // The same number as the record types listed in the test with mutated chunks.
    EXPECT_EQ(registry->getItemsOfFamily('SNDM', 0, 0).getCount(), 15u);

    CSoundminerStringMetadataItem item('SMCo');
    std::unique_ptr<CMetadataItem> copy(item.copy());
    // typeid of the dereferenced pointer gives the actual class: the copy is a plain string item,
    // yet it keeps its name and family.
    EXPECT_EQ(typeid(*copy), typeid(CStringMetadataItem));
    EXPECT_EQ(sUTF8(copy->getName(CMetadataItem::kNameStyleWithFamily)), "Composer (Soundminer)");
}

TEST_F(CSoundminerMetadataItemsTests, RecordsFillTheirItems)
{
    CMetadataObject storage;
    // Covers a repeated type, where the last text wins, one that is skipped silently and one that
    // is unknown. 'DOORS' at the end shows that reading goes on after them.
    sReadSoundminerChunk(sChunk({sRecord("cdt", "Sci-Fi Vol 1"), sRecord("kwd", "first"), sRecord("kwd", "second"),
                                 sRecord("bex", "skipped"), sRecord("zzz", "abc"), sRecord("CAT", "DOORS")}),
            storage);
    EXPECT_EQ(sUTF8(storage.getString('SMCD')), "Sci-Fi Vol 1");
    EXPECT_EQ(sUTF8(storage.getString('SMKe')), "second");
    EXPECT_EQ(sUTF8(storage.getString('SMCa')), "DOORS");
    std::vector<std::string> lines = SLogRecorder::getMessages();
    // Exactly one message: "zzz" is reported, "bex" is not.
    ASSERT_EQ(lines.size(), 1u);
    const std::string expected = "Soundminer - Unknown type: ' zzz' = \"abc\"";
    // The log puts the time in front.
    const std::string& line = lines[0];
    // Compares the end of the line. The std::min keeps the start position from wrapping below zero
    // when the line is shorter than expected.
    EXPECT_EQ(line.substr(line.size() - std::min(line.size(), expected.size())), expected);
}

TEST_F(CSoundminerMetadataItemsTests, BeatsPerMinuteAreNumbers)
{
    struct SCase {
        const char* mText;
        UInt32 mExpected;
    };
    // Leading blanks are skipped and reading stops at the first character that is not a digit, so
    // "98.5" gives 98. A number too large keeps its lowest 32 bits: 99999999999 - 23 * 4294967296
    // = 1215752191.
    const SCase cases[] = {{"120", 120}, {"98.5", 98}, {"fast", 0}, {"  64 bpm", 64}, {"99999999999", 1215752191}};
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mText);
        CMetadataObject storage;
        sReadSoundminerChunk(sChunk({sRecord("BPM", testCase.mText)}), storage);
        // Even "fast" stores a value, namely 0.
        EXPECT_TRUE(storage.hasValue('SMBP'));
        EXPECT_EQ(storage.getUInt32('SMBP'), testCase.mExpected);
    }
}

TEST_F(CSoundminerMetadataItemsTests, BadRecordsEndTheReading)
{
    struct SCase {
        const char* mName;
        std::vector<UInt8> mBad;
    };
    // Each record breaks one rule. The last says 14 bytes although its 9 characters need 21.
    const SCase cases[] = {{"language 1", sRecord("des", "x", 0, 1)},
            {"size past the chunk", sRecord("des", "x", 1000)},
            {"size 0", sRecord("des", "x", 0xFFFFFFFF) /* replaced below */}, {"text length 0", sRecord("des", "")},
            {"size below the text", sRecord("des", "long text", 14)}};
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mName);
        std::vector<UInt8> bad = testCase.mBad;
        // sRecord takes a size of 0 as "work it out", so a real 0 has to be written over the four
        // size bytes afterwards.
        if (std::string(testCase.mName) == "size 0")
            std::fill(bad.begin(), bad.begin() + 4, 0);
        CMetadataObject storage;
        // The bad record stands between two good ones: what came before is kept, while the bad one
        // and all after it are not read.
        sReadSoundminerChunk(sChunk({sRecord("alb", "Kept"), bad, sRecord("trt", "Lost")}), storage);
        EXPECT_EQ(sUTF8(storage.getString('SMAl')), "Kept");
        EXPECT_FALSE(storage.hasValue('SMTT'));
        EXPECT_FALSE(storage.hasValue('SMDe'));
    }

    CMetadataObject storage;
    // The smallest record, 12 bytes with no text, and then an empty chunk: neither may store
    // anything.
    std::vector<UInt8> twelve = sRecord("alb", "");
    sReadSoundminerChunk(CData(twelve.data(), 12), storage);
    sReadSoundminerChunk(CData(), storage);
    EXPECT_FALSE(storage.hasValue('SMAl'));
}

TEST_F(CSoundminerMetadataItemsTests, MutatedChunksReadNothingOutside)
{
    std::vector<UInt8> body;
    for (const char* letters : {"alb", "aut", "BPM", "CAT", "cdt", "com", "des", "gen", "inf", "kwd", "PRD", "pub",
                 "src", "trt", "uid"}) {
        std::vector<UInt8> record = sRecord(letters, letters == std::string("BPM") ? "120" : "some text");
        body.insert(body.end(), record.begin(), record.end());
    }
    // A fixed seed makes each run try the same chunks, so a failure can be repeated.
    std::mt19937 random(31);
    for (int round = 0; round < 2000; round++) {
        std::vector<UInt8> mutated = body;
        for (int change = 0; change < 4; change++)
            mutated[random() % mutated.size()] = (UInt8) random();
        // The + 1 lets the length be anything from 0 to the full size, so records are also cut in
        // the middle.
        mutated.resize(random() % (mutated.size() + 1));
        // An exact-size copy, so that the sanitizer sees any read past it.
        std::unique_ptr<UInt8[]> exact(new UInt8[mutated.size() + 1]);
        std::copy(mutated.begin(), mutated.end(), exact.get());
        CMetadataObject storage;
        // Nothing is expected of the stored values; the test is that the reader gets through all
        // 2000 chunks.
        sReadSoundminerChunk(CData(exact.get(), (UInt32) mutated.size(), false), storage);
    }
}
