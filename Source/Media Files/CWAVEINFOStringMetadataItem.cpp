/*
 * Registers the INFO family with the shared metadata registry, then one displayable and editable
 * text item for each ID of its table.
 */
#include "CWAVEINFOStringMetadataItem.h"

#include "CQFMetadataRegistry.h"
#include "MetadataFamilyNames.h"

namespace {

constexpr UInt32 kFamilyID = 'INFO';
constexpr UInt32 kShownFlags = CMetadataItem::kMetadataItemFlagDisplayable | CMetadataItem::kMetadataItemFlagEditable;
// The WAVE file code writes INFO values in this order and passes over IDs whose family is not
// INFO, so an ID added here becomes both readable and writable.
const UInt32 sItemIDs[] = {'IARL', 'IART', 'ICMS', 'ICMT', 'ICOP', 'ICRD', 'ICRP', 'IDIM', 'IDPI', 'IENG', 'IGNR',
        'IKEY', 'ILGT', 'IMED', 'INAM', 'IPLT', 'IPRD', 'ISBJ', 'ISFT', 'ISHP', 'ISRC', 'ISRF', 'ITCH'};

} // namespace

CWAVEINFOStringMetadataItem::CWAVEINFOStringMetadataItem(UInt32 itemID) :
        CStringMetadataItem(itemID, sGetWAVEInfoItemName(itemID, false), sGetWAVEInfoItemName(itemID, true),
                kShownFlags)
{
}

void sRegisterWAVEInfoMetadata()
{
    CQFMetadataRegistry* registry = CQFMetadataRegistry::sGetShared();
    registry->registerFamily(kFamilyID, sGetWAVEInfoFamilyName(), CMetadataRegistry::kFamilyMaskFileFormatTags);
    for (UInt32 itemID : sItemIDs)
        registry->registerItem(kFamilyID, CWAVEINFOStringMetadataItem(itemID));
}
