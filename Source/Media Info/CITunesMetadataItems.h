// The two classes of iTunes library items: texts and UInt32 values, named from the iTunes name table with the
// flags 6. A copy is a plain text or UInt32 item with the same ID, names and flags.

#pragma once

#include "CStringMetadataItem.h"
#include "TNumericMetadataItem.h"

class CITunesStringMetadataItem : public CStringMetadataItem {
public:
    explicit CITunesStringMetadataItem(UInt32 itemID);
};

class CITunesUInt32MetadataItem : public TIntegerMetadataItem<UInt32> {
public:
    explicit CITunesUInt32MetadataItem(UInt32 itemID);
};
