/*
 * Tests the list of assets in a collection, its dictionary form, its modified flag and the
 * question of who deletes the assets. The fixture makes one library with four assets, and mAssets
 * remembers them by position. sReference and sResolveByIndex form a pair: one writes a 1-based
 * index, the other turns it back into a pointer from mAssets, so stored lists can be read without
 * searching a library. The assets belong to the library, and a plain collection merely points to
 * them.
 */
#include "CMediaAssetCollection.h"

#include "AssetCollectionFixtures.h"
#include "CData.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace AssetCollectionFixtures;

namespace {

const CString kMediaAssets("mediaAssets");

// Resolves a reference {"objectID": n} to the n-th asset of the table (1 based).
CMediaAsset* sResolveByIndex(const CDictionaryX& reference, void* userData)
{
    const auto& assets = *static_cast<const std::vector<CMediaAsset*>*>(userData);
    // A missing "objectID" also reads as 0, which is why counting starts at 1. The range is
    // checked before the subtraction, so 0 cannot wrap around; with four assets, 9 gives null.
    UInt64 index = reference.getUInt64(CString("objectID"), 0);
    return ((index == 0) || (index > assets.size())) ? nullptr : assets[index - 1];
}

CDictionaryX sReference(UInt64 index)
{
    CDictionaryX reference;
    reference.setUInt64(CString("objectID"), index);
    return reference;
}

class CMediaAssetCollectionTests : public testing::Test {
protected:
    CMediaAssetCollectionTests() : mLibrary(nullptr, sLibraryForm("Offline", CString("/nonexistent/Offline")), 0)
    {
        // The constructor of an asset adds it to the library, which then owns it.
        for (int i = 0; i < 4; i++)
            mAssets.push_back(new CMediaAsset(&mLibrary));
    }

    CMediaAssetLibrary mLibrary;
    // Plain pointers that own nothing. An entry dangles as soon as mLibrary removes its asset, so
    // a test must not use it after that.
    std::vector<CMediaAsset*> mAssets;
};

} // namespace

TEST_F(CMediaAssetCollectionTests, AddingTwiceKeepsOneButStoredDuplicatesStay)
{
    CMediaAssetCollection collection(CDictionaryX(), false);
    collection.addMediaAsset(mAssets[0]);
    collection.addMediaAsset(mAssets[0]);
    EXPECT_EQ(collection.getMediaAssetCount(), 1u);
    // Many at once: those held and those given twice go in once, in their order.
    CMediaAssetArray many;
    // The collection holds asset 0 already. Of 2, 0, 2, 1, 3, 1 the 0 and the second 2 and 1 are
    // skipped, which leaves 0, 2, 1, 3.
    for (int i : {2, 0, 2, 1, 3, 1})
        many.add(mAssets[(size_t) i]);
    collection.addMediaAssets(many);
    CMediaAssetArray added = collection.getMediaAssets();
    const int order[] = {0, 2, 1, 3};
    ASSERT_EQ(added.getCount(), 4u);
    for (UInt32 i = 0; i < 4; i++)
        EXPECT_EQ(added[i], mAssets[(size_t) order[i]]) << i;
    EXPECT_FALSE(collection.holdsRepeatedMediaAssets());

    CDictionaryX dictionary;
    // Reference 2 is stored twice and both entries stay. Reference 9 resolves to null and is
    // dropped without leaving a gap, so positions 0 to 2 hold the assets at indexes 1, 1 and 0 of
    // the table.
    dictionary.setArray(kMediaAssets, sArrayOf({sReference(2), sReference(2), sReference(9), sReference(1)}));
    CMediaAssetCollection read(dictionary, false, sResolveByIndex, &mAssets);
    CMediaAssetArray assets = read.getMediaAssets();
    ASSERT_EQ(assets.getCount(), 3u);
    EXPECT_EQ(assets[0], mAssets[1]);
    EXPECT_EQ(assets[1], mAssets[1]);
    EXPECT_EQ(assets[2], mAssets[0]);
    EXPECT_FALSE(read.isModified());
    EXPECT_TRUE(read.holdsRepeatedMediaAssets());

    // Removing a single asset takes out one entry, so the other of the stored pair remains until
    // the next removal.
    read.removeMediaAsset(mAssets[1]);
    EXPECT_TRUE(read.containsMediaAsset(mAssets[1]));
    read.removeMediaAssets(CMediaAssetArray(mAssets[1], false));
    EXPECT_FALSE(read.containsMediaAsset(mAssets[1]));
    EXPECT_EQ(read.getMediaAssetCount(), 1u);
    EXPECT_FALSE(read.holdsRepeatedMediaAssets());
    // What was handed out before the change keeps what it held.
    EXPECT_EQ(assets.getCount(), 3u);
}

TEST_F(CMediaAssetCollectionTests, OlderReferencesAreReadAndWrittenUnderTheCurrentKey)
{
    CDictionaryX dictionary;
    // The current key is present but empty, and must not keep the older list from being read.
    dictionary.setArray(kMediaAssets, CArrayX());
    dictionary.setArray(CString("objects2"), sArrayOf({sReference(3), sReference(4)}));
    CMediaAssetCollection read(dictionary, false, sResolveByIndex, &mAssets);
    ASSERT_EQ(read.getMediaAssetCount(), 2u);
    EXPECT_EQ(read.getMediaAssets()[0], mAssets[2]);

    CDictionaryX written = sFormOf(read);
    EXPECT_FALSE(written.containsKey(CString("objects2")));
    CArrayX references = written.getArray(kMediaAssets);
    ASSERT_EQ(references.getCount(), 2u);
    // The collection writes references of its own and does not repeat the ones it read: the ID is
    // now the number of the asset, along with the name of its library.
    EXPECT_EQ(references.getDictionaryAtIndex(1).getUInt64(CString("objectID"), 0), mAssets[3]->getNumber());
    EXPECT_EQ(references.getDictionaryAtIndex(1).getString(CString("libraryName"), CString()), CString("Offline"));
}

TEST_F(CMediaAssetCollectionTests, AnEmptyCollectionWritesNoAssets)
{
    CMediaAssetCollection collection(CDictionaryX(), false);
    // An empty list is left out altogether, not written as an empty array. That lets the form be
    // read below without a resolver.
    EXPECT_FALSE(sFormOf(collection).containsKey(kMediaAssets));
    collection.setString('DBde', CString("Notes"));
    CMediaAssetCollection read(sFormOf(collection), false);
    EXPECT_EQ(read.getString('DBde'), CString("Notes"));
    EXPECT_FALSE(read.isModified());
}

TEST_F(CMediaAssetCollectionTests, OlderValuesAreRead)
{
    CDictionaryX values;
    // Older forms keep the values under "metaData", with the four characters of the code as a text
    // key.
    values.setString(CString("DBde"), CString("Old"));
    CDictionaryX dictionary;
    dictionary.setDictionary(CString("metaData"), values);
    CMediaAssetCollection read(dictionary, false);
    EXPECT_EQ(read.getString('DBde'), CString("Old"));
}

TEST_F(CMediaAssetCollectionTests, EveryChangeMarksTheCollectionModified)
{
    using Change = void (*)(CMediaAssetCollection& collection, CMediaAsset* asset);
    // Calls that alter nothing count as changes too, such as removing an absent value or asset, or
    // emptying an empty collection. The lambdas capture nothing, as they must to convert to the
    // function pointer type.
    const std::map<std::string, Change> changes = {
        {"string", [](CMediaAssetCollection& c, CMediaAsset*) { c.setString('DBde', CString("x")); }},
        {"UInt16", [](CMediaAssetCollection& c, CMediaAsset*) { c.setUInt16('DBtr', 3); }},
        {"Float64", [](CMediaAssetCollection& c, CMediaAsset*) { c.setFloat64('DBra', 1.5); }},
        {"data", [](CMediaAssetCollection& c, CMediaAsset*) { c.setData('DBda', CData()); }},
        {"remove value", [](CMediaAssetCollection& c, CMediaAsset*) { c.removeValue('DBde'); }},
        {"remove all values", [](CMediaAssetCollection& c, CMediaAsset*) { c.removeAllValues(); }},
        {"add", [](CMediaAssetCollection& c, CMediaAsset* a) { c.addMediaAsset(a); }},
        {"add array", [](CMediaAssetCollection& c, CMediaAsset* a) { c.addMediaAssets(CMediaAssetArray(a, false)); }},
        {"remove absent", [](CMediaAssetCollection& c, CMediaAsset* a) { c.removeMediaAsset(a); }},
        {"remove all", [](CMediaAssetCollection& c, CMediaAsset*) { c.removeAllMediaAssets(); }},
    };
    for (const auto& [name, change] : changes) {
        // A fresh collection for each entry, so that a flag set by one change cannot hide that
        // another fails to set it.
        CMediaAssetCollection collection(CDictionaryX(), false);
        EXPECT_FALSE(collection.isModified()) << name;
        change(collection, mAssets[0]);
        EXPECT_TRUE(collection.isModified()) << name;
    }
}

TEST_F(CMediaAssetCollectionTests, ACopyOfAnOwningCollectionOwnsNothing)
{
    mLibrary.setString('DBde', CString("Mine"));
    // The copy takes over values and asset pointers but not the ownership, and it starts out
    // modified.
    std::unique_ptr<CMediaAssetCollection> copy(mLibrary.copy());
    EXPECT_FALSE(copy->ownsMediaAssets());
    EXPECT_TRUE(copy->isModified());
    EXPECT_EQ(copy->getString('DBde'), CString("Mine"));
    EXPECT_EQ(copy->getMediaAssetCount(), 4u);
    // Tries both moments at which a collection could delete assets: when it removes them and when
    // it is destroyed.
    copy->removeAllMediaAssets();
    copy.reset();
    // Still alive: only the library deletes them (the address sanitizer checks it).
    EXPECT_EQ(mLibrary.getMediaAssets()[3]->getNumber(), mAssets[3]->getNumber());
}

TEST_F(CMediaAssetCollectionTests, AnOwningCollectionDeletesWhatItRemoves)
{
    // The library owns its assets, so from here on mAssets[1] and then mAssets[2] point to deleted
    // objects. Just mAssets[3] is used afterwards.
    mLibrary.removeMediaAsset(mAssets[1]);
    mLibrary.removeMediaAssets(CMediaAssetArray(mAssets[2], false));
    EXPECT_EQ(mLibrary.getMediaAssetCount(), 2u);
    EXPECT_TRUE(mLibrary.containsMediaAsset(mAssets[3]));
    mLibrary.removeAllMediaAssets();
    EXPECT_EQ(mLibrary.getMediaAssetCount(), 0u);
}
