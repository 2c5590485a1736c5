/*
 * Registers the Soundminer items and turns the records of a chunk into stored metadata values.
 * Registration runs from a static initialiser. Reading checks each record's header, then looks its
 * type up in a table that leads to the item to store. A new item needs an entry in both the item
 * list and the type table, or it is registered but not filled, or filled but not registered here.
 */
#include "CSoundminerMetadataItems.h"

#include "ByteLayout.h"
#include "CData.h"
#include "CLogServices.h"
#include "CQFMetadataRegistry.h"
#include "MetadataFamilyNames.h"
#include "TNumericMetadataItem.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr UInt32 kFamilyID = 'SNDM';
constexpr UInt32 kShownFlags = CMetadataItem::kMetadataItemFlagDisplayable | CMetadataItem::kMetadataItemFlagEditable;
// Four bytes of record size, four of type, two of text length and two of language code.
constexpr size_t kRecordHeaderSize = 12;

// In registration order.
const UInt32 sItemIDs[] = {'SMAl', 'SMAu', 'SMBP', 'SMCa', 'SMCo', 'SMCD', 'SMDe', 'SMGe', 'SMIn', 'SMKe', 'SMPr',
        'SMPu', 'SMSo', 'SMTT', 'SMUI'};

struct SRecordType {
    UInt32 mType;
    UInt32 mItemID;
};

// 0 for a type that is passed over.
const SRecordType sRecordTypes[] = {{0xA9616C62, 'SMAl'}, {0xA9617574, 'SMAu'}, {0xA942504D, 'SMBP'},
        {0xA9434154, 'SMCa'}, {0xA9636474, 'SMCD'}, {0xA9636F6D, 'SMCo'}, {0xA9646573, 'SMDe'}, {0xA967656E, 'SMGe'},
        {0xA9696E66, 'SMIn'}, {0xA96B7764, 'SMKe'}, {0xA9505244, 'SMPr'}, {0xA9707562, 'SMPu'}, {0xA9737263, 'SMSo'},
        {0xA9747274, 'SMTT'}, {0xA9756964, 'SMUI'}, {0xA9626578, 0}};

// Leading blanks skipped, the digits up to the first other character, kept to 32 bits.
UInt32 sGetNumber(const UInt8* bytes, size_t count)
{
    // The bytes have no terminator, so each step checks the count first. " 128.5" gives 128, and a
    // text without leading digits gives 0.
    size_t index = 0;
    while ((index < count) && (bytes[index] == ' '))
        index++;
    UInt32 value = 0;
    for (; (index < count) && (bytes[index] >= '0') && (bytes[index] <= '9'); index++)
        value = value * 10 + (bytes[index] - '0');
    return value;
}

// 0xA9 + 0x77 is 0x120; the mask drops the carry and leaves 0x20, the ASCII space.
void sLogUnknownType(UInt32 type, const CString& text)
{
    // 0x77 more on the first byte shows 0xA9 as a blank.
    UInt32 shown = ((((type >> 24) + 0x77) & 0xFF) << 24) | (type & 0x00FFFFFF);
    CLogServices::logMessage(CString("Soundminer - Unknown type: '") + CString(shown, CString::EOSTypeForm::kUnquoted) +
            CString("' = \"") + text + CString("\""));
}

void sStoreRecord(UInt32 type, const UInt8* textBytes, size_t textLength, CMetadataValueStorage& storage)
{
    // The length comes from a 16-bit field, so the cast to a signed 32-bit number cannot overflow.
    CString text((const char*) textBytes, (SInt32) textLength, CString::kEncodingUTF8);
    const SRecordType* found = std::find_if(std::begin(sRecordTypes), std::end(sRecordTypes),
            [type](const SRecordType& recordType) { return recordType.mType == type; });
    // This test has to come first, as the end iterator must not be dereferenced. A type listed
    // with item 0 matches none of the branches, so it is neither stored nor logged.
    if (found == std::end(sRecordTypes))
        sLogUnknownType(type, text);
    else if (found->mItemID == 'SMBP')
        storage.setUInt32('SMBP', sGetNumber(textBytes, textLength));
    else if (found->mItemID != 0)
        storage.setString(found->mItemID, text);
}

// The comma expression runs the registration for its effect and yields true. Static initialisers
// of different units have no fixed order, so whatever the registration calls must work that early.
const bool sRegistered = (sRegisterSoundminerMetadata(), true);

} // namespace

CSoundminerStringMetadataItem::CSoundminerStringMetadataItem(UInt32 itemID) :
        CStringMetadataItem(itemID, sGetSoundminerItemName(itemID, false), sGetSoundminerItemName(itemID, true),
                kShownFlags)
{
}

void sRegisterSoundminerMetadata()
{
    CQFMetadataRegistry* registry = CQFMetadataRegistry::sGetShared();
    registry->registerFamily(kFamilyID, sGetSoundminerFamilyName(), CMetadataRegistry::kFamilyMaskCatalogues);
    for (UInt32 itemID : sItemIDs) {
        // This is the one item registered as a number. It has to match sStoreRecord, which stores
        // it with setUInt32 and the others as strings.
        if (itemID == 'SMBP')
            registry->registerItem(kFamilyID,
                    TIntegerMetadataItem<UInt32>(itemID, sGetSoundminerItemName(itemID, false),
                            sGetSoundminerItemName(itemID, true), kShownFlags));
        else
            registry->registerItem(kFamilyID, CSoundminerStringMetadataItem(itemID));
    }
}

void sReadSoundminerChunk(const CData& chunkBody, CMetadataValueStorage& storage)
{
    const UInt8* position = static_cast<const UInt8*>(chunkBody.getBytePtr());
    size_t remaining = chunkBody.getSize();
    // A record needs at least one byte of text, so 12 bytes or fewer cannot hold one. This also
    // keeps the header reads below inside the chunk.
    while (remaining > kRecordHeaderSize) {
        UInt32 recordSize = Host::getBigEndian32(position);
        UInt32 textLength = Host::getBigEndian16(position + 8);
        // Together these tests keep the text inside the record and the record inside the chunk.
        // They also force a size of at least 13, so every pass moves forward and the subtraction
        // below cannot wrap.
        if ((recordSize > remaining) || (textLength == 0) || (Host::getBigEndian16(position + 10) != 0) ||
                (recordSize < kRecordHeaderSize + textLength))
            return;
        sStoreRecord(Host::getBigEndian32(position + 4), position + kRecordHeaderSize, textLength, storage);
        // Stepping by the record size rather than the text length skips any bytes after the text:
        // a size of 18 with 5 text bytes passes over one.
        remaining -= recordSize;
        position += recordSize;
    }
}
