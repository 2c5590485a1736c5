// Time references kept twice, as seconds under one item and as a sample count under another ('BETS' and 'BETR',
// the Pro Tools and Sonic Solutions pairs). They are shown and read in the app-wide horizontal time unit: in
// samples exactly, in any other unit through a time text. The sample rate is the provider's audio rate, 44100
// when the provider has none.

#pragma once

#include "CUniversalTimeIntervalMetadataItem.h"

class CQFUniversalTimeIntervalMetadataItem : public CUniversalTimeIntervalMetadataItem {
public:
    // The item ID is the seconds item ID.
    CQFUniversalTimeIntervalMetadataItem(UInt32 secondsItemID, UInt32 sampleCountItemID, const CString& name,
            const CString& nameWithFamily, UInt32 flags);

    UInt32 getSampleCountItemID() const { return mSampleCountItemID; }

    CMetadataItem* copy() const override;
    CString getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const override;
    // Stores the seconds, then the sample count.
    void setValueFromString(const CString& text, CMetadataValueStorage& storage) const override;

private:
    UInt32 mSampleCountItemID;
};
