#include "COutputFileName.h"

#include "CFilesystemPath.h"

#include <vector>

namespace {

bool sIsHighSurrogate(UInt16 unit) { return (unit >= 0xD800) && (unit <= 0xDBFF); }

// The UTF-16 unit at the index, read big-endian so that no byte-order mark is taken from the text.
UInt16 sGetUnitAt(const CString& text, UInt32 index)
{
    std::vector<UInt16> units(text.getLength());
    text.get(units.data(), (UInt32) units.size(), CString::kEncodingUTF16BE);
    const auto* bytes = reinterpret_cast<const UInt8*>(&units[index]);
    return (UInt16) ((bytes[0] << 8) | bytes[1]);
}

// The length of the text without its last code point.
UInt32 sLengthWithoutLastCodePoint(const CString& text)
{
    UInt32 length = text.getLength();
    return ((length >= 2) && sIsHighSurrogate(sGetUnitAt(text, length - 2))) ? length - 2 : length - 1;
}

} // namespace

CString COutputFileName::cut(const CString& text, UInt32 count)
{
    if (text.getLength() <= count)
        return text;
    if ((count > 0) && sIsHighSurrogate(sGetUnitAt(text, count - 1)))
        count--;

    return text.getSubString(0, count);
}

CString COutputFileName::make(const CString& stem, const CString& ending, bool replaceSpaces)
{
    CString name = CFilesystemPath::getValidName(stem + ending, replaceSpaces);
    if (name.isEmpty())
        return CString("_");

    // The valid-name step keeps lengths except for "." and "..", which give "_" and are short already.
    UInt32 endingLength = (name.getLength() >= ending.getLength()) ? ending.getLength() : 0;
    CString validStem = name.getSubString(0, name.getLength() - endingLength);
    CString validEnding = name.getSubString(name.getLength() - endingLength);
    while ((name.getByteCount() > kMaximumByteCount) && !validStem.isEmpty()) {
        validStem = validStem.getSubString(0, sLengthWithoutLastCodePoint(validStem));
        name = validStem + validEnding;
    }

    return name.isEmpty() ? CString("_") : name;
}
