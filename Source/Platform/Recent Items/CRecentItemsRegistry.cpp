/*
 * Keeps categories of recent files in one static structure and mirrors it in a single preference
 * dictionary. The first call of sGetRecentItems() loads it, and the helpers and registry functions
 * reach the data through that call. Adding or clearing finds the category, changes its items,
 * saves the whole structure and then announces the category's ID. Queries drop items whose files
 * are gone from memory only; the preference follows at the next save.
 */
#include "CRecentItemsRegistry.h"

#include "Assertions.h"
#include "CArray.h"
#include "CData.h"
#include "CDictionary.h"
#include "CEvent.h"
#include "CPreferences.h"
#include "CString.h"
#include "CURLCFImplementation.h"

namespace {

const SPref kRecentItemsPref("recentItems");
const CString kMaxItemsCountKey("maxItemsCount");
// Used at two levels: for the list of categories in the outer dictionary and for the list of files
// inside each category.
const CString kItemsKey("items");
const CString kIDKey("ID");
const CString kNameKey("name");
const CString kBookmarkDataKey("bookmarkData");
const CString kAliasKey("alias");

// Holds until setMaxItemsCount() has stored another number.
constexpr UInt32 kDefaultMaxItemsCount = 10;

// The presence of the key decides, not the outcome: an entry with bookmark data that fails to
// resolve is not tried as an alias.
CURLCFImplementation sResolve(const CDictionary& dictionary)
{
    if (dictionary.contains(kBookmarkDataKey))
        return CURLCFImplementation::getFilesystemURLFromBookmarkData(
                dictionary.getData(kBookmarkDataKey, CData::mEmpty), false);

    return CURLCFImplementation::getFilesystemURLFromAliasData(dictionary.getData(kAliasKey, CData::mEmpty), false);
}

} // namespace

// MARK: CRecentItemsItem

CRecentItemsItem::CRecentItemsItem() : CFileX(gUntitledFile)
{
}

CRecentItemsItem::CRecentItemsItem(const CFileX& file) : CFileX(file)
{
}

// The base class needs its URL before the body runs, so the dictionary is resolved in a free
// function within the initializer.
CRecentItemsItem::CRecentItemsItem(const CDictionary& dictionary) : CFileX(sResolve(dictionary), 0)
{
}

// Only the bookmark form is written, so an entry that was read from an alias changes its form at
// the next save.
CDictionary CRecentItemsItem::getAsDictionary() const
{
    CDictionary dictionary;
    dictionary.set(kBookmarkDataKey, getURL().getFilesystemBookmarkData());

    return dictionary;
}

// MARK: CRecentItemsCategory

struct CRecentItemsCategoryInternals {
    CRecentItemsCategoryInternals(OSType id, const CString& name) : mName(name), mID(id), mItems(true) {}

    // The items whose files are gone, examined from the last to the first.
    void dropMissingItems()
    {
        // Going backwards, a removal shifts only items already examined. The counter is one above
        // the index, which lets an unsigned value stop at 0 without wrapping: with 3 items it runs
        // 3, 2, 1 and examines 2, 1, 0.
        for (UInt32 i = mItems.getCount(); i > 0; i--)
            if (!mItems[i - 1]->doesExist())
                mItems.removeAtIndex(i - 1);
    }

    CString mName;
    OSType mID;
    TPtrArray<CRecentItemsItem*> mItems;
};

CRecentItemsCategory::CRecentItemsCategory(OSType id, const CString& name) :
        mInternals(new CRecentItemsCategoryInternals(id, name))
{
}

// A missing ID reads as 0 and a missing name as the empty string.
CRecentItemsCategory::CRecentItemsCategory(const CDictionary& dictionary) :
        mInternals(new CRecentItemsCategoryInternals(dictionary.getUInt32(kIDKey, 0),
                dictionary.getString(kNameKey, CString::mEmpty)))
{
    // Items are appended in stored order, which keeps the newest first.
    TArray<CDictionary> items = dictionary.getArrayOfDictionaries(kItemsKey, TArray<CDictionary>());
    for (const CDictionary& itemDictionary : items) {
        CRecentItemsItem* item = new CRecentItemsItem(itemDictionary);
        if (item->doesExist())
            mInternals->mItems.add(item);
        else
            delete item;
    }
}

CRecentItemsCategory::~CRecentItemsCategory()
{
    delete mInternals;
}

OSType CRecentItemsCategory::getID() const
{
    return mInternals->mID;
}

const CString& CRecentItemsCategory::getName() const
{
    return mInternals->mName;
}

void CRecentItemsCategory::setName(const CString& name)
{
    mInternals->mName = name;
}

// With A, B, C in the list, adding C gives C, A, B, and adding D gives D, A, B, C. The list may
// grow past the maximum here; the registry trims it right afterwards.
void CRecentItemsCategory::addItem(const CFileX& file)
{
    TPtrArray<CRecentItemsItem*>& items = mInternals->mItems;
    for (UInt32 i = 0; i < items.getCount(); i++)
        if (*items[i] == file) {
            CRecentItemsItem* item = items[i];
            // Detached and not removed, because the same object goes back in at the front. The
            // loop must end here, since the positions have changed.
            items.detachAtIndex(i);
            items.insertAtIndex(item, 0);
            return;
        }
    items.insertAtIndex(new CRecentItemsItem(file), 0);
}

// Because each query may shorten the list, an index is good only until the next one: if the file
// at index 1 disappears, the item from index 2 answers for 1.
UInt32 CRecentItemsCategory::getItemCount()
{
    mInternals->dropMissingItems();
    return mInternals->mItems.getCount();
}

CString CRecentItemsCategory::getItemNameAtIndex(UInt32 index)
{
    mInternals->dropMissingItems();
    return (index < mInternals->mItems.getCount()) ? mInternals->mItems[index]->getName() : CString();
}

CFileX CRecentItemsCategory::getItemFileAtIndex(UInt32 index)
{
    mInternals->dropMissingItems();
    return (index < mInternals->mItems.getCount()) ? mInternals->mItems[index]->getFile() : CFileX(gUntitledFile);
}

// The last items are the oldest. With 11 items and a count of 10, the one at index 10 goes; a
// count of 0 empties the list. Items with missing files still count here.
void CRecentItemsCategory::trimToCount(UInt32 count)
{
    while (mInternals->mItems.getCount() > count)
        mInternals->mItems.removeAtIndex(mInternals->mItems.getCount() - 1);
}

void CRecentItemsCategory::removeAllItems()
{
    mInternals->mItems.removeAll();
}

CDictionary CRecentItemsCategory::getAsDictionary() const
{
    CDictionary dictionary;
    dictionary.set(kIDKey, mInternals->mID);
    dictionary.set(kNameKey, mInternals->mName);
    // An empty category stores no item list; the constructor reads the missing key as an empty
    // array.
    if (mInternals->mItems.getCount() > 0) {
        TNArray<CDictionary> items;
        for (CRecentItemsItem* item : mInternals->mItems)
            items.add(item->getAsDictionary());
        dictionary.set(kItemsKey, items);
    }

    return dictionary;
}

// MARK: CRecentItemsRegistry

namespace {

struct SRecentItems {
    SRecentItems() : mCategories(true) {}

    TPtrArray<CRecentItemsCategory*> mCategories;
    UInt32 mMaxItemsCount = kDefaultMaxItemsCount;
    bool mIsLoaded = false;
};

// Loading does not trim, so a stored list longer than the maximum is shortened only by the next
// addItem() or setMaxItemsCount().
SRecentItems& sGetRecentItems()
{
    static SRecentItems sRecentItems;
    if (!sRecentItems.mIsLoaded) {
        CDictionary stored = CPreferences::getDictionary(kRecentItemsPref, CString::mEmpty);
        sRecentItems.mMaxItemsCount = stored.getUInt32(kMaxItemsCountKey, kDefaultMaxItemsCount);
        TArray<CDictionary> categories = stored.getArrayOfDictionaries(kItemsKey, TArray<CDictionary>());
        for (const CDictionary& category : categories)
            sRecentItems.mCategories.add(new CRecentItemsCategory(category));
        sRecentItems.mIsLoaded = true;
    }

    return sRecentItems;
}

// Rewrites the whole dictionary. Fetching the structure first makes sure that the stored state has
// been loaded before it is replaced.
void sSaveRecentItems()
{
    const SRecentItems& recentItems = sGetRecentItems();
    CDictionary stored;
    stored.set(kMaxItemsCountKey, recentItems.mMaxItemsCount);
    if (recentItems.mCategories.getCount() > 0) {
        TNArray<CDictionary> categories;
        for (CRecentItemsCategory* category : recentItems.mCategories)
            categories.add(category->getAsDictionary());
        stored.set(kItemsKey, categories);
    }
    CPreferences::set(kRecentItemsPref, stored);
}

// Callers save before they call this, so a handler that queries the registry meets the changed
// lists.
void sAnnounceChange(OSType categoryID)
{
    CEvent event(CRecentItemsRegistry::kChangedEventKind);
    event.setParameter(CRecentItemsRegistry::kCategoryParameter, 'magn', sizeof(categoryID), &categoryID);
    event.sendToRegisteredHandlers(nullptr);
}

// Gives null for an unknown ID, which callers must check. The category found still belongs to the
// registry.
CRecentItemsCategory* sFindCategory(OSType id)
{
    for (CRecentItemsCategory* category : sGetRecentItems().mCategories)
        if (category->getID() == id)
            return category;

    return nullptr;
}

} // namespace

// Categories loaded from the preference already exist when they are registered again, so their
// items survive and only the name is refreshed.
void CRecentItemsRegistry::registerCategory(OSType id, const CString& name)
{
    CRecentItemsCategory* category = sFindCategory(id);
    if (category != nullptr)
        category->setName(name);
    else
        sGetRecentItems().mCategories.add(new CRecentItemsCategory(id, name));
    sSaveRecentItems();
}

// A lower maximum cuts the lists at once; a higher one brings nothing back. With 0, addItem()
// keeps nothing either.
void CRecentItemsRegistry::setMaxItemsCount(UInt32 count)
{
    SRecentItems& recentItems = sGetRecentItems();
    recentItems.mMaxItemsCount = count;
    for (CRecentItemsCategory* category : recentItems.mCategories)
        category->trimToCount(count);
    sSaveRecentItems();
}

void CRecentItemsRegistry::addItem(OSType categoryID, const CFileX& file)
{
    CRecentItemsCategory* category = sFindCategory(categoryID);
    if (category == nullptr)
        return;
    category->addItem(file);
    // Trimmed after the insertion, so the oldest item makes room: a new file in a full list of 10
    // makes 11, and the last one goes. A file that was already listed leaves the count at 10.
    category->trimToCount(sGetRecentItems().mMaxItemsCount);
    sSaveRecentItems();
    sAnnounceChange(categoryID);
}

void CRecentItemsRegistry::clearCategory(OSType categoryID)
{
    CRecentItemsCategory* category = sFindCategory(categoryID);
    if (category == nullptr)
        return;
    category->removeAllItems();
    sSaveRecentItems();
    sAnnounceChange(categoryID);
}

// The categories themselves stay, with their IDs and names, and one announcement stands for all of
// them.
void CRecentItemsRegistry::clearAll()
{
    for (CRecentItemsCategory* category : sGetRecentItems().mCategories)
        category->removeAllItems();
    sSaveRecentItems();
    sAnnounceChange(kAllCategories);
}

UInt32 CRecentItemsRegistry::getCategoryCount()
{
    return sGetRecentItems().mCategories.getCount();
}

OSType CRecentItemsRegistry::getCategoryIDAtIndex(UInt32 index)
{
    AssertFailUnless(index < getCategoryCount());
    return sGetRecentItems().mCategories[index]->getID();
}

// The reference leads to the category's own string, so registering the same ID again changes the
// text behind it.
const CString& CRecentItemsRegistry::getCategoryNameAtIndex(UInt32 index)
{
    AssertFailUnless(index < getCategoryCount());
    return sGetRecentItems().mCategories[index]->getName();
}

// An unknown ID and an empty category both give 0.
UInt32 CRecentItemsRegistry::getItemCount(OSType categoryID)
{
    CRecentItemsCategory* category = sFindCategory(categoryID);
    return (category != nullptr) ? category->getItemCount() : 0;
}

CString CRecentItemsRegistry::getItemNameAtIndex(OSType categoryID, UInt32 index)
{
    CRecentItemsCategory* category = sFindCategory(categoryID);
    return (category != nullptr) ? category->getItemNameAtIndex(index) : CString();
}

CFileX CRecentItemsRegistry::getItemFileAtIndex(OSType categoryID, UInt32 index)
{
    CRecentItemsCategory* category = sFindCategory(categoryID);
    return (category != nullptr) ? category->getItemFileAtIndex(index) : CFileX(gUntitledFile);
}
