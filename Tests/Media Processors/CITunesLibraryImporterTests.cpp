/*
 * Runs the importer that reads an iTunes library XML file and turns its tracks and playlists into
 * database libraries, asset fields, artwork and sets. Most tests put sound files into a temporary
 * stage, build the XML from track and playlist records, run the importer on the main loop, and
 * compare the database and the recorded events. The sound files must exist before the import,
 * because a track whose location leads to no file is dropped. Reading happens on a separate
 * thread, and a nested media asset import fills the libraries in between. The threading tests
 * therefore use a read hook and two atomic flags to hold the reader at a known point.
 */
#include "CITunesLibraryImporter.h"

#include "CArrayX.h"
#include "CDictionaryX.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CID3TagAttachedPicture.h"
#include "CMP4CoverArt.h"
#include "CMP4CoverArtMetadataItem.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetSet.h"
#include "CRunLoop.h"
#include "ITunesLibraryFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

using namespace ITunesLibraryFixtures;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

using I = CITunesLibraryImporter;

// Ties a key of the XML to the item under which the asset keeps its value. Dates are not numbers
// here: they are written as date elements and read back as text.
struct SFieldCase {
    const char* mKey;
    OSType mItemID;
    bool mIsNumber;
};

// The order matters, because the expected number of a field is 100 plus its index: Album Rating at
// index 2 becomes 102 and BPM at index 4 becomes 104.
const SFieldCase kFieldCases[] = {
    {"Album", 'iTAl', false}, {"Album Artist", 'iTAA', false}, {"Album Rating", 'iTAR', true},
    {"Artist", 'iTAr', false}, {"BPM", 'iTBP', true}, {"Comments", 'iTCo', false}, {"Composer", 'iTCp', false},
    {"Date Added", 'iTDA', false}, {"Date Modified", 'iTDM', false}, {"Disc Count", 'iTDC', true},
    {"Disc Number", 'iTDN', true}, {"Episode", 'iTEI', false}, {"Episode Order", 'iTEN', true},
    {"Equalizer", 'iTEQ', false}, {"Genre", 'iTGe', false}, {"Grouping", 'iTGr', false}, {"Name", 'iTNa', false},
    {"Normalization", 'iTNr', true}, {"Rating", 'iTRa', true}, {"Season", 'iTSN', true},
    {"Series", 'iTSh', false}, {"Sort Album", 'iTS1', false}, {"Sort Album Artist", 'iTS2', false},
    {"Sort Artist", 'iTS3', false}, {"Sort Composer", 'iTSC', false}, {"Sort Name", 'iTSn', false},
    {"Sort Series", 'iTSS', false}, {"Track Count", 'iTTC', true}, {"Track Number", 'iTTN', true},
    {"Year", 'iTYr', true},
};

// Every field key of the table with a value of its kind: texts "v <key>", numbers 100 + their place; dates as the
// file writes them.
std::string sAllFields()
{
    std::string xml;
    UInt32 place = 0;
    for (const SFieldCase& field : kFieldCases) {
        std::string key = field.mKey;
        if (field.mIsNumber)
            xml += "<key>" + key + "</key><integer>" + std::to_string(100 + place) + "</integer>\n";
        else if (key.rfind("Date", 0) == 0)
            xml += "<key>" + key + "</key><date>2026-12-14T15:07:09Z</date>\n";
        else
            xml += "<key>" + key + "</key><string>v " + key + "</string>\n";
        // Counts text and date fields too. The test that reads the values back counts in the same
        // way, and the two must stay in step.
        place++;
    }
    // The flag is not in the table because it is neither text nor number: it arrives as a boolean
    // and is stored as the text "Yes".
    return xml + "<key>Part Of Gapless Album</key><true/>\n";
}

// The value goes into the XML as it is, so it must not hold characters that need escaping.
std::string sString(const char* key, const std::string& value)
{
    return std::string("<key>") + key + "</key><string>" + value + "</string>\n";
}

// GoogleTest builds a new fixture object for each test, so each starts with a fresh stage. Tests
// that need several stages in one body use plain TEST and create their own.
class CITunesLibraryImporterTests : public ::testing::Test {
protected:
    SITunesStage mITunes;
};

} // namespace

TEST_F(CITunesLibraryImporterTests, BuildsTheLibraryTreeAndGivesEachAssetItsTracksFields)
{
    SITunesStage& s = mITunes;
    // put() creates the file and returns its location, while location() just builds the text, so
    // track 14 points at a file that does not exist. Tracks 12 and 13 get their locations further
    // down. Tracks 15 and 16 lie outside the music folder, in two different folders.
    std::vector<STrack> tracks = {
        {11, "A1B2C3D4E5F60718", s.put("Music/iTunes/iTunes Media/Music/Artist One/Album A/one.wav", "wav"),
                sAllFields()},
        {12, "A1B2C3D4E5F60719", "", sString("Name", "Dawn")},
        {13, "A1B2C3D4E5F6071A", "", sString("Name", "Three")},
        {14, "DEADBEEF00000001", s.location("Music/iTunes/iTunes Media/Music/Artist One/Album B/missing.wav"),
                sString("Name", "Missing")},
        {15, "A1B2C3D4E5F6071B", s.put("Outside One/six.wav", "wav"),
                sString("Year", "1999") + "<key>Part Of Gapless Album</key><integer>1</integer>\n"},
        {16, "A1B2C3D4E5F6071C", s.put("Outside Two/seven.wav", "wav"), ""},
    };
    s.put("Music/iTunes/iTunes Media/Music/Artist One/Album A/Caf\xC3\xA9 @ Dawn; 2.wav", "wav");
    // Written by hand to cover escapes: %C3%A9 is the UTF-8 form of the accented letter, %40 the
    // at sign and %3B the semicolon. All must be undone to match the file name on disk.
    tracks[1].mLocation = "file://" + sEscape(s.mMusic) + "/Music/Artist%20One/Album%20A/Caf%C3%A9%20%40%20Dawn%3B%202.wav";
    s.put("Music/iTunes/iTunes Media/Music/Artist One/Album B/three.aiff", "aiff");
    // The host name localhost is accepted and means the same as the empty host in the other
    // locations.
    tracks[2].mLocation = "file://localhost" + sEscape(s.mMusic) + "/Music/Artist%20One/Album%20B/three.aiff";
    JobHarness::SJobStage& stage = s.mStage;
    std::vector<std::string> added;
    // Takes the library's name at the moment of the event, so it also shows that the name is
    // already set when the library is announced.
    struct SAdded : CEventHandler {
        std::vector<std::string>* mNames = nullptr;
        SError handleEvent(const CEvent& event) override
        {
            mNames->push_back(sText(static_cast<CMediaAssetLibrary*>(
                    event.getObjectParameter(CDatabase::kLibraryParameter))->getName()));
            return kNoError;
        }
    } addedHandler;
    addedHandler.mNames = &added;
    // The key holds the code 'Cust' in its upper 32 bits and the event kind in the lower 32.
    CEvent::registerHandler(((UInt64) 'Cust' << 32) | CDatabase::kLibraryAddedKind, &addedHandler);

    auto importer = s.import(sLibraryXML(s.musicURL(), "0123456789ABCDEF", tracks, {}));
    // The handler is a local object, so it has to be unregistered before the test returns.
    CEvent::unregisterHandlerFromAllEvents(&addedHandler);

    // Folders below the music folder become nested libraries, and folders that hold no files
    // themselves show empty brackets. Each outside folder gets a library of its own at the top
    // level, and the second one is numbered because the name is taken.
    EXPECT_THAT(sDescribeDatabase(), ElementsAre(
            "iTunes Library[](Music[](Artist One[](Album A[Caf\xC3\xA9 @ Dawn; 2.wav,one.wav] Album B[three.aiff])))",
            "iTunes External Library[six.wav]", "iTunes External Library 2[seven.wav]"));
    EXPECT_EQ(sText(CDatabase::getMediaAssetLibraryAtIndex(0)->getFolderPath()), s.mMusic);
    EXPECT_EQ(sText(CDatabase::getMediaAssetLibraryAtIndex(1)->getFolderPath()), s.mFolder.mPath + "/Outside One");
    // The event comes for the library of the music folder; the two external ones and the child
    // folders are not announced.
    EXPECT_THAT(added, ElementsAre("iTunes Library"));
    // The nested import orders its records itself.
    EXPECT_THAT(s.mEvents.kinds(), ::testing::StartsWith("iTu1 iTu2 iTu3 iTu4 Imp5"));
    EXPECT_THAT(s.mEvents.kinds(), ::testing::EndsWith("Imp2 Imp6 iTu6 iTu7"));
    // Six tracks minus the one whose file is missing.
    EXPECT_EQ(s.mEvents.of(CMediaAssetImporter::kFileKind).size(), 5U);
    EXPECT_EQ(s.mEvents.of(CMediaAssetImporter::kLibraryEndedKind).size(), 6U);
    EXPECT_EQ(s.mEvents.of(CMediaAssetImporter::kLibraryEmptyKind).size(), 0U);
    // The missing file's track is examined like the others, so there are six events, numbered from
    // 1 with the total beside them.
    std::vector<SEvent> examined = s.mEvents.of(I::kTrackKind);
    ASSERT_EQ(examined.size(), 6U);
    for (UInt32 i = 0; i < 6; i++) {
        EXPECT_EQ(examined[i].mIndex, i + 1);
        EXPECT_EQ(examined[i].mCount, 6U);
    }
    EXPECT_EQ(examined[1].mName, "Dawn");
    EXPECT_EQ(s.mEvents.of(I::kEndedKind)[0].mError, 0U);
    // Counts the matching log lines, since the missing file must be reported exactly once. The
    // message gives the persistent ID and the path without URL escapes.
    size_t notFound = 0;
    for (const std::string& line : stage.mLog.getMessages())
        notFound += (line.find("iTunes Library Importer - Not a valid file or file not found: (DEADBEEF00000001) file://" +
                s.mMusic + "/Music/Artist One/Album B/missing.wav") != std::string::npos) ? 1 : 0;
    EXPECT_EQ(notFound, 1U);

    CMediaAsset* full = sFindAsset("one.wav");
    ASSERT_NE(full, nullptr);
    // Repeats the counting of sAllFields(), which also advances on text and date fields.
    UInt32 place = 0;
    for (const SFieldCase& field : kFieldCases) {
        EXPECT_TRUE(full->hasValue(field.mItemID)) << field.mKey;
        if (field.mIsNumber)
            EXPECT_EQ(full->getUInt32(field.mItemID), 100 + place) << field.mKey;
        else if (std::string(field.mKey).rfind("Date", 0) == 0)
            EXPECT_EQ(sText(full->getString(field.mItemID)), "2026-12-14T15:07:09Z") << field.mKey;
        else
            EXPECT_EQ(sText(full->getString(field.mItemID)), std::string("v ") + field.mKey) << field.mKey;
        place++;
    }
    EXPECT_EQ(sText(full->getString('iTGA')), "Yes");
    // Track 16 has no fields, and its asset must have no values at all, rather than empty texts or
    // zeros.
    CMediaAsset* bare = sFindAsset("seven.wav");
    ASSERT_NE(bare, nullptr);
    for (const SFieldCase& field : kFieldCases)
        EXPECT_FALSE(bare->hasValue(field.mItemID)) << field.mKey;
    EXPECT_FALSE(bare->hasValue('iTGA'));
    // A year given as text is no number; a gapless flag given as the number 1 is "Yes".
    CMediaAsset* mixed = sFindAsset("six.wav");
    ASSERT_NE(mixed, nullptr);
    EXPECT_FALSE(mixed->hasValue('iTYr'));
    EXPECT_EQ(sText(mixed->getString('iTGA')), "Yes");
    EXPECT_EQ(sText(sFindAsset("three.aiff")->getString('iTNa')), "Three");
}

// More tracks than one step groups: the folders are handed on over several steps, each whole.
TEST_F(CITunesLibraryImporterTests, ManyTracksAreGroupedOverSeveralSteps)
{
    SITunesStage& s = mITunes;
    std::vector<STrack> tracks;
    s.put("Music/iTunes/iTunes Media/Album 0/t0.wav", "wav");
    // i / 150 spreads the tracks over three folders: 0 to 149, 150 to 299, and track 300 alone in
    // the last.
    for (int i = 0; i < 301; i++) {
        std::string relative = "Music/iTunes/iTunes Media/Album " + std::to_string(i / 150) + "/t" + std::to_string(i) +
                ".wav";
        // The first file is real and the other 300 are hard links to it, which saves copying the
        // sound data.
        if (i > 0) {
            std::filesystem::create_directories(std::filesystem::path(s.mFolder.mPath + "/" + relative).parent_path());
            std::filesystem::create_hard_link(s.mFolder.mPath + "/Music/iTunes/iTunes Media/Album 0/t0.wav",
                    s.mFolder.mPath + "/" + relative);
        }
        // The suffix runs from 1000 to 1300, so the persistent IDs keep their 16 digits and stay
        // distinct.
        tracks.push_back({i + 1, "A1B2C3D4E5F6" + std::to_string(1000 + i), s.location(relative),
                sString("Name", "T" + std::to_string(i))});
    }
    s.import(sLibraryXML(s.musicURL(), "0123456789ABCDEF", tracks, {}));

    CMediaAssetLibrary* root = CDatabase::getMediaAssetLibraryAtIndex(0);
    ASSERT_EQ(root->getChildCount(), 3U);
    EXPECT_EQ(root->getChildAtIndex(0)->getMediaAssetCount(), 150U);
    EXPECT_EQ(root->getChildAtIndex(1)->getMediaAssetCount(), 150U);
    EXPECT_EQ(root->getChildAtIndex(2)->getMediaAssetCount(), 1U);
    // Track 232 lies in the second folder. The files share their contents, so finding its own name
    // here shows that tracks are matched by path.
    EXPECT_EQ(sText(sFindAsset("t232.wav")->getString('iTNa')), "T232");
}

TEST_F(CITunesLibraryImporterTests, TakenNamesGetTheNextNumber)
{
    SITunesStage& s = mITunes;
    // A library in another folder already has the name. The import must neither rename it nor put
    // files into it.
    CMediaAssetLibrary* taken = CDatabase::addMediaAssetLibrary(CDictionaryX(), 2);
    taken->setName(CString("iTunes Library"));
    taken->setLocation(ImportFixtures::sFolder(s.mFolder.make("Elsewhere")));
    s.import(sLibraryXML(s.musicURL(), "0123456789ABCDEF", {
        {1, "A1B2C3D4E5F60718", s.put("Music/iTunes/iTunes Media/top.wav", "wav"), ""},
    }, {}));

    // The existing library stays empty and the imported one takes the number 2.
    EXPECT_THAT(sDescribeDatabase(), ElementsAre("iTunes Library[]", "iTunes Library 2[top.wav]"));
}

TEST_F(CITunesLibraryImporterTests, ADecomposedLocationFindsItsComposedFile)
{
    SITunesStage& s = mITunes;
    s.put("Music/iTunes/iTunes Media/Caf\xC3\xA9.wav", "wav");
    // %CC%81 is the combining acute accent after a plain e, while the file on disk uses the single
    // composed letter C3 A9. The bytes differ, so a plain comparison of paths would not find the
    // file.
    s.import(sLibraryXML(s.musicURL(), "0123456789ABCDEF", {
        {1, "A1B2C3D4E5F60718", s.musicURL() + "Cafe%CC%81.wav", sString("Name", "Decomposed")},
    }, {}));

    CMediaAsset* asset = sFindAsset("Caf\xC3\xA9.wav");
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(sText(asset->getString('iTNa')), "Decomposed");
    // The stored track record holds the location of the file that was found, composed and without
    // escapes, not the text from the XML.
    CArrayX stored = asset->getMediaAssetLibrary()->getArray('trks');
    ASSERT_EQ(stored.getCount(), 1U);
    EXPECT_EQ(sText(stored.getDictionaryAtIndex(0).getString(CString("Location"), CString())),
            "file://" + s.mMusic + "/Caf\xC3\xA9.wav");
}

TEST_F(CITunesLibraryImporterTests, LocationsThatLeadElsewhereNameNoFile)
{
    SITunesStage& s = mITunes;
    s.put("Music/iTunes/iTunes Media/Album/inside.wav", "wav");
    // This file really exists, so the first location below would succeed if its ".." parts were
    // followed. From Album they climb over iTunes Media, iTunes and Music to the stage's own
    // folder.
    s.put("Outside/escaped.wav", "wav");
    std::vector<STrack> tracks;
    // In order: a path that climbs out, a "." part, an empty part, another scheme, a foreign host,
    // an escaped zero byte, a path without a scheme, and an escaped line feed. The second to
    // seventh come close to the existing inside.wav, so loose parsing would import it.
    const std::string locations[] = {
        s.musicURL() + "Album/../../../../Outside/escaped.wav",
        s.musicURL() + "Album/./inside.wav",
        s.musicURL() + "Album//inside.wav",
        "http://localhost" + sEscape(s.mMusic) + "/Album/inside.wav",
        "file://otherhost" + sEscape(s.mMusic) + "/Album/inside.wav",
        s.musicURL() + "Album/inside.wav%00.txt",
        sEscape(s.mMusic) + "/Album/inside.wav",
        s.musicURL() + "missing%0ADec 18, 2026 6:00am: forged.wav",
    };
    int id = 1;
    // Braced initializers are evaluated left to right, so id++ takes effect before to_string(id):
    // track 1 gets a persistent ID ending in 2, track 8 one ending in 9.
    for (const std::string& location : locations)
        tracks.push_back({id++, "A1B2C3D4E5F6071" + std::to_string(id), location, ""});
    s.import(sLibraryXML(s.musicURL(), "0123456789ABCDEF", tracks, {}));

    // No track has a usable file, so the import ends right after the examination, without a nested
    // import and without creating a library.
    EXPECT_EQ(s.mEvents.kinds(), "iTu1 iTu2 iTu3 iTu4 iTu7");
    EXPECT_EQ(s.mEvents.of(I::kEndedKind)[0].mError, kITunesLibraryImporterNoTracksError);
    EXPECT_EQ(CDatabase::getMediaAssetLibraryCount(), 0U);
    // A location's line break reaches the log escaped: it cannot forge a line.
    size_t escaped = 0;
    for (const std::string& line : s.mStage.mLog.getMessages())
        escaped += (line.find("/missing\\nDec 18, 2026 6:00am: forged.wav") != std::string::npos) ? 1 : 0;
    EXPECT_EQ(escaped, 1U);
}

TEST_F(CITunesLibraryImporterTests, PlaylistsBecomeTopLevelSets)
{
    SITunesStage& s = mITunes;
    // Tracks 3 and 4 both point at this file, so four tracks lead to three assets.
    std::string shared = s.put("Music/iTunes/iTunes Media/Album/c.wav", "wav");
    std::vector<STrack> tracks = {
        {1, "A1B2C3D4E5F60701", s.put("Music/iTunes/iTunes Media/Album/a.wav", "wav"), sString("Name", "A")},
        {2, "A1B2C3D4E5F60702", s.put("Music/iTunes/iTunes Media/Album/b.wav", "wav"), sString("Name", "B")},
        {3, "A1B2C3D4E5F60703", shared, sString("Name", "C")},
        {4, "A1B2C3D4E5F60704", shared, sString("Name", "C again")},
    };
    // The rows cover the master list, which makes no set, a repeated track and an unknown ID 99, a
    // name used twice, a playlist folder with a child, and a very long list. The last row is
    // filled below.
    std::vector<SPlaylist> playlists = {
        {"Library", {1, 2, 3, 4}, "<key>Master</key><true/>\n"},
        {"Mix", {1, 1, 2, 99}, ""},
        {"Mix", {4, 3}, ""},
        {"Folder", {1, 2}, "<key>Folder</key><true/><key>Playlist Persistent ID</key><string>F0</string>\n"},
        {"Child", {2}, "<key>Parent Persistent ID</key><string>F0</string>\n"},
        {"Long", {}, ""},
    };
    // More items than one step takes.
    for (int i = 0; i < 12001; i++)
        playlists.back().mItems.push_back(1 + i % 2);
    s.import(sLibraryXML(s.musicURL(), "0123456789ABCDEF", tracks, playlists));

    // Maps a set's name to the file names of its assets in their order. The order of the sets
    // themselves is not compared.
    std::map<std::string, std::vector<std::string>> sets;
    for (UInt32 i = 0; i < CDatabase::getMediaAssetSetCount(); i++) {
        CMediaAssetSet* set = CDatabase::getMediaAssetSetAtIndex(i);
        // Playlist folders do not nest: Folder and Child become separate sets on the top level.
        EXPECT_EQ(set->getChildCount(), 0U);
        for (CMediaAsset* asset : set->getMediaAssets())
            sets[sText(set->getName())].push_back(sText(asset->getFileMediaInfoAtIndex(0)->getFilename()));
        // Looking the name up creates the entry, so a set without assets would show up as an empty
        // list instead of being missed.
        sets[sText(set->getName())];
    }
    using Sets = std::map<std::string, std::vector<std::string>>;
    // {1, 1, 2, 99} becomes a and b. {4, 3} becomes one c.wav, since both tracks share that file.
    // The 12001 alternating items shrink to two.
    EXPECT_EQ(sets, (Sets{{"Mix", {"a.wav", "b.wav"}}, {"Mix 2", {"c.wav"}}, {"Folder", {"a.wav", "b.wav"}},
            {"Child", {"b.wav"}}, {"Long", {"a.wav", "b.wav"}}}));
    // The master list is counted and reported like the others although it makes no set, so there
    // are six events for five sets.
    std::vector<SEvent> handled = s.mEvents.of(I::kPlaylistKind);
    ASSERT_EQ(handled.size(), 6U);
    EXPECT_EQ(handled[0].mName, "Library");
    EXPECT_EQ(handled[5].mName, "Long");
    EXPECT_EQ(handled[5].mIndex, 6U);
    EXPECT_EQ(handled[5].mCount, 6U);
    // The second track of one file gets nothing: the asset keeps the first track's fields.
    EXPECT_EQ(sText(sFindAsset("c.wav")->getString('iTNa')), "C");
    // The file shared by tracks 3 and 4 is imported once.
    EXPECT_EQ(s.mEvents.of(CMediaAssetImporter::kFileKind).size(), 3U);
}

TEST(CITunesLibraryImporterKindTests, WrongKindsCountAsEmpty)
{
    {
        // The inner block destroys this stage before the next one is built, since both work on the
        // same database.
        SITunesStage s;
        std::string location = s.put("Music/iTunes/iTunes Media/a.wav", "wav");
        std::string xml = sLibraryXML(s.musicURL(), "0123456789ABCDEF", {{1, "A1B2C3D4E5F60701", location, ""}}, {});
        // Playlists that hold no dictionaries.
        xml.replace(xml.find("<key>Playlists</key>"), std::string::npos,
                "<key>Playlists</key><array><string>x</string></array></dict></plist>");
        s.import(xml);
        // The track is imported in full; the text in the playlist array is passed over without an
        // error.
        EXPECT_EQ(s.mEvents.kinds(), "iTu1 iTu2 iTu3 iTu4 Imp5 Imp2 Imp6 iTu6 iTu7");
    }
    SITunesStage s;
    // The containers are swapped, an array for the tracks and a dictionary for the playlists. Both
    // count as empty, so no track is examined.
    s.import("<plist><dict><key>Tracks</key><array/><key>Playlists</key><dict/></dict></plist>");
    EXPECT_EQ(s.mEvents.kinds(), "iTu1 iTu2 iTu4 iTu7");
}

TEST(CITunesLibraryImporterKindTests, EndsWithTheirErrors)
{
    struct SCase {
        const char* mName;
        std::string mBytes;
        const char* mKinds;
        SError mError;
    };
    // The first three rows fail because no root dictionary can be read. The last parses well but
    // names files that do not exist, so it gets further and ends with a different error.
    const SCase cases[] = {
        {"empty", "", "iTu1 iTu2 iTu7", kITunesLibraryImporterNoKeysError},
        {"no property list", "\x01\x02 not xml <", "iTu1 iTu2 iTu7", kITunesLibraryImporterNoKeysError},
        {"array root", "<plist><array><string>a</string></array></plist>", "iTu1 iTu2 iTu7",
                kITunesLibraryImporterNoKeysError},
        {"no file exists", "", "iTu1 iTu2 iTu3 iTu4 iTu7", kITunesLibraryImporterNoTracksError},
    };
    for (const SCase& test : cases) {
        SITunesStage s;
        // The last row's XML needs the music folder of the current stage and can only be built
        // here. Empty bytes alone would not identify it, because the first row is empty as well;
        // the expected error tells them apart.
        std::string bytes = test.mBytes.empty() && (test.mError == kITunesLibraryImporterNoTracksError) ?
                sLibraryXML(s.musicURL(), "0123456789ABCDEF", {{1, "A1B2C3D4E5F60701", s.musicURL() + "none.wav",
                ""}, {2, "A1B2C3D4E5F60702", s.musicURL() + "gone.wav", ""}}, {}) : test.mBytes;
        s.import(bytes);
        EXPECT_EQ(s.mEvents.kinds(), test.mKinds) << test.mName;
        // Stops the test here if there is no end event, as the next line reads the first one by
        // index.
        ASSERT_TRUE(s.mEvents.hasEnded()) << test.mName;
        EXPECT_EQ(s.mEvents.of(I::kEndedKind)[0].mError, test.mError) << test.mName;
        EXPECT_EQ(CDatabase::getMediaAssetLibraryCount(), 0U) << test.mName;
    }
    SITunesStage s;
    CFileX missing(ImportFixtures::sFolder(s.mFolder.mPath), CString("No Library.xml"), 0);
    CFileX probe(missing);
    // The error for a missing file comes from the system, so a copy is opened first to learn which
    // one the importer has to report.
    SError openError = probe.open(CFileX::kOpenModeRead);
    ASSERT_NE(openError, kNoError);
    CITunesLibraryImporter importer(missing, &s.mEvents);
    ASSERT_TRUE(s.run(importer));
    // The file could not be opened, so the end event is the only one.
    EXPECT_EQ(s.mEvents.kinds(), "iTu7");
    EXPECT_EQ(s.mEvents.of(I::kEndedKind)[0].mError, openError);
}

TEST_F(CITunesLibraryImporterTests, PausesAndResumesWhileExaminingAndWhileImporting)
{
    SITunesStage& s = mITunes;
    std::vector<STrack> tracks;
    for (int i = 1; i <= 4; i++)
        tracks.push_back({i, "A1B2C3D4E5F6070" + std::to_string(i),
                s.put("Music/iTunes/iTunes Media/Album " + std::to_string(i) + "/t.wav", "wav"), ""});
    CITunesLibraryImporter importer(s.writeLibrary(sLibraryXML(s.musicURL(), "0123456789ABCDEF", tracks, {})),
            &s.mEvents);
    // Between the passes, as a window's button would.
    auto pauseAfter = [&](OSType kind) {
        // An ASSERT inside the lambda leaves just the lambda; the test itself goes on.
        ASSERT_TRUE(s.pumpUntil([&] { return !s.mEvents.of(kind).empty(); }));
        importer.pause();
        // The count is taken right after pause(). If 50 passes of the main loop add no event, the
        // importer is really standing still.
        size_t count = s.mEvents.mEvents.size();
        for (int pass = 0; pass < 50; pass++)
            s.mStage.pump();
        EXPECT_EQ(s.mEvents.mEvents.size(), count) << EventTestSupport::sCodeText(kind);
        // A paused importer still counts as running, so a caller cannot take a pause for the end.
        EXPECT_TRUE(importer.isRunning());
        importer.resume();
    };
    importer.start();
    // The first pause falls into the examination of the tracks, the second after it is done,
    // before the files have been imported.
    pauseAfter(I::kTrackKind);
    pauseAfter(I::kTracksDoneKind);
    ASSERT_TRUE(s.pumpUntil([&] { return s.mEvents.hasEnded(); }));
    // Four of each shows that the pauses neither lost nor repeated a track or file.
    EXPECT_EQ(s.mEvents.of(I::kTrackKind).size(), 4U);
    EXPECT_EQ(s.mEvents.of(CMediaAssetImporter::kFileKind).size(), 4U);
    EXPECT_FALSE(importer.isRunning());
}

TEST(CITunesLibraryImporterEndTests, DestroyingWhileTheNestedImportRunsRemovesWhatStayedEmpty)
{
    // Destroyed right after the libraries were queued, and once the nested import has started.
    for (int extraPasses : {0, 1, 5}) {
        SITunesStage s;
        std::vector<STrack> tracks = {
            {1, "A1B2C3D4E5F60701", s.put("Music/iTunes/iTunes Media/A/one.wav", "wav"), ""},
            {2, "A1B2C3D4E5F60702", s.put("Music/iTunes/iTunes Media/B/two.wav", "wav"), ""},
            {3, "A1B2C3D4E5F60703", s.put("Outside/three.wav", "wav"), ""},
        };
        auto importer = std::make_unique<CITunesLibraryImporter>(
                s.writeLibrary(sLibraryXML(s.musicURL(), "0123456789ABCDEF", tracks, {})), &s.mEvents);
        importer->start();
        // Two top-level libraries are expected, one for the music folder and one for the outside
        // file. Once both exist the import is under way but not finished.
        ASSERT_TRUE(s.pumpUntil([&] { return CDatabase::getMediaAssetLibraryCount() == 2; }));
        for (int pass = 0; pass < extraPasses; pass++)
            s.mStage.pump();
        // Destroying the importer has to end the nested import too and clean up the libraries that
        // were made for it.
        importer.reset();

        // A library the nested import filled before the end stays; on a slow machine it may have filled one.
        auto noneIsEmpty = [] {
            for (UInt32 index = 0; index < CDatabase::getMediaAssetLibraryCount(); index++)
                if (CDatabase::getMediaAssetLibraryAtIndex(index)->getTotalMediaAssetCount() == 0)
                    return false;
            return true;
        };
        // The cleanup may need further passes of the main loop, so the state is polled. An empty
        // database passes as well.
        EXPECT_TRUE(s.pumpUntil(noneIsEmpty, 10.0)) << extraPasses;
        // An importer that is destroyed sends no end event, so the receiver must not wait for one.
        EXPECT_FALSE(s.mEvents.hasEnded()) << extraPasses;
    }
}

namespace {

// Atomic because the reader thread and the main thread both use the flags: sIsReading is set by
// the reader, sMayRead lets it go on.
std::atomic<bool> sMayRead{false};
std::atomic<bool> sIsReading{false};

// Runs on the reader thread as the read hook. It reports that reading has begun and then waits for
// sMayRead, yielding so that it does not starve the main thread. A test that installs it must set
// sMayRead at some point, or the reader never returns.
void sHoldRead()
{
    sIsReading = true;
    while (!sMayRead)
        std::this_thread::yield();
}

} // namespace

// The reader thread waits until a timer of the main loop has fired: were the main loop waiting for the reader,
// neither would go on.
TEST_F(CITunesLibraryImporterTests, TheMainLoopRunsWhileTheFileIsRead)
{
    SITunesStage& s = mITunes;
    // The flags are static and keep their values from an earlier test. A leftover true would let
    // the reader pass without waiting.
    sMayRead = false;
    sIsReading = false;
    setITunesLibraryImporterReadHook(sHoldRead);
    // The posted function runs when the main loop gets its turn, which happens inside run() below.
    Host::CRunLoop::getMain().post([](void*) { sMayRead = true; }, nullptr);
    auto importer = std::make_unique<CITunesLibraryImporter>(s.writeLibrary(sLibraryXML(s.musicURL(),
            "0123456789ABCDEF", {{1, "A1B2C3D4E5F60701", s.put("Music/iTunes/iTunes Media/a.wav", "wav"), ""}}, {})),
            &s.mEvents);
    ASSERT_TRUE(s.run(*importer));
    // The hook is global, so it is removed again to keep later imports from being held.
    setITunesLibraryImporterReadHook(nullptr);
    // Proves that the hook was called; without it the test would pass without having tested the
    // wait.
    EXPECT_TRUE(sIsReading);
    EXPECT_EQ(s.mEvents.of(I::kEndedKind)[0].mError, 0U);
}

TEST_F(CITunesLibraryImporterTests, DestroyingWhileTheFileIsReadStopsTheReader)
{
    SITunesStage& s = mITunes;
    std::vector<STrack> tracks;
    // 1000 characters of comment in each of 10000 tracks make a file of more than 10 million
    // bytes, so the reader still has much to do when the importer goes away.
    for (int i = 1; i <= 10000; i++)
        tracks.push_back({i, "A1B2C3D4E5F6070" + std::to_string(i), s.musicURL() + "t" + std::to_string(i) + ".wav",
                sString("Name", "Track " + std::to_string(i)) + sString("Comments", std::string(1000, 'c'))});
    sMayRead = false;
    sIsReading = false;
    setITunesLibraryImporterReadHook(sHoldRead);
    auto importer = std::make_unique<CITunesLibraryImporter>(
            s.writeLibrary(sLibraryXML(s.musicURL(), "0123456789ABCDEF", tracks, {})), &s.mEvents);
    importer->start();
    // Waits until the reader thread is inside the hook, so that the importer is destroyed during
    // the read and not before it.
    ASSERT_TRUE(s.pumpUntil([] { return sIsReading.load(); }));
    // The reader is let go before the importer is destroyed. In the other order a destructor that
    // waits for its thread would wait for a reader that is still held.
    sMayRead = true;
    importer.reset();
    setITunesLibraryImporterReadHook(nullptr);
    // Gives anything the reader might still have posted to the main loop the chance to arrive and
    // be noticed below.
    for (int pass = 0; pass < 20; pass++)
        s.mStage.pump();

    EXPECT_EQ(s.mEvents.kinds(), "iTu1");
    EXPECT_EQ(CDatabase::getMediaAssetLibraryCount(), 0U);
}

// MARK: Artwork

namespace {

// Writes the highest byte first whatever the machine's own order is; the casts keep the low 8
// bits. 20 becomes 00 00 00 14.
std::string sBigEndian32(UInt32 value)
{
    return std::string{(char) (value >> 24), (char) (value >> 16), (char) (value >> 8), (char) value};
}

// A header block, then one item block per image, each with its image at offset 16.
std::string sCacheFile(const std::vector<std::string>& images)
{
    // The header's length counts itself: 4 bytes of length, 4 of tag and 12 zero bytes make 20.
    std::string bytes = sBigEndian32(20) + "itch" + std::string(12, '\0');
    for (const std::string& image : images)
        bytes += sBigEndian32(16 + (UInt32) image.size()) + "item" + sBigEndian32(16) + std::string(4, '\0') + image;
    return bytes;
}

// Builds artwork cache files below the user's music folder, where the importer looks for them. The
// destructor removes the whole tree, so no artwork reaches a later test.
class SArtworkFolder {
public:
    SArtworkFolder() :
        mPath(sText(CFolderX::getUserMusicFolder()->getPath()) + "/iTunes/Album Artwork") {}
    ~SArtworkFolder() { std::filesystem::remove_all(mPath); }

    void put(const char* folder, const std::string& libraryID, const std::string& pid, const std::string& bytes)
    {
        // The three folder levels come from the last three hex digits of the persistent ID, read
        // backwards and written in decimal. For an ID ending in A7F they are F = 15, 7 = 07 and A
        // = 10, so the fixed path fits just IDs with that ending.
        std::string path = mPath + "/" + folder + "/" + libraryID + "/15/07/10";
        std::filesystem::create_directories(path);
        ImportFixtures::sWrite(path + "/" + libraryID + "-" + pid + ".itc", bytes);
    }

    std::string mPath;
};

} // namespace

TEST_F(CITunesLibraryImporterTests, AlbumArtworkComesFromTheCache)
{
    SITunesStage& s = mITunes;
    SArtworkFolder artwork;
    std::string small = sReadBytes(sSoundPath("png"));
    std::string large = sReadBytes(sSoundPath("large.png"));
    // The test tells the images apart by size, so it means nothing unless one really is larger.
    ASSERT_GT(large.size(), small.size());
    const std::string library = "0123456789ABCDEF";
    // Four persistent IDs that end alike ("A", "7", "F"), so all share one cache folder.
    artwork.put("Cache", library, "8C2D4E6F1A3B5A7F", sCacheFile({small, large}));
    // The images are in the opposite order to the file above, so taking simply the first or the
    // last one would fail for one of the two tracks. This file also lies in the other of the two
    // folders that are searched.
    artwork.put("Download", library, "9C2D4E6F1A3B5A7F", sCacheFile({large, small}));
    artwork.put("Cache", library, "AC2D4E6F1A3B5A7F", sCacheFile({large}));
    artwork.put("Cache", library, "BC2D4E6F1A3B5A7F", sCacheFile({large}));
    artwork.put("Cache", library, "CC2D4E6F1A3B5A7F", sCacheFile({large}));
    std::string count = "<key>Artwork Count</key><integer>1</integer>\n";
    // a and b must get artwork. c is of a type that takes none, d already has a cover, and e has
    // no artwork count. f has no cache file, and the ID of g is not made of hex digits and would
    // lead to another folder if it were used in a path.
    std::vector<STrack> tracks = {
        {1, "8C2D4E6F1A3B5A7F", s.put("Music/iTunes/iTunes Media/a.m4a", "m4a"), count},
        {2, "9C2D4E6F1A3B5A7F", s.put("Music/iTunes/iTunes Media/b.mp3", "mp3"), count},
        {3, "AC2D4E6F1A3B5A7F", s.put("Music/iTunes/iTunes Media/c.aiff", "aiff"), count},
        {4, "BC2D4E6F1A3B5A7F", s.put("Music/iTunes/iTunes Media/d.m4a", "cover.m4a"), count},
        {5, "CC2D4E6F1A3B5A7F", s.put("Music/iTunes/iTunes Media/e.m4a", "m4a"), ""},
        {6, "DC2D4E6F1A3B5A7F", s.put("Music/iTunes/iTunes Media/f.m4a", "m4a"), count},
        {7, "../x", s.put("Music/iTunes/iTunes Media/g.m4a", "m4a"), count},
    };
    // The library ID passed here must equal the one used for the cache files, as it is part of
    // their path.
    s.import(sLibraryXML(s.musicURL(), library, tracks, {}));

    CMP4CoverArt cover = CMP4CoverArtMetadataItem::sGetCoverArt(*sFindAsset("a.m4a"));
    // The type is expected to match the image data, which is a PNG.
    EXPECT_EQ(cover.getImageType(), (UInt32) 'PNG ');
    EXPECT_EQ(std::string((const char*) cover.getImageData().getBytePtr(), cover.getImageData().getSize()), large);
    // The same image goes into an ID3 picture here, because the file is an MP3. In ID3, picture
    // type 3 is the front cover.
    CID3TagAttachedPicture picture = CID3TagAttachedPicture::sGetFromMetadataValueProvider(*sFindAsset("b.mp3"));
    EXPECT_EQ(picture.getImageFormat(), (UInt32) 'PNG ');
    EXPECT_EQ(picture.getPictureType(), 3U);
    EXPECT_TRUE(picture.getDescription().isEmpty());
    EXPECT_EQ(std::string((const char*) picture.getImageData().getBytePtr(), picture.getImageData().getSize()), large);
    // Neither form of cover may appear on the AIFF file, although its cache file exists.
    EXPECT_FALSE(sFindAsset("c.aiff")->hasValue('M4Cv'));
    EXPECT_FALSE(sFindAsset("c.aiff")->hasValue('APIC'));
    EXPECT_FALSE(sFindAsset("d.m4a")->hasValue('M4Cv')) << "its own cover stays";
    EXPECT_FALSE(sFindAsset("e.m4a")->hasValue('M4Cv')) << "no artwork count";
    EXPECT_FALSE(sFindAsset("f.m4a")->hasValue('M4Cv'));
    EXPECT_FALSE(sFindAsset("g.m4a")->hasValue('M4Cv'));
    std::vector<std::string> unable;
    for (const std::string& line : s.mStage.mLog.getMessages())
        if (line.find("iTunes Library Importer - Unable to load artwork for file ") != std::string::npos)
            unable.push_back(line.substr(line.find("iTunes Library Importer")));
    // The message comes for f and g, where artwork was announced but none could be loaded. c, d
    // and e are passed over without a message.
    EXPECT_THAT(unable, ElementsAre(
            "iTunes Library Importer - Unable to load artwork for file file://" + s.mMusic + "/f.m4a (DC2D4E6F1A3B5A7F)",
            "iTunes Library Importer - Unable to load artwork for file file://" + s.mMusic + "/g.m4a (../x)"));
}

TEST(CITunesLibraryImporterArtworkTests, TheLargestItemBlockWinsAndNothingOutsideIsRead)
{
    struct SCase {
        const char* mName;
        std::string mBytes;
        std::string mImage;
    };
    // A shorter header of 12 bytes, 4 each for length, tag and filler, so the walk has to use the
    // stated length and not a fixed 20.
    std::string header = sBigEndian32(12) + "itch" + std::string(4, '\0');
    // The walk steps from block to block by their lengths. A length past the end or of 0 ends it;
    // 0 would never move on. An offset of 99 in a block of 16 skips that block, and the next one,
    // 17 long with its image at 12, gives the 5 bytes "after". A block of 8 has no offset field at
    // all; reading on would take the next block's length for it. Of images of equal size the first
    // is kept.
    const SCase cases[] = {
        {"two items", sCacheFile({"small", "larger"}), "larger"},
        {"equal items keep the first", sCacheFile({"first", "other"}), "first"},
        {"no items", sCacheFile({}), ""},
        {"empty", "", ""},
        {"header past the end", sBigEndian32(400) + "itch", ""},
        {"header of length 0", sBigEndian32(0) + sCacheFile({"image"}), ""},
        {"item past the end", header + sBigEndian32(40) + "item" + sBigEndian32(12) + "abc", ""},
        {"item of length 0 ends the walk", header + sBigEndian32(0) + sCacheFile({"image"}).substr(20), ""},
        {"offset beyond its block is skipped", header + sBigEndian32(16) + "item" + sBigEndian32(99) + "abcd" +
                sBigEndian32(17) + "item" + sBigEndian32(12) + "after", "after"},
        {"a block shorter than its offset field", header + sBigEndian32(8) + "item" + sBigEndian32(16) + "item" +
                sBigEndian32(12) + "next", "next"},
        {"a truncated length", header + "\x00\x00", ""},
    };
    for (const SCase& test : cases) {
        CData image = CITunesLibraryImporter::sGetArtworkImageData(CData(test.mBytes.data(), (UInt32) test.mBytes.size()));
        EXPECT_EQ(std::string((const char*) image.getBytePtr(), image.getSize()), test.mImage) << test.mName;
    }
}

// The same library written by python's plistlib imports alike.
TEST_F(CITunesLibraryImporterTests, ALibraryWrittenByPlistlibImportsAlike)
{
    SITunesStage& s = mITunes;
    std::string one = s.put("Music/iTunes/iTunes Media/Artist/one.wav", "wav");
    std::string two = s.put("Elsewhere/two.mp3", "mp3");
    // With -c, argv[0] is "-c" itself, so the arguments start at 1: the output path, the two
    // locations and the music folder. plistlib sorts keys by default, so the playlists come before
    // the tracks in the file, and it does the XML escaping itself.
    std::string script =
            "import plistlib, sys\n"
            "tracks = {'1': {'Track ID': 1, 'Persistent ID': 'A1B2C3D4E5F60701', 'Location': sys.argv[2],\n"
            "                'Name': 'One & Only', 'Year': 1999, 'Part Of Gapless Album': True, 'BPM': 120},\n"
            "          '2': {'Track ID': 2, 'Persistent ID': 'A1B2C3D4E5F60702', 'Location': sys.argv[3],\n"
            "                'Name': 'Two <b>', 'Genre': 'Caf\\u00e9'}}\n"
            "root = {'Music Folder': sys.argv[4], 'Library Persistent ID': '0123456789ABCDEF', 'Tracks': tracks,\n"
            "        'Playlists': [{'Name': 'Both', 'Playlist Items': [{'Track ID': 2}, {'Track ID': 1}]}]}\n"
            "with open(sys.argv[1], 'wb') as f:\n"
            "    plistlib.dump(root, f, fmt=plistlib.FMT_XML)\n";
    std::string path = s.mFolder.mPath + "/plistlib.xml";
    // A failing script stops the test here, before the importer could report a missing file
    // instead.
    ASSERT_EQ(sRunProgram({"/usr/bin/python3", "-c", script, path, one, two, s.musicURL()}), 0);
    CITunesLibraryImporter importer(CFileX(ImportFixtures::sFolder(s.mFolder.mPath), CString("plistlib.xml"), 0),
            &s.mEvents);
    ASSERT_TRUE(s.run(importer));

    // The order of the two libraries is left open.
    EXPECT_THAT(sDescribeDatabase(), ::testing::UnorderedElementsAre("iTunes Library[](Artist[one.wav])",
            "iTunes External Library[two.mp3]"));
    CMediaAsset* first = sFindAsset("one.wav");
    // The ampersand was escaped in the file and must come back as a plain character.
    EXPECT_EQ(sText(first->getString('iTNa')), "One & Only");
    EXPECT_EQ(first->getUInt32('iTYr'), 1999U);
    EXPECT_EQ(first->getUInt32('iTBP'), 120U);
    EXPECT_EQ(sText(first->getString('iTGA')), "Yes");
    EXPECT_EQ(sText(sFindAsset("two.mp3")->getString('iTGe')), "Caf\xC3\xA9");
    ASSERT_EQ(CDatabase::getMediaAssetSetCount(), 1U);
    // The playlist lists track 2 before track 1, and both are found although they lie in different
    // libraries.
    EXPECT_EQ(CDatabase::getMediaAssetSetAtIndex(0)->getMediaAssetCount(), 2U);
}
