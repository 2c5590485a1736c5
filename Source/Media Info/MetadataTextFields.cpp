/*
 * Converts between counted byte fields and texts, with UTF-8 as the preferred encoding in both
 * directions. The reader lets the validity check choose the encoding, and the writer cuts at a
 * character boundary so that the check still passes on a shortened field.
 */
#include "MetadataTextFields.h"

#include "CData.h"

#include <algorithm>

bool sIsValidUTF8(const UInt8* bytes, size_t count)
{
    for (size_t index = 0; index < count;) {
        UInt8 byte = bytes[index];
        // The lead byte gives the sequence length; 0 marks a byte that cannot begin a character.
        size_t length = (byte < 0x80) ? 1 : ((byte >> 5) == 6) ? 2 : ((byte >> 4) == 14) ? 3 : ((byte >> 3) == 30) ? 4 : 0;
        if ((length == 0) || (index + length > count))
            return false;
        for (size_t next = 1; next < length; next++)
            if ((bytes[index + next] & 0xC0) != 0x80)
                return false;
        index += length;
    }
    return true;
}

CString sGetTextField(const UInt8* bytes, size_t count, UInt32 fallbackEncoding)
{
    count = std::find(bytes, bytes + count, 0) - bytes;

    return CString((const char*) bytes, (SInt32) count,
            sIsValidUTF8(bytes, count) ? CString::kEncodingUTF8 : fallbackEncoding);
}

std::vector<UInt8> sGetUTF8Field(const CString& text, size_t maximumByteCount)
{
    CData data = text.getData(CString::kEncodingUTF8);
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    size_t count = std::min<size_t>(data.getSize(), maximumByteCount);
    // bytes[count] is the first byte left out. With "ab" and a two-byte character cut at 3, it is
    // a continuation byte, so count drops to 2.
    if (count < data.getSize())
        while ((count > 0) && ((bytes[count] & 0xC0) == 0x80))
            count--;

    return std::vector<UInt8>(bytes, bytes + count);
}
