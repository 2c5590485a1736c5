/*
 * Converts between stored seconds and time text by way of CTimeInfo, with one format for showing
 * and reading, so that an edited text is read by the rules that produced it.
 */
#include "CUniversalTimeIntervalMetadataItem.h"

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
    // Float32 keeps 24 significant bits, so long intervals lose fine fractions: near 100000
    // seconds the step is 1/128 second.
    return CTimeInfo((Float32) getValue(provider)).getTimeString(mTimeFormat);
}

void CUniversalTimeIntervalMetadataItem::setValueFromString(const CString& text,
        CMetadataValueStorage& storage) const
{
    CTimeInfo time;
    time.setTimeFromString(text, mTimeFormat);
    storage.setFloat32(getItemID(), time.getSecondCount());
}
