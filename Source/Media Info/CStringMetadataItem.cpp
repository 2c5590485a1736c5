/*
 * Hands a text through unchanged between provider, storage and user, filed under the item's own ID
 * in each direction.
 */
#include "CStringMetadataItem.h"

#include "CString.h"

CMetadataItem* CStringMetadataItem::copy() const
{
    return new CStringMetadataItem(getItemID(), getName(kNameStylePlain), getName(kNameStyleWithFamily), getFlags());
}

void CStringMetadataItem::copyValue(const CMetadataValueProvider& source, CMetadataValueStorage& destination) const
{
    // There is no test for an absent value: whatever getString answers is written to the
    // destination.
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
