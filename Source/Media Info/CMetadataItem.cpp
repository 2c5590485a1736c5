/*
 * Holds what all metadata items share and gives defaults that concrete items override. Most of the
 * work is sorting: sortValueProviders gets positions from sortValueProviderIndexes and rebuilds
 * its list from them. Those positions come either from sorting display texts or from sorting value
 * records, and both ways need a compare procedure from getValueProviderInfoCompareProc. The search
 * defaults fit together, giving a criterion of kind none and no matches.
 */
#include "CMetadataItem.h"

#include "CArray.h"
#include "CDictionaryX.h"
#include "CMetadataItemValueCompareInfo.h"
#include "CParallelRuns.h"
#include "CString.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

struct CMetadataItemInternals {
    UInt32 mItemID;
    CString mName;
    CString mNameWithFamily;
    UInt32 mFlags;
};

CMetadataItem::CMetadataItem(UInt32 itemID, const CString& name, const CString& nameWithFamily, UInt32 flags) :
        mInternals(new CMetadataItemInternals{itemID, name, nameWithFamily, flags})
{
}

CMetadataItem::~CMetadataItem()
{
    delete mInternals;
}

UInt32 CMetadataItem::getItemID() const
{
    return mInternals->mItemID;
}

UInt32 CMetadataItem::getFlags() const
{
    return mInternals->mFlags;
}

const CString& CMetadataItem::getName(UInt32 style) const
{
    switch (style) {
        case kNameStylePlain:       return mInternals->mName;
        case kNameStyleWithFamily:  return mInternals->mNameWithFamily;
        default:                    return CString::mEmpty;
    }
}

void CMetadataItem::setValueFromStringInStorages(const CString& text,
        const TPtrArray<CMetadataValueStorage*>& storages) const
{
    for (CMetadataValueStorage* storage : storages)
        setValueFromString(text, *storage);
}

void CMetadataItem::setName(const CString& name)
{
    mInternals->mName = name;
    mInternals->mNameWithFamily = name;
}

bool CMetadataItem::hasValue(const CMetadataValueProvider& provider) const
{
    return provider.hasValue(getItemID());
}

void CMetadataItem::copyValue(const CMetadataValueProvider&, CMetadataValueStorage&) const
{
}

void CMetadataItem::setValueFromString(const CString&, CMetadataValueStorage&) const
{
}

void CMetadataItem::sortValueProviders(TPtrArray<const CMetadataValueProvider*>& providers, bool ascending) const
{
    UInt32 count = providers.getCount();
    std::vector<UInt32> order(count);
    sortValueProviderIndexes(providers, ascending, order.data());
    // The positions refer to the old list, so the new one is complete before the old is emptied.
    // The order {2, 0, 1} gives old entries 2, 0 and 1.
    TPtrArray<const CMetadataValueProvider*> sorted;
    for (UInt32 index : order)
        sorted.add(providers[index]);
    providers.removeAll();
    providers.addFrom(sorted);
}

void CMetadataItem::sortValueProviderIndexes(const TPtrArray<const CMetadataValueProvider*>& providers,
        bool ascending, UInt32* outOrder) const
{
    UInt32 count = providers.getCount();
    for (UInt32 i = 0; i < count; i++)
        outOrder[i] = i;
    // For items sorted by display text the procedure is only tested for null and not called, so
    // they too must return one to be sorted.
    SMetadataValueProviderInfo::CompareProc compareProc = getValueProviderInfoCompareProc();
    if (compareProc == nullptr)
        return;
    if (sortsByDisplayText()) {
        // The order of compareTo with the default options; the collator looks at each text once.
        std::vector<CString> texts(count);
        // A sorted list's values lie all over memory: most of the time goes in waiting for them, when they are
        // read and again when they are let go.
        constexpr UInt64 kProvidersPerRun = 4096;
        auto inRuns = [&](const CParallelRuns::Body& body) {
            if (readsValueTextFromAnyThread())
                CParallelRuns::run(count, kProvidersPerRun, body);
            else
                body(0, count);
        };
        // Each call writes only the entries from start up to, but not including, end, so calls for
        // separate ranges need no lock.
        inRuns([&](UInt64 start, UInt64 end) {
            for (UInt64 i = start; i < end; i++)
                texts[i] = getValueAsString(*providers[(UInt32) i], false);
        });
        CString::sortIndexes(texts.data(), count, CString::kCompareDefault, outOrder);
        // Emptying the texts here spreads their release over the runs; left to the vector's
        // destructor, it would all happen on the calling thread.
        inRuns([&](UInt64 start, UInt64 end) {
            for (UInt64 i = start; i < end; i++)
                texts[i] = CString();
        });
        // The whole order is turned round, equal texts included: {2, 0, 1} becomes {1, 0, 2}.
        if (!ascending)
            std::reverse(outOrder, outOrder + count);
        return;
    }

    // Sorting moves the records, so the map remembers by address which provider each came from.
    // Ascending, the values 30, 10 and 20 give records that sort as second, third and first, and
    // outOrder becomes {1, 2, 0}.
    TPtrArray<SMetadataValueProviderInfo*> infos(true);
    std::unordered_map<const SMetadataValueProviderInfo*, UInt32> indexes;
    for (UInt32 i = 0; i < count; i++) {
        infos.add(newValueProviderInfo(*providers[i]));
        indexes.emplace(infos.getLast(), i);
    }
    struct SSortInfo { SMetadataValueProviderInfo::CompareProc mCompareProc; bool mAscending; };
    SSortInfo sortInfo{compareProc, ascending};
    // The procedure and the direction travel in userData because the lambda captures nothing. The
    // compare procedure is handed the direction itself, so no reversal follows.
    infos.sort([](SMetadataValueProviderInfo* info1, SMetadataValueProviderInfo* info2, void* userData) {
        auto& sortInfo = *static_cast<SSortInfo*>(userData);
        return sortInfo.mCompareProc(info1, info2, &sortInfo.mAscending);
    }, &sortInfo);
    for (UInt32 i = 0; i < count; i++)
        outOrder[i] = indexes.at(infos[i]);
}

CMetadataItemValueCompareInfo* CMetadataItem::newValueCompareInfo(const CDictionaryX&) const
{
    return new CMetadataItemValueCompareInfo(this, CDictionaryX());
}

CString CMetadataItem::getCompareValueString(const CDictionaryX&) const
{
    return CString::mEmpty;
}

Float64 CMetadataItem::getCompareValueFloat64(const CDictionaryX&) const
{
    return 0.0;
}

CDictionaryX CMetadataItem::makeCompareInfoDictionaryFromString(UInt8, const CString&) const
{
    return CDictionaryX();
}

CDictionaryX CMetadataItem::makeCompareInfoDictionaryFromFloat64(UInt8, Float64) const
{
    return CDictionaryX();
}

CDictionaryX CMetadataItem::makeCompareInfoDictionary(UInt8, const CString&) const
{
    return CDictionaryX();
}

TPtrArray<const CMetadataValueProvider*> CMetadataItem::getMatchingValueProviders(
        const TPtrArray<const CMetadataValueProvider*>&, const CMetadataItemValueCompareInfo&) const
{
    return TPtrArray<const CMetadataValueProvider*>();
}

// An item that returns a compare procedure and does not sort by display text must override this
// too: each record's address is a map key in sortValueProviderIndexes, and nulls would share one.
SMetadataValueProviderInfo* CMetadataItem::newValueProviderInfo(const CMetadataValueProvider&) const
{
    return nullptr;
}

SMetadataValueProviderInfo::CompareProc CMetadataItem::getValueProviderInfoCompareProc() const
{
    return nullptr;
}
