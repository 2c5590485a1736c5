/*
 * Checks that a dictionary backed by a function that writes its entries behaves, once stored, like
 * an ordinary dictionary holding the same entries. One template fills either kind, so the writer
 * and its in-memory twin cannot drift apart. The tests compare the two as archive bytes, as a
 * nested value in memory and after a change, while direct reads of the writer find nothing.
 */
#include "CDictionaryWriterImplementation.h"

#include "ArchiveTestSupport.h"
#include "CArray.h"
#include "CArrayX.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CNumber.h"
#include "CString.h"

#include <gtest/gtest.h>

using namespace ArchiveTestSupport;

namespace {

const CString kName("name"), kVersion("version"), kEnabled("enabled"), kGain("gain"), kMinus("minus"),
        kValues("values");

// A template so that both the implementation object the writer fills and a plain CDictionaryX take
// the same five calls; an entry added here reaches both sides of the comparisons.
template <typename Dictionary> void sSetEntries(Dictionary& dictionary)
{
    dictionary.setString(kName, CString("Untitled"));
    dictionary.setUInt32(kVersion, 3);
    dictionary.setBool(kEnabled, true);
    dictionary.setFloat32(kGain, 0.5f);
    dictionary.setSInt8(kMinus, -1);
}

CDictionaryX sWriter()
{
    return CDictionaryX(new CDictionaryWriterImplementation(sSetEntries<CDictionaryImplementation>));
}

CDictionaryX sInMemory()
{
    CDictionaryX dictionary;
    sSetEntries(dictionary);

    return dictionary;
}

} // namespace

// Set into an archive, streamed or not, or into memory, the writer gives what a dictionary of its entries gives.
TEST(CDictionaryWriterImplementationTests, ContainersTakeTheEntriesItWrites)
{
    auto archived = [](const CDictionaryX& values) {
        return sWriteArchive(3, [&](CDictionaryX& root, CWriteArchive& archive) {
            root.setDictionary(kValues, values);
            CArrayX array = CDocumentContext(archive).createArray();
            array += values;
            root.setArray(kName, array);
        });
    };
    // Two failed archives could both come out empty and compare equal, so the bytes are first
    // required to exist.
    EXPECT_FALSE(archived(sWriter()).empty());
    EXPECT_EQ(archived(sWriter()), archived(sInMemory()));

    CDictionaryX holder;
    holder.setDictionary(kValues, sWriter());
    EXPECT_TRUE(holder.getDictionary(kValues) == sInMemory());
}

// It reads as empty; a change through its handle first makes an in-memory dictionary of its entries.
TEST(CDictionaryWriterImplementationTests, ReadsAsEmptyAndChangesInMemory)
{
    CDictionaryX writer = sWriter();
    EXPECT_EQ(writer.getCount(), 0u);
    EXPECT_EQ(writer.getKeys().getCount(), 0u);
    EXPECT_FALSE(writer.containsKey(kName));
    EXPECT_EQ(writer.getValueType(kName), CDictionaryImplementation::kValueTypeNone);
    EXPECT_EQ(writer.getString(kName, CString("none")), CString("none"));
    EXPECT_EQ(writer.getUInt32(kVersion, 7), 7u);

    CDictionaryX copy = writer;
    copy.setUInt32(kVersion, 4);
    CDictionaryX expected = sInMemory();
    expected.setUInt32(kVersion, 4);
    EXPECT_TRUE(copy == expected);
}
