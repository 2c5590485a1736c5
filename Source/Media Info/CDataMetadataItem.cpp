/*
 * Copies a byte value from a provider to a storage under the item's ID, and gives no text.
 */
#include "CDataMetadataItem.h"

#include "CData.h"
#include "CString.h"

void CDataMetadataItem::copyValue(const CMetadataValueProvider& source, CMetadataValueStorage& destination) const
{
    destination.setData(getItemID(), source.getData(getItemID()));
}

CString CDataMetadataItem::getValueAsString(const CMetadataValueProvider&, bool) const
{
    return CString::mEmpty;
}
