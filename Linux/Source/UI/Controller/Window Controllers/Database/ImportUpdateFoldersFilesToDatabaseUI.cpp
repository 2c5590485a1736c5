/*
 * Queues import requests, runs them through a CMediaAssetImporter and turns its events into window
 * updates, library notices and closing work. Requests gather in the shared state through
 * addMediaAssetLibrary(); start() then builds an instance, whose beginImport() hands the whole
 * queue to the importer. The importer answers through the bridge to handleEvent(), possibly while
 * beginImport() is still running. The finished event and the Stop button both lead to finish(),
 * which gives up the shared instance before saving. Since that happens inside the instance's own
 * methods, SBusy and sRelease() work together to put off its destruction.
 */
#include "ImportUpdateFoldersFilesToDatabaseUI.h"

#include "CArray.h"
#include "CDatabase.h"
#include "CEvent.h"
#include "CFileX.h"
#include "CMediaAsset.h"
#include "CMediaAssetImporter.h"
#include "CMediaAssetLibrary.h"
#include "CPreferences.h"
#include "CRunLoop.h"
#include "CString.h"
#include "ImportUpdateFoldersFilesStatusWindow.h"
#include "NSAlertAdditions.h"

namespace {

constexpr const char* kStringsTable = "ImportUpdateFoldersFilesToDatabaseUI";
// A file name shown for less than this cannot be read: the status window repaints no more often.
constexpr double kFileNameWait = 0.05;

struct SSharedState {
    std::vector<std::unique_ptr<CImportItem>> mPendingItems;
    std::shared_ptr<ImportUpdateFoldersFilesToDatabaseUI> mShared;
    UInt32 mLiveInstanceCount = 0;
};

SSharedState& sState()
{
    // Never destroyed: a released instance may still wait for its turn when static objects go.
    static SSharedState* sSharedState = new SSharedState;
    return *sSharedState;
}

// Keeps the instance busy for the scope: released meanwhile, it goes on the next turn.
class SBusy {
public:
    // A depth and not a flag, because scopes nest: an event sent from within beginImport() takes
    // it from 1 to 2, and it must not reach 0 before the outer scope ends.
    explicit SBusy(UInt32& depth) : mDepth(depth) { mDepth++; }
    ~SBusy() { mDepth--; }
    SBusy(const SBusy&) = delete;
    SBusy& operator=(const SBusy&) = delete;

private:
    UInt32& mDepth;
};

// Despite the name, only kAvailabilityMissing passes the test.
bool sIsMissingOrOffline(const CMediaAsset* mediaAsset, void*)
{
    return mediaAsset->getAvailability() == CMediaAsset::kAvailabilityMissing;
}

UInt32 sImporterOptions()
{
    UInt32 options = 0;
    if (CPreferences::getUInt32(kImporterDecodeFilenameFlagPref, CString::mEmpty) == 1)
        options |= CMediaAssetImporter::kOptionDecodeFilename;
    if (CPreferences::getUInt32(kImporterImportFinderCommentFlagPref, CString::mEmpty) == 1)
        options |= CMediaAssetImporter::kOptionReadFinderComment;
    return options;
}

void sSendLibraryEvent(OSType kind, CMediaAssetLibrary* library, const void* sender)
{
    CEvent event(kind);
    event.setObjectParameter(CDatabase::kLibraryParameter, library);
    event.sendToRegisteredHandlers(sender);
}

} // namespace

// The files are copied so that a waiting request does not depend on the caller's objects. An empty
// list leaves mFiles null, which is how a folder request is marked.
CImportItem::CImportItem(CMediaAssetLibrary* library, UInt32 options, const TPtrArray<CFileX*>& files) :
        mLibrary(library),
        mOptions(options)
{
    if (files.getCount() == 0)
        return;
    mFiles = std::make_unique<TPtrArray<CFileX*>>(true);
    for (CFileX* file : files)
        mFiles->add(new CFileX(*file));
}

// Defined here because the header only declares TPtrArray, and unique_ptr needs the full type to
// delete it.
CImportItem::~CImportItem() = default;

const TPtrArray<CFileX*>* CImportItem::getFiles() const
{
    return mFiles.get();
}

void ImportUpdateFoldersFilesToDatabaseUI::addMediaAssetLibrary(CMediaAssetLibrary* library, UInt32 options,
                                                               const TPtrArray<CFileX*>& files)
{
    sState().mPendingItems.push_back(std::make_unique<CImportItem>(library, options, files));
}

void ImportUpdateFoldersFilesToDatabaseUI::start()
{
    // Not cancelAndReset(): that would also clear the records this start is about to import.
    sRelease();
    auto instance = std::make_shared<ImportUpdateFoldersFilesToDatabaseUI>();
    instance->init(instance);
    sState().mShared = instance;
    // The local reference keeps it whole should the end event release it from inside.
    instance->beginImport();
}

void ImportUpdateFoldersFilesToDatabaseUI::cancelAndReset()
{
    sRelease();
    sState().mPendingItems.clear();
}

// Empties mShared first, so getShared() is null at once. For an idle instance the reference ends
// with this method. For a busy one it moves into a shared pointer on the heap, which a main-loop
// turn deletes, so the instance is not destroyed under its own running method.
void ImportUpdateFoldersFilesToDatabaseUI::sRelease()
{
    std::shared_ptr<ImportUpdateFoldersFilesToDatabaseUI> old = std::move(sState().mShared);
    if ((old == nullptr) || (old->mBusyDepth == 0))
        return;
    Host::CRunLoop::getMain().post([](void* userData) {
        delete static_cast<std::shared_ptr<ImportUpdateFoldersFilesToDatabaseUI>*>(userData);
    }, new std::shared_ptr<ImportUpdateFoldersFilesToDatabaseUI>(std::move(old)));
}

ImportUpdateFoldersFilesToDatabaseUI* ImportUpdateFoldersFilesToDatabaseUI::getShared()
{
    return sState().mShared.get();
}

size_t ImportUpdateFoldersFilesToDatabaseUI::getPendingCount()
{
    return sState().mPendingItems.size();
}

UInt32 ImportUpdateFoldersFilesToDatabaseUI::getLiveInstanceCount()
{
    return sState().mLiveInstanceCount;
}

ImportUpdateFoldersFilesToDatabaseUI::ImportUpdateFoldersFilesToDatabaseUI() :
        mMediaAssetImporter(std::make_unique<CMediaAssetImporter>())
{
    sState().mLiveInstanceCount++;
    mStatusRefresh.setWait(kFileNameWait);
}

ImportUpdateFoldersFilesToDatabaseUI::~ImportUpdateFoldersFilesToDatabaseUI()
{
    // The job first: its last steps may still speak to the bridge.
    mMediaAssetImporter.reset();
    mEventHandlerBridge.reset();
    sState().mLiveInstanceCount--;
}

void ImportUpdateFoldersFilesToDatabaseUI::init(const std::shared_ptr<ImportUpdateFoldersFilesToDatabaseUI>& self)
{
    mEventHandlerBridge = std::make_unique<CEventHandlerBridge>(self);
    mStatusWindow = std::make_unique<ImportUpdateFoldersFilesStatusWindow>();
    // The actions capture a plain this: the instance owns the window, and a shared pointer held
    // here would keep the instance alive for ever.
    mStatusWindow->setPauseAction([this] { importerPause(); });
    mStatusWindow->setResumeAction([this] { importerResume(); });
    mStatusWindow->setStopAction([this] { importerStop(); });
}

void ImportUpdateFoldersFilesToDatabaseUI::beginImport()
{
    SBusy busy(mBusyDepth);
    mMediaAssetImporter->setup(mEventHandlerBridge.get(), sImporterOptions());
    auto& pending = sState().mPendingItems;
    while (!pending.empty()) {
        // Taken from the front, so records reach the importer in the order they were queued. The
        // item is freed at the end of each round, so its file list is valid only during the call
        // below.
        std::unique_ptr<CImportItem> item = std::move(pending.front());
        pending.erase(pending.begin());
        mMediaAssetImporter->addImportRecord(item->getLibrary(), item->getOptions(), item->getFiles());
    }
    mMediaAssetImporter->start();
}

SError ImportUpdateFoldersFilesToDatabaseUI::handleEvent(const CEvent* event)
{
    SBusy busy(mBusyDepth);
    switch (event->getKind()) {
        case CMediaAssetImporter::kLibraryEndedKind:
            showPendingFileEvent();
            sSendLibraryEvent(CDatabase::kLibraryAddedKind,
                    static_cast<CMediaAssetLibrary*>(event->getObjectParameter(CMediaAssetImporter::kLibraryParameter)),
                    this);
            return kNoError;
        case CMediaAssetImporter::kExistingLibraryEndedKind: {
            showPendingFileEvent();
            auto* library =
                    static_cast<CMediaAssetLibrary*>(event->getObjectParameter(CMediaAssetImporter::kLibraryParameter));
            sSendLibraryEvent(CDatabase::kLibraryUpdatedKind, library, this);
            if (library != nullptr)
                collectOfflineMediaAssets(*library);
            return kNoError;
        }
        case CMediaAssetImporter::kFileKind:
            // A newer file replaces one not yet shown, so the window may skip files. With a wait
            // of 0.05 seconds, 1000 files in one second give about 20 repaints.
            mPendingFileEvent = std::make_unique<CEvent>(*event);
            if (mHaveModalSession) {
                mStatusRefresh.schedule();
                return kNoError;
            }
            // The first file shows with the window. Begun and run once: the window blocks the rest of the
            // interface without blocking the loop.
            showPendingFileEvent();
            // Set before show(), as a change of modality has no effect on a visible window.
            mStatusWindow->setWindowModality(Qt::ApplicationModal);
            mStatusWindow->show();
            mHaveModalSession = true;
            return kNoError;
        case CMediaAssetImporter::kFinishedKind: {
            // No refresh may stay due for a window about to be hidden, and the modal window must
            // be gone before the question about missing files comes up.
            mStatusRefresh.cancel();
            mPendingFileEvent.reset();
            endModalSession();
            auto* imported = static_cast<const CMediaAssetArray*>(
                    event->getObjectParameter(CMediaAssetImporter::kImportedAssetsParameter));
            CDatabase::updateSmartSetsForMediaAssets((imported != nullptr) ? *imported : CMediaAssetArray());
            askToRemoveOfflineMediaAssets();
            finish();
            return kNoError;
        }
        default:
            return CEvent::kNotHandledError;
    }
}

void ImportUpdateFoldersFilesToDatabaseUI::collectOfflineMediaAssets(const CMediaAssetLibrary& library)
{
    CMediaAssetArray offline = library.getAllMediaAssets(sIsMissingOrOffline);
    // A library named by several records can end more than once; an asset counted twice would make
    // the number in the question wrong.
    for (CMediaAsset* mediaAsset : offline)
        if (!mOfflineMediaAssets.contains(mediaAsset))
            mOfflineMediaAssets.add(mediaAsset);
}

void ImportUpdateFoldersFilesToDatabaseUI::askToRemoveOfflineMediaAssets()
{
    UInt32 count = mOfflineMediaAssets.getCount();
    if (count == 0)
        return;
    // One asset gives the key "removeAssetMessageText"; three give "removeAssetsMessageText", with
    // "<ASSETSCOUNT>" standing for 3.
    const char* prefix = (count == 1) ? "removeAsset" : "removeAssets";
    int button = NSAlertAdditions::showAppModalAlertStyleAndReturnButtonClickedIndexWithStringsTable(
            SAlertRequest::kStyleWarning, CString(kStringsTable), std::string(),
            CString(prefix) + CString("MessageText"), CString(prefix) + CString("InfoText"),
            CString(prefix) + CString("ButtonTitles"), TOptional<CString>(),
            {{CString("<ASSETSCOUNT>"), CString(count)}}, nullptr);
    if (button == 1)
        CDatabase::removeMediaAssets(mOfflineMediaAssets, false);
}

void ImportUpdateFoldersFilesToDatabaseUI::showPendingFileEvent()
{
    if (mPendingFileEvent == nullptr)
        return;
    // Taken out before use, so the timer and a library's end cannot show the same event twice.
    std::unique_ptr<CEvent> event = std::move(mPendingFileEvent);
    mStatusWindow->updateUIFromEvent(*event);
}

void ImportUpdateFoldersFilesToDatabaseUI::endModalSession()
{
    if (!mHaveModalSession)
        return;
    mStatusWindow->hide();
    mStatusWindow->setWindowModality(Qt::NonModal);
    mHaveModalSession = false;
}

// The callers hold an SBusy, so this instance outlives cancelAndReset(). That call also drops
// records queued while the import ran. After a finished import, saving comes later than the
// removal of missing assets, so the removal is saved too.
void ImportUpdateFoldersFilesToDatabaseUI::finish()
{
    cancelAndReset();
    CDatabase::saveIfModified();
    CDatabase::startBackgroundAnalysis();
}

void ImportUpdateFoldersFilesToDatabaseUI::importerPause()
{
    mMediaAssetImporter->pause();
    mStatusWindow->didPause();
}

void ImportUpdateFoldersFilesToDatabaseUI::importerResume()
{
    mMediaAssetImporter->resume();
    mStatusWindow->didResume();
}

// Runs inside the Stop button's own click; SBusy keeps the window and the button alive until the
// method returns. Unlike the handling of the finished event, this method itself neither updates
// the smart sets nor asks about missing assets.
void ImportUpdateFoldersFilesToDatabaseUI::importerStop()
{
    SBusy busy(mBusyDepth);
    mMediaAssetImporter->stop();
    endModalSession();
    finish();
}
