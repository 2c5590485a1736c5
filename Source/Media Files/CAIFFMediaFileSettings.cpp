#include "CAIFFMediaFileSettings.h"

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

CString sGetUTF16Text(const UInt8* bytes, UInt32 count)
{
    std::vector<UInt16> units;
    for (UInt32 index = 0; index < count; index++)
        units.push_back((UInt16) sGetLittleEndian(bytes + (2 * index), 2));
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
        UInt64 textSize = (UInt64) sGetLittleEndian(bytes + layout.mLengthOffset, layout.mLengthByteCount) *
                          layout.mUnitSize;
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
    std::vector<UInt8> bytes = {3, (UInt8) mExtensionChoice, (UInt8) mTagVersion};
    for (UInt32 index = 0; index < 4; index++)
        bytes.push_back((UInt8) (textSize >> (8 * index)));
    const UInt8* textBytes = static_cast<const UInt8*>(text.getBytePtr());
    bytes.insert(bytes.end(), textBytes, textBytes + textSize);
    return CData(bytes.data(), (UInt32) bytes.size());
}

CString CAIFFMediaFileSettings::getExtension() const
{
    return (mExtensionChoice == kExtensionAIF) ? CString("aif") :
           (mExtensionChoice == kExtensionAIFF) ? CString("aiff") : mCustomExtension;
}
