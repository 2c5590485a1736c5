// The layout of binary property lists ("bplist00"): an 8-byte header, the objects, the offset table (one offset
// per object, of the trailer's offset width) and a 32-byte trailer; every number is big-endian. Each object opens
// with a marker: its kind in the high four bits, and a size or count in the low four. What this knows is the
// layout alone; what a list may hold, how much of it may be decoded and what a damaged list gets belong to its
// readers.

#pragma once

#include "ByteLayout.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Host {

// The trailer's fields, as read: isValid tells whether they describe a list of that size.
struct SBinaryPropertyListTrailer {
    // Where objects may lie: before the offset table (a list as written), or anywhere before the trailer.
    enum EObjectsEnd : uint8_t { kObjectsBeforeTable, kObjectsBeforeTrailer };

    uint32_t mOffsetWidth;
    uint32_t mReferenceWidth;
    uint64_t mObjectCount;
    uint64_t mTopObject;
    uint64_t mOffsetTableOffset;

    // The 32 bytes of the trailer.
    static SBinaryPropertyListTrailer read(const uint8_t* bytes);
    // Widths of 1 to 8 bytes, a top object among at least one, and an offset table that ends by the trailer and
    // (kObjectsBeforeTable) leaves at least one object byte before it.
    bool isValid(uint64_t listSize, EObjectsEnd objectsEnd) const;
    // Where the objects end in a list of that size.
    uint64_t getObjectsEnd(uint64_t listSize, EObjectsEnd objectsEnd) const;
};

// The start of an object: its marker, its count (the marker's low four bits, or the integer that follows them
// when they are 15) and where its contents begin.
struct SBinaryPropertyListObjectHeader {
    uint8_t mMarker;
    uint64_t mCount;
    uint64_t mContentStart;
};

class CBinaryPropertyListLayout {
public:
    static constexpr size_t kHeaderSize = 8;
    static constexpr size_t kTrailerSize = 32;
    static constexpr char kHeader[] = "bplist00";

    enum : uint8_t {
        kMarkerFalse = 0x08,
        kMarkerTrue = 0x09,
        kMarkerInteger1 = 0x10,
        kMarkerInteger2 = 0x11,
        kMarkerInteger4 = 0x12,
        kMarkerInteger8 = 0x13,
        kMarkerReal32 = 0x22,
        kMarkerReal64 = 0x23,
        kMarkerDate = 0x33,
    };
    // The high four bits of a marker.
    enum : uint8_t {
        kKindInteger = 0x10,
        kKindReal = 0x20,
        kKindData = 0x40,
        kKindASCIIString = 0x50,
        kKindUTF16String = 0x60,
        kKindUID = 0x80,
        kKindArray = 0xA0,
        kKindSet = 0xC0,
        kKindDictionary = 0xD0,
    };
    // A count marker's low four bits that say the count follows as an integer object.
    static constexpr uint8_t kCountFollows = 0x0F;

    static uint8_t getKind(uint8_t marker) { return marker & 0xF0; }
    // Data, strings and containers carry a count; the other kinds are whole in their marker and fixed contents.
    static bool hasCount(uint8_t marker)
    {
        constexpr uint16_t kCountedKinds = (1 << (kKindData >> 4)) | (1 << (kKindASCIIString >> 4)) |
                (1 << (kKindUTF16String >> 4)) | (1 << (kKindArray >> 4)) | (1 << (kKindSet >> 4)) |
                (1 << (kKindDictionary >> 4));
        return ((kCountedKinds >> (marker >> 4)) & 1) != 0;
    }
    static bool isContainer(uint8_t marker)
    {
        return (getKind(marker) == kKindArray) || (getKind(marker) == kKindDictionary);
    }
    // The width of an integer object (1, 2, 4, 8 or 16 bytes, and larger for markers no writer makes).
    static uint32_t getIntegerWidth(uint8_t marker) { return 1u << (marker & 0x0F); }
    // Of a real object, 4 or 8; 0 for other markers.
    static uint32_t getRealWidth(uint8_t marker)
    {
        return (marker == kMarkerReal32) ? 4 : (marker == kMarkerReal64) ? 8 : 0;
    }

    // Writing, inline: references, offsets and markers are appended millions of times. The number of bytes (1 to
    // 8) that hold the value.
    static uint32_t getByteWidth(uint64_t value)
    {
        uint32_t width = 1;
        while ((width < 8) && ((value >> (8 * width)) != 0))
            width++;

        return width;
    }
    // Grows the bytes once.
    static void appendUnsigned(std::vector<uint8_t>& bytes, uint64_t value, uint32_t width)
    {
        size_t position = bytes.size();
        bytes.resize(position + width);
        putUnsigned(bytes.data() + position, value, width, EByteOrder::kBigEndian);
    }
    // Marker 0x10 to 0x13 and 1, 2, 4 or 8 bytes: the smallest that holds the value.
    static void appendInteger(std::vector<uint8_t>& bytes, uint64_t value)
    {
        uint32_t width = std::bit_ceil(getByteWidth(value));
        bytes.push_back((uint8_t) (kKindInteger | std::countr_zero(width)));
        appendUnsigned(bytes, value, width);
    }
    // Counts up to 14 go into the marker's low four bits; larger ones follow it as an integer object.
    static void appendMarker(std::vector<uint8_t>& bytes, uint8_t kind, uint64_t count)
    {
        bytes.push_back((uint8_t) (kind | ((count < kCountFollows) ? count : kCountFollows)));
        if (count >= kCountFollows)
            appendInteger(bytes, count);
    }
    // An ASCII string object of the units when all of them are (the caller knows), UTF-16 otherwise.
    static void appendText(std::vector<uint8_t>& bytes, const char16_t* units, size_t count, bool isASCII);
    static void appendTrailer(std::vector<uint8_t>& bytes, const SBinaryPropertyListTrailer& trailer);
};

}
