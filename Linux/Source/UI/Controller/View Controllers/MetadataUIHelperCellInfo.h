// What a text-and-button cell carries while it draws or tracks one row: the item and the row's storages (a copy
// of the array; the storages are not owned).

#pragma once

#include "CArray.h"

class CMetadataItem;
class CMetadataValueStorage;

class MetadataUIHelperCellInfo {
public:
    MetadataUIHelperCellInfo(const CMetadataItem& metadataItem,
                             const TPtrArray<CMetadataValueStorage*>& metadataValueStorages);

    UInt32 metadataItemID() const { return mMetadataItemID; }
    const TPtrArray<CMetadataValueStorage*>& metadataValueStorages() const { return mMetadataValueStorages; }

private:
    UInt32 mMetadataItemID;
    TPtrArray<CMetadataValueStorage*> mMetadataValueStorages;
};
