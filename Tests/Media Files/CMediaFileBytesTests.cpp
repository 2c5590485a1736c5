/*
 * Checks that CMediaFileBytes and the decode callbacks of SMediaFileDataRange treat a file and a
 * block of memory with the same content alike. The helpers make a 100-byte pattern, put it in a
 * temporary file and drain a range through its callbacks; the tests then compare results, errors
 * and logged warnings. Each byte equals its own offset, so a value read back tells where it came
 * from. Warnings are seen through SLogRecorder, which has to exist before the call that logs.
 */
#include "CMediaFileBytes.h"

#include "CAudioData.h"
#include "CFolderX.h"
#include "SAIFFFixtures.h"
#include "SMediaFileRegistryStartUp.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// 100 bytes counting up from 0.
SBytes sHundredBytes()
{
    SBytes bytes(100);
    for (size_t index = 0; index < bytes.size(); index++)
        bytes[index] = (UInt8) index;
    return bytes;
}

// A file of 100 bytes, opened for reading.
CFileX sOpenHundredBytes()
{
    // The start-up comes first, before the file is written and opened. The name given here matters
    // beyond this helper: a test below expects it inside the repair warning.
    sStartMediaFileRegistry();
    CFileX file = sWriteAIFFTestFile(sHundredBytes(), "bytes test.bin");
    EXPECT_EQ(file.open(CFileX::kOpenModeRead), kNoError);
    return file;
}

// What the range's decode callbacks deliver, block by block of 16 bytes, after a seek to 5; the read that ends
// them answers the error.
SBytes sReadRange(SMediaFileDataRange range, SError& lastError)
{
    SAudioCodecDecodeCallbacks callbacks = range.getCallbacks();
    callbacks.seekProc(callbacks.mUserData, 0, 5);
    SBytes read;
    // The limit of 20 blocks, 320 bytes, ends the loop even if the callbacks fail to report an
    // end. It is well above the 95 bytes of the longest case.
    for (int block = 0; block < 20; block++) {
        CAudioData audioData(16);
        lastError = callbacks.readProc(callbacks.mUserData, audioData);
        // The block of a failed read is dropped whole, so bytes that a partial read may have
        // placed in it are not counted.
        if (lastError != kNoError)
            break;
        const UInt8* bytes = static_cast<const UInt8*>(audioData.getBytes());
        read.insert(read.end(), bytes, bytes + audioData.getUsedByteCount());
    }
    return read;
}

// The one warning logged, after its time stamp.
void sExpectOneWarning(const std::string& expected)
{
    // ASSERT leaves this helper but not the calling test; it keeps the index below from reaching
    // into an empty list.
    ASSERT_EQ(SLogRecorder::getWarnings().size(), 1u);
    const std::string line = SLogRecorder::getWarnings()[0];
    // Compares the tail of the line. The min keeps substr in range when the line is shorter than
    // the expected text, so that case fails as a plain mismatch instead of throwing.
    EXPECT_EQ(line.substr(line.size() - std::min(line.size(), expected.size())), expected);
}

} // namespace

TEST(CMediaFileBytesTests, AReadPastTheFileAllocatesNothing)
{
    CFileX file = sOpenHundredBytes();
    CMediaFileBytes bytes(file);
    struct SCase {
        UInt64 mPosition;
        UInt64 mCount;
        bool mIsRead;
    };
    // The limits lie at 100: 90 + 10 ends exactly there and is read, and an empty read at 100 is
    // allowed, but an empty read at 101 is refused.
    for (const SCase& testCase : {SCase{50, 64 * 1024 * 1024, false}, SCase{101, 0, false}, SCase{0, 101, false},
                                  SCase{90, 10, true}, SCase{100, 0, true}}) {
        std::vector<UInt8> read;
        EXPECT_EQ(bytes.read(testCase.mPosition, testCase.mCount, read), testCase.mIsRead) << testCase.mPosition;
        // Capacity, unlike size, also shows a buffer that was reserved and then cleared, so 0
        // proves that a refused count of 64 MB cost no memory.
        EXPECT_EQ(read.capacity(), testCase.mIsRead ? testCase.mCount : 0u) << testCase.mPosition;
    }
}

TEST(CMediaFileBytesTests, RepairsAreLoggedOnceTheReaderNamesItself)
{
    CFileX file = sOpenHundredBytes();
    CMediaFileBytes bytes(file);
    SLogRecorder recorder;
    // No name has been given yet, so this note stays silent. The one warning expected at the end
    // also shows that it does not turn up later beside the second note.
    bytes.noteRepairedSize('data', 0, 4000);
    EXPECT_TRUE(SLogRecorder::getWarnings().empty());
    bytes.logRepairsAs("Test Media File");
    bytes.noteRepairedSize('data', 0, 4000);
    sExpectOneWarning("Test Media File - Size repaired in bytes test.bin: 'data' : 0 (should be 4000)");
}

TEST(CMediaFileBytesTests, MemoryReadsAsTheFileOfTheSameBytes)
{
    CFileX file = sOpenHundredBytes();
    SBytes memory = sHundredBytes();
    CMediaFileBytes fromFile(file);
    CMediaFileBytes fromMemory(memory.data(), memory.size(), CString("memory"));
    ASSERT_EQ(fromMemory.getSize(), fromFile.getSize());
    struct SCase {
        UInt64 mPosition;
        UInt64 mCount;
    };
    // The last case is about overflow: UINT64_MAX + 2 wraps to 1, which a plain check of position
    // + count against 100 would accept.
    for (const SCase& testCase : {SCase{50, 64 * 1024 * 1024}, SCase{101, 0}, SCase{0, 101}, SCase{90, 10},
                                  SCase{100, 0}, SCase{0, 100}, SCase{UINT64_MAX, 2}}) {
        std::vector<UInt8> read;
        std::vector<UInt8> readFromMemory;
        EXPECT_EQ(fromMemory.read(testCase.mPosition, testCase.mCount, readFromMemory),
                  fromFile.read(testCase.mPosition, testCase.mCount, read)) << testCase.mPosition;
        EXPECT_EQ(readFromMemory, read) << testCase.mPosition;
    }
}

TEST(CMediaFileBytesTests, DecodeCallbacksReadMemoryAsTheFile)
{
    CFileX file = sOpenHundredBytes();
    SBytes memory = sHundredBytes();
    struct SCase {
        UInt64 mStart;
        UInt64 mSize;
        size_t mCount;
        SError mLastError;
    };
    // A range that claims more than there is ends with the file's error.
    for (const SCase& testCase : {SCase{10, 40, 35, kEndOfDataError}, SCase{0, 100, 95, kEndOfDataError},
                                  SCase{60, 80, 32, kEndOfDataError}}) {
        SError fileError = kNoError;
        SError memoryError = kNoError;
        SBytes fromFile = sReadRange({&file, testCase.mStart, testCase.mSize, 0, UINT64_MAX, nullptr}, fileError);
        SBytes fromMemory = sReadRange({{memory.data(), memory.size()}, testCase.mStart, testCase.mSize, 0,
                                        UINT64_MAX, nullptr}, memoryError);
        EXPECT_EQ(fromMemory, fromFile) << testCase.mStart;
        EXPECT_EQ(fileError, memoryError) << testCase.mStart;
        EXPECT_EQ(fromMemory.size(), testCase.mCount) << testCase.mStart;
        EXPECT_EQ(memoryError, testCase.mLastError) << testCase.mStart;
        ASSERT_FALSE(fromMemory.empty());
        // Offset and value are the same number, so the first byte proves that the seek counts from
        // the start of the range: 10 + 5 gives 15.
        EXPECT_EQ(fromMemory[0], (UInt8) (testCase.mStart + 5)) << testCase.mStart;
    }
}

TEST(CMediaFileBytesTests, RepairsInMemoryNameTheBytes)
{
    SBytes memory = sHundredBytes();
    // Memory has no file name, so the text given here takes its place in the warning.
    CMediaFileBytes bytes(memory.data(), memory.size(), CString("fuzz input"));
    SLogRecorder recorder;
    bytes.logRepairsAs("Test Media File");
    bytes.noteRepairedSize('data', 0, 4000);
    sExpectOneWarning("Test Media File - Size repaired in fuzz input: 'data' : 0 (should be 4000)");
}
