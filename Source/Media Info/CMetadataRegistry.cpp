/*
 * Keeps families and item prototypes in two lists that own every record made, with two
 * dictionaries on top that lead from an ID to its current record. Registering appends to a list
 * and repoints the dictionary; lookups by ID go through the dictionary, while queries by mask or
 * family walk a list and pass over replaced records. Equivalences hang on the record of the item
 * that owns them and point at the other item's prototype, so both items must be registered first.
 * Matching, copying and text handling are built on the prototypes, which read, compare and parse
 * the values themselves.
 */
#include "CMetadataRegistry.h"

#include "Assertions.h"
#include "CArrayX.h"
#include "CDictionary.h"
#include "CDictionaryX.h"
#include "CMetadataItem.h"
#include "CMetadataItemValueCompareInfo.h"
#include "CMetadataMap.h"
#include "CStoredValues.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// One registration of an item. Registering the same ID again makes a new record with an empty
// equivalence list and leaves this one in place, marked.
struct SMetadataItemInfo {
    // Kept as an ID and looked up at each query, so a family registered again takes effect for the
    // items already registered under it.
    UInt32 mFamilyID;
    std::unique_ptr<CMetadataItem> mItem;
    // Made with true, the array owns the records that addEquivalent allocates.
    TPtrArray<SEquivalentMetadataItemInfo*> mEquivalents{true};
    bool mIsReplaced = false;
};

// Each record has its own allocation, so the SMetadataFamily pointers handed out by the queries
// stay valid while the list grows.
struct SFamilyRecord {
    SMetadataFamily mFamily;
    bool mIsReplaced = false;
};

CString& sMultipleValuesPlaceholder()
{
    // Made on the first call, so it does not depend on the order in which other statics are
    // initialised.
    static CString sPlaceholder("<MULTIPLE VALUES PLACEHOLDER>");
    return sPlaceholder;
}

// The providers of the list that are not among the matched ones, which are a part of the list in its order.
TPtrArray<const CMetadataValueProvider*> sGetUnmatched(const TPtrArray<const CMetadataValueProvider*>& providers,
        const TPtrArray<const CMetadataValueProvider*>& matched)
{
    TPtrArray<const CMetadataValueProvider*> unmatched;
    UInt32 matchedIndex = 0;
    // Walks both lists in step. With providers A B C D and matched B D: A is added, B moves the
    // index to 1, C is added, D moves it to 2, which leaves A C. One pass is enough only because
    // matched keeps the order of providers; an entry out of order would hold the index back, and
    // the matches after it would be added as unmatched.
    for (const CMetadataValueProvider* provider : providers) {
        if ((matchedIndex < matched.getCount()) && (matched[matchedIndex] == provider))
            matchedIndex++;
        else
            unmatched.add(provider);
    }

    return unmatched;
}

// Providers matched together: what every criterion reads of them stays in the cache.
constexpr UInt32 kMatchBlockCount = 256;

TPtrArray<const CMetadataValueProvider*> sGetBlock(const TPtrArray<const CMetadataValueProvider*>& providers,
        UInt32 start)
{
    TPtrArray<const CMetadataValueProvider*> block;
    // The last block may be shorter: 600 providers give blocks starting at 0, 256 and 512, the
    // last with 88.
    UInt32 end = std::min(start + kMatchBlockCount, providers.getCount());
    for (UInt32 i = start; i < end; i++)
        block.add(providers[i]);

    return block;
}

// Each set bit adds a condition and a clear bit asks nothing, so flags 0 lets every item pass.
// Flags 6 (2 and 4) ask for an editable item that is also displayable or has a custom editor. The
// sort flag is left to the callers.
bool sPassesFlags(const CMetadataItem& item, UInt32 flags)
{
    if (((flags & CMetadataRegistry::kQueryFlagDisplayable) != 0) && !item.isDisplayable())
        return false;
    if (((flags & CMetadataRegistry::kQueryFlagEditable) != 0) && !item.isEditable())
        return false;

    return ((flags & CMetadataRegistry::kQueryFlagDisplayableOrCustomEditor) == 0) || item.isDisplayable() ||
            item.hasCustomEditor();
}

} // namespace

// The current records keyed by their IDs' texts. Every record ever registered is owned by the lists, in
// registration order, replaced ones marked.
struct CMetadataRegistryInternals {
    TDictionaryX<SFamilyRecord*> mFamilies;
    TDictionaryX<SMetadataItemInfo*> mItems;
    std::vector<std::unique_ptr<SFamilyRecord>> mFamilyList;
    std::vector<std::unique_ptr<SMetadataItemInfo>> mItemList;

    // An ID never registered gives null, the default handed to getValue; callers test for it.
    SMetadataItemInfo* findItemInfo(UInt32 itemID) const
    {
        return mItems.get(CMetadataMap::sGetKey(itemID)).getValue(nullptr);
    }
    SFamilyRecord* findFamily(UInt32 familyID) const
    {
        return mFamilies.get(CMetadataMap::sGetKey(familyID)).getValue(nullptr);
    }
    // A registered item's family must be registered.
    const SMetadataFamily& getFamily(const SMetadataItemInfo& itemInfo) const
    {
        const SFamilyRecord* record = findFamily(itemInfo.mFamilyID);
        // registerItem does not check the family, so an item under an unregistered one is noticed
        // here, at the first getFamilyOfItem for it or query by mask.
        AssertFailIf(record == nullptr);
        return record->mFamily;
    }
    template <typename Matches> TPtrArray<const CMetadataItem*> getItems(UInt32 flags, Matches matches) const
    {
        TPtrArray<const CMetadataItem*> items;
        for (const auto& itemInfo : mItemList) {
            // Without the test for replaced records an item registered twice would be listed
            // twice. The caller's own test, by mask or family ID, runs before the flags.
            if (!itemInfo->mIsReplaced && matches(*itemInfo) && sPassesFlags(*itemInfo->mItem, flags))
                items.add(itemInfo->mItem.get());
        }
        return items;
    }
};

CMetadataRegistry::CMetadataRegistry() : mInternals(new CMetadataRegistryInternals)
{
}

CMetadataRegistry::~CMetadataRegistry()
{
    delete mInternals;
}

void CMetadataRegistry::registerFamily(UInt32 familyID, const CString& name, UInt32 mask)
{
    // The old record must be looked up before the dictionary is set below, as the ID leads to the
    // new one afterwards.
    SFamilyRecord* replaced = mInternals->findFamily(familyID);
    if (replaced != nullptr)
        replaced->mIsReplaced = true;
    mInternals->mFamilyList.push_back(std::make_unique<SFamilyRecord>(SFamilyRecord{{familyID, name, mask}}));
    mInternals->mFamilies.set(CMetadataMap::sGetKey(familyID), mInternals->mFamilyList.back().get());
}

// A replaced prototype stays alive: equivalence records of other items may still name it.
void CMetadataRegistry::registerItem(UInt32 familyID, const CMetadataItem& item)
{
    SMetadataItemInfo* replaced = mInternals->findItemInfo(item.getItemID());
    if (replaced != nullptr)
        replaced->mIsReplaced = true;
    auto itemInfo = std::make_unique<SMetadataItemInfo>();
    itemInfo->mFamilyID = familyID;
    itemInfo->mItem.reset(item.copy());
    // The plain pointer is taken before the move below empties itemInfo; the record itself stays
    // at its address.
    mInternals->mItems.set(CMetadataMap::sGetKey(item.getItemID()), itemInfo.get());
    mInternals->mItemList.push_back(std::move(itemInfo));
}

// Two separate records, one owned by each item. Their converters are all null, so a value found
// through them is read as it stands.
void CMetadataRegistry::registerEquivalentItems(UInt32 itemID, UInt32 otherItemID)
{
    addEquivalent(itemID, otherItemID, SEquivalentMetadataItemInfo{});
    addEquivalent(otherItemID, itemID, SEquivalentMetadataItemInfo{});
}

// One procedure serves both directions and can tell them apart by the equivalent item's ID it is
// called with.
void CMetadataRegistry::registerEquivalentItemsWithConverter(UInt32 itemID, UInt32 otherItemID,
        SEquivalentMetadataItemInfo::DataConverterProc dataConverterProc)
{
    SEquivalentMetadataItemInfo converters{};
    converters.mDataConverterProc = dataConverterProc;
    addEquivalent(itemID, otherItemID, converters);
    addEquivalent(otherItemID, itemID, converters);
}

void CMetadataRegistry::registerEquivalentItemWithUInt32Converter(UInt32 fromItemID, UInt32 toItemID,
        SEquivalentMetadataItemInfo::UInt32ConverterProc uInt32ConverterProc)
{
    SEquivalentMetadataItemInfo converters{};
    converters.mUInt32ConverterProc = uInt32ConverterProc;
    // The IDs change places: the record belongs to the item being asked for and names the one to
    // read. After registering from A to B, a request for B may read A, but a request for A does
    // not reach B through this record.
    addEquivalent(toItemID, fromItemID, converters);
}

void CMetadataRegistry::registerEquivalentItemWithStringConverter(UInt32 fromItemID, UInt32 toItemID,
        SEquivalentMetadataItemInfo::StringConverterProc stringConverterProc)
{
    SEquivalentMetadataItemInfo converters{};
    converters.mStringConverterProc = stringConverterProc;
    addEquivalent(toItemID, fromItemID, converters);
}

// The owning item must be registered here; the equivalent one may be found through getItem elsewhere.
void CMetadataRegistry::addEquivalent(UInt32 itemID, UInt32 equivalentItemID,
        const SEquivalentMetadataItemInfo& converters)
{
    SMetadataItemInfo* itemInfo = mInternals->findItemInfo(itemID);
    const CMetadataItem* equivalentItem = getItem(equivalentItemID);
    AssertFailIf((itemInfo == nullptr) || (equivalentItem == nullptr));

    // A pair registered twice gets two records; as they are asked in order, the earlier one with a
    // value decides.
    auto* record = new SEquivalentMetadataItemInfo(converters);
    record->mItem = equivalentItem;
    itemInfo->mEquivalents.add(record);
}

// Looks at the item's own records only. A with B and B with C does not make A equivalent to C, and
// after a one-way registration from A to B the answer is true for (B, A) but not for (A, B).
bool CMetadataRegistry::areItemsEquivalent(const CMetadataItem& item, const CMetadataItem& otherItem) const
{
    const SMetadataItemInfo* itemInfo = mInternals->findItemInfo(item.getItemID());
    if (itemInfo == nullptr)
        return false;
    for (const SEquivalentMetadataItemInfo* record : itemInfo->mEquivalents) {
        // Compared by ID, not by address, so copies of a prototype and items registered again
        // still count.
        if (record->mItem->getItemID() == otherItem.getItemID())
            return true;
    }

    return false;
}

TPtrArray<const SEquivalentMetadataItemInfo*> CMetadataRegistry::getEquivalentItemInfos(UInt32 itemID) const
{
    TPtrArray<const SEquivalentMetadataItemInfo*> records;
    const SMetadataItemInfo* itemInfo = mInternals->findItemInfo(itemID);
    if (itemInfo != nullptr) {
        for (const SEquivalentMetadataItemInfo* record : itemInfo->mEquivalents)
            records.add(record);
    }

    return records;
}

TPtrArray<const SMetadataFamily*> CMetadataRegistry::getFamilies(UInt32 mask, UInt32 flags) const
{
    TPtrArray<const SMetadataFamily*> families;
    for (const auto& record : mInternals->mFamilyList) {
        // One shared bit is enough: mask 12 lists families with bit 4 or bit 8. A family
        // registered with mask 0 is never listed.
        if (!record->mIsReplaced && ((record->mFamily.mMask & mask) != 0))
            families.add(&record->mFamily);
    }
    if ((flags & kQueryFlagSortByName) != 0)
        sortByName(families, CString::kCompareSortByName);

    return families;
}

const SMetadataFamily* CMetadataRegistry::getFamilyOfItem(UInt32 itemID) const
{
    const SMetadataItemInfo* itemInfo = mInternals->findItemInfo(itemID);
    return (itemInfo != nullptr) ? &mInternals->getFamily(*itemInfo) : nullptr;
}

TPtrArray<const CMetadataItem*> CMetadataRegistry::getItems(UInt32 mask, UInt32 flags, UInt32 nameStyle) const
{
    const CMetadataRegistryInternals& internals = *mInternals;
    TPtrArray<const CMetadataItem*> items = internals.getItems(flags, [&internals, mask](const SMetadataItemInfo& itemInfo) {
        return (internals.getFamily(itemInfo).mMask & mask) != 0;
    });
    if ((flags & kQueryFlagSortByName) != 0)
        sortByName(items, nameStyle);

    return items;
}

TPtrArray<const CMetadataItem*> CMetadataRegistry::getItemsOfFamily(UInt32 familyID, UInt32 flags,
        UInt32 nameStyle) const
{
    // Compares the IDs without looking up the family, so unlike getItems this does not need the
    // family to be registered.
    TPtrArray<const CMetadataItem*> items = mInternals->getItems(flags,
            [familyID](const SMetadataItemInfo& itemInfo) { return itemInfo.mFamilyID == familyID; });
    if ((flags & kQueryFlagSortByName) != 0)
        sortByName(items, nameStyle);

    return items;
}

const CMetadataItem* CMetadataRegistry::getItem(UInt32 itemID) const
{
    const SMetadataItemInfo* itemInfo = mInternals->findItemInfo(itemID);
    return (itemInfo != nullptr) ? itemInfo->mItem.get() : nullptr;
}

void CMetadataRegistry::setValueFromString(UInt32 itemID, const CString& text, CMetadataValueStorage& storage) const
{
    const CMetadataItem* item = getItem(itemID);
    if (item != nullptr)
        item->setValueFromString(text, storage);
    else
        storage.setString(itemID, text);
}

void CMetadataRegistry::copyValues(UInt32 mask, const CMetadataValueProvider& source,
        CMetadataValueStorage& destination) const
{
    // The qualified call bypasses virtual dispatch, so the items come from this object's own
    // records even when a subclass overrides getItems. With flags 0 nothing is sorted and the name
    // style has no effect.
    copyValuesOfItems(CMetadataRegistry::getItems(mask, 0, CMetadataItem::kNameStyleWithFamily), source,
            destination);
}

CString CMetadataRegistry::getCommonValueAsString(const CMetadataItem& item,
        const TPtrArray<const CMetadataValueProvider*>& providers, bool firstValueWhenDifferent) const
{
    if (providers.isEmpty())
        return CString::mEmpty;

    CString first = item.getValueAsString(*providers[0], firstValueWhenDifferent);
    for (UInt32 i = 1; i < providers.getCount(); i++) {
        // The first difference settles the result: with the texts "Jazz", "Jazz", "Rock", "Pop"
        // the fourth provider is never read.
        if (!(item.getValueAsString(*providers[i], firstValueWhenDifferent) == first))
            return firstValueWhenDifferent ? first : getMultipleValuesText();
    }

    return first;
}

TPtrArray<CMetadataItemValueCompareInfo*> CMetadataRegistry::createValueCompareInfos(
        const CArrayX& dictionaries) const
{
    static const CString sItemIDKey("itemID");
    static const CString sDataTypeIDKey("dataTypeID");
    TPtrArray<CMetadataItemValueCompareInfo*> compareInfos(true);
    CArrayX criteria = CStoredValues::getArrayOf(dictionaries, CArrayX::kItemTypeDictionary);
    for (UInt32 i = 0; i < criteria.getCount(); i++) {
        CDictionaryX dictionary = criteria.getDictionaryAtIndex(i);
        // When both keys are present, "itemID" wins. With neither, the ID is 0, and the criterion
        // is dropped unless an item is registered under 0.
        UInt32 itemID = dictionary.containsKey(sItemIDKey) ? dictionary.getUInt32(sItemIDKey, 0) :
                dictionary.getUInt32(sDataTypeIDKey, 0);
        const CMetadataItem* item = getItem(itemID);
        if (item == nullptr)
            continue;

        // Held by the unique_ptr until its kind is known, so a criterion of no kind is freed at
        // the end of this turn; release hands the others to the array. As entries may be dropped,
        // an index in the result need not match one in the input.
        std::unique_ptr<CMetadataItemValueCompareInfo> compareInfo(item->newValueCompareInfo(dictionary));
        if (compareInfo->getValueKind() != CMetadataItemValueCompareInfo::kValueKindNone)
            compareInfos.add(compareInfo.release());
    }

    return compareInfos;
}

// The way back from createValueCompareInfos, in the same order; criteria dropped there are not
// among those written here.
CArrayX CMetadataRegistry::getValueCompareInfoDictionaries(
        const TPtrArray<CMetadataItemValueCompareInfo*>& compareInfos)
{
    CArrayX dictionaries;
    for (const CMetadataItemValueCompareInfo* compareInfo : compareInfos)
        dictionaries += compareInfo->getCompareInfoDictionary();

    return dictionaries;
}

TPtrArray<const CMetadataValueProvider*> CMetadataRegistry::getMatchingValueProviders(
        const TPtrArray<const CMetadataValueProvider*>& providers, UInt32 matchMode,
        const TPtrArray<CMetadataItemValueCompareInfo*>& compareInfos)
{
    // A block at a time, so that every criterion reads a provider's values while they are still in the cache: one
    // walk of a large library per criterion fetches each provider's storage from memory again and again.
    TPtrArray<const CMetadataValueProvider*> matching;
    // One list for each criterion, filled across all blocks; this groups the result by criterion
    // over the whole list instead of block by block.
    std::vector<TPtrArray<const CMetadataValueProvider*>> matchedByCriterion(compareInfos.getCount());
    for (UInt32 start = 0; start < providers.getCount(); start += kMatchBlockCount) {
        TPtrArray<const CMetadataValueProvider*> block = sGetBlock(providers, start);
        // An empty block ends the criteria early: in mode 1 no provider can match any more, in the
        // other mode each has already matched.
        for (UInt32 i = 0; (i < compareInfos.getCount()) && !block.isEmpty(); i++) {
            const CMetadataItemValueCompareInfo& compareInfo = *compareInfos[i];
            TPtrArray<const CMetadataValueProvider*> matched =
                    compareInfo.getMetadataItem()->getMatchingValueProviders(block, compareInfo);
            // In mode 1 each criterion sees only what the earlier ones let through.
            if (matchMode == kMatchModeAll)
                block = matched;
            else {
                // Matched providers leave the block, so one that meets several criteria is listed
                // once. With A B C, a first criterion matching C and a second matching A and C,
                // the result is C A. The matching must keep the order of the block, as
                // sGetUnmatched relies on it.
                matchedByCriterion[i].addFrom(matched);
                block = sGetUnmatched(block, matched);
            }
        }
        // What remains has passed every criterion; without criteria that is the whole block. In
        // the other mode the remainder matched nothing and is left out.
        if (matchMode == kMatchModeAll)
            matching.addFrom(block);
    }
    // These lists are still empty in mode 1, so nothing is added twice.
    for (const TPtrArray<const CMetadataValueProvider*>& matched : matchedByCriterion)
        matching.addFrom(matched);

    return matching;
}

void CMetadataRegistry::sortByName(TPtrArray<const SMetadataFamily*>& families, UInt32 compareOptions)
{
    // The lambda captures nothing; the options reach it through userData as the address of the
    // parameter, which lives until the sort returns.
    families.sort([](const SMetadataFamily* family1, const SMetadataFamily* family2, void* userData) {
        return family1->mName.compareTo(family2->mName, *static_cast<const UInt32*>(userData));
    }, &compareOptions);
}

// Here userData carries the name style, which selects the names to compare; the comparison options
// are fixed.
void CMetadataRegistry::sortByName(TPtrArray<const CMetadataItem*>& items, UInt32 nameStyle)
{
    items.sort([](const CMetadataItem* item1, const CMetadataItem* item2, void* userData) {
        UInt32 style = *static_cast<const UInt32*>(userData);
        return item1->getName(style).compareTo(item2->getName(style), CString::kCompareSortByName);
    }, &nameStyle);
}

void CMetadataRegistry::copyValuesOfItems(const TPtrArray<const CMetadataItem*>& items,
        const CMetadataValueProvider& source, CMetadataValueStorage& destination)
{
    for (const CMetadataItem* item : items) {
        // An item the source has no value for is passed over, so the destination keeps what it
        // had: values are merged in, not cleared.
        if (!item->isReadOnly() && item->hasValue(source))
            item->copyValue(source, destination);
    }
}

void CMetadataRegistry::setMultipleValuesText(const CString& text)
{
    sMultipleValuesPlaceholder() = text;
}

// The reference leads to the shared string itself, so a later setMultipleValuesText shows through
// it.
const CString& CMetadataRegistry::getMultipleValuesText()
{
    return sMultipleValuesPlaceholder();
}
