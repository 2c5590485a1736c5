// One rapid-convert request: files and folders imported into libraries made for the run (never added to the
// database), then every imported asset converted with one set of processing settings, behind a small progress
// window with the import sheet on it while importing. Optionally the settings are shown for editing first.
//
// Made with create(), which puts the controller in a shared_ptr (the event bridge holds it weakly); the shell
// calls setDelegate, addFolders / addFiles, setMediaAssetProcessSettings, setPresentSettingsToUser and start, in
// that order. Cancel in the settings window, Stop in the sheet or the progress window, and the processor's end
// each end the run: the delegate is told once, on the next pass, and the controller goes with the shell's
// reference. A stopped job ends with the controller. Main thread only.
//
// The settings of a plain request live in the preference "rapidConvertProcessSettings" (the serialised
// settings), read and written by the class functions below.

#pragma once

#include "CArray.h"
#include "CEventHandlerBridge.h"
#include "CMediaAssetImporter.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaAssetProcessor.h"
#include "MediaAssetProcessorUI.h"

#include <cmath>
#include <memory>

class AudioRapidConvertImportProgressSheet;
class AudioRapidConvertProcessProgressWindow;
class AudioRapidConvertSettingsWindow;
class AudioRapidConvertWindowControllerDelegate;
class CFileX;
class CFolderX;
class CMediaAssetLibrary;
class QFWindow;

// While files are added: the library made at one parent folder and the files of that folder.
struct SAudioRapidConvertFilesRecord {
    CMediaAssetLibrary* mMediaAssetLibrary;
    TPtrArray<CFileX*> mFiles;
};

class AudioRapidConvertWindowController : public CEventHandlerBridge::CInterfaceObject,
                                          public std::enable_shared_from_this<AudioRapidConvertWindowController> {
public:
    // Stored settings are used as they are when they name a file type; stored settings without one, and no
    // stored settings at all, get AIFF output (the format's default file settings) whose first audio track keeps
    // the source's codec, depth, rate and channels and is big-endian. A null pointer is a programming error
    // (fatal path).
    static void getMediaAssetProcessSettingsFromPreferences(CMediaAssetProcessSettings* settings);
    // The settings replace the preference; a null pointer is a programming error.
    static void setMediaAssetProcessSettingsToPreferences(const CMediaAssetProcessSettings* settings);

    // The importer listens through the bridge and reads file comments as "importerImportFinderCommentFlag" says.
    static std::shared_ptr<AudioRapidConvertWindowController> create();
    ~AudioRapidConvertWindowController() override;
    AudioRapidConvertWindowController(const AudioRapidConvertWindowController&) = delete;
    AudioRapidConvertWindowController& operator=(const AudioRapidConvertWindowController&) = delete;

    // Not retained.
    void setDelegate(AudioRapidConvertWindowControllerDelegate* delegate) { mDelegate = delegate; }
    // One library per folder, its whole tree imported.
    void addFolders(const TPtrArray<CFolderX*>& folders);
    // One library per parent folder, in the order of each folder's first file, importing only the files given.
    void addFiles(const TPtrArray<CFileX*>& files);
    // A copy; the settings window edits the copy.
    void setMediaAssetProcessSettings(const CMediaAssetProcessSettings* settings);
    void setPresentSettingsToUser(bool presentSettingsToUser) { mPresentSettingsToUser = presentSettingsToUser; }
    void start();

    // The settings window's buttons.
    void settingsGo();
    void settingsCancel();
    // The import sheet's buttons.
    void importPause();
    void importResume();
    void importStop();
    // The progress window's buttons and details triangle (1 open).
    void processPause();
    void processResume();
    void processStop();
    void processToggleDetails(int state);

    SError handleEvent(const CEvent* event) override;

    // The window the controller shows now (the settings window, then the progress window); built on first use.
    QFWindow& getWindow();
    AudioRapidConvertSettingsWindow& getSettingsWindow();
    AudioRapidConvertProcessProgressWindow& getProcessProgressWindow();
    // The sheet in use, once the import started; null before.
    AudioRapidConvertImportProgressSheet* getActiveImportProgressSheet() const { return mActiveImportProgressSheet; }
    const TPtrArray<CMediaAssetLibrary*>& getLibraries() const { return mLibraryArray; }
    CMediaAssetProcessSettings& getMediaAssetProcessSettings() { return mMediaAssetProcessorSettings; }
    CMediaAssetImporter& getMediaAssetImporter() { return mMediaAssetImporter; }
    CMediaAssetProcessor& getMediaAssetProcessor() { return mMediaAssetProcessor; }

private:
    AudioRapidConvertWindowController();

    void windowDidLoad();
    void startImport();
    void startProcessing();
    // Posts the delegate's message to the next pass, once per run.
    void finish();

    std::unique_ptr<CEventHandlerBridge> mEventHandlerBridge;
    CMediaAssetImporter mMediaAssetImporter;
    CMediaAssetProcessor mMediaAssetProcessor;
    CMediaAssetProcessSettings mMediaAssetProcessorSettings;
    // Owned: the run's libraries and, through them, its assets.
    TPtrArray<CMediaAssetLibrary*> mLibraryArray{true};
    SMediaAssetProcessorUIInfo mProcessorUIInfo{nullptr, nullptr, -INFINITY, nullptr};
    // The nib's windows; the sheets after the progress window, so that they go first.
    std::unique_ptr<AudioRapidConvertSettingsWindow> mAudioRapidConvertSettingsWindow;
    std::unique_ptr<AudioRapidConvertProcessProgressWindow> mAudioRapidConvertProcessProgressWindow;
    std::unique_ptr<AudioRapidConvertImportProgressSheet> mAudioRapidConvertImportProgressAudioVideoSheet;
    std::unique_ptr<AudioRapidConvertImportProgressSheet> mAudioRapidConvertImportProgressAudioSheet;
    AudioRapidConvertImportProgressSheet* mActiveImportProgressSheet = nullptr;
    QFWindow* mWindow = nullptr;
    bool mPresentSettingsToUser = false;
    bool mIsFinishing = false;
    AudioRapidConvertWindowControllerDelegate* mDelegate = nullptr;
};
