/*
 * Converts the AIFF output settings to a byte blob and back. Reading picks a row of a layout table
 * by the blob's first byte and takes the field positions from that row, so one parser serves three
 * layouts, while writing emits version 3 alone. The fields are set only after the size checks have
 * passed, so a refused blob leaves the defaults in place.
 */
#include "CAIFFMediaFileSettings.h"

#include "ByteLayout.h"
#include "CData.h"

#include <vector>

namespace {

CString sGetUTF16Text(const UInt8* bytes, UInt32 count)
{
    std::vector<UInt16> units;
    for (UInt32 index = 0; index < count; index++)
        units.push_back(Host::getLittleEndian16(bytes + (2 * index)));
    return units.empty() ? CString() : CString(units.data(), count, CString::kEncodingUTF16Native);
}

// Layout versions: where the text length and the text start, how wide the length is, whether the tag version is
// stored, the least blob size and the text's units.
struct SLayout {
    UInt8 mVersion;
    UInt32 mLengthOffset;
    UInt32 mLengthByteCount;
    bool mHasTagVersion;
    UInt32 mLeastSize;
    UInt32 mUnitSize;
};

// Versions 1 and 2 need room for 255 UTF-16 units, whatever the text length: 4 + 510 = 514 and 5 +
// 510 = 515 bytes. Version 3 needs only its 7 fixed bytes.
constexpr SLayout kLayouts[] = {
    {1, 2, 2, false, 514, 2},
    {2, 3, 2, true, 515, 2},
    {3, 3, 4, true, 7, 1},
};

}

CAIFFMediaFileSettings::CAIFFMediaFileSettings() : mExtensionChoice(kExtensionAIF), mTagVersion(1) {}

CAIFFMediaFileSettings::CAIFFMediaFileSettings(const CData& data) : CAIFFMediaFileSettings()
{
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    UInt64 size = data.getSize();
    if (size == 0)
        return;
    for (const SLayout& layout : kLayouts) {
        if ((bytes[0] != layout.mVersion) || (size < layout.mLeastSize))
            continue;
        UInt64 textStart = layout.mLengthOffset + layout.mLengthByteCount;
        UInt64 textSize = Host::getUnsigned(bytes + layout.mLengthOffset, layout.mLengthByteCount, Host::EByteOrder::kLittleEndian) *
                          layout.mUnitSize;
        // The stored length is checked before any text is read: in version 3, a length of 10 needs
        // 7 + 10 = 17 bytes.
        if (textStart + textSize > size)
            return;
        mExtensionChoice = bytes[1];
        mTagVersion = layout.mHasTagVersion ? bytes[2] : 1;
        mCustomExtension = (layout.mUnitSize == 2) ? sGetUTF16Text(bytes + textStart, (UInt32) textSize / 2) :
                                                     CString((const char*) bytes + textStart, (SInt32) textSize);
        return;
    }
}

CData CAIFFMediaFileSettings::getData() const
{
    CData text = mCustomExtension.getData(CString::kEncodingUTF8);
    UInt32 textSize = (UInt32) text.getSize();
    Host::SPayloadBuilder bytes(Host::EByteOrder::kLittleEndian);
    // Must match the version 3 row above: the length at offset 3, the text at 7.
    bytes.u8(3).u8((UInt8) mExtensionChoice).u8((UInt8) mTagVersion).u32(textSize).bytes(text.getBytePtr(), textSize);
    return CData(bytes.mBytes.data(), (UInt32) bytes.mBytes.size());
}

CString CAIFFMediaFileSettings::getExtension() const
{
    return (mExtensionChoice == kExtensionAIF) ? CString("aif") :
           (mExtensionChoice == kExtensionAIFF) ? CString("aiff") : mCustomExtension;
}
