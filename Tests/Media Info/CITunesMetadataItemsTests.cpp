/*
 * Checks metadata items built from four-character iTunes codes: their names, flags and copies, and
 * how a number item shows, compares and sorts values. An item holds no value itself. The second
 * test stores numbers in CMetadataObject instances under 'iTTC' and passes them to the item, which
 * looks them up under its own code.
 */
#include "CITunesMetadataItems.h"

#include "CArray.h"
#include "CDictionaryX.h"
#include "CMetadataItemValueCompareInfo.h"
#include "CMetadataObject.h"
#include "CString.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using CProviders = TPtrArray<const CMetadataValueProvider*>;

std::string sUTF8(const CString& text)
{
    return std::string(text.getCString().getBytes());
}

} // namespace

TEST(CITunesMetadataItemsTests, ItemsTakeTheITunesNamesAndCopyAsTheirBases)
{
    CITunesStringMetadataItem name('iTNa');
    CITunesUInt32MetadataItem rating('iTRa');
    EXPECT_EQ(sUTF8(name.getName(CMetadataItem::kNameStylePlain)), "Name");
    EXPECT_EQ(sUTF8(name.getName(CMetadataItem::kNameStyleWithFamily)), "Name (iTunes)");
    EXPECT_EQ(sUTF8(rating.getName(CMetadataItem::kNameStyleWithFamily)), "Rating (iTunes)");
    EXPECT_EQ(name.getFlags(), 6u);
    EXPECT_EQ(rating.getFlags(), 6u);
    EXPECT_EQ(name.getValueTypeID(), (UInt32) 'Strn');
    EXPECT_EQ(rating.getValueTypeID(), (UInt32) 'UI32');

    // Comparing typeid demands exactly the base class; a dynamic_cast would also accept a copy
    // that kept the iTunes class. ID, name and flags must survive that change of class.
    std::unique_ptr<CMetadataItem> nameCopy(name.copy());
    std::unique_ptr<CMetadataItem> ratingCopy(rating.copy());
    EXPECT_EQ(typeid(*nameCopy), typeid(CStringMetadataItem));
    EXPECT_EQ(typeid(*ratingCopy), typeid(TIntegerMetadataItem<UInt32>));
    EXPECT_EQ(ratingCopy->getItemID(), (UInt32) 'iTRa');
    EXPECT_EQ(sUTF8(ratingCopy->getName(CMetadataItem::kNameStyleWithFamily)), "Rating (iTunes)");
    EXPECT_EQ(ratingCopy->getFlags(), 6u);
}

TEST(CITunesMetadataItemsTests, UInt32ValuesShowSearchAndSort)
{
    CITunesUInt32MetadataItem count('iTTC');
    CMetadataObject empty;
    CMetadataObject two, three, four;
    two.setUInt32('iTTC', 2);
    three.setUInt32('iTTC', 3);
    four.setUInt32('iTTC', 4);
    CMetadataObject answer;
    answer.setUInt32('iTTC', 42);
    EXPECT_EQ(sUTF8(count.getValueAsString(answer, false)), "42");
    // The second argument decides what a missing value shows: empty text for false, "0" for true.
    EXPECT_EQ(sUTF8(count.getValueAsString(empty, false)), "");
    EXPECT_EQ(sUTF8(count.getValueAsString(empty, true)), "0");

    CProviders providers;
    providers.add(&two).add(&three).add(&four);
    // Operator 2 is a strict greater than: of 2, 3 and 4 compared with "3", just 4 remains.
    std::unique_ptr<CMetadataItemValueCompareInfo> greater(
            count.newValueCompareInfo(count.makeCompareInfoDictionaryFromString(2, CString("3"))));
    CProviders matching = count.getMatchingValueProviders(providers, *greater);
    ASSERT_EQ(matching.getCount(), 1u);
    EXPECT_EQ(matching[0], &four);

    CProviders sorted;
    // Added in descending order, so that an array left unsorted fails: 4, 2 must become 2, 4.
    sorted.add(&four).add(&two);
    count.sortValueProviders(sorted, true);
    EXPECT_EQ(sorted[0], &two);
    EXPECT_EQ(sorted[1], &four);
}
