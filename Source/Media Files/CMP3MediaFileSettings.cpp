/*
 * Turns the MP3 settings into a byte blob and back. The constructor picks the row of a layout
 * table whose version equals the blob's first byte and takes each offset from that row, while
 * getData writes layout 3 alone, so an older blob is upgraded once it is stored again. Members
 * keep their in-class defaults until the text length has been checked, so a refused blob changes
 * nothing.
 */
#include "CMP3MediaFileSettings.h"

#include "ByteLayout.h"
#include "CData.h"

#include <vector>

namespace {

// Layout versions: whether the tag flags and the ID3v2 version are stored, where the extension choice and the
// text length are, how wide the length is, the least blob size and the text's units (UTF-16 or UTF-8).
struct SLayout {
    UInt8 mVersion;
    bool mHasFlags;
    UInt32 mChoiceOffset;
    UInt32 mLengthOffset;
    UInt32 mLengthByteCount;
    UInt32 mLeastSize;
    UInt32 mUnitSize;
};

// Versions must differ between rows, as the first fit ends the search. The least size of layout 3
// is also where its text starts, so an empty text is accepted.
constexpr SLayout kLayouts[] = {
        {1, false, 1, 2, 2, 514, 2},
        {2, true, 3, 5, 2, 517, 2},
        {3, true, 3, 5, 4, 9, 1},
};

}

CMP3MediaFileSettings::CMP3MediaFileSettings(const CData& data)
{
    const UInt8* bytes = static_cast<const UInt8*>(data.getBytePtr());
    UInt64 size = data.getSize();
    for (const SLayout& layout : kLayouts) {
        if ((size == 0) || (bytes[0] != layout.mVersion) || (size < layout.mLeastSize))
            continue;
        // For the layout 3 blob 3, 1, 1, 1, 1, 3, 0, 0, 0, 'm', 'p', 'g' the text starts at 5 + 4
        // = 9 and takes 3 * 1 bytes, which just fills the 12 bytes.
        UInt64 textStart = layout.mLengthOffset + layout.mLengthByteCount;
        UInt64 textSize = Host::getUnsigned(bytes + layout.mLengthOffset, layout.mLengthByteCount,
                                            Host::EByteOrder::kLittleEndian) *
                          layout.mUnitSize;
        if (textStart + textSize > size)
            return;
        if (layout.mHasFlags) {
            mWriteID3v1Tag = bytes[1] == 1;
            mWriteID3v2Tag = bytes[2] == 1;
            mID3v2VersionIndex = bytes[4];
        }
        mExtensionChoice = bytes[layout.mChoiceOffset];
        std::vector<UInt16> units;
        for (UInt64 index = 0; (layout.mUnitSize == 2) && (index < textSize); index += 2)
            units.push_back(Host::getLittleEndian16(bytes + textStart + index));
        mCustomExtension = (layout.mUnitSize == 1) ? CString((const char*) bytes + textStart, (SInt32) textSize)
                           : units.empty()         ? CString()
                                                   : CString(units.data(), (UInt32) units.size(),
                                                             CString::kEncodingUTF16Native);
        return;
    }
}

CData CMP3MediaFileSettings::getData() const
{
    CData text = mCustomExtension.getData(CString::kEncodingUTF8);
    UInt32 textSize = (UInt32) text.getSize();
    // The order must match the last row of kLayouts: flags, choice, version index, then the length
    // with its lowest byte first.
    std::vector<UInt8> bytes = {3, mWriteID3v1Tag, mWriteID3v2Tag, (UInt8) mExtensionChoice,
                                (UInt8) mID3v2VersionIndex};
    for (UInt32 index = 0; index < 4; index++)
        bytes.push_back((UInt8) (textSize >> (8 * index)));
    const UInt8* textBytes = static_cast<const UInt8*>(text.getBytePtr());
    bytes.insert(bytes.end(), textBytes, textBytes + textSize);
    return CData(bytes.data(), (UInt32) bytes.size());
}

CString CMP3MediaFileSettings::getExtension() const
{
    return (mExtensionChoice == 0) ? CString("mp3") : mCustomExtension;
}
