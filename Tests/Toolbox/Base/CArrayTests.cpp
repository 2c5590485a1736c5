/*
 * Checks the untyped array and its typed variants: growth, sharing of storage until a write,
 * content stamps, item ownership, the sorted flag, iteration and fatal preconditions. Items are
 * mostly addresses in one static int table, so identity can be compared without allocating, while
 * counted objects show how many instances the arrays keep alive. Table and counter are shared by
 * the tests, so a test that relies on the counter or on sorted values sets them first.
 */
#include "CArray.h"
#include "CString.h"

#include <gtest/gtest.h>

#include <csignal>
#include <set>
#include <utility>
#include <string>

namespace {

// Counts live instances, so ownership mistakes show as wrong counts (and double frees under AddressSanitizer).
struct SCounted {
    SCounted(int value) : mValue(value) { sLive++; }
    // Copies must count as well: every destructor takes one off, so a cloned array would otherwise
    // drive the count below zero.
    SCounted(const SCounted& other) : mValue(other.mValue) { sLive++; }
    ~SCounted() { sLive--; }

    int mValue;
    static int sLive;
};
int SCounted::sLive = 0;

// Mostly the addresses matter; the values are 0 until a test assigns them.
int sValues[40];

// An item is the int pointer itself. The result is negative when the first value is smaller; the
// plain difference cannot overflow with the small values used here.
SInt32 sCompareInts(CArray::ItemRef item1, CArray::ItemRef item2, void*)
{
    return *(int*) item1 - *(int*) item2;
}

} // namespace

TEST(CArrayTests, GrowsByTheCapacityRules)
{
    struct SCase {
        UInt32 mInitialCapacity;
        UInt32 mExpected;
    };
    // A requested capacity below 10 is raised to 10, a larger one is taken as it is.
    for (const auto& testCase : {SCase{0, 10}, SCase{5, 10}, SCase{25, 25}})
        EXPECT_EQ(CArray(testCase.mInitialCapacity).getCapacity(), testCase.mExpected);

    CArray array;
    // The eleventh item no longer fits the initial 10 and doubles the capacity to 20.
    for (int i = 0; i < 11; i++)
        array.add(&sValues[i]);
    EXPECT_EQ(array.getCapacity(), 20U);

    CArray five, thirty;
    for (int i = 0; i < 5; i++)
        five.add(&sValues[i]);
    for (int i = 0; i < 30; i++)
        thirty.add(&sValues[10 + (i % 30)]);
    // Doubling 10 to 20 would not hold 5 + 30 items, so the capacity becomes exactly the 35
    // needed.
    five.addFrom(thirty);
    EXPECT_EQ(five.getCapacity(), 35U);
    EXPECT_EQ(five.getCount(), 35U);

    // Reserved room is kept while filled, a smaller reservation changes nothing, and a shared array reserves
    // in its own copy.
    CArray reserved;
    reserved.add(&sValues[0]);
    CArray sharer(reserved);
    reserved.reserve(1000);
    reserved.reserve(50);
    for (int i = 1; i < 1000; i++)
        reserved.add(&sValues[i % 40]);
    EXPECT_EQ(reserved.getCapacity(), 1000U);
    EXPECT_EQ(reserved.getItemAt(999), &sValues[999 % 40]);
    EXPECT_EQ(sharer.getCount(), 1U);
    EXPECT_EQ(sharer.getCapacity(), 10U);

    CArray many;
    for (int i = 0; i < 100000; i++)
        many.add(&sValues[i % 40]);
    EXPECT_EQ(many.getCount(), 100000U);
    EXPECT_EQ(many.getItemAt(99999), &sValues[99999 % 40]);
}

TEST(CArrayTests, CopiesOnWrite)
{
    SCounted::sLive = 0;
    {
        TNArray<SCounted> first;
        // The temporaries are gone when the statement ends, so only the array's own items stay
        // counted.
        first.add(SCounted(1)).add(SCounted(2));
        TNArray<SCounted> second(first);
        EXPECT_TRUE(first == second);
        // Copying the array copied no items: 2 are alive, not 4.
        EXPECT_EQ(SCounted::sLive, 2);

        // The write separates the arrays: first keeps 2 items, second clones those 2 and gains
        // one, 2 + 3 = 5.
        second.add(SCounted(3));
        EXPECT_EQ(first.getCount(), 2U);
        EXPECT_EQ(second.getCount(), 3U);
        EXPECT_EQ(SCounted::sLive, 5);      // the clone holds copies of its own
        EXPECT_NE(&first[0], &second[0]);
        EXPECT_FALSE(first == second);

        TNArray<SCounted> third(first);
        // Emptying an array that shares its storage must give up only its own share.
        third.removeAll();
        EXPECT_EQ(first.getCount(), 2U);
        EXPECT_EQ(first[1].mValue, 2);
    }
    // All arrays are gone here. Above 0 an item leaked, below 0 one was destroyed twice.
    EXPECT_EQ(SCounted::sLive, 0);

    // Items added at once go after the last, to the writer's clone alone.
    CArray refs;
    refs.add(&sValues[0]);
    CArray sharing(refs);
    CArray::ItemRef more[] = {&sValues[1], &sValues[2], &sValues[3]};
    // Adding zero items is allowed and leaves the count at 1 + 3 = 4.
    refs.addItems(more, 3).addItems(more, 0);
    ASSERT_EQ(refs.getCount(), 4U);
    for (UInt32 i = 0; i < 4; i++)
        EXPECT_EQ(refs.getItemAt(i), &sValues[i]);
    EXPECT_EQ(sharing.getCount(), 1U);

    TNArray<CString> strings;
    strings.add(CString("a")).add(CString("b"));
    TArray<CString> shared = strings;
    // The argument refers to an item in storage that both arrays share. The right entry must go
    // even though strings moves to copies of its own.
    strings.remove(strings[0]);
    EXPECT_EQ(shared.getCount(), 2U);
    EXPECT_EQ(strings.getCount(), 1U);
    EXPECT_TRUE(strings[0] == CString("b"));
}

// The stamp tells an array still holding what it held: shared by copies, new after any change to either, never the
// same for two contents even when they hold the same items.
TEST(CArrayTests, TheContentStampFollowsEveryChange)
{
    CArray first;
    first.add(&sValues[0]).add(&sValues[1]);
    UInt64 stamp = first.getContentStamp();
    EXPECT_NE(stamp, 0U);
    // Asking for the stamp must not itself produce a new one.
    EXPECT_EQ(first.getContentStamp(), stamp);
    CArray copy(first);
    EXPECT_EQ(copy.getContentStamp(), stamp);
    CArray assigned;
    assigned = first;
    EXPECT_EQ(assigned.getContentStamp(), stamp);

    // Each change, made on a copy of its own: the copy's stamp is new and the original keeps its own.
    const std::pair<const char*, void (*)(CArray&)> changes[] = {
            {"add", [](CArray& array) { array.add(&sValues[2]); }},
            {"insert", [](CArray& array) { array.insertAtIndex(&sValues[2], 0); }},
            {"remove", [](CArray& array) { array.removeAtIndex(0); }},
            {"replace in place", [](CArray& array) { array.removeAtIndex(1); array.add(&sValues[3]); }},
            {"remove matching", [](CArray& array) {
                array.removeMatching([](CArray::ItemRef item, void*) { return item == &sValues[0]; }, nullptr);
            }},
            {"remove all", [](CArray& array) { array.removeAll(); }},
            {"sort", [](CArray& array) { array.sort(sCompareInts, nullptr); }},
    };
    // Seeding the set with the original's stamp makes insert fail for a stamp that repeats the
    // original's or that of an earlier change.
    std::set<UInt64> stamps = {stamp};
    for (const auto& [name, change] : changes) {
        // A fresh copy per change keeps the changes independent. Sorting leaves the order as it
        // was, since sValues[0] is never greater than sValues[1], and still has to give a new
        // stamp.
        CArray changed(first);
        change(changed);
        EXPECT_TRUE(stamps.insert(changed.getContentStamp()).second) << name;
        EXPECT_EQ(first.getContentStamp(), stamp) << name;
    }
    // The same items added again to another array are other contents.
    CArray twin;
    twin.add(&sValues[0]).add(&sValues[1]);
    EXPECT_TRUE(twin == first);
    EXPECT_NE(twin.getContentStamp(), stamp);
    // An array changed while nothing shares it.
    UInt64 before = twin.getContentStamp();
    twin.add(&sValues[4]);
    EXPECT_NE(twin.getContentStamp(), before);
}

TEST(CArrayTests, ComparesByIdentity)
{
    TNArray<CString> first, second;
    first.add(CString("x"));
    second.add(CString("x"));
    // Each array holds its own copy of the string, so equal text is not enough. A copied array
    // passes because it refers to the same items.
    EXPECT_FALSE(first == second);
    EXPECT_TRUE(first == TNArray<CString>(first));
    EXPECT_TRUE(CArray() == CArray());

    TPtrArray<int*> pointers1, pointers2;
    pointers1.add(&sValues[0]);
    pointers2.add(&sValues[0]);
    // Here the items are the pointers themselves, so two arrays filled separately match.
    EXPECT_TRUE(pointers1 == pointers2);
}

TEST(CArrayTests, AddsUniqueAndKeepsTheSortedFlag)
{
    TPtrArray<int*> array;
    // An empty array counts as sorted.
    EXPECT_TRUE(array.isSorted());
    array.add(&sValues[2]).add(&sValues[1]);
    EXPECT_FALSE(array.isSorted());
    // With true, an item already present is skipped, so the count stays 2.
    array.add(&sValues[2], true);
    EXPECT_EQ(array.getCount(), 2U);

    TPtrArray<int*> twice;
    twice.add(&sValues[5]).add(&sValues[5]);
    TPtrArray<int*> target;
    // Uniqueness also covers duplicates within the source: the second one finds the first already
    // in the target.
    target.addFrom(twice, true);
    EXPECT_EQ(target.getCount(), 1U);

    // The comparison reads these values. They make the sort swap the two items, which were added
    // in the order 2, 1.
    sValues[1] = 1;
    sValues[2] = 2;
    // The qualified call picks the base class's sort, whose callback takes untyped items as
    // sCompareInts does.
    array.CArray::sort(sCompareInts, nullptr);
    EXPECT_TRUE(array.isSorted());
    EXPECT_EQ(array[0], &sValues[1]);
    // Taking an item out cannot break the order, so the flag survives; the append that follows
    // clears it.
    array.remove(&sValues[1]);
    EXPECT_TRUE(array.isSorted());
    array.add(&sValues[3]);
    EXPECT_FALSE(array.isSorted());
}

TEST(CArrayTests, InsertsDetachesAndMoves)
{
    TPtrArray<int*> array;
    // An index equal to the count appends, a smaller one shifts later items back: [0], then [0,
    // 2], then [0, 1, 2].
    array.insertAtIndex(&sValues[0], 0).insertAtIndex(&sValues[2], 1).insertAtIndex(&sValues[1], 1);
    EXPECT_EQ(array[1], &sValues[1]);
    EXPECT_EQ(array.getLast(), &sValues[2]);
    EXPECT_EQ(*array.getIndexOf(&sValues[2]), 2U);
    EXPECT_FALSE(array.getIndexOf(&sValues[9]).hasValue());

    TPtrArray<int*> other;
    array.moveTo(&sValues[1], other);
    // Moving an item the source lacks changes neither array.
    array.moveTo(&sValues[9], other);
    EXPECT_EQ(array.getCount(), 2U);
    EXPECT_EQ(other.getCount(), 1U);
    array.detach(&sValues[0]);
    EXPECT_EQ(array[0], &sValues[2]);

    array.add(&sValues[1]).add(&sValues[3]);
    // Takes out whatever other contains: [2, 1, 3] without 1 leaves 2 items.
    array.removeFrom(other);
    EXPECT_EQ(array.getCount(), 2U);
    EXPECT_FALSE(array.contains(&sValues[1]));
}

TEST(CArrayTests, OwnsItemsOnlyWhenAsked)
{
    SCounted::sLive = 0;
    {
        // With true the array deletes the items it drops and those it still holds when destroyed.
        TPtrArray<SCounted*> owning(true);
        owning.add(new SCounted(1)).add(new SCounted(2));
        TPtrArray<SCounted*> notOwning;
        // This array holds the same pointers without owning them, so it must not delete them a
        // second time.
        notOwning.addFrom(owning);
        TIArray<SCounted> handedOver;
        handedOver.add(new SCounted(3));
        SCounted* detached = new SCounted(4);
        handedOver.add(detached);
        // Detaching hands ownership back, so the test has to delete the item itself.
        handedOver.detach(*detached);
        delete detached;
        owning.removeAtIndex(0);
        // Of 4 objects, one was deleted by hand and one by removeAtIndex, which leaves the values
        // 2 and 3.
        EXPECT_EQ(SCounted::sLive, 2);
    }
    EXPECT_EQ(SCounted::sLive, 0);

    TNumericArray<UInt32> numbers;
    numbers.add(7).add(9);
    UInt32 sum = 0;
    for (UInt32 number : numbers)
        sum += number;
    EXPECT_EQ(sum, 16U);
}

// Removing what matches keeps the others in order and deletes only the removed ones an owning array holds; an
// array holding the same pointers keeps all of them.
TEST(CArrayTests, RemovesWhatMatchesInOnePass)
{
    SCounted::sLive = 0;
    {
        TPtrArray<SCounted*> owning(true);
        for (int value = 0; value < 10; value++)
            owning.add(new SCounted(value));
        TPtrArray<SCounted*> sharing;
        sharing.addFrom(owning);
        int asked = 0;
        // The counter shows that the predicate runs exactly once per item.
        owning.removeIf([&asked](const SCounted* item) {
            asked++;
            return (item->mValue % 3) != 1;
        });
        EXPECT_EQ(asked, 10);
        ASSERT_EQ(owning.getCount(), 3U);
        // The survivors are 1, 4 and 7, that is 3 × index + 1, in their original order.
        for (UInt32 index = 0; index < 3; index++)
            EXPECT_EQ(owning[index]->mValue, (int) (3 * index + 1));
        EXPECT_EQ(SCounted::sLive, 3);
        // Seven of these pointers now refer to deleted objects, so only the count may be looked
        // at.
        EXPECT_EQ(sharing.getCount(), 10U);

        owning.removeIf([](const SCounted*) { return false; });
        EXPECT_EQ(owning.getCount(), 3U);
        owning.removeIf([](const SCounted*) { return true; });
        EXPECT_EQ(owning.getCount(), 0U);
    }
    EXPECT_EQ(SCounted::sLive, 0);
}

TEST(CArrayTests, IteratesAndFilters)
{
    CArray empty;
    EXPECT_FALSE(empty.getIterator().hasValue());

    TNArray<CString> names;
    names.add(CString("b")).add(CString("ab")).add(CString("c"));
    std::string seen;
    // The iterator yields the address of a stored item pointer, hence the cast to CString** and
    // the extra dereference.
    for (SIterator iterator = names.getIterator(); iterator.hasValue(); iterator.advance())
        seen += std::string((*(CString**) iterator.getValue())->getCString());
    EXPECT_EQ(seen, "babc");

    CArray long_ = names.filtered([](const CString& name, void*) { return name.getLength() > 1; });
    ASSERT_EQ(long_.getCount(), 1U);
    // The filtered array refers to the very item in names, not to a copy of it.
    EXPECT_EQ(long_.getItemAt(0), &names[1]);

    // Sorting while constructing must leave the source in its own order, so names still starts
    // with "b".
    TArray<CString> sorted(names, [](const CString& a, const CString& b, void*) {
        return a.compareTo(b, CString::kCompareSortByName);
    });
    EXPECT_TRUE(sorted[0] == CString("ab"));
    EXPECT_TRUE(names[0] == CString("b"));
    EXPECT_TRUE(sorted.isSorted());
}

TEST(CArrayDeathTests, BrokenPreconditionsAreFatal)
{
    // EXPECT_EXIT runs each statement in a child process, so an abort there leaves this process
    // and its one-item array untouched.
    const auto aborted = testing::KilledBySignal(SIGABRT);
    TPtrArray<int*> array;
    array.add(&sValues[0]);
    // With one item, index 1 would still append; 2 is the first invalid position.
    EXPECT_EXIT(array.insertAtIndex(&sValues[1], 2), aborted, "");
    EXPECT_EXIT(array.getItemAt(1), aborted, "");
    EXPECT_EXIT(CArray().getLast(), aborted, "");
    EXPECT_EXIT(array.add(nullptr), aborted, "");
    EXPECT_EXIT(array.removeAtIndex(3), aborted, "");
}
