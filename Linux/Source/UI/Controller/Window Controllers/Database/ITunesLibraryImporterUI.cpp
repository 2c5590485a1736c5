/*
 * Drives one library import from finding the file to freeing itself. start() gets a file, either
 * proposed or picked in the open panel, and startImporter() makes the job, whose events come back
 * through the bridge to handleEvent(), which opens, updates and closes the phase windows and
 * passes library notices on. The static shared pointer keeps the import alive while it runs. Every
 * ending empties that pointer and sets mIsReleased, then hands the last reference to a posted
 * main-loop call or, while the file is being read, to the object itself.
 */
#include "ITunesLibraryImporterUI.h"

#include "AlertService.h"
#include "CDatabase.h"
#include "CEvent.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CITunesLibraryImporter.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetImporter.h"
#include "CRunLoop.h"
#include "ChooseITunesDatabaseWindow.h"
#include "FilePanels.h"
#include "ITunesLibraryImporterStatusWindow.h"
#include "JobProgressBar.h"
#include "StringsTable.h"

namespace {

constexpr const char* kTable = "ITunesLibraryImporterUI";

// The owner of the running import, and by being non-null also the mark that one runs. release()
// and endImport() move it out, which leaves it null.
std::shared_ptr<ITunesLibraryImporterUI> sSharedInstance;

CString sText(const char* key)
{
    return StringsTable::getLocalizedString(CString(kTable), CString(key));
}

std::string sBytes(const char* key)
{
    return sText(key).getCString().getBytes();
}

// The first existing of the two names in the Music folder's "iTunes" folder, or null.
std::unique_ptr<CFileX> sFindLibraryFile()
{
    // A missing Music folder, a missing "iTunes" folder or neither file present all give null,
    // which start() takes as the sign to ask the user.
    const CFolderX* music = CFolderX::getUserMusicFolder();
    if ((music == nullptr) || !music->doesExist())
        return nullptr;
    CFolderX folder(*music, CString("iTunes"));
    if (!folder.doesExist())
        return nullptr;
    auto file = std::make_unique<CFileX>(folder, CString("iTunes Library.xml"), 0);
    if (!file->doesExist())
        file = std::make_unique<CFileX>(folder, CString("iTunes Music Library.xml"), 0);

    // The second candidate is made without a check, so the pointer may name a file that is not
    // there; this test turns that case into null.
    return file->doesExist() ? std::move(file) : nullptr;
}

void sBeginSession(QFWindow& window)
{
    // Set before show(), because Qt does not apply a change of modality to a window already
    // visible. Unlike exec(), show() returns at once, so the caller can finish handling its event.
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
    window.raise();
}

void sEndSession(QFWindow& window)
{
    window.hide();
}

// The alert of the keys' prefix, informational, with its one button.
void sShowAlert(const char* prefix)
{
    // The prefix picks three strings: "noTracksFound" reads "noTracksFoundMessageText",
    // "noTracksFoundInfoText" and "noTracksFoundButtonTitles".
    std::string key(prefix);
    SAlertRequest request;
    request.mStyle = SAlertRequest::kStyleInformational;
    request.mMessageText = sText((key + "MessageText").c_str());
    request.mInformativeText = sText((key + "InfoText").c_str());
    request.mButtonTitles.push_back(sText((key + "ButtonTitles").c_str()));
    AlertService::getCurrent().runAppModal(request);
}

// What the end of the job leaves to do on the pass after it: an alert to show, then the import to free.
struct SPendingRelease {
    // Often the last reference to the import, so deleting this struct is what destroys it.
    std::shared_ptr<ITunesLibraryImporterUI> mInstance;
    const char* mAlertPrefix;
};

// Puts off the destruction of the import to a later main-loop pass, since callers are still inside
// one of its methods. The callback is a plain function with one untyped argument, so the reference
// travels in a heap struct that the callback takes over.
void sPostRelease(std::shared_ptr<ITunesLibraryImporterUI> instance, const char* alertPrefix = nullptr)
{
    Host::CRunLoop::getMain().post([](void* userData) {
        // Owned from the first statement, so the struct and its reference go when the callback
        // returns, after any alert has been closed.
        std::unique_ptr<SPendingRelease> pending(static_cast<SPendingRelease*>(userData));
        if (pending->mAlertPrefix != nullptr)
            sShowAlert(pending->mAlertPrefix);
    }, new SPendingRelease{std::move(instance), alertPrefix});
}

} // namespace

void ITunesLibraryImporterUI::beginImport()
{
    if (sSharedInstance != nullptr)
        return;
    sSharedInstance.reset(new ITunesLibraryImporterUI());
    // The bridge needs a shared pointer to the import, which does not exist yet inside the
    // constructor. It must be in place before start(), because the job is later given this bridge.
    sSharedInstance->mEventHandlerBridge = std::make_unique<CEventHandlerBridge>(sSharedInstance);
    sSharedInstance->start();
}

ITunesLibraryImporterUI* ITunesLibraryImporterUI::getSharedInstance()
{
    return sSharedInstance.get();
}

ITunesLibraryImporterUI::ITunesLibraryImporterUI() :
        mChooseITunesDatabaseWindow(new ChooseITunesDatabaseWindow()),
        mITunesLibraryImporterStatusWindow(new ITunesLibraryImporterStatusWindow("readingLibraryFileMessage")),
        mReadingITunesLibraryTracksWindow(new ReadingITunesLibraryTracksWindow()),
        mReadingITunesLibraryPlaylistsWindow(new ReadingITunesLibraryPlaylistsWindow()),
        mImportingAssetsIntoDatabaseWindow(new ImportingAssetsIntoDatabaseWindow())
{
    // The actions capture a bare this, which holds because the import owns these windows and they
    // go with it.
    mChooseITunesDatabaseWindow->setUseFoundAction([this] { chooseDatabaseUseFound(); });
    mChooseITunesDatabaseWindow->setSelectOtherAction([this] { chooseDatabaseSelectOther(); });
    mChooseITunesDatabaseWindow->setCancelAction([this] { chooseDatabaseCancel(); });
    // The casts give the list a single element type; the windows are of four different classes.
    for (ITunesLibraryImporterStatusWindow* window :
         {mITunesLibraryImporterStatusWindow.get(), static_cast<ITunesLibraryImporterStatusWindow*>(
                  mReadingITunesLibraryTracksWindow.get()),
          static_cast<ITunesLibraryImporterStatusWindow*>(mReadingITunesLibraryPlaylistsWindow.get()),
          static_cast<ITunesLibraryImporterStatusWindow*>(mImportingAssetsIntoDatabaseWindow.get())}) {
        window->setPauseAction([this] { importerPause(); });
        window->setResumeAction([this] { importerResume(); });
        window->setStopAction([this] { importerStop(); });
    }
}

// The job goes first, as it was given a raw pointer to the bridge; the bridge goes last.
ITunesLibraryImporterUI::~ITunesLibraryImporterUI()
{
    // The job's last events (its nested import's ends) reach nobody: the bridge no longer finds this object.
    mITunesLibraryImporter.reset();
    mITunesDatabaseFile.reset();
    mEventHandlerBridge.reset();
}

void ITunesLibraryImporterUI::start()
{
    mITunesDatabaseFile = sFindLibraryFile();
    if (mITunesDatabaseFile == nullptr) {
        getDatabaseFileFromUser();
        return;
    }
    // The found file is already stored as the one to import, so accepting the proposal needs no
    // more than startImporter().
    mChooseITunesDatabaseWindow->setProposedFile(*mITunesDatabaseFile);
    sBeginSession(*mChooseITunesDatabaseWindow);
}

void ITunesLibraryImporterUI::getDatabaseFileFromUser()
{
    SFilePanelRequest request;
    request.mTitle = sBytes("selectFileTitle");
    request.mMessage = sBytes("selectFileMessage");
    request.mPrompt = sBytes("selectFilePrompt");
    // Weak, so that an open panel does not keep a finished import alive.
    std::weak_ptr<ITunesLibraryImporterUI> weakThis = sSharedInstance;
    FilePanels::getCurrent().beginOpenPanel(request, mChooseITunesDatabaseWindow.get(),
            [weakThis](bool isOK, const std::vector<std::string>& paths) {
        std::shared_ptr<ITunesLibraryImporterUI> instance = weakThis.lock();
        // Locking can succeed on an import that has ended but still waits for its posted release,
        // so the flag is checked as well.
        if ((instance == nullptr) || instance->mIsReleased)
            return;
        if (!isOK || paths.empty()) {
            instance->release();
            return;
        }
        // Replaces a proposed file the user turned down. Only the first path counts, even if the
        // panel gives more.
        instance->mITunesDatabaseFile = std::make_unique<CFileX>(
                CURLCFImplementation(CString(paths.front().c_str()), false, 0), 0);
        instance->startImporter();
    });
}

void ITunesLibraryImporterUI::chooseDatabaseUseFound()
{
    sEndSession(*mChooseITunesDatabaseWindow);
    startImporter();
}

void ITunesLibraryImporterUI::chooseDatabaseSelectOther()
{
    sEndSession(*mChooseITunesDatabaseWindow);
    getDatabaseFileFromUser();
}

void ITunesLibraryImporterUI::chooseDatabaseCancel()
{
    sEndSession(*mChooseITunesDatabaseWindow);
    release();
}

// Needs mITunesDatabaseFile to be set: both ways here, the accepted proposal and the open panel,
// store it first.
void ITunesLibraryImporterUI::startImporter()
{
    mITunesLibraryImporter = std::make_unique<CITunesLibraryImporter>(*mITunesDatabaseFile,
                                                                      mEventHandlerBridge.get());
    mITunesLibraryImporter->start();
}

void ITunesLibraryImporterUI::importerPause()
{
    // The file-reading window is never the current status window, so the flag decides which one is
    // meant. Between two phases neither applies, the pointer is null and the click does nothing.
    ITunesLibraryImporterStatusWindow* window =
            mIsReadingFile ? mITunesLibraryImporterStatusWindow.get() : mCurrentStatusWindow;
    if ((mITunesLibraryImporter == nullptr) || (window == nullptr))
        return;
    mITunesLibraryImporter->pause();
    window->didPause();
}

void ITunesLibraryImporterUI::importerResume()
{
    ITunesLibraryImporterStatusWindow* window =
            mIsReadingFile ? mITunesLibraryImporterStatusWindow.get() : mCurrentStatusWindow;
    if ((mITunesLibraryImporter == nullptr) || (window == nullptr))
        return;
    // The job is told first, then the window that was clicked changes its buttons to match.
    mITunesLibraryImporter->resume();
    window->didResume();
}

// May come in any phase: hiding a window that is not shown does nothing, and
// closeCurrentStatusWindow() accepts that none is open.
void ITunesLibraryImporterUI::importerStop()
{
    sEndSession(*mITunesLibraryImporterStatusWindow);
    closeCurrentStatusWindow();
    release();
}

SError ITunesLibraryImporterUI::handleEvent(const CEvent* event)
{
    using I = CITunesLibraryImporter;
    using M = CMediaAssetImporter;
    // After release the remaining events are swallowed as handled, so no window reopens and no
    // notice goes out for a stopped import.
    if (mIsReleased) {
        // The reader has ended: the job may go now without waiting for it.
        if ((event->getKind() == I::kFileReadKind) && (mSelf != nullptr)) {
            // Holds the job still for the time between this event and the posted release that
            // destroys it.
            mITunesLibraryImporter->pause();
            // Moving mSelf out ends the object's hold on itself and leaves it null, so a second
            // such event could not post another release.
            sPostRelease(std::move(mSelf));
        }
        return kNoError;
    }
    switch (event->getKind()) {
        case I::kFileOpenedKind:
            // Besides choosing the window for Pause and Resume, this flag makes release() wait for
            // the reader.
            mIsReadingFile = true;
            mITunesLibraryImporterStatusWindow->progressIndicator()->setIndeterminate(true);
            sBeginSession(*mITunesLibraryImporterStatusWindow);
            break;
        case I::kFileReadKind:
            mIsReadingFile = false;
            sEndSession(*mITunesLibraryImporterStatusWindow);
            break;
        case I::kTrackKind:
            showPhaseWindow(*mReadingITunesLibraryTracksWindow, *event);
            break;
        case I::kPlaylistKind:
            showPhaseWindow(*mReadingITunesLibraryPlaylistsWindow, *event);
            break;
        case M::kFileKind:
            showPhaseWindow(*mImportingAssetsIntoDatabaseWindow, *event);
            break;
        // Closing here clears the current window, which lets the next phase's first event show its
        // own.
        case I::kTracksDoneKind:
        case I::kPlaylistsDoneKind:
            closeCurrentStatusWindow();
            break;
        // The three library notices of the asset importer are sent on under the database's kinds:
        // ended as added, existing ended as updated, empty as removed.
        case M::kLibraryEndedKind:
            sendLibraryEvent(*event, CDatabase::kLibraryAddedKind);
            break;
        case M::kExistingLibraryEndedKind:
            sendLibraryEvent(*event, CDatabase::kLibraryUpdatedKind);
            break;
        case M::kLibraryEmptyKind:
            sendLibraryEvent(*event, CDatabase::kLibraryRemovedKind);
            break;
        // Ends the nested asset import, not the job: kEndedKind is what finishes the whole. An
        // event without the array updates the smart sets with an empty one.
        case M::kFinishedKind: {
            closeCurrentStatusWindow();
            const auto* assets = event->hasParameter(M::kImportedAssetsParameter) ?
                    static_cast<const CMediaAssetArray*>(event->getObjectParameter(M::kImportedAssetsParameter)) :
                    nullptr;
            CDatabase::updateSmartSetsForMediaAssets((assets != nullptr) ? *assets : CMediaAssetArray());
            break;
        }
        case I::kEndedKind: {
            // The error travels as a 64-bit value and is narrowed to SError for endImport().
            UInt64 result = 0;
            event->getParameter(I::kErrorParameter, 'ucom', sizeof(UInt64), &result);
            endImport((SError) result);
            break;
        }
        default:
            return CEvent::kNotHandledError;
    }

    return kNoError;
}

// Called for every progress event, but shows a window only for the first of a phase; the text is
// set before that, so the window never appears blank. While another window is current the new one
// is filled but stays hidden, so a phase must be closed before the next begins.
void ITunesLibraryImporterUI::showPhaseWindow(ITunesLibraryImporterStatusWindow& window, const CEvent& event)
{
    window.updateUIFromEvent(event);
    if (mCurrentStatusWindow != nullptr)
        return;
    mCurrentStatusWindow = &window;
    sBeginSession(window);
}

void ITunesLibraryImporterUI::closeCurrentStatusWindow()
{
    if (mCurrentStatusWindow == nullptr)
        return;
    sEndSession(*mCurrentStatusWindow);
    mCurrentStatusWindow = nullptr;
}

// Builds a new event round the same library object and sends it to the registered handlers with
// this import as the sender.
void ITunesLibraryImporterUI::sendLibraryEvent(const CEvent& event, OSType kind)
{
    CEvent passed(kind);
    passed.setObjectParameter(CDatabase::kLibraryParameter,
                              event.getObjectParameter(CMediaAssetImporter::kLibraryParameter));
    passed.sendToRegisteredHandlers(this);
}

void ITunesLibraryImporterUI::endImport(SError error)
{
    sEndSession(*mITunesLibraryImporterStatusWindow);
    closeCurrentStatusWindow();
    // Set before the saving below, so that an event arriving from here on changes nothing.
    mIsReleased = true;
    // The class is free for a new import from here, while the local pointer keeps this object
    // alive to the end of the method.
    std::shared_ptr<ITunesLibraryImporterUI> instance = std::move(sSharedInstance);
    if (error == kNoError) {
        // Saved first, then analysed: the new assets are stored before the background work on them
        // starts.
        CDatabase::saveIfModified();
        CDatabase::startBackgroundAnalysis();
        sPostRelease(std::move(instance));
        return;
    }
    // Any failure but an empty library is a file that gave nothing: nothing was taken in that would need saving.
    sPostRelease(std::move(instance), (error == kITunesLibraryImporterNoTracksError) ? "noTracksFound" :
                                                                                     "invalidITunesDatabase");
}

// Common end of Stop and of both Cancel paths; unlike endImport() it neither saves nor shows an
// alert.
void ITunesLibraryImporterUI::release()
{
    mIsReleased = true;
    std::shared_ptr<ITunesLibraryImporterUI> instance = std::move(sSharedInstance);
    // While the reader runs, the object keeps itself alive through mSelf, a deliberate cycle that
    // handleEvent() breaks on kFileReadKind. At other times, such as Cancel in the choose window,
    // the next main-loop pass can free it.
    if (mIsReadingFile)
        mSelf = std::move(instance);
    else
        sPostRelease(std::move(instance));
}
