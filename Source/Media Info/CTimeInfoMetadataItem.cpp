#include "CTimeInfoMetadataItem.h"

#include "CArray.h"
#include "CMetadataItemValueCompareInfo.h"
#include "CString.h"
#include "CTimeInfo.h"

CString CTimeInfoMetadataItem::getValueAsString(const CMetadataValueProvider& provider, bool) const
{
    return getValue(provider).getTimeString(getTimeFormat());
}

CMetadataItemValueCompareInfo* CTimeInfoMetadataItem::newValueCompareInfo(const CDictionaryX& dictionary) const
{
    return CMetadataItemValueCompareInfo::newWithDictionary(this, dictionary,
            CMetadataItemValueCompareInfo::kValueKindNumber);
}

CString CTimeInfoMetadataItem::getCompareValueString(const CDictionaryX& dictionary) const
{
    return CMetadataItemValueCompareInfo::getTimeText(dictionary, getTimeFormat());
}

CDictionaryX CTimeInfoMetadataItem::makeCompareInfoDictionaryFromString(UInt8 operation, const CString& text) const
{
    return CMetadataItemValueCompareInfo::newTimeDictionary(getItemID(), operation, text, getTimeFormat());
}

TPtrArray<const CMetadataValueProvider*> CTimeInfoMetadataItem::getMatchingValueProviders(
        const TPtrArray<const CMetadataValueProvider*>& providers,
        const CMetadataItemValueCompareInfo& compareInfo) const
{
    CTimeInfo value(CMetadataItemValueCompareInfo::getSeconds(compareInfo.getCompareInfoDictionary()));
    UInt32 operation = compareInfo.getOperation();
    return CMetadataItemValueCompareInfo::getMatching(providers, [&](const CMetadataValueProvider& provider) {
        return CMetadataItemValueCompareInfo::matchesNumber(getValue(provider), value, operation);
    });
}

SMetadataValueProviderInfo* CTimeInfoMetadataItem::newValueProviderInfo(const CMetadataValueProvider& provider) const
{
    return new TMetadataValueProviderInfo<CTimeInfo>(&provider, getValue(provider));
}

SMetadataValueProviderInfo::CompareProc CTimeInfoMetadataItem::getValueProviderInfoCompareProc() const
{
    return TMetadataValueProviderInfo<CTimeInfo>::compareValues;
}
