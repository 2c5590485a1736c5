// Concrete forms of the abstract item classes, for tests.

#pragma once

#include "CDataMetadataItem.h"
#include "CString.h"
#include "CTimeInfo.h"
#include "CTimeInfoMetadataItem.h"

// Every item of this class answers with the same value type, whatever ID it was built with.
class CTestDataMetadataItem : public CDataMetadataItem {
public:
    using CDataMetadataItem::CDataMetadataItem;

    UInt32 getValueTypeID() const override { return 'APIC'; }
    CMetadataItem* copy() const override
    {
        // Rebuilds the item from its ID, both names and flags, so a field added to the class has
        // to be passed here too.
        return new CTestDataMetadataItem(getItemID(), getName(0), getName(1), getFlags());
    }
};

// A duration read from the provider's 'DURA' seconds.
class CTestTimeInfoMetadataItem : public CTimeInfoMetadataItem {
public:
    using CTimeInfoMetadataItem::CTimeInfoMetadataItem;

    CMetadataItem* copy() const override
    {
        return new CTestTimeInfoMetadataItem(getItemID(), getName(0), getName(1), getFlags());
    }
    CTimeInfo getValue(const CMetadataValueProvider& provider) const override
    {
        // The item's own ID plays no part: the value is read from 'DURA' whichever item asks.
        return CTimeInfo(provider.getFloat32('DURA'));
    }
};
