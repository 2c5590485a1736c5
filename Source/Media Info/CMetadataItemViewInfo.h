// The column settings of one window kind's asset list: for each metadata item whether its column is shown
// (displayed), whether the quick search looks at it (searched), whether it may be searched at all (searchable)
// and its width. A set is read once from its preference key, an array of dictionaries {"typeID", "isDisplayed",
// "isSearched", "width"} (UInt32, 1 alone counting as true), and written back whole by save. The first view info
// added for an item wins; a saved dictionary overrides the defaults given when the item is added. A stored value
// that is not an integer counts as missing, with one warning per set. Main thread only.

#pragma once

#include "CArray.h"

class CDictionary;
class CMetadataItem;
class CString;
struct CMetadataItemViewInfoInternals;
struct CMetadataItemViewInfosInternals;
struct SMetadataFamily;
struct SPref;

class CMetadataItemViewInfo {
public:
    // From a saved dictionary: a missing "isDisplayed" hides the column, a missing "width" gives 0, a missing
    // "isSearched" gives the default searched state.
    CMetadataItemViewInfo(const CMetadataItem& item, bool isSearchable, const CDictionary& saved,
                          bool defaultSearched);
    CMetadataItemViewInfo(const CMetadataItem& item, bool isSearchable, bool isDisplayed, bool isSearched,
                          UInt16 width);
    CMetadataItemViewInfo(const CMetadataItemViewInfo&) = delete;
    CMetadataItemViewInfo& operator=(const CMetadataItemViewInfo&) = delete;
    ~CMetadataItemViewInfo();

    const CMetadataItem& getMetadataItem() const;
    bool isSearchable() const;
    bool isDisplayed() const;
    void setDisplayed(bool isDisplayed);
    bool isSearched() const;
    void setSearched(bool isSearched);
    UInt16 getWidth() const;
    void setWidth(UInt16 width);

    // All four keys; the searchable flag is not stored.
    CDictionary getDictionary() const;

private:
    CMetadataItemViewInfoInternals* mInternals;
};

class CMetadataItemViewInfos {
public:
    // The family key of the items added without a family.
    enum : UInt32 { kNoFamilyID = '----' };

    // Reads the key's saved dictionaries; the key must outlive the set.
    explicit CMetadataItemViewInfos(const SPref& pref);
    CMetadataItemViewInfos(const CMetadataItemViewInfos&) = delete;
    CMetadataItemViewInfos& operator=(const CMetadataItemViewInfos&) = delete;
    ~CMetadataItemViewInfos();

    void addViewInfo(const CMetadataItem& item, bool isSearchable, bool isDisplayed, bool isSearched, UInt16 width,
                     const SMetadataFamily* family);
    // The displayable and custom-editor items: searchable, displayed, not searched, the shared default width.
    void addViewInfosForItems(const TPtrArray<const CMetadataItem*>& items, const SMetadataFamily* family);

    // In the order added.
    const TPtrArray<CMetadataItemViewInfo*>& getViewInfos() const;
    // Null when the set has none for the item.
    CMetadataItemViewInfo* getViewInfoForTypeID(UInt32 itemID) const;
    // The family IDs in the order first used, each with its view infos in the order added.
    UInt32 getFamilyCount() const;
    UInt32 getFamilyIDAtIndex(UInt32 index) const;
    const TPtrArray<CMetadataItemViewInfo*>& getViewInfosOfFamilyAtIndex(UInt32 index) const;
    // The family's display name; empty when none was given.
    CString getFamilyTitle(UInt32 familyID) const;
    // The items of the searched view infos, in list order.
    TPtrArray<const CMetadataItem*> getSearchedItems() const;

    // Replaces the stored array with the view infos' dictionaries in list order.
    void save() const;

private:
    CMetadataItemViewInfosInternals* mInternals;
};
