// Items whose value is a text: shown as stored, and an empty text is stored, not removed.

#pragma once

#include "CMetadataItem.h"

class CStringMetadataItem : public CMetadataItem {
public:
    using CMetadataItem::CMetadataItem;

    UInt32 getValueTypeID() const override { return 'Strn'; }
    CMetadataItem* copy() const override;
    void copyValue(const CMetadataValueProvider& source, CMetadataValueStorage& destination) const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
    void setValueFromString(const CString& text, CMetadataValueStorage& storage) const override;

    // Searched and sorted by the display text (kind 3): equality and containment ignore case and composition,
    // prefixes and suffixes are exact; sorting is localized and case-sensitive.
    CMetadataItemValueCompareInfo* newValueCompareInfo(const CDictionaryX& dictionary) const override;
    CString getCompareValueString(const CDictionaryX& dictionary) const override;
    CDictionaryX makeCompareInfoDictionary(UInt8 operation, const CString& text) const override;
    TPtrArray<const CMetadataValueProvider*> getMatchingValueProviders(
            const TPtrArray<const CMetadataValueProvider*>& providers,
            const CMetadataItemValueCompareInfo& compareInfo) const override;
    SMetadataValueProviderInfo* newValueProviderInfo(const CMetadataValueProvider& provider) const override;

protected:
    bool sortsByDisplayText() const override { return true; }

public:
    SInt32 (*getValueProviderInfoCompareProc() const)(const SMetadataValueProviderInfo* info1,
            const SMetadataValueProviderInfo* info2, void* ascending) override;
};
