// Items whose value is a duration that subclasses compute from the provider (for example a media info's
// duration): read-only information, shown in the item's time format.

#pragma once

#include "CMetadataItem.h"

class CTimeInfo;

class CTimeInfoMetadataItem : public CMetadataItem {
public:
    using CMetadataItem::CMetadataItem;

    UInt32 getValueTypeID() const override { return 'TInf'; }
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
    virtual CTimeInfo getValue(const CMetadataValueProvider& provider) const = 0;
    // The time text format: colon-separated fields.
    virtual UInt32 getTimeFormat() const { return 6; }

    // Searched as durations (kind 1): "value" holds Float32 seconds, entered and shown as time texts.
    CMetadataItemValueCompareInfo* newValueCompareInfo(const CDictionaryX& dictionary) const override;
    CString getCompareValueString(const CDictionaryX& dictionary) const override;
    CDictionaryX makeCompareInfoDictionaryFromString(UInt8 operation, const CString& text) const override;
    TPtrArray<const CMetadataValueProvider*> getMatchingValueProviders(
            const TPtrArray<const CMetadataValueProvider*>& providers,
            const CMetadataItemValueCompareInfo& compareInfo) const override;
    SMetadataValueProviderInfo* newValueProviderInfo(const CMetadataValueProvider& provider) const override;
    SInt32 (*getValueProviderInfoCompareProc() const)(const SMetadataValueProviderInfo* info1,
            const SMetadataValueProviderInfo* info2, void* ascending) override;
};
