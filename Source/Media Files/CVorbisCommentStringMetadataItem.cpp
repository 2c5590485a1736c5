/*
 * Registers the Vorbis comment family with the shared metadata registry, then one displayable and
 * editable text item for each ID of its table.
 */
#include "CVorbisCommentStringMetadataItem.h"

#include "MetadataFamilyNames.h"
#include "CQFMetadataRegistry.h"
#include "CString.h"

namespace {

constexpr UInt32 kFamilyID = 'Vorb';

// Items are registered in this order. An ID added here also needs its names from
// sGetVorbisCommentItemName, which the item's constructor asks for.
const UInt32 sItemIDs[] = {'VoAl', 'VoAr', 'VoCo', 'VoCn', 'VoCp', 'VoDa', 'VoDe', 'VoEn', 'VoGe', 'VoIS', 'VoLi',
        'VoLo', 'VoOr', 'VoPe', 'VoTi', 'VoTr', 'VoVe'};

} // namespace

void sRegisterVorbisCommentMetadata()
{
    CQFMetadataRegistry& registry = *CQFMetadataRegistry::sGetShared();
    registry.registerFamily(kFamilyID, sGetVorbisCommentFamilyName(), CMetadataRegistry::kFamilyMaskFileFormatTags);
    for (UInt32 itemID : sItemIDs)
        registry.registerItem(kFamilyID, CVorbisCommentStringMetadataItem(itemID));
}

CVorbisCommentStringMetadataItem::CVorbisCommentStringMetadataItem(UInt32 itemID) :
        CStringMetadataItem(itemID, sGetVorbisCommentItemName(itemID, false),
                sGetVorbisCommentItemName(itemID, true), kMetadataItemFlagDisplayable | kMetadataItemFlagEditable)
{
}
