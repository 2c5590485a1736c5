/*
 * These tests compare the ID3 items in the shared metadata registry with a table, then check how
 * single items turn typed text into stored values and back into shown text. The table test walks
 * the registry in order and checks class, flags, value type, names and copying for each entry. The
 * other tests fetch an item by its ID and run it on a fresh metadata map, so the registry is only
 * read and no values carry over between tests. Comments, pictures and user-defined values are set
 * up through their own value classes and then read through the items.
 */
#include "CArray.h"
#include "CDictionaryX.h"
#include "CID3TagAttachedPicture.h"
#include "CID3TagDescribedValue.h"
#include "CID3TagMetadataItems.h"
#include "CMetadataMap.h"
#include "CQFMetadataRegistry.h"
#include "ID3TestSupport.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

// One expected registry entry. Position matters as well as content, because entry i is compared
// with the i-th registered item; a newly registered item needs its row at the same place.
struct SItemCase {
    UInt32 mItemID;
    // A reference suffices because type_info objects live until the program ends.
    const std::type_info& mClass;
    // Compared as a whole number, so one additional or missing bit fails the test.
    UInt32 mFlags;
    UInt32 mValueType;
    const char* mName;
};

using String = CID3TagStringMetadataItem;
using SInt32Item = CID3TagSInt32MetadataItem;
using Data = CID3TagDataMetadataItem;

// In registration order.
const SItemCase sItems[] = {{'TALB', typeid(String), 6, 'Strn', "Album/Movie/Show Title"},
        {'APIC', typeid(CID3TagAttachedPictureMetadataItem), 10, 'ID3P', "Attached Picture"},
        {'AENC', typeid(Data), 0, 'ID3D', "Audio Encryption"},
        {'TPE2', typeid(String), 6, 'Strn', "Band/Orchestra Accompaniment"},
        {'TBPM', typeid(SInt32Item), 6, 'SI32', "Beats Per Minute"},
        {'TCMP', typeid(SInt32Item), 6, 'SI32', "Part of Compilation"},
        {'COMM', typeid(CID3TagCommentsMetadataItem), 14, 'ID3C', "Comments"},
        {'COMR', typeid(Data), 0, 'ID3D', "Commercial"},
        {'WCOM', typeid(String), 6, 'Strn', "Commercial Information URL"}, {'TCOM', typeid(String), 6, 'Strn', "Composer"},
        {'TPE3', typeid(String), 6, 'Strn', "Conductor"},
        {'TCON', typeid(CID3TagContentTypeMetadataItem), 6, 'Strn', "Content Type"},
        {'TIT1', typeid(String), 6, 'Strn', "Content/Group Description"},
        {'WCOP', typeid(String), 6, 'Strn', "Copyright/Legal Information URL"},
        {'TCOP', typeid(CID3TagCopyrightMessageMetadataItem), 6, 'Strn', "Copyright Message"},
        {'TDAT', typeid(SInt32Item), 6, 'SI32', "Date"}, {'TENC', typeid(String), 6, 'Strn', "Encoded By"},
        {'CRM ', typeid(Data), 0, 'ID3D', "Encrypted Meta Frame"},
        {'ENCR', typeid(Data), 0, 'ID3D', "Encryption Method Registration"},
        {'EQUA', typeid(Data), 0, 'ID3D', "Equalization"}, {'ETCO', typeid(Data), 0, 'ID3D', "Event Timing Codes"},
        {'TOWN', typeid(String), 6, 'Strn', "File Owner Licensee"}, {'TFLT', typeid(String), 6, 'Strn', "File Type"},
        {'GEOB', typeid(Data), 0, 'ID3D', "General Encapsulated Object"},
        {'GRID', typeid(Data), 0, 'ID3D', "Group Identification Registration"},
        {'TKEY', typeid(String), 6, 'Strn', "Initial Key"},
        {'TRSN', typeid(String), 6, 'Strn', "Internet Radio Station Name"},
        {'TRSO', typeid(String), 6, 'Strn', "Internet Radio Station Owner"},
        {'TPE4', typeid(String), 6, 'Strn', "Interpreted/Remixed/Otherwise"},
        {'IPLS', typeid(Data), 0, 'ID3D', "Involved People List"}, {'TSRC', typeid(String), 6, 'Strn', "ISRC"},
        {'TLAN', typeid(String), 6, 'Strn', "Languages"},
        {'TPE1', typeid(String), 6, 'Strn', "Lead Artists/Lead Performers"},
        {'TLEN', typeid(SInt32Item), 6, 'SI32', "Length"}, {'LINK', typeid(Data), 0, 'ID3D', "Linked Information"},
        {'TEXT', typeid(String), 6, 'Strn', "Lyricists/Text Writers"},
        {'TMED', typeid(CID3TagMediaTypeMetadataItem), 6, 'Strn', "Media Type"},
        {'MLLT', typeid(Data), 0, 'ID3D', "MPEG Location Lookup Table"},
        {'MCDI', typeid(Data), 0, 'ID3D', "Music CD Identifier"},
        {'WOAR', typeid(String), 6, 'Strn', "Official Artist/Performer URL"},
        {'WOAF', typeid(String), 6, 'Strn', "Official Audio File URL"},
        {'WOAS', typeid(String), 6, 'Strn', "Official Audio Source URL"},
        {'WORS', typeid(String), 6, 'Strn', "Official Internet Radio Station URL"},
        {'TOAL', typeid(String), 6, 'Strn', "Original Album/Movie/Show Title"},
        {'TOPE', typeid(String), 6, 'Strn', "Original Artists/Performers"},
        {'TOFN', typeid(String), 6, 'Strn', "Original Filename"},
        {'TOLY', typeid(String), 6, 'Strn', "Original Lyricists/Text Writers"},
        {'TORY', typeid(SInt32Item), 6, 'SI32', "Original Release Year"}, {'OWNE', typeid(Data), 0, 'ID3D', "Ownership"},
        {'TPOS', typeid(String), 6, 'Strn', "Part of a Set"}, {'WPAY', typeid(String), 6, 'Strn', "Payment URL"},
        {'PCNT', typeid(Data), 0, 'ID3D', "Play Counter"}, {'TDLY', typeid(SInt32Item), 6, 'SI32', "Playlist Delay"},
        {'POPM', typeid(Data), 0, 'ID3D', "Popularimeter"},
        {'POSS', typeid(Data), 0, 'ID3D', "Position Synchronization"}, {'PRIV', typeid(Data), 0, 'ID3D', "Private"},
        {'TPUB', typeid(String), 6, 'Strn', "Publisher"}, {'WPUB', typeid(String), 6, 'Strn', "Publisher Official URL"},
        {'RBUF', typeid(Data), 0, 'ID3D', "Recommended Buffer Size"},
        {'TRDA', typeid(String), 6, 'Strn', "Recording Dates"},
        {'RVAD', typeid(Data), 0, 'ID3D', "Relative Volume Adjustment"}, {'RVRB', typeid(Data), 0, 'ID3D', "Reverb"},
        {'TSIZ', typeid(SInt32Item), 6, 'SI32', "Size"},
        {'TSSE', typeid(String), 6, 'Strn', "Software/Hardware/Settings"},
        {'TIT3', typeid(String), 6, 'Strn', "Subtitle Description Refinement"},
        {'SYLT', typeid(Data), 0, 'ID3D', "Synchronized Lyrics Text"},
        {'SYTC', typeid(Data), 0, 'ID3D', "Synchronized Tempo Codes"}, {'USER', typeid(Data), 0, 'ID3D', "Terms of Use"},
        {'TIME', typeid(SInt32Item), 6, 'SI32', "Time"},
        {'TIT2', typeid(String), 6, 'Strn', "Title/Song Name/Content Description"},
        {'TRCK', typeid(String), 6, 'Strn', "Track Number/Position in Set"},
        {'UFID', typeid(Data), 0, 'ID3D', "Unique File Identifier"},
        {'USLT', typeid(Data), 0, 'ID3D', "Unsynchronized Lyrics Text"},
        {'TXXX', typeid(CID3TagUserDefinedTextMetadataItem), 10, 'ID3T', "User Defined Text"},
        {'WXXX', typeid(CID3TagUserDefinedURLMetadataItem), 10, 'ID3U', "User Defined URL"},
        {'TYER', typeid(CID3TagUInt32MetadataItem), 6, 'UI32', "Year"}};

// The registry returns null for an ID it does not know, and the result is dereferenced here
// unchecked, so pass only registered IDs.
const CMetadataItem& sItem(UInt32 itemID)
{
    return *CQFMetadataRegistry::sGetShared()->getItem(itemID);
}

TEST(CID3TagMetadataItemsTests, RegistersTheFamilyAndItsItemsInOrder)
{
    const SMetadataFamily* family = CQFMetadataRegistry::sGetShared()->getFamilyOfItem('TIT2');
    ASSERT_NE(family, nullptr);
    TPtrArray<const CMetadataItem*> items = CQFMetadataRegistry::sGetShared()->getItemsOfFamily('ID3 ', 0, 0);
    // This has to be an ASSERT: the loop below indexes the table by the registry's count and would
    // run past its end if the registry held more items.
    ASSERT_EQ(items.getCount(), std::size(sItems));
    // The fixed number also catches an item dropped from the registry and the table together.
    ASSERT_EQ(items.getCount(), 76U);
    for (UInt32 i = 0; i < items.getCount(); i++) {
        const SItemCase& expected = sItems[i];
        const CMetadataItem& item = *items[i];
        // The ID as quoted text labels failures, which is easier to read than its number.
        std::string name = CString(expected.mItemID, CString::EOSTypeForm::kQuoted).getCString().getBytes();
        EXPECT_EQ(item.getItemID(), expected.mItemID) << i;
        // typeid on the reference gives the object's actual class, so an item registered with a
        // base or derived class of the expected one fails.
        EXPECT_EQ(typeid(item), expected.mClass) << name;
        EXPECT_EQ(item.getFlags(), expected.mFlags) << name;
        EXPECT_EQ(item.getValueTypeID(), expected.mValueType) << name;
        EXPECT_EQ(sID3UTF8(item.getName(CMetadataItem::kNameStylePlain)), expected.mName) << name;
        EXPECT_EQ(sID3UTF8(item.getName(CMetadataItem::kNameStyleWithFamily)),
                std::string(expected.mName) + " (ID3 Tag)") << name;
        // The copy is owned by the caller and must keep the derived class; a copy made as a plain
        // base item would lose its special text handling.
        std::unique_ptr<CMetadataItem> copy(item.copy());
        EXPECT_EQ(typeid(*copy), expected.mClass) << name;
    }
    EXPECT_EQ(sID3UTF8(sGetID3TagFamilyName()), "ID3 Tag");
    // An ID outside the family gives an empty name in both styles and a null item instead of a
    // failure.
    EXPECT_EQ(sID3UTF8(sGetID3TagItemName('TDRC', false)), "");
    EXPECT_EQ(sID3UTF8(sGetID3TagItemName('TDRC', true)), "");
    EXPECT_EQ(CQFMetadataRegistry::sGetShared()->getItem('TDRC'), nullptr);
}

TEST(CID3TagMetadataItemsTests, TypedCommentsReplaceTheEarlierComment)
{
    CMetadataMap metadata{CDictionaryX()};
    // Starts with a language and a description that differ from what typing produces, so that
    // leftovers of the old comment would show.
    CID3TagComments(sID3Text("deu"), sID3Text("Mood"), sID3Text("old")).setInMetadataValueStorages(&metadata);
    EXPECT_EQ(sID3UTF8(sItem('COMM').getValueAsString(metadata, false)), "Mood: old");
    sItem('COMM').setValueFromString(sID3Text("hit"), metadata);
    CID3TagComments comments = CID3TagComments::sGetFromMetadataValueProvider(metadata);
    // Typed text carries neither language nor description. The old "deu" and "Mood" are therefore
    // not kept: the language becomes "eng" and the description empty.
    EXPECT_EQ(sID3UTF8(comments.getLanguage()), "eng");
    EXPECT_EQ(sID3UTF8(comments.getDescription()), "");
    EXPECT_EQ(sID3UTF8(comments.getText()), "hit");
}

TEST(CID3TagMetadataItemsTests, CopiesReferencedPicturesAsBytes)
{
    CData frame = CID3TagAttachedPicture('PNG ', sID3Bytes({0x89, 'P'}), 3, sID3Text("Cover")).getFrameData(1);
    // Three leading bytes move the frame to offset 3, matching the start key below. A reader that
    // ignored the offset would pick up "abc" and fail the byte comparison.
    CFileBackedMetadata source(sID3Bytes("abc").appendData(frame));
    CDictionaryX reference;
    reference.setUInt64(CID3TagAttachedPicture::kStartKey, 3);
    // The count covers the whole frame, not just the image bytes.
    reference.setUInt32(CID3TagAttachedPicture::kCountKey, frame.getSize());
    reference.setSInt32(CID3TagAttachedPicture::kImageTypeKey, 'PNG ');
    reference.setSInt32(CID3TagAttachedPicture::kAttachedPictureTypeKey, 3);
    reference.setString(CID3TagAttachedPicture::kDescriptionKey, sID3Text("Cover"));
    // Has to match the version passed to getFrameData above, since it tells how the referenced
    // bytes are laid out.
    reference.setSInt32(CID3TagAttachedPicture::kID3TagVersionKey, 1);
    source.setDictionary('APIs', reference);

    const CMetadataItem& item = sItem('APIC');
    // The source holds only the reference under 'APIs' and nothing under 'APIC', yet the item
    // counts it as a value.
    EXPECT_TRUE(item.hasValue(source));
    // The text is put together from the description, the image type without its padding space, the
    // name for picture type 3 and a fixed ending.
    EXPECT_EQ(sID3UTF8(item.getValueAsString(source, false)), "Cover (PNG - Cover (Front)): View/Edit by clicking icon");
    CMetadataMap destination{CDictionaryX()};
    // A reference only makes sense next to the file it points into, so copying reads the bytes and
    // stores them under 'APIC' without passing the reference on.
    item.copyValue(source, destination);
    EXPECT_FALSE(destination.hasValue('APIs'));
    EXPECT_EQ(sID3Hex(destination.getData('APIC')), sID3Hex(frame));
    EXPECT_EQ(sID3UTF8(item.getValueAsString(destination, false)),
            "Cover (PNG - Cover (Front)): View/Edit by clicking icon");
    CMetadataMap empty{CDictionaryX()};
    EXPECT_FALSE(item.hasValue(empty));
    // Even with true as the second argument a missing picture gives empty text, unlike the
    // user-defined items, which then show placeholders.
    EXPECT_EQ(sID3UTF8(item.getValueAsString(empty, true)), "");
}

TEST(CID3TagMetadataItemsTests, ShowsUserValues)
{
    CMetadataMap metadata{CDictionaryX()};
    for (UInt32 itemID : {'TXXX', 'WXXX'}) {
        // For a missing value, true asks for placeholder text and false for an empty string.
        EXPECT_EQ(sID3UTF8(sItem(itemID).getValueAsString(metadata, true)), "<DESCRIPTION>: <TEXT>");
        EXPECT_EQ(sID3UTF8(sItem(itemID).getValueAsString(metadata, false)), "");
    }
    CID3TagUserDefinedText(CString::mEmpty, sID3Text("only text")).setInMetadataValueStorages(&metadata);
    CID3TagUserDefinedURL(sID3Text("site"), sID3Text("https://example.org")).setInMetadataValueStorages(&metadata);
    // An empty description also drops the colon, so the text stands alone; the URL below has both
    // parts and keeps the separator.
    EXPECT_EQ(sID3UTF8(sItem('TXXX').getValueAsString(metadata, false)), "only text");
    EXPECT_EQ(sID3UTF8(sItem('WXXX').getValueAsString(metadata, false)), "site: https://example.org");
}

// One typed text followed through an item: what is entered, what the map then holds and what is
// shown again.
struct STypedCase {
    UInt32 mItemID;
    const char* mTyped;
    // Null skips the check of the stored string, as for 'TYER', whose item holds a number.
    const char* mStored;
    const char* mShown;
};

TEST(CID3TagMetadataItemsTests, StoresTheTagFormOfTypedTexts)
{
    const STypedCase cases[] = {{'TCON', "Rock", "(17)", "Rock"},
            {'TCON', "Field Recording", "Field Recording", "Field Recording"},
            {'TCON', "Rock Techno", "Rock Techno", "Rock Techno"},
            {'TMED', "Video - PAL - VHS", "(VID/PAL/VHS)", "Video - PAL - VHS"},
            {'TMED', "My tape (old)", "My tape ((old)", "My tape (old)"},
            {'TCOP', "Copyright (c) 2010 Example", "2010 Example", "Copyright (c) 2010 Example"},
            {'TIT2', "Kick", "Kick", "Kick"}, {'TYER', "2004", nullptr, "2004"}};
    for (const STypedCase& testCase : cases) {
        // A new map for each case keeps an earlier 'TCON' or 'TMED' value from hiding a failed
        // store.
        CMetadataMap metadata{CDictionaryX()};
        sItem(testCase.mItemID).setValueFromString(sID3Text(testCase.mTyped), metadata);
        if (testCase.mStored != nullptr) {
            EXPECT_EQ(sID3UTF8(metadata.getString(testCase.mItemID)), testCase.mStored) << testCase.mTyped;
        }
        EXPECT_EQ(sID3UTF8(sItem(testCase.mItemID).getValueAsString(metadata, false)), testCase.mShown);
    }

    CMetadataMap metadata{CDictionaryX()};
    metadata.setString('TCON', sID3Text("(17)"));
    // Typing nothing removes the value altogether instead of storing an empty string.
    sItem('TCON').setValueFromString(CString::mEmpty, metadata);
    EXPECT_FALSE(metadata.hasValue('TCON'));
    EXPECT_EQ(sID3UTF8(sItem('TCON').getValueAsString(metadata, false)), "");
    metadata.setString('TCOP', sID3Text("2010 Example"));
    EXPECT_EQ(sID3UTF8(sItem('TCOP').getValueAsString(metadata, true)), "2010 Example");
    // A number never set in this map reads as 0.
    EXPECT_EQ(metadata.getUInt32('TYER'), 0U);
}

} // namespace
