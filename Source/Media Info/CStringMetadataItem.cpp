#include "CStringMetadataItem.h"

#include "CMetadataItemValueCompareInfo.h"
#include "CString.h"

CMetadataItem* CStringMetadataItem::copy() const
{
    return new CStringMetadataItem(getItemID(), getName(kNameStylePlain), getName(kNameStyleWithFamily), getFlags());
}

void CStringMetadataItem::copyValue(const CMetadataValueProvider& source, CMetadataValueStorage& destination) const
{
    destination.setString(getItemID(), source.getString(getItemID()));
}

CString CStringMetadataItem::getValueAsString(const CMetadataValueProvider& provider, bool) const
{
    return provider.getString(getItemID());
}

void CStringMetadataItem::setValueFromString(const CString& text, CMetadataValueStorage& storage) const
{
    storage.setString(getItemID(), text);
}

CMetadataItemValueCompareInfo* CStringMetadataItem::newValueCompareInfo(const CDictionaryX& dictionary) const
{
    return CMetadataItemValueCompareInfo::newWithDictionary(this, dictionary,
            CMetadataItemValueCompareInfo::kValueKindText);
}

CString CStringMetadataItem::getCompareValueString(const CDictionaryX& dictionary) const
{
    return dictionary.getString(CMetadataItemValueCompareInfo::getValueKey(), CString::mEmpty);
}

CDictionaryX CStringMetadataItem::makeCompareInfoDictionary(UInt8 operation, const CString& text) const
{
    CDictionaryX dictionary = CMetadataItemValueCompareInfo::newDictionary(getItemID(), operation);
    dictionary.setString(CMetadataItemValueCompareInfo::getValueKey(), text);
    return dictionary;
}

TPtrArray<const CMetadataValueProvider*> CStringMetadataItem::getMatchingValueProviders(
        const TPtrArray<const CMetadataValueProvider*>& providers,
        const CMetadataItemValueCompareInfo& compareInfo) const
{
    CString value = getCompareValueString(compareInfo.getCompareInfoDictionary());
    UInt32 operation = compareInfo.getOperation();
    return CMetadataItemValueCompareInfo::getMatching(providers, [&](const CMetadataValueProvider& provider) {
        // Subclasses show coded values (genres, copyrights) as texts: they are searched by what they show.
        return CMetadataItemValueCompareInfo::matchesText(getValueAsString(provider, false), value, operation);
    });
}

SMetadataValueProviderInfo* CStringMetadataItem::newValueProviderInfo(const CMetadataValueProvider& provider) const
{
    return new TMetadataValueProviderInfo<CString>(&provider, getValueAsString(provider, false));
}

SMetadataValueProviderInfo::CompareProc CStringMetadataItem::getValueProviderInfoCompareProc() const
{
    return [](const SMetadataValueProviderInfo* info1, const SMetadataValueProviderInfo* info2, void* ascending) {
        SInt32 result = static_cast<const TMetadataValueProviderInfo<CString>*>(info1)->mValue.compareTo(
                static_cast<const TMetadataValueProviderInfo<CString>*>(info2)->mValue, CString::kCompareDefault);
        return *static_cast<const bool*>(ascending) ? result : -result;
    };
}
