// Items whose value is an interval in Float64 seconds, shown and read as a time text in the item's format. An
// absent value shows as zero seconds; a parsed value is stored as a Float32 (any number getter reads it).

#pragma once

#include "TNumericMetadataItem.h"

class CUniversalTimeIntervalMetadataItem : public TFloatMetadataItem<Float64> {
public:
    CUniversalTimeIntervalMetadataItem(UInt32 itemID, const CString& name, const CString& nameWithFamily,
            UInt32 flags, UInt32 timeFormat);

    UInt32 getTimeFormat() const { return mTimeFormat; }

    UInt32 getValueTypeID() const override { return 'UnTI'; }
    CMetadataItem* copy() const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
    void setValueFromString(const CString& text, CMetadataValueStorage& storage) const override;

private:
    UInt32 mTimeFormat;
};
