// The folder and file import as the user sees it. The database queues one record per library (a folder: mode 3,
// files of one folder: mode 1) and starts them; one importer runs them all while the status window shows each
// asset, with Pause, Resume and Stop. Library notices go on to the interface as 'LiAD' and 'LiUp'. At the end the
// user may remove the assets of updated libraries whose files went missing; then the database is saved if
// modified and its background analysis restarted.
//
// The class methods are the folder import interface's procedures. The instance is released where the importer or
// a button of the window may still be running (the end event comes from the importer's own step, and may come
// inside start): the pending list empties at once and the old instance goes on the next main-loop turn; a start in
// the same turn makes a new one. Main thread only.

#pragma once

#include "CEventHandlerBridge.h"
#include "CMediaAssetArray.h"
#include "DisplayRefreshTimer.h"

#include <memory>
#include <vector>

class CEvent;
class CFileX;
class CMediaAssetImporter;
class CMediaAssetLibrary;
class ImportUpdateFoldersFilesStatusWindow;
template <typename T> class TPtrArray;

// One queued request: the library (not owned), the importer mode, and copies of the files (none for a folder).
class CImportItem {
public:
    CImportItem(CMediaAssetLibrary* library, UInt32 options, const TPtrArray<CFileX*>& files);
    ~CImportItem();
    CImportItem(const CImportItem&) = delete;
    CImportItem& operator=(const CImportItem&) = delete;

    CMediaAssetLibrary* getLibrary() const { return mLibrary; }
    UInt32 getOptions() const { return mOptions; }
    // Null for a folder request.
    const TPtrArray<CFileX*>* getFiles() const;

private:
    CMediaAssetLibrary* mLibrary;
    UInt32 mOptions;
    std::unique_ptr<TPtrArray<CFileX*>> mFiles;
};

class ImportUpdateFoldersFilesToDatabaseUI : public CEventHandlerBridge::CInterfaceObject {
public:
    static void addMediaAssetLibrary(CMediaAssetLibrary* library, UInt32 options, const TPtrArray<CFileX*>& files);
    // A new shared instance (an earlier one released) that starts the pending records.
    static void start();
    // Releases the shared instance and drops the pending records.
    static void cancelAndReset();

    // Tests: the shared instance (null when none), the records waiting, and the instances alive (released ones not
    // yet gone included).
    static ImportUpdateFoldersFilesToDatabaseUI* getShared();
    static size_t getPendingCount();
    static UInt32 getLiveInstanceCount();

    ImportUpdateFoldersFilesToDatabaseUI();
    ~ImportUpdateFoldersFilesToDatabaseUI() override;
    ImportUpdateFoldersFilesToDatabaseUI(const ImportUpdateFoldersFilesToDatabaseUI&) = delete;
    ImportUpdateFoldersFilesToDatabaseUI& operator=(const ImportUpdateFoldersFilesToDatabaseUI&) = delete;

    SError handleEvent(const CEvent* event) override;
    void importerPause();
    void importerResume();
    void importerStop();

    ImportUpdateFoldersFilesStatusWindow* getStatusWindow() const { return mStatusWindow.get(); }
    bool hasModalSession() const { return mHaveModalSession; }

private:
    // The window and the bridge need the instance's owner (the bridge holds it weakly).
    void init(const std::shared_ptr<ImportUpdateFoldersFilesToDatabaseUI>& self);
    void beginImport();
    void endModalSession();
    // The window shows the importer's latest file at most once per display refresh, and before each library's
    // notice goes out.
    void showPendingFileEvent();
    void collectOfflineMediaAssets(const CMediaAssetLibrary& library);
    void askToRemoveOfflineMediaAssets();
    void finish();
    static void sRelease();

    std::unique_ptr<CEventHandlerBridge> mEventHandlerBridge;
    std::unique_ptr<CMediaAssetImporter> mMediaAssetImporter;
    CMediaAssetArray mOfflineMediaAssets;
    bool mHaveModalSession = false;
    // Events and button actions running in this instance: releasing it then waits for the next turn.
    UInt32 mBusyDepth = 0;
    std::unique_ptr<ImportUpdateFoldersFilesStatusWindow> mStatusWindow;
    std::unique_ptr<CEvent> mPendingFileEvent;
    DisplayRefreshTimer mStatusRefresh{[this] { showPendingFileEvent(); }};
};
