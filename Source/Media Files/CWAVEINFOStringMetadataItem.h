// The WAVE INFO family ('INFO', file-format tags): one text item per RIFF INFO chunk ID. The WAVE reader and
// writer take the family's items from the registry, in registration order.

#pragma once

#include "CStringMetadataItem.h"

class CWAVEINFOStringMetadataItem : public CStringMetadataItem {
public:
    explicit CWAVEINFOStringMetadataItem(UInt32 itemID);
};

// Run by the WAVE file type's registration at start-up.
void sRegisterWAVEInfoMetadata();
