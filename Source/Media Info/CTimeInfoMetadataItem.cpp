/*
 * Formats the duration a subclass's getValue computes, using getTimeFormat.
 */
#include "CTimeInfoMetadataItem.h"

#include "CString.h"
#include "CTimeInfo.h"

CString CTimeInfoMetadataItem::getValueAsString(const CMetadataValueProvider& provider, bool) const
{
    return getValue(provider).getTimeString(getTimeFormat());
}
