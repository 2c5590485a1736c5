#include "CUniversalTimeIntervalMetadataItem.h"

#include "CArray.h"
#include "CMetadataItemValueCompareInfo.h"
#include "CString.h"
#include "CTimeInfo.h"

CUniversalTimeIntervalMetadataItem::CUniversalTimeIntervalMetadataItem(UInt32 itemID, const CString& name,
        const CString& nameWithFamily, UInt32 flags, UInt32 timeFormat) :
        TFloatMetadataItem<Float64>(itemID, name, nameWithFamily, flags, 0, 0), mTimeFormat(timeFormat)
{
}

CMetadataItem* CUniversalTimeIntervalMetadataItem::copy() const
{
    return new CUniversalTimeIntervalMetadataItem(getItemID(), getName(kNameStylePlain),
            getName(kNameStyleWithFamily), getFlags(), mTimeFormat);
}

CString CUniversalTimeIntervalMetadataItem::getValueAsString(const CMetadataValueProvider& provider, bool) const
{
    return CTimeInfo((Float32) getValue(provider)).getTimeString(mTimeFormat);
}

void CUniversalTimeIntervalMetadataItem::setValueFromString(const CString& text,
        CMetadataValueStorage& storage) const
{
    CTimeInfo time;
    time.setTimeFromString(text, mTimeFormat);
    storage.setFloat32(getItemID(), time.getSecondCount());
}

CString CUniversalTimeIntervalMetadataItem::getCompareValueString(const CDictionaryX& dictionary) const
{
    return CMetadataItemValueCompareInfo::getTimeText(dictionary, mTimeFormat);
}

CDictionaryX CUniversalTimeIntervalMetadataItem::makeCompareInfoDictionaryFromString(UInt8 operation,
        const CString& text) const
{
    return CMetadataItemValueCompareInfo::newTimeDictionary(getItemID(), operation, text, mTimeFormat);
}

TPtrArray<const CMetadataValueProvider*> CUniversalTimeIntervalMetadataItem::getMatchingValueProviders(
        const TPtrArray<const CMetadataValueProvider*>& providers,
        const CMetadataItemValueCompareInfo& compareInfo) const
{
    Float32 value = CMetadataItemValueCompareInfo::getSeconds(compareInfo.getCompareInfoDictionary());
    UInt32 operation = compareInfo.getOperation();
    return CMetadataItemValueCompareInfo::getMatching(providers, [&](const CMetadataValueProvider& provider) {
        return CMetadataItemValueCompareInfo::matchesNumber((Float32) getValue(provider), value, operation);
    });
}
