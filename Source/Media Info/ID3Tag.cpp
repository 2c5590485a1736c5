/*
 * Reads ID3v1 and ID3v2.2 to 2.4 tags into a metadata storage, and builds ID3v1, 2.2 and 2.3 tags
 * from metadata. The tag readers fetch raw bytes through the caller's procedures; the parsers walk
 * those bytes and hand each version 2 frame to sReadID3v2Tag. Writing runs the other way, with
 * sAddID3v2Tag giving the content of one frame and the tag builders adding headers. Both
 * directions classify frames with sGetFrameKind, so a value is stored and fetched as the same
 * type. Pictures are stored as references to their place in the source, not as bytes.
 */
#include "ID3Tag.h"

#include "ByteLayout.h"
#include "CArray.h"
#include "CDictionaryX.h"
#include "CID3TagAttachedPicture.h"
#include "CID3TagDescribedValue.h"
#include "CLogServices.h"
#include "CMacOSApplication.h"
#include "CMetadataItem.h"
#include "CMetadataValueStorage.h"
#include "CQFMetadataRegistry.h"
#include "ID3TextEncoding.h"
#include "ID3ValueTables.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// A version index is the major version less 2; sParseID3v2TagData relies on this when it passes
// majorVersion - 2.
constexpr UInt32 kVersionIndex22 = 0;
constexpr UInt32 kVersionIndex23 = 1;
constexpr UInt32 kVersionIndex24 = 2;
constexpr UInt32 kHeaderSize = 10;
constexpr UInt32 kID3v1TagSize = 128;
constexpr UInt32 kID3v22FrameHeaderSize = 6;
constexpr UInt32 kID3v2FrameHeaderSize = 10;
constexpr UInt32 kID3v22LargestFrame = 0xFFFFFF;
// Stands for "no genre" in byte 127 of an ID3v1 tag.
constexpr UInt8 kNoGenre = 255;
// The highest number accepted in the "(n)" form when writing ID3v1; a higher one goes on to the
// lookup by name.
constexpr UInt8 kLastGenre = 125;
// Marks a stored comment as coming from an ID3v1 tag, so that sReplacesStoredComment lets a
// version 2 comment take its place.
constexpr char kID3v1CommentDescription[] = "v1.1Comment";

// The kind settles both how a frame's bytes are laid out and which type its value has in the
// storage.
enum class EFrameKind { kText, kNumber, kYear, kURL, kData, kComments, kPicture, kUnknown };

// The four arrays must stay disjoint, because sGetFrameKind takes the first that matches. TYER,
// COMM and APIC are in none of them, as they have kinds of their own.
const UInt32 sTextFrameIDs[] = {'TALB', 'TCOM', 'TCON', 'TCOP', 'TENC', 'TEXT', 'TFLT', 'TIT1', 'TIT2', 'TIT3', 'TKEY',
        'TLAN', 'TMED', 'TOAL', 'TOFN', 'TOLY', 'TOPE', 'TOWN', 'TPE1', 'TPE2', 'TPE3', 'TPE4', 'TPOS', 'TPUB', 'TRCK',
        'TRDA', 'TRSN', 'TRSO', 'TSRC', 'TSSE'};
const UInt32 sNumberFrameIDs[] = {'TBPM', 'TCMP', 'TDAT', 'TDLY', 'TIME', 'TLEN', 'TORY', 'TSIZ'};
const UInt32 sURLFrameIDs[] = {'WCOM', 'WCOP', 'WOAF', 'WOAR', 'WOAS', 'WORS', 'WPAY', 'WPUB'};
// Frames kept as their whole content, including any encoding byte, rather than decoded to text or
// a number.
const UInt32 sDataFrameIDs[] = {'AENC', 'COMR', 'CRM ', 'ENCR', 'EQUA', 'ETCO', 'GEOB', 'GRID', 'IPLS', 'LINK', 'MCDI',
        'MLLT', 'OWNE', 'PCNT', 'POPM', 'POSS', 'PRIV', 'RBUF', 'RVAD', 'RVRB', 'SYLT', 'SYTC', 'TXXX', 'UFID', 'USER',
        'USLT', 'WXXX'};

// Ties a three-letter version 2.2 ID to the four-character item used for the later versions, so
// that the storage sees one set of items. The table ends with an entry whose item is 0, and both
// the parser and the version 2.2 writer stop there.
struct SID3v22FrameID {
    char mID[4];
    UInt32 mItemID;
};

// In the order of version 2.2 tags.
const SID3v22FrameID sID3v22FrameIDTable[] = {{"UFI", 'UFID'}, {"TT1", 'TIT1'}, {"TT2", 'TIT2'}, {"TT3", 'TIT3'},
        {"TP1", 'TPE1'}, {"TP2", 'TPE2'}, {"TP3", 'TPE3'}, {"TP4", 'TPE4'}, {"TCM", 'TCOM'}, {"TXT", 'TEXT'},
        {"TLA", 'TLAN'}, {"TCO", 'TCON'}, {"TAL", 'TALB'}, {"TPA", 'TPOS'}, {"TRK", 'TRCK'}, {"TRC", 'TSRC'},
        {"TYE", 'TYER'}, {"TDA", 'TDAT'}, {"TIM", 'TIME'}, {"TRD", 'TRDA'}, {"TMT", 'TMED'}, {"TBP", 'TBPM'},
        {"TCR", 'TCOP'}, {"TPB", 'TPUB'}, {"TEN", 'TENC'}, {"TSS", 'TSSE'}, {"TOF", 'TOFN'}, {"TLE", 'TLEN'},
        {"TSI", 'TSIZ'}, {"TDY", 'TDLY'}, {"TKE", 'TKEY'}, {"TOT", 'TOAL'}, {"TOA", 'TOPE'}, {"TOL", 'TOLY'},
        {"TOR", 'TORY'}, {"TXX", 'TXXX'}, {"WAF", 'WOAF'}, {"WAR", 'WOAR'}, {"WAS", 'WOAS'}, {"WCM", 'WCOM'},
        {"WCP", 'WCOP'}, {"WPB", 'WPUB'}, {"WXX", 'WXXX'}, {"IPL", 'IPLS'}, {"MCI", 'MCDI'}, {"ETC", 'ETCO'},
        {"MLL", 'MLLT'}, {"STC", 'SYTC'}, {"ULT", 'USLT'}, {"SLT", 'SYLT'}, {"COM", 'COMM'}, {"RVA", 'RVAD'},
        {"EQU", 'EQUA'}, {"REV", 'RVRB'}, {"PIC", 'APIC'}, {"GEO", 'GEOB'}, {"CNT", 'PCNT'}, {"POP", 'POPM'},
        {"BUF", 'RBUF'}, {"CRM", 'CRM '}, {"CRA", 'AENC'}, {"LNK", 'LINK'}, {"TCP", 'TCMP'}, {"", 0}};

template <size_t kCount> bool sContains(const UInt32 (&itemIDs)[kCount], UInt32 itemID)
{
    return std::find(std::begin(itemIDs), std::end(itemIDs), itemID) != std::end(itemIDs);
}

EFrameKind sGetFrameKind(UInt32 itemID)
{
    if (sContains(sTextFrameIDs, itemID))
        return EFrameKind::kText;
    if (sContains(sNumberFrameIDs, itemID))
        return EFrameKind::kNumber;
    if (sContains(sURLFrameIDs, itemID))
        return EFrameKind::kURL;
    if (sContains(sDataFrameIDs, itemID))
        return EFrameKind::kData;
    // Anything left over is unknown, which includes the version 2.4 dates TDRC and TDOR;
    // sReadID3v2Tag tries those before it logs.
    switch (itemID) {
        case 'TYER': return EFrameKind::kYear;
        case 'COMM': return EFrameKind::kComments;
        case 'APIC': return EFrameKind::kPicture;
        default: return EFrameKind::kUnknown;
    }
}

// Seven bits a byte, top bits not masked (as other readers take them).
UInt32 sGetSyncsafe(const UInt8* bytes)
{
    // Bytes 00 00 02 01 give 2 * 128 + 1 = 257.
    return ((UInt32) bytes[0] << 21) | ((UInt32) bytes[1] << 14) | ((UInt32) bytes[2] << 7) | bytes[3];
}

void sPutSyncsafe(UInt8* bytes, UInt32 value)
{
    // The value must be below 2^28, since the first byte is not masked as the others are. 257 is
    // written as 00 00 02 01.
    bytes[0] = (UInt8) (value >> 21);
    bytes[1] = (value >> 14) & 0x7F;
    bytes[2] = (value >> 7) & 0x7F;
    bytes[3] = value & 0x7F;
}

// An owned copy: values outlive the tag's bytes.
CData sCopy(const CData& data)
{
    return CData(data.getBytePtr(), data.getSize());
}

// MARK: ID3v1

// Tags of older writers hold UTF-8; every other byte sequence is ISO Latin 1.
CString sDecodeID3v1Text(const UInt8* bytes, UInt32 count)
{
    // The fields have a fixed width and carry a terminating zero only when the text is shorter, so
    // the length stops at the first zero or at the count.
    UInt32 length = (UInt32) strnlen((const char*) bytes, count);
    CString text((const char*) bytes, (SInt32) length, CString::kEncodingUTF8);
    // A failed conversion is recognised by its underlying string, the shared mUnableToCreate. A
    // lone byte E9 is not valid UTF-8, for example, and is then read as the Latin 1 "é".
    if (text.getOSString() == CString::mUnableToCreate.getOSString())
        return CString((const char*) bytes, (SInt32) length, CString::kEncodingISOLatin1);

    return text;
}

// ISO Latin 1, "?" for a character without that form, at most the count.
void sPutID3v1Text(UInt8* bytes, const CString& text, UInt32 count)
{
    if (text.isEmpty())
        return;

    CData latin1 = text.getData(CString::kEncodingISOLatin1, '?');
    // Longer text is cut at the field's width. Shorter text leaves the rest of the field as it
    // was, so the padding depends on a buffer that starts out as zeros.
    latin1.copyBytes(bytes, 0, std::min(count, latin1.getSize()));
}

// A stored "(n)" names genre n; any other text counts only as a whole genre name.
UInt8 sGetID3v1Genre(const CString& contentType)
{
    // A length above 2 makes sure that something stands between the parentheses.
    if ((contentType.getLength() > 2) && contentType.hasPrefix(CString("(")) && contentType.hasSuffix(CString(")"))) {
        CString number = contentType.getSubString(1, contentType.getLength() - 2);
        UInt32 genre = number.getUInt32();
        // Writing the number out again and comparing rejects loose forms: "(17)" gives genre 17,
        // but "(07)" fails because 7 is written "7".
        if ((genre <= kLastGenre) && (CString(genre) == number))
            return (UInt8) genre;
    }

    return sGetID3GenreIndex(contentType);
}

// MARK: Reading frames

void sLogUnknownFrame(const char* prefix, UInt32 frameID, const char* function)
{
    CLogServices::logMessage(CString(prefix) + CString(frameID, CString::EOSTypeForm::kQuoted) + CString(" in ") +
            CString(function) + CString("()"));
}

// The storage holds a single comment, and this decides whether a further one displaces it. A
// comment whose description starts with "iTun" never does; another one does if the stored comment
// is such an entry or came from ID3v1. An ordinary comment after "iTunNORM" therefore wins, while
// a second ordinary comment is dropped.
bool sReplacesStoredComment(const CData& storedData, const CData& newData)
{
    static const CString sITunesPrefix("iTun");
    CString stored = CID3TagComments(storedData).getDescription();
    CString added = CID3TagComments(newData).getDescription();

    return !added.hasPrefix(sITunesPrefix) &&
            (stored.hasPrefix(sITunesPrefix) || (stored == CString(kID3v1CommentDescription)));
}

// Keeps the position and size of the frame's content instead of the image, so that the picture can
// be fetched from the source later. The version index goes along because the layout of a picture
// frame depends on it.
void sStorePictureReference(UInt32 versionIndex, const CData& frameData, CMetadataValueStorage& storage,
        UInt64 dataOffset)
{
    CID3TagAttachedPicture picture(frameData, versionIndex);
    CDictionaryX reference;
    reference.setUInt64(CID3TagAttachedPicture::kStartKey, dataOffset);
    reference.setUInt32(CID3TagAttachedPicture::kCountKey, frameData.getSize());
    reference.setSInt32(CID3TagAttachedPicture::kImageTypeKey, (SInt32) picture.getImageFormat());
    reference.setSInt32(CID3TagAttachedPicture::kAttachedPictureTypeKey, (SInt32) picture.getPictureType());
    reference.setString(CID3TagAttachedPicture::kDescriptionKey, picture.getDescription());
    reference.setSInt32(CID3TagAttachedPicture::kID3TagVersionKey, (SInt32) versionIndex);
    // Picture values in the other two forms are removed, so that none from an earlier tag stays
    // beside the new reference.
    storage.removeValue('API2');
    storage.removeValue('APIC');
    storage.setDictionary('APIs', reference);
}

// Version 2.4 dates carry the year of the version 2.3 frames.
bool sReadID3v24Date(UInt32 frameID, const CData& frameData, CMetadataValueStorage& storage)
{
    // The result says whether the frame was one of the two dates, not whether a year was stored. A
    // date that is too short or has no year also returns true, which keeps the caller from logging
    // it as unknown.
    if ((frameID != 'TDRC') && (frameID != 'TDOR'))
        return false;
    if (frameData.getSize() < 2)
        return true;

    UInt32 year = sDecodeID3Text(frameData).getUInt32();
    if (year == 0)
        return true;
    // The types follow the frame kinds: TYER is an unsigned year and TORY a signed number, as
    // sAddID3v2Tag will ask for them.
    if (frameID == 'TDRC')
        storage.setUInt32('TYER', year);
    else
        storage.setSInt32('TORY', (SInt32) year);

    return true;
}

// MARK: Writing frames

CData sGetTextFrameData(const CString& text, UInt32 versionIndex)
{
    // The encoding byte and the text must come from the same result, because the encoding is
    // chosen from both the text and the version.
    SID3EncodedText encoded = sEncodeID3Text(text, versionIndex);

    return CData(sGetID3EncodingByte(encoded.mEncoding)).appendData(encoded.mFirst);
}

CData sGetNumberFrameData(const CString& number)
{
    // The leading zero byte is the encoding byte for ISO Latin 1, which is enough for digits and a
    // sign.
    return CData(CData::mZeroByte).appendData(number.getData(CString::kEncodingISOLatin1));
}

// "3 of 12" is written "3/12".
CString sGetTrackText(const CString& text)
{
    // "3 of 12" splits into "3 " and " 12", and trimming both gives "3/12". Text without the
    // separator, such as "3/12" or "3", is returned unchanged.
    TArray<CString> parts = text.components(CString("of"), true);
    if (parts.getCount() < 2)
        return text;

    return parts[0].removingLeadingAndTrailingWhitespace() + CString("/") +
            parts[1].removingLeadingAndTrailingWhitespace();
}

// Version 2.4 frames in UTF-8 or UTF-16BE are written again in an encoding the older versions define.
CData sGetDescribedFrameData(UInt32 itemID, const CData& data, UInt32 versionIndex)
{
    // Reads the first byte without a test, so the data must not be empty; sAddID3v2Tag makes sure
    // of that. Encoding bytes 2 and 3 are UTF-16BE and UTF-8.
    UInt8 encodingByte = *(const UInt8*) data.getBytePtr();
    if ((versionIndex == kVersionIndex24) || ((encodingByte != 2) && (encodingByte != 3)))
        return data;

    // The item has to be checked too, because not every data frame starts with an encoding byte.
    // The counter of a PCNT frame may begin with 2 or 3 and must pass through unchanged.
    switch (itemID) {
        case 'COMM': return CID3TagComments(data).getFrameData();
        case 'TXXX': return CID3TagUserDefinedText(data).getFrameData();
        case 'WXXX': return CID3TagUserDefinedURL(data).getFrameData();
        default: return data;
    }
}

CData sGetPictureFrameData(const CMetadataValueProvider& metadata, UInt32 versionIndex)
{
    if (!metadata.hasValue('APIC') && !metadata.hasValue('API2') && !metadata.hasValue('APIs'))
        return CData();

    // A reference whose bytes cannot be read any more gives no frame rather than one without a picture.
    CID3TagAttachedPicture picture = CID3TagAttachedPicture::sGetFromMetadataValueProvider(metadata);

    return picture.getImageData().isEmpty() ? CData() : picture.getFrameData(versionIndex);
}

CString sGetEncoderName()
{
    // Programs without an application object (tools, tests) have no name to give.
    CMacOSApplication* application = CMacOSApplication::getApplication();

    return (application != nullptr) ? application->getApplicationNameAndVersion() : CString::mEmpty;
}

CData sGetFrameData(UInt32 itemID, const CMetadataValueProvider& metadata, UInt32 versionIndex,
        const CString& encoderName)
{
    // TENC names the program that writes the tag, so any TENC value in the metadata is passed
    // over. With an empty name the tag gets no such frame.
    if (itemID != 'TENC')
        return sAddID3v2Tag(itemID, metadata, versionIndex);

    return encoderName.isEmpty() ? CData() : sGetTextFrameData(encoderName, versionIndex);
}

CData sMakeHeader(UInt8 majorVersion)
{
    // The revision and flag bytes are 0, and the four size bytes stay 0 until sFinishTag fills
    // them in.
    const UInt8 header[kHeaderSize] = {'I', 'D', '3', majorVersion, 0, 0, 0, 0, 0, 0};

    return CData(header, kHeaderSize);
}

void sFinishTag(CData& tag)
{
    // Call this after the last frame has been appended. The size leaves out the 10-byte header
    // itself, so a tag of 267 bytes records 257.
    sPutSyncsafe((UInt8*) tag.getMutableBytePtr() + 6, tag.getSize() - kHeaderSize);
}

} // namespace

// MARK: Reading tags

CData sReadID3v1TagData(ID3SizeProc sizeProc, ID3SeekProc seekProc, ID3ReadProc readProc, void* userData)
{
    // An ID3v1 tag is the last 128 bytes. The size is tested first, so that no seek is tried in a
    // region too short to hold one.
    if ((sizeProc(userData) < kID3v1TagSize) || (seekProc(userData, 2, kID3v1TagSize) != kNoError))
        return CData();

    CData tag(kID3v1TagSize);
    if ((readProc(userData, tag.getMutableBytePtr(), kID3v1TagSize) != kNoError) ||
            (std::memcmp(tag.getBytePtr(), "TAG", 3) != 0))
        return CData();

    return tag;
}

CData sReadID3v2TagData(ID3SizeProc sizeProc, ID3SeekProc seekProc, ID3ReadProc readProc, void* userData)
{
    UInt64 regionSize = sizeProc(userData);
    UInt8 header[kHeaderSize];
    // The second seek goes back to the start, so that the later read takes the header and the
    // frames in one piece. It comes before the "ID3" comparison, so a region without a tag is also
    // left at its start.
    if ((regionSize < kHeaderSize) || (seekProc(userData, 0, 0) != kNoError) ||
            (readProc(userData, header, kHeaderSize) != kNoError) || (seekProc(userData, 0, 0) != kNoError) ||
            (std::memcmp(header, "ID3", 3) != 0))
        return CData();

    // The recorded size leaves out the header: 257 means 267 bytes to read. A size that runs past
    // the region gives no tag, and this is tested before the buffer is made.
    UInt64 tagSize = (UInt64) sGetSyncsafe(header + 6) + kHeaderSize;
    if (regionSize < tagSize)
        return CData();

    CData tag((UInt32) tagSize);
    if (readProc(userData, tag.getMutableBytePtr(), tagSize) != kNoError)
        return CData();

    return tag;
}

void sParseID3v1TagData(const CData& tag, CMetadataValueStorage& storage)
{
    if (tag.getSize() < kID3v1TagSize)
        return;

    const UInt8* bytes = (const UInt8*) tag.getBytePtr();
    storage.setString('TIT2', sDecodeID3v1Text(bytes + 3, 30));
    storage.setString('TPE1', sDecodeID3v1Text(bytes + 33, 30));
    storage.setString('TALB', sDecodeID3v1Text(bytes + 63, 30));
    // The year's four bytes have no room for a terminator, hence the explicit length. A year that
    // reads as 0 is not stored.
    UInt32 year = CString((const char*) bytes + 93, 4, CString::kEncodingUTF8).getUInt32();
    if (year != 0)
        storage.setUInt32('TYER', year);
    // 29 bytes from offset 97 end just before byte 126, which is read as the track number.
    CString comment = sDecodeID3v1Text(bytes + 97, 29).removingLeadingAndTrailingWhitespace();
    if (!comment.isEmpty())
        storage.setData('COMM',
                CID3TagComments(CString("eng"), CString(kID3v1CommentDescription), comment).getFrameData());
    // 0 means that there is no track number; values above 99 are not taken as one.
    if ((bytes[126] >= 1) && (bytes[126] <= 99))
        storage.setString('TRCK', CString(bytes[126]));
    // Genre byte 17 is stored as "(17)", a form that sGetID3v1Genre can turn back into the number.
    if (bytes[127] != kNoGenre)
        storage.setString('TCON', CString("(") + CString(bytes[127]) + CString(")"));
}

void sParseID3v2TagData(const CData& tag, CMetadataValueStorage& storage, UInt64 tagOffset)
{
    if (tag.getSize() < kHeaderSize)
        return;

    const UInt8* bytes = (const UInt8*) tag.getBytePtr();
    UInt8 majorVersion = bytes[3];
    if ((majorVersion < 2) || (majorVersion > 4))
        return;

    // Version 2.2 headers have a 3-byte ID and a 3-byte size; later ones have 4 bytes for each and
    // 2 flag bytes.
    UInt32 frameHeaderSize = (majorVersion == 2) ? kID3v22FrameHeaderSize : kID3v2FrameHeaderSize;
    // The unsigned subtraction cannot wrap: position starts at 10, within the tag, and each step
    // stays inside what remains. In a version 2.3 tag, a frame of 25 bytes at position 10 leads to
    // the next at 10 + 10 + 25 = 45.
    for (UInt32 position = kHeaderSize; (tag.getSize() - position) >= frameHeaderSize;) {
        const UInt8* frame = bytes + position;
        UInt32 remaining = tag.getSize() - position - frameHeaderSize;
        // The size is plain big-endian in versions 2.2 and 2.3, but has seven bits a byte in
        // version 2.4.
        UInt32 size = (majorVersion == 2) ? Host::getBigEndian24(frame + 3) :
                (majorVersion == 3) ? Host::getBigEndian32(frame + 4) : sGetSyncsafe(frame + 4);
        // A size beyond the tag's end leaves no way to find the next frame, so the walk stops and
        // keeps what it has stored so far.
        if (size > remaining)
            break;

        // A view of the tag's bytes: the frame readers copy what they keep.
        CData frameData(frame + frameHeaderSize, size, false);
        // Where the frame's content lies, counted from the same origin as tagOffset; picture
        // references are built from it.
        UInt64 dataOffset = tagOffset + position + frameHeaderSize;
        if (majorVersion == 2) {
            const SID3v22FrameID* entry = sID3v22FrameIDTable;
            // An ID not in the table ends the search at the closing entry, and the frame is
            // skipped without a log message.
            while ((entry->mItemID != 0) && (std::memcmp(entry->mID, frame, 3) != 0))
                entry++;
            if (entry->mItemID != 0)
                sReadID3v2Tag(entry->mItemID, kVersionIndex22, frameData, storage, dataOffset);
        } else
            sReadID3v2Tag(Host::getFourCharCode(frame), majorVersion - 2, frameData, storage, dataOffset);
        // Skipped frames are stepped over as well. Zero padding reads as frames of size 0 and is
        // crossed one header at a time.
        position += frameHeaderSize + size;
    }
}

// Stores one frame's content, given without its header, under its four-character item. The data
// may be a view of the tag's bytes, so what is stored as data has to be copied first.
void sReadID3v2Tag(UInt32 frameID, UInt32 versionIndex, const CData& frameData, CMetadataValueStorage& storage,
        UInt64 dataOffset)
{
    // An ID of 0 comes from zero padding after the last frame, and is no reason for a log message.
    if ((frameID == 0) || (frameID == 'XHD3'))
        return;

    switch (sGetFrameKind(frameID)) {
        case EFrameKind::kText:
            // One encoding byte and at least one byte of text; anything shorter stores nothing, so
            // an earlier value stays.
            if (frameData.getSize() >= 2)
                storage.setString(frameID, sDecodeID3Text(frameData));
            break;
        case EFrameKind::kNumber:
            if (frameData.getSize() >= 2)
                storage.setSInt32(frameID, sDecodeID3Text(frameData).getSInt32());
            break;
        case EFrameKind::kYear:
            if (frameData.getSize() >= 2)
                storage.setUInt32(frameID, sDecodeID3Text(frameData).getUInt32());
            break;
        case EFrameKind::kURL:
            // URL frames have no encoding byte.
            if (!frameData.isEmpty()) {
                CID3FrameDataReader reader(frameData);
                storage.setString(frameID, reader.readTerminatedText(CString::kEncodingISOLatin1));
            }
            break;
        case EFrameKind::kData:
            storage.setData(frameID, sCopy(frameData));
            break;
        case EFrameKind::kComments:
            // The test for a stored comment must come first, because the comparison reads both
            // descriptions.
            if (!storage.hasValue('COMM') || sReplacesStoredComment(storage.getData('COMM'), frameData))
                storage.setData('COMM', sCopy(frameData));
            break;
        case EFrameKind::kPicture:
            sStorePictureReference(versionIndex, frameData, storage, dataOffset);
            break;
        case EFrameKind::kUnknown:
            if (!sReadID3v24Date(frameID, frameData, storage))
                sLogUnknownFrame("ID3Tag - Unknown tag: ", frameID, "sReadID3v2Tag");
            break;
    }
}

// MARK: Writing tags

CData sCreateID3v1TagData(const CMetadataValueProvider& metadata)
{
    CData tag(kID3v1TagSize);
    UInt8* bytes = (UInt8*) tag.getMutableBytePtr();
    std::memcpy(bytes, "TAG", 3);
    sPutID3v1Text(bytes + 3, metadata.getString('TIT2'), 30);
    sPutID3v1Text(bytes + 33, metadata.getString('TPE1'), 30);
    sPutID3v1Text(bytes + 63, metadata.getString('TALB'), 30);
    UInt32 year = metadata.getUInt32('TYER');
    if (year != 0)
        sPutID3v1Text(bytes + 93, CString(year), 4);
    CString track = metadata.getString('TRCK');
    // Set before the comment is written, as it decides how much room the comment has.
    bytes[126] = track.isEmpty() ? 0 : track.getUInt8();
    // With a track number, byte 125 stays 0 so that readers find the track (the ID3v1.1 form).
    CData comment = metadata.getData('COMM');
    // With a track, 28 bytes from offset 97 end before byte 125. Without one, 29 bytes end before
    // byte 126, which keeps its 0.
    if (!comment.isEmpty())
        sPutID3v1Text(bytes + 97, CID3TagComments(comment).getText(), (bytes[126] != 0) ? 28 : 29);
    bytes[127] = sGetID3v1Genre(metadata.getString('TCON'));

    return tag;
}

CData sCreateID3v22TagData(const CMetadataValueProvider& metadata)
{
    CData tag = sMakeHeader(2);
    CString encoderName = sGetEncoderName();
    // The table gives both the frames to write and their order, so an item without an entry never
    // reaches a version 2.2 tag.
    for (const SID3v22FrameID* entry = sID3v22FrameIDTable; entry->mItemID != 0; entry++) {
        CData data = sGetFrameData(entry->mItemID, metadata, kVersionIndex22, encoderName);
        // A frame past the 24-bit size field cannot be written.
        if (data.isEmpty() || (data.getSize() > kID3v22LargestFrame))
            continue;

        UInt8 header[kID3v22FrameHeaderSize];
        std::memcpy(header, entry->mID, 3);
        Host::putBigEndian24(header + 3, data.getSize());
        tag.appendBytes(header, kID3v22FrameHeaderSize);
        tag.appendData(data);
    }
    sFinishTag(tag);

    return tag;
}

CData sCreateID3v23TagData(const CMetadataValueProvider& metadata)
{
    CData tag = sMakeHeader(3);
    CString encoderName = sGetEncoderName();
    // The registered items of the 'ID3 ' family decide which frames are written and in what order;
    // a value whose item is not registered there is left out.
    TPtrArray<const CMetadataItem*> items = CQFMetadataRegistry::sGetShared()->getItemsOfFamily('ID3 ', 0, 0);
    for (UInt32 i = 0; i < items.getCount(); i++) {
        UInt32 itemID = items[i]->getItemID();
        CData data = sGetFrameData(itemID, metadata, kVersionIndex23, encoderName);
        if (data.isEmpty())
            continue;

        // Flag bytes 00 00: in version 2.3 the bit 0x20 of the first marks a frame read-only.
        UInt8 header[kID3v2FrameHeaderSize] = {};
        Host::putFourCharCode(header, itemID);
        // A plain 32-bit size in version 2.3, unlike the seven-bit form that sFinishTag writes for
        // the whole tag.
        Host::putBigEndian32(header + 4, data.getSize());
        tag.appendBytes(header, kID3v2FrameHeaderSize);
        tag.appendData(data);
    }
    sFinishTag(tag);

    return tag;
}

// Returns one frame's content without a header. Empty data means that there is no frame to write,
// and the tag builders then skip the item.
CData sAddID3v2Tag(UInt32 itemID, const CMetadataValueProvider& metadata, UInt32 versionIndex)
{
    switch (sGetFrameKind(itemID)) {
        case EFrameKind::kText: {
            CString text = metadata.getString(itemID);
            if (text.isEmpty())
                return CData();

            return sGetTextFrameData((itemID == 'TRCK') ? sGetTrackText(text) : text, versionIndex);
        }
        case EFrameKind::kNumber:
            // Asking whether a value exists, rather than whether it is 0, lets a stored 0 be
            // written as "0".
            return metadata.hasValue(itemID) ? sGetNumberFrameData(CString(metadata.getSInt32(itemID))) : CData();
        case EFrameKind::kYear:
            return metadata.hasValue(itemID) ? sGetNumberFrameData(CString(metadata.getUInt32(itemID))) : CData();
        case EFrameKind::kURL:
            // No encoding byte goes in front, which matches how sReadID3v2Tag reads URL frames.
            return sGetID3Latin1Bytes(metadata.getString(itemID));
        case EFrameKind::kData:
        // Comments share this path because they too are stored as complete frame content. The test
        // for empty data protects sGetDescribedFrameData, which reads the first byte.
        case EFrameKind::kComments: {
            CData data = metadata.getData(itemID);
            return data.isEmpty() ? data : sGetDescribedFrameData(itemID, data, versionIndex);
        }
        case EFrameKind::kPicture:
            return sGetPictureFrameData(metadata, versionIndex);
        case EFrameKind::kUnknown:
            break;
    }
    // Reached by the unknown kind alone, since the other cases return.
    sLogUnknownFrame("ID3 Tag - Unknown tag ", itemID, "sAddID3v2Tag");

    return CData();
}
