/*
 * Turns stored ID3 values into the texts shown to the user, and typed texts back into stored
 * values. Both directions read the same tables: a picture type or genre is an index into its name
 * table, and a media type is a row that pairs a code in parentheses with a text assembled from
 * smaller tables on first use. Searching and replacing work on UTF-8 bytes in std::string, with
 * CString at the borders. The state that still changes once the tables are built is a small
 * per-thread store of recent content-type texts.
 */
#include "ID3ValueTables.h"

#include "CArray.h"
#include "CID3TagAttachedPicture.h"
#include "CID3TagDescribedValue.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Lies outside the genre table, whose 126 names take the numbers 0 to 125.
constexpr UInt8 kNoGenre = 255;

const char* const sPictureTypeNames[] = {"Other", "32x32 pixels 'file icon' (PNG only)", "Other File Icon",
        "Cover (Front)", "Cover (Back)", "Leaflet Page", "Media (e.g. Label Side of CD)",
        "Lead Artist/Lead Performer/Soloist", "Artist/Performer", "Conductor", "Band/Orchestra", "Composer",
        "Lyricist/Text Writer", "Recording Location", "During Recording", "During Performance",
        "Movie/Video Screen Capture", "A Bright Colored Fish", "Illustration", "Band/Artist Logo",
        "Publisher/Studio Logo"};
constexpr UInt32 kPictureTypeCount = sizeof(sPictureTypeNames) / sizeof(sPictureTypeNames[0]);

// A name's index is the genre number kept in files, so inserting or reordering names changes what
// stored values mean; "(17)" is "Rock". Spelling counts as well, since typed names are matched
// exactly.
const char* const sGenreNames[] = {"Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge",
        "Hip-Hop", "Jazz", "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno",
        "Industrial", "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno", "Ambient",
        "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental", "Acid", "House", "Game",
        "Sound Clip", "Gospel", "Noise", "Alternative Rock", "Bass", "Soul", "Punk", "Space", "Meditative",
        "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic", "Darkwave", "Techno-Industrial", "Electronic",
        "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy", "Cult", "Gangsta", "Top 40", "Christian Rap",
        "Pop/Funk", "Jungle", "Native American", "Cabaret", "New Wave", "Psychadelic", "Rave", "Showtunes",
        "Trailer", "Lo-Fi", "Tribal", "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll",
        "Hard Rock", "Folk", "Folk-Rock", "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin", "Revival",
        "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock", "Progressive Rock", "Psychedelic Rock", "Symphonic Rock",
        "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic", "Humor", "Speech", "Chanson", "Opera",
        "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus", "Porn Groove", "Satire", "Slow Jam", "Club",
        "Tango", "Samba", "Folklore", "Ballad", "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock",
        "Drum Solo", "A capella", "Euro-House", "Dance Hall"};
constexpr UInt32 kGenreCount = sizeof(sGenreNames) / sizeof(sGenreNames[0]);

// Unless sRowTexts has the whole code, its first part must be in sMediumTexts and its further
// parts in sParts (a lone "A" after the medium is handled apart), because sBuildMediaTypeText uses
// what it finds there without a test. Order matters where two codes give one text: "VID/PAL/VHS"
// and "VID/VHS/PAL" both read "Video - PAL - VHS", and typed text is stored as the earlier.
const char* const sMediaTypeCodes[] = {"DIG", "DIG/A", "ANA", "ANA/WAC", "ANA/8CA", "CD", "CD/A", "CD/DD", "CD/AD",
        "CD/AA", "LD", "LD/A", "TT", "TT/33", "TT/45", "TT/71", "TT/76", "TT/78", "TT/80", "MD", "MD/A", "DAT",
        "DAT/A", "DAT/1", "DAT/2", "DAT/3", "DAT/4", "DAT/5", "DAT/6", "DCC", "DCC/A", "DVD", "DVD/A", "TV",
        "TV/PAL", "TV/NTSC", "TV/SECAM", "VID", "VID/PAL", "VID/PAL/VHS", "VID/PAL/SVHS", "VID/PAL/BETA", "VID/NTSC",
        "VID/NTSC/VHS", "VID/NTSC/SVHS", "VID/NTSC/BETA", "VID/SECAM", "VID/SECAM/VHS", "VID/SECAM/SVHS",
        "VID/SECAM/BETA", "VID/VHS", "VID/VHS/PAL", "VID/VHS/NTSC", "VID/VHS/SECAM", "VID/SVHS", "VID/SVHS/PAL",
        "VID/SVHS/NTSC", "VID/SVHS/SECAM", "VID/BETA", "VID/BETA/PAL", "VID/BETA/NTSC", "VID/BETA/SECAM", "RAD",
        "RAD/AM", "RAD/FM", "RAD/LW", "RAD/MW", "TEL", "TEL/I", "MC", "MC/4", "MC/4/I", "MC/4/II", "MC/4/III",
        "MC/4/IV", "MC/9", "MC/9/I", "MC/9/II", "MC/9/III", "MC/9/IV", "MC/I", "MC/I/4", "MC/I/9", "MC/II",
        "MC/II/4", "MC/II/9", "MC/III", "MC/III/4", "MC/III/9", "MC/IV", "MC/IV/4", "MC/IV/9", "REE", "REE/9",
        "REE/9/I", "REE/9/II", "REE/9/III", "REE/9/IV", "REE/19", "REE/19/I", "REE/19/II", "REE/19/III",
        "REE/19/IV", "REE/38", "REE/38/I", "REE/38/II", "REE/38/III", "REE/38/IV", "REE/76", "REE/76/I",
        "REE/76/II", "REE/76/III", "REE/76/IV", "REE/I", "REE/I/9", "REE/I/19", "REE/I/38", "REE/I/76", "REE/II",
        "REE/II/9", "REE/II/19", "REE/II/38", "REE/II/76", "REE/III", "REE/III/9", "REE/III/19", "REE/III/38",
        "REE/III/76", "REE/IV", "REE/IV/9", "REE/IV/19", "REE/IV/38", "REE/IV/76"};

const std::pair<const char*, const char*> sMediumTexts[] = {{"DIG", "Other digital media"},
        {"ANA", "Other analog media"}, {"CD", "CD"}, {"LD", "Laserdisc"}, {"TT", "Turntable record"},
        {"MD", "MiniDisc"}, {"DAT", "DAT"}, {"DCC", "DCC"}, {"DVD", "DVD"}, {"TV", "Television"}, {"VID", "Video"},
        {"RAD", "Radio"}, {"TEL", "Telephone"}, {"MC", "Normal Cassette"}, {"REE", "Reel"}};

// Whole codes whose text cannot be put together from parts or would come out wrong: "TT/76" would
// end in "76cm/s", and "TEL/I" would name a cassette type.
const std::pair<const char*, const char*> sRowTexts[] = {{"DIG/A", "Analog Transfer from other digital media"},
        {"ANA/WAC", "Wax cylinder"}, {"ANA/8CA", "8-track tape cassette"}, {"CD/DD", "CD (DDD)"},
        {"CD/AD", "CD (ADD)"}, {"CD/AA", "CD (AAD)"}, {"TT/33", "Turntable record (33.33rpm)"},
        {"TT/45", "Turntable record (45rpm)"}, {"TT/71", "Turntable record (71.29rpm)"},
        {"TT/76", "Turntable record (76rpm)"}, {"TT/78", "Turntable record (78.26rpm)"},
        {"TT/80", "Turntable record (80rpm)"}, {"DAT/1", "DAT (standard) 48kHz, 16bits, linear"},
        {"DAT/2", "DAT (mode 2) 32kHz, 16bits, linear"}, {"DAT/3", "DAT (mode 3) 32kHz, 12bits, nonlinear, low speed"},
        {"DAT/4", "DAT (mode 4) 32kHz, 12bits, 4 channels"}, {"DAT/5", "DAT (mode 5) 44.1kHz, 16bits, linear"},
        {"DAT/6", "DAT (mode 6) 44.1kHz, 16bits, \"wide track\" play"}, {"TEL/I", "Telephone - ISDN"}};

// Rank 0 parts (television standards, speeds) are shown before rank 1 parts (video formats, cassette types).
struct SMediaTypePart {
    const char* mCode;
    const char* mText;
    UInt32 mRank;
};
// A part's text does not depend on the medium before it: "9" is 9.5cm/s for cassette and reel
// alike. A code that needs another meaning goes into sRowTexts.
const SMediaTypePart sParts[] = {{"PAL", "PAL", 0}, {"NTSC", "NTSC", 0}, {"SECAM", "SECAM", 0}, {"VHS", "VHS", 1},
        {"SVHS", "SVHS", 1}, {"BETA", "Beta", 1}, {"AM", "AM", 0}, {"FM", "FM", 0}, {"LW", "LW", 0},
        {"MW", "MW", 0}, {"4", "4.75cm/s", 0}, {"9", "9.5cm/s", 0}, {"19", "19cm/s", 0}, {"38", "38cm/s", 0},
        {"76", "76cm/s", 0}, {"I", "Type I cassette (ferric/normal)", 1}, {"II", "Type II cassette (chrome)", 1},
        {"III", "Type III cassette (ferric chrome)", 1}, {"IV", "Type IV cassette (metal)", 1}};

template <typename T> const T* sFind(const T* begin, const T* end, const std::string& code)
{
    const T* found = std::find_if(begin, end, [&code](const T& entry) { return code == entry.first; });
    return (found != end) ? found : nullptr;
}

// A whole-code text comes first, then the analog transfer form, then medium and parts: "MC/II/9"
// gives "Normal Cassette - 9.5cm/s - Type II cassette (chrome)".
std::string sBuildMediaTypeText(const std::string& code)
{
    if (const auto* row = sFind(std::begin(sRowTexts), std::end(sRowTexts), code))
        return row->second;

    std::vector<std::string> parts;
    for (size_t start = 0, slash; start <= code.size(); start = slash + 1) {
        slash = std::min(code.find('/', start), code.size());
        parts.push_back(code.substr(start, slash - start));
    }
    std::string text = sFind(std::begin(sMediumTexts), std::end(sMediumTexts), parts[0])->second;
    // "CD/A" becomes "Analog Transfer from CD". "A" has no entry in sParts, so it must not reach
    // the lookup below.
    if ((parts.size() == 2) && (parts[1] == "A"))
        return "Analog Transfer from " + text;

    std::vector<const SMediaTypePart*> shown;
    for (size_t i = 1; i < parts.size(); i++)
        shown.push_back(&*std::find_if(std::begin(sParts), std::end(sParts),
                [&](const SMediaTypePart& part) { return parts[i] == part.mCode; }));
    // Puts the speed before the cassette type whatever the code's order, so "MC/II/9" and
    // "MC/9/II" show alike.
    std::stable_sort(shown.begin(), shown.end(),
            [](const SMediaTypePart* a, const SMediaTypePart* b) { return a->mRank < b->mRank; });
    for (const SMediaTypePart* part : shown)
        text += std::string(" - ") + part->mText;

    return text;
}

// The code is kept with its parentheses: the closing one stops "(VID)" from matching the start of
// "(VID/PAL)".
struct SMediaTypeRow {
    std::string mStoredCode;
    std::string mText;
};

// Built once, on the first call from whichever thread.
const std::vector<SMediaTypeRow>& sGetMediaTypeRows()
{
    static const std::vector<SMediaTypeRow> sRows = [] {
        std::vector<SMediaTypeRow> rows;
        for (const char* code : sMediaTypeCodes)
            rows.push_back({std::string("(") + code + ")", sBuildMediaTypeText(code)});
        return rows;
    }();

    return sRows;
}

// Markers and table texts are ASCII, whose bytes never occur inside a longer UTF-8 sequence, so
// cutting and replacing by bytes cannot split a character.
std::string sUTF8(const CString& text)
{
    return std::string(text.getCString().getBytes());
}

CString sText(const std::string& utf8)
{
    return CString(utf8.c_str(), (SInt32) utf8.size(), CString::kEncodingUTF8);
}

// Every occurrence, left to right, without overlap.
void sReplace(std::string& text, const std::string& find, const std::string& replacement)
{
    // The search goes on behind the inserted text: doubling "(" would otherwise find its own
    // result again and never end.
    for (size_t position = text.find(find); position != std::string::npos;
            position = text.find(find, position + replacement.size()))
        text.replace(position, find.size(), replacement);
}

std::string sTrimmed(const std::string& text)
{
    static const char sBlanks[] = " \t\n\r";
    size_t start = text.find_first_not_of(sBlanks);
    if (start == std::string::npos)
        return std::string();

    return text.substr(start, text.find_last_not_of(sBlanks) - start + 1);
}

// The special content-type references besides the genre numbers.
const std::pair<const char*, const char*> sContentTypeReferences[] = {
        {"(255)", "Unknown"}, {"(RX)", "Remix"}, {"(CR)", "Cover"}};

// The text shown for a reference in parentheses: a genre number written without leading zeros, or a special
// reference; null for any other.
const char* sContentTypeReferenceText(std::string_view reference)
{
    // The reference comes with both parentheses, so it is at least two characters long; "()"
    // leaves an empty inner text that matches nothing.
    std::string_view inner = reference.substr(1, reference.size() - 2);
    // Three digits at most keep the number below 1000. "(0)" is "Blues", while "(017)" is no
    // reference and stays as it stands.
    bool isNumber = !inner.empty() && (inner.size() <= 3) && ((inner[0] != '0') || (inner.size() == 1)) &&
            std::all_of(inner.begin(), inner.end(), [](char digit) { return (digit >= '0') && (digit <= '9'); });
    if (isNumber) {
        UInt32 genre = 0;
        for (char digit : inner)
            genre = 10 * genre + (UInt32) (digit - '0');
        // Numbers past the table fall through, which lets "(255)" reach its special entry.
        if (genre < kGenreCount)
            return sGenreNames[genre];
    }
    for (const auto& special : sContentTypeReferences) {
        if (reference == special.first)
            return special.second;
    }

    return nullptr;
}

// Works in two passes: the first halves doubled parentheses and adds the spaces, the second swaps
// references for their texts. "(4)Eurodisco" becomes "(4) Eurodisco" and then "Disco Eurodisco".
CString sBuildContentTypeDisplayString(const CString& value)
{
    std::string text = sUTF8(value);
    if (text.find_first_of("()") == std::string::npos)
        return sText(sTrimmed(text));

    // "((" stands for "(", and every reference is followed by a space.
    std::string spaced;
    spaced.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == ')')
            spaced += ") ";
        else if ((text[i] == '(') && (i + 1 < text.size()) && (text[i + 1] == '(')) {
            spaced += '(';
            i++;
        } else
            spaced += text[i];
    }
    // References hold no parenthesis, nor do the texts that replace them: one pass finds them all.
    std::string shown;
    shown.reserve(spaced.size() + 32);
    for (size_t i = 0; i < spaced.size();) {
        // Stops at whichever parenthesis comes next. If that is another "(", the one at i opens no
        // reference and is copied: "(a(17)" shows as "(aRock".
        size_t close = (spaced[i] == '(') ? spaced.find_first_of("()", i + 1) : std::string::npos;
        const char* replacement = ((close != std::string::npos) && (spaced[close] == ')')) ?
                sContentTypeReferenceText(std::string_view(spaced).substr(i, close + 1 - i)) : nullptr;
        if (replacement != nullptr) {
            shown += replacement;
            i = close + 1;
        } else
            shown += spaced[i++];
    }

    // Trimming also takes away the space that the first pass put behind a closing parenthesis at
    // the end.
    return sText(sTrimmed(shown));
}

// Made once: every shown copyright message starts with it.
const CString& sCopyrightPrefix()
{
    static const CString sPrefix("Copyright (c) ");
    return sPrefix;
}

} // namespace

const TPtrArray<CString*>& sGetID3PictureTypeNames()
{
    // The array is never deleted, so the returned reference stays valid until the program ends.
    static const TPtrArray<CString*>* sNames = [] {
        TPtrArray<CString*>* names = new TPtrArray<CString*>(true);
        for (const char* name : sPictureTypeNames)
            names->add(new CString(name));
        return names;
    }();

    return *sNames;
}

CString sGetID3AttachedPictureDisplayString(const CID3TagAttachedPicture& picture)
{
    if (picture.isEmpty())
        return CString::mEmpty;

    // Types past the table, 21 and above, are shown as type 0, "Other", which keeps the array
    // access below in range.
    UInt32 type = (picture.getPictureType() < kPictureTypeCount) ? picture.getPictureType() : 0;
    CString text = picture.getDescription().isEmpty() ? CString::mEmpty : (picture.getDescription() + CString::mSpace);
    if (picture.getImageFormat() == 'JPEG')
        text += CString("(JPEG - ");
    else if (picture.getImageFormat() == 'PNG ')
        text += CString("(PNG - ");

    // A JPEG of type 3 described as "Sleeve" gives "Sleeve (JPEG - Cover (Front)): View/Edit by
    // clicking icon".
    return text + *sGetID3PictureTypeNames()[type] + CString("): View/Edit by clicking icon");
}

CString sGetID3DescribedValueDisplayString(const CID3TagDescribedValue& value, bool forEditing)
{
    // The separator belongs to the description, so without one a text shows alone. The description
    // "Mood" with no text gives "Mood: ", followed by the text placeholder while editing.
    CString first = !value.getDescription().isEmpty() ? (value.getDescription() + CString(": ")) :
            forEditing ? CString("<DESCRIPTION>: ") : CString::mEmpty;
    CString second = !value.getText().isEmpty() ? value.getText() : forEditing ? CString("<TEXT>") : CString::mEmpty;

    return first + second;
}

CString sGetID3CommentsDisplayString(const CID3TagComments& comments, bool forEditing)
{
    return sGetID3DescribedValueDisplayString(comments, forEditing);
}

CString sGetID3CopyrightMessageDisplayString(const CString& value, bool forEditing)
{
    // Editing starts from the bare stored value, so the prefix is not offered as part of the text;
    // an empty value stays empty instead of showing a prefix alone.
    if (value.isEmpty() || forEditing)
        return value;

    return sCopyrightPrefix() + value;
}

CString sGetID3CopyrightMessageFromDisplayString(const CString& text)
{
    return text.replacingSubStrings(sCopyrightPrefix(), CString::mEmpty);
}

// The whole name must match byte for byte: "Rock" gives 17, "rock" gives kNoGenre.
UInt8 sGetID3GenreIndex(const CString& name)
{
    std::string utf8 = sUTF8(name);
    for (UInt32 i = 0; i < kGenreCount; i++) {
        if (utf8 == sGenreNames[i])
            return (UInt8) i;
    }

    return kNoGenre;
}

CString sGetID3ContentTypeDisplayString(const CString& value)
{
    // Libraries hold few distinct genres and lists show the same ones row after row: each thread keeps the texts
    // it built last, found by the literal value (a canonically equal one may show otherwise).
    struct SShown {
        CString mValue;
        CString mText;
    };
    constexpr size_t kKeptCount = 8;
    // Being thread-local, the store needs no lock. Unused slots hold an empty value with an empty
    // text, which is also the right answer for an empty value.
    thread_local std::array<SShown, kKeptCount> sKept;
    thread_local size_t sNextSlot = 0;
    for (const SShown& shown : sKept) {
        if (shown.mValue.equals(value, 0))
            return shown.mText;
    }
    // Slots are reused in turn, whatever was looked up since: the ninth distinct value takes the
    // place of the first.
    SShown& slot = sKept[sNextSlot];
    sNextSlot = (sNextSlot + 1) % kKeptCount;
    slot = {value, sBuildContentTypeDisplayString(value)};

    return slot.mText;
}

CString sGetID3ContentTypeFromDisplayString(const CString& text)
{
    std::string utf8 = sUTF8(text);
    for (const auto& reference : sContentTypeReferences) {
        if (utf8 == reference.second)
            return CString(reference.first);
    }
    // Only a text that is a genre name as a whole becomes a number; "Rock, live" goes on as free
    // text.
    UInt8 genre = sGetID3GenreIndex(text);
    if (genre != kNoGenre)
        return CString("(") + CString(genre) + CString(")");

    // Free text, as ID3v2 allows: it must show again as it was typed.
    sReplace(utf8, "(", "((");

    return sText(utf8);
}

CString sGetID3MediaTypeDisplayString(const CString& value)
{
    std::string text = sUTF8(value);
    // A row replaces its code wherever it occurs, as in "(CD/DD)" to "CD (DDD)". Parentheses in
    // the inserted texts match no code, so later rows leave them alone, and unknown codes stay as
    // they are.
    for (const SMediaTypeRow& row : sGetMediaTypeRows())
        sReplace(text, row.mStoredCode, row.mText);
    sReplace(text, "((", "(");

    return sText(text);
}

// Walks the text once and turns each table text it meets into its code: "CDs" is stored as "(CD)s"
// and shows as "CDs" again.
CString sGetID3MediaTypeFromDisplayString(const CString& text)
{
    std::string typed = sUTF8(text), stored;
    const std::vector<SMediaTypeRow>& rows = sGetMediaTypeRows();
    for (size_t position = 0; position < typed.size();) {
        // The longest text wins; of equal texts the earlier row, whose code is the text's own.
        const SMediaTypeRow* longest = nullptr;
        for (const SMediaTypeRow& row : rows) {
            // The longest is needed because "Video - PAL" begins with "Video": the shorter match
            // would leave " - PAL" behind as free text. The comparison ends with the typed text,
            // so a row longer than the rest does not match.
            if (((longest == nullptr) || (row.mText.size() > longest->mText.size())) &&
                    (typed.compare(position, row.mText.size(), row.mText) == 0))
                longest = &row;
        }
        if (longest != nullptr) {
            stored += longest->mStoredCode;
            position += longest->mText.size();
        } else {
            char character = typed[position++];
            // A typed "(" is doubled so that it stands for itself; display turns the pair back
            // into one.
            stored += (character == '(') ? "((" : std::string(1, character);
        }
    }

    return sText(stored);
}
