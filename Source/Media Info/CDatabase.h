// The process's media-asset database: the top-level libraries and sets it owns, the database files whose
// contents it took in (its sources), the assets without files, and its own metadata registry. Static operations
// over process-wide state; every change of libraries, sets or assets is announced as an event.
//
// The file: a binary property-list archive with 4-byte references. Root keys: "machineID" (the computer that
// wrote it), "sources", "objectLibraries" and "objectSets" (each written only when not empty), and in older
// editions' files "version". Saving writes ".Database" beside the target (created anew, owner-only) and lets it
// take the target's place, so a killed or failed save leaves the old file whole. A start-up file that cannot be
// read is kept: the first save over it renames it to its name followed by ".unreadable".
//
// Events, class 'Cust'. Sent at once on the caller's thread: 'LiAD', 'LiRm', 'LiUp' ('MALi' the library),
// 'SeAd', 'SeRm', 'SeUp' ('MASe' the set), 'AsRm' ('MeAA' the assets), 'DBR1' and 'DBW4' (a read or write
// started). Posted to the main loop: 'DBR2' and 'DBW5' (progress: 'StSt' status, 'Prg%' fraction), 'DBR3' and
// 'DBW6' (finished). Removed objects are deleted right after their synchronous events.
//
// Background analysis: assets that change ('AsUp' from anyone but the analyzer) and every asset at start-up or
// after an import are queued with the analyzer, whose progress the database relays: 'DBA1' ('StSt', 'Prg%'),
// 'DBA2' paused, 'DBA3' finished, all sent at once. The analyzer belongs to the processing pipeline, which names
// its procedures at start-up; a program without them analyses nothing.
//
// Removing assets asks the interface first (SDatabaseInterface) and may send their files to the Trash; a stored
// file name that could lead out of the library folder is never touched.
//
// Threads: everything runs on the main thread except the read and write bodies, which walk and fill the lists
// while co-operative jobs are held (see CThreadX) and a start made on the main thread waits for their end.

#pragma once

#include "CPreferences.h"
#include "CThreadX.h"

class CArrayX;
class CCDMetadataImporter;
class CDocumentContext;
class CDictionaryX;
class CFileX;
class CFolderX;
class CMediaAsset;
class CMediaAssetArray;
class CMediaAssetLibrary;
class CMediaAssetSet;
class CMetadataRegistry;
class CQFMetadataRegistry;
class CReadArchive;
class CString;
template <typename T> class TPtrArray;
struct CDatabaseSourceInfoInternals;

// One database file whose contents were taken in: "filename" and "version".
class CDatabaseSourceInfo {
public:
    explicit CDatabaseSourceInfo(const CDictionaryX& dictionary);
    CDatabaseSourceInfo(const CString& filename, UInt32 version);
    ~CDatabaseSourceInfo();
    CDatabaseSourceInfo(const CDatabaseSourceInfo&) = delete;
    CDatabaseSourceInfo& operator=(const CDatabaseSourceInfo&) = delete;

    const CString& getFilename() const;
    UInt32 getVersion() const;
    void setVersion(UInt32 version);
    CDictionaryX getAsDictionary(const CDocumentContext& documentContext) const;
    // "name v2".
    CString getDescription() const;

private:
    CDatabaseSourceInfoInternals* mInternals;
};

class CDatabase {
public:
    static constexpr OSType kLibraryAddedKind = 'LiAD';
    static constexpr OSType kLibraryRemovedKind = 'LiRm';
    static constexpr OSType kLibraryUpdatedKind = 'LiUp';
    static constexpr OSType kSetAddedKind = 'SeAd';
    static constexpr OSType kSetRemovedKind = 'SeRm';
    static constexpr OSType kSetUpdatedKind = 'SeUp';
    static constexpr OSType kAssetsRemovedKind = 'AsRm';
    static constexpr OSType kReadStartedKind = 'DBR1';
    static constexpr OSType kReadProgressKind = 'DBR2';
    static constexpr OSType kReadFinishedKind = 'DBR3';
    static constexpr OSType kWriteStartedKind = 'DBW4';
    static constexpr OSType kWriteProgressKind = 'DBW5';
    static constexpr OSType kWriteFinishedKind = 'DBW6';
    static constexpr OSType kLibraryParameter = 'MALi';
    static constexpr OSType kSetParameter = 'MASe';
    static constexpr OSType kAnalysisProgressKind = 'DBA1';
    static constexpr OSType kAnalysisPausedKind = 'DBA2';
    static constexpr OSType kAnalysisFinishedKind = 'DBA3';
    static constexpr OSType kVolumeEventClass = 'vol ';
    static constexpr OSType kVolumeMountedKind = 1;
    static constexpr OSType kVolumeUnmountedKind = 2;
    // SInt16 ('shor'): the volume of an audio CD that came or went (Host::CDiscMonitor).
    static constexpr OSType kVolumeReferenceParameter = 'vRef';

    static const SUInt32Pref kConfirmRemoveAssetsPref;
    static const SUInt32Pref kAnalyzeInBackgroundPref;

    // The background analyzer's procedures: make the job (started, parked while it has nothing to do) and queue
    // assets with it without waking it; the test of whether an asset has a track to analyse.
    struct SAnalyzerProcs {
        CThreadX* (*mCreate)() = nullptr;
        void (*mAddMediaAssets)(CThreadX& analyzer, const CMediaAssetArray& mediaAssets) = nullptr;
        bool (*mNeedsAnalysis)(const CMediaAsset& mediaAsset) = nullptr;
    };
    static void setBackgroundAnalyzerProcs(const SAnalyzerProcs& procs);
    // Made on first use, on the main thread; null without the procedures.
    static CThreadX* getBackgroundAnalyzer();
    // The CD metadata importer belongs to the processing pipeline too; without its procedures no CD metadata
    // file can be imported.
    struct SCDMetadataImporterProcs {
        CCDMetadataImporter* (*mCreate)(CFileX* file, CMediaAssetLibrary* library, CMetadataRegistry* registry,
                CMediaAssetArray* newAssets) = nullptr;
        void (*mDelete)(CCDMetadataImporter* importer) = nullptr;
    };
    static void setCDMetadataImporterProcs(const SCDMetadataImporterProcs& procs);

    // Lists. Indexes past the end are programming errors.
    static UInt32 getMediaAssetLibraryCount();
    static CMediaAssetLibrary* getMediaAssetLibraryAtIndex(UInt32 index);
    static const TPtrArray<CMediaAssetLibrary*>& getMediaAssetLibraries();
    static UInt32 getMediaAssetSetCount();
    static CMediaAssetSet* getMediaAssetSetAtIndex(UInt32 index);
    // The assets without files whose library folder is present.
    static CMediaAssetArray& getMediaAssets();
    static void removeMediaAsset(CMediaAsset* mediaAsset);
    // Every library's assets, each library followed by its children, depth first.
    static CMediaAssetArray getAllMediaAssets();
    static UInt32 getMediaAssetCount();
    static TPtrArray<CDatabaseSourceInfo*>& getSourceInfos();
    static CDatabaseSourceInfo* findSourceInfo(const CString& filename);

    // Look-ups over the top-level libraries.
    static CMediaAssetLibrary* findMediaAssetLibraryByName(const CString& name);
    static CMediaAssetLibrary* findMediaAssetLibraryForFolder(const CFolderX& folder);
    // The library at the dictionary's location, else, when that location does not exist here, the first whose
    // folder has the dictionary's folder name. The libraries of the given list are never chosen.
    static CMediaAssetLibrary* findMatchingMediaAssetLibrary(const CDictionaryX& library, bool resolveBookmark,
            const TPtrArray<CMediaAssetLibrary*>* excluded = nullptr);
    static bool isLibraryInDatabase(const CMediaAssetLibrary* library);
    static CMediaAsset* getMediaAssetByUniqueKey(const CString& key);
    // Appends the assets of the references under "objects2".
    static void getMediaAssetsFromReferences(CMediaAssetArray& mediaAssets, const CDictionaryX& dictionary);
    // The database's own registry, falling back to the shared one.
    static CQFMetadataRegistry* getMetadataRegistry();

    // The file. findDatabaseFile: the first existing file of the current and older editions' locations, or with
    // create the current one (its folder made).
    static CFileX findDatabaseFile(bool create);
    static CString getUniqueMachineID();
    static void startReadThread(const CFileX& file, bool recordCounts);
    static void startWriteThread(const CFileX& file, bool resetModified);
    // The bodies of the threads, run on the caller's thread; each posts its finished event. The read takes
    // bytes or a file and answers the error of opening them.
    static SError readDatabase(CReadArchive& archive, const CString& filename, bool recordCounts);
    static SError writeDatabase(const CFileX& target, bool resetModified);

    static bool isModified();
    // A read or write thread runs (its start waits for it in a nested loop on the main thread).
    static bool isReadingOrWriting();
    static void saveIfModified();
    static void writeDatabaseToFile(const CFileX& file);
    static void exportDatabase();
    static void importDatabase();
    // With replace, a file that does not open changes nothing and is not read (false).
    static bool readDatabaseFile(const CFileX& file, bool replace);
    static void rebuildMediaAssetList();
    // Only while kAnalyzeInBackgroundPref is 1: queues every asset with a track to analyse and wakes the analyzer.
    static void startBackgroundAnalysis();
    // Sends 'DBA2' and parks the analyzer until it is woken.
    static void stopBackgroundAnalysis();
    static void setBackgroundAnalysisFromPreferences();
    // From now on mounts and unmounts post the volume events ('vol ' 1 and 2), which refresh every library's
    // availability and send 'LiUp' for each top-level one; an audio CD's also carry its volume reference. The
    // start-up load starts it.
    static void startWatchingVolumes();
    static void importMetadata();
    static void importITunesLibrary();

    // Libraries.
    static CMediaAssetLibrary* addMediaAssetLibrary(const CDictionaryX& dictionary, UInt32 mode);
    static void removeMediaAssetLibrary(CMediaAssetLibrary* library);
    static void removeMediaAssetLibraries(const TPtrArray<CMediaAssetLibrary*>& libraries);
    static void removeAllMediaAssetLibraries();

    // Imports. Folders become libraries (a child of the library of their parent folder, else a new top-level one
    // named through the interface) and files join the library of their folder, consecutive files of one folder
    // as one group; all of it goes to the folder import. Cancelling a name keeps the libraries made before it but
    // sends no 'LiAD' and resets the folder import.
    static void importFoldersAndFiles(TPtrArray<CFolderX*>& folders, TPtrArray<CFileX*>& files);
    // Refreshes the assets' availability ('AsUp') and imports the folders that are present again.
    static void updateMediaAssetLibraries(const TPtrArray<CMediaAssetLibrary*>& libraries);
    static void reconnectMediaAssetLibrary(CMediaAssetLibrary* library);
    // A CD metadata table into a library the user names: a new one (its folder chosen), the existing one of that
    // name (merged), or a new one in the place of it (replaced). The interface assigns the columns and runs the
    // import; new assets are then listed, matched with the smart sets and saved. True when the import ran to its
    // end; false, logged, when anything was cancelled.
    static bool importCDMetadataFile(const CFileX& file);
    // 'LiUp' for the library and each descendant, parents first.
    static void postLibraryUpdated(CMediaAssetLibrary* library);
    // With ask, confirms first (unless the user turned that off); files present may go to the Trash, and those
    // that cannot may be deleted at once. Every asset leaves the database unless the user cancels.
    static void removeMediaAssets(const CMediaAssetArray& mediaAssets, bool ask);

    // Sets.
    static CMediaAssetSet* findMediaAssetSetByPath(const CString& path);
    static void removeMediaAssetsFromAllSets(const CMediaAssetArray& mediaAssets);
    static CMediaAssetSet* createMediaAssetSet(const CString& name, CMediaAssetSet* parent,
            const CMediaAssetArray& mediaAssets);
    static CMediaAssetSet* createMediaAssetSetWithName(const CMediaAssetArray& mediaAssets);
    // Null when the editor is cancelled.
    static CMediaAssetSet* createMediaAssetSmartSet();
    static void editMediaAssetSmartSet(CMediaAssetSet* set);
    // Named after the set with " copy", last under the same parent; no event.
    static CMediaAssetSet* duplicateMediaAssetSet(CMediaAssetSet* set);
    // The set keeps its children.
    static void moveMediaAssetSet(CMediaAssetSet* set, CMediaAssetSet* newParent);
    static void removeMediaAssetSet(CMediaAssetSet* set);
    static void removeMediaAssetSets(const TPtrArray<CMediaAssetSet*>& sets);
    static void removeAllMediaAssetSets();
    static void addMediaAssetsToSet(const CMediaAssetArray& mediaAssets, CMediaAssetSet* set);
    static void removeMediaAssetsFromSets(const CMediaAssetArray& mediaAssets,
            const TPtrArray<CMediaAssetSet*>& sets);
    // Re-tests the assets against each top-level smart set (not the nested ones).
    static void updateSmartSetsForMediaAssets(const CMediaAssetArray& mediaAssets);
};

// Loads the database file at start-up and re-posts the read progress as its own ('Thr1').
class CDatabaseStartLoadingLocalDatabaseThread : public CThreadX {
public:
    CDatabaseStartLoadingLocalDatabaseThread();
    ~CDatabaseStartLoadingLocalDatabaseThread() override;

    SError handleEvent(const CEvent& event) override;
    UInt64 doWork() override;

private:
    struct SInternals;
    SInternals* mInternals;
};
