/*
 * Checks which items a CSet holds, who deletes them and in what order they are visited.
 * SCountedItem keeps one static count of live instances, so a leaked or wrongly deleted item shows
 * as a wrong number; the tests that read this count zero it first, because it is shared by the
 * whole process. TSet<CString> serves as the owning set that can copy its items, while a plain
 * owning CSet of SCountedItem cannot be cloned unless it is empty.
 */
#include "CSet.h"

#include "CString.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

namespace {

// Counts live instances, so ownership mistakes show as wrong counts (and double frees under AddressSanitizer).
struct SCountedItem : public CHashable {
    SCountedItem(int value) : mValue(value) { sLive++; }
    // Copies have to be counted as well, because the destructor takes one off for them too.
    SCountedItem(const SCountedItem& other) : CHashable(other), mValue(other.mValue) { sLive++; }
    ~SCountedItem() override { sLive--; }

    bool operator==(const CEquatable& other) const override
    {
        // An item of another type gives a null pointer here and so compares unequal instead of
        // failing.
        const auto* item = dynamic_cast<const SCountedItem*>(&other);
        return (item != nullptr) && (item->mValue == mValue);
    }
    // Hashes the same value that operator== compares, so equal items get equal hashes; a set could
    // not find them otherwise.
    void hashInto(CHasher& hasher) const override { hasher.add(std::to_string(mValue).c_str()); }

    int mValue;
    static int sLive;
};
int SCountedItem::sLive = 0;

// The lambda captures nothing, so the vector travels through the user data pointer. The cast to
// SCountedItem is unchecked: pass only sets that hold nothing else.
std::vector<int> sGetValues(const CSet& set)
{
    std::vector<int> values;
    set.apply([](const CHashable& item, void* userData) {
        static_cast<std::vector<int>*>(userData)->push_back(static_cast<const SCountedItem&>(item).mValue);
    }, &values);

    return values;
}

std::vector<std::string> sGetStrings(const TSet<CString>& set)
{
    std::vector<std::string> strings;
    for (SIterator iterator = set.getIterator(); iterator.hasValue(); iterator.advance())
        strings.push_back(std::string(TSet<CString>::getItem(iterator).getCString()));

    return strings;
}

} // namespace

TEST(CSetTests, AddsRemovesAndFinds)
{
    SCountedItem::sLive = 0;
    {
        CSet set(true);
        for (int i = 0; i < 100; i++)
            set.add(new SCountedItem(i));
        EXPECT_EQ(SCountedItem::sLive, 100);
        // The temporary used for the lookup is destroyed at the end of the statement, so it does
        // not disturb the live count.
        EXPECT_TRUE(set.contains(SCountedItem(42)));
        EXPECT_FALSE(set.contains(SCountedItem(100)));

        set.remove(SCountedItem(42));
        // Removing a value the set does not hold changes nothing: only 42 has gone, leaving 99.
        set.remove(SCountedItem(1000));
        EXPECT_FALSE(set.contains(SCountedItem(42)));
        EXPECT_EQ(SCountedItem::sLive, 99);
        EXPECT_EQ(sGetValues(set).size(), 99U);

        set.removeAll();
        EXPECT_EQ(SCountedItem::sLive, 0);
        EXPECT_TRUE(sGetValues(set).empty());
        set.removeAll();
        EXPECT_FALSE(set.getIterator().hasValue());
    }
    EXPECT_EQ(SCountedItem::sLive, 0);
}

TEST(CSetTests, OwnsItemsOnlyWhenBuiltTo)
{
    SCountedItem::sLive = 0;
    {
        // An owning set deletes an item equal to one it holds.
        CSet owning(true);
        owning.add(new SCountedItem(1));
        owning.add(new SCountedItem(1));
        EXPECT_EQ(SCountedItem::sLive, 1);
        EXPECT_EQ(sGetValues(owning), std::vector<int>{1});

        TSet<CString> strings;
        strings.add(CString("a"));
        strings.add(CString("a"));
        EXPECT_EQ(sGetStrings(strings), std::vector<std::string>{"a"});
    }
    EXPECT_EQ(SCountedItem::sLive, 0);

    // A non-owning set never deletes: the caller keeps what it added.
    SCountedItem first(1), equal(1), second(2);
    {
        CSet borrowing(false);
        // Only pointers to the stack items are stored. "equal" matches "first", so it is not
        // added, but it must stay alive all the same.
        borrowing.add(&first);
        borrowing.add(&equal);
        borrowing.add(&second);
        EXPECT_THAT(sGetValues(borrowing), ::testing::UnorderedElementsAre(1, 2));
        borrowing.remove(second);
        EXPECT_FALSE(borrowing.contains(second));

        // The copy holds the same pointers but has its own membership, so adding to it or emptying
        // it leaves the source set as it was.
        CSet copy(borrowing);
        copy.add(&second);
        EXPECT_FALSE(borrowing.contains(second));
        EXPECT_TRUE(copy.contains(second));
        copy.removeAll();
    }
    EXPECT_EQ(SCountedItem::sLive, 3);
}

TEST(CSetTests, IteratesByChainInTheOrderAdded)
{
    // The order is fixed by the low four bits of each hash, then by the order of adding.
    std::vector<std::pair<UInt32, int>> expected;
    CSet set(true);
    for (int i = 0; i < 1000; i++) {
        // 7919 and 1000 have no common factor, so this gives each value from 0 to 999 once in a
        // scattered order: 0, 919, 838 and so on.
        int value = (i * 7919) % 1000;
        set.add(new SCountedItem(value));
        expected.emplace_back(getHashValue(SCountedItem(value)) & 15, value);
    }
    // The sort has to be stable: items with the same low four bits must stay in the order they
    // were added.
    std::stable_sort(expected.begin(), expected.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> values;
    for (const auto& pair : expected)
        values.push_back(pair.second);
    EXPECT_EQ(sGetValues(set), values);
}

TEST(CSetTests, ClonesAnOwningSetWithCopiesOfItsItems)
{
    TSet<CString> first;
    first.add(CString("a"));
    first.add(CString("b"));
    TSet<CString> second(first);
    second.add(CString("c"));
    // Removing "a" here deletes only the copy's own string; the first set still finds its "a"
    // below.
    second.remove(CString("a"));

    EXPECT_TRUE(first.contains(CString("a")));
    EXPECT_FALSE(first.contains(CString("c")));
    EXPECT_FALSE(second.contains(CString("a")));
    EXPECT_TRUE(second.contains(CString("c")));
}

TEST(CSetTests, StopsOnBrokenPreconditions)
{
    const auto aborted = testing::KilledBySignal(SIGABRT);
    EXPECT_EXIT(CSet(true).add(nullptr), aborted, "");

    // Changing a set while iterating stops the next advance.
    EXPECT_EXIT({
        TSet<CString> set;
        set.add(CString("a"));
        SIterator iterator = set.getIterator();
        set.add(CString("b"));
        iterator.advance();
    }, aborted, "");

    // An owning set that cannot copy its items cannot be cloned while it holds any.
    EXPECT_EXIT({
        CSet set(true);
        set.add(new SCountedItem(1));
        CSet copy(set);
        copy.add(new SCountedItem(2));
    }, aborted, "");

    // With no items there is nothing to copy, so cloning an owning set is allowed here and the
    // clone accepts new items.
    CSet empty(true);
    CSet copy(empty);
    copy.add(new SCountedItem(1));
    EXPECT_TRUE(copy.contains(SCountedItem(1)));
}
