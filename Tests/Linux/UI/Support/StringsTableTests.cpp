/*
 * Builds string tables from text and checks what they answer: well-formed entries give their
 * values, a missing key gives itself, and a damaged table keeps what stood before the fault and
 * reports the fault's line. Random edits of a small table then check that reading ends with a
 * bounded number of entries. The last test uses the static lookup by table name and folder, for
 * which it first writes a file.
 */
#include "StringsTable.h"

#include "CString.h"
#include "STemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace {

struct SEntryCase {
    const char* mTable;
    const char* mKey;
    const char* mValue;
};

} // namespace

TEST(StringsTableTests, ReadsEntriesCommentsAndEscapes)
{
    const SEntryCase cases[] = {
            {"\"a\" = \"b\";", "a", "b"},
            {"/* note */ \"a\" = \"b\"; // after\n\"c\" = \"d\";", "c", "d"},
            {"\"q\" = \"say \\\"hi\\\"\";", "q", "say \"hi\""},
            {"\"n\" = \"one\\ntwo\\tthree\\\\\";", "n", "one\ntwo\tthree\\"},
            {"\"u\" = \"\\U00e9\\u20AC\";", "u", "\xC3\xA9\xE2\x82\xAC"},
            {"\xEF\xBB\xBF\"bom\" = \"x\";", "bom", "x"},
            {"\"self\";", "self", "self"},
            {"\"t\" = \"A, B,C\";", "t", "A, B,C"},
            {"\"multi\nline\" = \"v\";", "multi\nline", "v"},
    };
    for (const SEntryCase& entry : cases) {
        StringsTable table(entry.mTable, "Cases");
        EXPECT_TRUE(table.hasKey(entry.mKey)) << entry.mTable;
        EXPECT_EQ(table.getString(std::string(entry.mKey)), entry.mValue) << entry.mTable;
        // Fault lines count from 1, so 0 means that the whole text was read.
        EXPECT_EQ(table.getFaultLine(), 0U) << entry.mTable;
    }
}

TEST(StringsTableTests, MissingKeyAnswersTheKeyItself)
{
    StringsTable table("\"a\" = \"b\";", "Cases");
    EXPECT_EQ(table.getString(std::string("absentKey")), "absentKey");
    EXPECT_EQ(table.getString(std::string("absentKey")), "absentKey");
    // A miss in a table built from text is not listed among the missing shipped keys.
    EXPECT_TRUE(StringsTable::getMissingShippedKeys().empty());
}

TEST(StringsTableTests, DamagedTableKeepsTheEntriesBeforeTheFault)
{
    struct SDamage {
        std::string mTable;
        UInt32 mFaultLine;
    };
    // Grows just past 10 MiB. Each key holds the text's size so far, so no two keys are the same.
    std::string large = "\"first\" = \"kept\";\n";
    while (large.size() < 10 * 1024 * 1024)
        large += "\"k" + std::to_string(large.size()) + "\" = \"" + std::string(100, 'x') + "\";\n";
    const SDamage damages[] = {
            {"\"first\" = \"kept\";\n\"second\" = \"never", 2},
            {"\"first\" = \"kept\";\n\n\"bad\" = \"a\xFF\";\n\"after\" = \"x\";", 3},
            {"\"first\" = \"kept\";\n\"x\" \"y\";", 2},
            {"\"first\" = \"kept\";\n/* open", 2},
            {"\"first\" = \"kept\";\n\"x\" = \"\\uD800\";", 2},
            {large, 0},
    };
    for (const SDamage& damage : damages) {
        StringsTable table(damage.mTable, "Damaged");
        EXPECT_EQ(table.getString(std::string("first")), "kept");
        // This entry is whole but stands after the bad byte: reading stops at a fault and does not
        // resume at the next entry.
        EXPECT_FALSE(table.hasKey("after"));
        EXPECT_FALSE(table.hasKey("second"));
        if (damage.mFaultLine != 0)
            EXPECT_EQ(table.getFaultLine(), damage.mFaultLine) << damage.mTable;
        else
            EXPECT_GT(table.getFaultLine(), 1U);
    }
}

TEST(StringsTableTests, FuzzedTablesNeverBreakTheReader)
{
    // The fixed seed gives the same 3000 texts in each run, so a failure can be repeated.
    std::mt19937 random(61);
    const std::string seed = "/* c */ \"key\" = \"va\\\"lue\\u00e9\";\n// x\n\"k2\" = \"v2\";\n";
    const char alphabet[] = "\"=;\\/*\n u0A\xC3\xA9\xFF";
    for (int round = 0; round < 3000; round++) {
        std::string text = seed;
        int edits = 1 + (int) (random() % 4);
        for (int i = 0; i < edits; i++) {
            // The position may be the end of the text, where a character can be inserted but none
            // erased.
            size_t position = random() % (text.size() + 1);
            if (random() % 2 == 0)
                text.insert(position, 1, alphabet[random() % (sizeof(alphabet) - 1)]);
            else if (position < text.size())
                text.erase(position, 1);
        }
        StringsTable table(text, "Fuzz");
        // Every entry read is one whole entry of the text: at most the two and one made by an edit.
        EXPECT_LE(table.getCount(), 3U) << text;
    }
}

TEST(StringsTableTests, ShippedAndBundleTablesAreReadOnce)
{
    STemporaryFolder folder("StringsTable");
    // The unnamed stream closes at the end of this statement, so the file is complete before the
    // table is looked up.
    std::ofstream(folder.make("Strings") + "/Unit.strings") << "\"hello\" = \"Hello, <NAME>\";";
    const std::string& bundle = folder.mPath;
    EXPECT_EQ(StringsTable::get("Unit", bundle).getString(std::string("hello")), "Hello, <NAME>");
    // Equal addresses show that the second call returns the kept table.
    EXPECT_EQ(&StringsTable::get("Unit", bundle), &StringsTable::get("Unit", bundle));
    EXPECT_EQ(StringsTable::getLocalizedString(CString("Unit"), CString("missing"), bundle), CString("missing"));
    EXPECT_EQ(StringsTable::get("NoSuchUnit", bundle).getCount(), 0U);
}
