// Any bytes as a text table in memory: read row by row in every file type, each field's number taken, without
// harm.

#include "CTableRowReader.h"
#include "FuzzHarness.h"

namespace {

void sReadRows(const uint8_t* data, size_t size)
{
    for (UInt32 fileType : {(UInt32) CTableRowReader::kFileTypeTab, (UInt32) CTableRowReader::kFileTypeComma,
                            (UInt32) CTableRowReader::kFileTypeDetect}) {
        CTableRowReader reader(data, size, makeError('Test', 2));
        SError error = kNoError;
        // Every row but the first holds at least one byte.
        for (size_t row = 0; (row <= size + 1) && (error == kNoError); row++)
            for (const CString& field : reader.readRow(fileType, error))
                CTableRowReader::getUInt16(field);
        EXPECT_NE(error, kNoError);
    }
}

} // namespace

TEST(Fuzz, TableRows)
{
    sRunFuzzFamily({"TableRows", sReadRows,
                    {"\xEF\xBB\xBF" "Library,Filename,Category\n,kick.wav,Drums\n"
                     "\"\",\"door.wav\",\"Doors \"\"old\"\"\"\n",
                     "CD Name\tTrack\tIndex\tCategory\r\nOcean\t3\t1\tWaves\r\nOcean\t259\t\t\n\"\"\"\"\n",
                     "Caf\xE9\t\xE2\x82\xAC\xE2\x82\xAC,\"a\nb\",c\n\n\n", "\xFF\xFEU\0T\0F\0"},
                    2000, "\",\t\n\r\xEF"});
}
