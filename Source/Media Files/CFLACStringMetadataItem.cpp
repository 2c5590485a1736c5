/*
 * Registers the FLAC comment family with the shared metadata registry, then one displayable and
 * editable text item for each ID in the table.
 */
#include "CFLACStringMetadataItem.h"

#include "MetadataFamilyNames.h"
#include "CQFMetadataRegistry.h"
#include "CString.h"

namespace {

constexpr UInt32 kFamilyID = 'FLAC';

// The IDs differ by case alone in places, as 'FLCo' and 'FLCO' or 'FLCN' and 'FLCn', so their case
// must be kept exactly.
const UInt32 sItemIDs[] = {'FLAl', 'FLAr', 'FLCo', 'FLCO', 'FLCN', 'FLCn', 'FLCp', 'FLDa', 'FLDe', 'FLEn', 'FLGe',
        'FLIS', 'FLLi', 'FLLo', 'FLOr', 'FLPe', 'FLTi', 'FLTr', 'FLVe', 'FLYe'};

} // namespace

void sRegisterFLACMetadata()
{
    CQFMetadataRegistry& registry = *CQFMetadataRegistry::sGetShared();
    registry.registerFamily(kFamilyID, sGetFLACCommentFamilyName(), CMetadataRegistry::kFamilyMaskFileFormatTags);
    for (UInt32 itemID : sItemIDs)
        registry.registerItem(kFamilyID, CFLACStringMetadataItem(itemID));
}

CFLACStringMetadataItem::CFLACStringMetadataItem(UInt32 itemID) :
        CStringMetadataItem(itemID, sGetFLACCommentItemName(itemID, false), sGetFLACCommentItemName(itemID, true),
                kMetadataItemFlagDisplayable | kMetadataItemFlagEditable)
{
}
