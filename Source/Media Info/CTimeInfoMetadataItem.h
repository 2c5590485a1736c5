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
};
