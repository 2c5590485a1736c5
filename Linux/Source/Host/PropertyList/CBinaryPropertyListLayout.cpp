/*
 * Reads and checks the trailer that closes a binary property list, and writes the parts of one
 * into a growing byte vector. A reader calls read() on the trailer's bytes, then isValid(), and
 * can trust the widths and offsets in its arithmetic once that says yes. A writer appends markers,
 * integers and text at the end of the vector and finishes with appendTrailer(), whose byte order
 * matches what read() expects. Numbers wider than a byte are big-endian throughout.
 */
#include "CBinaryPropertyListLayout.h"

#include "ByteLayout.h"

#include <bit>

namespace Host {

// Touches bytes[6] to bytes[31], so the caller must hand over 32 readable bytes; the first six are
// skipped. Nothing is checked here.
SBinaryPropertyListTrailer SBinaryPropertyListTrailer::read(const uint8_t* bytes)
{
    return {bytes[6], bytes[7], getBigEndian64(bytes + 8), getBigEndian64(bytes + 16), getBigEndian64(bytes + 24)};
}

bool SBinaryPropertyListTrailer::isValid(uint64_t listSize, EObjectsEnd objectsEnd) const
{
    constexpr uint64_t kHeaderSize = CBinaryPropertyListLayout::kHeaderSize;
    // Keeps the subtraction below from wrapping around.
    if (listSize < kHeaderSize + CBinaryPropertyListLayout::kTrailerSize)
        return false;
    uint64_t trailerStart = listSize - CBinaryPropertyListLayout::kTrailerSize;
    // A table that follows the objects leaves room for at least one byte of object after the
    // header.
    uint64_t leastTableOffset = (objectsEnd == kObjectsBeforeTable) ? kHeaderSize + 1 : kHeaderSize;

    // Order matters: the width is known to be nonzero before the division, and the table to start
    // no later than the trailer before the subtraction. Dividing the room avoids a product of
    // count and width that could overflow: with the trailer at 100, the table at 90 and a width of
    // 2, at most 5 objects pass.
    return (mOffsetWidth >= 1) && (mOffsetWidth <= 8) && (mReferenceWidth >= 1) && (mReferenceWidth <= 8) &&
            (mObjectCount >= 1) && (mTopObject < mObjectCount) && (mOffsetTableOffset >= leastTableOffset) &&
            (mOffsetTableOffset <= trailerStart) &&
            (mObjectCount <= (trailerStart - mOffsetTableOffset) / mOffsetWidth);
}

uint64_t SBinaryPropertyListTrailer::getObjectsEnd(uint64_t listSize, EObjectsEnd objectsEnd) const
{
    return (objectsEnd == kObjectsBeforeTable) ? mOffsetTableOffset :
            listSize - CBinaryPropertyListLayout::kTrailerSize;
}

bool CBinaryPropertyListLayout::hasCount(uint8_t marker)
{
    switch (getKind(marker)) {
        case kKindData:
        case kKindASCIIString:
        case kKindUTF16String:
        case kKindArray:
        case kKindSet:
        case kKindDictionary:
            return true;
        default:
            return false;
    }
}

uint32_t CBinaryPropertyListLayout::getRealWidth(uint8_t marker)
{
    return (marker == kMarkerReal32) ? 4 : (marker == kMarkerReal64) ? 8 : 0;
}

// The fewest bytes that hold the value: 0 gives 1, 0x1FF gives 2. The bound of 8 also keeps the
// shift below 64 bits, where it would be undefined.
uint32_t CBinaryPropertyListLayout::getByteWidth(uint64_t value)
{
    uint32_t width = 1;
    while ((width < 8) && ((value >> (8 * width)) != 0))
        width++;

    return width;
}

// Grows the bytes once: references and offsets are appended millions of times.
void CBinaryPropertyListLayout::appendUnsigned(std::vector<uint8_t>& bytes, uint64_t value, uint32_t width)
{
    size_t position = bytes.size();
    bytes.resize(position + width);
    putUnsigned(bytes.data() + position, value, width, EByteOrder::kBigEndian);
}

void CBinaryPropertyListLayout::appendInteger(std::vector<uint8_t>& bytes, uint64_t value)
{
    // Integers are stored in 1, 2, 4 or 8 bytes, with the power of two in the marker's low bits:
    // 70000 needs 3 bytes, is widened to 4, and the marker carries 2.
    uint32_t width = std::bit_ceil(getByteWidth(value));
    bytes.push_back((uint8_t) (kKindInteger | std::countr_zero(width)));
    appendUnsigned(bytes, value, width);
}

void CBinaryPropertyListLayout::appendMarker(std::vector<uint8_t>& bytes, uint8_t kind, uint64_t count)
{
    // A count equal to kCountFollows also takes the long form, as that value in the low bits
    // announces an integer after the marker.
    bytes.push_back((uint8_t) (kind | ((count < kCountFollows) ? count : kCountFollows)));
    if (count >= kCountFollows)
        appendInteger(bytes, count);
}

// The count is in UTF-16 units, not bytes. With isASCII each unit is cut to its low byte, so the
// caller must have made sure that the text fits.
void CBinaryPropertyListLayout::appendText(std::vector<uint8_t>& bytes, const char16_t* units, size_t count,
        bool isASCII)
{
    appendMarker(bytes, isASCII ? kKindASCIIString : kKindUTF16String, count);
    size_t position = bytes.size();
    bytes.resize(position + (isASCII ? count : 2 * count));
    uint8_t* at = bytes.data() + position;
    for (size_t i = 0; i < count; i++) {
        if (isASCII)
            *at++ = (uint8_t) units[i];
        else {
            putBigEndian16(at, units[i]);
            at += 2;
        }
    }
}

void CBinaryPropertyListLayout::appendTrailer(std::vector<uint8_t>& bytes, const SBinaryPropertyListTrailer& trailer)
{
    bytes.insert(bytes.end(), 6, 0);
    bytes.push_back((uint8_t) trailer.mOffsetWidth);
    bytes.push_back((uint8_t) trailer.mReferenceWidth);
    appendUnsigned(bytes, trailer.mObjectCount, 8);
    appendUnsigned(bytes, trailer.mTopObject, 8);
    appendUnsigned(bytes, trailer.mOffsetTableOffset, 8);
}

}
