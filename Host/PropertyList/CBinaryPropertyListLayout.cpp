/*
 * Reads and checks the trailer that ends a binary property list, and appends text objects and the
 * trailer while one is written. A reader passes the last 32 bytes to read and must have isValid
 * accept the result before it relies on getObjectsEnd or on any offset or width. On the writing
 * side the trailer goes last, since it holds the place of the offset table.
 */
#include "CBinaryPropertyListLayout.h"

namespace Host {

SBinaryPropertyListTrailer SBinaryPropertyListTrailer::read(const uint8_t* bytes)
{
    // Bytes 0 to 5 are not looked at; appendTrailer writes them as zeros.
    return {bytes[6], bytes[7], getBigEndian64(bytes + 8), getBigEndian64(bytes + 16), getBigEndian64(bytes + 24)};
}

bool SBinaryPropertyListTrailer::isValid(uint64_t listSize, EObjectsEnd objectsEnd) const
{
    constexpr uint64_t kHeaderSize = CBinaryPropertyListLayout::kHeaderSize;
    // Must come first: for a list under 40 bytes the subtraction below would wrap to a huge
    // offset.
    if (listSize < kHeaderSize + CBinaryPropertyListLayout::kTrailerSize)
        return false;
    uint64_t trailerStart = listSize - CBinaryPropertyListLayout::kTrailerSize;
    uint64_t leastTableOffset = (objectsEnd == kObjectsBeforeTable) ? kHeaderSize + 1 : kHeaderSize;

    // The order matters: the width is known to be nonzero before the division, and the table to
    // start by the trailer before the subtraction. Dividing also avoids the overflow that count
    // times width could have. In a list of 100 bytes the trailer starts at 68, so a table at 50
    // with 2-byte offsets has room for 18 / 2 = 9 objects.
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

void CBinaryPropertyListLayout::appendText(std::vector<uint8_t>& bytes, const char16_t* units, size_t count,
        bool isASCII)
{
    appendMarker(bytes, isASCII ? kKindASCIIString : kKindUTF16String, count);
    size_t position = bytes.size();
    bytes.resize(position + (isASCII ? count : 2 * count));
    uint8_t* at = bytes.data() + position;
    if (isASCII)
        for (size_t i = 0; i < count; i++)
            at[i] = (uint8_t) units[i];
    else
        for (size_t i = 0; i < count; i++)
            putBigEndian16(at + 2 * i, units[i]);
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
