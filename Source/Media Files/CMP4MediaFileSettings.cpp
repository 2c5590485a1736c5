/*
 * Decodes a settings blob in the constructor and encodes one in getData; choice 0 and an empty
 * custom text stand until both the layout and the text length have passed their checks.
 */
#include "CMP4MediaFileSettings.h"

#include "ByteLayout.h"
#include "CData.h"

#include <vector>

namespace {

}

CMP4MediaFileSettings::CMP4MediaFileSettings(const CData& data, const CString& defaultExtension) :
    mExtensionChoice(0), mDefaultExtension(defaultExtension)
{
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    UInt64 size = data.getSize();
    bool isLayout1 = (size >= 514) && (bytes[0] == 1);
    bool isLayout2 = (size >= 6) && (bytes[0] == 2);
    if (!isLayout1 && !isLayout2)
        return;

    UInt64 textStart = isLayout1 ? 4 : 6;
    // Layout 1 counts UTF-16 units in 16 bits, layout 2 counts bytes in 32 bits. Either way the
    // sum tested below fits easily in 64 bits, so a huge length cannot wrap around and pass.
    UInt64 textSize = isLayout1 ? 2 * (UInt64) Host::getLittleEndian16(bytes + 2) : Host::getLittleEndian32(bytes + 2);
    if (textStart + textSize > size)
        return;

    mExtensionChoice = bytes[1];
    if (isLayout2)
        mCustomExtension = CString((const char*) bytes + textStart, (SInt32) textSize);
    else if (textSize > 0) {
        std::vector<UInt16> units;
        for (UInt64 offset = textStart; offset < textStart + textSize; offset += 2)
            units.push_back(Host::getLittleEndian16(bytes + offset));
        mCustomExtension = CString(units.data(), (UInt32) units.size(), CString::kEncodingUTF16Native);
    }
}

CData CMP4MediaFileSettings::getData() const
{
    CData text = mCustomExtension.getData(CString::kEncodingUTF8);
    UInt32 textSize = (UInt32) text.getSize();
    // Choice 1 with the text "m4a" gives 2, 1, 3, 0, 0, 0 and the three letters: the length is
    // little-endian and counts UTF-8 bytes, not characters.
    std::vector<UInt8> bytes = {2, (UInt8) mExtensionChoice};
    for (UInt32 index = 0; index < 4; index++)
        bytes.push_back((UInt8) (textSize >> (8 * index)));
    const UInt8* textBytes = static_cast<const UInt8*>(text.getBytePtr());
    bytes.insert(bytes.end(), textBytes, textBytes + textSize);

    return CData(bytes.data(), (UInt32) bytes.size());
}

CString CMP4MediaFileSettings::getExtension() const
{
    return (mExtensionChoice == 0) ? mDefaultExtension : mCustomExtension;
}
