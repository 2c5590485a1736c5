// Reads binary property lists ("bplist00") into read-only dictionary views: strings are decoded when the list is
// opened, every other value when it is first asked for, and each value is kept once made.
//
// Values: booleans, integers of 1, 2, 4 and 8 bytes (signed, of the same width), 4- and 8-byte reals, ASCII and
// UTF-16 strings, dictionaries, and arrays of strings or of dictionaries. Keys of any other kind (data, dates,
// arrays of numbers, mixed arrays, empty arrays) read as absent. Sizes, counts, positions and references are
// checked against the data, counts before any arithmetic: the reader never reads outside it.
//
// Each string is decoded once per offset (indexes that alias one offset share it), and each container, by its
// offset, is viewed at most once: a second reference to it, or one from inside itself, reads as absent. What the
// views decode (the units of strings, the references of containers) may total kDecodedBytesPerByte times the
// data's size: strings past it refuse the list, containers past it read as absent.

#pragma once

#include "CDictionary.h"
#include "SError.h"

class CByteParceller;

class CBinaryPropertyList {
public:
    // The view of the top-level dictionary, or an empty dictionary with the error set ('BiPL' 1 for data that is
    // not a binary property list with a dictionary at its top). The parceller stands at the start of the list; it
    // is shared with the views, not consumed.
    // *decodedByteCount (when not null) follows what the views decode; it must outlive them.
    static CDictionary dictionaryFrom(const CByteParceller& parceller, SError& error,
                                      UInt64* decodedByteCount = nullptr);

    static constexpr UInt64 kDecodedBytesPerByte = 8;
};

constexpr SError kBinaryPropertyListUnknownFormatError = makeError('BiPL', 1);
