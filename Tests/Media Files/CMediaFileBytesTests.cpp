#include "CMediaFileBytes.h"

#include "CFolderX.h"
#include "SAIFFFixtures.h"
#include "SMediaFileRegistryStartUp.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A file of 100 bytes, opened for reading.
CFileX sOpenHundredBytes()
{
    sStartMediaFileRegistry();
    CFileX file = sWriteAIFFTestFile(SBytes(100, 7), "bytes test.bin");
    EXPECT_EQ(file.open(CFileX::kOpenModeRead), kNoError);
    return file;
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
    for (const SCase& testCase : {SCase{50, 64 * 1024 * 1024, false}, SCase{101, 0, false}, SCase{0, 101, false},
                                  SCase{90, 10, true}, SCase{100, 0, true}}) {
        std::vector<UInt8> read;
        EXPECT_EQ(bytes.read(testCase.mPosition, testCase.mCount, read), testCase.mIsRead) << testCase.mPosition;
        EXPECT_EQ(read.capacity(), testCase.mIsRead ? testCase.mCount : 0u) << testCase.mPosition;
    }
}

TEST(CMediaFileBytesTests, RepairsAreLoggedOnceTheReaderNamesItself)
{
    CFileX file = sOpenHundredBytes();
    CMediaFileBytes bytes(file);
    SLogRecorder recorder;
    bytes.noteRepairedSize('data', 0, 4000);
    EXPECT_TRUE(SLogRecorder::getWarnings().empty());
    bytes.logRepairsAs("Test Media File");
    bytes.noteRepairedSize('data', 0, 4000);
    ASSERT_EQ(SLogRecorder::getWarnings().size(), 1u);
    const std::string expected = "Test Media File - Size repaired in bytes test.bin: 'data' : 0 (should be 4000)";
    const std::string line = SLogRecorder::getWarnings()[0];
    // After the line's time stamp.
    EXPECT_EQ(line.substr(line.size() - std::min(line.size(), expected.size())), expected);
}
