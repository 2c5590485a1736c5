// What the MP4 reader and writer share about the atoms of an MP4 file: the container table given to the atom
// tree, the byte-swap procedure of each table atom (one procedure turns a payload to host order after reading and
// back to big-endian before writing), and reads of big-endian fields in the bytes that stay as stored.

#pragma once

#include "CAtom.h"

class CAtomTree;

// The item atom types of an 'ilst' that hold a 'data' atom, in the order the tree is given them.
extern const OSType kMP4MetadataItemTypes[37];

// The movie's containers and those of its fragments, and with metadata 'udta', 'meta', 'ilst' and its item atoms.
void sAddMP4ContainerInfos(CAtomTree& tree, bool withMetadata);
// Null for atoms whose payload has no numbers to turn ('url ', 'meta', item atoms).
CAtom::SwapProc sGetMP4SwapProc(OSType type);

UInt16 sGetMP4UInt16(const UInt8* bytes);
UInt32 sGetMP4UInt32(const UInt8* bytes);
void sPutMP4UInt32(UInt8* bytes, UInt32 value);

// Host-order fields of a swapped payload, read without alignment.
UInt16 sGetHostUInt16(const UInt8* bytes);
UInt32 sGetHostUInt32(const UInt8* bytes);
UInt64 sGetHostUInt64(const UInt8* bytes);
