// What the MP4 reader and writer share about the atoms of an MP4 file: the container table given to the atom
// tree, the byte-swap procedure of each table atom (one procedure turns a payload to host order after reading and
// back to big-endian before writing), and the byte order of a payload so turned.

#pragma once

#include "ByteLayout.h"
#include "CAtom.h"

#include <bit>

class CAtomTree;

// The item atom types of an 'ilst' that hold a 'data' atom, in the order the tree is given them.
extern const OSType kMP4MetadataItemTypes[37];

// The movie's containers and those of its fragments, and with metadata 'udta', 'meta', 'ilst' and its item atoms.
void sAddMP4ContainerInfos(CAtomTree& tree, bool withMetadata);
// Null for atoms whose payload has no numbers to turn ('url ', 'meta', item atoms).
CAtom::SwapProc sGetMP4SwapProc(OSType type);

// A payload its swap procedure has turned for reading holds its numbers in the host's order.
constexpr Host::EByteOrder kMP4SwappedByteOrder =
        (std::endian::native == std::endian::big) ? Host::EByteOrder::kBigEndian : Host::EByteOrder::kLittleEndian;
