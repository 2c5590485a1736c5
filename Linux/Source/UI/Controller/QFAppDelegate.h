// The general application behaviour of the program's delegate: the launch steps every product shares, the splash,
// the requests from outside (files to open, commands), the session windows it keeps, and the end of the run.
// The product's delegate (SRNAppDelegate) derives from it and adds its own steps and tables.
//
// Launch states: not started, launching (from applicationWillFinishLaunching until the start-up is complete),
// started. While launching, requests are only stored (each kind replaces what it held) and no untitled window is
// opened.
//
// Main thread only.

#pragma once

#include "CData.h"
#include "CEventHandlerBridge.h"
#include "CString.h"
#include "Search/SearchWindowControllerDelegate.h"
#include "SessionWindowControllerDelegate.h"
#include "TOptional.h"

#include <memory>
#include <string>
#include <vector>

class CColorRegistry;
class CFileX;
class CommandChannel;
class CThreadX;
class LogWindowController;
class QMenu;
class QMenuBar;
class QWidget;
class SearchWindowController;
class SessionWindowController;
struct QFAppDelegateInternals;
struct SCommandRequest;

class QFAppDelegate : public CEventHandlerBridge::CInterfaceObject, public SessionWindowControllerDelegate,
                      public SearchWindowControllerDelegate, public std::enable_shared_from_this<QFAppDelegate> {
public:
    // The strings table of the delegate's texts.
    static const char* const kStringsTable;

    // The actions of the router, by number.
    enum : UInt32 {
        kActionNone = 0,
        kActionImportToDatabase = 1,
        kActionEdit = 2,
        kActionImportToNewConvertSession = 3,
        kActionImportToExistingConvertSession = 4,
        kActionRapidConvertStoredSettings = 5,
        kActionRapidConvertGivenSettings = 6,
        kActionRapidConvertPreset = 7,
        kActionRapidConvertShowSettings = 8,
    };

    QFAppDelegate();
    ~QFAppDelegate() override;
    QFAppDelegate(const QFAppDelegate&) = delete;
    QFAppDelegate& operator=(const QFAppDelegate&) = delete;

    // Starts taking requests from later starts of the program and from droplets (the command channel).
    virtual void applicationWillFinishLaunching();
    virtual void applicationDidFinishLaunching() {}
    // The steps of the shared launch, with the registry the product made.
    void finishLaunchingWithColorRegistry(CColorRegistry* colorRegistry);

    bool applicationStartupIsComplete() const;
    void setApplicationStartupIsComplete(bool isComplete);
    bool applicationShouldOpenUntitledFile() const;
    // Before the start-up is complete: false, nothing opened.
    virtual bool applicationOpenUntitledFile() { return false; }

    // Runs the splash with the actions, at least 3.0 seconds from its showing; returns once it closed.
    void showSplashScreenWithActions(std::vector<std::unique_ptr<CThreadX>> actions);

    // Requests from outside: absolute paths, as bytes. Stored as the pending request of their kind.
    void applicationOpenFiles(const std::vector<std::string>& paths, UInt32 modifierFlags);
    void handleInitiateProcessing(const CString& command, const TOptional<CString>& parameterString,
                                  const TOptional<CData>& parameterData, const std::vector<std::string>& paths);
    // The product's tables; 0 for everything here.
    virtual UInt32 filesActionForOpenFilesModifierFlags(UInt32 modifierFlags) const { return kActionNone; }
    virtual UInt32 filesActionForInitiateProcessingCommandString(const CString& command,
            const TOptional<CString>& parameterString, const TOptional<CData>& parameterData) const
    {
        return kActionNone;
    }
    // A request of the command channel: a command, opened files, or (neither) the front window raised, else an
    // untitled window opened.
    void handleCommandRequest(const SCommandRequest& request);
    bool hasPendingActions() const;
    const std::vector<std::string>& getOpenFilesPaths() const;
    UInt32 getOpenFilesModifierFlags() const;
    UInt32 getInitiateProcessingFilesAction() const;
    const TOptional<CString>& getInitiateProcessingParameterString() const;
    const TOptional<CData>& getInitiateProcessingParameterData() const;
    const std::vector<std::string>& getInitiateProcessingPaths() const;
    bool getMinimizeSplashScreenDelay() const;

    // A search window on the document, or a new untitled one: shown and kept, or, when the document could not be
    // read, one alert with the error and nothing shown or kept (null then).
    std::shared_ptr<SearchWindowController> createSearchWindowControllerWithFileOrNil(const CFileX* file);
    bool haveASearchWindowController() const;
    const std::vector<std::shared_ptr<SessionWindowController>>& getSessionWindowControllers() const;
    bool getExitUponCompletionOfRapidConvert() const;
    // Moves a new window off every open window's origin.
    void sessionWindowControllerAdjustWindowOriginIfNecessary(SessionWindowController& controller) override;
    // Forgets the window; the last one closed after the start-up ends the run.
    void sessionWindowControllerClose(SessionWindowController& controller) override;
    // Drops on a search window are imported into the database; the editor does not exist yet, so nothing opens.
    void searchWindowControllerReceivedURLs(SearchWindowController& controller, const QList<QUrl>& urls) override;
    bool searchWindowControllerOpenMediaAssetsInWaveformEditor(SearchWindowController& controller,
                                                              const CMediaAssetArray& mediaAssets) override
    {
        return false;
    }
    // Nothing to cancel until quitting reviews the windows.
    void sessionWindowControllerCancelledClose(SessionWindowController& controller) override {}

    // The database commands, always enabled: folders and files chosen in an open panel and imported into the
    // database, a database file, an iTunes library.
    virtual void databaseImportFoldersFiles();
    virtual void databaseImportDatabase();
    virtual void databaseImportITunesLibrary();
    // The stored opened files, else the stored command, carried out and forgotten: false when there was none
    // or its action has no windows yet.
    bool handlePendingActions();
    // The router: logs the action's text; search documents open in their windows, other documents wait for
    // theirs, and the other files and the folders go to the action (1: imported into the database). False for an
    // unknown action and for the actions whose windows are still to come (2 to 8), which do nothing more.
    bool performAction(UInt32 action, const std::vector<std::string>& paths, const TOptional<CString>& parameterString,
                       const TOptional<CData>& parameterData);
    // The menu of the database commands.
    QMenu* getDatabaseMenu() const;

    // The end of the run: the background analysis stopped, a changed database saved, then the main loop ends.
    virtual void terminate();
    // From the first request to end the run on.
    bool applicationShouldTerminate() const;

    // Every event is left unhandled here.
    SError handleEvent(const CEvent* event) override;

    LogWindowController* getLogWindowController() const;
    // The shared menus: the file menu with Quit (Ctrl+Q, the end of the run), the database menu and the window menu
    // with the log window's item; the commands' menus come with them. Never shown itself.
    QMenuBar* getMainMenu() const;
    // Gives the window a menu bar of its own over the shared menus, at the top of its layout; a window adds its own
    // menus to the bar it gets.
    QMenuBar* installMainMenu(QWidget& window) const;
    CommandChannel* getCommandChannel() const;
    CColorRegistry* getColorRegistry() const;

protected:
    // How the run ends once everything is saved: the toolkit's main loop quits.
    virtual void quitMainLoop();

private:
    void setUpFileMenu();
    void setUpDatabaseMenu();

    QFAppDelegateInternals* mInternals;
};
