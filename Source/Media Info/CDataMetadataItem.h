// Items whose value is bytes; each format's subclass gives its own value type code and text forms.

#pragma once

#include "CMetadataItem.h"

class CDataMetadataItem : public CMetadataItem {
public:
    using CMetadataItem::CMetadataItem;

    void copyValue(const CMetadataValueProvider& source, CMetadataValueStorage& destination) const override;
    // The empty text; setValueFromString stays the base's (nothing).
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
};
