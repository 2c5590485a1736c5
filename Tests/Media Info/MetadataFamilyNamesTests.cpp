/*
 * Checks the display names of metadata items for eight families, plain and with the family name
 * behind them. The expected names stand in one table, sFamilies, whose entries also hold the
 * functions to call, so a single loop covers all the families. Two further tests look at items
 * that are easily confused and at the iTunes item list, with its order and the kind of each item.
 * The tests depend on the table's order: the counts are matched by position, and iTunes is taken
 * from the end.
 */
#include "MetadataFamilyNames.h"

#include "CArray.h"
#include "CString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An item ID is a four-character constant, and its case matters: 'FLCN' and 'FLCn' are two
// different items.
struct SName {
    UInt32 mItemID;
    const char* mName;
};

struct SFamilyCase {
    const char* mFamilyName;
    // The functions are stored, not their results, so nothing is looked up until a test calls
    // them.
    CString (*mGetFamilyName)();
    CString (*mGetItemName)(UInt32 itemID, bool withFamily);
    std::vector<SName> mNames;
    // An ID of the family's kind that it does not name.
    UInt32 mUnknownItemID;
};

std::string sUTF8(const CString& text)
{
    return std::string(text.getCString().getBytes());
}

// A new family needs a count at the same position in the first test and must go before iTunes,
// which has to stay last. The iTunes names must also keep their order, because it is compared with
// that of sGetITunesItemIDs. Some of the unknown IDs are close to real ones: 'SSDo' differs from
// 'SSDO' only in case, and 'BETR' from 'BETS' in one letter.
const SFamilyCase sFamilies[] = {
        {"Vorbis Comment", sGetVorbisCommentFamilyName, sGetVorbisCommentItemName,
                {
                {'VoAl', "Album"}, {'VoAr', "Artist"}, {'VoCn', "Contact"}, {'VoCo', "Comment"}, {'VoCp', "Copyright"},
                {'VoDa', "Date"}, {'VoDe', "Description"}, {'VoEn', "Encoder"}, {'VoGe', "Genre"}, {'VoIS', "ISRC"},
                {'VoLi', "License"}, {'VoLo', "Location"}, {'VoOr', "Organization"}, {'VoPe', "Performer"},
                {'VoTi', "Title"}, {'VoTr', "Track Number"}, {'VoVe', "Version"}},
                'VoXX'},
        {"Soundminer", sGetSoundminerFamilyName, sGetSoundminerItemName,
                {
                {'SMAl', "Album"}, {'SMAu', "Author"}, {'SMBP', "Beats Per Minute"}, {'SMCD', "CD Title"},
                {'SMCa', "Category"}, {'SMCo', "Composer"}, {'SMDe', "Description"}, {'SMGe', "Genre"},
                {'SMIn', "Info"}, {'SMKe', "Keywords"}, {'SMPr', "Product"}, {'SMPu', "Publisher"}, {'SMSo', "Source"},
                {'SMTT', "Track Title"}, {'SMUI', "Universal ID"}},
                'SMXX'},
        {"Sonic Solutions", sGetSonicSolutionsFamilyName, sGetSonicSolutionsItemName,
                {
                {'SSDO', "Default Offset"}, {'SSRO', "Roll-on Offset"}},
                'SSDo'},
        {"FLAC Comment", sGetFLACCommentFamilyName, sGetFLACCommentItemName,
                {
                {'FLAl', "Album"}, {'FLAr', "Artist"}, {'FLCN', "Conductor"}, {'FLCO', "Composer"},
                {'FLCn', "Contact"}, {'FLCo', "Comment"}, {'FLCp', "Copyright"}, {'FLDa', "Date"},
                {'FLDe', "Description"}, {'FLEn', "Encoder"}, {'FLGe', "Genre"}, {'FLIS', "ISRC"}, {'FLLi', "License"},
                {'FLLo', "Location"}, {'FLOr', "Organization"}, {'FLPe', "Performer"}, {'FLTi', "Title"},
                {'FLTr', "Track Number"}, {'FLVe', "Version"}, {'FLYe', "Year"}},
                'FLXX'},
        {"MPEG 4", sGetMPEG4FamilyName, sGetMPEG4ItemName,
                {
                {'M4AA', "Album Artist"}, {'M4Al', "Album"}, {'M4Ar', "Artist"}, {'M4Ca', "Category"},
                {'M4Co', "Comment"}, {'M4Cp', "Compilation"}, {'M4Cs', "Composer"}, {'M4Cv', "Cover Art"},
                {'M4Cy', "Copyright"}, {'M4De', "Description"}, {'M4Di', "Disc"}, {'M4En', "Encoder"},
                {'M4Ep', "Episode Global Unique ID"}, {'M4Ga', "Gapless Playback"}, {'M4Ge', "Genre"},
                {'M4Gr', "Grouping"}, {'M4Ky', "Keyword"}, {'M4Ly', "Lyrics"}, {'M4PU', "Podcast URL"},
                {'M4Po', "Podcast"}, {'M4Pu', "Purchase Date"}, {'M4T2', "TV Episode Number"},
                {'M4T3', "TV Network Name"}, {'M4T4', "TV Season"}, {'M4T5', "TV Show Name"}, {'M4Ti', "Title"},
                {'M4Tr', "Track"}, {'M4Wr', "Writer"}, {'M4Yr', "Year"}},
                'M4XX'},
        {"WAVE Info", sGetWAVEInfoFamilyName, sGetWAVEInfoItemName,
                {
                {'IARL', "Archival Location"}, {'IART', "Artist"}, {'ICMS', "Commissioned By"}, {'ICMT', "Comments"},
                {'ICOP', "Copyright"}, {'ICRD', "Creation Date"}, {'ICRP', "Cropped"}, {'IDIM', "Dimensions"},
                {'IDPI', "Dots Per Inch"}, {'IENG', "Engineer"}, {'IGNR', "Genre"}, {'IKEY', "Keywords"},
                {'ILGT', "Lightness"}, {'IMED', "Medium"}, {'INAM', "Name"}, {'IPLT', "Palette Setting"},
                {'IPRD', "Product"}, {'ISBJ', "Subject"}, {'ISFT', "Software"}, {'ISHP', "Sharpness"},
                {'ISRC', "Source"}, {'ISRF', "Source Form"}, {'ITCH', "Technician"}},
                'INFO'},
        {"Broadcast Extension", sGetBroadcastExtensionFamilyName, sGetBroadcastExtensionItemName,
                {
                {'BEDe', "Description"}, {'BEOD', "Origination Date"}, {'BEOT', "Origination Time"},
                {'BEOr', "Originator"}, {'BETS', "Time Reference"}},
                'BETR'},
        {"iTunes", sGetITunesFamilyName, sGetITunesItemName,
                {
                {'iTAl', "Album"}, {'iTAA', "Album Artist"}, {'iTAR', "Rating"}, {'iTAr', "Artist"}, {'iTBP', "BPM"},
                {'iTCo', "Comments"}, {'iTCp', "Composer"}, {'iTDA', "Date Added"}, {'iTDM', "Date Modified"},
                {'iTDC', "Disc Count"}, {'iTDN', "Disc Number"}, {'iTEI', "Episode ID"}, {'iTEN', "Episode Number"},
                {'iTEQ', "Equalizer Preset"}, {'iTGe', "Genre"}, {'iTGr', "Grouping"}, {'iTNa', "Name"},
                {'iTNr', "Normalization"}, {'iTGA', "Part of Gapless Album"}, {'iTRa', "Rating"},
                {'iTSN', "Season Number"}, {'iTSh', "Show"}, {'iTS1', "Sort Album"}, {'iTS2', "Sort Album Artist"},
                {'iTS3', "Sort Artist"}, {'iTSC', "Sort Composer"}, {'iTSn', "Sort Name"}, {'iTSS', "Sort Show"},
                {'iTTC', "Track Count"}, {'iTTN', "Track Number"}, {'iTYr', "Year"}},
                'iTXX'},
};

} // namespace

TEST(MetadataFamilyNamesTests, EveryFamilyNamesItsItemsPlainAndWithFamily)
{
    // The number of names per family, in table order. Written out separately, it catches a row
    // that is lost from or added to the table by accident, which the loop over the names alone
    // would not notice.
    const size_t counts[] = {17, 15, 2, 20, 29, 23, 5, 31};
    // Must hold before the loop, which uses one index for both arrays.
    ASSERT_EQ(std::size(sFamilies), std::size(counts));
    for (size_t i = 0; i < std::size(sFamilies); i++) {
        const SFamilyCase& family = sFamilies[i];
        // Names the family in each failure, as the loop runs the same lines for all of them.
        SCOPED_TRACE(family.mFamilyName);
        EXPECT_EQ(sUTF8(family.mGetFamilyName()), family.mFamilyName);
        EXPECT_EQ(family.mNames.size(), counts[i]);
        for (const SName& name : family.mNames) {
            EXPECT_EQ(sUTF8(family.mGetItemName(name.mItemID, false)), name.mName);
            // The full form is the name followed by the family in parentheses, for example "Album
            // (Vorbis Comment)".
            EXPECT_EQ(sUTF8(family.mGetItemName(name.mItemID, true)),
                    std::string(name.mName) + " (" + family.mFamilyName + ")");
        }
        EXPECT_TRUE(family.mGetItemName(family.mUnknownItemID, false).isEmpty());
        // An unknown ID must give an empty text here too, not a lone family name in parentheses,
        // so that a caller can test for it with isEmpty.
        EXPECT_TRUE(family.mGetItemName(family.mUnknownItemID, true).isEmpty());
        // No family knows another's IDs.
        EXPECT_TRUE(family.mGetItemName('TIT2', true).isEmpty());
    }
}

// Pairs whose IDs or names are close. 'FLCN' and 'FLCn' differ only in the case of the last letter
// but mean "Conductor" and "Contact". 'iTAR' and 'iTRa' are the reverse: two items with one name,
// so a name alone does not identify an item.
TEST(MetadataFamilyNamesTests, NamesThatLookAlike)
{
    EXPECT_EQ(sUTF8(sGetMPEG4ItemName('M4Cv', true)), "Cover Art (MPEG 4)");
    EXPECT_EQ(sUTF8(sGetMPEG4ItemName('M4Cy', true)), "Copyright (MPEG 4)");
    EXPECT_EQ(sUTF8(sGetSoundminerItemName('SMCD', true)), "CD Title (Soundminer)");
    EXPECT_EQ(sUTF8(sGetSoundminerItemName('SMCo', true)), "Composer (Soundminer)");
    EXPECT_EQ(sUTF8(sGetFLACCommentItemName('FLCN', false)), "Conductor");
    EXPECT_EQ(sUTF8(sGetFLACCommentItemName('FLCn', false)), "Contact");
    EXPECT_EQ(sUTF8(sGetITunesItemName('iTAR', true)), "Rating (iTunes)");
    EXPECT_EQ(sUTF8(sGetITunesItemName('iTRa', true)), "Rating (iTunes)");
}

TEST(MetadataFamilyNamesTests, ITunesItemsInRegistrationOrderWithTheirKinds)
{
    TNumericArray<UInt32> itemIDs = sGetITunesItemIDs();
    // iTunes is the last entry of the table.
    const SFamilyCase& iTunes = sFamilies[std::size(sFamilies) - 1];
    // Stops on a wrong count, since the loop uses the same index for the returned IDs and the
    // expected names.
    ASSERT_EQ(itemIDs.getCount(), iTunes.mNames.size());
    std::string kinds;
    for (UInt32 i = 0; i < itemIDs.getCount(); i++) {
        EXPECT_EQ(itemIDs[i], iTunes.mNames[i].mItemID);
        // One letter per item, N for a UInt32 item and S for the others, so that a single
        // comparison shows the whole pattern.
        kinds += sIsITunesUInt32Item(itemIDs[i]) ? 'N' : 'S';
    }
    // The letters follow the table: the third, N, is 'iTAR' and the fourth, S, is 'iTAr', which
    // differ only in case. Both dates are S, at positions 8 and 9, while the last three, track
    // count, track number and year, are N.
    EXPECT_EQ(kinds, "SSNSNSSSSNNSNSSSSNSNNSSSSSSSNNN");
    // An ID that is no iTunes item does not count as a number.
    EXPECT_FALSE(sIsITunesUInt32Item('iTXX'));
}
