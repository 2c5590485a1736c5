// Lists of recently used files, one per category (a four-character ID and a display name), newest first and at
// most a shared maximum long, kept in the preference "recentItems". Every change is saved at once and announced
// to the registered handlers with 'RIGU' (parameter 'RICa': the category ID, or '****' for all). Files that no
// longer exist are dropped before every query. Main thread only.

#pragma once

#include "CFileX.h"

class CDictionary;
struct CRecentItemsCategoryInternals;

// A recently used file.
class CRecentItemsItem : public CFileX {
public:
    // A copy of the placeholder file.
    CRecentItemsItem();
    explicit CRecentItemsItem(const CFileX& file);
    // From the stored form: "bookmarkData", else a legacy "alias"; data that does not resolve gives a file that
    // does not exist.
    explicit CRecentItemsItem(const CDictionary& dictionary);

    CDictionary getAsDictionary() const;
    const CFileX& getFile() const { return *this; }
};

class CRecentItemsCategory {
public:
    CRecentItemsCategory(OSType id, const CString& name);
    // Items whose files do not exist are not kept.
    explicit CRecentItemsCategory(const CDictionary& dictionary);
    ~CRecentItemsCategory();
    CRecentItemsCategory(const CRecentItemsCategory&) = delete;
    CRecentItemsCategory& operator=(const CRecentItemsCategory&) = delete;

    OSType getID() const;
    const CString& getName() const;
    void setName(const CString& name);

    // Moves the item equal to the file to the front, or puts a copy of the file there.
    void addItem(const CFileX& file);
    // These first drop the items whose files no longer exist; a stale index gives the empty name or a copy of
    // the placeholder file.
    UInt32 getItemCount();
    CString getItemNameAtIndex(UInt32 index);
    CFileX getItemFileAtIndex(UInt32 index);
    // Removes items from the end.
    void trimToCount(UInt32 count);
    void removeAllItems();

    CDictionary getAsDictionary() const;

private:
    CRecentItemsCategoryInternals* mInternals;
};

class CRecentItemsRegistry {
public:
    static constexpr OSType kChangedEventKind = 'RIGU';
    static constexpr OSType kCategoryParameter = 'RICa';
    static constexpr OSType kAllCategories = '****';

    // Renames the category with that ID, or appends a new empty one.
    static void registerCategory(OSType id, const CString& name);
    static void setMaxItemsCount(UInt32 count);
    // Nothing for an ID without a category.
    static void addItem(OSType categoryID, const CFileX& file);
    static void clearCategory(OSType categoryID);
    static void clearAll();

    static UInt32 getCategoryCount();
    // An index at or past the count is a programming error.
    static OSType getCategoryIDAtIndex(UInt32 index);
    static const CString& getCategoryNameAtIndex(UInt32 index);

    // 0, the empty name and a copy of the placeholder file for an ID without a category.
    static UInt32 getItemCount(OSType categoryID);
    static CString getItemNameAtIndex(OSType categoryID, UInt32 index);
    static CFileX getItemFileAtIndex(OSType categoryID, UInt32 index);
};
