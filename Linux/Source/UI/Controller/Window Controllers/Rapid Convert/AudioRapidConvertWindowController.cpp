/*
 * Carries a rapid-convert request from its files and folders to the converted result. Files and
 * folders become libraries with import records; start then shows the settings window or goes
 * straight to the import, and from there events drive the run: the importer's finish starts the
 * processor over the assets of all libraries, and the processor's finish ends the run. The
 * windows' buttons come back as method calls through weak references. Every way out leads to
 * finish, which tells the delegate on a later pass of the run loop. The settings copy, the
 * libraries and the window record are members because importer and processor work on them across
 * events.
 */
#include "AudioRapidConvertWindowController.h"

#include "Assertions.h"
#include "Audio Convert/AudioConvertImportProgressSheets.h"
#include "AudioRapidConvertProcessProgressWindow.h"
#include "AudioRapidConvertSettingsWindow.h"
#include "AudioRapidConvertWindowControllerDelegate.h"
#include "CAIFFMediaFileSettings.h"
#include "CAudioTrackMediaInfo.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CEvent.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "CPreferences.h"
#include "CQFMetadataRegistry.h"
#include "CRunLoop.h"
#include "JobProgressEvents.h"
#include "XPreferences.h"

#include <QScreen>

namespace {

const SPref kRapidConvertProcessSettingsPref("rapidConvertProcessSettings");
const CString kLocationPathKey("locationPath");

// The libraries of a run: no parent, the bookmark resolved first.
constexpr UInt32 kLibraryMode = CMediaAssetLibrary::kModeResolveBookmark;

// Puts the custom event class in the upper 32 bits and the kind in the lower 32, the form
// getClassAndKind is compared with in handleEvent. The cast comes before the shift, which would
// otherwise push the class out of a 32-bit value. Being constexpr, the result can be a case label.
constexpr UInt64 sCustom(OSType kind)
{
    return ((UInt64) CEvent::kClassCustom << 32) | kind;
}

// AIFF with the format's default file settings, one audio track that keeps what the source has, big-endian.
void sSetAIFFOutput(CMediaAssetProcessSettings& settings)
{
    CFileMediaInfo& format = settings.mFileMediaInfo;
    format.setFileTypeID('AIFF');
    format.setFileSettings(CAIFFMediaFileSettings(CData()).getData());
    // A format that already has audio tracks keeps them and has just its first one changed; one
    // without any gets a new track.
    CAudioTrackMediaInfo* track = (format.getAudioTrackMediaInfoCount() > 0) ? format.getAudioTrackMediaInfoAtIndex(0)
                                                                              : format.addAudioTrackMediaInfo();
    track->setCodecTypeID('NONE');
    track->setBitDepth(0);
    track->setSampleRate(0.0f);
    track->setChannels(0);
    track->setBigEndian(true);
}

// A library of the run, made at its folder: made from nothing, it would report that it has no location, and every
// asset found in it would count as missing, so that the run would convert nothing and still end as if it had.
CMediaAssetLibrary* sMakeLibrary(const CFolderX& folder)
{
    CDictionaryX location;
    location.setString(kLocationPathKey, folder.getPath());
    // The caller takes over this raw pointer: addFolders and addFiles both hand it to
    // mLibraryArray, which owns its elements.
    auto* library = new CMediaAssetLibrary(nullptr, location, kLibraryMode);
    library->setLocation(folder);
    return library;
}

// Works with the frame, title bar included, because move places the frame's corner and not the
// content's. A frame 600 wide on an available area from 0 to 1920 ends up at x = 660. A window
// without a screen stays where it is.
void sCentre(QWidget& window)
{
    if (QScreen* screen = window.screen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
}

} // namespace

void AudioRapidConvertWindowController::getMediaAssetProcessSettingsFromPreferences(
        CMediaAssetProcessSettings* settings)
{
    AssertNotNil(settings);
    CDictionaryX stored = sGetDictionaryXPref(kRapidConvertProcessSettingsPref, CString::mEmpty);
    if (stored.getCount() > 0) {
        *settings = CMediaAssetProcessSettings(stored);
        // Stored settings without a file type have already replaced the caller's by now, so the
        // AIFF output below is laid over them and the rest of what was stored survives. With
        // nothing stored, it is laid over the settings the caller passed in.
        if (settings->mFileMediaInfo.getFileTypeID() != 0)
            return;
    }
    sSetAIFFOutput(*settings);
}

void AudioRapidConvertWindowController::setMediaAssetProcessSettingsToPreferences(
        const CMediaAssetProcessSettings* settings)
{
    AssertNotNil(settings);
    CDocumentContext context;
    // The dictionary written here is what getMediaAssetProcessSettingsFromPreferences later
    // rebuilds the settings from, under the same preference.
    sSetDictionaryXPref(kRapidConvertProcessSettingsPref, settings->getAsDictionary(context));
}

std::shared_ptr<AudioRapidConvertWindowController> AudioRapidConvertWindowController::create()
{
    // The shared_ptr must exist before the bridge is made: weak_from_this gives an empty pointer
    // until then, so the constructor could not do this work. make_shared is no choice, as the
    // constructor is private.
    std::shared_ptr<AudioRapidConvertWindowController> controller(new AudioRapidConvertWindowController());
    controller->mEventHandlerBridge = std::make_unique<CEventHandlerBridge>(controller->weak_from_this());
    // Rapid convert reads file comments or nothing: file names are never decoded here.
    controller->mMediaAssetImporter.setup(
            controller->mEventHandlerBridge.get(),
            (CPreferences::getUInt32(kImporterImportFinderCommentFlagPref, CString::mEmpty) == 1)
                    ? CMediaAssetImporter::kOptionReadFinderComment
                    : 0);
    return controller;
}

AudioRapidConvertWindowController::AudioRapidConvertWindowController() = default;

// Left to member destruction alone, the libraries would go before the processor and the importer,
// since mLibraryArray is declared after both. The body therefore ends the two jobs first and then
// empties the array itself.
AudioRapidConvertWindowController::~AudioRapidConvertWindowController()
{
    // A stopped job ends here, before the assets it works on go with their libraries.
    mMediaAssetProcessor.stop();
    mMediaAssetImporter.stop();
    mLibraryArray.removeAll();
}

void AudioRapidConvertWindowController::addFolders(const TPtrArray<CFolderX*>& folders)
{
    for (CFolderX* folder : folders) {
        CMediaAssetLibrary* library = sMakeLibrary(*folder);
        mLibraryArray.add(library);
        // The folder mode goes with a null file list, as the importer finds the files itself;
        // addFiles passes no mode and an explicit list instead.
        mMediaAssetImporter.addImportRecord(library, CMediaAssetImporter::kModeListFolder, nullptr);
    }
}

// Works in two passes: the first sorts the files by parent folder, the second registers one
// library per group. For a/1, b/2 and a/3 it makes two records, a with files 1 and 3, then b with
// file 2. An empty list adds nothing.
void AudioRapidConvertWindowController::addFiles(const TPtrArray<CFileX*>& files)
{
    std::vector<std::unique_ptr<SAudioRapidConvertFilesRecord>> records;
    for (CFileX* file : files) {
        CFolderX folder = file->getParentFolder();
        SAudioRapidConvertFilesRecord* record = nullptr;
        for (const std::unique_ptr<SAudioRapidConvertFilesRecord>& existing : records)
            if (existing->mMediaAssetLibrary->getFolder() == folder) {
                record = existing.get();
                break;
            }
        if (record == nullptr) {
            records.push_back(std::make_unique<SAudioRapidConvertFilesRecord>(
                    SAudioRapidConvertFilesRecord{sMakeLibrary(folder), TPtrArray<CFileX*>()}));
            record = records.back().get();
        }
        record->mFiles.add(file);
    }
    // Import records are added only after the grouping is complete, so that each library reaches
    // the importer with its full list of files.
    for (const std::unique_ptr<SAudioRapidConvertFilesRecord>& record : records) {
        mLibraryArray.add(record->mMediaAssetLibrary);
        mMediaAssetImporter.addImportRecord(record->mMediaAssetLibrary, 0, &record->mFiles);
    }
}

void AudioRapidConvertWindowController::setMediaAssetProcessSettings(const CMediaAssetProcessSettings* settings)
{
    AssertNotNil(settings);
    mMediaAssetProcessorSettings = *settings;
}

QFWindow& AudioRapidConvertWindowController::getWindow()
{
    // The progress window stands as the sign that the windows were built. windowDidLoad makes them
    // together and sets mWindow, so the reference returned is valid even before start.
    if (mAudioRapidConvertProcessProgressWindow == nullptr)
        windowDidLoad();
    return *mWindow;
}

AudioRapidConvertSettingsWindow& AudioRapidConvertWindowController::getSettingsWindow()
{
    getWindow();
    return *mAudioRapidConvertSettingsWindow;
}

AudioRapidConvertProcessProgressWindow& AudioRapidConvertWindowController::getProcessProgressWindow()
{
    getWindow();
    return *mAudioRapidConvertProcessProgressWindow;
}

void AudioRapidConvertWindowController::windowDidLoad()
{
    // Every action holds the controller weakly: a window may outlive the shell's reference by an event.
    std::weak_ptr<AudioRapidConvertWindowController> weakThis = weak_from_this();
    // Turns a method of the controller into a callback without arguments. The locked shared_ptr
    // keeps the controller alive until the method returns; if the controller is already gone, the
    // callback does nothing.
    auto action = [weakThis](void (AudioRapidConvertWindowController::*method)()) {
        return [weakThis, method] {
            if (std::shared_ptr<AudioRapidConvertWindowController> controller = weakThis.lock())
                ((*controller).*method)();
        };
    };

    mAudioRapidConvertSettingsWindow = std::make_unique<AudioRapidConvertSettingsWindow>();
    mAudioRapidConvertSettingsWindow->setProcessAction(action(&AudioRapidConvertWindowController::settingsGo));
    mAudioRapidConvertSettingsWindow->setCancelAction(action(&AudioRapidConvertWindowController::settingsCancel));

    mAudioRapidConvertProcessProgressWindow = std::make_unique<AudioRapidConvertProcessProgressWindow>();
    AudioRapidConvertProcessProgressWindow& progress = *mAudioRapidConvertProcessProgressWindow;
    progress.setPauseAction(action(&AudioRapidConvertWindowController::processPause));
    progress.setResumeAction(action(&AudioRapidConvertWindowController::processResume));
    progress.setStopAction(action(&AudioRapidConvertWindowController::processStop));
    progress.setToggleDetailsAction([weakThis](int state) {
        if (std::shared_ptr<AudioRapidConvertWindowController> controller = weakThis.lock())
            controller->processToggleDetails(state);
    });

    // Both sheets are wired alike, since their buttons act on the same importer and on whichever
    // sheet is active.
    for (auto* sheet : {&mAudioRapidConvertImportProgressAudioVideoSheet, &mAudioRapidConvertImportProgressAudioSheet}) {
        *sheet = std::make_unique<AudioRapidConvertImportProgressSheet>();
        (*sheet)->setPauseAction(action(&AudioRapidConvertWindowController::importPause));
        (*sheet)->setResumeAction(action(&AudioRapidConvertWindowController::importResume));
        (*sheet)->setStopAction(action(&AudioRapidConvertWindowController::importStop));
    }

    // startProcessing gives the processor the address of this record, so the window has to be
    // entered before then.
    mProcessorUIInfo.mWindow = static_cast<QWidget*>(mAudioRapidConvertProcessProgressWindow.get());
    mWindow = mAudioRapidConvertSettingsWindow.get();
}

void AudioRapidConvertWindowController::start()
{
    getWindow();
    if (!mPresentSettingsToUser) {
        startImport();
        return;
    }
    // The pane edits the member itself, so startImport finds the user's changes in place and
    // nothing has to be copied back.
    mAudioRapidConvertSettingsWindow->setupWithMediaAssetProcessSettings(&mMediaAssetProcessorSettings);
    // Sized before centring, because the position is worked out from the window's size.
    mAudioRapidConvertSettingsWindow->adjustSize();
    sCentre(*mAudioRapidConvertSettingsWindow);
    mWindow = mAudioRapidConvertSettingsWindow.get();
    mWindow->show();
}

void AudioRapidConvertWindowController::settingsGo()
{
    mAudioRapidConvertSettingsWindow->hide();
    startImport();
}

void AudioRapidConvertWindowController::settingsCancel()
{
    // No import has started at this point, so there is no job to pause; the delegate is still told
    // that the request is over.
    mAudioRapidConvertSettingsWindow->hide();
    finish();
}

// Shared by the direct path and the settings window's Process button. The progress window is
// filled from the settings as they stand now, after any editing, and is shown before the sheet
// because the sheet is attached to it.
void AudioRapidConvertWindowController::startImport()
{
    AudioRapidConvertProcessProgressWindow& progress = *mAudioRapidConvertProcessProgressWindow;
    progress.setupWithMediaAssetProcessSettings(&mMediaAssetProcessorSettings);
    sCentre(progress);
    mWindow = &progress;
    progress.show();
    mActiveImportProgressSheet = mAudioRapidConvertImportProgressAudioVideoSheet.get();
    mActiveImportProgressSheet->setupUI();
    mActiveImportProgressSheet->beginSheet(&progress);
    // Last: an import of nothing ends inside the start, and so may the run, which then hides what was shown.
    mMediaAssetImporter.start();
}

// Runs when the importer reports its end, because only then do the libraries hold the assets to
// convert. The assets are gathered library by library in the order the libraries were added.
// Settings and window record are passed by address and are members, so they last as long as the
// processor does.
void AudioRapidConvertWindowController::startProcessing()
{
    CMediaAssetArray assets;
    for (CMediaAssetLibrary* library : mLibraryArray)
        assets.addFrom(library->getAllMediaAssets());
    mMediaAssetProcessor.setup(&mProcessorUIInfo, mEventHandlerBridge.get(), &mMediaAssetProcessorSettings, assets,
                               CQFMetadataRegistry::sGetShared());
    mMediaAssetProcessor.start();
}

SError AudioRapidConvertWindowController::handleEvent(const CEvent* event)
{
    using I = CMediaAssetImporter;
    using P = CMediaAssetProcessor;
    switch (event->getClassAndKind()) {
        case sCustom(I::kFileKind): {
            // Without a sheet there is nothing to update, so the event counts as handled.
            if (mActiveImportProgressSheet == nullptr)
                return 0;
            // An event may come without an asset; the sheet is then updated from the event's own
            // values.
            auto* asset = static_cast<CMediaAsset*>(event->getObjectParameter(I::kAssetParameter));
            if (asset != nullptr)
                mActiveImportProgressSheet->updateUIFromMediaAsset(*asset, *event);
            else
                mActiveImportProgressSheet->updateUIFromEvent(*event);
            return 0;
        }
        case sCustom(I::kFinishedKind):
            if (mActiveImportProgressSheet != nullptr)
                mActiveImportProgressSheet->endSheet();
            // The sheet is closed first, which leaves the progress window free for the processor's
            // messages and bars.
            startProcessing();
            return 0;
        case sCustom(P::kKindStarted):
            getProcessProgressWindow().updateProcessingMessage(
                    JobProgressEvents::getText(*event, P::kParameterStartText));
            return 0;
        case sCustom(P::kKindProgress):
            getProcessProgressWindow().updateUIFromEvent(*event);
            return 0;
        case sCustom(P::kKindFinished):
            getProcessProgressWindow().hide();
            finish();
            return 0;
        default:
            // Tells the sender that this event was not dealt with here, unlike the cases above,
            // which return 0.
            return CEvent::kNotHandledError;
    }
}

void AudioRapidConvertWindowController::importPause()
{
    mMediaAssetImporter.pause();
    mActiveImportProgressSheet->importerDidPause();
}

void AudioRapidConvertWindowController::importResume()
{
    mMediaAssetImporter.resume();
    mActiveImportProgressSheet->importerDidResume();
}

void AudioRapidConvertWindowController::importStop()
{
    // Pausing is enough to hold the job still; the destructor stops it for good once the delegate
    // has released the controller.
    mMediaAssetImporter.pause();
    mActiveImportProgressSheet->endSheet();
    finish();
}

void AudioRapidConvertWindowController::processPause()
{
    mMediaAssetProcessor.pause();
    getProcessProgressWindow().processorDidPause();
}

void AudioRapidConvertWindowController::processResume()
{
    mMediaAssetProcessor.runNow();
    getProcessProgressWindow().processorDidResume();
}

void AudioRapidConvertWindowController::processStop()
{
    // Paused here and stopped in the destructor, as with the import.
    mMediaAssetProcessor.pause();
    getProcessProgressWindow().hide();
    finish();
}

void AudioRapidConvertWindowController::processToggleDetails(int state)
{
    // Any state other than 1 closes the details.
    getProcessProgressWindow().showDetails(state == 1);
}

// May be reached more than once in a run, for instance when Stop is followed by the processor's
// finished event before the posted message runs. The flag is set on the first call and not
// cleared, so later calls return at once and the delegate hears of the end a single time.
void AudioRapidConvertWindowController::finish()
{
    if (mIsFinishing)
        return;
    mIsFinishing = true;
    // The shell drops the controller when told, and the controller owns the job whose event got here: the
    // message waits for the next pass.
    auto* weakThis = new std::weak_ptr<AudioRapidConvertWindowController>(weak_from_this());
    // The callback is a plain function with one untyped argument, so the weak pointer travels on
    // the heap; the unique_ptr inside takes it back and frees it, whether or not the controller
    // still exists.
    Host::CRunLoop::getMain().post([](void* userData) {
        std::unique_ptr<std::weak_ptr<AudioRapidConvertWindowController>> weak(
                static_cast<std::weak_ptr<AudioRapidConvertWindowController>*>(userData));
        // The lock holds the controller through the delegate's call, so the shell may drop its own
        // reference there; the controller is then destroyed as this callback returns.
        std::shared_ptr<AudioRapidConvertWindowController> controller = weak->lock();
        if ((controller != nullptr) && (controller->mDelegate != nullptr))
            controller->mDelegate->audioRapidConvertWindowControllerFinished(*controller);
    }, weakThis);
}
