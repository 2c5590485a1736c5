// Items whose value is a date: Float64 seconds since 1 January 2001, 00:00 UTC, shown and read in the user's
// calendar and time zone with the item's date and time styles (1 short to 4 full, other values leave the part
// out). The value 0 is not shown. Text the formatter cannot read leaves the stored date as it is.

#pragma once

#include "TNumericMetadataItem.h"

class CUniversalTimeMetadataItem : public TFloatMetadataItem<Float64> {
public:
    CUniversalTimeMetadataItem(UInt32 itemID, const CString& name, const CString& nameWithFamily, UInt32 flags,
            UInt32 dateStyle, UInt32 timeStyle);

    UInt32 getDateStyle() const { return mDateStyle; }
    UInt32 getTimeStyle() const { return mTimeStyle; }

    UInt32 getValueTypeID() const override { return 'UnTi'; }
    CMetadataItem* copy() const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
    void setValueFromString(const CString& text, CMetadataValueStorage& storage) const override;

private:
    UInt32 mDateStyle;
    UInt32 mTimeStyle;
};
