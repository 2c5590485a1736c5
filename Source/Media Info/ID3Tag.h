// Reading ID3 tags into metadata and writing them from metadata: ID3v1 (the 128 bytes at the end of a file) and
// ID3v2 versions 2.2, 2.3 and 2.4 are read, ID3v1, 2.2 and 2.3 are written. Every frame becomes a value of the ID3
// family's items, keyed by its version 2.3 frame ID; pictures stay in the file and are stored as references.
//
// Reading is tolerant and never reads outside the tag: a missing mark or a tag longer than its region gives no
// tag, a frame running past the tag ends parsing with the earlier values kept, and unknown frames are logged and
// dropped. Unsynchronisation, extended headers, footers, compressed and encrypted frames are taken raw. Writing
// never fails: missing or empty values give no frame.

#pragma once

#include "CData.h"
#include "SError.h"

class CMetadataValueProvider;
class CMetadataValueStorage;

// Byte access to the region that holds a tag; every procedure gets the caller's user pointer.
using ID3SizeProc = UInt64 (*)(void* userData);
// Origin 0 from the start, 1 from the current position, 2 back from the end.
using ID3SeekProc = SError (*)(void* userData, UInt32 origin, UInt64 offset);
// Any error, also too few bytes, makes the reader give up.
using ID3ReadProc = SError (*)(void* userData, void* buffer, UInt64 count);

// The 128-byte ID3v1 tag at the end of the region, or empty.
CData sReadID3v1TagData(ID3SizeProc sizeProc, ID3SeekProc seekProc, ID3ReadProc readProc, void* userData);
// The whole ID3v2 tag at the start of the region, header included, or empty.
CData sReadID3v2TagData(ID3SizeProc sizeProc, ID3SeekProc seekProc, ID3ReadProc readProc, void* userData);

void sParseID3v1TagData(const CData& tag, CMetadataValueStorage& storage);
// The tag offset is the file position of the tag's first byte (pictures are referred to by file position).
void sParseID3v2TagData(const CData& tag, CMetadataValueStorage& storage, UInt64 tagOffset);
// Stores the value of one frame; the data offset is the file position of the frame's data.
void sReadID3v2Tag(UInt32 frameID, UInt32 versionIndex, const CData& frameData, CMetadataValueStorage& storage,
        UInt64 dataOffset);

CData sCreateID3v1TagData(const CMetadataValueProvider& metadata);
CData sCreateID3v22TagData(const CMetadataValueProvider& metadata);
CData sCreateID3v23TagData(const CMetadataValueProvider& metadata);
// The data of one frame without its header; empty when the frame is not to be written.
CData sAddID3v2Tag(UInt32 itemID, const CMetadataValueProvider& metadata, UInt32 versionIndex);
