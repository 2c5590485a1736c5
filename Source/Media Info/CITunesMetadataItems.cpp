/*
 * Builds the iTunes text and UInt32 items: each constructor looks its ID up twice in the name
 * table, with false and with true, and hands both names to its base.
 */
#include "CITunesMetadataItems.h"

#include "MetadataFamilyNames.h"

namespace {

constexpr UInt32 kShownFlags = CMetadataItem::kMetadataItemFlagDisplayable | CMetadataItem::kMetadataItemFlagEditable;

} // namespace

CITunesStringMetadataItem::CITunesStringMetadataItem(UInt32 itemID) :
        CStringMetadataItem(itemID, sGetITunesItemName(itemID, false), sGetITunesItemName(itemID, true), kShownFlags)
{
}

CITunesUInt32MetadataItem::CITunesUInt32MetadataItem(UInt32 itemID) :
        TIntegerMetadataItem<UInt32>(itemID, sGetITunesItemName(itemID, false), sGetITunesItemName(itemID, true),
                kShownFlags)
{
}
