// The Vorbis comment family ('Vorb', "Vorbis Comment", file-format tags): one text item per comment field.

#pragma once

#include "CStringMetadataItem.h"

// On the shared registry: the family, then its 17 items in their order.
void sRegisterVorbisCommentMetadata();

class CVorbisCommentStringMetadataItem : public CStringMetadataItem {
public:
    explicit CVorbisCommentStringMetadataItem(UInt32 itemID);
};
