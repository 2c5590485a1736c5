/*
 * Runs a table of formats through LocalizedFormat::format and compares the results byte for byte.
 * Arguments are texts whatever the specifier, so a number arrives already written out.
 */
#include "LocalizedFormat.h"

#include "CString.h"

#include <gtest/gtest.h>

namespace {

struct SFormatCase {
    // The format may number its specifiers. With 3 and 9, "%1$u of %2$u, %1$u again" takes the
    // first argument twice and gives "3 of 9, 3 again".
    const char* mFormat;
    std::vector<const char*> mArguments;
    const char* mResult;
};

} // namespace

TEST(LocalizedFormatTests, FillsSpecifiersFromTexts)
{
    const SFormatCase cases[] = {
            {"Processing file %u of %u...", {"2", "5"}, "Processing file 2 of 5..."},
            {"\"%@\" exists.", {"a.wav"}, "\"a.wav\" exists."},
            {"%2$@ before %1$@", {"one", "two"}, "two before one"},
            {"%1$u of %2$u, %1$u again", {"3", "9"}, "3 of 9, 3 again"},
            {"%lu %llu %qu %ld %d %i %s", {"1", "2", "3", "4", "5", "6", "7"}, "1 2 3 4 5 6 7"},
            {"100%% done", {}, "100% done"},
            // Specifiers past the arguments stay empty; unknown ones stay as written.
            {"%@ and %@", {"only"}, "only and "},
            {"%3$@", {"a"}, ""},
            {"%x %f %", {"a"}, "%x %f %"},
            // An argument that looks like a format is copied, never read as one.
            {"%@", {"%@ %u %n"}, "%@ %u %n"},
            {"Été %@", {"\xC3\xA9"}, "Été \xC3\xA9"},
    };
    for (const SFormatCase& entry : cases) {
        std::vector<CString> arguments;
        for (const char* argument : entry.mArguments)
            arguments.emplace_back(argument);
        // Both sides are compared as std::string, since comparing the char pointers would compare
        // addresses. The format is printed on failure to tell which case broke.
        EXPECT_EQ(std::string(LocalizedFormat::format(CString(entry.mFormat), arguments).getCString().getBytes()),
                  entry.mResult) << entry.mFormat;
    }
}
