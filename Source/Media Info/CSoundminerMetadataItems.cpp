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

// One record of an 'SNDM' chunk body; the next begins its size after its start.
struct SSoundminerRecord {
    static constexpr size_t kHeaderSize = 12;

    // False for a record that breaks the rules (it ends the reading).
    bool read(const UInt8* bytes, size_t remaining)
    {
        mSize = Host::getBigEndian32(bytes);
        mType = Host::getFourCharCode(bytes + 4);
        mTextLength = Host::getBigEndian16(bytes + 8);
        mLanguage = Host::getBigEndian16(bytes + 10);
        mText = bytes + kHeaderSize;
        return (mSize <= remaining) && (mTextLength != 0) && (mLanguage == 0) && (mSize >= kHeaderSize + mTextLength);
    }

    UInt32 mSize = 0;
    // 0xA9 and three letters.
    UInt32 mType = 0;
    UInt16 mTextLength = 0;
    UInt16 mLanguage = 0;
    const UInt8* mText = nullptr;
};

// Leading blanks skipped, the digits up to the first other character, kept to 32 bits.
UInt32 sGetNumber(const UInt8* bytes, size_t count)
{
    size_t index = 0;
    while ((index < count) && (bytes[index] == ' '))
        index++;
    UInt32 value = 0;
    for (; (index < count) && (bytes[index] >= '0') && (bytes[index] <= '9'); index++)
        value = value * 10 + (bytes[index] - '0');
    return value;
}

void sLogUnknownType(UInt32 type, const CString& text)
{
    // 0x77 more on the first byte shows 0xA9 as a blank.
    UInt32 shown = ((((type >> 24) + 0x77) & 0xFF) << 24) | (type & 0x00FFFFFF);
    CLogServices::logMessage(CString("Soundminer - Unknown type: '") + CString(shown, CString::EOSTypeForm::kUnquoted) +
            CString("' = \"") + text + CString("\""));
}

void sStoreRecord(const SSoundminerRecord& record, CMetadataValueStorage& storage)
{
    CString text((const char*) record.mText, (SInt32) record.mTextLength, CString::kEncodingUTF8);
    const SRecordType* found = std::find_if(std::begin(sRecordTypes), std::end(sRecordTypes),
            [&record](const SRecordType& recordType) { return recordType.mType == record.mType; });
    if (found == std::end(sRecordTypes))
        sLogUnknownType(record.mType, text);
    else if (found->mItemID == 'SMBP')
        storage.setUInt32('SMBP', sGetNumber(record.mText, record.mTextLength));
    else if (found->mItemID != 0)
        storage.setString(found->mItemID, text);
}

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
    SSoundminerRecord record;
    while ((remaining > SSoundminerRecord::kHeaderSize) && record.read(position, remaining)) {
        sStoreRecord(record, storage);
        remaining -= record.mSize;
        position += record.mSize;
    }
}
