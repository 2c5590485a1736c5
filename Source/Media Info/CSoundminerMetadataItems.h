// The Soundminer family ('SNDM', outside libraries) and its fifteen items, and the reading of an 'SNDM' chunk
// body: big-endian records of a size, a type (0xA9 and three letters), a text length, a language code 0 and the
// UTF-8 text. A record that breaks those rules ends the reading; the values stored before it stay. Nothing writes
// the chunk.

#pragma once

#include "CStringMetadataItem.h"

class CData;
class CMetadataValueStorage;

class CSoundminerStringMetadataItem : public CStringMetadataItem {
public:
    explicit CSoundminerStringMetadataItem(UInt32 itemID);
};

void sRegisterSoundminerMetadata();
void sReadSoundminerChunk(const CData& chunkBody, CMetadataValueStorage& storage);
