// The MP4 metadata family ('MP4 ', "MPEG 4", file-format tags): its text items, whose only own code is naming,
// and the cover art. 'MsCv', a reference to the cover picture inside the file, is stored but not registered.

#pragma once

#include "CStringMetadataItem.h"

// On the shared registry: the family, then its 29 items in their order.
void sRegisterMP4Metadata();

class CMP4StringMetadataItem : public CStringMetadataItem {
public:
    explicit CMP4StringMetadataItem(UInt32 itemID);
};
