// Items whose value is a text: shown as stored, and an empty text is stored, not removed.

#pragma once

#include "CMetadataItem.h"

class CStringMetadataItem : public CMetadataItem {
public:
    using CMetadataItem::CMetadataItem;

    UInt32 getValueTypeID() const override { return 'Strn'; }
    CMetadataItem* copy() const override;
    void copyValue(const CMetadataValueProvider& source, CMetadataValueStorage& destination) const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
    void setValueFromString(const CString& text, CMetadataValueStorage& storage) const override;
};
