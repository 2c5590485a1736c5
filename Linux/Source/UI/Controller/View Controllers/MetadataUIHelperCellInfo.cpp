/*
 * Stores the item's ID and a copy of the storage pointers, so neither the item nor the caller's
 * array is referenced later.
 */
#include "MetadataUIHelperCellInfo.h"

#include "CMetadataItem.h"

MetadataUIHelperCellInfo::MetadataUIHelperCellInfo(const CMetadataItem& metadataItem,
                                                   const TPtrArray<CMetadataValueStorage*>& metadataValueStorages) :
        mMetadataItemID(metadataItem.getItemID())
{
    mMetadataValueStorages.addFrom(metadataValueStorages);
}
