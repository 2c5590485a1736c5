/*
 * Defines the metadata items of the ID3 tag family and registers one prototype of each while
 * static objects are initialised. For every ID in the registration order sNewItem picks a class,
 * and the constructor of that class looks up its names and passes them with its flags to a base
 * class. Plain texts, numbers and data add nothing beyond that, while items with a readable form
 * or structured frame data override the conversions. Those read from a provider and write to a
 * storage, so a change to the text of one direction must be matched in the other.
 */
#include "CID3TagMetadataItems.h"

#include "CArray.h"
#include "CID3TagAttachedPicture.h"
#include "CID3TagDescribedValue.h"
#include "CQFMetadataRegistry.h"
#include "ID3ValueTables.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr UInt32 kFamilyID = 'ID3 ';
constexpr UInt32 kFamilyMask = 1;
// For items whose value can be typed as text. Comments add the custom editor flag to these.
constexpr UInt32 kShownFlags = CMetadataItem::kMetadataItemFlagDisplayable | CMetadataItem::kMetadataItemFlagEditable;
// For the picture and the user-defined text and URL, which have a custom editor and, unlike
// comments, not the editable flag.
constexpr UInt32 kCustomEditorFlags =
        CMetadataItem::kMetadataItemFlagDisplayable | CMetadataItem::kMetadataItemFlagCustomEditor;

struct SItemName {
    UInt32 mItemID;
    const char* mName;
};

// Searched from the front by ID, so the order has no effect on the result. An ID registered below
// without a row here would get empty names. The space in 'CRM ' fills a three-letter ID up to the
// four characters of an item ID.
const SItemName sItemNames[] = {{'AENC', "Audio Encryption"}, {'APIC', "Attached Picture"}, {'COMM', "Comments"},
        {'COMR', "Commercial"}, {'CRM ', "Encrypted Meta Frame"}, {'ENCR', "Encryption Method Registration"},
        {'EQUA', "Equalization"}, {'ETCO', "Event Timing Codes"}, {'GEOB', "General Encapsulated Object"},
        {'GRID', "Group Identification Registration"}, {'IPLS', "Involved People List"},
        {'LINK', "Linked Information"}, {'MCDI', "Music CD Identifier"}, {'MLLT', "MPEG Location Lookup Table"},
        {'OWNE', "Ownership"}, {'PCNT', "Play Counter"}, {'POPM', "Popularimeter"},
        {'POSS', "Position Synchronization"}, {'PRIV', "Private"}, {'RBUF', "Recommended Buffer Size"},
        {'RVAD', "Relative Volume Adjustment"}, {'RVRB', "Reverb"}, {'SYLT', "Synchronized Lyrics Text"},
        {'SYTC', "Synchronized Tempo Codes"}, {'TALB', "Album/Movie/Show Title"}, {'TBPM', "Beats Per Minute"},
        {'TCMP', "Part of Compilation"}, {'TCOM', "Composer"}, {'TCON', "Content Type"},
        {'TCOP', "Copyright Message"}, {'TDAT', "Date"}, {'TDLY', "Playlist Delay"}, {'TENC', "Encoded By"},
        {'TEXT', "Lyricists/Text Writers"}, {'TFLT', "File Type"}, {'TIME', "Time"},
        {'TIT1', "Content/Group Description"}, {'TIT2', "Title/Song Name/Content Description"},
        {'TIT3', "Subtitle Description Refinement"}, {'TKEY', "Initial Key"}, {'TLAN', "Languages"},
        {'TLEN', "Length"}, {'TMED', "Media Type"}, {'TOAL', "Original Album/Movie/Show Title"},
        {'TOFN', "Original Filename"}, {'TOLY', "Original Lyricists/Text Writers"},
        {'TOPE', "Original Artists/Performers"}, {'TORY', "Original Release Year"},
        {'TOWN', "File Owner Licensee"}, {'TPE1', "Lead Artists/Lead Performers"},
        {'TPE2', "Band/Orchestra Accompaniment"}, {'TPE3', "Conductor"}, {'TPE4', "Interpreted/Remixed/Otherwise"},
        {'TPOS', "Part of a Set"}, {'TPUB', "Publisher"}, {'TRCK', "Track Number/Position in Set"},
        {'TRDA', "Recording Dates"}, {'TRSN', "Internet Radio Station Name"},
        {'TRSO', "Internet Radio Station Owner"}, {'TSIZ', "Size"}, {'TSRC', "ISRC"},
        {'TSSE', "Software/Hardware/Settings"}, {'TXXX', "User Defined Text"}, {'TYER', "Year"},
        {'UFID', "Unique File Identifier"}, {'USER', "Terms of Use"}, {'USLT', "Unsynchronized Lyrics Text"},
        {'WCOM', "Commercial Information URL"}, {'WCOP', "Copyright/Legal Information URL"},
        {'WOAF', "Official Audio File URL"}, {'WOAR', "Official Artist/Performer URL"},
        {'WOAS', "Official Audio Source URL"}, {'WORS', "Official Internet Radio Station URL"},
        {'WPAY', "Payment URL"}, {'WPUB', "Publisher Official URL"}, {'WXXX', "User Defined URL"}};

// The registration order, which is also the order of the frames of a version 2.3 tag.
const UInt32 sRegistrationOrder[] = {'TALB', 'APIC', 'AENC', 'TPE2', 'TBPM', 'TCMP', 'COMM', 'COMR', 'WCOM', 'TCOM',
        'TPE3', 'TCON', 'TIT1', 'WCOP', 'TCOP', 'TDAT', 'TENC', 'CRM ', 'ENCR', 'EQUA', 'ETCO', 'TOWN', 'TFLT', 'GEOB',
        'GRID', 'TKEY', 'TRSN', 'TRSO', 'TPE4', 'IPLS', 'TSRC', 'TLAN', 'TPE1', 'TLEN', 'LINK', 'TEXT', 'TMED', 'MLLT',
        'MCDI', 'WOAR', 'WOAF', 'WOAS', 'WORS', 'TOAL', 'TOPE', 'TOFN', 'TOLY', 'TORY', 'OWNE', 'TPOS', 'WPAY', 'PCNT',
        'TDLY', 'POPM', 'POSS', 'PRIV', 'TPUB', 'WPUB', 'RBUF', 'TRDA', 'RVAD', 'RVRB', 'TSIZ', 'TSSE', 'TIT3', 'SYLT',
        'SYTC', 'USER', 'TIME', 'TIT2', 'TRCK', 'UFID', 'USLT', 'TXXX', 'WXXX', 'TYER'};

// Items held as signed numbers. 'TYER' is not among them because sNewItem gives it an unsigned
// item.
const UInt32 sSInt32ItemIDs[] = {'TBPM', 'TCMP', 'TDAT', 'TLEN', 'TORY', 'TDLY', 'TSIZ', 'TIME'};
// Items held as raw data and registered without flags, so they are known to the registry but
// marked neither displayable nor editable.
const UInt32 sDataItemIDs[] = {'AENC', 'COMR', 'CRM ', 'ENCR', 'EQUA', 'ETCO', 'GEOB', 'GRID', 'IPLS', 'LINK', 'MLLT',
        'MCDI', 'OWNE', 'PCNT', 'POPM', 'POSS', 'PRIV', 'RBUF', 'RVAD', 'RVRB', 'SYLT', 'SYTC', 'USER', 'UFID', 'USLT'};

// Takes the array by reference so that its length is deduced, and an ID can be added to a list
// without keeping a count.
template <size_t kCount> bool sContains(const UInt32 (&itemIDs)[kCount], UInt32 itemID)
{
    return std::find(std::begin(itemIDs), std::end(itemIDs), itemID) != std::end(itemIDs);
}

// The prototype of an item; the caller owns it.
CMetadataItem* sNewItem(UInt32 itemID)
{
    // Items with a class of their own come first, then the two lists, and what is left is text. So
    // 'TYER' ends in the switch, 'TBPM' is found in the first list, 'GEOB' in the second, and
    // 'TALB' falls through to a string, as does a URL such as 'WCOM'. A new binary item must be
    // added to sDataItemIDs, or it would be shown and edited as text.
    switch (itemID) {
        case 'APIC': return new CID3TagAttachedPictureMetadataItem();
        case 'COMM': return new CID3TagCommentsMetadataItem();
        case 'TCON': return new CID3TagContentTypeMetadataItem();
        case 'TCOP': return new CID3TagCopyrightMessageMetadataItem();
        case 'TMED': return new CID3TagMediaTypeMetadataItem();
        case 'TXXX': return new CID3TagUserDefinedTextMetadataItem();
        case 'WXXX': return new CID3TagUserDefinedURLMetadataItem();
        case 'TYER': return new CID3TagUInt32MetadataItem(itemID);
        default: break;
    }
    if (sContains(sSInt32ItemIDs, itemID))
        return new CID3TagSInt32MetadataItem(itemID);
    if (sContains(sDataItemIDs, itemID))
        return new CID3TagDataMetadataItem(itemID);

    return new CID3TagStringMetadataItem(itemID);
}

// The readable form of a stored text; an empty value shows as empty.
CString sGetShownText(const CMetadataValueProvider& provider, UInt32 itemID, CString (*convert)(const CString&))
{
    CString value = provider.getString(itemID);
    // The converter is not called for an empty value, so a text it might give for an unknown value
    // cannot appear where nothing is stored.
    return value.isEmpty() ? value : convert(value);
}

// The comma expression runs the registration while static objects are initialised; the value true
// only gives the constant something to hold.
const bool sRegistered = (sRegisterID3TagMetadata(), true);

} // namespace

// Registers the family and then its items, in the order of the table, which must be kept because
// tags are written in it.
void sRegisterID3TagMetadata()
{
    CQFMetadataRegistry* registry = CQFMetadataRegistry::sGetShared();
    registry->registerFamily(kFamilyID, sGetID3TagFamilyName(), kFamilyMask);
    for (UInt32 itemID : sRegistrationOrder) {
        CMetadataItem* item = sNewItem(itemID);
        registry->registerItem(kFamilyID, *item);
        // The prototype is gone once registerItem has returned, so the registry must not keep a
        // reference to it.
        delete item;
    }
}

CString sGetID3TagFamilyName()
{
    return CString("ID3 Tag");
}

// For 'TALB' this gives "Album/Movie/Show Title", and with the family "Album/Movie/Show Title (ID3
// Tag)". An unknown ID gives an empty name in both cases, without the family in brackets.
CString sGetID3TagItemName(UInt32 itemID, bool withFamily)
{
    const SItemName* found = std::find_if(std::begin(sItemNames), std::end(sItemNames),
            [itemID](const SItemName& itemName) { return itemName.mItemID == itemID; });
    if (found == std::end(sItemNames))
        return CString::mEmpty;

    CString name(found->mName);

    return withFamily ? (name + CString(" (") + sGetID3TagFamilyName() + CString(")")) : name;
}

// MARK: Plain items

CID3TagStringMetadataItem::CID3TagStringMetadataItem(UInt32 itemID) :
        CStringMetadataItem(itemID, sGetID3TagItemName(itemID, false), sGetID3TagItemName(itemID, true), kShownFlags)
{
}

// As for the other plain items, the base class gets the name twice, first alone and then with the
// family.
CID3TagSInt32MetadataItem::CID3TagSInt32MetadataItem(UInt32 itemID) :
        TIntegerMetadataItem<SInt32>(itemID, sGetID3TagItemName(itemID, false), sGetID3TagItemName(itemID, true),
                kShownFlags)
{
}

CID3TagUInt32MetadataItem::CID3TagUInt32MetadataItem(UInt32 itemID) :
        TIntegerMetadataItem<UInt32>(itemID, sGetID3TagItemName(itemID, false), sGetID3TagItemName(itemID, true),
                kShownFlags)
{
}

// The flags are 0 because raw bytes have no text form here to show or edit.
CID3TagDataMetadataItem::CID3TagDataMetadataItem(UInt32 itemID) :
        CDataMetadataItem(itemID, sGetID3TagItemName(itemID, false), sGetID3TagItemName(itemID, true), 0)
{
}

// MARK: Picture

CID3TagAttachedPictureMetadataItem::CID3TagAttachedPictureMetadataItem() :
        CMetadataItem('APIC', sGetID3TagItemName('APIC', false), sGetID3TagItemName('APIC', true), kCustomEditorFlags)
{
}

// A picture may be held under any of three items, so a test for the item's own ID 'APIC' alone
// would miss those that came from version 2.2 data or are references.
bool CID3TagAttachedPictureMetadataItem::hasValue(const CMetadataValueProvider& provider) const
{
    return provider.hasValue('API2') || provider.hasValue('APIC') || provider.hasValue('APIs');
}

// The picture is read in full, from the media file if it is a reference, because a start and count
// are meaningful only for the file they came from. The destination gets version 2.3 frame data
// under 'APIC' and loses the other two items. The one storage is wrapped in an array because the
// setter takes several.
void CID3TagAttachedPictureMetadataItem::copyValue(const CMetadataValueProvider& source,
        CMetadataValueStorage& destination) const
{
    CID3TagAttachedPicture::sGetFromMetadataValueProvider(source).setInMetadataValueStorages(
            TPtrArray<CMetadataValueStorage*>(&destination));
}

CString CID3TagAttachedPictureMetadataItem::getValueAsString(const CMetadataValueProvider& provider, bool) const
{
    // Showing a list never reads image bytes.
    return sGetID3AttachedPictureDisplayString(CID3TagAttachedPicture::sGetFromMetadataValueProvider(provider, false));
}

// MARK: Comments

CID3TagCommentsMetadataItem::CID3TagCommentsMetadataItem() :
        CDataMetadataItem('COMM', sGetID3TagItemName('COMM', false), sGetID3TagItemName('COMM', true),
                kShownFlags | CMetadataItem::kMetadataItemFlagCustomEditor)
{
}

// The stored value is frame data, so it is parsed into a comment first; without a stored value the
// default comment is formatted.
CString CID3TagCommentsMetadataItem::getValueAsString(const CMetadataValueProvider& provider, bool forEditing) const
{
    return sGetID3CommentsDisplayString(CID3TagComments::sGetFromMetadataValueProvider(provider), forEditing);
}

// Typed text makes a whole new comment, in "eng" and with an empty description, whatever language
// and description the storage held before.
void CID3TagCommentsMetadataItem::setValueFromString(const CString& text, CMetadataValueStorage& storage) const
{
    CID3TagComments(CString("eng"), CString::mEmpty, text).setInMetadataValueStorages(
            TPtrArray<CMetadataValueStorage*>(&storage));
}

// MARK: Texts shown in a readable form

CID3TagContentTypeMetadataItem::CID3TagContentTypeMetadataItem() :
        CStringMetadataItem('TCON', sGetID3TagItemName('TCON', false), sGetID3TagItemName('TCON', true), kShownFlags)
{
}

// The unnamed flag is not used: the genre reads the same for showing and for editing, so
// setValueFromString has to understand the displayed form.
CString CID3TagContentTypeMetadataItem::getValueAsString(const CMetadataValueProvider& provider, bool) const
{
    return sGetShownText(provider, 'TCON', sGetID3ContentTypeDisplayString);
}

void CID3TagContentTypeMetadataItem::setValueFromString(const CString& text, CMetadataValueStorage& storage) const
{
    // An empty genre is no genre, not "Unknown".
    CString value = sGetID3ContentTypeFromDisplayString(text);
    // Tests the converted value, not the typed text, so any input that converts to nothing removes
    // the item.
    if (value.isEmpty())
        storage.removeValue('TCON');
    else
        storage.setString('TCON', value);
}

CID3TagCopyrightMessageMetadataItem::CID3TagCopyrightMessageMetadataItem() :
        CStringMetadataItem('TCOP', sGetID3TagItemName('TCOP', false), sGetID3TagItemName('TCOP', true), kShownFlags)
{
}

// The converter is given empty values too, and the editing flag, so it alone decides what appears
// for a message that is not there. This is why sGetShownText is not used.
CString CID3TagCopyrightMessageMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
        bool forEditing) const
{
    return sGetID3CopyrightMessageDisplayString(provider.getString('TCOP'), forEditing);
}

// Takes the text in the form produced for editing and turns it back into the stored one. Unlike
// for the genre, an empty result is passed on to the storage and not turned into a removal.
void CID3TagCopyrightMessageMetadataItem::setValueFromString(const CString& text,
        CMetadataValueStorage& storage) const
{
    storage.setString('TCOP', sGetID3CopyrightMessageFromDisplayString(text));
}

CID3TagMediaTypeMetadataItem::CID3TagMediaTypeMetadataItem() :
        CStringMetadataItem('TMED', sGetID3TagItemName('TMED', false), sGetID3TagItemName('TMED', true), kShownFlags)
{
}

// Shows the same text for editing as for display, and an empty value as empty.
CString CID3TagMediaTypeMetadataItem::getValueAsString(const CMetadataValueProvider& provider, bool) const
{
    return sGetShownText(provider, 'TMED', sGetID3MediaTypeDisplayString);
}

// The reverse of the conversion above; the stored form, not the readable one, goes into the
// metadata.
void CID3TagMediaTypeMetadataItem::setValueFromString(const CString& text, CMetadataValueStorage& storage) const
{
    storage.setString('TMED', sGetID3MediaTypeFromDisplayString(text));
}

// MARK: User-defined text and URL

CID3TagUserDefinedTextMetadataItem::CID3TagUserDefinedTextMetadataItem() :
        CDataMetadataItem('TXXX', sGetID3TagItemName('TXXX', false), sGetID3TagItemName('TXXX', true),
                kCustomEditorFlags)
{
}

// Parses the frame data into description and text, both empty when nothing is stored, and leaves
// the joining of the two to the function shared with the user-defined URL.
CString CID3TagUserDefinedTextMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
        bool forEditing) const
{
    return sGetID3DescribedValueDisplayString(CID3TagUserDefinedText::sGetFromMetadataValueProvider(provider),
            forEditing);
}

CID3TagUserDefinedURLMetadataItem::CID3TagUserDefinedURLMetadataItem() :
        CDataMetadataItem('WXXX', sGetID3TagItemName('WXXX', false), sGetID3TagItemName('WXXX', true),
                kCustomEditorFlags)
{
}

// Differs from the user-defined text in the class that parses the data, which matters because the
// URL is read as ISO Latin 1 even after a UTF-16 description.
CString CID3TagUserDefinedURLMetadataItem::getValueAsString(const CMetadataValueProvider& provider,
        bool forEditing) const
{
    return sGetID3DescribedValueDisplayString(CID3TagUserDefinedURL::sGetFromMetadataValueProvider(provider),
            forEditing);
}
