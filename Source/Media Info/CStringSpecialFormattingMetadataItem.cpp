/*
 * Turns a UInt64 byte count into text and back. The format code given at construction steers both
 * directions, and copy passes it on.
 */
#include "CStringSpecialFormattingMetadataItem.h"

#include "CString.h"

namespace {

constexpr UInt32 kByteCountBits = 0x3FF;

} // namespace

CStringSpecialFormattingMetadataItem::CStringSpecialFormattingMetadataItem(UInt32 itemID, const CString& name,
        const CString& nameWithFamily, UInt32 flags, UInt32 formatCode) :
        TIntegerMetadataItem<UInt64>(itemID, name, nameWithFamily, flags), mFormatCode(formatCode)
{
}

CMetadataItem* CStringSpecialFormattingMetadataItem::copy() const
{
    return new CStringSpecialFormattingMetadataItem(getItemID(), getName(kNameStylePlain),
            getName(kNameStyleWithFamily), getFlags(), mFormatCode);
}

CString CStringSpecialFormattingMetadataItem::getValueAsString(const CMetadataValueProvider& provider, bool) const
{
    return CString(getValue(provider), SNumberTextOptions{mFormatCode});
}

void CStringSpecialFormattingMetadataItem::setValueFromString(const CString& text,
        CMetadataValueStorage& storage) const
{
    // The code only decides whether the text is read at all: 96 (0x60) has bits inside the mask,
    // so the text is parsed, while 1024 (0x400) has none and gives 0.
    UInt64 byteCount = ((mFormatCode & kByteCountBits) != 0) ? text.getByteSize() : 0;
    storage.setUInt64(getItemID(), byteCount);
}
