/*
 * Checks CRecentItemsRegistry: categories are registered, files are added to them, and the
 * resulting lists are compared both through the index calls and in the saved preference.
 * CRecordingHandler notes the category carried by each change event. Real files in the temporary
 * folder are needed because entries whose file is missing are dropped. A test that supplies stored
 * items has to set the preference before its first registry call.
 */
#include "CArray.h"
#include "CData.h"
#include "CDictionary.h"
#include "CEvent.h"
#include "CEventHandler.h"
#include "CFolderX.h"
#include "CPreferences.h"
#include "CRecentItemsRegistry.h"
#include "CString.h"
#include "CURLCFImplementation.h"
#include "TestDeadline.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

// The registry loads once per process, so every case runs in a child process of its own.

namespace {

const SPref kRecentItemsPref("recentItems");
constexpr OSType kDocs = 'Docs';

class CRecordingHandler : public CEventHandler {
public:
    // The two four-character codes form one 64-bit event identifier, 'Cust' in the upper half and
    // 'RIGU' in the lower.
    CRecordingHandler() { CEvent::registerHandler(((UInt64) 'Cust' << 32) | 'RIGU', this); }
    // The handler must leave the event system before it is destroyed, or a later event would be
    // sent to a dead object.
    ~CRecordingHandler() override { CEvent::unregisterHandlerFromAllEvents(this); }

    SError handleEvent(const CEvent& event) override
    {
        // Stays 0 if the event lacks the parameter, which then fails the comparison with the
        // expected categories.
        UInt32 category = 0;
        event.getParameter('RICa', 'magn', sizeof(category), &category);
        mCategories.push_back(category);
        return kNoError;
    }

    std::vector<UInt32> mCategories;
};

std::string sUTF8(const CString& string)
{
    return std::string(string.getCString());
}

std::string sPath(const CFileX& file)
{
    return sUTF8(file.getURL().getFilesystemPath());
}

CFileX sMakeFile(const std::string& name)
{
    CFileX file(*CFolderX::getTemporaryFolder(), CString(name.c_str()), 0);
    // Creates the file on disk, with its own name as content, and closes it at the end of the
    // statement. A CFileX alone would only name a path.
    std::ofstream(sPath(file)) << name;

    return file;
}

// Lists the names in the registry's own order, newest first, so one comparison checks content and
// order together.
std::vector<std::string> sGetNames(OSType category)
{
    std::vector<std::string> names;
    for (UInt32 i = 0; i < CRecentItemsRegistry::getItemCount(category); i++)
        names.push_back(sUTF8(CRecentItemsRegistry::getItemNameAtIndex(category, i)));

    return names;
}

// Reads what was saved rather than what the registry holds in memory, so the tests can check both.
CDictionary sGetStored()
{
    return CPreferences::getDictionary(kRecentItemsPref, CString::mEmpty);
}

} // namespace

// Registering alone saves the default maximum of 10 and a category with just "ID" and "name".
// Registering a known ID again renames it in place: the Docs category gets the name "Documents"
// but stays at index 0, and the count remains 2.
TEST(CRecentItemsRegistryTests, RegisteringStoresTheCategory)
{
    EXPECT_FINISHES_WITHIN(30, {
        CRecentItemsRegistry::registerCategory(kDocs, CString::mEmpty);
        CDictionary stored = sGetStored();
        EXPECT_EQ(stored.getKeyCount(), 2u);
        EXPECT_EQ(stored.getUInt32(CString("maxItemsCount"), 0), 10u);
        TArray<CDictionary> categories = stored.getArrayOfDictionaries(CString("items"), TArray<CDictionary>());
        ASSERT_EQ(categories.getCount(), 1u);
        EXPECT_EQ(categories[0].getKeyCount(), 2u);
        EXPECT_EQ(categories[0].getUInt32(CString("ID"), 0), kDocs);
        EXPECT_EQ(sUTF8(categories[0].getString(CString("name"), CString("x"))), "");

        CRecentItemsRegistry::registerCategory('Othr', CString("Other"));
        CRecentItemsRegistry::registerCategory(kDocs, CString("Documents"));
        EXPECT_EQ(CRecentItemsRegistry::getCategoryCount(), 2u);
        EXPECT_EQ(CRecentItemsRegistry::getCategoryIDAtIndex(0), kDocs);
        EXPECT_EQ(sUTF8(CRecentItemsRegistry::getCategoryNameAtIndex(0)), "Documents");
        CRecentItemsRegistry::registerCategory('Othr', CString("Renamed"));
        EXPECT_EQ(CRecentItemsRegistry::getCategoryCount(), 2u);
        EXPECT_EQ(sUTF8(CRecentItemsRegistry::getCategoryNameAtIndex(1)), "Renamed");
    });
}

// Eleven files go in with a maximum of 10, so Session 0 falls out and the list runs from 10 down
// to 1, with one event for each addition. Adding Session 8 again takes it from index 2 to the
// front, giving 8, 10, 9, 7 and so on. A maximum of 3 then leaves 8, 10, 9, and a maximum of 0
// empties the list.
TEST(CRecentItemsRegistryTests, KeepsTheNewestFirstUpToTheMaximum)
{
    EXPECT_FINISHES_WITHIN(30, {
        CRecordingHandler handler;
        CRecentItemsRegistry::registerCategory(kDocs, CString::mEmpty);
        std::vector<CFileX> files;
        for (int i = 0; i < 11; i++)
            files.push_back(sMakeFile("Session " + std::to_string(i) + ".sncf"));
        for (const CFileX& file : files)
            CRecentItemsRegistry::addItem(kDocs, file);

        std::vector<std::string> expected;
        for (int i = 10; i >= 1; i--)
            expected.push_back("Session " + std::to_string(i) + ".sncf");
        EXPECT_EQ(sGetNames(kDocs), expected);
        EXPECT_EQ(handler.mCategories, std::vector<UInt32>(11, kDocs));

        // The third moves to the front; the count stays.
        CRecentItemsRegistry::addItem(kDocs, files[8]);
        expected.erase(expected.begin() + 2);
        expected.insert(expected.begin(), "Session 8.sncf");
        EXPECT_EQ(sGetNames(kDocs), expected);
        EXPECT_TRUE(CRecentItemsRegistry::getItemFileAtIndex(kDocs, 0) == files[8]);

        CRecentItemsRegistry::setMaxItemsCount(3);
        EXPECT_EQ(sGetNames(kDocs), std::vector<std::string>(expected.begin(), expected.begin() + 3));
        EXPECT_EQ(sGetStored().getUInt32(CString("maxItemsCount"), 0), 3u);
        CRecentItemsRegistry::setMaxItemsCount(0);
        EXPECT_EQ(CRecentItemsRegistry::getItemCount(kDocs), 0u);
    });
}

// Adding to or clearing an unregistered category sends no event and doesn't even create the
// preference. Reading from one gives a count of 0, an empty name and a file that doesn't exist,
// where a bad category index would abort.
TEST(CRecentItemsRegistryTests, UnknownCategoriesChangeNothing)
{
    EXPECT_FINISHES_WITHIN(30, {
        CRecordingHandler handler;
        CRecentItemsRegistry::addItem('None', sMakeFile("Lost.sncf"));
        CRecentItemsRegistry::clearCategory('None');
        EXPECT_TRUE(handler.mCategories.empty());
        EXPECT_FALSE(CPreferences::contains(kRecentItemsPref, CString::mEmpty));
        EXPECT_EQ(CRecentItemsRegistry::getItemCount('None'), 0u);
        EXPECT_EQ(sUTF8(CRecentItemsRegistry::getItemNameAtIndex('None', 0)), "");
        EXPECT_FALSE(CRecentItemsRegistry::getItemFileAtIndex('None', 0).doesExist());
    });
}

// The handler is created after the files are added, so it sees only the clearing. clearCategory
// announces its own ID, while clearAll sends a single event with '****' in place of an ID.
// Clearing removes items, not categories: both are still stored afterwards.
TEST(CRecentItemsRegistryTests, ClearingAnnouncesTheCategoryOrAll)
{
    EXPECT_FINISHES_WITHIN(30, {
        CRecentItemsRegistry::registerCategory(kDocs, CString::mEmpty);
        CRecentItemsRegistry::registerCategory('Edit', CString::mEmpty);
        CRecentItemsRegistry::addItem(kDocs, sMakeFile("A.sncf"));
        CRecentItemsRegistry::addItem('Edit', sMakeFile("B.snef"));
        CRecordingHandler handler;
        CRecentItemsRegistry::clearCategory('Edit');
        EXPECT_EQ(CRecentItemsRegistry::getItemCount('Edit'), 0u);
        EXPECT_EQ(CRecentItemsRegistry::getItemCount(kDocs), 1u);
        CRecentItemsRegistry::clearAll();
        EXPECT_EQ(CRecentItemsRegistry::getItemCount(kDocs), 0u);
        EXPECT_EQ(handler.mCategories, (std::vector<UInt32>{'Edit', '****'}));
        // A category without items stores no "items".
        TArray<CDictionary> categories =
                sGetStored().getArrayOfDictionaries(CString("items"), TArray<CDictionary>());
        ASSERT_EQ(categories.getCount(), 2u);
        EXPECT_FALSE(categories[0].contains(CString("items")));
    });
}

// Builds the stored preference by hand, before the registry first reads it. Of its four items,
// Gone has lost its file and one has only an "alias", so Kept and Later load. Deleting Later
// afterwards removes it from the list too, which shows that files are checked again after loading.
// Adding Kept once more saves a single entry, because a known file is moved and not repeated.
TEST(CRecentItemsRegistryTests, MissingFilesAreDropped)
{
    EXPECT_FINISHES_WITHIN(30, {
        CFileX kept = sMakeFile("Kept.sncf");
        CFileX gone = sMakeFile("Gone.sncf");
        CFileX later = sMakeFile("Later.sncf");
        TNArray<CDictionary> items;
        for (const CFileX* file : {&kept, &gone, &later}) {
            CDictionary item;
            // Taken while all three files exist; Gone is deleted only once the preference is set.
            item.set(CString("bookmarkData"), file->getURL().getFilesystemBookmarkData());
            items.add(item);
        }
        CDictionary aliasOnly;
        aliasOnly.set(CString("alias"), CData("old alias", 9));
        items.add(aliasOnly);
        CDictionary category;
        category.set(CString("ID"), kDocs);
        category.set(CString("items"), items);
        CDictionary stored;
        stored.set(CString("maxItemsCount"), (UInt32) 10);
        stored.set(CString("items"), TArray<CDictionary>(TNArray<CDictionary>(category)));
        CPreferences::set(kRecentItemsPref, stored);
        CFileX(gone).remove();

        // The deleted file and the alias record this platform cannot resolve are not loaded.
        EXPECT_EQ(sGetNames(kDocs), (std::vector<std::string>{"Kept.sncf", "Later.sncf"}));
        CFileX(later).remove();
        EXPECT_EQ(sGetNames(kDocs), (std::vector<std::string>{"Kept.sncf"}));
        EXPECT_FALSE(CRecentItemsRegistry::getItemFileAtIndex(kDocs, 1).doesExist());

        CRecentItemsRegistry::addItem(kDocs, kept);
        TArray<CDictionary> savedItems = sGetStored().getArrayOfDictionaries(CString("items"),
                TArray<CDictionary>())[0].getArrayOfDictionaries(CString("items"), TArray<CDictionary>());
        ASSERT_EQ(savedItems.getCount(), 1u);
        EXPECT_TRUE(savedItems[0].contains(CString("bookmarkData")));
        EXPECT_FALSE(savedItems[0].contains(CString("alias")));
    });
}

// No category is registered here, so both indexes are out of range. Each EXPECT_EXIT runs its
// statement in a child process, so the first abort doesn't keep the second from being tested.
TEST(CRecentItemsRegistryDeathTests, CategoryIndexesOutOfRangeAreProgrammingErrors)
{
    EXPECT_EXIT(CRecentItemsRegistry::getCategoryIDAtIndex(0), testing::KilledBySignal(SIGABRT), "");
    EXPECT_EXIT(CRecentItemsRegistry::getCategoryNameAtIndex(3), testing::KilledBySignal(SIGABRT), "");
}
