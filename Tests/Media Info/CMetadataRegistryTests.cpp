/*
 * Checks a registry that keeps item prototypes in families, links equivalent items, and answers
 * queries by family mask, flags and name order. Setup has a fixed order: families first, then
 * their items, then the equivalences between items that exist. Queries return pointers into the
 * registry, which the helpers turn into names or IDs for comparison. A second kind of registry
 * holds its own entries and passes on to a shared one; since the shared one lives as long as the
 * process, the tests add to it with care or work in a child process.
 */
#include "ChildProcess.h"
#include "FatalPathExpectations.h"

#include "CMetadataObject.h"
#include "CMetadataRegistry.h"
#include "CQFMetadataRegistry.h"
#include "CStringMetadataItem.h"
#include "TNumericMetadataItem.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <thread>
#include <vector>

namespace {

// Builds the longer name of an item: "Title" and "ID3 Tag" give "Title (ID3 Tag)". Tests read it
// back as name style 1, while style 0 is the plain name.
CString sWithFamily(const char* name, const char* family)
{
    return CString(name) + CString(" (") + CString(family) + CString(")");
}

void sRegisterString(CMetadataRegistry& registry, UInt32 familyID, UInt32 itemID, const char* name,
        const char* family, UInt32 flags = 6)
{
    // The item passed in is a temporary, so the registry has to keep a prototype of its own for
    // later getItem() calls. The default flags, 6, are 2 + 4: such items pass the query flags 1
    // and 2 and are copied by copyValues().
    registry.registerItem(familyID, CStringMetadataItem(itemID, CString(name), sWithFamily(name, family), flags));
}

// Two tag families and their equivalences, registered in the start-up order.
void sRegisterTagFamilies(CMetadataRegistry& registry)
{
    registry.registerFamily('ID3 ', CString("ID3 Tag"), 1);
    sRegisterString(registry, 'ID3 ', 'TIT2', "Title", "ID3 Tag");
    sRegisterString(registry, 'ID3 ', 'TYER', "Year", "ID3 Tag");
    sRegisterString(registry, 'ID3 ', 'TRK2', "Track 2", "ID3 Tag");
    sRegisterString(registry, 'ID3 ', 'TRKA', "track 10", "ID3 Tag");
    registry.registerFamily('FLAC', CString("FLAC Comment"), 1);
    sRegisterString(registry, 'FLAC', 'FLTi', "Title", "FLAC Comment");
    sRegisterString(registry, 'FLAC', 'FLYe', "Year", "FLAC Comment");
    // Gives both items a record of the other, without a converter.
    registry.registerEquivalentItems('TIT2', 'FLTi');
    // Gives a record to the second item only: TYER lists FLYe as a source for its value, while
    // FLYe lists nothing. The converter receives the ID to read and the provider to read it from.
    registry.registerEquivalentItemWithUInt32Converter('FLYe', 'TYER',
            [](UInt32 itemID, const CMetadataValueProvider& provider) { return provider.getUInt32(itemID); });
}

std::vector<std::string> sNames(const TPtrArray<const CMetadataItem*>& items, UInt32 style)
{
    // The order of the result is the order of the query, so sorted and unsorted answers can be
    // told apart.
    std::vector<std::string> names;
    for (const CMetadataItem* item : items)
        names.push_back(std::string(item->getName(style).getCString()));
    return names;
}

std::vector<std::string> sNames(const TPtrArray<const SMetadataFamily*>& families)
{
    std::vector<std::string> names;
    for (const SMetadataFamily* family : families)
        names.push_back(std::string(family->mName.getCString()));
    return names;
}

std::vector<UInt32> sItemIDs(const TPtrArray<const SEquivalentMetadataItemInfo*>& records)
{
    std::vector<UInt32> itemIDs;
    for (const SEquivalentMetadataItemInfo* record : records)
        itemIDs.push_back(record->mItem->getItemID());
    return itemIDs;
}

} // namespace

TEST(CMetadataRegistryTests, FamiliesRegisteredAgainAreReplaced)
{
    CMetadataRegistry registry;
    registry.registerFamily('CFMI', CString("File"), 16);
    registry.registerFamily('CFMI', CString("File"), 32);

    // The second registration changed the mask from 16 to 32. The family must no longer be found
    // by its old mask and must appear once, not twice, under the new one.
    EXPECT_EQ(registry.getFamilies(16, 0).getCount(), 0u);
    TPtrArray<const SMetadataFamily*> families = registry.getFamilies(32, 0);
    ASSERT_EQ(families.getCount(), 1u);
    EXPECT_EQ(families[0]->mFamilyID, (UInt32) 'CFMI');
    EXPECT_EQ(families[0]->mMask, 32u);
}

TEST(CMetadataRegistryTests, EquivalencesBothWaysAndOneWay)
{
    CMetadataRegistry registry;
    sRegisterTagFamilies(registry);

    EXPECT_EQ(sItemIDs(registry.getEquivalentItemInfos('FLTi')), std::vector<UInt32>{'TIT2'});
    EXPECT_EQ(sItemIDs(registry.getEquivalentItemInfos('TIT2')), std::vector<UInt32>{'FLTi'});
    EXPECT_TRUE(registry.areItemsEquivalent(*registry.getItem('TIT2'), *registry.getItem('FLTi')));
    EXPECT_TRUE(registry.areItemsEquivalent(*registry.getItem('FLTi'), *registry.getItem('TIT2')));
    EXPECT_FALSE(registry.areItemsEquivalent(*registry.getItem('TIT2'), *registry.getItem('TYER')));
    // No converter is stored for a plain two-way equivalence, in contrast to the TYER record
    // below.
    EXPECT_EQ(registry.getEquivalentItemInfos('TIT2')[0]->mDataConverterProc, nullptr);

    TPtrArray<const SEquivalentMetadataItemInfo*> records = registry.getEquivalentItemInfos('TYER');
    ASSERT_EQ(sItemIDs(records), std::vector<UInt32>{'FLYe'});
    EXPECT_NE(records[0]->mUInt32ConverterProc, nullptr);
    // An item with no records and an ID that was never registered give the same empty list, so
    // callers need no check before asking.
    EXPECT_TRUE(registry.getEquivalentItemInfos('FLYe').isEmpty());
    EXPECT_TRUE(registry.getEquivalentItemInfos('XXXX').isEmpty());
}

// The replaced prototype stays readable through the other item's record.
TEST(CMetadataRegistryTests, ItemsRegisteredAgainForgetTheirEquivalences)
{
    CMetadataRegistry registry;
    sRegisterTagFamilies(registry);
    // Registering TIT2 again empties its own list of equivalences, but the record held by FLTi
    // stays and still points to the earlier prototype. That is why "Title" and "Song Title" can
    // both be read below, from two different objects.
    sRegisterString(registry, 'ID3 ', 'TIT2', "Song Title", "ID3 Tag");

    EXPECT_EQ(registry.getItem('TIT2')->getName(0), CString("Song Title"));
    EXPECT_TRUE(registry.getEquivalentItemInfos('TIT2').isEmpty());
    // Still TIT2, TYER, TRK2 and TRKA: the new prototype takes the place of the old one in the
    // family.
    EXPECT_EQ(registry.getItemsOfFamily('ID3 ', 0, 0).getCount(), 4u);
    TPtrArray<const SEquivalentMetadataItemInfo*> records = registry.getEquivalentItemInfos('FLTi');
    ASSERT_EQ(records.getCount(), 1u);
    EXPECT_EQ(records[0]->mItem->getName(0), CString("Title"));
    EXPECT_NE(records[0]->mItem, registry.getItem('TIT2'));
}

TEST(CMetadataRegistryTests, ItemsSortedByNameIgnoringCaseAndByDigitValue)
{
    CMetadataRegistry registry;
    sRegisterTagFamilies(registry);

    // Query flag 8 asks for sorting, by the name style given last. Digits compare as numbers, so 2
    // comes before 10, where comparing character by character would put "track 10" first. With
    // style 1 the family in parentheses decides between equal titles.
    EXPECT_EQ(sNames(registry.getItems(1, 8, 1), 1), (std::vector<std::string>{"Title (FLAC Comment)",
            "Title (ID3 Tag)", "Track 2 (ID3 Tag)", "track 10 (ID3 Tag)", "Year (FLAC Comment)", "Year (ID3 Tag)"}));
    EXPECT_EQ(sNames(registry.getItemsOfFamily('ID3 ', 8, 0), 0),
            (std::vector<std::string>{"Title", "Track 2", "track 10", "Year"}));
    // A mask that matches no family and an unknown family ID both give an empty list, whereas
    // looking up a single unknown item or its family gives a null pointer.
    EXPECT_EQ(registry.getItems(2, 0, 0).getCount(), 0u);
    EXPECT_EQ(registry.getItemsOfFamily('none', 0, 0).getCount(), 0u);
    EXPECT_EQ(sNames(registry.getFamilies(1, 8)), (std::vector<std::string>{"FLAC Comment", "ID3 Tag"}));
    EXPECT_EQ(registry.getFamilyOfItem('FLYe')->mFamilyID, (UInt32) 'FLAC');
    EXPECT_EQ(registry.getFamilyOfItem('XXXX'), nullptr);
    EXPECT_EQ(registry.getItem('XXXX'), nullptr);
    // Item IDs are case-sensitive.
    EXPECT_EQ(registry.getItem('flti'), nullptr);
}

TEST(CMetadataRegistryTests, QueryFlagsFilterItems)
{
    CMetadataRegistry registry;
    registry.registerFamily('TEST', CString("Test"), 1);
    // The names of the IDs hint at the flags: 'diEd' has 2 and 4 together, so it tells a query
    // that needs both from one that needs either.
    const struct {
        UInt32 mItemID;
        UInt32 mFlags;
    } items[] = {{'none', 0}, {'disp', 2}, {'edit', 4}, {'cust', 8}, {'diEd', 6}};
    for (const auto& item : items)
        sRegisterString(registry, 'TEST', item.mItemID, "Item", "Test", item.mFlags);

    struct SCase {
        UInt32 mQueryFlags;
        std::vector<UInt32> mItemIDs;
    };
    // Query flag 1 asks for item flag 2, query flag 2 for item flag 4, and query flag 4 accepts
    // item flag 2 or 8. Combined flags must all be met: 3 leaves only 'diEd'. With 0 nothing is
    // filtered, and the items come in the order of registration.
    for (const SCase& testCase : std::vector<SCase>{{0, {'none', 'disp', 'edit', 'cust', 'diEd'}},
                 {1, {'disp', 'diEd'}}, {2, {'edit', 'diEd'}}, {4, {'disp', 'cust', 'diEd'}}, {3, {'diEd'}}}) {
        SCOPED_TRACE(testCase.mQueryFlags);
        std::vector<UInt32> itemIDs;
        for (const CMetadataItem* item : registry.getItems(1, testCase.mQueryFlags, 0))
            itemIDs.push_back(item->getItemID());
        EXPECT_EQ(itemIDs, testCase.mItemIDs);
    }
}

TEST(CMetadataRegistryTests, CopyValuesSkipsReadOnlyAndAbsentItems)
{
    CMetadataRegistry registry;
    registry.registerFamily('TEST', CString("Test"), 1);
    registry.registerFamily('INFO', CString("Information"), 2);
    sRegisterString(registry, 'TEST', 'TIT2', "Title", "Test");
    // Flags 3 are 1 + 2, without the 4 that the other items have, so the value is left out
    // although the source holds it.
    sRegisterString(registry, 'TEST', 'TLEN', "Length", "Test", 3);
    sRegisterString(registry, 'TEST', 'TYER', "Year", "Test");
    registry.registerItem('TEST', TIntegerMetadataItem<UInt32>('TRCK', CString("Track"), CString("Track"), 6));
    sRegisterString(registry, 'INFO', 'INFO', "Other", "Information");
    CMetadataObject source;
    source.setString('TIT2', CString("Song"));
    source.setString('TLEN', CString("3:00"));
    source.setUInt32('TRCK', 4);
    source.setString('INFO', CString("other family"));

    CMetadataObject destination;
    // The mask 1 selects the family TEST only. INFO has the mask 2, so its value stays behind even
    // though its item could be copied.
    registry.copyValues(1, source, destination);
    EXPECT_EQ(destination.getString('TIT2'), CString("Song"));
    EXPECT_EQ(destination.getUInt32('TRCK'), 4u);
    EXPECT_FALSE(destination.hasValue('TLEN'));
    // The item may be copied but the source has no value for it. It must stay absent in the
    // destination, not arrive as an empty text.
    EXPECT_FALSE(destination.hasValue('TYER'));
    EXPECT_FALSE(destination.hasValue('INFO'));
}

TEST(CMetadataRegistryTests, CommonValueOfProviders)
{
    CMetadataRegistry registry;
    CStringMetadataItem item('TIT2', CString("Title"), CString("Title"), 6);
    TIntegerMetadataItem<UInt32> numberItem('TRCK', CString("Track"), CString("Track"), 6);
    CMetadataObject upper;
    CMetadataObject lower;
    CMetadataObject again;
    CMetadataObject empty;
    upper.setString('TIT2', CString("A"));
    lower.setString('TIT2', CString("a"));
    again.setString('TIT2', CString("A"));
    TPtrArray<const CMetadataValueProvider*> differing;
    // The arrays hold pointers, so the objects must outlive them. "A" and "a" count as different
    // values, which makes this pair the differing one.
    differing.add(&upper).add(&lower);
    TPtrArray<const CMetadataValueProvider*> agreeing;
    agreeing.add(&upper).add(&again);
    TPtrArray<const CMetadataValueProvider*> absent;
    // Neither provider has a TRCK value: one is empty and the other holds only TIT2.
    absent.add(&empty).add(&lower);

    EXPECT_EQ(registry.getCommonValueAsString(item, differing, false), CString("<MULTIPLE VALUES PLACEHOLDER>"));
    // With true as the last argument the first provider's value is used instead of the
    // placeholder.
    EXPECT_EQ(registry.getCommonValueAsString(item, differing, true), CString("A"));
    EXPECT_EQ(registry.getCommonValueAsString(item, agreeing, false), CString("A"));
    // Without any provider there is no common value, and the result is an empty text instead of
    // the placeholder.
    EXPECT_TRUE(registry.getCommonValueAsString(item, TPtrArray<const CMetadataValueProvider*>(), false).isEmpty());
    // The editing form is asked for with firstValueWhenDifferent.
    EXPECT_EQ(registry.getCommonValueAsString(numberItem, absent, true), CString("0"));
    EXPECT_TRUE(registry.getCommonValueAsString(numberItem, absent, false).isEmpty());
}

// The database's registry holds its own family and falls back to the shared one.
TEST(CMetadataRegistryTests, SecondRegistryFallsBackToTheShared)
{
    // The shared registry also holds the families the program registers at start-up: the test adds families of
    // its own, with IDs no real family uses, and counts relative to what is there.
    CQFMetadataRegistry& shared = *CQFMetadataRegistry::sGetShared();
    EXPECT_EQ(CQFMetadataRegistry::sGetShared(), &shared);
    shared.registerFamily('tsT1', CString("Test Tag"), 1);
    sRegisterString(shared, 'tsT1', 'tsTi', "Title", "Test Tag");
    sRegisterString(shared, 'tsT1', 'tsYe', "Year", "Test Tag");
    shared.registerFamily('tsT2', CString("Test Comment"), 1);
    sRegisterString(shared, 'tsT2', 'tsFT', "Title", "Test Comment");
    shared.registerEquivalentItems('tsTi', 'tsFT');
    shared.registerFamily('tsI1', CString("Test iTunes"), 128);
    shared.registerFamily('tsS1', CString("Test Soundminer"), 128);
    shared.registerFamily('tsd1', CString("test database"), 128);
    // Taken after the shared families are complete and before the second registry is used, so the
    // later counts show just what the second registry adds. The mask 129 is 128 + 1 and covers the
    // test tags as well as the database families.
    size_t sharedItemCount = shared.getItems(129, 8, 0).getCount();
    std::vector<std::string> sharedFamilies = sNames(shared.getFamilies(128, 8));

    CQFMetadataRegistry database;
    database.registerFamily('DBse', CString("Test Database"), 128);
    sRegisterString(database, 'DBse', 'DBu1', "User 1", "Database");
    sRegisterString(database, 'DBse', 'DBtl', "Title", "Database");
    // Only the database's own item can receive a record.
    database.registerEquivalentItemWithStringConverter('tsTi', 'DBtl',
            [](CString& result, UInt32 itemID, const CMetadataValueProvider& provider) {
                result = provider.getString(itemID);
            });

    // The same pointer, not an equal copy: the second registry hands out the shared prototype
    // itself.
    EXPECT_EQ(database.getItem('tsTi'), shared.getItem('tsTi'));
    EXPECT_EQ(database.getFamilyOfItem('tsTi')->mFamilyID, (UInt32) 'tsT1');
    EXPECT_EQ(database.getFamilyOfItem('DBu1')->mFamilyID, (UInt32) 'DBse');
    // The fallback works in one direction only; the shared registry knows nothing of the items in
    // the registry that builds on it.
    EXPECT_EQ(shared.getItem('DBu1'), nullptr);
    // The joined list is sorted case-sensitively: names that differ only in case keep one order.
    std::vector<std::string> families = sNames(database.getFamilies(128, 8));
    EXPECT_EQ(families.size(), sharedFamilies.size() + 1);
    auto lower = std::find(families.begin(), families.end(), "test database");
    auto upper = std::find(families.begin(), families.end(), "Test Database");
    // Stops the test if the name was not found, because lower + 1 would not be valid at the end of
    // the list.
    ASSERT_NE(lower, families.end());
    EXPECT_EQ(upper, lower + 1);
    EXPECT_EQ(std::find(sharedFamilies.begin(), sharedFamilies.end(), "Test Database"), sharedFamilies.end());
    std::vector<std::string> items = sNames(database.getItems(129, 8, 0), 0);
    // The two more are DBu1 and DBtl, the items registered in the second registry so far.
    EXPECT_EQ(items.size(), sharedItemCount + 2);
    EXPECT_NE(std::find(items.begin(), items.end(), "User 1"), items.end());
    EXPECT_EQ(database.getItemsOfFamily('tsT1', 0, 0).getCount(), 2u);
    // The record on DBtl is one-way, so tsTi still lists only its shared equivalent tsFT.
    EXPECT_EQ(sItemIDs(database.getEquivalentItemInfos('tsTi')), (std::vector<UInt32>{'tsFT'}));
    EXPECT_EQ(sItemIDs(database.getEquivalentItemInfos('DBtl')), (std::vector<UInt32>{'tsTi'}));
    EXPECT_TRUE(database.areItemsEquivalent(*database.getItem('tsFT'), *database.getItem('tsTi')));
    // Asks the shared registry about a link that only the second registry holds, so the answer is
    // false although both items exist.
    EXPECT_FALSE(shared.areItemsEquivalent(*database.getItem('DBtl'), *database.getItem('tsTi')));

    // An item of both registries is copied once.
    sRegisterString(database, 'DBse', 'tsYe', "Year", "Database");
    CMetadataObject source;
    source.setString('DBu1', CString("user"));
    source.setString('tsTi', CString("Song"));
    source.setString('tsYe', CString("1999"));
    CMetadataObject destination;
    // The mask selects families of both registries, so the values come from items found in either
    // one.
    database.copyValues(129, source, destination);
    EXPECT_EQ(destination.getString('DBu1'), CString("user"));
    EXPECT_EQ(destination.getString('tsTi'), CString("Song"));
    EXPECT_EQ(destination.getString('tsYe'), CString("1999"));
}

TEST(CMetadataRegistryTests, RegistrationOutOfOrderStops)
{
    // Each block builds a registry of its own, so no case depends on another. In the first two the
    // ID 'none' was never registered as an item, so there is nothing to link TIT2 with, whichever
    // way the record would go.
    EXPECT_FATAL_IN({
        CMetadataRegistry registry;
        sRegisterTagFamilies(registry);
        registry.registerEquivalentItems('TIT2', 'none');
    }, "addEquivalent");
    EXPECT_FATAL_IN({
        CMetadataRegistry registry;
        sRegisterTagFamilies(registry);
        registry.registerEquivalentItemWithStringConverter('TIT2', 'none', nullptr);
    }, "addEquivalent");
    // The item names a family that was never registered. This block and the next reach it by
    // different queries, one by item and one by mask, and both are expected to stop in the family
    // lookup.
    EXPECT_FATAL_IN({
        CMetadataRegistry registry;
        sRegisterString(registry, 'none', 'TIT2', "Title", "None");
        registry.getFamilyOfItem('TIT2');
    }, "getFamily");
    EXPECT_FATAL_IN({
        CMetadataRegistry registry;
        sRegisterString(registry, 'none', 'TIT2', "Title", "None");
        registry.getItems(1, 0, 0);
    }, "getFamily");
}

// After start-up the registry is only read: every query from several threads gives the single-thread answers.
// In a child: the test families replace the shared registry's real items, which later tests of this process use.
TEST(CMetadataRegistryTests, QueriesFromSeveralThreads)
{
    SChildResult child = sRunInChild([] {
        CQFMetadataRegistry& shared = *CQFMetadataRegistry::sGetShared();
        // The shared registry is filled, and then the second one, before any thread starts;
        // registering while other threads query is not part of what is tested.
        sRegisterTagFamilies(shared);
        CQFMetadataRegistry database;
        database.registerFamily('DBse', CString("Database"), 128);
        sRegisterString(database, 'DBse', 'DBu1', "User 1", "Database");
        // Runs the different queries once and flattens the answers into one list of texts, so that
        // a single comparison covers names, order, counts and equivalence.
        auto answers = [&database] {
            std::vector<std::string> answer = sNames(database.getItems(129, 8, 1), 1);
            for (const std::string& name : sNames(database.getFamilies(129, 8)))
                answer.push_back(name);
            answer.push_back(std::string(database.getItem('FLTi')->getName(1).getCString()));
            answer.push_back(std::string(database.getFamilyOfItem('DBu1')->mName.getCString()));
            answer.push_back(std::to_string(database.getEquivalentItemInfos('TIT2').getCount()));
            answer.push_back(std::to_string(database.areItemsEquivalent(*database.getItem('TYER'),
                    *database.getItem('FLYe'))));
            answer.push_back(std::to_string(database.getItemsOfFamily('ID3 ', 1, 0).getCount()));
            return answer;
        };
        // Computed before the threads exist, as the reference for their results.
        std::vector<std::string> expected = answers();

        std::vector<std::vector<std::string>> results(4);
        std::vector<std::thread> threads;
        // Each thread writes to its own element, and the vector is not resized while they run, so
        // the results need no lock. They are read only after the joins.
        for (auto& result : results) {
            threads.emplace_back([&result, &answers] {
                for (int i = 0; i < 50; i++)
                    result = answers();
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        bool same = std::all_of(results.begin(), results.end(),
                                [&expected](const std::vector<std::string>& result) { return result == expected; });
        // An expectation that fails in the child would be recorded there and not in the parent, so
        // the outcome travels back as text.
        printf("%s", same ? "same" : "different");
        // Output to a pipe is buffered, so it is flushed here and does not depend on how the child
        // ends.
        fflush(stdout);
    });
    // The exit code has a meaning only when the child ended normally, so WIFEXITED is tested
    // first. The child's error output is added to the message of a failure.
    EXPECT_TRUE(WIFEXITED(child.mStatus) && (WEXITSTATUS(child.mStatus) == 0)) << child.mErrorOutput;
    EXPECT_EQ(child.mOutput, "same");
}
