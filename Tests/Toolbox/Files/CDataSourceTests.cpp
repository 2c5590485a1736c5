/*
 * Checks two sources that read a file through the same calls, one from a mapping and one through a
 * file reader. Neither reports a missing file when it is made: the error comes from the first read
 * or positioning. After close, both open the file again on the next read and start at its first
 * byte. They differ in their error codes and in how they count from the end, so each has its own
 * expectations.
 */
#include "FilesTestSupport.h"

#include "CDataSource.h"
#include "CErrorRegistry.h"

#include <cerrno>
#include <cstdint>

TEST(CDataSourceTests, RegistersItsTexts)
{
    EXPECT_EQ(sUTF8(CErrorRegistry::getMessage(kDataSourceReadBeyondEndError)), "Read beyond end");
    // Codes 2 and 3 are spelled out, so the test holds the numbers in place as well as the texts.
    EXPECT_EQ(sUTF8(CErrorRegistry::getMessage(makeError('DaPr', 2))), "Set position before start");
    EXPECT_EQ(sUTF8(CErrorRegistry::getMessage(makeError('DaPr', 3))), "Set position after end");
}

using CMappedFileDataSourceTests = CFilesTest;

TEST_F(CMappedFileDataSourceTests, ReadsAndPositionsInsideTheFile)
{
    sWriteFile(getPath("ten"), "0123456789");
    CMappedFileDataSource source(getFile("ten"));
    EXPECT_EQ(source.getSize(), 10U);
    char bytes[5] = {};

    // Step by step from the start: each row acts on the position the row before left.
    struct SStep {
        char mAction;           // 'r' reads mArgument bytes, '0', '1' and '2' set the position with that whence
        SInt64 mArgument;
        SError mError;
        UInt64 mPosition;
    };
    // Whence 2 counts backwards from the end, so 2 leads to 10 - 2 = 8. The end itself can be
    // reached by reading but not by setPos: '0' with 10 fails. A step that fails leaves the
    // position alone. The INT64 rows would overflow in a plain sum or difference and must still
    // name the right side. An unknown whence such as 7 counts from the start.
    const SStep steps[] = {
            {'r', 4, kNoError, 4},
            {'r', 4, kNoError, 8},
            {'r', 4, kDataSourceReadBeyondEndError, 8},
            {'2', 2, kNoError, 8},
            {'2', 0, kDataSourceSetPositionAfterEndError, 8},
            {'1', -9, kDataSourceSetPositionBeforeStartError, 8},
            {'1', -8, kNoError, 0},
            {'0', 9, kNoError, 9},
            {'0', 10, kDataSourceSetPositionAfterEndError, 9},
            {'r', 1, kNoError, 10},
            {'r', 0, kNoError, 10},
            {'1', INT64_MAX, kDataSourceSetPositionAfterEndError, 10},
            {'1', INT64_MIN, kDataSourceSetPositionBeforeStartError, 10},
            {'2', INT64_MIN, kDataSourceSetPositionAfterEndError, 10},
            {'2', 10, kNoError, 0},
            {'7', 3, kNoError, 3},
    };
    for (const SStep& step : steps) {
        SError error = (step.mAction == 'r') ? source.readData(bytes, (UInt64) step.mArgument) :
                source.setPos((UInt32) (step.mAction - '0'), step.mArgument);
        EXPECT_EQ(error, step.mError) << step.mAction << " " << step.mArgument;
        EXPECT_EQ(source.getPos(), step.mPosition) << step.mAction << " " << step.mArgument;
    }
    // Goes on from position 3, where the last step left the source.
    ASSERT_EQ(source.readData(bytes, 3), kNoError);
    EXPECT_EQ(std::string(bytes, 3), "345");

    source.close();
    EXPECT_EQ(source.getPos(), 0U);
    ASSERT_EQ(source.readData(bytes, 2), kNoError);
    EXPECT_EQ(std::string(bytes, 2), "01");
}

TEST_F(CMappedFileDataSourceTests, KeepsTheFailureOfItsMapping)
{
    sWriteFile(getPath("empty"), "");
    CMappedFileDataSource source(getFile("empty"));
    SLogRecorder recorder;
    char byte;
    // mmap refuses a length of 0 with EINVAL. The first read still answers that it went beyond the
    // end; the calls after it return the kept mapping error.
    EXPECT_EQ(source.readData(&byte, 1), kDataSourceReadBeyondEndError);
    EXPECT_EQ(source.readData(&byte, 1), makePOSIXError(EINVAL));
    EXPECT_EQ(source.setPos(0, 0), makePOSIXError(EINVAL));
    EXPECT_EQ(source.getSize(), 0U);
    // Two errors for all the calls above: the kept failure is not logged again each time. The
    // ASSERT also guards the index below.
    ASSERT_EQ(sRecordedErrorTexts().size(), 2U);
    EXPECT_NE(sRecordedErrorTexts()[0].find(" when mapping data"), std::string::npos);

    // A closed source maps again on its next use.
    source.close();
    // Written while the source is closed, so the next read maps a file that has bytes.
    sWriteFile(getPath("empty"), "now");
    ASSERT_EQ(source.readData(&byte, 1), kNoError);
    EXPECT_EQ(byte, 'n');

    CMappedFileDataSource missing(getFile("missing"));
    EXPECT_EQ(missing.setPos(0, 0), kFileIsNotOpenError);
}

using CFileDataSourceTests = CFilesTest;

TEST_F(CFileDataSourceTests, PassesTheReadersValuesOn)
{
    sWriteFile(getPath("ten"), "0123456789");
    CFileDataSource source(getFile("ten"));
    EXPECT_EQ(source.getSize(), 10U);
    char bytes[4];
    ASSERT_EQ(source.readData(bytes, 4), kNoError);
    EXPECT_EQ(std::string(bytes, 4), "0123");
    // Here an offset from the end is added, 10 + (-2) = 8, while the mapped source takes 2 for the
    // same place.
    ASSERT_EQ(source.setPos(2, -2), kNoError);
    EXPECT_EQ(source.getPos(), 8U);
    SLogRecorder recorder;
    // Only 2 of the 4 bytes are left. The reader's own end error comes through unchanged, and
    // nothing is logged for it.
    EXPECT_EQ(source.readData(bytes, 4), kEndOfDataError);
    EXPECT_TRUE(SLogRecorder::getErrors().empty());

    source.close();
    ASSERT_EQ(source.readData(bytes, 2), kNoError);
    EXPECT_EQ(std::string(bytes, 2), "01");

    CFileDataSource missing(getFile("missing"));
    EXPECT_EQ(missing.readData(bytes, 1), kFileIsNotOpenError);
    EXPECT_EQ(missing.getPos(), 0U);
}
