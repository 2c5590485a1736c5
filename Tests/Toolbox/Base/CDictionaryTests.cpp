/*
 * Checks CDictionary from the outside: lookup, iteration order, ownership of stored items, copy on
 * write, number conversion, equality, procedure-backed views and the typed templates. Expected
 * iteration orders are worked out separately from getHashValue, so a change to the hash grouping
 * in the dictionary shows up as a wrong order. Ownership is checked through static counters in
 * SCountedItem, which a test resets before it builds its dictionaries. Inner blocks in those tests
 * destroy the dictionaries before the last count is read. Forbidden operations go through
 * EXPECT_FATAL_IN together with the name of the operation that must stop.
 */
#include "CDictionary.h"

#include "CArray.h"
#include "CData.h"
#include "CSet.h"
#include "FatalPathExpectations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// Also the one key that the read-only views at the end of these tests answer for, so the lookup
// procedure and its tests must keep using the same constant.
const CString kKey("key");

std::string sUTF8(const CString& string)
{
    return std::string(string.getCString());
}

// Walks the dictionary and copies each key into a std::string, so the result stays valid after the
// dictionary changes and can be compared with a plain vector.
std::vector<std::string> sGetKeys(const CDictionary& dictionary)
{
    std::vector<std::string> keys;
    for (SIterator iterator = dictionary.getIterator(); iterator.hasValue(); iterator.advance())
        keys.push_back(sUTF8(static_cast<const SDictionaryItem*>(iterator.getValue())->mKey));

    return keys;
}

// The order of iteration: by the low four bits of each key's hash, then by the order of adding.
std::vector<std::string> sGetExpectedOrder(const std::vector<std::string>& keysAdded)
{
    std::vector<std::string> keys = keysAdded;
    // The sort has to be stable. Hashes 0x15 and 0x25 both give 5 under the mask, and such keys
    // must stay in the order they were added; an unstable sort could swap them.
    std::stable_sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
        return (getHashValue(CString(a.c_str())) & 15) < (getHashValue(CString(b.c_str())) & 15);
    });

    return keys;
}

// Counts live items, so that ownership mistakes show as wrong counts (and double frees under AddressSanitizer).
struct SCountedItem {
    // Raises only the live count, so sCopies tells copies apart from items made directly from a
    // number.
    SCountedItem(int value) : mValue(value) { sLive++; }
    SCountedItem(const SCountedItem& other) : mValue(other.mValue) { sLive++; sCopies++; }
    ~SCountedItem() { sLive--; }

    bool operator==(const SCountedItem& other) const { return mValue == other.mValue; }

    int mValue;
    // Shared by the tests in this program, so a test that reads a counter first sets it to zero.
    // They are plain ints and are touched from one thread only.
    static int sLive;
    static int sCopies;
};
int SCountedItem::sLive = 0;
int SCountedItem::sCopies = 0;

// Copy procedure for dictionaries that own their items: a clone gets its own heap item, which
// sDisposeItem later deletes. Returning the same pointer instead would lead to two deletes of one
// item.
CDictionary::ItemRef sCopyItem(CDictionary::ItemRef item)
{
    return new SCountedItem(*static_cast<SCountedItem*>(item));
}

// Matches the plain new used in sCopyItem and in the tests, so only items allocated that way may
// be stored in a dictionary that uses this procedure.
void sDisposeItem(CDictionary::ItemRef item)
{
    delete static_cast<SCountedItem*>(item);
}

// Compares by value, so two separate allocations holding 5 count as equal.
bool sItemsAreEqual(CDictionary::ItemRef item1, CDictionary::ItemRef item2)
{
    return *static_cast<SCountedItem*>(item1) == *static_cast<SCountedItem*>(item2);
}

// Writes the raw bits through the 64-bit member whatever the type is, so a test can pair kSInt8
// with 0xFF and expect -1 back.
SDictionaryValue sMakeValue(SDictionaryValue::EType type, UInt64 bits)
{
    SDictionaryValue value;
    value.mType = type;
    value.mValue.mUInt64 = bits;

    return value;
}

} // namespace

TEST(CDictionaryTests, FindsEveryOneOfAThousandKeys)
{
    CDictionary dictionary;
    std::vector<std::string> keys;
    // With 1000 keys in 16 hash groups, at least one group holds 63 or more, so lookups must tell
    // apart keys that share a group.
    for (UInt32 i = 0; i < 1000; i++) {
        keys.push_back("key " + std::to_string(i));
        dictionary.set(CString(keys.back().c_str()), i);
    }

    EXPECT_EQ(dictionary.getKeyCount(), 1000U);
    for (UInt32 i = 0; i < 1000; i++) {
        CString key(keys[i].c_str());
        EXPECT_TRUE(dictionary.contains(key)) << keys[i];
        // The default ~0U lies outside the stored values 0 to 999, so a failed lookup cannot pass
        // for a hit.
        EXPECT_EQ(dictionary.getUInt32(key, ~0U), i) << keys[i];
    }
    // Near misses: one number past the last key, and a key that differs from a stored one only in
    // case.
    EXPECT_FALSE(dictionary.contains(CString("key 1000")));
    EXPECT_FALSE(dictionary.contains(CString("Key 1")));
    EXPECT_EQ(sGetKeys(dictionary), sGetExpectedOrder(keys));
}

TEST(CDictionaryTests, IteratesKeysOfOneBucketInTheOrderFirstAdded)
{
    // Keys whose hashes share the low four bits, added in a scrambled order.
    std::vector<std::string> sameBucket;
    // 7919 and 10000 have no common factor, so i from 0 to 9999 gives 10000 different keys in a
    // jumbled order: 0, 7919, 5838 and so on. The numeric order therefore differs from the order
    // of adding, and the loop ends once six keys match.
    for (int i = 0; (sameBucket.size() < 6) && (i < 10000); i++) {
        std::string key = "k" + std::to_string((i * 7919) % 10000);
        if ((getHashValue(CString(key.c_str())) & 15) == 5)
            sameBucket.push_back(key);
    }
    // An assertion that ends the test, because the steps below index sameBucket[0] and rely on
    // having several keys.
    ASSERT_EQ(sameBucket.size(), 6U);

    CDictionary dictionary;
    for (const std::string& key : sameBucket)
        dictionary.set(CString(key.c_str()), true);
    EXPECT_EQ(sGetKeys(dictionary), sameBucket);

    // Replacing a value keeps the key's place; removing and adding again puts it last.
    dictionary.set(CString(sameBucket[0].c_str()), false);
    EXPECT_EQ(sGetKeys(dictionary), sameBucket);
    dictionary.remove(CString(sameBucket[0].c_str()));
    dictionary.set(CString(sameBucket[0].c_str()), true);
    // Moves the first key to the end and keeps the others in order, which is what removing and
    // adding it again should do to the iteration.
    std::rotate(sameBucket.begin(), sameBucket.begin() + 1, sameBucket.end());
    EXPECT_EQ(sGetKeys(dictionary), sameBucket);
}

TEST(CDictionaryTests, ReplacesAValueWithoutDisturbingAnIteration)
{
    SCountedItem::sLive = 0;
    {
        // All three item procedures are given, so this dictionary owns its items and disposes of
        // one when its value is replaced.
        CDictionary dictionary(sCopyItem, sDisposeItem, sItemsAreEqual);
        dictionary.set(CString("a"), (CDictionary::ItemRef) new SCountedItem(1));
        dictionary.set(CString("b"), (CDictionary::ItemRef) new SCountedItem(2));
        dictionary.set(CString("c"), CString("text"));

        std::vector<std::string> visited;
        for (SIterator iterator = dictionary.getIterator(); iterator.hasValue(); iterator.advance()) {
            const auto& item = *static_cast<const SDictionaryItem*>(iterator.getValue());
            // The key is copied out before the calls to set below, which may replace the value of
            // the very item being visited.
            visited.push_back(sUTF8(item.mKey));
            // Runs once per visited key, so three times. Five items are created in total (1, 2 and
            // three 10s) and three are disposed of, which leaves the 2 live items expected below.
            dictionary.set(CString("a"), (CDictionary::ItemRef) new SCountedItem(10));
            // Replaces a string, then a number, with a number: a change of the value's type must
            // not disturb the iteration either.
            dictionary.set(CString("c"), (SInt32) 3);
        }
        // The walk under way must see the same keys in the same order as a fresh one, with none
        // skipped or repeated.
        EXPECT_EQ(visited, sGetKeys(dictionary));
        EXPECT_EQ(dictionary.getKeyCount(), 3U);
        EXPECT_EQ(SCountedItem::sLive, 2);          // every replaced item was disposed
        EXPECT_EQ(static_cast<SCountedItem*>(*dictionary.getItemRef(CString("a")))->mValue, 10);
        EXPECT_EQ(dictionary.getSInt32(CString("c"), 0), 3);
    }
    EXPECT_EQ(SCountedItem::sLive, 0);
}

TEST(CDictionaryTests, RemovesKeys)
{
    SCountedItem::sLive = 0;
    // No copy procedure is needed, since this dictionary is never copied. The dispose procedure
    // alone lets the live count show when an item is released.
    CDictionary dictionary(nullptr, sDisposeItem);
    dictionary.set(CString("a"), (CDictionary::ItemRef) new SCountedItem(1));
    dictionary.set(CString("b"), CString("b"));
    dictionary.set(CString("c"), CData("abc", 3));

    dictionary.remove(CString("absent"));
    EXPECT_EQ(dictionary.getKeyCount(), 3U);
    dictionary.remove(CString("a"));
    // The item must go when its key is removed, not later when the dictionary is destroyed.
    EXPECT_EQ(SCountedItem::sLive, 0);
    EXPECT_FALSE(dictionary.contains(CString("a")));
    EXPECT_TRUE(dictionary.getItemRef(CString("a")).hasValue() == false);
    EXPECT_EQ(sGetKeys(dictionary), sGetExpectedOrder({"b", "c"}));

    dictionary.removeAll();
    EXPECT_EQ(dictionary.getKeyCount(), 0U);
    EXPECT_FALSE(dictionary.getIterator().hasValue());
    // Emptying twice must be harmless, and the set that follows shows that the dictionary can
    // still be used afterwards.
    dictionary.removeAll();
    dictionary.set(CString("b"), true);
    EXPECT_EQ(sGetKeys(dictionary), std::vector<std::string>{"b"});
}

TEST(CDictionaryTests, CopiesOnWrite)
{
    SCountedItem::sLive = 0;
    SCountedItem::sCopies = 0;
    {
        CDictionary first(sCopyItem, sDisposeItem, sItemsAreEqual);
        first.set(CString("item"), (CDictionary::ItemRef) new SCountedItem(1));
        first.set(CString("text"), CString("one"));
        first.set(CString("number"), (UInt16) 7);

        // Covers both ways to copy, by constructor here and by assignment below. Neither may call
        // the copy procedure yet.
        CDictionary second(first);
        CDictionary third;
        third = first;
        EXPECT_EQ(SCountedItem::sCopies, 0);        // copies share until they change

        // The first change makes second clone its contents, which copies the item once. The remove
        // that follows works on that private clone and copies nothing more.
        second.set(CString("text"), CString("two"));
        second.remove(CString("number"));
        // The second clone. There are now 2 copies, and 3 live items: the original and one in each
        // clone.
        third.set(CString("added"), false);
        EXPECT_EQ(SCountedItem::sCopies, 2);        // each clone copied the item through the copy procedure
        EXPECT_EQ(SCountedItem::sLive, 3);

        // The original must keep its text, its number and its key set although both copies have
        // changed.
        EXPECT_EQ(sUTF8(first.getString(CString("text"), CString::mEmpty)), "one");
        EXPECT_EQ(first.getUInt16(CString("number"), 0), 7);
        EXPECT_FALSE(first.contains(CString("added")));
        EXPECT_EQ(sUTF8(second.getString(CString("text"), CString::mEmpty)), "two");
        EXPECT_FALSE(second.contains(CString("number")));
        EXPECT_TRUE(third.contains(CString("added")));
        // The three keys shared at first plus "added".
        EXPECT_EQ(third.getKeyCount(), 4U);

        // A clone iterates as its original did.
        std::vector<std::string> firstKeys = sGetKeys(first);
        // Takes out the key that was removed from second; the remaining keys must come in the same
        // order in both dictionaries.
        firstKeys.erase(std::find(firstKeys.begin(), firstKeys.end(), "number"));
        EXPECT_EQ(sGetKeys(second), firstKeys);

        // Assigning to itself must keep the contents. Letting go of the old internals before
        // taking hold of the new ones would destroy the very data being assigned.
        first = first;
        EXPECT_EQ(first.getKeyCount(), 3U);
    }
    EXPECT_EQ(SCountedItem::sLive, 0);
}

TEST(CDictionaryTests, StoresObjectsAsHandlesSharingTheirInternals)
{
    // The nested values are built first and changed after they are stored, to show that a stored
    // handle keeps the contents it had at the time of set.
    CDictionary inner;
    inner.set(CString("x"), (SInt64) 1);
    TNArray<CString> strings(CString("s"));
    TNArray<CDictionary> dictionaries(inner);
    CData data("bytes", 5);

    CDictionary dictionary;
    dictionary.set(kKey, inner);
    dictionary.set(CString("strings"), strings);
    dictionary.set(CString("dictionaries"), dictionaries);
    dictionary.set(CString("data"), data);

    // Changing the originals afterwards leaves the stored values as they were.
    inner.set(CString("y"), (SInt64) 2);
    // These changes go through the original handles, which must separate from the stored ones
    // first, as the dictionary's counts and size below stay at 1 and 5.
    strings.add(CString("t"));
    data.appendBytes("!", 1);
    EXPECT_EQ(dictionary.getDictionary(kKey).getKeyCount(), 1U);
    EXPECT_EQ(dictionary.getArrayOfStrings(CString("strings"), TArray<CString>()).getCount(), 1U);
    // The default is a temporary and the getter can return a reference to it, so the result is
    // used within the same expression and not kept.
    EXPECT_EQ(dictionary.getArrayOfDictionaries(CString("dictionaries"), TArray<CDictionary>())[0].getKeyCount(), 1U);
    EXPECT_EQ(dictionary.getData(CString("data"), CData::mEmpty).getSize(), 5U);
    EXPECT_EQ(dictionary.getValue(CString("data")).mType, SDictionaryValue::kData);
}

TEST(CDictionaryTests, ConvertsIntegersByTheirOwnSignedness)
{
    // One stored value and the result expected from each getter. Narrowing keeps the low bits:
    // 70000 is 0x11170, so 16 bits give 0x1170, or 4464, and 8 bits give 0x70. Widening follows
    // the sign of the stored type: kSInt8 0xFF becomes 0xFFFFFFFF as UInt32, while kUInt8 0xFF
    // stays 255.
    struct SCase {
        SDictionaryValue mValue;
        UInt8 mUInt8;
        SInt8 mSInt8;
        UInt16 mUInt16;
        SInt16 mSInt16;
        UInt32 mUInt32;
        SInt32 mSInt32;
        UInt64 mUInt64;
        SInt64 mSInt64;
        // For kUInt64 0x8000000000000001 the exact value is 2^63 + 1, which a double cannot hold,
        // so 2^63 is expected. Reading it as signed would give a negative number.
        Float64 mFloat64;
        // True only if the stored value is exactly 1. Both 2 and -1 give false, so this is not a
        // test for nonzero.
        bool mBool;
    } cases[] = {
            {sMakeValue(SDictionaryValue::kSInt8, 0xFF), 0xFF, -1, 0xFFFF, -1, 0xFFFFFFFF, -1,
                    0xFFFFFFFFFFFFFFFF, -1, -1.0, false},
            {sMakeValue(SDictionaryValue::kSInt8, 1), 1, 1, 1, 1, 1, 1, 1, 1, 1.0, true},
            {sMakeValue(SDictionaryValue::kUInt8, 0xFF), 0xFF, -1, 255, 255, 255, 255, 255, 255, 255.0, false},
            {sMakeValue(SDictionaryValue::kUInt8, 1), 1, 1, 1, 1, 1, 1, 1, 1, 1.0, true},
            {sMakeValue(SDictionaryValue::kSInt16, 0xFFFE), 0xFE, -2, 0xFFFE, -2, 0xFFFFFFFE, -2,
                    0xFFFFFFFFFFFFFFFE, -2, -2.0, false},
            // Compared with 1 at the stored width: the low byte alone would say true.
            {sMakeValue(SDictionaryValue::kUInt16, 0x0101), 1, 1, 0x0101, 0x0101, 0x0101, 0x0101, 0x0101, 0x0101,
                    257.0, false},
            {sMakeValue(SDictionaryValue::kUInt16, 0x8001), 1, 1, 0x8001, -32767, 0x8001, 0x8001, 0x8001, 0x8001,
                    32769.0, false},
            {sMakeValue(SDictionaryValue::kSInt32, 2), 2, 2, 2, 2, 2, 2, 2, 2, 2.0, false},
            {sMakeValue(SDictionaryValue::kSInt32, 1), 1, 1, 1, 1, 1, 1, 1, 1, 1.0, true},
            {sMakeValue(SDictionaryValue::kSInt32, (UInt32) -70000), 0x90, -112, 0xEE90, -4464, 0xFFFEEE90, -70000,
                    0xFFFFFFFFFFFEEE90, -70000, -70000.0, false},
            {sMakeValue(SDictionaryValue::kUInt32, 70000), 0x70, 0x70, 4464, 4464, 70000, 70000, 70000, 70000,
                    70000.0, false},
            {sMakeValue(SDictionaryValue::kUInt32, 0x100000001 & 0xFFFFFFFF), 1, 1, 1, 1, 1, 1, 1, 1, 1.0, true},
            {sMakeValue(SDictionaryValue::kSInt64, (UInt64) -1), 0xFF, -1, 0xFFFF, -1, 0xFFFFFFFF, -1,
                    0xFFFFFFFFFFFFFFFF, -1, -1.0, false},
            {sMakeValue(SDictionaryValue::kSInt64, 0x100000001), 1, 1, 1, 1, 1, 1, 0x100000001, 0x100000001,
                    4294967297.0, false},
            // An unsigned 64-bit value converts to floating point as unsigned.
            {sMakeValue(SDictionaryValue::kUInt64, 0x8000000000000001), 1, 1, 1, 1, 1, 1, 0x8000000000000001,
                    std::numeric_limits<SInt64>::min() + 1, 9223372036854775808.0, false},
            {sMakeValue(SDictionaryValue::kUInt64, 1), 1, 1, 1, 1, 1, 1, 1, 1, 1.0, true},
    };
    for (const SCase& testCase : cases) {
        // The static getters take a pointer to a value, so these conversions are checked without
        // storing anything in a dictionary.
        const SDictionaryValue* value = &testCase.mValue;
        // Names the type and bits of the failing case, since the checks below are the same for the
        // whole table.
        SCOPED_TRACE(testing::Message() << "type " << testCase.mValue.mType << ", bits " << std::hex
                << testCase.mValue.mValue.mUInt64);
        // No expected integer in the table is 0, so a getter that wrongly returned its default
        // would fail here.
        EXPECT_EQ(CDictionary::getUInt8(value, 0), testCase.mUInt8);
        EXPECT_EQ(CDictionary::getSInt8(value, 0), testCase.mSInt8);
        EXPECT_EQ(CDictionary::getUInt16(value, 0), testCase.mUInt16);
        EXPECT_EQ(CDictionary::getSInt16(value, 0), testCase.mSInt16);
        EXPECT_EQ(CDictionary::getUInt32(value, 0), testCase.mUInt32);
        EXPECT_EQ(CDictionary::getSInt32(value, 0), testCase.mSInt32);
        EXPECT_EQ(CDictionary::getUInt64(value, 0), testCase.mUInt64);
        EXPECT_EQ(CDictionary::getSInt64(value, 0), testCase.mSInt64);
        EXPECT_EQ(CDictionary::getFloat64(value, 0.0), testCase.mFloat64);
        // The Float32 result is checked against the Float64 expectation narrowed to Float32, so
        // the table needs no column for it.
        EXPECT_EQ(CDictionary::getFloat32(value, 0.0f), (Float32) testCase.mFloat64);
        // The default is the opposite of the expected answer, so returning the default cannot
        // pass.
        EXPECT_EQ(CDictionary::getBool(value, !testCase.mBool), testCase.mBool);
    }
}

TEST(CDictionaryTests, GettersConvertStoredValues)
{
    CDictionary dictionary;
    // The casts pick the overload of set and with it the stored type, which the key spells out.
    dictionary.set(CString("SInt32 2"), (SInt32) 2);
    dictionary.set(CString("SInt32 1"), (SInt32) 1);
    dictionary.set(CString("UInt8 1"), (UInt8) 1);
    dictionary.set(CString("SInt8 -1"), (SInt8) -1);
    dictionary.set(CString("UInt32 70000"), (UInt32) 70000);
    dictionary.set(CString("SInt64 3"), (SInt64) 3);
    dictionary.set(CString("Float32 1.5"), 1.5f);
    dictionary.set(CString("Float64 2.25"), 2.25);
    dictionary.set(CString("bool"), true);

    // The default is true, so the false result must come from the stored 2.
    EXPECT_FALSE(dictionary.getBool(CString("SInt32 2"), true));
    EXPECT_TRUE(dictionary.getBool(CString("SInt32 1"), false));
    EXPECT_TRUE(dictionary.getBool(CString("UInt8 1"), false));
    EXPECT_TRUE(dictionary.getBool(CString("bool"), false));
    // The sign is extended from the stored type before the result is read as unsigned: -1 gives
    // 0xFFFFFFFF and not 255.
    EXPECT_EQ(dictionary.getUInt32(CString("SInt8 -1"), 0), 0xFFFFFFFFU);
    EXPECT_EQ(dictionary.getUInt16(CString("SInt8 -1"), 0), 65535);
    // Keeps the low 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(dictionary.getSInt16(CString("UInt32 70000"), 0), 4464);
    EXPECT_EQ(dictionary.getFloat32(CString("SInt64 3"), 0.0f), 3.0f);
    // 1.5 and 2.25 have exact binary forms, so they can be compared exactly after changing width.
    EXPECT_EQ(dictionary.getFloat64(CString("Float32 1.5"), 0.0), 1.5);
    EXPECT_EQ(dictionary.getFloat32(CString("Float64 2.25"), 0.0f), 2.25f);
}

TEST(CDictionaryTests, GivesTheDefaultForAnAbsentKey)
{
    CDictionary dictionary;
    // An unrelated key makes the dictionary nonempty, so the lookups below miss in a dictionary
    // that has contents.
    dictionary.set(CString("other"), (SInt8) 1);
    const CString absent("absent");
    CData data("d", 1);
    CString string("s");
    TArray<CString> strings;
    TArray<CDictionary> dictionaries;

    EXPECT_TRUE(dictionary.getBool(absent, true));
    EXPECT_EQ(dictionary.getFloat32(absent, 1.5f), 1.5f);
    EXPECT_EQ(dictionary.getFloat64(absent, -2.5), -2.5);
    EXPECT_EQ(dictionary.getSInt8(absent, -8), -8);
    EXPECT_EQ(dictionary.getSInt16(absent, -16), -16);
    EXPECT_EQ(dictionary.getSInt32(absent, -32), -32);
    EXPECT_EQ(dictionary.getSInt64(absent, -64), -64);
    EXPECT_EQ(dictionary.getUInt8(absent, 8), 8);
    EXPECT_EQ(dictionary.getUInt16(absent, 16), 16);
    EXPECT_EQ(dictionary.getUInt32(absent, 32), 32U);
    EXPECT_EQ(dictionary.getUInt64(absent, 64), 64U);
    // Compares addresses: the object getters return a reference to the caller's default itself,
    // not to a copy. The default must therefore live as long as the returned reference is used.
    EXPECT_EQ(&dictionary.getData(absent, data), &data);
    EXPECT_EQ(&dictionary.getString(absent, string), &string);
    EXPECT_EQ(&dictionary.getArrayOfStrings(absent, strings), &strings);
    EXPECT_EQ(&dictionary.getArrayOfDictionaries(absent, dictionaries), &dictionaries);
    // This getter takes no default and falls back to the shared empty dictionary.
    EXPECT_EQ(&dictionary.getDictionary(absent), &CDictionary::mEmpty);
    EXPECT_FALSE(dictionary.getItemRef(absent).hasValue());
    // A null value pointer means an absent value to the static getters, so the default comes back.
    EXPECT_EQ(CDictionary::getUInt16(nullptr, 3), 3);
}

TEST(CDictionaryTests, StopsOnAValueOfTheWrongType)
{
    CDictionary dictionary;
    dictionary.set(CString("Float32"), 1.0f);
    dictionary.set(CString("Float64"), 3.0);
    dictionary.set(CString("bool"), true);
    dictionary.set(CString("string"), CString("s"));
    dictionary.set(CString("data"), CData("d", 1));
    dictionary.set(CString("SInt32"), (SInt32) 1);
    dictionary.set(CString("strings"), TArray<CString>());
    dictionary.set(CString("dictionaries"), TArray<CDictionary>());
    // Any address will do here. The dictionary has no item procedures and so does not own the
    // item, and the cases below never look behind the pointer.
    dictionary.set(CString("item"), (CDictionary::ItemRef) &dictionary);

    struct SCase {
        // Given to EXPECT_FATAL_IN as the operation that must stop, and also used to label the
        // case.
        const char* mOperation;
        // Wrapping the calls lets one loop run getters with different return types. The cases show
        // that conversion has limits: integer getters refuse floating point and bool values, and
        // the floating point getters refuse bool.
        std::function<void()> mGet;
    } cases[] = {
            {"getBool", [&] { dictionary.getBool(CString("Float32"), false); }},
            {"getBool", [&] { dictionary.getBool(CString("string"), false); }},
            {"getSInt32", [&] { dictionary.getSInt32(CString("Float64"), 0); }},
            {"getUInt8", [&] { dictionary.getUInt8(CString("Float32"), 0); }},
            {"getSInt64", [&] { dictionary.getSInt64(CString("bool"), 0); }},
            {"getFloat64", [&] { dictionary.getFloat64(CString("bool"), 0.0); }},
            {"getFloat32", [&] { dictionary.getFloat32(CString("item"), 0.0f); }},
            {"getString", [&] { dictionary.getString(CString("data"), CString::mEmpty); }},
            {"getData", [&] { dictionary.getData(CString("string"), CData::mEmpty); }},
            {"getDictionary", [&] { dictionary.getDictionary(CString("SInt32")); }},
            {"getArrayOfStrings", [&] { dictionary.getArrayOfStrings(CString("dictionaries"), TArray<CString>()); }},
            {"getArrayOfDictionaries",
                    [&] { dictionary.getArrayOfDictionaries(CString("strings"), TArray<CDictionary>()); }},
            {"getItemRef", [&] { dictionary.getItemRef(CString("SInt32")); }},
            {"getString", [&] { dictionary.getString(CString("item"), CString::mEmpty); }},
    };
    for (const SCase& testCase : cases) {
        SCOPED_TRACE(testCase.mOperation);
        EXPECT_FATAL_IN(testCase.mGet(), testCase.mOperation);
    }

    // Without a default to fall back on, getValue aborts on an absent key. EXPECT_EXIT runs the
    // call in a child process, so this test itself goes on.
    EXPECT_EXIT(dictionary.getValue(CString("absent")), testing::KilledBySignal(SIGABRT), "");
}

TEST(CDictionaryTests, StopsAnIterationAfterAKeyWasAddedOrRemoved)
{
    CDictionary dictionary;
    dictionary.set(CString("a"), true);
    dictionary.set(CString("b"), true);

    // Adding a key during an iteration is allowed in itself. It is the next advance that must
    // stop, as the expected name iteratorAdvance shows; the same holds for the two blocks below.
    EXPECT_FATAL_IN({
        SIterator iterator = dictionary.getIterator();
        dictionary.set(CString("c"), true);
        iterator.advance();
    }, "iteratorAdvance");
    EXPECT_FATAL_IN({
        SIterator iterator = dictionary.getIterator();
        dictionary.remove(CString("b"));
        iterator.advance();
    }, "iteratorAdvance");
    EXPECT_FATAL_IN({
        SIterator iterator = dictionary.getIterator();
        dictionary.removeAll();
        iterator.advance();
    }, "iteratorAdvance");

    // Removing an absent key and emptying an empty dictionary change nothing.
    SIterator iterator = dictionary.getIterator();
    // The iterator was taken before this call, so the advance below works only if removing an
    // absent key does not count as a change.
    dictionary.remove(CString("absent"));
    iterator.advance();
    CDictionary empty;
    SIterator emptyIterator = empty.getIterator();
    empty.removeAll();
    // Advancing an iterator that has no value must not stop either, as long as the dictionary has
    // not changed.
    emptyIterator.advance();
    EXPECT_FALSE(emptyIterator.hasValue());
}

TEST(CDictionaryTests, ComparesKeysAndValues)
{
    // Builds a new array with its own string on every call, so two results hold equal text but
    // different item references.
    auto makeStrings = [] {
        return TArray<CString>(TNArray<CString>(CString("x")));
    };
    CDictionary first, second;
    // Both dictionaries are filled separately and share no internals, so their equality must come
    // from comparing contents.
    for (CDictionary* dictionary : {&first, &second}) {
        dictionary->set(CString("text"), CString("same"));
        dictionary->set(CString("number"), (SInt16) -3);
        dictionary->set(CString("data"), CData("ab", 2));
    }
    EXPECT_TRUE(first == second);
    // Goes through the general CEquatable comparison. An object of another class must give false
    // there and not stop the program.
    EXPECT_TRUE(first == static_cast<const CEquatable&>(second));
    EXPECT_FALSE(first == static_cast<const CEquatable&>(CString("same")));

    struct SCase {
        const char* mName;
        std::function<void(CDictionary&)> mChangeFirst;
        // May be empty, which leaves the second dictionary as it was. Calling an empty
        // std::function throws, so the loop tests it first.
        std::function<void(CDictionary&)> mChangeSecond;
        // The less obvious expectations: SInt16 -3 and SInt32 -3 differ because the stored type
        // counts, NaN is unequal even to NaN, and 0.0f equals -0.0f.
        bool mEqual;
    } cases[] = {
            {"other string", [](CDictionary& d) { d.set(CString("text"), CString("other")); }, nullptr, false},
            {"other type", [](CDictionary& d) { d.set(CString("number"), (SInt32) -3); }, nullptr, false},
            {"extra key", [](CDictionary& d) { d.set(CString("extra"), false); }, nullptr, false},
            {"other key",
                    [](CDictionary& d) { d.set(CString("extra"), false); },
                    [](CDictionary& d) { d.set(CString("Extra"), false); }, false},
            {"NaN", [](CDictionary& d) { d.set(CString("f"), std::nan("")); },
                    [](CDictionary& d) { d.set(CString("f"), std::nan("")); }, false},
            {"signed zero", [](CDictionary& d) { d.set(CString("f"), 0.0f); },
                    [](CDictionary& d) { d.set(CString("f"), -0.0f); }, true},
            {"nested", [](CDictionary& d) { CDictionary n; n.set(CString("n"), (UInt64) 1); d.set(CString("d"), n); },
                    [](CDictionary& d) { CDictionary n; n.set(CString("n"), (UInt64) 1); d.set(CString("d"), n); },
                    true},
            // Arrays compare their item references: equal strings in separately built arrays differ.
            {"separate arrays", [&](CDictionary& d) { d.set(CString("a"), makeStrings()); },
                    [&](CDictionary& d) { d.set(CString("a"), makeStrings()); }, false},
            {"item identity", [&](CDictionary& d) { d.set(CString("i"), (CDictionary::ItemRef) &first); },
                    [&](CDictionary& d) { d.set(CString("i"), (CDictionary::ItemRef) &first); }, true},
    };
    for (const SCase& testCase : cases) {
        // Changes go to fresh copies, so first and second stay equal and one case cannot affect
        // the next.
        CDictionary changedFirst(first), changedSecond(second);
        testCase.mChangeFirst(changedFirst);
        if (testCase.mChangeSecond)
            testCase.mChangeSecond(changedSecond);
        EXPECT_EQ(changedFirst == changedSecond, testCase.mEqual) << testCase.mName;
        // Checked in both directions, since a comparison that only looked up the left side's keys
        // would miss an extra key on the right.
        EXPECT_EQ(changedSecond == changedFirst, testCase.mEqual) << testCase.mName;
    }

    // The same array handle is equal to itself.
    TArray<CString> strings = makeStrings();
    CDictionary withArray1, withArray2;
    withArray1.set(CString("a"), strings);
    withArray2.set(CString("a"), strings);
    EXPECT_TRUE(withArray1 == withArray2);
}

TEST(CDictionaryTests, ComparesItemsThroughTheEqualsProcedure)
{
    SCountedItem::sLive = 0;
    {
        CDictionary first(sCopyItem, sDisposeItem, sItemsAreEqual), second(sCopyItem, sDisposeItem, sItemsAreEqual);
        first.set(kKey, (CDictionary::ItemRef) new SCountedItem(5));
        second.set(kKey, (CDictionary::ItemRef) new SCountedItem(5));
        EXPECT_TRUE(first == second);
        // Replaces and disposes of the item 5; the new value must change the outcome.
        second.set(kKey, (CDictionary::ItemRef) new SCountedItem(6));
        EXPECT_FALSE(first == second);

        // Without an equals procedure, only the same reference is equal.
        CDictionary byIdentity(nullptr, sDisposeItem);
        byIdentity.set(kKey, (CDictionary::ItemRef) new SCountedItem(5));
        // Both sides hold the value 5, but in separate allocations, and byIdentity has no
        // procedure to look inside them.
        EXPECT_FALSE(byIdentity == first);
    }
    EXPECT_EQ(SCountedItem::sLive, 0);
}

TEST(CDictionaryTests, GivesItsKeysAsASetOfCopies)
{
    // Neither a new dictionary nor the shared empty one has keys. The temporaries last until the
    // end of the whole expression, so the iterator is valid when it is asked.
    EXPECT_FALSE(CDictionary().getKeys().getIterator().hasValue());
    EXPECT_FALSE(CDictionary::mEmpty.getKeys().getIterator().hasValue());

    CDictionary dictionary;
    std::vector<std::string> added;
    for (int i = 0; i < 40; i++) {
        added.push_back("name " + std::to_string(i));
        dictionary.set(CString(added.back().c_str()), (SInt32) i);
    }
    TSet<CString> keys = dictionary.getKeys();
    std::vector<std::string> fromSet;
    for (SIterator iterator = keys.getIterator(); iterator.hasValue(); iterator.advance())
        fromSet.push_back(sUTF8(TSet<CString>::getItem(iterator)));
    // The set must hold all 40 names and give them in the same order as the dictionary does.
    EXPECT_EQ(fromSet, sGetKeys(dictionary));

    // A changed copy of the owning key set holds its own items.
    TSet<CString> copy(keys);
    // Adding and removing on the copy must leave the first set alone, which the four checks below
    // confirm from both sides.
    copy.add(CString("new"));
    copy.remove(CString("name 0"));
    EXPECT_FALSE(keys.contains(CString("new")));
    EXPECT_TRUE(keys.contains(CString("name 0")));
    EXPECT_TRUE(copy.contains(CString("new")));
    EXPECT_FALSE(copy.contains(CString("name 0")));
}

TEST(CDictionaryTests, StartsEmptyCopiesFromTheSharedEmptyDictionary)
{
    // The copy starts from a global that getDictionary also returns for absent keys, so a write
    // that leaked into it would reach unrelated callers.
    CDictionary dictionary = CDictionary::mEmpty;
    EXPECT_EQ(dictionary.getKeyCount(), 0U);
    EXPECT_TRUE(dictionary == CDictionary::mEmpty);
    // Removing from an empty dictionary and emptying it must work on a copy of the shared one too,
    // before the first real write.
    dictionary.remove(kKey);
    dictionary.removeAll();
    dictionary.set(kKey, CString("value"));
    EXPECT_EQ(dictionary.getKeyCount(), 1U);
    EXPECT_EQ(CDictionary::mEmpty.getKeyCount(), 0U);
    EXPECT_FALSE(CDictionary::mEmpty.contains(kKey));
    EXPECT_FALSE(dictionary == CDictionary::mEmpty);
}

namespace {

// State behind a read-only view: the value it answers with and how often it was disposed of. It
// must outlive the views, because the dispose procedure writes to it.
struct SViewContext {
    SDictionaryValue mValue;
    int mDisposeCount;
};

// Fills the procedures in order: key count, lookup, dispose, then the context handed to them. The
// lambdas capture nothing, so that they convert to plain function pointers, and reach their state
// through the context pointer.
CDictionary::SProcs sMakeViewProcs(SViewContext& context)
{
    return {
            [](void*) -> UInt32 { return 1; },
            [](const SDictionaryValue*& value, const CString& key, void* context) {
                // Points the caller at the value inside the context, or at null when the key is
                // absent, which makes the getters return their default.
                value = (key == kKey) ? &static_cast<SViewContext*>(context)->mValue : nullptr;
            },
            [](void* context) { static_cast<SViewContext*>(context)->mDisposeCount++; },
            &context};
}

} // namespace

TEST(CDictionaryTests, AnswersAReadOnlyViewFromItsProcedures)
{
    SViewContext context{sMakeValue(SDictionaryValue::kSInt16, 0xFFFF), 0};
    {
        CDictionary view(sMakeViewProcs(context));
        // The copy shares the view's procedures, so the context must be disposed of once, after
        // both are gone, and not once per handle.
        CDictionary copy(view);
        EXPECT_EQ(view.getKeyCount(), 1U);
        EXPECT_TRUE(view.contains(kKey));
        EXPECT_FALSE(view.contains(CString("other")));
        // Values from a view convert like stored ones: SInt16 0xFFFF is -1, which gives 0xFFFFFFFF
        // as UInt32.
        EXPECT_EQ(view.getSInt32(kKey, 0), -1);
        EXPECT_EQ(view.getUInt32(kKey, 0), 0xFFFFFFFFU);
        EXPECT_EQ(copy.getSInt8(CString("other"), 9), 9);
        EXPECT_EQ(context.mDisposeCount, 0);
    }
    EXPECT_EQ(context.mDisposeCount, 1);
}

TEST(CDictionaryTests, RefusesToChangeOrWalkAReadOnlyView)
{
    SViewContext context{sMakeValue(SDictionaryValue::kBool, 1), 0};
    CDictionary view(sMakeViewProcs(context));
    // The procedures offer a count, a lookup and a dispose, but no way to change or list keys, so
    // these four calls must stop.
    EXPECT_FATAL_IN(view.set(CString("x"), true), "set");
    EXPECT_FATAL_IN(view.remove(kKey), "remove");
    EXPECT_FATAL_IN(view.removeAll(), "removeAll");
    EXPECT_FATAL_IN(view.getIterator(), "getIterator");
}

TEST(CDictionaryTests, KeepsTypedValuesInTemplates)
{
    SCountedItem::sLive = 0;
    SCountedItem::sCopies = 0;
    {
        TDictionary<SCountedItem> items;
        // The temporary dies at the end of this statement, so the live count of 1 is the
        // dictionary's own copy.
        items.set(CString("a"), SCountedItem(1));
        EXPECT_EQ(SCountedItem::sLive, 1);
        EXPECT_EQ((*items.get(CString("a")))->mValue, 1);
        EXPECT_FALSE(items.get(CString("b")).hasValue());

        TKeyConvertibleDictionary<UInt32, SCountedItem> byNumber;
        byNumber.set(42, SCountedItem(2));
        // Replaces the item under 42 and disposes of the old one. Two stay live: this one and the
        // one in items.
        byNumber.set(42, SCountedItem(3));
        EXPECT_EQ(SCountedItem::sLive, 2);
        EXPECT_TRUE(byNumber.contains(42));
        EXPECT_EQ(byNumber.getKeyCount(), 1U);
        // The number is stored under its decimal text. Naming the base class reaches the lookup by
        // CString instead of the one that takes a UInt32.
        EXPECT_TRUE(byNumber.CDictionary::contains(CString("42")));
        EXPECT_EQ((*byNumber.get(42))->mValue, 3);

        TKeyConvertibleDictionary<UInt32, SCountedItem> other(byNumber);
        other.set(7, SCountedItem(3));
        // The two from before, the clone's copy under 42 and the new item under 7 make 4.
        EXPECT_EQ(SCountedItem::sLive, 4);          // the clone copied the item under 42
        EXPECT_FALSE(other == byNumber);
        other.remove(7);
        EXPECT_TRUE(other == byNumber);             // equal through SCountedItem's operator==
        byNumber.remove(42);
        EXPECT_FALSE(byNumber.contains(42));

        int value = 5;
        TDictionaryX<int*> pointers;
        // Stores the pointer itself. It points at a local variable, so the dictionary must not try
        // to delete it.
        pointers.set(CString("p"), &value);
        EXPECT_EQ(*pointers.get(CString("p")), &value);
    }
    EXPECT_EQ(SCountedItem::sLive, 0);
}
