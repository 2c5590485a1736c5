/*
 * Adds the iTunes family to the shared metadata registry, then one item for each ID that
 * sGetITunesItemIDs lists.
 */
#include "ITunesMetadata.h"

#include "CArray.h"
#include "CITunesMetadataItems.h"
#include "CQFMetadataRegistry.h"
#include "MetadataFamilyNames.h"

void sRegisterITunesMetadata()
{
    constexpr UInt32 kFamilyID = 'iTun';
    CQFMetadataRegistry& registry = *CQFMetadataRegistry::sGetShared();
    registry.registerFamily(kFamilyID, sGetITunesFamilyName(), CMetadataRegistry::kFamilyMaskCatalogues);
    for (UInt32 itemID : sGetITunesItemIDs()) {
        // This test alone decides the item's type: an ID it does not accept is registered as a
        // text item.
        if (sIsITunesUInt32Item(itemID))
            registry.registerItem(kFamilyID, CITunesUInt32MetadataItem(itemID));
        else
            registry.registerItem(kFamilyID, CITunesStringMetadataItem(itemID));
    }
}
