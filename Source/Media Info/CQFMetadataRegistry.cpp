/*
 * Answers metadata queries from a registry's own records together with those of the shared
 * instance, its fallback. Single lookups turn to the fallback when the own result is null, while
 * list queries append the fallback's records to the own ones. Calls on the fallback are qualified
 * with the base class, which bypasses the overrides here and asks it for its own records directly.
 * Sorting by name waits until the lists are joined.
 */
#include "CQFMetadataRegistry.h"

#include "CMetadataItem.h"

CQFMetadataRegistry* CQFMetadataRegistry::sGetShared()
{
    static CQFMetadataRegistry* sShared = new CQFMetadataRegistry;
    return sShared;
}

const CQFMetadataRegistry* CQFMetadataRegistry::getFallback() const
{
    // For the shared instance itself this yields null, which keeps it from appending its own
    // records to its lists a second time.
    const CQFMetadataRegistry* shared = sGetShared();
    return (shared != this) ? shared : nullptr;
}

bool CQFMetadataRegistry::areItemsEquivalent(const CMetadataItem& item, const CMetadataItem& otherItem) const
{
    const CQFMetadataRegistry* fallback = getFallback();
    return CMetadataRegistry::areItemsEquivalent(item, otherItem) ||
            ((fallback != nullptr) && fallback->CMetadataRegistry::areItemsEquivalent(item, otherItem));
}

TPtrArray<const SEquivalentMetadataItemInfo*> CQFMetadataRegistry::getEquivalentItemInfos(UInt32 itemID) const
{
    TPtrArray<const SEquivalentMetadataItemInfo*> records = CMetadataRegistry::getEquivalentItemInfos(itemID);
    const CQFMetadataRegistry* fallback = getFallback();
    if (fallback != nullptr)
        records.addFrom(fallback->CMetadataRegistry::getEquivalentItemInfos(itemID));

    return records;
}

// The final order is case-sensitive, so the lists are not sorted before they are joined.
TPtrArray<const SMetadataFamily*> CQFMetadataRegistry::getFamilies(UInt32 mask, UInt32 flags) const
{
    // Passing 0 drops all flags, not just the sort bit, so the name sort below is the only flag
    // with an effect here.
    TPtrArray<const SMetadataFamily*> families = CMetadataRegistry::getFamilies(mask, 0);
    const CQFMetadataRegistry* fallback = getFallback();
    if (fallback != nullptr)
        families.addFrom(fallback->CMetadataRegistry::getFamilies(mask, 0));
    if ((flags & kQueryFlagSortByName) != 0)
        sortByName(families, CString::kCompareDefault);

    return families;
}

const SMetadataFamily* CQFMetadataRegistry::getFamilyOfItem(UInt32 itemID) const
{
    // When both registries know the item, the own family wins.
    const SMetadataFamily* family = CMetadataRegistry::getFamilyOfItem(itemID);
    const CQFMetadataRegistry* fallback = getFallback();
    return ((family == nullptr) && (fallback != nullptr)) ? fallback->CMetadataRegistry::getFamilyOfItem(itemID) :
            family;
}

TPtrArray<const CMetadataItem*> CQFMetadataRegistry::getItems(UInt32 mask, UInt32 flags, UInt32 nameStyle) const
{
    const CQFMetadataRegistry* fallback = getFallback();
    // With nothing to join, the base class gets the flags unchanged and does the sorting itself.
    if (fallback == nullptr)
        return CMetadataRegistry::getItems(mask, flags, nameStyle);

    // Other flags still apply to both lists. Sorting them separately would not be enough: B, D
    // followed by A, C is not in order, so joinItems sorts the joined list once.
    UInt32 filterFlags = flags & ~kQueryFlagSortByName;
    return joinItems(CMetadataRegistry::getItems(mask, filterFlags, nameStyle),
            fallback->CMetadataRegistry::getItems(mask, filterFlags, nameStyle), flags, nameStyle);
}

TPtrArray<const CMetadataItem*> CQFMetadataRegistry::getItemsOfFamily(UInt32 familyID, UInt32 flags,
        UInt32 nameStyle) const
{
    const CQFMetadataRegistry* fallback = getFallback();
    if (fallback == nullptr)
        return CMetadataRegistry::getItemsOfFamily(familyID, flags, nameStyle);

    UInt32 filterFlags = flags & ~kQueryFlagSortByName;
    return joinItems(CMetadataRegistry::getItemsOfFamily(familyID, filterFlags, nameStyle),
            fallback->CMetadataRegistry::getItemsOfFamily(familyID, filterFlags, nameStyle), flags, nameStyle);
}

const CMetadataItem* CQFMetadataRegistry::getItem(UInt32 itemID) const
{
    const CMetadataItem* item = CMetadataRegistry::getItem(itemID);
    const CQFMetadataRegistry* fallback = getFallback();
    return ((item == nullptr) && (fallback != nullptr)) ? fallback->CMetadataRegistry::getItem(itemID) : item;
}

TPtrArray<const CMetadataItem*> CQFMetadataRegistry::joinItems(TPtrArray<const CMetadataItem*> items,
        const TPtrArray<const CMetadataItem*>& fallbackItems, UInt32 flags, UInt32 nameStyle)
{
    // The list came in by value, so it can be extended and returned without touching the caller's.
    items.addFrom(fallbackItems);
    if ((flags & kQueryFlagSortByName) != 0)
        sortByName(items, nameStyle);

    return items;
}

// An item this registry shares with the fallback is copied once, as this registry's.
void CQFMetadataRegistry::copyValues(UInt32 mask, const CMetadataValueProvider& source,
        CMetadataValueStorage& destination) const
{
    CMetadataRegistry::copyValues(mask, source, destination);
    const CQFMetadataRegistry* fallback = getFallback();
    if (fallback == nullptr)
        return;

    TPtrArray<const CMetadataItem*> fallbackItems;
    for (const CMetadataItem* item : fallback->CMetadataRegistry::getItems(mask, 0, 0)) {
        // The qualified call asks this registry alone. The override would also find the item in
        // the fallback, and nothing would be left to copy. The mask plays no part in this test, so
        // an item known here is left out even if the mask excluded it from the first copy.
        if (CMetadataRegistry::getItem(item->getItemID()) == nullptr)
            fallbackItems.add(item);
    }
    copyValuesOfItems(fallbackItems, source, destination);
}
