// The registry of metadata families, their items (one prototype each) and the equivalences between items of
// different families, with optional converters. Registration happens at start-up on the main thread, always
// family, then its items, then equivalences; afterwards the registry is only read, from any thread, without locks.
//
// Registering an equivalence whose item is not registered, and asking for the family of an item whose family
// was never registered, are programming errors: they stop the program. Other queries answer null or empty.
// Records and prototypes live as long as the registry, replaced ones included.

#pragma once

#include "CArray.h"
#include "CMetadataValueStorage.h"
#include "CString.h"

class CMetadataItem;
class CMetadataItemValueCompareInfo;
struct CMetadataRegistryInternals;

struct SMetadataFamily {
    UInt32 mFamilyID;
    CString mName;
    // One bit of the family masks.
    UInt32 mMask;
};

// The value of the owning item may be taken from this record's item, through a converter when one is given.
struct SEquivalentMetadataItemInfo {
    using DataConverterProc = void (*)(CData& result, UInt32 equivalentItemID,
            const CMetadataValueProvider& provider);
    using UInt32ConverterProc = UInt32 (*)(UInt32 equivalentItemID, const CMetadataValueProvider& provider);
    using StringConverterProc = void (*)(CString& result, UInt32 equivalentItemID,
            const CMetadataValueProvider& provider);

    const CMetadataItem* mItem;
    DataConverterProc mDataConverterProc = nullptr;
    UInt32ConverterProc mUInt32ConverterProc = nullptr;
    StringConverterProc mStringConverterProc = nullptr;
};

class CMetadataRegistry {
public:
    // Family masks; callers combine them.
    enum : UInt32 {
        kFamilyMaskFileFormatTags = 1,
        kFamilyMaskGeneralInformation = 2,
        kFamilyMaskAudioTracks = 4,
        kFamilyMaskVideoTracks = 8,
        kFamilyMaskFiles = 32,
        kFamilyMaskAssets = 64,
        kFamilyMaskCatalogues = 128,
    };

    // Query flags; they combine. getFamilies looks at kQueryFlagSortByName only.
    enum : UInt32 {
        kQueryFlagDisplayable = 1,
        kQueryFlagEditable = 2,
        kQueryFlagDisplayableOrCustomEditor = 4,
        kQueryFlagSortByName = 8,
    };

    CMetadataRegistry();
    virtual ~CMetadataRegistry();

    CMetadataRegistry(const CMetadataRegistry&) = delete;
    CMetadataRegistry& operator=(const CMetadataRegistry&) = delete;

    // A family or item registered again replaces the earlier record (an item's equivalences are forgotten).
    void registerFamily(UInt32 familyID, const CString& name, UInt32 mask);
    // Keeps a copy of the item as the prototype.
    void registerItem(UInt32 familyID, const CMetadataItem& item);
    // Both ways, naming the items found by getItem.
    void registerEquivalentItems(UInt32 itemID, UInt32 otherItemID);
    void registerEquivalentItemsWithConverter(UInt32 itemID, UInt32 otherItemID,
            SEquivalentMetadataItemInfo::DataConverterProc dataConverterProc);
    // One way: the to-item's value may be taken from the from-item.
    void registerEquivalentItemWithUInt32Converter(UInt32 fromItemID, UInt32 toItemID,
            SEquivalentMetadataItemInfo::UInt32ConverterProc uInt32ConverterProc);
    void registerEquivalentItemWithStringConverter(UInt32 fromItemID, UInt32 toItemID,
            SEquivalentMetadataItemInfo::StringConverterProc stringConverterProc);

    virtual bool areItemsEquivalent(const CMetadataItem& item, const CMetadataItem& otherItem) const;
    // In registration order; the records belong to the registry.
    virtual TPtrArray<const SEquivalentMetadataItemInfo*> getEquivalentItemInfos(UInt32 itemID) const;
    virtual TPtrArray<const SMetadataFamily*> getFamilies(UInt32 mask, UInt32 flags) const;
    virtual const SMetadataFamily* getFamilyOfItem(UInt32 itemID) const;
    // Items of the families that share a bit with the mask; sorted by their names in the style with flag 8
    // (ignoring case, digit runs by value), else in no particular order.
    virtual TPtrArray<const CMetadataItem*> getItems(UInt32 mask, UInt32 flags, UInt32 nameStyle) const;
    virtual TPtrArray<const CMetadataItem*> getItemsOfFamily(UInt32 familyID, UInt32 flags,
            UInt32 nameStyle) const;
    virtual const CMetadataItem* getItem(UInt32 itemID) const;
    // Through the item's own parsing, so that a typed item stores a typed value; an item not registered here keeps
    // the text.
    void setValueFromString(UInt32 itemID, const CString& text, CMetadataValueStorage& storage) const;
    // Copies every value the source has of the items of the mask that are not read-only.
    virtual void copyValues(UInt32 mask, const CMetadataValueProvider& source,
            CMetadataValueStorage& destination) const;

    // The item's text of the first provider when all agree, else the placeholder "<MULTIPLE VALUES PLACEHOLDER>"
    // (the first text with firstValueWhenDifferent, which also asks for the editing form); empty without
    // providers.
    CString getCommonValueAsString(const CMetadataItem& item,
            const TPtrArray<const CMetadataValueProvider*>& providers, bool firstValueWhenDifferent) const;
    // The application's own placeholder, set once at launch before other threads ask.
    static void setMultipleValuesText(const CString& text);
    static const CString& getMultipleValuesText();

    // Match modes of several criteria.
    enum : UInt32 {
        kMatchModeAny = 0,
        kMatchModeAll = 1,
    };

    // Criteria from their stored dictionaries ("itemID", or "dataTypeID" in older ones), in order; those of items
    // not registered or not searchable are dropped. The array owns its criteria.
    TPtrArray<CMetadataItemValueCompareInfo*> createValueCompareInfos(const CArrayX& dictionaries) const;
    static CArrayX getValueCompareInfoDictionaries(const TPtrArray<CMetadataItemValueCompareInfo*>& compareInfos);
    // Mode 1: the providers matching every criterion, in their order (all of them without criteria). Any other
    // mode: those matching any criterion, grouped by the first criterion each matches (none without criteria).
    // Reads only, so any thread may match at once.
    static TPtrArray<const CMetadataValueProvider*> getMatchingValueProviders(
            const TPtrArray<const CMetadataValueProvider*>& providers, UInt32 matchMode,
            const TPtrArray<CMetadataItemValueCompareInfo*>& compareInfos);

protected:
    // Ascending by name with the text comparison options.
    static void sortByName(TPtrArray<const SMetadataFamily*>& families, UInt32 compareOptions);
    // Ascending by the names in the style, ignoring case, digit runs by value.
    static void sortByName(TPtrArray<const CMetadataItem*>& items, UInt32 nameStyle);
    static void copyValuesOfItems(const TPtrArray<const CMetadataItem*>& items,
            const CMetadataValueProvider& source, CMetadataValueStorage& destination);

private:
    void addEquivalent(UInt32 itemID, UInt32 equivalentItemID, const SEquivalentMetadataItemInfo& converters);

    CMetadataRegistryInternals* mInternals;
};
