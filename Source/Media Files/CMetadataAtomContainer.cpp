/*
 * Turns the items of an MP4 'ilst' atom into metadata strings and back. For reading,
 * sReadMP4Metadata walks the item atoms, sReadItem takes the header off the 'data' atom, and
 * sStoreValue checks type and length before it stores under an item ID; refused values are logged
 * and reading goes on. For writing, sWriteMP4Metadata drives an SWriter that asks the metadata for
 * its strings and has addDataItem build one item atom holding one 'data' atom for each value.
 * Numbers inside values are big-endian in both directions.
 */
#include "CMetadataAtomContainer.h"

#include "ByteLayout.h"
#include "CArray.h"
#include "CData.h"
#include "CLogServices.h"
#include "CMP4CoverArt.h"
#include "CMP4CoverArtMetadataItem.h"
#include "CMacOSApplication.h"
#include "CMetadataValueStorage.h"
#include "CString.h"
#include "ID3ValueTables.h"
#include "MP4Atoms.h"

#include <algorithm>
#include <string>

struct CMetadataAtomContainerInternals {
    // addDataItem enters the atoms it makes in these lists and hands the same pointers to the atom
    // tree, so the lists must live as long as the tree is used.
    TPtrArray<CAtom*> mDataAtoms{true};
    TPtrArray<CAtomContainer*> mItemAtoms{true};
};

namespace {

enum : UInt32 { kDataTypeBytes = 0, kDataTypeText = 1, kDataTypeJPEG = 13, kDataTypePNG = 14, kDataTypeInteger = 21 };

// Version, data type and locale before the value.
constexpr UInt32 kDataHeaderSize = 8;

// The text items, both ways: the atom, its item and the data type it is read as.
struct STextItem {
    OSType mAtomType;
    UInt32 mItemID;
};

// Several atoms may feed one item: 0xA9415254 and 0xA9617274 both give 'M4Ar', of which the writer
// uses only the first. Codes that begin with byte 0xA9 are in hex because that byte is not ASCII.
const STextItem kReadTextItems[] = {{0xA9616C62, 'M4Al'}, {0xA9415254, 'M4Ar'}, {0xA9617274, 'M4Ar'},
        {0xA9636D74, 'M4Co'}, {0xA9636F6D, 'M4Cs'}, {0xA9646179, 'M4Yr'}, {0xA967656E, 'M4Ge'}, {0xA9677270, 'M4Gr'},
        {0xA96C7972, 'M4Ly'}, {0xA96E616D, 'M4Ti'}, {0xA9746F6F, 'M4En'}, {0xA974726B, 'M4Tr'}, {0xA9777274, 'M4Wr'},
        {'aART', 'M4AA'}, {'catg', 'M4Ca'}, {'cprt', 'M4Cy'}, {'desc', 'M4De'}, {'keyw', 'M4Ky'}, {'purd', 'M4Pu'},
        {'tven', 'M4T2'}, {'tvnn', 'M4T3'}, {'tvsh', 'M4T5'}, {'tvsn', 'M4T4'}};

// Flags of one byte that say "Yes".
const STextItem kFlagItems[] = {{'cpil', 'M4Cp'}, {'pcst', 'M4Po'}, {'pgap', 'M4Ga'}};

struct SItemValue {
    OSType mAtomType;
    UInt32 mDataType;
    // Points into the 'data' atom's own bytes, past the header, so it is usable only while that
    // atom keeps them.
    const UInt8* mBytes;
    UInt32 mLength;
    // The file position of the value's first byte.
    UInt64 mPosition;

    CString getText() const { return CString(reinterpret_cast<const char*>(mBytes), (SInt32) mLength); }
};

// Null when the table has no such atom, which sends sStoreValue on to its next way of handling the
// value.
template <size_t N> const STextItem* sFind(const STextItem (&items)[N], OSType atomType)
{
    auto found = std::find_if(std::begin(items), std::end(items),
                              [atomType](const STextItem& item) { return item.mAtomType == atomType; });
    return (found != std::end(items)) ? found : nullptr;
}

void sLogUnusable(OSType atomType, UInt32 dataType, UInt32 length)
{
    CLogServices::logMessage(CString("MP4 Media File - Don't know what to do with metadata ") +
                             CString(atomType, CString::EOSTypeForm::kQuoted) + CString(" with flags ") +
                             CString(dataType) + CString(" and size ") + CString(length));
}

// A number and a total, as "n" or "n of m"; the total only when it reaches the least it must have.
CString sGetNumberText(const SItemValue& value, UInt16 leastTotal)
{
    // Reads up to byte 5, so callers must have checked for at least six bytes. 00 00 00 03 00 0C
    // gives "3 of 12"; with a total of 0 and a least total of 1 it is just "3".
    UInt16 number = Host::getBigEndian16(value.mBytes + 2);
    UInt16 total = Host::getBigEndian16(value.mBytes + 4);
    CString text(number);
    if (total >= leastTotal)
        text = text + CString(" of ") + CString(total);

    return text;
}

// Whether the value was one the item can take.
bool sStoreValue(const SItemValue& value, CMetadataValueStorage& info)
{
    // False makes sReadItem log the value. True means only that the value was acceptable; several
    // cases below accept one without storing anything.
    const STextItem* textItem = sFind(kReadTextItems, value.mAtomType);
    if (textItem != nullptr) {
        if (value.mDataType == kDataTypeText)
            info.setString(textItem->mItemID, value.getText());
        return value.mDataType == kDataTypeText;
    }
    const STextItem* flagItem = sFind(kFlagItems, value.mAtomType);
    if (flagItem != nullptr) {
        if ((value.mDataType != kDataTypeInteger) || (value.mLength != 1))
            return false;
        // A zero byte is accepted but stores nothing, so a cleared flag reads the same as an
        // absent one.
        if (value.mBytes[0] == 1)
            info.setString(flagItem->mItemID, CString("Yes"));
        return true;
    }
    switch (value.mAtomType) {
        case 'covr': {
            // Untyped bytes are accepted with image type 0; data types other than these three are
            // refused. Only the file position and length are passed on, not the image bytes.
            UInt32 imageType = (value.mDataType == kDataTypeJPEG) ? 'JPEG' : (value.mDataType == kDataTypePNG) ? 'PNG ' : 0;
            if ((imageType == 0) && (value.mDataType != kDataTypeBytes))
                return false;
            CMP4CoverArtMetadataItem::sSetCoverArtReference(imageType, value.mPosition, value.mLength, info);
            return true;
        }
        case 'disk':
            if ((value.mDataType != kDataTypeBytes) || ((value.mLength != 6) && (value.mLength != 8)))
                return false;
            // A total of 0 or 1 is accepted but stores nothing: disc 1 of 1 leaves no 'M4Di',
            // while 1 of 2 gives "1 of 2".
            if (Host::getBigEndian16(value.mBytes + 4) >= 2)
                info.setString('M4Di', sGetNumberText(value, 2));
            return true;
        case 'trkn':
            if ((value.mDataType != kDataTypeBytes) || (value.mLength != 8))
                return false;
            info.setString('M4Tr', sGetNumberText(value, 1));
            return true;
        case 'egid':
        case 'purl':
            // Both take untyped bytes, the form in which 'egid' is written; 'purl' also takes
            // text, the type the writer gives it.
            if ((value.mDataType != kDataTypeBytes) && ((value.mAtomType == 'egid') || (value.mDataType != kDataTypeText)))
                return false;
            info.setString((value.mAtomType == 'egid') ? 'M4Ep' : 'M4PU', value.getText());
            return true;
        case 'gnre': {
            if ((value.mDataType != kDataTypeBytes) || (value.mLength != 2))
                return false;
            // The stored genre counts from one, the ID3 list from zero: 18 becomes "(17)", the
            // bracketed form given to the ID3 lookup.
            UInt16 genreIndex = (UInt16) (Host::getBigEndian16(value.mBytes) - 1);
            info.setString('M4Ge', sGetID3ContentTypeDisplayString(CString("(") + CString(genreIndex) + CString(")")));
            return true;
        }
        case 'tmpo':
            // No item here takes a tempo, so only zero passes quietly; other values are refused
            // and reach the log.
            return (value.mDataType == kDataTypeInteger) && (value.mLength == 2) &&
                   (Host::getBigEndian16(value.mBytes) == 0);
        // Accepted unread, which keeps these items out of the log; sReadItem exempts them from its
        // short-data message too.
        case '----': return true;
        default: return false;
    }
}

void sReadItem(CAtomContainer& item, CMetadataValueStorage& info)
{
    CAtom* data = item.findAtom('data');
    if (data == nullptr)
        return;
    data->setSwapProc(sGetMP4SwapProc('data'));
    const auto* bytes = static_cast<const UInt8*>(data->getData());
    UInt64 size = data->getDataSize();
    if ((bytes == nullptr) || (size < kDataHeaderSize)) {
        // The mask drops the version byte: 00 00 00 15 gives type 21. With fewer than four bytes
        // there is no type to read and 0 is logged.
        UInt32 dataType = ((bytes != nullptr) && (size >= 4)) ? (Host::getBigEndian32(bytes) & 0xFFFFFF) : 0;
        if (item.getType() != '----')
            sLogUnusable(item.getType(), dataType, 0);
        return;
    }
    // Data of exactly eight bytes gets this far with length 0, so a case in sStoreValue must check
    // the length before it reads any byte.
    SItemValue value{item.getType(), Host::getBigEndian32(bytes) & 0xFFFFFF, bytes + kDataHeaderSize,
                     (UInt32) (size - kDataHeaderSize), data->getDataOffset() + kDataHeaderSize};
    if (!sStoreValue(value, info))
        sLogUnusable(value.mAtomType, value.mDataType, value.mLength);
}

// Leading decimal digits, 65535 at most.
UInt16 sGetNumber(const CString& text)
{
    std::string bytes = text.getCString().getBytes();
    UInt32 number = 0;
    for (char character : bytes) {
        if ((character < '0') || (character > '9'))
            break;
        // Limiting at each digit keeps the product far below the UInt32 limit: "70000" goes from
        // 7000 to 65535, and further digits leave it there. Text without a leading digit gives 0.
        number = std::min<UInt32>((number * 10) + (UInt32) (character - '0'), 0xFFFF);
    }

    return (UInt16) number;
}

// Zeros with big-endian UInt16s at 2 and 4.
CData sMakeNumberValue(UInt16 number, UInt16 total, UInt32 size)
{
    // The size must be at least 6 for both numbers to fit. 3 of 12 in eight bytes is 00 00 00 03
    // 00 0C 00 00.
    CData value(size);
    auto* bytes = static_cast<UInt8*>(value.getMutableBytePtr());
    Host::putBigEndian16(bytes + 2, number);
    Host::putBigEndian16(bytes + 4, total);

    return value;
}

CString sGetApplicationNameAndVersion()
{
    // Programs without an application object (tools, tests) have no name to give.
    CMacOSApplication* application = CMacOSApplication::getApplication();

    return (application != nullptr) ? application->getApplicationNameAndVersion() : CString::mEmpty;
}

struct SWriter {
    void text(OSType atomType, UInt32 itemID) const
    {
        CString value = mMetadata.getString(itemID);
        // An item without text leaves no atom at all, rather than an empty one.
        if (!value.isEmpty())
            mIlst.addStringItem(atomType, value);
    }
    void texts(std::initializer_list<STextItem> items) const
    {
        for (const STextItem& item : items)
            text(item.mAtomType, item.mItemID);
    }
    void flag(OSType atomType, UInt32 itemID) const
    {
        // Matches exactly the text that sStoreValue stores for a set flag; any other text leaves
        // the atom out.
        if (mMetadata.getString(itemID) == CString("Yes"))
            mIlst.addDataItem(atomType, kDataTypeInteger, CData((UInt8) 1));
    }
    void coverArt() const
    {
        CMP4CoverArt coverArt = CMP4CoverArtMetadataItem::sGetCoverArt(mMetadata);
        // Needs both an image type and image bytes; a type other than 'JPEG' is marked as PNG.
        if ((coverArt.getImageType() != 0) && !coverArt.getImageData().isEmpty())
            mIlst.addDataItem('covr', (coverArt.getImageType() == 'JPEG') ? kDataTypeJPEG : kDataTypePNG,
                              coverArt.getImageData());
    }
    void disc() const
    {
        TArray<CString> parts = mMetadata.getString('M4Di').components(CString(" of "), true);
        // A disc number without a total writes no atom, in line with the reader, which stores a
        // disc only together with its total.
        if (parts.getCount() == 2)
            mIlst.addDataItem('disk', kDataTypeBytes, sMakeNumberValue(sGetNumber(parts[0]), sGetNumber(parts[1]), 6));
    }
    void track() const
    {
        CString value = mMetadata.getString('M4Tr');
        if (value.isEmpty())
            return;
        // The track goes out twice, as unchanged text and as numbers in 'trkn'. "7" gets total 0
        // there, which reads back as "7"; "3 of 12" keeps both numbers.
        mIlst.addStringItem(0xA974726B, value);
        TArray<CString> parts = value.components(CString(" of "), true);
        UInt16 total = (parts.getCount() > 1) ? sGetNumber(parts[1]) : 0;
        mIlst.addDataItem('trkn', kDataTypeBytes, sMakeNumberValue(sGetNumber(parts[0]), total, 8));
    }

    // Both are references, so the writer must not outlive them; its const methods still add atoms
    // through mIlst.
    const CMetadataValueProvider& mMetadata;
    CMetadataAtomContainer& mIlst;
};

} // namespace

CMetadataAtomContainer::CMetadataAtomContainer() :
    CAtomContainer('ilst', nullptr), mInternals(new CMetadataAtomContainerInternals)
{
}

CMetadataAtomContainer::~CMetadataAtomContainer()
{
    delete mInternals;
}

void CMetadataAtomContainer::addStringItem(OSType itemType, const CString& text)
{
    addDataItem(itemType, kDataTypeText, text.getData());
}

void CMetadataAtomContainer::addDataItem(OSType itemType, UInt32 dataType, const CData& value)
{
    auto* item = new CAtomContainer(itemType, nullptr);
    auto* data = new CAtom('data', sGetMP4SwapProc('data'));
    // The type's three bytes stay as stored; the swap procedure turns only the locale.
    UInt8 header[kDataHeaderSize] = {};
    // Byte 0, the version, and the last four, the locale, stay zero: type 21 gives 00 00 00 15 00
    // 00 00 00. The header must be added before the value, as sReadItem expects the value at byte
    // 8.
    Host::putBigEndian24(header + 1, dataType);
    data->addData(CData(header, kDataHeaderSize));
    data->addData(value);
    mInternals->mItemAtoms.add(item);
    mInternals->mDataAtoms.add(data);
    item->addAtom(data);
    addAtom(item);
}

void sReadMP4Metadata(CAtomContainer& ilst, CMetadataValueStorage& info)
{
    for (UInt32 index = 0; index < ilst.getAtomCount(); index++) {
        CAtom* atom = ilst.getAtomAtIndex(index);
        // The cast is valid only for containers; other atoms are passed over without a log line.
        if (atom->isContainer())
            sReadItem(*static_cast<CAtomContainer*>(atom), info);
    }
}

void sWriteMP4Metadata(const CMetadataValueProvider& metadata, CMetadataAtomContainer& ilst)
{
    // The order of the calls below is the order in which the items are added to the container.
    SWriter writer{metadata, ilst};
    writer.texts({{0xA9616C62, 'M4Al'}, {'aART', 'M4AA'}, {0xA9415254, 'M4Ar'}, {'catg', 'M4Ca'},
                  {0xA9636D74, 'M4Co'}});
    writer.flag('cpil', 'M4Cp');
    writer.texts({{0xA9636F6D, 'M4Cs'}, {'cprt', 'M4Cy'}});
    writer.coverArt();
    writer.text('desc', 'M4De');
    writer.disc();
    // Gives the name of the running program, not the 'M4En' read from a source, and is the one
    // text added without a check for emptiness.
    ilst.addStringItem(0xA9746F6F, sGetApplicationNameAndVersion());
    CString episode = metadata.getString('M4Ep');
    if (!episode.isEmpty())
        ilst.addDataItem('egid', kDataTypeBytes, episode.getData());
    writer.flag('pgap', 'M4Ga');
    writer.texts({{0xA967656E, 'M4Ge'}, {0xA9677270, 'M4Gr'}, {'keyw', 'M4Ky'}, {0xA96C7972, 'M4Ly'}});
    writer.flag('pcst', 'M4Po');
    writer.texts({{'purl', 'M4PU'}, {'purd', 'M4Pu'}, {0xA96E616D, 'M4Ti'}});
    writer.track();
    writer.texts({{'tven', 'M4T2'}, {'tvnn', 'M4T3'}, {'tvsn', 'M4T4'}, {'tvsh', 'M4T5'}, {0xA9777274, 'M4Wr'},
                  {0xA9646179, 'M4Yr'}});
}
