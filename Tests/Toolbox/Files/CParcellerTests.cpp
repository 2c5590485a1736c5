/*
 * Checks how a file is split into lines and how its bytes are read, sought and run out of. Tests
 * write a file into the folder CFilesTest makes, give a parceller a new data source over it and
 * read through that. The line and byte cases run over plain and mapped sources, which must agree
 * on the data.
 */
#include "FilesTestSupport.h"

#include "CByteParceller.h"
#include "CData.h"
#include "CDataSource.h"
#include "CTextParceller.h"

#include <cstring>

namespace {

// Both kinds of source, by name.
CDataSource* sMakeSource(const CFile& file, bool mapped)
{
    return mapped ? (CDataSource*) new CMappedFileDataSource(file) : (CDataSource*) new CFileDataSource(file);
}

} // namespace

using CTextParcellerTests = CFilesTest;

TEST_F(CTextParcellerTests, ReadsLinesOverRunsOfLineEnds)
{
    struct SCase {
        std::string mContents;
        std::vector<std::string> mLines;
    };
    // A run of line ends closes one line, but a run at the very start still gives one empty line
    // first.
    const SCase cases[] = {
            {"one\r\n\ntwo", {"one", "two"}},
            {"one\n", {"one"}},
            {"one\r\ntwo\r\n", {"one", "two"}},
            {"\n\nthree", {"", "three"}},
            {"é\nü", {"é", "ü"}},
            {"", {}},
            // A run of line ends split between two chunks gives an empty line.
            {std::string(1023, 'a') + "\n\nb", {std::string(1023, 'a'), "", "b"}},
            {std::string(3000, 'x') + "\ny", {std::string(3000, 'x'), "y"}},
    };
    for (bool mapped : {false, true})
        for (const SCase& testCase : cases) {
            sWriteFile(getPath("text"), testCase.mContents);
            CTextParceller parceller(sMakeSource(getFile("text"), mapped));
            EXPECT_EQ(parceller.getSize(), testCase.mContents.size());
            std::vector<std::string> lines;
            SError error;
            // The error is tested before the line is stored, so the read that fails at the end
            // adds nothing.
            for (CString line = parceller.readLine(error); error == kNoError; line = parceller.readLine(error))
                lines.push_back(sUTF8(line));
            EXPECT_EQ(error, kDataSourceReadBeyondEndError);
            EXPECT_EQ(lines, testCase.mLines) << mapped << " " << testCase.mContents.substr(0, 20);
        }
}

TEST_F(CTextParcellerTests, SharesItsSourceWithCopies)
{
    sWriteFile(getPath("text"), "a\nb\nc");
    CTextParceller parceller(new CFileDataSource(getFile("text")));
    SError error;
    EXPECT_EQ(sUTF8(parceller.readLine(error)), "a");
    {
        // Both move one position: after the copy reads b, the original goes on with c, even though
        // the copy is gone by then.
        CTextParceller copy(parceller);
        EXPECT_EQ(sUTF8(copy.readLine(error)), "b");
    }
    EXPECT_EQ(sUTF8(parceller.readLine(error)), "c");
    parceller.close();
    EXPECT_EQ(sUTF8(parceller.readLine(error)), "a");
}

using CByteParcellerTests = CFilesTest;

TEST_F(CByteParcellerTests, ReadsBytesAndTheRest)
{
    sWriteFile(getPath("bytes"), "0123456789");
    for (bool mapped : {false, true}) {
        CByteParceller parceller(sMakeSource(getFile("bytes"), mapped));
        EXPECT_EQ(parceller.getSize(), 10U);
        SError error;
        CData data = parceller.readData(3, error);
        ASSERT_EQ(error, kNoError);
        EXPECT_EQ(std::string((const char*) data.getBytePtr(), data.getSize()), "012");
        // Mode 1 counts from the current position, 3 + 2 = 5; mode 0 below counts from the start.
        ASSERT_EQ(parceller.setPos(1, 2), kNoError);
        EXPECT_EQ(parceller.getPos(), 5U);
        data = parceller.readRemainingData(error);
        ASSERT_EQ(error, kNoError);
        EXPECT_EQ(std::string((const char*) data.getBytePtr(), data.getSize()), "56789");

        ASSERT_EQ(parceller.setPos(0, 8), kNoError);
        // Only 2 of the 5 bytes are left, and a short read gives no data rather than those 2.
        data = parceller.readData(5, error);
        EXPECT_EQ(error, mapped ? kDataSourceReadBeyondEndError : kEndOfDataError);
        EXPECT_TRUE(data.isEmpty());

        char bytes[2];
        parceller.close();
        ASSERT_EQ(parceller.readData(bytes, 2), kNoError);
        EXPECT_EQ(std::memcmp(bytes, "01", 2), 0);
    }
}
