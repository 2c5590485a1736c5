/*
 * Checks the observable behaviour of CArrayX with GoogleTest: typed and untyped items, sorting,
 * duplicates, equality, nested counts and conversion to and from platform arrays. Small helpers
 * build string arrays and titled dictionaries, and a shared int array lends its addresses as plain
 * pointer items. Two pieces of array state run through the tests: the item type, set by what is
 * added, and the sorted flag, which most changes clear. Items are compared by pointer, so the
 * expectations depend on which objects are shared. The last test runs forbidden calls in child
 * processes and expects each to abort.
 */
#include "CArrayX.h"

#include "CArrayCFImplementation.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CNumber.h"
#include "CPropertyListArray.h"
#include "CString.h"
#include "DocumentStorageTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace DocumentStorageTestSupport;

namespace {

// Only the addresses matter. Keeping them in one array makes comparing and subtracting the
// pointers well defined.
int sItems[4];

// Meant for the statement of a death test, which runs in a child process. The redirection is not
// undone, so calling it in the parent would affect the rest of the run.
void sLogToStandardError()
{
    dup2(STDERR_FILENO, STDOUT_FILENO);
}

// Each call creates new string objects, so two arrays built from the same texts hold different
// items and do not compare equal.
CArrayX sStrings(std::initializer_list<const char*> texts)
{
    CArrayX array;
    for (const char* text : texts)
        array += CString(text);

    return array;
}

// A null title yields a dictionary without the "title" key, which differs from one with an empty
// title.
CDictionaryX sDictionaryWithTitle(const char* title)
{
    CDictionaryX dictionary;
    if (title != nullptr)
        dictionary.setString(CString("title"), CString(title));

    return dictionary;
}

} // namespace

TEST(CArrayXTests, NewArraysAndTypedAppends)
{
    CArrayX array;
    EXPECT_EQ(array.getCount(), 0u);
    EXPECT_TRUE(array.isSorted());
    EXPECT_EQ(array.getItemType(), CArrayX::kItemTypeReference);
    EXPECT_EQ(array.getLastItem(), nullptr);
    EXPECT_EQ(array.getImplementation()->getImplementationKind(), (OSType) 'CFAr');

    array += CString("first");
    EXPECT_EQ(array.getCount(), 1u);
    EXPECT_EQ(array.getItemType(), CArrayX::kItemTypeString);
    EXPECT_FALSE(array.isSorted());
    EXPECT_TRUE(array.getStringAtIndex(0) == CString("first"));

    array.removeAll();
    // Emptying keeps the old item type, yet an empty array still accepts another type and switches
    // to it, as the number appended next shows.
    EXPECT_EQ(array.getItemType(), CArrayX::kItemTypeString);
    array += CNumber((SInt32) 4);
    EXPECT_EQ(array.getItemType(), CArrayX::kItemTypeNumber);
    EXPECT_EQ(array.getNumberAtIndex(0).getSInt32(), 4);
}

TEST(CArrayXTests, EveryItemTypeRoundTrips)
{
    CArrayX data, dictionaries, numbers, arrays;
    data += CData("\x01\x02", 2);
    dictionaries += sDictionaryWithTitle("one");
    numbers += CNumber(1.5);
    arrays += sStrings({"a", "b"});

    EXPECT_TRUE(data.getDataAtIndex(0) == CData("\x01\x02", 2));
    EXPECT_TRUE(dictionaries.getDictionaryAtIndex(0) == sDictionaryWithTitle("one"));
    EXPECT_EQ(numbers.getNumberAtIndex(0).getFloat64(), 1.5);
    EXPECT_EQ(arrays.getArrayAtIndex(0).getItemType(), CArrayX::kItemTypeString);
    EXPECT_TRUE(arrays.getArrayAtIndex(0).getStringAtIndex(1) == CString("b"));

    data.setAtIndex(CData("\x03", 1), 0);
    dictionaries.setAtIndex(sDictionaryWithTitle("two"), 0);
    numbers.setAtIndex(CNumber((SInt8) 2), 0);
    arrays.setAtIndex(sStrings({"c"}), 0);
    EXPECT_TRUE(data.getDataAtIndex(0) == CData("\x03", 1));
    EXPECT_TRUE(dictionaries.getDictionaryAtIndex(0) == sDictionaryWithTitle("two"));
    EXPECT_EQ(numbers.getNumberAtIndex(0).getSInt32(), 2);
    EXPECT_EQ(arrays.getArrayAtIndex(0).getCount(), 1u);
    CArrayX strings = sStrings({"x"});
    strings.setAtIndex(CString("y"), 0);
    EXPECT_TRUE(strings.getStringAtIndex(0) == CString("y"));
    EXPECT_FALSE(strings.isSorted());
}

TEST(CArrayXTests, UntypedReferences)
{
    CArrayX array;
    array.add(&sItems[0]);
    array.add(&sItems[1]);
    // Index 2 equals the count here, so this insert appends. With the insert at 0 that follows,
    // the order is items 3, 0, 1, 2, which puts item 1 at index 2.
    array.insertAtIndex(&sItems[2], 2);
    array.insertAtIndex(&sItems[3], 0);
    EXPECT_EQ(array.getCount(), 4u);
    EXPECT_EQ(array.getItemAt(0), &sItems[3]);
    EXPECT_EQ(array.getLastItem(), &sItems[2]);
    EXPECT_EQ(array.getIndexOf(&sItems[1]), 2u);
    EXPECT_EQ(array.getIndexOf(&array), CArrayImplementation::kNotFound);
    EXPECT_TRUE(array.contains(&sItems[0]));

    array.sort([](const void* item1, const void* item2, void*) -> SInt32 {
        return (item1 < item2) ? -1 : ((item1 > item2) ? 1 : 0);
    }, nullptr);
    EXPECT_TRUE(array.isSorted());
    EXPECT_EQ(array.getItemAt(0), &sItems[0]);
    // Passing true skips an item already present, so both the count and the sorted flag stay as
    // they were.
    array.add(&sItems[0], true);
    EXPECT_TRUE(array.isSorted());
    EXPECT_EQ(array.getCount(), 4u);
    // The items are now 0, 1, 2, 0. Replacing an item clears the sorted flag.
    array.setAtIndex(&sItems[0], 3);
    EXPECT_FALSE(array.isSorted());

    int sum = 0;
    // The lambda captures nothing and reaches the sum through the context pointer. Each item adds
    // its offset within sItems.
    array.apply([](const void* item, void* context) { *static_cast<int*>(context) += (int) (static_cast<const int*>(item) - sItems); }, &sum);
    EXPECT_EQ(sum, 0 + 1 + 2 + 0);

    // Only the first match goes: 0, 1, 2, 0 becomes 1, 2, 0. Had both been removed, the final
    // count would be 1 rather than 2.
    array.remove(&sItems[0]);
    EXPECT_EQ(array.getItemAt(0), &sItems[1]);
    array.removeAtIndex(0);
    EXPECT_EQ(array.getCount(), 2u);
}

TEST(CArrayXTests, RemoveDuplicatesKeepsTheLastOccurrence)
{
    const void* x = &sItems[0];
    const void* y = &sItems[1];
    CArrayX array;
    for (const void* item : {x, y, x, x})
        array.add(item);
    array.removeDuplicates();
    ASSERT_EQ(array.getCount(), 2u);
    EXPECT_EQ(array.getItemAt(0), y);
    EXPECT_EQ(array.getItemAt(1), x);

    // Equal texts in different objects are not duplicates, and the removed occurrence is the identical one.
    CArrayX strings = sStrings({"a", "b"});
    CArrayX other = sStrings({"a"});
    strings.addFrom(other, false);
    // Adds the same pointer again, giving a1, b, a2, a2, where a1 and a2 are separate objects with
    // equal text. Removing duplicates leaves a1, b, a2.
    strings.add(strings.getItemAt(2));
    const void* shared = strings.getItemAt(2);
    strings.removeDuplicates();
    ASSERT_EQ(strings.getCount(), 3u);
    EXPECT_TRUE(strings.getStringAtIndex(0) == CString("a"));
    EXPECT_NE(strings.getItemAt(0), shared);
    EXPECT_EQ(strings.getItemAt(2), shared);
}

TEST(CArrayXTests, AddFromAndRemoveItemsOf)
{
    CArrayX target;
    CArrayX source = sStrings({"a", "b"});
    // A comparator that calls everything equal is enough to set the sorted flag, which the empty
    // target then shows after taking in these items.
    source.sort([](const void*, const void*, void*) -> SInt32 { return 0; }, nullptr);
    target.addFrom(source, false);
    EXPECT_EQ(target.getItemType(), CArrayX::kItemTypeString);
    EXPECT_TRUE(target.isSorted());
    // Items are shared with the source, not cloned; removeItemsOf() below finds them by that
    // identity.
    EXPECT_EQ(target.getItemAt(1), source.getItemAt(1));

    target.addFrom(CArrayX(), false);
    EXPECT_TRUE(target.isSorted());
    // Both items are already present, so none is added, but the sorted flag is cleared anyway,
    // unlike add() with the same argument.
    target.addFrom(source, true);
    EXPECT_FALSE(target.isSorted());
    EXPECT_EQ(target.getCount(), 2u);

    target += CString("c");
    target.removeItemsOf(source);
    ASSERT_EQ(target.getCount(), 1u);
    EXPECT_TRUE(target.getStringAtIndex(0) == CString("c"));
}

TEST(CArrayXTests, ObjectCountOfNestedArrays)
{
    CArrayX arrays;
    arrays += sStrings({"a", "b", "c"});
    arrays += sStrings({"d", "e", "f", "g"});
    // Two inner arrays plus their 3 and 4 strings make 9; the outer array itself is not counted.
    EXPECT_EQ(arrays.getObjectCount(), 9u);

    CArrayX dictionaries;
    CDictionaryX entry = sDictionaryWithTitle("t");
    entry.setArray(CString("list"), sStrings({"a"}));
    dictionaries += entry;
    // One dictionary, its two keys and two values, and the single string inside the list value: 6.
    EXPECT_EQ(dictionaries.getObjectCount(), 1u + 4u + 1u);
}

TEST(CArrayXTests, SortDictionariesByText)
{
    CArrayX array;
    array += sDictionaryWithTitle("b");
    array += sDictionaryWithTitle(nullptr);
    array += sDictionaryWithTitle("B");
    array += sDictionaryWithTitle("a");
    array.sortCDictionaryArray(CString("title"), 0);
    EXPECT_TRUE(array.isSorted());

    // The dictionary without a title sorts first, and "B" precedes "a" because case counts in the
    // comparison.
    const char* expected[] = {"", "B", "a", "b"};
    for (UInt32 i = 0; i < 4; i++)
        EXPECT_TRUE(array.getDictionaryAtIndex(i).getString(CString("title"), CString::mEmpty) == CString(expected[i]))
                << i;
}

TEST(CArrayXTests, EqualityIsIdentityOfItems)
{
    CArrayX array = sStrings({"a", "b"});
    CArrayX copy(array);
    EXPECT_TRUE(copy == array);
    // Same texts but newly made string objects, hence not equal.
    EXPECT_FALSE(sStrings({"a", "b"}) == array);
    EXPECT_TRUE(CArrayX() == CArrayX());

    CArrayX assigned;
    assigned = array;
    // Self-assignment must not lose the items or the item type.
    assigned = assigned;
    EXPECT_TRUE(assigned == array);
    EXPECT_EQ(assigned.getItemType(), CArrayX::kItemTypeString);

    // A copy is a new array: appending to it leaves the original alone.
    copy += CString("c");
    EXPECT_EQ(array.getCount(), 2u);
}

TEST(CArrayXTests, ItemTypesOfArraysReadFromLists)
{
    std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
            "<key>flags</key><array><true/><string>a</string></array>"
            "<key>empty</key><array/>"
            "<key>numbers</key><array><real>1.5</real></array></dict></plist>";
    CDictionaryX dictionary(sData(xml));
    CArrayX flags = dictionary.getArray(CString("flags"));
    // The list mixes a boolean with a string, so it reads as plain references; an empty list does
    // too.
    EXPECT_EQ(flags.getItemType(), CArrayX::kItemTypeReference);
    EXPECT_EQ(flags.getCount(), 2u);
    EXPECT_EQ(dictionary.getArray(CString("empty")).getItemType(), CArrayX::kItemTypeReference);
    EXPECT_EQ(dictionary.getArray(CString("numbers")).getItemType(), CArrayX::kItemTypeNumber);

    // An array of booleans keeps its items when it is stored elsewhere.
    CDictionaryX other;
    other.setArray(CString("flags"), flags);
    EXPECT_EQ(other.getArray(CString("flags")).getCount(), 2u);
    // The key and the array count 2, the array's items another 2.
    EXPECT_EQ(other.getObjectCount(), 2u + 2u);
}

TEST(CArrayXTests, PlatformArraysAreWrappedAsCopies)
{
    CArrayX array = sStrings({"a"});
    Host::CPropertyListArray* platform = CArrayCFImplementation::getCFMutableArray(array);
    CArrayX wrapped = CArrayCFImplementation::wrapCFArray(platform);
    EXPECT_EQ(wrapped.getItemType(), CArrayX::kItemTypeString);
    // The wrapper has its own platform array but shares the items, which is why it still compares
    // equal.
    EXPECT_NE(CArrayCFImplementation::getCFMutableArray(wrapped), platform);
    EXPECT_TRUE(wrapped == array);
    EXPECT_EQ(CArrayCFImplementation::wrapCFArray(nullptr).getCount(), 0u);

    // Handing out the platform array of an untyped array makes it hold objects: plain pointers go.
    CArrayX plain;
    plain.add(&sItems[0]);
    EXPECT_NE(CArrayCFImplementation::getCFMutableArray(plain), nullptr);
    EXPECT_EQ(plain.getCount(), 0u);
}

TEST(CArrayXDeathTests, BrokenPreconditionsStopTheProgram)
{
    // Every check requires death by SIGABRT, so an ordinary exit fails. An empty pattern accepts
    // whatever was printed. Since the statements run in children, the arrays here keep one item
    // each throughout.
    const auto aborted = testing::KilledBySignal(SIGABRT);
    CArrayX strings = sStrings({"a"});
    CArrayX numbers;
    numbers += CNumber((SInt32) 1);
    CArrayX references;
    references.add(&sItems[0]);

    // The log goes to standard output: the child sends it where the death test looks.
    EXPECT_EXIT(sLogToStandardError(); strings += CNumber((SInt32) 1), aborted, "ASRT.*in operator\\+=\\(\\)");
    EXPECT_EXIT(sLogToStandardError(); numbers.getStringAtIndex(0), aborted, "in getStringAtIndex\\(\\)");
    EXPECT_EXIT(sLogToStandardError(); strings.getItemAt(1), aborted, "ASRT.*in getItemAt\\(\\)");
    // With one item, index 1 would still append; 2 lies beyond that.
    EXPECT_EXIT(strings.insertAtIndex(&sItems[0], 2), aborted, "");
    EXPECT_EXIT(strings.removeAtIndex(1), aborted, "");
    EXPECT_EXIT(strings.setAtIndex(&sItems[0], 0), aborted, "");
    // Only an empty array changes its type; one that holds plain references refuses a typed item.
    EXPECT_EXIT(references.setAtIndex(CString("a"), 0), aborted, "");
    EXPECT_EXIT(references.sortCDictionaryArray(CString("title"), 0), aborted, "");
    EXPECT_EXIT(strings.addFrom(numbers, false), aborted, "");
    EXPECT_EXIT(sLogToStandardError(); strings.add(nullptr), aborted, "nil!.*in add\\(\\)");
    EXPECT_EXIT(strings.contains(nullptr), aborted, "");
    EXPECT_EXIT(strings.apply(nullptr, nullptr), aborted, "");
    EXPECT_EXIT(strings.sort(nullptr, nullptr), aborted, "");
}
