// The FLAC comment family ('FLAC', "FLAC Comment", file-format tags): one text item per comment field.

#pragma once

#include "CStringMetadataItem.h"

// On the shared registry: the family, then its 20 items in their order.
void sRegisterFLACMetadata();

class CFLACStringMetadataItem : public CStringMetadataItem {
public:
    explicit CFLACStringMetadataItem(UInt32 itemID);
};
