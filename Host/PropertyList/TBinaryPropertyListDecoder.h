// Reads the parts of a binary property list (trailer, offset table, object headers, numbers and references), each
// checked against the list before a byte is read: objects lie between the header and the end the trailer's rule
// gives, table entries between the table and the trailer. A false result says the bytes are not there (or the
// source could not give them); the reader on top decides what that makes of the list.
//
// The source gives count bytes at a position the decoder has checked, as a pointer to them (into its own bytes,
// or into the buffer of count bytes it is handed), or null when it cannot:
//     const uint8_t* get(uint64_t position, uint64_t count, uint8_t* buffer);

#pragma once

#include "ByteLayout.h"
#include "CBinaryPropertyListLayout.h"

namespace Host {

// A list in memory: bytes that outlive the decoder.
struct SBinaryPropertyListBytes {
    const uint8_t* mBytes;

    const uint8_t* get(uint64_t position, uint64_t, uint8_t*) const { return mBytes + position; }

    // Offsets and references of a checked list, the hottest reads: the 32 bytes of the trailer follow every one
    // of them, so 8 bytes can be loaded at once and the width shifted out.
    static uint64_t getBeforeTrailer(const uint8_t* bytes, uint32_t width)
    {
        return getBigEndian64(bytes) >> (64 - 8 * width);
    }
};

template <typename TSource> class TBinaryPropertyListDecoder {
public:
    // How a count that follows its marker is told: by an integer marker of 1 to 8 bytes (anything else is no
    // list), or, as lenient readers have it, 2, 4 or 8 bytes by markers 0x11 to 0x13 and 1 byte by any other.
    enum ECountMarkers : uint8_t { kCountMarkersChecked, kCountMarkersOfAnyKind };

    TBinaryPropertyListDecoder(const TSource& source, uint64_t size, SBinaryPropertyListTrailer::EObjectsEnd objectsEnd,
                               ECountMarkers countMarkers = kCountMarkersChecked) :
        mSource(source), mSize(size), mObjectsEndRule(objectsEnd), mCountMarkers(countMarkers)
    {}

    TSource& getSource() { return mSource; }
    uint64_t getSize() const { return mSize; }
    const SBinaryPropertyListTrailer& getTrailer() const { return mTrailer; }

    // Takes the 32 bytes of the trailer of a list of at least the header's and the trailer's size; false when they
    // do not describe the list.
    bool readTrailer(const uint8_t* bytes)
    {
        mTrailer = SBinaryPropertyListTrailer::read(bytes);
        if (!mTrailer.isValid(mSize, mObjectsEndRule))
            return false;
        mObjectsEnd = mTrailer.getObjectsEnd(mSize, mObjectsEndRule);

        return true;
    }

    // count units of unitSize bytes at position, all of them among the objects.
    bool hasBytes(uint64_t position, uint64_t count, uint64_t unitSize) const
    {
        return (position >= CBinaryPropertyListLayout::kHeaderSize) && (position <= mObjectsEnd) &&
                (count <= (mObjectsEnd - position) / unitSize);
    }
    // The big-endian number of width (1 to 8) bytes at position, among the objects.
    bool readUnsigned(uint64_t position, uint32_t width, uint64_t& value) const
    {
        return hasBytes(position, width, 1) && readNumber(position, width, value);
    }
    // The offset of the object at index from the offset table; false for an index past the object count.
    bool readOffset(uint64_t index, uint64_t& offset) const
    {
        if (index >= mTrailer.mObjectCount)
            return false;
        uint32_t width = mTrailer.mOffsetWidth;
        uint64_t position = mTrailer.mOffsetTableOffset + index * width;
        uint64_t trailerStart = mSize - CBinaryPropertyListLayout::kTrailerSize;

        return (position <= trailerStart) && (width <= trailerStart - position) && readNumber(position, width, offset);
    }
    // The marker at offset and, for the kinds that carry one, the count that follows it.
    bool readHeader(uint64_t offset, SBinaryPropertyListObjectHeader& header) const
    {
        uint64_t marker;
        if (!readUnsigned(offset, 1, marker))
            return false;
        header.mMarker = (uint8_t) marker;
        header.mCount = marker & 0x0F;
        header.mContentStart = offset + 1;
        if ((header.mCount != CBinaryPropertyListLayout::kCountFollows) ||
                !CBinaryPropertyListLayout::hasCount(header.mMarker))
            return true;

        uint64_t countMarker;
        if (!readUnsigned(header.mContentStart, 1, countMarker))
            return false;
        uint32_t width = getCountWidth((uint8_t) countMarker);
        if ((width == 0) || !readUnsigned(header.mContentStart + 1, width, header.mCount))
            return false;
        header.mContentStart += 1 + width;

        return true;
    }
    // The header of the object at index.
    bool readObjectHeader(uint64_t index, uint64_t& offset, SBinaryPropertyListObjectHeader& header) const
    {
        return readOffset(index, offset) && readHeader(offset, header);
    }

private:
    bool readNumber(uint64_t position, uint32_t width, uint64_t& value) const
    {
        uint8_t buffer[8];
        const uint8_t* bytes = mSource.get(position, width, buffer);
        if (bytes == nullptr)
            return false;
        value = getUnsigned(bytes, width, EByteOrder::kBigEndian);

        return true;
    }
    // 0 for a marker that tells no count.
    uint32_t getCountWidth(uint8_t marker) const
    {
        if (mCountMarkers == kCountMarkersOfAnyKind)
            return ((marker >= 0x11) && (marker <= 0x13)) ? CBinaryPropertyListLayout::getIntegerWidth(marker) : 1;

        return ((CBinaryPropertyListLayout::getKind(marker) == CBinaryPropertyListLayout::kKindInteger) &&
                ((marker & 0x0F) <= 3)) ? CBinaryPropertyListLayout::getIntegerWidth(marker) : 0;
    }

    // A source may keep what its last read did.
    mutable TSource mSource;
    uint64_t mSize;
    SBinaryPropertyListTrailer::EObjectsEnd mObjectsEndRule;
    ECountMarkers mCountMarkers;
    SBinaryPropertyListTrailer mTrailer = {};
    uint64_t mObjectsEnd = 0;
};

}
