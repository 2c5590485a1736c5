#include "COutputFileName.h"

#include "CFilesystemPath.h"

#include <vector>

namespace {

bool sIsHighSurrogate(UInt16 unit) { return (unit >= 0xD800) && (unit <= 0xDBFF); }

// The embeddings, overrides and isolates, which can show a name's ending as another one.
bool sIsBidiControl(UInt16 unit)
{
    return ((unit >= 0x202A) && (unit <= 0x202E)) || ((unit >= 0x2066) && (unit <= 0x2069));
}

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

// Bidi controls become "_", and so does a first "." (a hidden file) or "-" (an option to a shell command) when asked.
CString sReplaceSurprises(const CString& name, bool replaceLeading)
{
    if (name.isEmpty())
        return name;
    std::vector<UInt16> units(name.getLength());
    name.get(units.data(), (UInt32) units.size(), CString::kEncodingUTF16BE);
    for (size_t index = 0; index < units.size(); index++) {
        auto* bytes = reinterpret_cast<UInt8*>(&units[index]);
        bool isLeading = replaceLeading && (index == 0) && (bytes[0] == 0) && ((bytes[1] == '.') || (bytes[1] == '-'));
        if (isLeading || sIsBidiControl((UInt16) ((bytes[0] << 8) | bytes[1]))) {
            bytes[0] = 0;
            bytes[1] = '_';
        }
    }

    return CString(units.data(), (UInt32) units.size(), CString::kEncodingUTF16BE);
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
    CString validEnding = sReplaceSurprises(name.getSubString(name.getLength() - endingLength), false);
    // An empty stem would leave the ending's "." first.
    validStem = validStem.isEmpty() ? CString("_") : sReplaceSurprises(validStem, true);
    return fit(validStem, validEnding);
}

CString COutputFileName::fit(const CString& stem, const CString& ending)
{
    // Every unit takes a byte at least: longer stems are cut at once, so that text of any length is cut in a few
    // steps rather than one per code point.
    CString fitted = cut(stem, kMaximumByteCount);
    CString name = fitted + ending;
    // The stem keeps its first code point, so that the ending never comes first.
    while ((name.getByteCount() > kMaximumByteCount) && (sLengthWithoutLastCodePoint(fitted) > 0)) {
        fitted = fitted.getSubString(0, sLengthWithoutLastCodePoint(fitted));
        name = fitted + ending;
    }

    return name;
}
