/*
 * These tests check that the dictionary keeps insertion order, matches keys exactly, holds
 * references only in object storage and compares without regard to order. The last one runs the
 * same operations on the dictionary and on a plain vector and compares the two after each stage,
 * so that the change between its two ways of searching stays invisible to callers.
 */
#include "PropertyListTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

using namespace PropertyListTestSupport;

namespace {

// Joins the keys in index order, each followed by a comma, so one comparison covers both order and
// count. An empty dictionary gives an empty string.
std::u16string sKeys(const CPropertyListDictionary& dictionary)
{
    std::u16string keys;
    for (uint32_t i = 0; i < dictionary.getCount(); i++)
        keys += sUnits(dictionary.getKeyAtIndex(i)) + u",";

    return keys;
}

} // namespace

TEST(CPropertyListDictionaryTests, KeepsTheOrderKeysWereFirstSet)
{
    TOwned<CPropertyListDictionary> dictionary = sDictionary({
            {"name", sNewString("Untitled")}, {"version", CPropertyListNumber::createSInt64(3)},
            {"enabled", sNewBoolean(true)}});
    EXPECT_EQ(sKeys(*dictionary), u"name,version,enabled,");

    // Replacing keeps the place; removing closes the gap and lookups still find every key.
    dictionary->setObject(*sText("name"), *sString("Other"));
    EXPECT_EQ(sKeys(*dictionary), u"name,version,enabled,");
    // Removing the first entry shifts the others down: "version" moves from index 1 to 0, so any
    // stored position has to be corrected for the lookups below to work.
    dictionary->removeValue(*sText("name"));
    EXPECT_EQ(sKeys(*dictionary), u"version,enabled,");
    EXPECT_EQ(dictionary->getObject(*sText("enabled")), &CPropertyListBoolean::getTrue());
    EXPECT_EQ(dictionary->getObjectAtIndex(0)->getAs<CPropertyListNumber>()->getSInt64(), 3);
    // A removed key has lost its place and comes back at the end. The text passed in is a
    // temporary, yet sKeys reads the key afterwards, so the dictionary must keep it alive by
    // itself.
    dictionary->setObject(*sText("name"), *sString("Back"));
    EXPECT_EQ(sKeys(*dictionary), u"version,enabled,name,");
    dictionary->removeValue(*sText("absent"));
    EXPECT_EQ(dictionary->getCount(), 3U);
}

TEST(CPropertyListDictionaryTests, KeysMatchByExactUnits)
{
    TOwned<CPropertyListDictionary> dictionary = sDictionary({
            {"Key", sNewString("upper")}, {"\xC3\xA9", sNewString("composed")}});
    // The last two keys both display as an accented e. One is the single unit U+00E9, the other is
    // "e" followed by the combining accent U+0301, and only the stored form may match.
    struct SCase {
        std::string mKey;
        bool mFound;
    } cases[] = {{"Key", true}, {"key", false}, {"Key ", false}, {"\xC3\xA9", true}, {"e\xCC\x81", false}};
    for (const SCase& testCase : cases) {
        EXPECT_EQ(dictionary->containsKey(*sText(testCase.mKey)), testCase.mFound) << testCase.mKey;
        EXPECT_EQ(dictionary->getValue(*sText(testCase.mKey)) != nullptr, testCase.mFound) << testCase.mKey;
    }

    // A key made of units that are no valid text is still a key.
    TOwned<const CText> loneSurrogate = sTextWithUnits(u"\xD800");
    dictionary->setObject(*loneSurrogate, *sString("odd"));
    // The lookup uses a newly built text, so it succeeds by comparing units and not by finding the
    // same object.
    EXPECT_TRUE(dictionary->containsKey(*sTextWithUnits(u"\xD800")));
}

TEST(CPropertyListDictionaryTests, RetainsKeysAndValuesOnlyWhileStored)
{
    TOwned<const CText> key = sText("key");
    TOwned<const CPropertyListObject> value = sString("value");
    {
        TOwned<CPropertyListDictionary> dictionary(CPropertyListDictionary::create());
        dictionary->setObject(*key, *value);
        EXPECT_EQ(value->getReferenceCount(), 2U);
        // The copy takes its own reference to the same value: one held here, one by each
        // dictionary, 3 in all. Both dictionaries end with the block, which brings the count back
        // to 1.
        TOwned<CPropertyListDictionary> copy(dictionary->createCopy());
        EXPECT_EQ(copy->getValue(*key), value.get());
        EXPECT_EQ(value->getReferenceCount(), 3U);
    }
    EXPECT_EQ(value->getReferenceCount(), 1U);

    int plain = 5;
    TOwned<CPropertyListDictionary> pointers(
            CPropertyListDictionary::create(CPropertyListDictionary::kStoragePointers));
    pointers->setValue(*key, &plain);
    // A real object put into pointer storage gains no reference, so the caller has to keep it
    // alive for as long as the entry is used.
    pointers->setValue(*sText("object"), value->asValue());
    EXPECT_EQ(pointers->getValue(*key), &plain);
    EXPECT_EQ(value->getReferenceCount(), 1U);
}

TEST(CPropertyListDictionaryTests, EqualityIgnoresOrder)
{
    TOwned<CPropertyListDictionary> first = sDictionary({{"a", sNewString("1")}, {"b", sNewString("2")}});
    TOwned<CPropertyListDictionary> second = sDictionary({{"b", sNewString("2")}, {"a", sNewString("1")}});
    // Checked in both directions because every entry of the smaller dictionary is also in the
    // larger one. Looking up only the smaller one's entries would wrongly report equality.
    TOwned<CPropertyListDictionary> extra = sDictionary({{"a", sNewString("1")}, {"b", sNewString("2")},
            {"c", sNewString("3")}});
    TOwned<CPropertyListDictionary> numbers = sDictionary({{"n", CPropertyListNumber::createSInt32(1)}});
    TOwned<CPropertyListDictionary> reals = sDictionary({{"n", CPropertyListNumber::createFloat64(1.0)}});
    EXPECT_TRUE(first->equals(*second));
    EXPECT_FALSE(first->equals(*extra));
    EXPECT_FALSE(extra->equals(*first));
    EXPECT_TRUE(numbers->equals(*reals));
}

TEST(CPropertyListDictionaryTests, IndexesPastTheEndStopTheProgram)
{
    TOwned<CPropertyListDictionary> dictionary(CPropertyListDictionary::create());
    // In an empty dictionary even index 0 is past the end.
    EXPECT_EXIT(dictionary->getKeyAtIndex(0), testing::KilledBySignal(SIGABRT), "");
    EXPECT_EXIT(dictionary->getValueAtIndex(0), testing::KilledBySignal(SIGABRT), "");
}

// Small dictionaries are searched entry by entry, larger ones through an index made when they grow past a few
// dozen keys: across that size and back, sets, replacements, removals and lookups agree with a plain model.
TEST(CPropertyListDictionaryTests, LookupsAgreeAtEverySize)
{
    TOwned<CPropertyListDictionary> dictionary(CPropertyListDictionary::create());
    // A vector in insertion order, so entry i must match the dictionary's entry i as well as be
    // found by key.
    std::vector<std::pair<std::string, int64_t>> model;
    // An ASSERT that fails here returns from this lambda only, and the test carries on with its
    // next step. The count is compared first so that the loop stays within both containers.
    auto check = [&](const char* step) {
        ASSERT_EQ(dictionary->getCount(), (uint32_t) model.size()) << step;
        for (uint32_t i = 0; i < model.size(); i++) {
            ASSERT_EQ(sUnits(dictionary->getKeyAtIndex(i)), sUnits(*sText(model[i].first.c_str()))) << step;
            const CPropertyListObject* found = dictionary->getObject(*sText(model[i].first.c_str()));
            ASSERT_NE(found, nullptr) << step << " " << model[i].first;
            EXPECT_EQ(found->getAs<CPropertyListNumber>()->getSInt64(), model[i].second) << step;
        }
        EXPECT_FALSE(dictionary->containsKey(*sText("absent"))) << step;
    };
    // Applies one change to both sides. An existing key gets its new value in place and a new key
    // goes to the end, which is the order the dictionary has to follow.
    auto set = [&](const std::string& key, int64_t value) {
        TOwned<const CPropertyListNumber> number(CPropertyListNumber::createSInt64(value));
        dictionary->setObject(*sText(key.c_str()), *number);
        auto found = std::find_if(model.begin(), model.end(), [&](const auto& entry) { return entry.first == key; });
        if (found != model.end())
            found->second = value;
        else
            model.emplace_back(key, value);
    };
    // Erasing keeps the remaining entries in order, just as removal does in the dictionary.
    auto remove = [&](const std::string& key) {
        dictionary->removeValue(*sText(key.c_str()));
        model.erase(std::remove_if(model.begin(), model.end(), [&](const auto& entry) { return entry.first == key; }),
                model.end());
    };

    for (int i = 0; i < 80; i++) {
        set("key " + std::to_string(i), i);
        check("growing");
    }
    // Replaces the values of 27 keys while the dictionary is at its largest. "key 3", for example,
    // now holds -3.
    for (int i = 0; i < 80; i += 3)
        set("key " + std::to_string(i), -i);
    check("replaced");
    // Taking out every even key, one at a time, leaves 40 entries and shifts the later positions
    // at each step, with a full check after each removal.
    for (int i = 0; i < 80; i += 2) {
        remove("key " + std::to_string(i));
        check("shrinking");
    }
    set("key 0", 100);
    // "key 0" went first in the loop above, so it now comes last, at index 40 behind the 40 odd
    // keys.
    check("added again");
    // "key 5" is still stored at this point, at index 2. Once everything is cleared it must return
    // at index 0, which would fail if any old position were remembered.
    dictionary->removeAllValues();
    model.clear();
    set("key 5", 5);
    check("after removing all");
}
