/*
 * Turns the stored settings of a WAVE file into a record and back, and lists the file name
 * extensions that record asks for. The constructor picks a layout by the first byte and checks its
 * lengths before it sets a field, so a refused blob leaves the defaults in place. Whatever layout
 * was read, getData writes the newest, so loading and storing a record converts an older blob.
 */
#include "CWAVEMediaFileSettings.h"

#include "ByteLayout.h"
#include "CArray.h"
#include "CData.h"

#include <cstring>
#include <vector>

namespace {

// UTF-16 units in host order.
CString sReadUTF16Text(const UInt8* bytes, UInt32 count)
{
    if (count == 0)
        return CString();
    std::vector<UInt16> units(count);
    // In layout 2 the text starts at byte 5, an odd offset, so the units are copied out instead of
    // being read in place.
    std::memcpy(units.data(), bytes, count * 2);
    return CString(units.data(), count, CString::kEncodingUTF16Native);
}

}

CWAVEMediaFileSettings::CWAVEMediaFileSettings(const CData& data)
{
    UInt32 size = data.getSize();
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    if (size == 0)
        return;
    // Each layout: its minimum size, then where the text's length and the text sit.
    switch (bytes[0]) {
        case 1:
            // The count is in two-byte units: 255 of them need 4 + 510 = 514 bytes, just the
            // minimum size, while 256 need 516.
            if ((size < 514) || (4 + ((UInt32) Host::getLittleEndian16(bytes + 2) * 2) > size))
                return;
            mExtensionIndex = bytes[1];
            mCustomExtension = sReadUTF16Text(bytes + 4, (UInt32) Host::getLittleEndian16(bytes + 2));
            break;
        case 2:
            if ((size < 515) || (5 + ((UInt32) Host::getLittleEndian16(bytes + 3) * 2) > size))
                return;
            mExtensionIndex = bytes[1];
            mID3TagVersionIndex = bytes[2];
            mCustomExtension = sReadUTF16Text(bytes + 5, (UInt32) Host::getLittleEndian16(bytes + 3));
            break;
        case 3:
            // Summed in 64 bits, since 7 + 0xFFFFFFFF would wrap to 6 in 32 bits and pass. From
            // this layout on the length counts bytes.
            if ((size < 7) || ((UInt64) 7 + Host::getLittleEndian32(bytes + 3) > size))
                return;
            mExtensionIndex = bytes[1];
            mID3TagVersionIndex = bytes[2];
            mCustomExtension = CString((const char*) bytes + 7, (SInt32) Host::getLittleEndian32(bytes + 3));
            break;
        case 4:
            if ((size < 8) || ((UInt64) 8 + Host::getLittleEndian32(bytes + 4) > size))
                return;
            mIsExtensible = bytes[1] == 1;
            mExtensionIndex = bytes[2];
            mID3TagVersionIndex = bytes[3];
            mCustomExtension = CString((const char*) bytes + 8, (SInt32) Host::getLittleEndian32(bytes + 4));
            break;
        case 5:
            if ((size < 12) || ((UInt64) 12 + Host::getLittleEndian32(bytes + 8) > size))
                return;
            mIsExtensible = bytes[1] == 1;
            mExtensionIndex = bytes[2];
            mID3TagVersionIndex = bytes[3];
            mLargeFileFormat = Host::getLittleEndian32(bytes + 4);
            mCustomExtension = CString((const char*) bytes + 12, (SInt32) Host::getLittleEndian32(bytes + 8));
            break;
        default:
            break;
    }
}

CData CWAVEMediaFileSettings::getData() const
{
    CData text = mCustomExtension.getData(CString::kEncodingUTF8);
    // A three-byte extension gives 15 bytes, which the constructor accepts as 12 + 3; without text
    // the 12 bytes are the least it takes for version 5.
    std::vector<UInt8> bytes(12 + text.getSize());
    bytes[0] = 5;
    bytes[1] = mIsExtensible ? 1 : 0;
    bytes[2] = (UInt8) mExtensionIndex;
    bytes[3] = (UInt8) mID3TagVersionIndex;
    Host::putLittleEndian32(bytes.data() + 4, mLargeFileFormat);
    Host::putLittleEndian32(bytes.data() + 8, text.getSize());
    if (text.getSize() > 0)
        std::memcpy(bytes.data() + 12, text.getBytePtr(), text.getSize());

    return CData(bytes.data(), (UInt32) bytes.size());
}

TArray<CString> CWAVEMediaFileSettings::getExtensions() const
{
    static const char* const kNames[] = {"wav", "wave", "bwf", "bwave"};
    TNArray<CString> extensions;
    // An index of 4 or more, even one straight from a blob, takes the custom text, so the lookup
    // stays inside the four names.
    extensions.add((mExtensionIndex < 4) ? CString(kNames[mExtensionIndex]) : mCustomExtension);
    // This name has to come second, because a file completed as Wave64 takes name index 1.
    if ((mLargeFileFormat == 'WV64') && (mExtensionIndex != kExtensionCustom))
        extensions.add(CString("w64"));

    return extensions;
}
