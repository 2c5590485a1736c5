// The job that brings the tracks of another library program's XML library file into the database. A reader
// thread, "iTunes Library Importer Read XML", reads the file in one streaming pass into dictionaries while the
// job waits; then one run step per track keeps the tracks whose files exist, the tracks are grouped by folder (200
// a step) into a root library for the file's music folder (a child per subfolder) and one top-level library per
// folder outside it, a nested folder import makes the assets, each new asset gets its track's fields ('iTun'
// items) and album artwork, and each playlist (5,000 items a step) makes a top-level set. Events (class 'Cust') go
// to the listener.
//
// What the file names is not trusted: only "file:///" and "file://localhost/" locations name files, and one with an
// empty, "." or ".." component names none; a name not found as written is looked for once in its other Unicode
// normalization form. Persistent IDs enter artwork paths only as three or more ASCII letters and digits. A value of
// the wrong kind is not copied; "Tracks" that is no dictionary, "Playlists" that is no array and items that are no
// dictionaries count as empty. Artwork caches over 64 MiB are not read.
//
// Errors in 'iTu7': 0, 'iTun' 1 (the file gave no keys), 'iTun' 2 (no track's file exists), or the error of
// opening the file. Destroying the job stops the reader thread and the nested import first, then removes the
// libraries it made that stayed empty.

#pragma once

#include "CThreadX.h"

class CData;
class CDictionaryX;
class CFileX;
class CMediaAsset;
class CString;
template <typename T> class TArray;
struct CITunesLibraryImporterInternals;

constexpr SError kITunesLibraryImporterNoKeysError = makeError('iTun', 1);
constexpr SError kITunesLibraryImporterNoTracksError = makeError('iTun', 2);

// One asset matched with the track it came from.
struct STrackRecord {
    UInt32 mTrackID;
    CMediaAsset* mAsset;
};

class CITunesLibraryImporter : public CThreadX {
public:
    static constexpr OSType kFileOpenedKind = 'iTu1';
    static constexpr OSType kFileReadKind = 'iTu2';
    static constexpr OSType kTrackKind = 'iTu3';
    static constexpr OSType kTracksDoneKind = 'iTu4';
    static constexpr OSType kPlaylistKind = 'iTu5';
    static constexpr OSType kPlaylistsDoneKind = 'iTu6';
    static constexpr OSType kEndedKind = 'iTu7';
    // 'iTu3': the track's "Name", 'magn' UInt32 tracks examined so far, UInt32 number of tracks.
    static constexpr OSType kTrackNameParameter = 'iTu1';
    static constexpr OSType kTrackIndexParameter = 'iTu2';
    static constexpr OSType kTrackCountParameter = 'iTu3';
    // 'iTu5': the playlist's "Name", UInt32 playlists handled so far, UInt32 number of playlists.
    static constexpr OSType kPlaylistNameParameter = 'iTu4';
    static constexpr OSType kPlaylistIndexParameter = 'iTu5';
    static constexpr OSType kPlaylistCountParameter = 'iTu6';
    // 'ucom', 8 bytes: 0 or the error.
    static constexpr OSType kErrorParameter = 'iTu7';

    CITunesLibraryImporter(const CFileX& libraryFile, CEventHandler* listener);
    ~CITunesLibraryImporter() override;

    // Events of the nested importer and of the reader thread.
    SError handleEvent(const CEvent& event) override;
    SError start() override;
    bool isRunning() const override;
    UInt64 doWork() override;
    void pause();
    void resume();
    // While the nested import runs: stops it and removes the outside-folder libraries that hold no asset.
    void stopImport();

    // The image bytes of the largest item block of an album-artwork cache file; empty when it holds none.
    static CData sGetArtworkImageData(const CData& cacheData);

private:
    CITunesLibraryImporterInternals* mInternals;
};

// Reads the library file from its position into the importer's root dictionary, takes out its "Tracks" (empty
// when no dictionary) and their keys in the dictionary's order, then ends ('Thr2' posted to the importer). Its
// owner destroys it from the main thread, which waits for its end.
class CITunesLibraryImporterReadXMLThread : public CThreadX {
public:
    CITunesLibraryImporterReadXMLThread(CFileX& libraryFile, CDictionaryX& root, CDictionaryX& tracks,
            TArray<CString>& trackKeys, CEventHandler* importer);
    ~CITunesLibraryImporterReadXMLThread() override;

    UInt64 doWork() override;

private:
    CFileX& mLibraryFile;
    CDictionaryX& mRoot;
    CDictionaryX& mTracks;
    TArray<CString>& mTrackKeys;
};

// Tests: called on the reader thread before it reads.
void setITunesLibraryImporterReadHook(void (*hook)());
