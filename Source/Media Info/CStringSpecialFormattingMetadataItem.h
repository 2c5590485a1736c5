// Items whose value is a UInt64 byte count, shown as the byte-count text of the item's format code (its option
// bits; 96 gives 1024-based units) and read back with a unit ("1.5 MB", "2 KiB") or as plain digits.

#pragma once

#include "TNumericMetadataItem.h"

class CStringSpecialFormattingMetadataItem : public TIntegerMetadataItem<UInt64> {
public:
    CStringSpecialFormattingMetadataItem(UInt32 itemID, const CString& name, const CString& nameWithFamily,
            UInt32 flags, UInt32 formatCode);

    UInt32 getFormatCode() const { return mFormatCode; }

    UInt32 getValueTypeID() const override { return 'StSF'; }
    CMetadataItem* copy() const override;
    // An absent value shows as a count of 0.
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
    // A format code without byte-count bits (the low ten) stores 0.
    void setValueFromString(const CString& text, CMetadataValueStorage& storage) const override;

private:
    UInt32 mFormatCode;
};
