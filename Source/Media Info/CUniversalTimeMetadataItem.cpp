/*
 * Shows a stored number of seconds as a date and reads it back through SGregorianDate, using the
 * same two styles both ways. Empty text stands for no date in both directions.
 */
#include "CUniversalTimeMetadataItem.h"

#include "CString.h"
#include "SGregorianDate.h"

CUniversalTimeMetadataItem::CUniversalTimeMetadataItem(UInt32 itemID, const CString& name,
        const CString& nameWithFamily, UInt32 flags, UInt32 dateStyle, UInt32 timeStyle) :
        TFloatMetadataItem<Float64>(itemID, name, nameWithFamily, flags, 0, 0), mDateStyle(dateStyle),
        mTimeStyle(timeStyle)
{
}

CMetadataItem* CUniversalTimeMetadataItem::copy() const
{
    return new CUniversalTimeMetadataItem(getItemID(), getName(kNameStylePlain), getName(kNameStyleWithFamily),
            getFlags(), mDateStyle, mTimeStyle);
}

CString CUniversalTimeMetadataItem::getValueAsString(const CMetadataValueProvider& provider, bool) const
{
    Float64 time = getValue(provider);
    // The reference instant itself, 1 January 2001, 00:00 UTC, therefore cannot be shown as a
    // date.
    if (time == 0.0)
        return CString::mEmpty;

    return SGregorianDate(time).getString(mDateStyle, mTimeStyle);
}

void CUniversalTimeMetadataItem::setValueFromString(const CString& text, CMetadataValueStorage& storage) const
{
    if (text.isEmpty()) {
        // Clearing the text removes the value instead of reaching the parser, where it would count
        // as unreadable and leave the old date stored.
        storage.removeValue(getItemID());
        return;
    }

    // A mistyped date must not replace the stored one by the current time.
    TOptional<SGregorianDate> date = SGregorianDate::parse(text, mDateStyle, mTimeStyle);
    if (date.hasValue())
        storage.setFloat64(getItemID(), date->getUniversalTime());
}
