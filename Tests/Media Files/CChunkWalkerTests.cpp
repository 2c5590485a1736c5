/*
 * Walks chunk lists held in memory and checks the chunks' codes, body starts and sizes, the
 * size-repair warnings and the failure flag. sWalk runs a CChunkWalker from offset 0 to a given
 * end, which may differ from the number of bytes held, and collects what next() hands out. The
 * tests build their input with makeChunk, overwrite single bytes where a wrong size is wanted, and
 * compare through sExpectChunks. Where warnings count, an SLogRecorder is created before the walk
 * starts.
 */
#include "CChunkWalker.h"

#include "CMediaFileBytes.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using SBytes = std::vector<UInt8>;

// Wave64's shape with four-character codes in the first four bytes of the 16-byte code field.
const SChunkLayout kCountedLayout = {Host::EByteOrder::kLittleEndian, 24, 8, true, EChunkPadding::kEightByteAligned,
                                     24, Host::getFourCharCode, Host::putFourCharCode};

struct SWalked {
    std::vector<SChunk> mChunks;
    bool mIsFailed;
};

SWalked sWalk(const SBytes& bytes, const SChunkLayout& layout, UInt64 end)
{
    CMediaFileBytes source(bytes.data(), bytes.size(), CString("walk"));
    // The expected warning text "Walker - Size repaired in walk" joins this name with the source's
    // own name, "walk", given above.
    source.logRepairsAs("Walker");
    CChunkWalker walker(source, layout, 0, end, "Walker", CString::EOSTypeForm::kQuoted);
    SWalked walked{{}, false};
    // next() returns false both at the end and on a failure, so the flag is read after the loop to
    // tell the two apart.
    for (SChunk chunk; walker.next(chunk);)
        walked.mChunks.push_back(chunk);
    walked.mIsFailed = walker.isFailed();
    return walked;
}

SBytes sJoin(const std::vector<SBytes>& parts)
{
    SBytes bytes;
    for (const SBytes& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

void sExpectChunks(const SWalked& walked, const std::vector<SChunk>& expected, const char* name)
{
    // A failed assertion leaves only this helper, not the calling test. It keeps the loop from
    // indexing past a walk that found fewer chunks.
    ASSERT_EQ(walked.mChunks.size(), expected.size()) << name;
    for (size_t index = 0; index < expected.size(); index++) {
        EXPECT_EQ(walked.mChunks[index].mCode, expected[index].mCode) << name << " " << index;
        EXPECT_EQ(walked.mChunks[index].mBodyStart, expected[index].mBodyStart) << name << " " << index;
        EXPECT_EQ(walked.mChunks[index].mSize, expected[index].mSize) << name << " " << index;
    }
}

} // namespace

TEST(CChunkWalkerTests, ChunksMadeByEachLayoutWalkBack)
{
    struct SCase {
        const char* mName;
        const SChunkLayout* mLayout;
        std::vector<SChunk> mExpected;
    };
    // Bodies of 3, 0 and 9 bytes: odd ones padded to even sizes, or every chunk to a multiple of 8.
    const SCase cases[] = {
        {"RIFF", &kRIFFChunkLayout, {{'abcd', 8, 3}, {'efgh', 20, 0}, {'ijkl', 28, 9}}},
        {"IFF", &kIFFChunkLayout, {{'abcd', 8, 3}, {'efgh', 20, 0}, {'ijkl', 28, 9}}},
        {"counted", &kCountedLayout, {{'abcd', 24, 3}, {'efgh', 56, 0}, {'ijkl', 80, 9}}},
    };
    // With 8-byte headers the first body spans 8 to 11, is padded to 12, and the next body starts
    // at 12 + 8 = 20. With 24-byte headers it ends at 27, is padded to 32, and the next starts at
    // 32 + 24 = 56.
    for (const SCase& testCase : cases) {
        const SChunkLayout& layout = *testCase.mLayout;
        SBytes bytes = sJoin({layout.makeChunk('abcd', SBytes(3, 1)), layout.makeChunk('efgh', SBytes()),
                              layout.makeChunk('ijkl', SBytes(9, 2))});
        SLogRecorder recorder;
        sExpectChunks(sWalk(bytes, layout, bytes.size()), testCase.mExpected, testCase.mName);
        EXPECT_TRUE(SLogRecorder::getWarnings().empty()) << testCase.mName;
    }
}

TEST(CChunkWalkerTests, SizesAreCutToTheFormWithOneWarningEach)
{
    struct SCase {
        const char* mName;
        const SChunkLayout* mLayout;
        SBytes mBytes;
        UInt64 mEnd;
        std::vector<SChunk> mExpected;
        std::vector<std::string> mWarnings;
    };
    SBytes riffPastTheEnd = kRIFFChunkLayout.makeChunk('abcd', SBytes(4, 0));
    // Byte 4 is the low byte of the little-endian size. The chunk is 12 bytes long with its body
    // at 8, so only 4 of the claimed 100 bytes exist.
    riffPastTheEnd[4] = 100;
    SBytes countedTooSmall = kCountedLayout.makeChunk('abcd', SBytes(8, 0));
    // The size follows the 16-byte code and counts the 24-byte header, so makeChunk wrote 24 + 8 =
    // 32 here. A 3 cannot even cover the header.
    countedTooSmall[16] = 3;
    // The first chunk takes 8 + 2 = 10 bytes and the second is a bare header, 18 in all. An end of
    // 9 leaves one body byte of the first; an end of 18 falls exactly where the second body would
    // start.
    SBytes iffEmptyLast = sJoin({kIFFChunkLayout.makeChunk('abcd', SBytes(2, 0)), kIFFChunkLayout.makeChunk('efgh', {})});
    const SCase cases[] = {
        {"past the end", &kRIFFChunkLayout, riffPastTheEnd, 12, {{'abcd', 8, 4}},
         {"Walker - Size repaired in walk: 'abcd' : 100 (should be 4)"}},
        {"past the form", &kIFFChunkLayout, iffEmptyLast, 9, {{'abcd', 8, 1}}, {"'abcd' : 2 (should be 1)"}},
        // An IFF chunk with nothing of its body in the form is not walked.
        {"empty last", &kIFFChunkLayout, iffEmptyLast, 18, {{'abcd', 8, 2}}, {}},
        // A counted size below the header's leaves no body.
        {"below the header", &kCountedLayout, countedTooSmall, 32, {{'abcd', 24, 0}},
         {"'abcd' : 3 (should be 24)"}},
    };
    for (const SCase& testCase : cases) {
        SLogRecorder recorder;
        SWalked walked = sWalk(testCase.mBytes, *testCase.mLayout, testCase.mEnd);
        sExpectChunks(walked, testCase.mExpected, testCase.mName);
        EXPECT_FALSE(walked.mIsFailed) << testCase.mName;
        ASSERT_EQ(SLogRecorder::getWarnings().size(), testCase.mWarnings.size()) << testCase.mName;
        // The expected strings are fragments, so a match anywhere in the warning is enough.
        for (size_t index = 0; index < testCase.mWarnings.size(); index++)
            EXPECT_NE(SLogRecorder::getWarnings()[index].find(testCase.mWarnings[index]), std::string::npos)
                    << SLogRecorder::getWarnings()[index];
    }
}

TEST(CChunkWalkerTests, AHeaderTheBytesDoNotHoldFailsTheWalk)
{
    SBytes bytes = kRIFFChunkLayout.makeChunk('abcd', SBytes(4, 0));
    // The one chunk fills 12 bytes while the form claims 20. A second header would fit the form,
    // but none of its 8 bytes exist, so the walk fails after delivering the first chunk.
    SWalked walked = sWalk(bytes, kRIFFChunkLayout, bytes.size() + 8);
    EXPECT_EQ(walked.mChunks.size(), 1u);
    EXPECT_TRUE(walked.mIsFailed);
}

TEST(CChunkWalkerTests, TheFormatDecidesWhatASizeMeans)
{
    SBytes bytes = sJoin({kRIFFChunkLayout.makeChunk('data', SBytes()), SBytes(10, 0)});
    bytes[4] = 0xFF;
    CMediaFileBytes source(bytes.data(), bytes.size(), CString("walk"));
    CChunkWalker walker(source, kRIFFChunkLayout, 0, bytes.size(), "Walker", CString::EOSTypeForm::kQuoted);
    // The stored size is 255. This proc replaces it with 6 and the next one adds 3; the 9 expected
    // below also shows the order, since the other way round would leave 6.
    walker.setSizeFoundProc([](UInt32 code, UInt64 size) { return (code == 'data') ? 6 : size; });
    walker.setSizeUsedProc([](UInt32, UInt64 size, UInt64 left) { return size + 3; });
    SChunk chunk;
    ASSERT_TRUE(walker.next(chunk));
    // An odd body and its pad byte end the form.
    EXPECT_EQ(chunk.mSize, 9u);
    // The body runs from 8 to 17 and its pad byte ends at 18, the length of the data, so no header
    // is left to read.
    EXPECT_FALSE(walker.next(chunk));
}
