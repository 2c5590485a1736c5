/*
 * Imports an iTunes library XML file into the database: libraries for the folders, fields and
 * artwork for the assets, and a set for each playlist but the master one. It runs as a
 * co-operative state machine. A reader thread parses the file while doWork is parked, the tracks
 * are then examined and grouped by folder, and a nested CMediaAssetImporter makes the assets,
 * which come back as events through handleEvent. Each asset that comes back is recorded under its
 * "Track ID", and the playlists are resolved through these records, so they can only follow the
 * nested import. Long work is cut into steps so that the main loop keeps running.
 */
#include "CITunesLibraryImporter.h"

#include "ByteLayout.h"
#include "CArrayX.h"
#include "CData.h"
#include "CDatabase.h"
#include "CDictionaryX.h"
#include "CEvent.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CID3TagAttachedPicture.h"
#include "CImageX.h"
#include "CLogServices.h"
#include "CMP4CoverArt.h"
#include "CMP4CoverArtMetadataItem.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetImporter.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetSet.h"
#include "CMetadataItem.h"
#include "CMetadataRegistry.h"
#include "CPropertyListXMLConverter.h"
#include "CQFMetadataRegistry.h"
#include "CString.h"
#include "CTextNormalization.h"
#include "CXMLNode.h"

#include <algorithm>
#include <map>
#include <atomic>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

const CString kLibraryPersistentIDKey("Library Persistent ID");
const CString kMusicFolderKey("Music Folder");
const CString kTracksKey("Tracks");
const CString kPlaylistsKey("Playlists");
const CString kLocationKey("Location");
const CString kPersistentIDKey("Persistent ID");
const CString kNameKey("Name");
const CString kTrackIDKey("Track ID");
const CString kArtworkCountKey("Artwork Count");
const CString kMasterKey("Master");
const CString kPlaylistItemsKey("Playlist Items");
const CString kGaplessKey("Part Of Gapless Album");

constexpr OSType kTrackListItemID = 'trks';
constexpr OSType kGaplessItemID = 'iTGA';
constexpr OSType kMP4CoverArtItemID = 'M4Cv';
constexpr OSType kAttachedPictureItemID = 'APIC';
constexpr UInt32 kFrontCoverPictureType = 3;
// 67,108,864 bytes. Artwork is read into memory whole, so larger files are passed over before they
// are opened; the limit also keeps an image's size within 32 bits.
constexpr UInt64 kMaximumArtworkFileSize = 64ULL << 20;
// The states are passed in this order. Reading and importing do no work in doWork: events from the
// reader thread and the nested importer end them.
constexpr UInt32 kStateStart = 0, kStateReading = 1, kStateRead = 2, kStateTracks = 3, kStateImporting = 4,
        kStatePlaylists = 5, kStateEnded = 6;

const char* const kLogPrefix = "iTunes Library Importer - ";

enum class EFieldKind { kString, kUInt32 };

// One row of the copy table: the key in the track's dictionary, the metadata item it goes to, and
// the value type that is accepted for it.
struct SField {
    const char* mKey;
    OSType mItemID;
    EFieldKind mKind;
};

// "Part Of Gapless Album" has a form of its own (see sCopyFields).
const SField kFields[] = {
    {"Album", 'iTAl', EFieldKind::kString}, {"Album Artist", 'iTAA', EFieldKind::kString},
    {"Album Rating", 'iTAR', EFieldKind::kUInt32}, {"Artist", 'iTAr', EFieldKind::kString},
    {"BPM", 'iTBP', EFieldKind::kUInt32}, {"Comments", 'iTCo', EFieldKind::kString},
    {"Composer", 'iTCp', EFieldKind::kString}, {"Date Added", 'iTDA', EFieldKind::kString},
    {"Date Modified", 'iTDM', EFieldKind::kString}, {"Disc Count", 'iTDC', EFieldKind::kUInt32},
    {"Disc Number", 'iTDN', EFieldKind::kUInt32}, {"Episode", 'iTEI', EFieldKind::kString},
    {"Episode Order", 'iTEN', EFieldKind::kUInt32}, {"Equalizer", 'iTEQ', EFieldKind::kString},
    {"Genre", 'iTGe', EFieldKind::kString}, {"Grouping", 'iTGr', EFieldKind::kString},
    {"Name", 'iTNa', EFieldKind::kString}, {"Normalization", 'iTNr', EFieldKind::kUInt32},
    {"Rating", 'iTRa', EFieldKind::kUInt32}, {"Season", 'iTSN', EFieldKind::kUInt32},
    {"Series", 'iTSh', EFieldKind::kString}, {"Sort Album", 'iTS1', EFieldKind::kString},
    {"Sort Album Artist", 'iTS2', EFieldKind::kString}, {"Sort Artist", 'iTS3', EFieldKind::kString},
    {"Sort Composer", 'iTSC', EFieldKind::kString}, {"Sort Name", 'iTSn', EFieldKind::kString},
    {"Sort Series", 'iTSS', EFieldKind::kString}, {"Track Count", 'iTTC', EFieldKind::kUInt32},
    {"Track Number", 'iTTN', EFieldKind::kUInt32}, {"Year", 'iTYr', EFieldKind::kUInt32},
};

std::string sUTF8(const CString& text)
{
    return text.getCString(CString::kEncodingUTF8).getBytes();
}

CString sText(const std::string& utf8)
{
    return CString(utf8.data(), (SInt32) utf8.size(), CString::kEncodingUTF8);
}

// The type is checked before the value is read, so a missing key and a value of another type both
// read as empty text.
CString sGetString(const CDictionaryX& dictionary, const CString& key)
{
    return (dictionary.getValueType(key) == CDictionaryImplementation::kValueTypeString) ?
            dictionary.getString(key, CString::mEmpty) : CString::mEmpty;
}

bool sIsNumber(const CDictionaryX& dictionary, const CString& key)
{
    return dictionary.getValueType(key) == CDictionaryImplementation::kValueTypeNumber;
}

// Gives an empty dictionary for a missing key or another type, so callers can go on without a test
// of their own.
CDictionaryX sGetDictionary(const CDictionaryX& dictionary, const CString& key)
{
    return (dictionary.getValueType(key) == CDictionaryImplementation::kValueTypeDictionary) ?
            dictionary.getDictionary(key) : CDictionaryX();
}

// Copies the track's fields to the asset. A key that is absent or has an unexpected type is
// skipped, which leaves the asset's present value alone.
void sCopyFields(const CDictionaryX& track, CMediaAsset& asset)
{
    // Made once: converting 31 keys for each asset would cost more than copying its fields.
    static const std::vector<CString> sKeys = [] {
        std::vector<CString> keys;
        for (const SField& field : kFields)
            keys.emplace_back(field.mKey);
        return keys;
    }();
    // The keys were made from kFields in its order, so one index serves both.
    for (size_t i = 0; i < std::size(kFields); i++) {
        const SField& field = kFields[i];
        const CString& key = sKeys[i];
        if (field.mKind == EFieldKind::kString) {
            if (track.getValueType(key) == CDictionaryImplementation::kValueTypeString)
                asset.setString(field.mItemID, track.getString(key, CString::mEmpty));
        } else if (sIsNumber(track, key))
            asset.setUInt32(field.mItemID, track.getUInt32(key, 0));
    }
    // The file stores a boolean; a number 1 means the same.
    UInt32 type = track.getValueType(kGaplessKey);
    // Other types leave the item unset. A number other than 1, such as 2, gives "No".
    if (type == CDictionaryImplementation::kValueTypeBool)
        asset.setString(kGaplessItemID, CString(track.getBool(kGaplessKey, false) ? "Yes" : "No"));
    else if (type == CDictionaryImplementation::kValueTypeNumber)
        asset.setString(kGaplessItemID, CString((track.getUInt32(kGaplessKey, 0) == 1) ? "Yes" : "No"));
}

// The POSIX path that a location names, decoded: only files of this machine, and no component that could lead
// anywhere but where the path says. A folder's path ends with "/".
bool sGetLocationPath(const CString& encoded, bool isFolder, CString& location, std::string& path)
{
    // Set before any check, so that the caller can log the decoded location even when the answer
    // is false.
    location = CXMLNode::decodeURLText(encoded);
    // An escaped NUL cuts the decoded text short: it would name another file.
    if (encoded.contains(CString("%00"), 0))
        return false;
    std::string text = sUTF8(location);
    static const std::string kPlain("file:///");
    static const std::string kLocalhost("file://localhost/");
    if (text.compare(0, kPlain.size(), kPlain) == 0)
        path = text.substr(kPlain.size() - 1);
    else if (text.compare(0, kLocalhost.size(), kLocalhost) == 0)
        path = text.substr(kLocalhost.size() - 1);
    else
        return false;
    // For a folder the closing slash is left out of the walk: "/Music/" has 7 characters and end
    // 6, so "Music" is its only component. The root folder "/" has end 0 and passes without
    // entering the loop.
    size_t end = isFolder ? path.size() - 1 : path.size();
    if (isFolder && (path.back() != '/'))
        return false;
    for (size_t start = 1; start <= end;) {
        size_t slash = std::min(path.find('/', start), end);
        std::string component = path.substr(start, slash - start);
        // A doubled slash gives an empty component. So does a file path that ends with "/", which
        // is refused here because it names no file.
        if (component.empty() || (component == ".") || (component == ".."))
            return (path == "/") && isFolder;
        start = slash + 1;
    }

    return true;
}

const CString kLocationPathDictionaryKey("locationPath");

// A new library's name and location in its dictionary form: set afterwards, the location of an empty dictionary
// would first be looked for and reported missing.
CDictionaryX sLibraryDictionary(const CString& name, const CString& locationKey, const CString& location)
{
    CDictionaryX dictionary;
    dictionary.setString(CString("name"), name);
    dictionary.setString(locationKey, location);

    return dictionary;
}

// Made with its path: the location is not converted back for each question asked of the file.
std::unique_ptr<CFileX> sFileAtPath(const std::string& path)
{
    return std::make_unique<CFileX>(CURLCFImplementation(sText(path), false, 0), path);
}

// Three or more ASCII letters and digits: all that may enter an artwork path.
bool sIsSafePersistentID(const std::string& id)
{
    // The minimum of three matters to sFindArtworkFile, which reads the last three characters
    // without checking the length again.
    return (id.size() >= 3) && std::all_of(id.begin(), id.end(), [](char c) {
        return ((c >= '0') && (c <= '9')) || ((c >= 'A') && (c <= 'Z')) || ((c >= 'a') && (c <= 'z'));
    });
}

// A character read as an upper-case hexadecimal digit, written as two decimal digits.
CString sArtworkFolderName(char c)
{
    // The subtraction is unsigned, so one comparison tells digits from letters. '7' is 55, and 55
    // - 48 gives 7, written "07"; 'B' is 66, where 18 is not below 10, so 66 - 55 gives 11,
    // written "11".
    UInt32 value = ((UInt32) (c - 48) < 10) ? (UInt32) (c - 48) : (UInt32) (c - 55);

    return CString(value, 2, true);
}

// The cache file below one of the artwork folder's two folders; every folder along the way must exist.
TOptional<CFileX> sFindArtworkFile(const CFolderX& artworkFolder, const char* cacheName, const std::string& libraryID,
        const std::string& pid)
{
    CFolderX folder(artworkFolder, CString(cacheName));
    // The last three characters of the ID name nested folders, the last one first. An ID ending in
    // "3A7" is looked for in 07, then 10, then 03, below the library's own folder.
    const CString names[] = {sText(libraryID), sArtworkFolderName(pid[pid.size() - 1]),
            sArtworkFolderName(pid[pid.size() - 2]), sArtworkFolderName(pid[pid.size() - 3])};
    if (!folder.doesExist())
        return TOptional<CFileX>();
    for (const CString& name : names) {
        folder = CFolderX(folder, name);
        if (!folder.doesExist())
            return TOptional<CFileX>();
    }
    CFileX file(folder, sText(libraryID + "-" + pid + ".itc"), 0);

    return file.doesExist() ? TOptional<CFileX>(file) : TOptional<CFileX>();
}

// What a run step may take on: tracks grouped, playlist items looked up.
constexpr size_t kTracksPerGroupingStep = 200;
constexpr UInt32 kItemsPerPlaylistStep = 2000;

// A track whose file exists: its dictionary's place in the examined tracks, and the decoded location's file name
// as UTF-8. Dictionaries are not copied as the tracks are grouped: a copy costs more than all the grouping.
struct SValidTrack {
    // An index stays valid because examinedTracks only grows during the import.
    size_t mTrackIndex;
    std::string mFileName;
};

// Compares the UTF-8 bytes, not a language's order; it only has to bring equal names together.
bool sComesBefore(const SValidTrack& first, const SValidTrack& second)
{
    return first.mFileName < second.mFileName;
}

// Valid tracks by the folder of their decoded location ("file:///.../"), in the folders' order: the tracks of a
// folder come together whatever its subfolders are called.
using ValidFolders = std::map<std::string, std::vector<SValidTrack>>;

// The playlist being handled, over as many steps as its items take.
struct SPlaylistWork {
    // False between playlists, which tells doPlaylistStep to open the next one.
    bool mIsOpen = false;
    bool mIsMaster = false;
    CString mName;
    CArrayX mItems;
    // The next item to look up; it carries the place in a long playlist from one step to the next.
    UInt32 mItemIndex = 0;
    // The assets found so far, in the order of their first appearance in the playlist.
    CMediaAssetArray mAssets;
};

// Called by the reader thread just before it parses. It is atomic because the thread that sets it
// need not be the one that reads it.
std::atomic<void (*)()> sReadHook{nullptr};

// Stop test handed to the XML converter, with the reader thread as its argument.
bool sShouldStop(void* thread)
{
    return static_cast<CThreadX*>(thread)->shouldStop();
}

} // namespace

// The importer's whole state. The reader thread holds references to root, tracks and trackKeys, so
// this block must stay in place until that thread has gone.
struct CITunesLibraryImporterInternals {
    CITunesLibraryImporterInternals(CITunesLibraryImporter& owner, const CFileX& libraryFile,
            CEventHandler* listener) :
        listener(listener), libraryFile(libraryFile), owner(owner)
    {
        // Makes the importer itself the receiver of the nested import's events, which arrive in
        // handleEvent.
        importer.setup(&owner, 0);
    }

    void send(CEvent& event) { event.send(listener, true); }
    void send(OSType kind)
    {
        CEvent event(kind);
        send(event);
    }
    void end(SError error);
    void examineTrack(std::unique_ptr<CDictionaryX> track);
    void doTrackStep();
    CString makeLibraryName(const char* base) const;
    CMediaAssetLibrary* getRootLibrary();
    CMediaAssetLibrary* getFolderLibrary(const std::string& folder);
    void groupFolder(const std::string& folder, std::vector<SValidTrack>& tracks);
    void queueLibrary(CMediaAssetLibrary* library, CArrayX& folderTracks, TPtrArray<CFileX*>& folderFiles,
            std::unordered_map<std::string, size_t>& byName);
    void takeAsset(CMediaAsset* asset);
    const CFolderX* getArtworkFolder();
    void loadAlbumArtwork(CMediaAsset& asset, const CDictionaryX& track);
    CString makeSetName(const CString& name) const;
    void openPlaylist();
    void takePlaylistItems();
    void finishPlaylist(UInt32 count);
    void doPlaylistStep();
    void removeEmptyLibraries();

    ValidFolders validTracks;
    // The dictionaries of the valid tracks, their locations decoded.
    std::vector<std::unique_ptr<CDictionaryX>> examinedTracks;
    // The next folder to group, once all tracks were examined.
    ValidFolders::iterator groupedFolder;
    // Set once all tracks have been examined. stopImport reads it too, since from then on
    // libraries and import records may exist.
    bool isGrouping = false;
    CArrayX playlists;
    bool hasReadPlaylists = false;
    SPlaylistWork playlist;
    CDictionaryX root;
    CDictionaryX tracks;
    CEventHandler* listener;
    CFileX libraryFile;
    std::unique_ptr<CFolderX> artworkFolder;
    bool hasLookedForArtworkFolder = false;
    CITunesLibraryImporter& owner;
    // While it runs it fills root, tracks and trackKeys, which the steps must leave alone until
    // its ended event has arrived.
    std::unique_ptr<CITunesLibraryImporterReadXMLThread> readThread;
    CMediaAssetImporter importer;
    // Null until a folder inside the music folder needs it, so an import of files from elsewhere
    // makes no root library.
    CMediaAssetLibrary* rootLibrary = nullptr;
    CString libraryPersistentID;
    // Decoded, as a "file:///" text ending with "/"; empty when the file names no usable folder.
    std::string musicFolder;
    // Remembered so that a stopped import can remove the ones that stayed empty.
    TPtrArray<CMediaAssetLibrary*> externalLibraries;
    TArray<CString> trackKeys;
    // Runs in step with recordAssetNumbers: the two grow together, and one index is used for both.
    std::vector<STrackRecord> trackRecords;
    // The first record of each "Track ID".
    std::unordered_map<UInt32, size_t> trackRecordIndex;
    // Each record's asset as a number: records of one asset (files of one asset may come from several tracks)
    // share it.
    std::vector<size_t> recordAssetNumbers;
    // Numbers the assets from 0 without gaps, so that assetPlaylists can be a plain vector.
    std::unordered_map<const CMediaAsset*, size_t> assetNumbers;
    // By asset number, the number (from 1) of the last playlist that took the asset: marks leave nothing to free
    // as a long playlist ends.
    std::vector<UInt32> assetPlaylists;
    // Each queued library's tracks (places in examinedTracks) by file name, the first of each name ('trks' holds
    // them in order).
    std::unordered_map<const CMediaAssetLibrary*, std::unordered_map<std::string, size_t>> folderTrackIndex;
    // The place in the current phase, first among the track keys and then among the playlists. It
    // is set to 0 before each of the two.
    UInt32 index = 0;
    UInt32 state = kStateStart;
};

// The state changes before the event goes out, so a listener that asks isRunning while handling it
// already hears false.
void CITunesLibraryImporterInternals::end(SError error)
{
    state = kStateEnded;
    CEvent event(CITunesLibraryImporter::kEndedKind);
    event.setParameter(CITunesLibraryImporter::kErrorParameter, 'ucom', sizeof(UInt64), &error);
    send(event);
}

// Keeps a track whose file exists and files it under its folder; others are logged and dropped.
// Either way doTrackStep still reports the track, so the listener's count runs through to the
// total.
void CITunesLibraryImporterInternals::examineTrack(std::unique_ptr<CDictionaryX> track)
{
    CString location;
    std::string path;
    bool isSafe = sGetLocationPath(sGetString(*track, kLocationKey), false, location, path);
    if (isSafe && !sFileAtPath(path)->doesExist()) {
        // Names copied from another system may arrive decomposed where this one stores them composed, or back.
        std::string otherPath = Host::CTextNormalization::getOtherForm(path);
        // Takes over the spelling that exists on disk, because the stored location, the folder key
        // and the file name are all cut from this path.
        if (!otherPath.empty() && sFileAtPath(otherPath)->doesExist())
            path = otherPath;
        else
            isSafe = false;
    }
    if (!isSafe) {
        CLogServices::logMessage(CString(kLogPrefix) + CString("Not a valid file or file not found: (") +
                CLogServices::getValueText(sGetString(*track, kPersistentIDKey)) + CString(") ") +
                CLogServices::getValueText(location));
        return;
    }
    size_t slash = path.rfind('/');
    // The location has to be replaced before the dictionary is moved into the list on the next
    // line.
    track->setString(kLocationKey, sText("file://" + path));
    examinedTracks.push_back(std::move(track));
    // The dictionary is already in the list, so its place is the size less one.
    validTracks["file://" + path.substr(0, slash + 1)].push_back(SValidTrack{examinedTracks.size() - 1,
            path.substr(slash + 1)});
}

// One step of the track phase: it examines a single track, opens the grouping, groups some folders
// or starts the nested import. Each of these ends the step, except that the last examined track
// also opens the grouping.
void CITunesLibraryImporterInternals::doTrackStep()
{
    if (index == 0) {
        examinedTracks.reserve(trackKeys.getCount());
        CString location;
        std::string path;
        // Worked out before any grouping, which compares each folder with it. If the entry is
        // missing or not usable it stays empty, and every folder then gets an external library.
        musicFolder = sGetLocationPath(sGetString(root, kMusicFolderKey), true, location, path) ? "file://" + path :
                std::string();
    }
    UInt32 count = trackKeys.getCount();
    if (index < count) {
        // Made in place: a copy of a dictionary costs as much as examining its track.
        std::unique_ptr<CDictionaryX> track(new CDictionaryX(sGetDictionary(tracks, trackKeys[index])));
        // Read first, because the dictionary is given away on the next line.
        CString name = sGetString(*track, kNameKey);
        examineTrack(std::move(track));
        // Raised before the event, so the listener counts from 1: the first of 500 tracks is
        // reported as 1 of 500.
        index++;
        CEvent event(CITunesLibraryImporter::kTrackKind);
        event.setStringParameter(CITunesLibraryImporter::kTrackNameParameter, name);
        event.setParameter(CITunesLibraryImporter::kTrackIndexParameter, 'magn', sizeof(UInt32), &index);
        event.setParameter(CITunesLibraryImporter::kTrackCountParameter, 'magn', sizeof(UInt32), &count);
        send(event);
    }
    // Goes on in the same step once the last track is done. A file without tracks comes straight
    // here and ends below with the error for no tracks.
    if ((state != kStateTracks) || (index < count))
        return;
    if (!isGrouping) {
        send(CITunesLibraryImporter::kTracksDoneKind);
        if (validTracks.empty()) {
            end(kITunesLibraryImporterNoTracksError);
            return;
        }
        isGrouping = true;
        groupedFolder = validTracks.begin();
        return;
    }
    // Whole folders are taken until 200 tracks are reached. With folders of 150, 100 and 10
    // tracks, one step takes the first two, 250 in all, and the next step takes the third. A
    // single larger folder is not divided.
    if (groupedFolder != validTracks.end()) {
        // Grouped folders go at once, so that none is left to free in the step that starts the nested import.
        for (size_t grouped = 0; (groupedFolder != validTracks.end()) && (grouped < kTracksPerGroupingStep);
                groupedFolder = validTracks.erase(groupedFolder)) {
            grouped += groupedFolder->second.size();
            groupFolder(groupedFolder->first, groupedFolder->second);
        }
        return;
    }
    // The nested import's start orders its records: a step of its own.
    state = kStateImporting;
    // The state is set before the start because the nested import may finish within it and move
    // the state on to the playlists. Parking regardless would then undo the wake-up that came with
    // that change, hence the test that follows.
    importer.start();
    if (state == kStateImporting)
        owner.park();
}

// Tries the plain name first and then counts from 2: "iTunes Library", "iTunes Library 2", "iTunes
// Library 3".
CString CITunesLibraryImporterInternals::makeLibraryName(const char* base) const
{
    CString name(base);
    for (UInt32 number = 2; CDatabase::findMediaAssetLibraryByName(name) != nullptr; number++)
        name = CString(base) + CString(" ") + CString(number);

    return name;
}

CMediaAssetLibrary* CITunesLibraryImporterInternals::getRootLibrary()
{
    if (rootLibrary != nullptr)
        return rootLibrary;
    rootLibrary = CDatabase::addMediaAssetLibrary(sLibraryDictionary(makeLibraryName("iTunes Library"),
            kLocationPathDictionaryKey, sText(musicFolder.substr(7))), 2);
    CEvent event(CDatabase::kLibraryAddedKind);
    event.setObjectParameter(CDatabase::kLibraryParameter, rootLibrary);
    event.sendToRegisteredHandlers(nullptr);

    return rootLibrary;
}

CMediaAssetLibrary* CITunesLibraryImporterInternals::getFolderLibrary(const std::string& folder)
{
    if (musicFolder.empty() || (folder.compare(0, musicFolder.size(), musicFolder) != 0)) {
        CMediaAssetLibrary* library = CDatabase::addMediaAssetLibrary(sLibraryDictionary(
                makeLibraryName("iTunes External Library"), kLocationPathDictionaryKey, sText(folder.substr(7))), 2);
        externalLibraries.add(library);
        return library;
    }
    CMediaAssetLibrary* library = getRootLibrary();
    // What remains names the chain of child libraries: "A/B/" leads to child A and then to its
    // child B, each made if it is not there yet. For the music folder itself nothing remains, and
    // the root library is the answer.
    std::string rest = folder.substr(musicFolder.size());
    for (size_t start = 0, slash; (slash = rest.find('/', start)) != std::string::npos; start = slash + 1) {
        CString part = sText(rest.substr(start, slash - start));
        // By folder name, not by a name path: a part holding the path separator must not reach a grandchild.
        CMediaAssetLibrary* child = library->findChildByFolderName(part);
        if (child == nullptr) {
            child = library->addChildLibrary(sLibraryDictionary(part, CMediaAssetLibrary::mFolderNameKey, part), 2);
        }
        library = child;
    }

    return library;
}

// Turns one folder's tracks into a library with its files and queues it for the nested import. The
// file list, the track list and the name index get an entry together or not at all.
void CITunesLibraryImporterInternals::groupFolder(const std::string& folder, std::vector<SValidTrack>& tracks)
{
    // Sorting brings tracks of one file together, and a stable sort keeps them in the order in
    // which they were examined, so that the first of them wins.
    std::stable_sort(tracks.begin(), tracks.end(), sComesBefore);
    CMediaAssetLibrary* library = getFolderLibrary(folder);
    CArrayX folderTracks;
    TPtrArray<CFileX*> folderFiles(true);
    std::unordered_map<std::string, size_t> byName;
    // The library's folder is the one the tracks were examined in, unless a library of a like name was taken.
    std::string folderPath = sUTF8(library->getFolder().getPath());
    if (folderPath.empty() || (folderPath.back() != '/'))
        folderPath += '/';
    bool isExaminedFolder = folder.compare(7, std::string::npos, folderPath) == 0;
    const std::string* previous = nullptr;
    for (const SValidTrack& valid : tracks) {
        // A second track of one file: the file makes one asset, which belongs to the first.
        if ((previous != nullptr) && (valid.mFileName == *previous))
            continue;
        previous = &valid.mFileName;
        // In the examined folder the known path can be used directly. Otherwise the file is sought
        // in the library's own folder, where it may be absent, which is why its existence is
        // tested again.
        std::unique_ptr<CFileX> file = isExaminedFolder ? sFileAtPath(folderPath + valid.mFileName) :
                std::make_unique<CFileX>(library->getFolder(), sText(valid.mFileName), 0);
        if (!file->doesExist())
            continue;
        // The unique pointer gives the file up here; from now on it belongs to the list.
        folderFiles.add(file.release());
        folderTracks += *examinedTracks[valid.mTrackIndex];
        byName.emplace(valid.mFileName, valid.mTrackIndex);
    }
    queueLibrary(library, folderTracks, folderFiles, byName);
}

// Adds the import records for one library, after those of its parents. Folders arrive in sorted
// order, with "A/" before "A/B/", so a parent that has tracks was queued before its children and
// is not queued here a second time.
void CITunesLibraryImporterInternals::queueLibrary(CMediaAssetLibrary* library, CArrayX& folderTracks,
        TPtrArray<CFileX*>& folderFiles, std::unordered_map<std::string, size_t>& byName)
{
    // Folders between the root and this one get records without files, so that they go when they end up empty.
    for (CMediaAssetLibrary* ancestor = library->getParent(); (ancestor != nullptr) && (ancestor != rootLibrary);
            ancestor = ancestor->getParent()) {
        // A parent that is already listed was queued together with its own parents, so the climb
        // can stop.
        if (folderTrackIndex.count(ancestor) > 0)
            break;
        // Creates an empty index for the parent. It marks the parent as queued, and a look-up of a
        // file name in it finds nothing.
        folderTrackIndex[ancestor];
        importer.addImportRecord(ancestor, CMediaAssetImporter::kModeRemoveWhenEmpty, nullptr);
    }
    folderTrackIndex[library] = std::move(byName);
    library->setArray(kTrackListItemID, folderTracks);
    folderTracks = CArrayX();
    importer.addImportRecord(library, CMediaAssetImporter::kModeRemoveWhenEmpty, &folderFiles);
    folderFiles.removeAll();
}

// Joins an asset from the nested import to its track, by library and file name. Assets of
// libraries that were not queued here, or without a matching track, are left as they are.
void CITunesLibraryImporterInternals::takeAsset(CMediaAsset* asset)
{
    if (asset->getFileMediaInfoCount() == 0)
        return;
    auto library = folderTrackIndex.find(asset->getMediaAssetLibrary());
    if (library == folderTrackIndex.end())
        return;
    auto found = library->second.find(sUTF8(asset->getFileMediaInfoAtIndex(0)->getFilename()));
    if (found == library->second.end())
        return;
    const CDictionaryX& track = *examinedTracks[found->second];
    UInt32 trackID = track.getUInt32(kTrackIDKey, 0);
    // Only the first asset of a "Track ID" is recorded; a later one still gets its fields and
    // artwork, but playlists will not lead to it. The type test keeps a missing ID from being
    // recorded as 0.
    if (sIsNumber(track, kTrackIDKey) && (trackRecordIndex.count(trackID) == 0)) {
        trackRecordIndex.emplace(trackID, trackRecords.size());
        trackRecords.push_back(STrackRecord{trackID, asset});
        // The size is taken before the insertion and so is the next free number: the first asset
        // gets 0, the second 1. An asset seen before keeps the number it has.
        recordAssetNumbers.push_back(assetNumbers.emplace(asset, assetNumbers.size()).first->second);
    }
    sCopyFields(track, *asset);
    if (!sIsNumber(track, kArtworkCountKey) || (track.getSInt64(kArtworkCountKey, 0) <= 0))
        return;
    const CMetadataRegistry* registry = CDatabase::getMetadataRegistry();
    // An asset that already has a picture in either form keeps it; the artwork cache is only
    // searched for assets without one.
    for (OSType itemID : {kMP4CoverArtItemID, kAttachedPictureItemID}) {
        const CMetadataItem* item = registry->getItem(itemID);
        if ((item != nullptr) && item->hasValue(*asset))
            return;
    }
    loadAlbumArtwork(*asset, track);
}

// The folder is searched for once per import, but its existence is tested at every call. If the
// "iTunes" folder was not there the first time, the answer stays null for the rest of the import.
const CFolderX* CITunesLibraryImporterInternals::getArtworkFolder()
{
    if (!hasLookedForArtworkFolder) {
        hasLookedForArtworkFolder = true;
        const CFolderX* music = CFolderX::getUserMusicFolder();
        if ((music != nullptr) && music->doesExist()) {
            CFolderX iTunes(*music, CString("iTunes"));
            if (iTunes.doesExist())
                artworkFolder = std::make_unique<CFolderX>(iTunes, CString("Album Artwork"));
        }
    }

    return ((artworkFolder != nullptr) && artworkFolder->doesExist()) ? artworkFolder.get() : nullptr;
}

// Finds the cached picture for the track, takes the image out of it and stores it in the form that
// fits the asset's file type. Each failure simply leaves the asset without artwork; the import
// goes on.
void CITunesLibraryImporterInternals::loadAlbumArtwork(CMediaAsset& asset, const CDictionaryX& track)
{
    const CFolderX* folder = getArtworkFolder();
    if (folder == nullptr)
        return;
    CString pidText = sGetString(track, kPersistentIDKey);
    std::string pid = sUTF8(pidText);
    std::string libraryID = sUTF8(libraryPersistentID);
    TOptional<CFileX> file;
    // Both IDs become parts of the path, so both must pass the check. "Download" is searched only
    // when "Cache" has no file.
    if (sIsSafePersistentID(pid) && sIsSafePersistentID(libraryID)) {
        file = sFindArtworkFile(*folder, "Cache", libraryID, pid);
        if (!file.hasValue())
            file = sFindArtworkFile(*folder, "Download", libraryID, pid);
    }
    if (!file.hasValue()) {
        CLogServices::logMessage(CString(kLogPrefix) + CString("Unable to load artwork for file ") +
                CLogServices::getValueText(sGetString(track, kLocationKey)) + CString(" (") +
                CLogServices::getValueText(pidText) + CString(")"));
        return;
    }
    UInt64 size = file->getSize();
    if ((size > kMaximumArtworkFileSize) || (file->open(CFileX::kOpenModeReadLocked) != kNoError))
        return;
    SError error = kNoError;
    CData bytes = file->readData(size, &error);
    // Closed before the error is looked at, so a failed read leaves no open file behind.
    file->close();
    CData image = (error == kNoError) ? CITunesLibraryImporter::sGetArtworkImageData(bytes) : CData();
    if (image.getSize() == 0)
        return;
    OSType imageType = CImageX::sGetTypeForData(image);
    TPtrArray<CMetadataValueStorage*> storages(&asset);
    // The form of the picture depends on the asset's first file; types other than these two get
    // none.
    switch (asset.getFileMediaInfoAtIndex(0)->getFileTypeID()) {
        case 'MP4 ':
            CMP4CoverArtMetadataItem::sSetCoverArt(CMP4CoverArt(imageType, image), storages);
            break;
        case 'MP3 ':
            CID3TagAttachedPicture(imageType, image, kFrontCoverPictureType, CString()).setInMetadataValueStorages(
                    storages);
            break;
        default:
            break;
    }
}

// Appends numbers from 2 until the name is free: with "Mix" and "Mix 2" taken, the answer is "Mix
// 3".
CString CITunesLibraryImporterInternals::makeSetName(const CString& name) const
{
    // Exact top-level names: a path look-up would read a "/" in a playlist's name as a separator.
    auto isTaken = [](const CString& candidate) {
        for (UInt32 i = 0; i < CDatabase::getMediaAssetSetCount(); i++)
            if (CDatabase::getMediaAssetSetAtIndex(i)->getName() == candidate)
                return true;
        return false;
    };
    CString candidate = name;
    for (UInt32 number = 2; isTaken(candidate); number++)
        candidate = name + CString(" ") + CString(number);

    return candidate;
}

// Prepares the playlist at the current index. The master playlist gets no items, so it is finished
// within the step that opens it.
void CITunesLibraryImporterInternals::openPlaylist()
{
    CDictionaryX dictionary = playlists.getDictionaryAtIndex(index);
    playlist = SPlaylistWork();
    playlist.mIsOpen = true;
    playlist.mName = sGetString(dictionary, kNameKey);
    playlist.mIsMaster = (dictionary.getValueType(kMasterKey) == CDictionaryImplementation::kValueTypeBool) &&
            dictionary.getBool(kMasterKey, false);
    if (!playlist.mIsMaster && (dictionary.getValueType(kPlaylistItemsKey) == CDictionaryImplementation::kValueTypeArray))
        playlist.mItems = dictionary.getArray(kPlaylistItemsKey);
    // A list whose items are not dictionaries counts as empty, because takePlaylistItems reads
    // each item as a dictionary.
    if (playlist.mItems.getItemType() != CArrayX::kItemTypeDictionary)
        playlist.mItems = CArrayX();
}

void CITunesLibraryImporterInternals::takePlaylistItems()
{
    // At most 2000 items a step: a playlist of 4500 items stops at 2000, then at 4000, and ends in
    // the third step.
    UInt32 end = std::min(playlist.mItems.getCount(), playlist.mItemIndex + kItemsPerPlaylistStep);
    for (; playlist.mItemIndex < end; playlist.mItemIndex++) {
        CDictionaryX item = playlist.mItems.getDictionaryAtIndex(playlist.mItemIndex);
        // Without this test an item lacking the key would read as 0 and could match a track whose
        // ID is 0.
        if (!sIsNumber(item, kTrackIDKey))
            continue;
        auto found = trackRecordIndex.find(item.getUInt32(kTrackIDKey, 0));
        if (found == trackRecordIndex.end())
            continue;
        // The mark is the playlist's index plus one, as 0 means that no playlist has taken the
        // asset. In playlist 0 the first sighting sets 1 and a repeat is skipped; in playlist 1
        // the old mark 1 differs from 2, so the asset is added again.
        UInt32& taken = assetPlaylists[recordAssetNumbers[found->second]];
        if (taken != index + 1) {
            taken = index + 1;
            playlist.mAssets.add(trackRecords[found->second].mAsset);
        }
    }
}

// Makes the set and reports the playlist. An empty playlist still becomes an empty set; the master
// playlist makes none but is reported and counted like the others.
void CITunesLibraryImporterInternals::finishPlaylist(UInt32 count)
{
    if (!playlist.mIsMaster) {
        CMediaAssetSet* set = CDatabase::createMediaAssetSet(makeSetName(playlist.mName), nullptr, CMediaAssetArray());
        if (!playlist.mAssets.isEmpty())
            set->addMediaAssets(playlist.mAssets);
    }
    CString name = playlist.mName;
    // Clears the work record, so the next step opens the next playlist. The name was copied first
    // because the event still needs it.
    playlist = SPlaylistWork();
    index++;
    CEvent event(CITunesLibraryImporter::kPlaylistKind);
    event.setStringParameter(CITunesLibraryImporter::kPlaylistNameParameter, name);
    event.setParameter(CITunesLibraryImporter::kPlaylistIndexParameter, 'magn', sizeof(UInt32), &index);
    event.setParameter(CITunesLibraryImporter::kPlaylistCountParameter, 'magn', sizeof(UInt32), &count);
    send(event);
}

void CITunesLibraryImporterInternals::doPlaylistStep()
{
    if (!hasReadPlaylists) {
        hasReadPlaylists = true;
        // Sized only now: the nested import is over, so no asset will get a new number, and each
        // number held in recordAssetNumbers lies within the vector.
        assetPlaylists.assign(assetNumbers.size(), 0);
        playlists = (root.getValueType(kPlaylistsKey) == CDictionaryImplementation::kValueTypeArray) ?
                root.getArray(kPlaylistsKey) : CArrayX();
    }
    // A missing list, or one whose items are not dictionaries, counts as 0 playlists, and the
    // import ends successfully in this same step.
    UInt32 count = (playlists.getItemType() == CArrayX::kItemTypeDictionary) ? playlists.getCount() : 0;
    if (index < count) {
        if (!playlist.mIsOpen)
            openPlaylist();
        takePlaylistItems();
        // A long playlist takes more steps.
        if (playlist.mItemIndex < playlist.mItems.getCount())
            return;
        finishPlaylist(count);
    }
    if ((state == kStatePlaylists) && (index >= count)) {
        send(CITunesLibraryImporter::kPlaylistsDoneKind);
        end(kNoError);
    }
}

// Membership in the database is tested first, since the nested import may have removed an empty
// library; the counts are asked only of those that remain.
void CITunesLibraryImporterInternals::removeEmptyLibraries()
{
    for (CMediaAssetLibrary* library : externalLibraries)
        if (CDatabase::isLibraryInDatabase(library) && (library->getMediaAssetCount() == 0) &&
                (library->getChildCount() == 0))
            CDatabase::removeMediaAssetLibrary(library);
    externalLibraries.removeAll();
}

// MARK: CITunesLibraryImporter

CITunesLibraryImporter::CITunesLibraryImporter(const CFileX& libraryFile, CEventHandler* listener) :
        CThreadX(CString("iTunes Library Importer"), kFlagCooperative, nullptr),
        mInternals(new CITunesLibraryImporterInternals(*this, libraryFile, listener))
{
}

// Work is stopped before anything is freed. The root library goes too when it has neither assets
// nor children; with content it stays in the database.
CITunesLibraryImporter::~CITunesLibraryImporter()
{
    stopImport();
    // The reader thread writes into the private block: it ends before the block goes.
    mInternals->readThread.reset();
    CMediaAssetLibrary* rootLibrary = mInternals->rootLibrary;
    if ((rootLibrary != nullptr) && CDatabase::isLibraryInDatabase(rootLibrary) &&
            (rootLibrary->getChildCount() == 0) && (rootLibrary->getMediaAssetCount() == 0))
        CDatabase::removeMediaAssetLibrary(rootLibrary);
    delete mInternals;
}

// Receives the events of the nested importer and the reader thread. They move the state on, and
// those of the nested importer are passed to the listener as copies.
SError CITunesLibraryImporter::handleEvent(const CEvent& event)
{
    CITunesLibraryImporterInternals& internals = *mInternals;
    switch (event.getKind()) {
        case CMediaAssetImporter::kFileKind: {
            auto* asset = event.hasParameter(CMediaAssetImporter::kAssetParameter) ?
                    static_cast<CMediaAsset*>(event.getObjectParameter(CMediaAssetImporter::kAssetParameter)) :
                    nullptr;
            if (asset == nullptr)
                return kNoError;
            // Done before the event is passed on, so the listener sees the asset with its iTunes
            // fields already set.
            internals.takeAsset(asset);
            CEvent passed(event);
            internals.send(passed);
            return kNoError;
        }
        case CMediaAssetImporter::kLibraryEmptyKind:
            // The library's index goes first, so that no entry is kept under the pointer of a
            // library reported as empty.
            internals.folderTrackIndex.erase(
                    static_cast<const CMediaAssetLibrary*>(event.getObjectParameter(CMediaAssetImporter::kLibraryParameter)));
            [[fallthrough]];
        case CMediaAssetImporter::kLibraryEndedKind:
        case CMediaAssetImporter::kExistingLibraryEndedKind: {
            CEvent passed(event);
            internals.send(passed);
            return kNoError;
        }
        case CMediaAssetImporter::kFinishedKind: {
            // The counter last stood at the number of tracks; the playlists are counted from 0.
            // The thread has been parked since the nested import started and is woken here.
            internals.index = 0;
            internals.state = kStatePlaylists;
            runNow();
            CEvent passed(event);
            internals.send(passed);
            return kNoError;
        }
        case CThreadX::kEndedKind:
            // Ended events of other threads are left unhandled; only the reader's own may move the
            // state on.
            if ((internals.readThread == nullptr) || (event.getObjectParameter(kJobParameter) !=
                    static_cast<CThreadX*>(internals.readThread.get())))
                return CEvent::kNotHandledError;
            // The reader goes before the file is closed and before the next step uses the
            // dictionaries it filled.
            internals.readThread.reset();
            internals.libraryFile.close();
            internals.state = kStateRead;
            runNow();
            return kNoError;
        default:
            return CEvent::kNotHandledError;
    }
}

// On a thread that already runs, a start only wakes it; the state and the progress are kept.
SError CITunesLibraryImporter::start()
{
    if (CThreadX::isRunning()) {
        runNow();
        return kNoError;
    }

    return CThreadX::start();
}

// During the nested import this thread is parked, so the nested importer has to be running as
// well. Once the state is ended the answer is false, even if the thread itself is still alive.
bool CITunesLibraryImporter::isRunning() const
{
    if (mInternals->state == kStateImporting)
        return CThreadX::isRunning() && mInternals->importer.isRunning();

    return CThreadX::isRunning() && (mInternals->state != kStateEnded);
}

UInt64 CITunesLibraryImporter::doWork()
{
    CITunesLibraryImporterInternals& internals = *mInternals;
    switch (internals.state) {
        case kStateStart: {
            SError error = internals.libraryFile.open(CFileX::kOpenModeRead);
            if (error != kNoError) {
                internals.end(error);
                break;
            }
            internals.send(kFileOpenedKind);
            // Set before the reader is made, as the reader starts in its constructor and its ended
            // event is what moves the state on.
            internals.state = kStateReading;
            internals.readThread = std::make_unique<CITunesLibraryImporterReadXMLThread>(internals.libraryFile,
                    internals.root, internals.tracks, internals.trackKeys, this);
            park();
            break;
        }
        case kStateRead:
            internals.send(kFileReadKind);
            // A root without keys means that the read gave nothing usable, and the import ends
            // before any library is made.
            if (internals.root.getCount() == 0) {
                internals.end(kITunesLibraryImporterNoKeysError);
                break;
            }
            internals.libraryPersistentID = sGetString(internals.root, kLibraryPersistentIDKey);
            internals.index = 0;
            internals.state = kStateTracks;
            break;
        case kStateTracks:
            internals.doTrackStep();
            break;
        case kStatePlaylists:
            internals.doPlaylistStep();
            break;
        case kStateEnded:
            park();
            break;
        default:
            break;
    }

    return 0;
}

// During the nested import the work is done by the importer, so it is the one to pause; parking
// this thread, which is parked already, would not halt it.
void CITunesLibraryImporter::pause()
{
    if (mInternals->state == kStateImporting)
        mInternals->importer.pause();
    else
        park();
}

void CITunesLibraryImporter::resume()
{
    if (mInternals->state == kStateImporting)
        mInternals->importer.resume();
    else
        runNow();
}

// What has to be stopped depends on the state: the nested importer with its queued records, the
// reader, or just this thread. Libraries that already hold assets are kept.
void CITunesLibraryImporter::stopImport()
{
    CITunesLibraryImporterInternals& internals = *mInternals;
    // Records are queued from the first grouping step on.
    if ((internals.state == kStateImporting) || ((internals.state == kStateTracks) && internals.isGrouping)) {
        internals.importer.stop();
        internals.removeEmptyLibraries();
        return;
    }
    // Destroying the reader stops its parse; without it no ended event moves the state on.
    if (internals.state == kStateReading)
        internals.readThread.reset();
    park();
}

// Walks the blocks of a cache file, each starting with its big-endian length, and returns the
// largest image part it finds. For a block at 20 with length 100 and the value 40 in its bytes 8
// to 11, the part starts at 60 and has 60 bytes; the next block is at 120. Among equal sizes the
// first is kept, and empty data means that none was found.
CData CITunesLibraryImporter::sGetArtworkImageData(const CData& cacheData)
{
    const auto* bytes = static_cast<const uint8_t*>(cacheData.getBytePtr());
    UInt64 size = cacheData.getSize();
    if (size < 4)
        return CData();
    // The first block is the file's header.
    UInt64 position = Host::getBigEndian32(bytes);
    UInt64 bestStart = 0, bestSize = 0;
    // A header length of 0 would make the header its own first block, so it ends the search. The
    // second test makes sure that the four length bytes can be read.
    while ((position > 0) && (position + 4 <= size)) {
        UInt64 length = Host::getBigEndian32(bytes + position);
        // A length of 0 would keep the walk in place for good, and one past the end would read
        // beyond the data. Both end the walk, but the best part found so far still counts.
        if ((length == 0) || (length > size - position))
            break;
        // A shorter block cannot hold the offset, which takes up its bytes 8 to 11.
        if (length >= 12) {
            UInt64 offset = Host::getBigEndian32(bytes + position + 8);
            if ((offset < length) && (length - offset > bestSize)) {
                bestStart = position + offset;
                bestSize = length - offset;
            }
        }
        position += length;
    }

    return (bestSize > 0) ? CData(bytes + bestStart, (UInt32) bestSize) : CData();
}

// MARK: CITunesLibraryImporterReadXMLThread

CITunesLibraryImporterReadXMLThread::CITunesLibraryImporterReadXMLThread(CFileX& libraryFile, CDictionaryX& root,
        CDictionaryX& tracks, TArray<CString>& trackKeys, CEventHandler* importer) :
        CThreadX(CString("iTunes Library Importer Read XML"), kFlagPostEvents, importer),
        mLibraryFile(libraryFile), mRoot(root), mTracks(tracks), mTrackKeys(trackKeys)
{
    // Starts only after the references are bound. The objects behind them belong to the importer
    // and must outlive this thread.
    start();
}

CITunesLibraryImporterReadXMLThread::~CITunesLibraryImporterReadXMLThread()
{
    // Stops the thread before its members go; the stop test given to the converter is there to end
    // a long parse early.
    stop();
}

UInt64 CITunesLibraryImporterReadXMLThread::doWork()
{
    if (void (*hook)() = sReadHook.load())
        hook();
    mRoot = CPropertyListXMLConverter::readDictionary(mLibraryFile, sShouldStop, this);
    // Copying the tracks' entries out would hold up the main loop for as long.
    mTracks = sGetDictionary(mRoot, kTracksKey);
    // The track phase walks this list by index, so it fixes the order in which tracks are
    // examined.
    mTrackKeys = mTracks.getKeys();

    return 0;
}

// Null switches the hook off. It takes effect for reads that begin after the call.
void setITunesLibraryImporterReadHook(void (*hook)())
{
    sReadHook.store(hook);
}
