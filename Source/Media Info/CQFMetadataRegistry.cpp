#include "CQFMetadataRegistry.h"

#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMetadataItem.h"

namespace {

// An item and its common value while sorting rows.
struct SItemCommonValue {
    const CMetadataItem* mItem;
    CString mValue;
};

// Empty values after all others whatever the direction.
SInt32 sCompareCommonValues(SItemCommonValue* info1, SItemCommonValue* info2, void* ascending)
{
    bool isEmpty1 = info1->mValue.isEmpty();
    bool isEmpty2 = info2->mValue.isEmpty();
    if (isEmpty1 || isEmpty2)
        return (isEmpty1 == isEmpty2) ? 0 : isEmpty1 ? 1 : -1;

    SInt32 result = info1->mValue.compareTo(info2->mValue, CString::kCompareDefault);
    return *static_cast<const bool*>(ascending) ? result : -result;
}

} // namespace

CQFMetadataRegistry* CQFMetadataRegistry::sGetShared()
{
    static CQFMetadataRegistry* sShared = new CQFMetadataRegistry;
    return sShared;
}

const CQFMetadataRegistry* CQFMetadataRegistry::getFallback() const
{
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
    const SMetadataFamily* family = CMetadataRegistry::getFamilyOfItem(itemID);
    const CQFMetadataRegistry* fallback = getFallback();
    return ((family == nullptr) && (fallback != nullptr)) ? fallback->CMetadataRegistry::getFamilyOfItem(itemID) :
            family;
}

TPtrArray<const CMetadataItem*> CQFMetadataRegistry::getItems(UInt32 mask, UInt32 flags, UInt32 nameStyle) const
{
    const CQFMetadataRegistry* fallback = getFallback();
    if (fallback == nullptr)
        return CMetadataRegistry::getItems(mask, flags, nameStyle);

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
        if (CMetadataRegistry::getItem(item->getItemID()) == nullptr)
            fallbackItems.add(item);
    }
    copyValuesOfItems(fallbackItems, source, destination);
}

CMediaAssetArray CQFMetadataRegistry::getMatchingMediaAssets(const CMediaAssetArray& mediaAssets, UInt32 matchMode,
        const TPtrArray<CMetadataItemValueCompareInfo*>& compareInfos)
{
    TPtrArray<const CMetadataValueProvider*> providers;
    for (const CMediaAsset* mediaAsset : mediaAssets)
        providers.add(mediaAsset);

    CMediaAssetArray matching;
    for (const CMetadataValueProvider* provider : getMatchingValueProviders(providers, matchMode, compareInfos))
        matching.add(const_cast<CMediaAsset*>(static_cast<const CMediaAsset*>(provider)));

    return matching;
}

void CQFMetadataRegistry::sortItemsByName(TPtrArray<const CMetadataItem*>& items, bool ascending, UInt32 nameStyle)
{
    struct SSortInfo { UInt32 mNameStyle; bool mAscending; };
    SSortInfo sortInfo{nameStyle, ascending};
    items.sort([](const CMetadataItem* item1, const CMetadataItem* item2, void* userData) {
        const auto& sortInfo = *static_cast<const SSortInfo*>(userData);
        SInt32 result = item1->getName(sortInfo.mNameStyle).compareTo(item2->getName(sortInfo.mNameStyle),
                CString::kCompareSortByName);
        return sortInfo.mAscending ? result : -result;
    }, &sortInfo);
}

void CQFMetadataRegistry::sortItemsByCommonValue(TPtrArray<const CMetadataItem*>& items,
        const TPtrArray<const CMetadataValueProvider*>& providers, bool ascending) const
{
    // Each common value is computed once, not once per comparison.
    TPtrArray<SItemCommonValue*> infos(true);
    for (const CMetadataItem* item : items)
        infos.add(new SItemCommonValue{item, getCommonValueAsString(*item, providers, false)});
    infos.sort(sCompareCommonValues, &ascending);

    items.removeAll();
    for (const SItemCommonValue* info : infos)
        items.add(info->mItem);
}
