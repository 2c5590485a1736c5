/*
 * Checks how the reader cuts tab and comma tables into rows of fields, from a file or from bytes
 * in memory. The file type is passed by reference through readRow(): it starts as "detect", the
 * first row with content settles it, and later rows are split by the same type. Reading goes on
 * until an error comes back, which is the end of data for a good table and the caller's own
 * refusal code for UTF-16. The fixture turns a string into a file, reads it to that error and
 * returns the rows as UTF-8 strings for comparison.
 */
#include "CTableRowReader.h"

#include "CArray.h"
#include "CFileX.h"
#include "ImportFixtures.h"

#include <gtest/gtest.h>

using namespace ImportFixtures;

namespace {

// Passed to the reader's constructor and expected back unchanged, which shows that a refusal
// reports the caller's code and not one of the reader's.
constexpr SError kRefusal = makeError('Test', 2);

using SRows = std::vector<std::vector<std::string>>;

std::vector<std::string> sStrings(const TArray<CString>& fields)
{
    std::vector<std::string> strings;
    for (const CString& field : fields)
        strings.push_back(field.getCString().getBytes());
    return strings;
}

// The three-argument read() leaves judging the error to the test, while the short one takes the
// type by value and demands a normal end of data. Both rewrite the same table.txt, so only the
// latest table is on disk.
class CTableRowReaderTests : public ::testing::Test {
protected:
    // Every row of the table, the type after the last one and the error that ended the reading.
    SRows read(const std::string& bytes, UInt32& fileType, SError& error, bool detectEachLine = false)
    {
        sWrite(mFolder.mPath + "/table.txt", bytes);
        CFileX file(sFolder(mFolder.mPath), CString("table.txt"), 0);
        EXPECT_EQ(file.open(CFileX::kOpenModeRead), kNoError);
        CTableRowReader reader(file, kRefusal);
        SRows rows = readAll(reader, fileType, error, detectEachLine);
        file.close();
        return rows;
    }
    static SRows readAll(CTableRowReader& reader, UInt32& fileType, SError& error, bool detectEachLine = false)
    {
        SRows rows;
        // The limit makes a reader that never reports an end fail by its rows instead of hanging
        // the run. Tables in these tests must stay below 100 rows.
        for (int i = 0; i < 100; i++) {
            UInt32 lineType = CTableRowReader::kFileTypeDetect;
            // With detectEachLine the reader gets a fresh local type for each row, so nothing
            // carries over and the caller's fileType stays as it was. Otherwise the detected type
            // is kept for the next row.
            TArray<CString> fields = reader.readRow(detectEachLine ? lineType : fileType, error);
            // The error is looked at before the row is stored, so whatever comes back together
            // with an error is dropped.
            if (error != kNoError)
                break;
            rows.push_back(sStrings(fields));
        }
        return rows;
    }
    SRows read(const std::string& bytes, UInt32 fileType = CTableRowReader::kFileTypeDetect)
    {
        SError error = kNoError;
        SRows rows = read(bytes, fileType, error);
        EXPECT_EQ(error, kEndOfDataError);
        return rows;
    }

    STemporaryFolder mFolder;
};

} // namespace

TEST_F(CTableRowReaderTests, SplitsByType)
{
    // The two types differ in their rules. A tab row keeps a trailing empty field and takes quotes
    // literally. A comma row drops one empty field at its end, so "x,y",plain, gives two fields,
    // and a quote counts only at the start of a cell: 5" tape.wav keeps its inch mark. Type 3
    // gives no fields.
    struct SCase {
        const char* mLine;
        UInt32 mFileType;
        std::vector<std::string> mFields;
    } cases[] = {
        {"a\t\tb\t", CTableRowReader::kFileTypeTab, {"a", "", "b", ""}},
        {"a,b", CTableRowReader::kFileTypeTab, {"a,b"}},
        {"\"x,y\",plain,", CTableRowReader::kFileTypeComma, {"x,y", "plain"}},
        {"a,,b", CTableRowReader::kFileTypeComma, {"a", "", "b"}},
        {"\"say \"\"hi\"\"\",x", CTableRowReader::kFileTypeComma, {"say \"hi\"", "x"}},
        {"a\tb,c", CTableRowReader::kFileTypeComma, {"a\tb", "c"}},
        {"\"\"\"\"", CTableRowReader::kFileTypeComma, {"\""}},
        {"5\" tape.wav,\"5\"\" tape.wav\"", CTableRowReader::kFileTypeComma, {"5\" tape.wav", "5\" tape.wav"}},
        {"\"a\"b,\"\",\"\"", CTableRowReader::kFileTypeComma, {"ab", ""}},
        {"\"a\tb\"\tc", CTableRowReader::kFileTypeTab, {"\"a", "b\"", "c"}},
        {"a\tb", 3, {}},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mLine);
        // split() takes the type by reference; the copy shows below that a type given outright is
        // left alone.
        UInt32 fileType = test.mFileType;
        EXPECT_EQ(sStrings(CTableRowReader::split(CString(test.mLine), fileType)), test.mFields);
        EXPECT_EQ(fileType, test.mFileType);
    }
}

TEST_F(CTableRowReaderTests, FirstDetectionSticks)
{
    UInt32 fileType = CTableRowReader::kFileTypeDetect;
    SError error = kNoError;
    // The first row has a tab, so the comma in the second is plain text and "c,d" stays one field.
    EXPECT_EQ(read("a\tb\nc,d\n", fileType, error), (SRows{{"a", "b"}, {"c,d"}}));
    EXPECT_EQ(fileType, (UInt32) CTableRowReader::kFileTypeTab);

    fileType = CTableRowReader::kFileTypeDetect;
    EXPECT_EQ(read("a,b\nc\td\n", fileType, error), (SRows{{"a", "b"}, {"c\td"}}));
    EXPECT_EQ(fileType, (UInt32) CTableRowReader::kFileTypeComma);
}

TEST_F(CTableRowReaderTests, DetectionAnewForEachLine)
{
    UInt32 unused = CTableRowReader::kFileTypeDetect;
    SError error = kNoError;
    // The second line holds both separators and is split at the tab: detection prefers tabs, and
    // the comma stays in "d,e".
    EXPECT_EQ(read("a,b\nc\td,e\n\"f,g\"\n", unused, error, true), (SRows{{"a", "b"}, {"c", "d,e"}, {"f,g"}}));
    EXPECT_EQ(error, kEndOfDataError);
}

TEST_F(CTableRowReaderTests, LinesAndMarks)
{
    // 3000 bytes of three-byte characters, so a buffer whose length isn't a multiple of three ends
    // inside a character: 1024 bytes hold 341 of them and one byte of the next.
    std::string euros;
    for (int i = 0; i < 1000; i++)
        euros += "\xE2\x82\xAC";
    // Empty lines give no row, and a byte that isn't valid UTF-8 makes the text Latin 1, so E9
    // comes back as C3 A9. A quoted cell may span lines in a comma table; if its quote is never
    // closed, the row ends with its own line and the next is read normally. The NUL case passes
    // its length of 10, as a string built from the literal alone would stop at the NUL.
    struct SCase {
        std::string mName;
        std::string mBytes;
        SRows mRows;
    } cases[] = {
        {"UTF-8 mark", "\xEF\xBB\xBFName\tKind\nx\ty\n", {{"Name", "Kind"}, {"x", "y"}}},
        {"UTF-8 mark, comma", "\xEF\xBB\xBF\"Name\",Kind\r\n", {{"Name", "Kind"}}},
        {"mark alone", "\xEF\xBB\xBF", {}},
        {"Latin 1", "Caf\xE9,x\r", {{"Caf\xC3\xA9", "x"}}},
        {"long line", euros + "\tz\n", {{euros, "z"}}},
        {"leading empty lines", "\n\r\n\na,b\n\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"quoted cell over two lines", "\"one\ntwo\",x\nlast,row\n", {{"one\ntwo", "x"}, {"last", "row"}}},
        {"line ends kept in a quoted cell", "\"a\r\n\r\nb\rc\",\"\"\"\n\"\r\nd\n", {{"a\r\n\r\nb\rc", "\"\n"}, {"d"}}},
        {"quoted cell past a chunk", "\"" + euros + "\n" + std::string(70000, 'x') + "\",y\nz\n",
                {{euros + "\n" + std::string(70000, 'x'), "y"}, {"z"}}},
        {"unclosed quote", "a\n\"b\nc,d\n", {{"a"}, {"b"}, {"c", "d"}}},
        {"quoted line ends in a tab table", "\"a\tb\nc\"\td\n", {{"\"a", "b"}, {"c\"", "d"}}},
        {"NUL ends the text, not the row", std::string("a,\"b\0,c\nd\n", 10), {{"a", "b"}, {"d"}}},
        {"quotes only", "a,b\n\"\"\"\"\nc,d\n", {{"a", "b"}, {"\""}, {"c", "d"}}},
        {"ragged", "a,b,c\nd\ne,f,g,h\n", {{"a", "b", "c"}, {"d"}, {"e", "f", "g", "h"}}},
        {"empty", "", {}},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        EXPECT_EQ(read(test.mBytes), test.mRows);
    }
}

TEST_F(CTableRowReaderTests, UTF16TablesAreRefused)
{
    // Both byte orders are tried. The explicit length keeps the zero bytes that a plain literal
    // would lose.
    for (std::string mark : {std::string("\xFF\xFE"), std::string("\xFE\xFF")}) {
        std::string bytes = mark + std::string("a\0\t\0b\0\n\0", 8);
        sWrite(mFolder.mPath + "/table.txt", bytes);
        CFileX file(sFolder(mFolder.mPath), CString("table.txt"), 0);
        ASSERT_EQ(file.open(CFileX::kOpenModeRead), kNoError);
        CTableRowReader reader(file, kRefusal);
        UInt32 fileType = CTableRowReader::kFileTypeDetect;
        SError error = kNoError;
        EXPECT_EQ(reader.readRow(fileType, error).getCount(), 0U);
        EXPECT_EQ(error, kRefusal);
        // A caller that reads on after the refusal still sees it, and no type is ever detected.
        reader.readRow(fileType, error);
        EXPECT_EQ(error, kRefusal);
        EXPECT_EQ(fileType, (UInt32) CTableRowReader::kFileTypeDetect);
        file.close();
    }
}

TEST_F(CTableRowReaderTests, BytesInMemoryReadAsTheirFile)
{
    // Marks stand in a literal of their own because a hex escape takes in the hex digits after it:
    // "\xBFa" would be one escape. The lengths 6 and 14 count the embedded zero bytes.
    const std::string tables[] = {
            "\xEF\xBB\xBF" "a\tb\n\nc\t\td\r\n",
            "x,\"quoted, with \"\"quotes\"\"\nand a line\",y\n,z,\n",
            "open,\"never closed\nnext,row\nlast\n",
            std::string("\xFF\xFE" "a\0b\0", 6),
            std::string("Caf\xE9,\xE2\x82\xAC" "\0rest\n", 14),
            "",
            std::string(70000, 'x') + "\ttail\n",
    };
    for (const std::string& table : tables) {
        for (UInt32 type : {(UInt32) CTableRowReader::kFileTypeTab, (UInt32) CTableRowReader::kFileTypeComma,
                            (UInt32) CTableRowReader::kFileTypeDetect}) {
            // Type and error are changed by reading, so file and memory start from copies of their
            // own and are compared at the end.
            UInt32 fileType = type;
            SError error = kNoError;
            SRows fromFile = read(table, fileType, error);
            CTableRowReader reader((const UInt8*) table.data(), table.size(), kRefusal);
            UInt32 memoryType = type;
            SError memoryError = kNoError;
            EXPECT_EQ(readAll(reader, memoryType, memoryError), fromFile) << table.substr(0, 20);
            EXPECT_EQ(memoryType, fileType) << table.substr(0, 20);
            EXPECT_EQ(memoryError, error) << table.substr(0, 20);
        }
    }
}
