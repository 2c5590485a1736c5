/*
 * These tests pin the two storage modes of the array. Object storage holds references and searches
 * by equality, while pointer storage keeps bare addresses and compares only those. Reference
 * counts and pointer comparisons make ownership visible, and the last test expects bad indexes to
 * abort the process.
 */
#include "PropertyListTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace PropertyListTestSupport;

// The test's own reference is the first. Two appends make 3, removing one entry leaves 2, and
// destroying the array at the end of the block returns the count to 1.
TEST(CPropertyListArrayTests, ObjectStorageRetainsWhatItHolds)
{
    TOwned<const CPropertyListObject> string = sString("item");
    {
        TOwned<CPropertyListArray> array(CPropertyListArray::create());
        array->appendObject(*string);
        array->appendObject(*string);
        EXPECT_EQ(string->getReferenceCount(), 3U);
        // Replacing an entry gives up one reference and takes one, so putting the same object back
        // must leave the count as it was.
        array->setValueAtIndex(0, string->asValue());      // the same object again
        EXPECT_EQ(string->getReferenceCount(), 3U);
        array->removeValueAtIndex(1);
        EXPECT_EQ(string->getReferenceCount(), 2U);
    }
    EXPECT_EQ(string->getReferenceCount(), 1U);
}

TEST(CPropertyListArrayTests, PointerStorageNeitherRetainsNorLooksAtValues)
{
    int first = 1, second = 2;
    // The values are plain ints on the stack, so any attempt to retain them or call equals on them
    // would treat an int as an object.
    TOwned<CPropertyListArray> array(CPropertyListArray::create(CPropertyListArray::kStoragePointers));
    array->appendValue(&first);
    array->appendValue(&second);
    array->insertValueAtIndex(2, &first);      // at the count: appends
    EXPECT_EQ(array->getStorage(), CPropertyListArray::kStoragePointers);
    EXPECT_EQ(array->getCount(), 3U);
    EXPECT_EQ(array->getValueAtIndex(2), &first);
    EXPECT_EQ(array->getFirstIndexOfValue(&second), 1U);
    // Same number, different address: pointer storage must not find it.
    int equalToFirst = 1;
    EXPECT_EQ(array->getFirstIndexOfValue(&equalToFirst), CPropertyListArray::kNotFound);
}

TEST(CPropertyListArrayTests, ObjectStorageSearchesByEquality)
{
    TOwned<CPropertyListArray> array = sArray({sNewString("a"), CPropertyListNumber::createSInt32(7)});
    // The array holds a 32-bit integer 7 and the search uses a double 7.0. It is found at index 1
    // because numbers are equal by value, whatever their stored type.
    TOwned<const CPropertyListObject> seven(CPropertyListNumber::createFloat64(7.0));
    EXPECT_EQ(array->getFirstIndexOfValue(seven->asValue()), 1U);
    EXPECT_TRUE(array->containsValue(sString("a")->asValue()));
    EXPECT_FALSE(array->containsValue(sString("A")->asValue()));
}

TEST(CPropertyListArrayTests, CopiesShareTheValuesThemselves)
{
    TOwned<CPropertyListArray> array = sArray({sNewString("x"), sArray({}).release()});
    TOwned<CPropertyListArray> copy(array->createCopy());
    ASSERT_EQ(copy->getCount(), 2U);
    // Compares addresses, which shows that the copy is shallow, the nested array included.
    for (uint32_t i = 0; i < copy->getCount(); i++)
        EXPECT_EQ(copy->getValueAtIndex(i), array->getValueAtIndex(i));
    EXPECT_TRUE(copy->equals(*array));

    // Equal contents in other objects: equal, but not the same values.
    TOwned<CPropertyListArray> lookalike = sArray({sNewString("x"), sArray({}).release()});
    EXPECT_TRUE(lookalike->equals(*array));
    EXPECT_NE(lookalike->getValueAtIndex(0), array->getValueAtIndex(0));

    // The list of entries is separate even though the values are shared, so emptying the copy
    // leaves the source at two.
    copy->removeAllValues();
    EXPECT_EQ(array->getCount(), 2U);
}

TEST(CPropertyListArrayTests, AppendsAnotherArrayAndItself)
{
    TOwned<CPropertyListArray> array = sArray({sNewString("a"), sNewString("b")});
    // The source grows while it is being read. The number of items to append has to be fixed at
    // the start, here 2, or the loop would chase its own end.
    array->appendArray(*array);
    ASSERT_EQ(array->getCount(), 4U);
    EXPECT_EQ(array->getValueAtIndex(2), array->getValueAtIndex(0));
}

TEST(CPropertyListArrayTests, SortsStablyAndAppliesInOrder)
{
    TOwned<CPropertyListArray> array = sArray({sNewString("b1"), sNewString("a1"), sNewString("b2"),
            sNewString("a2")});
    // By first character only, so that the second shows the order kept among equals.
    array->sortValues([](const void* value1, const void* value2, void*) {
        // Reading unit 0 requires a text that is not empty, which holds for these four strings.
        // The difference of two 16-bit units always fits in an int32_t.
        char16_t first1 = CPropertyListObject::fromValue(value1)->getAs<CPropertyListString>()->getText().getUnits()[0];
        char16_t first2 = CPropertyListObject::fromValue(value2)->getAs<CPropertyListString>()->getText().getUnits()[0];
        return (int32_t) first1 - (int32_t) first2;
    }, nullptr);

    std::u16string order;
    // The function captures nothing, so the string being built travels through the context
    // pointer.
    array->applyFunction([](const void* value, void* context) {
        const CText& text = CPropertyListObject::fromValue(value)->getAs<CPropertyListString>()->getText();
        *static_cast<std::u16string*>(context) += sUnits(text);
    }, &order);
    EXPECT_EQ(order, u"a1a2b1b2");
}

TEST(CPropertyListArrayTests, IndexesPastTheEndStopTheProgram)
{
    // Each EXPECT_EXIT statement runs in a child process, so the array here still has one item for
    // the next check. Inserting at 1 would be a legal append, which makes 2 the first index an
    // insert must reject.
    TOwned<CPropertyListArray> array = sArray({sNewString("only")});
    EXPECT_EXIT(array->getValueAtIndex(1), testing::KilledBySignal(SIGABRT), "");
    EXPECT_EXIT(array->insertValueAtIndex(2, nullptr), testing::KilledBySignal(SIGABRT), "");
    EXPECT_EXIT(array->removeValueAtIndex(1), testing::KilledBySignal(SIGABRT), "");
}
