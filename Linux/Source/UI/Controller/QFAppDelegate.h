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

#include "CArray.h"
#include "CData.h"
#include "CEventHandlerBridge.h"
#include "CString.h"
#include "Audio Convert/AudioConvertWindowControllerDelegate.h"
#include "Audio Edit/AudioEditWindowControllerDelegate.h"
#include "Rapid Convert/AudioRapidConvertWindowControllerDelegate.h"
#include "Search/SearchWindowControllerDelegate.h"
#include "SessionWindowControllerDelegate.h"
#include "QFAudioPluginsOutlineView.h"
#include "TOptional.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class AudioConvertWindowController;
class AudioEditWindowController;
class AudioRapidConvertWindowController;
class CColorRegistry;
class ColorWindowController;
class CFileX;
class CFolderX;
class CMediaAsset;
class CommandChannel;
class CThreadX;
class AboutWindowController;
class LogWindowController;
class PreferencesWindowController;
class QAction;
class QMenu;
class QMenuBar;
class QWidget;
class SearchWindowController;
class SessionWindowController;
class UpdaterInstance;
struct QFAppDelegateInternals;
struct SCommandRequest;

class QFAppDelegate : public CEventHandlerBridge::CInterfaceObject, public SessionWindowControllerDelegate,
                      public SearchWindowControllerDelegate, public AudioConvertWindowControllerDelegate,
                      public AudioEditWindowControllerDelegate, public AudioRapidConvertWindowControllerDelegate,
                      public QFAudioPluginsOutlineViewSettingsHandler,
                      public std::enable_shared_from_this<QFAppDelegate> {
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

    // What the open panel of the delegate lets the user choose: everything, folders and session documents, folders
    // and application entries.
    enum : UInt32 {
        kShowFilenameModeAll = 0,
        kShowFilenameModeSessions = 1,
        kShowFilenameModeApplications = 2,
    };

    // The recent documents' category of the recent-items registry.
    static constexpr OSType kRecentSessionsCategory = 'Docs';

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
    // The same for a convert document or a new untitled convert session.
    std::shared_ptr<AudioConvertWindowController> createAudioConvertWindowControllerWithFileOrNil(const CFileX* file);
    // The same for an edit document (isSavedSessionFile), an audio file imported into a new document, or a new
    // empty document.
    std::shared_ptr<AudioEditWindowController> createAudioEditWindowControllerWithFileOrNil(const CFileX* file,
                                                                                             bool isSavedSessionFile);
    // An editor on a new document editing the library asset, shown and kept; null when none could be made.
    std::shared_ptr<AudioEditWindowController> createAudioEditWindowControllerWithMediaAsset(CMediaAsset* asset);
    // An editor on a new document pasting the data copied from the window's selection.
    void audioEditWindowControllerCreateAudioEditSessionWithData(AudioEditWindowController& controller,
                                                                 const CData& data) override;
    // The commands: a new empty editor, and one pasting the clipboard's audio (garbage leaves it empty); a new
    // search window; a new convert window, which then asks for the files and folders to add.
    void createNewAudioEditSession();
    void createNewAudioEditSessionFromPasteboard();
    void createNewSearchSession();
    void createNewAudioConvertSession();
    // Session documents chosen in an open panel, opened in their windows (an open one brought to the front).
    void openSession();
    // An application chosen in an open panel (a ".desktop" entry or an application folder) added to the
    // applications that processed and found files can be opened with.
    void addOpenWithApplication();
    // The open panels' filter, by the mode the last panel set: folders are recognised on disk, session documents
    // by their extension (current or older), application entries by ".desktop".
    bool panelShouldEnableURL(const std::string& path) const;
    UInt32 getShouldShowFilenameMode() const;
    // The recent documents, newest first, rebuilt into the Open Recent menu (also on every change of the
    // registry's documents); choosing one opens it as an opened file. Clear empties the list.
    void updateOpenRecentSessionsMenu();
    void clearOpenRecentSessions();
    QMenu* getOpenRecentMenu() const;
    bool haveASearchWindowController() const;
    // The first open window of that document; null when none.
    std::shared_ptr<SessionWindowController> sessionWindowControllerForSessionFile(const CFileX& file) const;
    // The first open editor editing that asset; null when none.
    std::shared_ptr<AudioEditWindowController> audioEditWindowControllerForMediaAsset(const CMediaAsset* asset) const;
    // An editor for each present asset, an open one brought to the front; protected ones get one alert each, naming
    // their files. True when at least one editor was shown.
    bool openMediaAssetsInWaveformEditor(const CMediaAssetArray& mediaAssets);
    const std::vector<std::shared_ptr<SessionWindowController>>& getSessionWindowControllers() const;
    bool getExitUponCompletionOfRapidConvert() const;
    // Moves a new window off every open window's origin.
    void sessionWindowControllerAdjustWindowOriginIfNecessary(SessionWindowController& controller) override;
    // Forgets the window. During a quit the next window is closed (or the run ends); outside one, the last window
    // closed after the start-up asks to end the run.
    void sessionWindowControllerClose(SessionWindowController& controller) override;
    // Drops on a search window are imported into the database.
    void searchWindowControllerReceivedURLs(SearchWindowController& controller, const QList<QUrl>& urls) override;
    bool searchWindowControllerOpenMediaAssetsInWaveformEditor(SearchWindowController& controller,
                                                              const CMediaAssetArray& mediaAssets) override;
    // Drops on a convert window are imported into its session.
    void audioConvertWindowControllerReceivedURLs(AudioConvertWindowController& controller,
                                                  const std::vector<QUrl>& urls) override;
    bool audioConvertWindowControllerOpenMediaAssetsInWaveformEditor(AudioConvertWindowController& controller,
                                                                     const CMediaAssetArray& mediaAssets) override;
    // Forgets the rapid conversion; when the run was started for rapid conversions alone (no session window was
    // ever made) and none is left, the end of the run is asked for on the next pass.
    void audioRapidConvertWindowControllerFinished(AudioRapidConvertWindowController& controller) override;
    const std::vector<std::shared_ptr<AudioRapidConvertWindowController>>& getRapidConvertWindowControllers() const;
    // A double-clicked plug-in of a chain or the store: a new settings window, run modally with the assets to
    // preview; true when the user kept the settings. The launch makes the delegate the lists' settings handler.
    bool QFAudioPluginsOutlineViewPiplelinePluginArray(QFAudioPluginsOutlineView& outline,
                                                       CAudioPlugin& showSettingsForAudioPlugin,
                                                       CMediaAssetArray* mediaAssets) override;
    // The plug-in manager, run modally, when the start-up scan validated a plug-in anew or Alt is held now;
    // otherwise nothing. The launch calls it once, after the splash.
    void showPluginManager();
    // The Window menu's Plug-ins item: the manager, whatever the scan found.
    void showPluginManagerWindow();
    // The Help menu's pages, each in the default browser.
    void goToHelpCenter();
    void goToQuillfenOnline();
    void sendFeedbackToQuillfen();
    // Opens a web page through the desktop; false, logged, when nothing could open it.
    static bool openWebPage(const char* address);
    // A window kept by its user cancels a quit under way; outside one nothing happens.
    void sessionWindowControllerCancelledClose(SessionWindowController& controller) override;

    // The database commands, always enabled: folders and files chosen in an open panel and imported into the
    // database, a database file, an iTunes library.
    virtual void databaseImportFoldersFiles();
    virtual void databaseImportDatabase();
    virtual void databaseImportITunesLibrary();
    // The program's services, each with the files it was given: imported into the database, edited, imported into
    // the latest convert window, rapidly converted with the stored settings or after showing them. While launching
    // the request is stored as the command request (its parameters left as they are).
    void importToDatabase(const std::vector<std::string>& paths);
    void edit(const std::vector<std::string>& paths);
    void importToConvert(const std::vector<std::string>& paths);
    void rapidConvert(const std::vector<std::string>& paths);
    void rapidConvertShowSettings(const std::vector<std::string>& paths);
    // The service of that name; false (logged) for a name that is none.
    bool handleServiceRequest(const std::string& service, const std::vector<std::string>& paths);
    // The stored opened files, else the stored command, carried out and forgotten: false when there was none.
    bool handlePendingActions();
    // The router: logs the action's text; session documents open in their windows (an open one brought to the
    // front), and the other files and the folders go to the action: 1 imported into the database, 2 an editor per
    // file, 3 and 4 imported into the given convert window, for 4 else the latest open one, else a new one; 5 to 8
    // a rapid conversion with the stored settings, the settings of the parameter data (a property list), the preset
    // the parameter data names, or the stored settings shown first. Settings or a preset that cannot be had are
    // one error report and no conversion. False for an unknown action.
    bool performAction(UInt32 action, const std::vector<std::string>& paths, const TOptional<CString>& parameterString,
                       const TOptional<CData>& parameterData,
                       AudioConvertWindowController* audioConvertWindowController = nullptr);
    // The database's import of metadata into a library and its export.
    void databaseImportMetadata();
    void databaseExportDatabase();

    // The application's menus, shared by every session window's bar: the application menu (About, Preferences,
    // the update checks, the file manager's extension, Quit), File (new sessions, open, recent, the key window's
    // close and saves), Edit, Database, Window and Help. Items are named by their action. Made once at launch.
    QMenu* getApplicationMenu() const;
    QMenu* getDatabaseMenu() const;
    QMenu* getHelpMenu() const;
    // The delegate's enabling, by action: import metadata and export while the database has a library, clearing
    // the recent sessions while there are some, a new editor from the clipboard while it holds an editor's audio;
    // every other item on.
    virtual bool validateMenuItem(QAction& item);
    // Just before a shared menu opens: under a tagged item the key session window fills the menu (empty without
    // one); otherwise the key window brings each tagged item up to date (each disabled without one), and untagged
    // items are left alone.
    virtual void menuNeedsUpdate(QMenu& menu);
    // A shared item's enabling and its choice, as a responder chain: the focused text field or list (edit
    // actions), the key session window for its actions, then the delegate's command; no one, off.
    bool validateSharedMenuItem(QAction& item);
    void performMenuItem(QAction& item);
    // The window of the application's key window; null when that is none.
    std::shared_ptr<SessionWindowController> keySessionWindowController() const;
    void showAboutWindow();
    // The launch hides the file manager's extension item; the installation has nothing to install on this system
    // and fails at its first step (logged), with no question.
    void startupInstallFinderContextualMenuPlugin();
    void installFinderContextualMenuPlugin();

    // The update check: the one updater of the run, made after the splash and started on the next pass (a
    // refused service address is logged); the automatic item's check mark, its toggle, and a check the user asks
    // for.
    void setupCheckForUpdateWithApplicationName(const CString& applicationName);
    UpdaterInstance* getUpdater() const;
    void updateCheckForUpdateMenuItems();
    void automaticallyCheckForUpdates();
    void doCheckForUpdate();

    // What a request to end the run got: the run ended at once, the end is under way (or waits for the modal
    // window that is up), or the request was dropped because a quit is already under way.
    enum class ETerminateReply { kNow, kLater, kCancel };
    // Every way out of the run (the Quit item, the last window closed, a signal, the desktop session's end). Ends at
    // once when nothing is unsaved and the database is unchanged; otherwise, on the next pass, asks how to go on
    // when two or more windows are unsaved, then closes the windows one by one, each asking about its own changes,
    // and ends with the database saved. During the start-up it ends at once, the database saved.
    ETerminateReply applicationShouldTerminate();
    // From the start of a quit until it is cancelled.
    bool isTerminating() const;
    // The desktop session ends. With interaction the quit runs to its answer here; without, unsaved windows keep
    // the session, which is logged. The database is saved either way. True when the session may end.
    bool applicationShouldTerminateForSessionEnd(bool allowsInteraction);

    // The recent-items registry's changes rebuild the Open Recent menu; every other event is left unhandled.
    SError handleEvent(const CEvent* event) override;

    // The preferences window, made on first use and kept, centred and run application-modally until OK or
    // Cancel.
    void showPreferencesWindow();
    // Null before the first showing.
    PreferencesWindowController* getPreferencesWindowController() const;
    // Made by the launch; null before.
    ColorWindowController* getColorWindowController() const;
    LogWindowController* getLogWindowController() const;
    // Made near the end of the start-up (a new one replaces the old); null before.
    void makeAboutWindowController();
    AboutWindowController* getAboutWindowController() const;
    // The bar of the shared menus. Never shown itself.
    QMenuBar* getMainMenu() const;
    // Gives the window a menu bar of its own over the shared menus, at the top of its layout; a window adds its own
    // menus to the bar it gets.
    QMenuBar* installMainMenu(QWidget& window) const;
    CommandChannel* getCommandChannel() const;
    CColorRegistry* getColorRegistry() const;

protected:
    // How the run ends once everything is saved: the toolkit's main loop quits.
    virtual void quitMainLoop();
    // The shared menus, laid out once by the launch; a product adds its own items to them.
    virtual void setUpMainMenu();
    // A shared item (in the menu, before the other item, at the end for null) whose choice runs the command when
    // the key window does not take the action. Application-wide shortcuts work in every window; the others only
    // in windows whose bar holds the item, so that a window's own item of the action takes the key alone.
    QAction* addCommandMenuItem(QMenu& menu, QAction* before, const char* action, const QString& title,
                                std::function<void()> command, const char* shortcut = nullptr,
                                bool isApplicationWide = false);

private:
    // The quit question when two or more windows are unsaved: review them, cancel, or end discarding their changes.
    void applicationShouldTerminateTimerProc(UInt32 unsavedSessionCount);
    // The first open window closed (its close moves the quit on or cancels it); with none left the run ends.
    void applicationShouldTerminateProcessNextItem();
    // The pending quit answered: ended (the background analysis stopped, a changed database saved, the main loop
    // quit) or cancelled.
    void replyToApplicationShouldTerminate(bool shouldTerminate);
    // The end itself, once no database read or write is under way.
    void endRun();
    UInt32 unsavedSessionWindowCount() const;
    void hookUpSessionEnd();
    void setUpCollectionImages();
    void addSharedItem(QMenu& menu, const char* action, const char* titleKey,
                       void (*command)(QFAppDelegate& delegate), const char* shortcut, bool isApplicationWide);
    // The colour window (its controller made once over the registry) and then the log window, each setting up its
    // own item of the Window menu.
    void setUpColorAndLogWindows(CColorRegistry* colorRegistry);
    QMenu* getSharedMenu(const char* titleKey) const;
    // At most one of them is set.
    struct SResponder {
        QWidget* mField = nullptr;
        std::shared_ptr<SessionWindowController> mWindow;
        const std::function<void()>* mCommand = nullptr;
    };
    SResponder responderFor(const QAction& item) const;
    void validateSharedMenuItems(QMenu& menu);
    void validateSharedItemsOfWindowMenus(QWidget& window);
    // A new session window: on a read error one alert and nothing kept (false), else shown and kept. Either way a
    // finished rapid conversion no longer ends the run.
    bool keepSessionWindowIfRead(const std::shared_ptr<SessionWindowController>& controller, SError readError);
    // The delegate's, with the shared menus, kept, shown and placed off the open windows.
    void showAndKeepSessionWindow(const std::shared_ptr<SessionWindowController>& controller);
    std::shared_ptr<AudioEditWindowController> showAndKeepAudioEditWindow(
            std::shared_ptr<AudioEditWindowController> controller);
    // A session document's window, found open or opened, brought to the front; false for a file of no session kind.
    // The path is the file's.
    bool openSessionDocument(const CFileX& file, const std::string& path);
    // Actions 5 to 8: a rapid-convert window on the folders and files, started, or one error report.
    void startRapidConvert(UInt32 action, const TPtrArray<CFolderX*>& folders, const TPtrArray<CFileX*>& files,
                           const TOptional<CData>& parameterData);
    // The end of the run asked for on the next pass, when it was started for rapid conversions alone and none
    // is left.
    void endRapidConvertOnlyRunIfDone();
    // A service's request carried out now, or stored while launching.
    void performServicesRequest(UInt32 action, const std::vector<std::string>& paths);
    // An open panel run with the filter of the mode; the chosen paths.
    std::vector<std::string> runFilteredOpenPanel(UInt32 mode, const char* keyPrefix, bool allowsMultipleSelection);
    // The convert window that action 3 or 4 imports into.
    std::shared_ptr<AudioConvertWindowController> audioConvertWindowControllerForAction(UInt32 action,
            AudioConvertWindowController* given);

    QFAppDelegateInternals* mInternals;
};
