// The import of another library program's library file into the database: finds the file in the user's Music
// folder ("iTunes/iTunes Library.xml", else "iTunes/iTunes Music Library.xml") and proposes it, or asks for one,
// runs a CITunesLibraryImporter on it, shows one window per phase of the job (reading the file, its tracks, its
// playlists, importing the assets), passes the job's library notices on as the database's ('LiAD', 'LiUp',
// 'LiRm'), and at the end saves the database and restarts the background analysis, or tells the user why the
// file gave nothing and saves nothing.
//
// At most one import runs: the class holds it. Its windows are application-modal, shown without blocking the
// main loop and ended by hiding them. An import that ends (the job's end, Stop, Cancel) leaves the class at once,
// so a new one may begin, and is freed on the next pass of the main loop: never inside the job's own event.
// Stop while the file is read hides the window at once; the job goes once its reader thread has ended, so the
// main loop never waits for the reader. Main thread only.

#pragma once

#include "CEventHandlerBridge.h"

#include <memory>

class CFileX;
class CITunesLibraryImporter;
class ChooseITunesDatabaseWindow;
class ITunesLibraryImporterStatusWindow;
class ImportingAssetsIntoDatabaseWindow;
class QFWindow;
class ReadingITunesLibraryPlaylistsWindow;
class ReadingITunesLibraryTracksWindow;

class ITunesLibraryImporterUI : public CEventHandlerBridge::CInterfaceObject {
public:
    // Nothing while an import runs; otherwise a new one, started.
    static void beginImport();
    // The import that runs, or null.
    static ITunesLibraryImporterUI* getSharedInstance();

    ~ITunesLibraryImporterUI() override;
    ITunesLibraryImporterUI(const ITunesLibraryImporterUI&) = delete;
    ITunesLibraryImporterUI& operator=(const ITunesLibraryImporterUI&) = delete;

    // Proposes the library file found in the Music folder, else asks for one.
    void start();
    // The open panel: OK starts the job on the chosen file, Cancel ends the import.
    void getDatabaseFileFromUser();

    // The choose window's buttons.
    void chooseDatabaseUseFound();
    void chooseDatabaseSelectOther();
    void chooseDatabaseCancel();
    // The phase windows' buttons.
    void importerPause();
    void importerResume();
    void importerStop();

    // The job's events.
    SError handleEvent(const CEvent* event) override;

    // Null until the job is made.
    CITunesLibraryImporter* getImporter() const { return mITunesLibraryImporter.get(); }
    // The phase window shown now (tracks, playlists or importing), or null.
    ITunesLibraryImporterStatusWindow* getCurrentStatusWindow() const { return mCurrentStatusWindow; }
    ChooseITunesDatabaseWindow& getChooseITunesDatabaseWindow() const { return *mChooseITunesDatabaseWindow; }
    ITunesLibraryImporterStatusWindow& getITunesLibraryImporterStatusWindow() const
    {
        return *mITunesLibraryImporterStatusWindow;
    }
    ReadingITunesLibraryTracksWindow& getReadingITunesLibraryTracksWindow() const
    {
        return *mReadingITunesLibraryTracksWindow;
    }
    ReadingITunesLibraryPlaylistsWindow& getReadingITunesLibraryPlaylistsWindow() const
    {
        return *mReadingITunesLibraryPlaylistsWindow;
    }
    ImportingAssetsIntoDatabaseWindow& getImportingAssetsIntoDatabaseWindow() const
    {
        return *mImportingAssetsIntoDatabaseWindow;
    }

private:
    ITunesLibraryImporterUI();

    void startImporter();
    void showPhaseWindow(ITunesLibraryImporterStatusWindow& window, const CEvent& event);
    void closeCurrentStatusWindow();
    void sendLibraryEvent(const CEvent& event, OSType kind);
    void endImport(SError error);
    // Leaves the class now; freed on the next pass, or once the file's reader ends while it reads.
    void release();

    std::unique_ptr<CEventHandlerBridge> mEventHandlerBridge;
    std::unique_ptr<CFileX> mITunesDatabaseFile;
    std::unique_ptr<CITunesLibraryImporter> mITunesLibraryImporter;
    ITunesLibraryImporterStatusWindow* mCurrentStatusWindow = nullptr;
    std::unique_ptr<ChooseITunesDatabaseWindow> mChooseITunesDatabaseWindow;
    std::unique_ptr<ITunesLibraryImporterStatusWindow> mITunesLibraryImporterStatusWindow;
    std::unique_ptr<ReadingITunesLibraryTracksWindow> mReadingITunesLibraryTracksWindow;
    std::unique_ptr<ReadingITunesLibraryPlaylistsWindow> mReadingITunesLibraryPlaylistsWindow;
    std::unique_ptr<ImportingAssetsIntoDatabaseWindow> mImportingAssetsIntoDatabaseWindow;
    // Between the file's opening and its end ('iTu1' to 'iTu2').
    bool mIsReadingFile = false;
    // Out of the class: events change nothing any more.
    bool mIsReleased = false;
    // Held by itself after Stop while the file is read, until its reader ends.
    std::shared_ptr<ITunesLibraryImporterUI> mSelf;
};
