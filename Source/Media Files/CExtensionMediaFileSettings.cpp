/*
 * Turns a settings blob of either layout into the choice and the custom extension, and writes the
 * pair back in the second layout, so a version 1 blob read and saved again comes out as version 2.
 */
#include "CExtensionMediaFileSettings.h"

#include "CData.h"

#include <vector>

namespace {

UInt32 sGetLittleEndian(const UInt8* bytes, UInt32 byteCount)
{
    UInt32 value = 0;
    for (UInt32 index = 0; index < byteCount; index++)
        value |= (UInt32) bytes[index] << (8 * index);
    return value;
}

}

CExtensionMediaFileSettings::CExtensionMediaFileSettings(const CData& data, const char* defaultExtension) :
    mDefaultExtension(defaultExtension)
{
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    UInt64 size = data.getSize();
    if ((size > 513) && (bytes[0] == 1)) {
        UInt64 unitCount = sGetLittleEndian(bytes + 2, 2);
        // Checked before any member is assigned, so a text cut short leaves the defaults: 300
        // units need 4 + 600 = 604 bytes.
        if (4 + (2 * unitCount) > size)
            return;
        std::vector<UInt16> units;
        for (UInt64 index = 0; index < unitCount; index++)
            units.push_back((UInt16) sGetLittleEndian(bytes + 4 + (2 * index), 2));
        mExtensionChoice = bytes[1];
        if (!units.empty())
            mCustomExtension = CString(units.data(), (UInt32) unitCount, CString::kEncodingUTF16Native);
    } else if ((size >= 6) && (bytes[0] == 2)) {
        UInt64 byteCount = sGetLittleEndian(bytes + 2, 4);
        // The length is held in 64 bits, so one near the 32-bit limit cannot wrap the sum past
        // this check.
        if (6 + byteCount > size)
            return;
        mExtensionChoice = bytes[1];
        mCustomExtension = CString((const char*) bytes + 6, (SInt32) byteCount);
    }
}

CData CExtensionMediaFileSettings::getData() const
{
    CData text = mCustomExtension.getData(CString::kEncodingUTF8);
    UInt32 textSize = (UInt32) text.getSize();
    std::vector<UInt8> bytes = {2, (UInt8) mExtensionChoice};
    for (UInt32 index = 0; index < 4; index++)
        bytes.push_back((UInt8) (textSize >> (8 * index)));
    const UInt8* textBytes = static_cast<const UInt8*>(text.getBytePtr());
    bytes.insert(bytes.end(), textBytes, textBytes + textSize);
    return CData(bytes.data(), (UInt32) bytes.size());
}

CString CExtensionMediaFileSettings::getExtension() const
{
    // The default is kept as a bare pointer, so the text given to the constructor must outlive the
    // object, as a literal does.
    return (mExtensionChoice == 0) ? CString(mDefaultExtension) : mCustomExtension;
}
