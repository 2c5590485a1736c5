/*
 * Names are served from one constant table per family, searched linearly by the template
 * sGetItemName. The item routines differ in the table and the family text they pass to it, and the
 * family routines return that same text. The iTunes table does more: its order and its type flags
 * also answer sGetITunesItemIDs and sIsITunesUInt32Item. Nothing here changes after start-up and
 * no call order is needed. A new item needs a new table row and no other change in this code.
 */
#include "MetadataFamilyNames.h"

#include "CArray.h"

#include <algorithm>
#include <iterator>

namespace {

// The template reads mItemID and mName by name, so this type and SITunesItemName must both keep
// these two members.
struct SItemName {
    // A four-character constant, compared as a number, so upper and lower case make different
    // items.
    UInt32 mItemID;
    const char* mName;
};

// The order of the rows has no effect here, since the IDs are unique and the search stops at the
// first match.
const SItemName sVorbisCommentNames[] = {{'VoAl', "Album"}, {'VoAr', "Artist"}, {'VoCn', "Contact"},
        {'VoCo', "Comment"}, {'VoCp', "Copyright"}, {'VoDa', "Date"}, {'VoDe', "Description"}, {'VoEn', "Encoder"},
        {'VoGe', "Genre"}, {'VoIS', "ISRC"}, {'VoLi', "License"}, {'VoLo', "Location"}, {'VoOr', "Organization"},
        {'VoPe', "Performer"}, {'VoTi', "Title"}, {'VoTr', "Track Number"}, {'VoVe', "Version"}};

const SItemName sSoundminerNames[] = {{'SMAl', "Album"}, {'SMAu', "Author"}, {'SMBP', "Beats Per Minute"},
        {'SMCD', "CD Title"}, {'SMCa', "Category"}, {'SMCo', "Composer"}, {'SMDe', "Description"}, {'SMGe', "Genre"},
        {'SMIn', "Info"}, {'SMKe', "Keywords"}, {'SMPr', "Product"}, {'SMPu', "Publisher"}, {'SMSo', "Source"},
        {'SMTT', "Track Title"}, {'SMUI', "Universal ID"}};

const SItemName sSonicSolutionsNames[] = {{'SSDO', "Default Offset"}, {'SSRO', "Roll-on Offset"}};

// The Vorbis comment names plus Conductor, Composer and Year. Several IDs differ by case alone:
// 'FLCN' is the conductor and 'FLCn' the contact, 'FLCO' the composer and 'FLCo' the comment.
const SItemName sFLACCommentNames[] = {{'FLAl', "Album"}, {'FLAr', "Artist"}, {'FLCN', "Conductor"},
        {'FLCO', "Composer"}, {'FLCn', "Contact"}, {'FLCo', "Comment"}, {'FLCp', "Copyright"}, {'FLDa', "Date"},
        {'FLDe', "Description"}, {'FLEn', "Encoder"}, {'FLGe', "Genre"}, {'FLIS', "ISRC"}, {'FLLi', "License"},
        {'FLLo', "Location"}, {'FLOr', "Organization"}, {'FLPe', "Performer"}, {'FLTi', "Title"},
        {'FLTr', "Track Number"}, {'FLVe', "Version"}, {'FLYe', "Year"}};

// Case matters here too: 'M4PU' is the podcast URL and 'M4Pu' the purchase date.
const SItemName sMPEG4Names[] = {{'M4AA', "Album Artist"}, {'M4Al', "Album"}, {'M4Ar', "Artist"},
        {'M4Ca', "Category"}, {'M4Co', "Comment"}, {'M4Cp', "Compilation"}, {'M4Cs', "Composer"},
        {'M4Cv', "Cover Art"}, {'M4Cy', "Copyright"}, {'M4De', "Description"}, {'M4Di', "Disc"}, {'M4En', "Encoder"},
        {'M4Ep', "Episode Global Unique ID"}, {'M4Ga', "Gapless Playback"}, {'M4Ge', "Genre"}, {'M4Gr', "Grouping"},
        {'M4Ky', "Keyword"}, {'M4Ly', "Lyrics"}, {'M4PU', "Podcast URL"}, {'M4Po', "Podcast"},
        {'M4Pu', "Purchase Date"}, {'M4T2', "TV Episode Number"}, {'M4T3', "TV Network Name"},
        {'M4T4', "TV Season"}, {'M4T5', "TV Show Name"}, {'M4Ti', "Title"}, {'M4Tr', "Track"}, {'M4Wr', "Writer"},
        {'M4Yr', "Year"}};

// The IDs are the chunk IDs of the RIFF INFO list itself. 'ISRC' therefore names the source, while
// the recording code of that name is 'VoIS' or 'FLIS' in the comment families.
const SItemName sWAVEInfoNames[] = {{'IARL', "Archival Location"}, {'IART', "Artist"}, {'ICMS', "Commissioned By"},
        {'ICMT', "Comments"}, {'ICOP', "Copyright"}, {'ICRD', "Creation Date"}, {'ICRP', "Cropped"},
        {'IDIM', "Dimensions"}, {'IDPI', "Dots Per Inch"}, {'IENG', "Engineer"}, {'IGNR', "Genre"},
        {'IKEY', "Keywords"}, {'ILGT', "Lightness"}, {'IMED', "Medium"}, {'INAM', "Name"},
        {'IPLT', "Palette Setting"}, {'IPRD', "Product"}, {'ISBJ', "Subject"}, {'ISFT', "Software"},
        {'ISHP', "Sharpness"}, {'ISRC', "Source"}, {'ISRF', "Source Form"}, {'ITCH', "Technician"}};

const SItemName sBroadcastExtensionNames[] = {{'BEDe', "Description"}, {'BEOD', "Origination Date"},
        {'BEOT', "Origination Time"}, {'BEOr', "Originator"}, {'BETS', "Time Reference"}};

// In registration order, each with whether it holds a UInt32 (else a text).
struct SITunesItemName {
    UInt32 mItemID;
    const char* mName;
    // Read by sIsITunesUInt32Item; the name search ignores it.
    bool mIsUInt32;
};

// sGetITunesItemIDs hands the rows out from first to last, so moving a row changes the order its
// callers see. The flag must match the type of the stored value: 'iTYr' is a number, while 'iTDA'
// is a text.
const SITunesItemName sITunesNames[] = {{'iTAl', "Album", false}, {'iTAA', "Album Artist", false},
        {'iTAR', "Rating", true}, {'iTAr', "Artist", false}, {'iTBP', "BPM", true}, {'iTCo', "Comments", false},
        {'iTCp', "Composer", false}, {'iTDA', "Date Added", false}, {'iTDM', "Date Modified", false},
        {'iTDC', "Disc Count", true}, {'iTDN', "Disc Number", true}, {'iTEI', "Episode ID", false},
        {'iTEN', "Episode Number", true}, {'iTEQ', "Equalizer Preset", false}, {'iTGe', "Genre", false},
        {'iTGr', "Grouping", false}, {'iTNa', "Name", false}, {'iTNr', "Normalization", true},
        {'iTGA', "Part of Gapless Album", false}, {'iTRa', "Rating", true}, {'iTSN', "Season Number", true},
        {'iTSh', "Show", false}, {'iTS1', "Sort Album", false}, {'iTS2', "Sort Album Artist", false},
        {'iTS3', "Sort Artist", false}, {'iTSC', "Sort Composer", false}, {'iTSn', "Sort Name", false},
        {'iTSS', "Sort Show", false}, {'iTTC', "Track Count", true}, {'iTTN', "Track Number", true},
        {'iTYr', "Year", true}};

// Taking the array by reference keeps its length, so a table can grow without a separate count,
// and both row types fit. For example, 'VoAl' with the family text "Vorbis Comment" gives "Album",
// or "Album (Vorbis Comment)" with withFamily.
template <typename TName, size_t kCount> CString sGetItemName(const TName (&names)[kCount], const char* familyName,
        UInt32 itemID, bool withFamily)
{
    const TName* found = std::find_if(std::begin(names), std::end(names),
            [itemID](const TName& itemName) { return itemName.mItemID == itemID; });
    // Tested before the family is added, so an unknown ID never yields a lone family suffix.
    if (found == std::end(names))
        return CString::mEmpty;

    CString name(found->mName);

    return withFamily ? (name + CString(" (") + CString(familyName) + CString(")")) : name;
}

// Each text serves both as the family's name and as the suffix of its items, so a change here
// shows in both places.
constexpr const char* kVorbisComment = "Vorbis Comment";
constexpr const char* kITunes = "iTunes";
constexpr const char* kSoundminer = "Soundminer";
constexpr const char* kSonicSolutions = "Sonic Solutions";
constexpr const char* kFLACComment = "FLAC Comment";
constexpr const char* kMPEG4 = "MPEG 4";
constexpr const char* kWAVEInfo = "WAVE Info";
constexpr const char* kBroadcastExtension = "Broadcast Extension";

} // namespace

CString sGetVorbisCommentFamilyName()
{
    return CString(kVorbisComment);
}

CString sGetVorbisCommentItemName(UInt32 itemID, bool withFamily)
{
    return sGetItemName(sVorbisCommentNames, kVorbisComment, itemID, withFamily);
}

CString sGetITunesFamilyName()
{
    return CString(kITunes);
}

// Works on the SITunesItemName rows through the same template; 'iTBP' with withFamily gives "BPM
// (iTunes)".
CString sGetITunesItemName(UInt32 itemID, bool withFamily)
{
    return sGetItemName(sITunesNames, kITunes, itemID, withFamily);
}

CString sGetSoundminerFamilyName()
{
    return CString(kSoundminer);
}

CString sGetSoundminerItemName(UInt32 itemID, bool withFamily)
{
    return sGetItemName(sSoundminerNames, kSoundminer, itemID, withFamily);
}

CString sGetSonicSolutionsFamilyName()
{
    return CString(kSonicSolutions);
}

CString sGetSonicSolutionsItemName(UInt32 itemID, bool withFamily)
{
    return sGetItemName(sSonicSolutionsNames, kSonicSolutions, itemID, withFamily);
}

CString sGetFLACCommentFamilyName()
{
    return CString(kFLACComment);
}

CString sGetFLACCommentItemName(UInt32 itemID, bool withFamily)
{
    return sGetItemName(sFLACCommentNames, kFLACComment, itemID, withFamily);
}

CString sGetMPEG4FamilyName()
{
    return CString(kMPEG4);
}

CString sGetMPEG4ItemName(UInt32 itemID, bool withFamily)
{
    return sGetItemName(sMPEG4Names, kMPEG4, itemID, withFamily);
}

CString sGetWAVEInfoFamilyName()
{
    return CString(kWAVEInfo);
}

// For 'ISRC' with withFamily the result is "Source (WAVE Info)".
CString sGetWAVEInfoItemName(UInt32 itemID, bool withFamily)
{
    return sGetItemName(sWAVEInfoNames, kWAVEInfo, itemID, withFamily);
}

CString sGetBroadcastExtensionFamilyName()
{
    return CString(kBroadcastExtension);
}

CString sGetBroadcastExtensionItemName(UInt32 itemID, bool withFamily)
{
    return sGetItemName(sBroadcastExtensionNames, kBroadcastExtension, itemID, withFamily);
}

// Builds a new array on each call, in table order, beginning with 'iTAl' and ending with 'iTYr'.
TNumericArray<UInt32> sGetITunesItemIDs()
{
    TNumericArray<UInt32> itemIDs;
    for (const SITunesItemName& itemName : sITunesNames)
        itemIDs.add(itemName.mItemID);

    return itemIDs;
}

// False means either a text item or an ID that is not in the table; a caller that must tell them
// apart can check for an empty name.
bool sIsITunesUInt32Item(UInt32 itemID)
{
    return std::any_of(std::begin(sITunesNames), std::end(sITunesNames),
            [itemID](const SITunesItemName& itemName) { return (itemName.mItemID == itemID) && itemName.mIsUInt32; });
}
