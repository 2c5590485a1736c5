/*
 * Keeps one conversion session: its media asset libraries, its process settings and the import,
 * processing and region spotting jobs that work on them. A background analyzer shares the same
 * assets and is put to sleep while a job has the hold on it. The jobs are given the session as
 * their handler, so their events pass through handleEvent, which updates the dirty flag and the
 * hold before relaying them to the session's listener. Imports are first recorded with addFolders
 * or addFiles and run only after startImport. Reading and storing the document go through two
 * static callbacks that receive the internals as user data.
 */
#include "CAudioConvertSession.h"

#include "CArchive.h"
#include "CArrayX.h"
#include "CDatabase.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CEvent.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CLogServices.h"
#include "CMediaAsset.h"
#include "CMediaAssetAnalyzer.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetImporter.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaAssetProcessor.h"
#include "CReadArchive.h"
#include "CRegionSpotter.h"
#include "CSessionDocument.h"
#include "SessionProcessSettings.h"
#include "XPreferences.h"

#include <cmath>
#include <memory>

namespace {

// The first two keys sit at the root of the document, and readRoot and store must agree on them;
// the third belongs to the dictionary of a single library.
const CString kLibrariesKey("libraries");
const CString kProcessSettingsKey("DBMediaObjectConvertSettings");
const CString kLibraryLocationPathKey("locationPath");
constexpr OSType kSenderParameter = 'SECN';
// An endless sleep lasts until another sleepFor call replaces it; wakeAnalysisIfFree does that
// with 0.
constexpr Float64 kForever = INFINITY;

constexpr UInt64 sCustomEvent(OSType kind)
{
    // The class fills the upper 32 bits and the kind the lower 32, which is why handleEvent shifts
    // right by 32 to get the class. The cast must come before the shift, as a 32-bit value cannot
    // be shifted by 32.
    return ((UInt64) CEvent::kClassCustom << 32) | kind;
}

// Only these two kinds arrive through the global registration. The events of the jobs arrive
// because each job's setup is passed the session.
constexpr UInt64 kRegisteredEvents[] = {sCustomEvent(CMediaAssetArray::kAssetsUpdatedKind),
        sCustomEvent(CAudioConvertSession::kAnalysisSettingChangedKind)};

bool sIsAnalysisEnabled()
{
    // Exactly 1 means on; any other stored value counts as off.
    return CPreferences::getUInt32(CAudioConvertSession::kAnalyzeImportedAssetsInBackgroundPref, CString::mEmpty) == 1;
}

CMediaAssetProcessSettings sLastProcessSettings()
{
    CDictionaryX stored = sGetDictionaryXPref(CAudioConvertSession::kLastProcessSettingsPref, CString::mEmpty);
    // An empty dictionary means nothing was saved yet and gives the default settings. Both cases
    // are validated before use.
    CMediaAssetProcessSettings settings = (stored.getCount() > 0) ? CMediaAssetProcessSettings(stored) :
            CMediaAssetProcessSettings();
    CAudioConvertSession::validateProcessSettings(settings);
    return settings;
}

// The filter behind getOwnMediaAssets. An asset may sit in a library nested below a session
// library, so its root is compared, the session's list holding only top-level ones. An asset
// without a library belongs to no session.
bool sIsInLibraries(const CMediaAsset* mediaAsset, void* libraries)
{
    const CMediaAssetLibrary* library = mediaAsset->getMediaAssetLibrary();
    return (library != nullptr) &&
            static_cast<const TPtrArray<CMediaAssetLibrary*>*>(libraries)->contains(library->getRootLibrary());
}

// To be sent while the assets still exist: both callers send first and remove afterwards, so that
// handlers can still look at them.
void sSendAssetsRemoved(const CMediaAssetArray& mediaAssets, const void* sender)
{
    CEvent event(CDatabase::kAssetsRemovedKind);
    event.setObjectParameter(CMediaAssetArray::kAssetsParameter, &mediaAssets);
    event.sendToRegisteredHandlers(sender);
}

} // namespace

const SUInt32Pref CAudioConvertSession::kAnalyzeImportedAssetsInBackgroundPref(
        "convertAnalyzeImportedAssetsInBackground", 1);
const SUInt32Pref CAudioConvertSession::kDisplaySaveAlertPref("convertDisplaySaveAlert", 1);
const SPref CAudioConvertSession::kLastProcessSettingsPref("convertLastProcessSettings");

struct CAudioConvertSessionInternals {
    // Runs while the session is still being constructed, so it only keeps the reference and calls
    // nothing on it.
    explicit CAudioConvertSessionInternals(CAudioConvertSession& session) :
        mSession(session), mAnalyzer(std::make_unique<CMediaAssetAnalyzer>()), mSettings(sLastProcessSettings()),
        mLibraries(true)
    {
    }
    ~CAudioConvertSessionInternals();

    // A job holds the analysis from before its start (a start may finish at once) until it pauses or ends.
    void holdAnalysis();
    void releaseAnalysis();
    void wakeAnalysisIfFree();
    void queueForAnalysis(const CMediaAssetArray& mediaAssets);
    SError afterStart(SError error);

    CMediaAssetArray getOwnMediaAssets(const CMediaAssetArray& mediaAssets) const;
    CMediaAssetLibrary* findLibraryForFolder(const CFolderX& folder) const;
    CMediaAssetLibrary* addLibrary(const CFolderX& folder);
    void noteAssetsUpdated(const CEvent& event);
    void readRoot(const CDictionaryX& root);
    static SError read(const CDictionaryX& root, void* userData);
    static void store(CDictionaryX& root, const CDocumentContext& context, void* userData);
    SError relay(const CEvent& event) const;

    CAudioConvertSession& mSession;
    std::unique_ptr<SSessionReadArchive> mReadArchive;
    std::unique_ptr<CMediaAssetAnalyzer> mAnalyzer;
    CMediaAssetImporter mImporter;
    CMediaAssetProcessor mProcessor;
    // The processor is given the address of this object, and getProcessSettings hands out a
    // reference to it, so both work on the same settings.
    CMediaAssetProcessSettings mSettings;
    TPtrArray<CMediaAssetLibrary*> mLibraries;
    CRegionSpotter mSpotter;
    // A member rather than a local, since the spotter is given its address and goes on working
    // after startRegionSpotting has returned.
    SRegionSpotterRequest mSpottingRequest;
    // A flag, not a count: one release ends the hold, however many calls have set it.
    bool mIsAnalysisHeld = false;
};

CAudioConvertSessionInternals::~CAudioConvertSessionInternals()
{
    mAnalyzer.reset();
    // No job may still step over the libraries.
    mImporter.stop();
    mProcessor.stop();
    mSpotter.cancel();
    // Each library is announced and then removed, always at index 0, so the list shrinks until it
    // is empty.
    while (!mLibraries.isEmpty()) {
        CMediaAssetLibrary* library = mLibraries[0];
        sSendAssetsRemoved(library->getAllMediaAssets(), this);
        mLibraries.removeAtIndex(0);
    }
}

void CAudioConvertSessionInternals::holdAnalysis()
{
    // The flag is needed besides the sleep: without it, assets queued during a job would wake the
    // analyzer through queueForAnalysis.
    mIsAnalysisHeld = true;
    mAnalyzer->sleepFor(kForever);
}

void CAudioConvertSessionInternals::releaseAnalysis()
{
    mIsAnalysisHeld = false;
    wakeAnalysisIfFree();
}

// Wakes the analyzer only when no hold is set and the preference is on. Otherwise it changes
// nothing; in particular it does not put a running analyzer to sleep.
void CAudioConvertSessionInternals::wakeAnalysisIfFree()
{
    if (!mIsAnalysisHeld && sIsAnalysisEnabled())
        mAnalyzer->sleepFor(0.0);
}

void CAudioConvertSessionInternals::queueForAnalysis(const CMediaAssetArray& mediaAssets)
{
    // Queued even while the analyzer sleeps, so the assets wait there until the hold ends or the
    // preference is switched on.
    mAnalyzer->addMediaAssets(mediaAssets);
    wakeAnalysisIfFree();
}

// A failed start must give the hold back here, as no job is left to do it by ending. After a
// successful start the hold stays until the job finishes, pauses or is stopped. The error passes
// through unchanged.
SError CAudioConvertSessionInternals::afterStart(SError error)
{
    if (error != kNoError)
        releaseAnalysis();
    return error;
}

CMediaAssetArray CAudioConvertSessionInternals::getOwnMediaAssets(const CMediaAssetArray& mediaAssets) const
{
    // The cast is there only because the filter takes a void pointer; sIsInLibraries turns it back
    // into a const list.
    return mediaAssets.getAllMatching(sIsInLibraries, const_cast<TPtrArray<CMediaAssetLibrary*>*>(&mLibraries));
}

CMediaAssetLibrary* CAudioConvertSessionInternals::findLibraryForFolder(const CFolderX& folder) const
{
    // The library found may be one nested inside a session library, not just a member of this
    // list. The first match wins.
    for (CMediaAssetLibrary* library : mLibraries) {
        CMediaAssetLibrary* found = library->findLibraryForFolder(folder);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

// Neither looks for an existing library of the folder nor marks the session dirty; the callers see
// to both as they need.
CMediaAssetLibrary* CAudioConvertSessionInternals::addLibrary(const CFolderX& folder)
{
    // Made at its folder: a library without one reports that it has no location.
    CDictionaryX location;
    location.setString(kLibraryLocationPathKey, folder.getPath());
    auto* library = new CMediaAssetLibrary(nullptr, location, CMediaAssetLibrary::kModeResolveBookmark);
    library->setLocation(folder);
    mLibraries.add(library);
    return library;
}

void CAudioConvertSessionInternals::noteAssetsUpdated(const CEvent& event)
{
    // Updates sent by the analyzer or the importer are left out. If the analyzer's own results
    // counted, they would queue the same assets again and keep it going in a circle. An event that
    // names no sender is treated as a change from outside.
    const void* sender = event.hasParameter(kSenderParameter) ? event.getObjectParameter(kSenderParameter) : nullptr;
    if ((sender == mAnalyzer.get()) || (sender == &mImporter) || !event.hasParameter(CMediaAssetArray::kAssetsParameter))
        return;

    // The event goes to every registered session, so each picks out its own assets and ignores the
    // rest.
    CMediaAssetArray updated = getOwnMediaAssets(
            *static_cast<const CMediaAssetArray*>(event.getObjectParameter(CMediaAssetArray::kAssetsParameter)));
    if (updated.isEmpty())
        return;
    mSession.setDirty(true);
    queueForAnalysis(updated);
}

SError CAudioConvertSessionInternals::read(const CDictionaryX& root, void* userData)
{
    // Tested before anything is changed, so that a document with unreadable process settings is
    // refused while the session is still as it was.
    if (!CMediaAssetProcessSettings::isReadable(root.getDictionary(kProcessSettingsKey)))
        return kArchiveUnknownFormatError;
    auto& internals = *static_cast<CAudioConvertSessionInternals*>(userData);
    internals.readRoot(root);
    // The settings come from a document, so they are validated just like those taken from the
    // preferences.
    CAudioConvertSession::validateProcessSettings(internals.mSettings);
    return kNoError;
}

// Adds to the libraries already present instead of replacing them, so a second read into the same
// session would list them twice.
void CAudioConvertSessionInternals::readRoot(const CDictionaryX& root)
{
    CArrayX libraries = root.getArray(kLibrariesKey);
    // An array of any other item type is passed over, and the rest of the document is still read.
    if (libraries.getItemType() == CArrayX::kItemTypeDictionary)
        for (UInt32 i = 0; i < libraries.getCount(); i++)
            mLibraries.add(new CMediaAssetLibrary(nullptr, libraries.getDictionaryAtIndex(i),
                    CMediaAssetLibrary::kModeFromDatabase | CMediaAssetLibrary::kModeResolveBookmark));
    // Has to follow the loop, since getMediaAssets collects from the libraries just added.
    queueForAnalysis(mSession.getMediaAssets());
    mSettings = CMediaAssetProcessSettings(root.getDictionary(kProcessSettingsKey));

    // These two have members of their own, from which store writes them. Left among the general
    // settings, they would be written a second time from a copy that no longer follows the
    // members.
    CArrayX excludedKeys;
    excludedKeys += kLibrariesKey;
    excludedKeys += kProcessSettingsKey;
    // Emptied first, so that no setting from before the read remains beside those of the document.
    mSession.setSettings(CDictionaryX());
    mSession.setSettingsExcludingKeys(root, excludedKeys);
}

// The counterpart of readRoot: general settings go to the root itself, next to the two keys, which
// is where readRoot takes them from.
void CAudioConvertSessionInternals::store(CDictionaryX& root, const CDocumentContext& context, void* userData)
{
    const auto& internals = *static_cast<const CAudioConvertSessionInternals*>(userData);
    CArrayX libraries = context.createArray();
    for (CMediaAssetLibrary* library : internals.mLibraries)
        libraries += library->getAsDictionary(context);
    root.setArray(kLibrariesKey, libraries);
    root.setDictionary(kProcessSettingsKey, internals.mSettings.getAsDictionary(context));
    root.addFrom(internals.mSession.getSettings());
}

SError CAudioConvertSessionInternals::relay(const CEvent& event) const
{
    CEventHandler* listener = mSession.getEventHandler();
    // Without a listener the event still counts as handled.
    return (listener != nullptr) ? listener->handleEvent(event) : kNoError;
}

CAudioConvertSession::CAudioConvertSession() : mInternals(new CAudioConvertSessionInternals(*this))
{
    // Registered only once mInternals exists, because handleEvent uses it straight away.
    CEvent::registerHandler(kRegisteredEvents, std::size(kRegisteredEvents), this);
}

// Only names the file; its content arrives with readFromFile.
CAudioConvertSession::CAudioConvertSession(const CFileX& file) :
    CSession(file), mInternals(new CAudioConvertSessionInternals(*this))
{
    CEvent::registerHandler(kRegisteredEvents, std::size(kRegisteredEvents), this);
}

CAudioConvertSession::~CAudioConvertSession()
{
    // Comes before the internals are deleted, as a registered event arriving later would reach
    // handleEvent with nothing behind it.
    CEvent::unregisterHandlerFromAllEvents(this);
    // The jobs' last events come while the session goes: they reach nobody.
    CSession::setEventHandler(nullptr);
    delete mInternals;
}

SError CAudioConvertSession::handleEvent(const CEvent& event)
{
    CAudioConvertSessionInternals& internals = *mInternals;
    // The kinds in the switch belong to the custom class, so an event of another class must not
    // get that far.
    if ((event.getClassAndKind() >> 32) != CEvent::kClassCustom)
        return CEvent::kNotHandledError;

    switch (event.getKind()) {
        // Switching on wakes the analyzer only if no job holds it. Switching off puts it to sleep
        // and leaves the hold flag alone, so a running job still releases normally.
        case kAnalysisSettingChangedKind:
            if (sIsAnalysisEnabled())
                internals.wakeAnalysisIfFree();
            else
                internals.mAnalyzer->sleepFor(kForever);
            return kNoError;
        case CMediaAssetArray::kAssetsUpdatedKind:
            internals.noteAssetsUpdated(event);
            return kNoError;
        // These only report progress and change nothing in the session itself.
        case CMediaAssetImporter::kStartedKind:
        case CMediaAssetImporter::kLibraryEndedKind:
        case CMediaAssetImporter::kLibraryEmptyKind:
        case CMediaAssetProcessor::kKindStarted:
        case CMediaAssetProcessor::kKindProgress:
        case CMediaAssetProcessor::kKindItemDone:
        case CRegionSpotter::kStartedKind:
        case CRegionSpotter::kProgressKind:
            return internals.relay(event);
        // The import has changed what the document would store, so the session is already dirty
        // when the listener hears of it.
        case CMediaAssetImporter::kExistingLibraryEndedKind:
        case CMediaAssetImporter::kFileKind:
            setDirty(true);
            return internals.relay(event);
        case CMediaAssetImporter::kFinishedKind:
            // Imported assets are queued here because noteAssetsUpdated ignores the importer's
            // events. Plain addMediaAssets is enough: the release below wakes the analyzer.
            if (event.hasParameter(CMediaAssetImporter::kImportedAssetsParameter))
                internals.mAnalyzer->addMediaAssets(*static_cast<const CMediaAssetArray*>(
                        event.getObjectParameter(CMediaAssetImporter::kImportedAssetsParameter)));
            [[fallthrough]];
        case CMediaAssetProcessor::kKindFinished:
        case CRegionSpotter::kFinishedKind:
            // Released before relaying. A listener may start the next job from within this event,
            // and a release after that would undo the new job's hold.
            internals.releaseAnalysis();
            return internals.relay(event);
        default:
            return CEvent::kNotHandledError;
    }
}

void CAudioConvertSession::setEventHandler(CEventHandler* eventHandler)
{
    // The analyzer reports to the listener directly, not by way of handleEvent.
    mInternals->mAnalyzer->setEventHandler(eventHandler);
    CSession::setEventHandler(eventHandler);
}

SError CAudioConvertSession::readFromFile()
{
    // Filled in by the read to name the step that failed, for the log; the caller gets just the
    // error.
    CString failedStep;
    // A document that does not read leaves the session as it was, so that no save can replace it by an empty one.
    SError error = CSessionDocument::read(*this, mInternals->mReadArchive, CAudioConvertSessionInternals::read, mInternals, failedStep);
    if (error != kNoError)
        LogErrorCode(error, failedStep);
    return error;
}

SError CAudioConvertSession::writeToFile()
{
    CString failedStep;
    SError error = CSessionDocument::write(*this, CAudioConvertSessionInternals::store, mInternals, failedStep);
    if (error != kNoError)
        LogErrorCode(error, failedStep);
    return error;
}

CString CAudioConvertSession::getFileExtension() const
{
    return getSessionFileExtension();
}

// Changes made through the reference neither mark the session dirty nor get validated; the caller
// has to do both.
CMediaAssetProcessSettings& CAudioConvertSession::getProcessSettings() const
{
    return mInternals->mSettings;
}

// The constructor of a later session starts from these, until a document that is read replaces
// them.
void CAudioConvertSession::saveProcessSettingsAsLast() const
{
    CDocumentContext context;
    sSetDictionaryXPref(kLastProcessSettingsPref, mInternals->mSettings.getAsDictionary(context));
}

const TPtrArray<CMediaAssetLibrary*>& CAudioConvertSession::getLibraries() const
{
    return mInternals->mLibraries;
}

CMediaAssetArray CAudioConvertSession::getMediaAssets() const
{
    CMediaAssetArray mediaAssets;
    for (CMediaAssetLibrary* library : mInternals->mLibraries)
        mediaAssets.addFrom(library->getAllMediaAssets());
    return mediaAssets;
}

bool CAudioConvertSession::containsAnyMediaAsset(const CMediaAssetArray& mediaAssets) const
{
    return !mInternals->getOwnMediaAssets(mediaAssets).isEmpty();
}

void CAudioConvertSession::removeMediaAssets(const CMediaAssetArray& mediaAssets)
{
    // Only the session's own: its libraries delete what they remove, and other assets are the database's.
    CMediaAssetArray removed = mInternals->getOwnMediaAssets(mediaAssets);
    if (removed.isEmpty())
        return;
    // Announced before the removal, because afterwards the assets are gone. When none of the given
    // assets is the session's, no event is sent and the session does not become dirty.
    sSendAssetsRemoved(removed, this);
    // Walks the separate array, so taking assets out of their libraries does not disturb the loop.
    // The library asked is the one directly holding the asset, which may be a nested one.
    for (CMediaAsset* mediaAsset : removed)
        mediaAsset->getMediaAssetLibrary()->removeMediaAsset(mediaAsset);
    setDirty(true);
}

// Only records the work; startImport runs it. A folder already covered is listed again into the
// library found, while a new folder gets a library that is removed again if it turns out empty.
void CAudioConvertSession::addFolders(const TPtrArray<CFolderX*>& folders)
{
    CAudioConvertSessionInternals& internals = *mInternals;
    for (CFolderX* folder : folders) {
        CMediaAssetLibrary* library = internals.findLibraryForFolder(*folder);
        if (library != nullptr)
            internals.mImporter.addImportRecord(library,
                    CMediaAssetImporter::kModeLibraryExisted | CMediaAssetImporter::kModeListFolder, nullptr);
        else
            internals.mImporter.addImportRecord(internals.addLibrary(*folder),
                    CMediaAssetImporter::kModeListFolder | CMediaAssetImporter::kModeRemoveWhenEmpty, nullptr);
    }
    setDirty(true);
}

void CAudioConvertSession::addFiles(const TPtrArray<CFileX*>& files)
{
    CAudioConvertSessionInternals& internals = *mInternals;
    // Makes one library for each run of neighbouring files with the same parent folder. The files
    // a/1, a/2, b/3, a/4 give the groups {1, 2}, {3} and {4}, so folder a gets two libraries
    // unless the caller sorts the files by folder.
    for (UInt32 first = 0; first < files.getCount();) {
        CFolderX folder = files[first]->getParentFolder();
        TPtrArray<CFileX*> group;
        UInt32 next = first;
        // The first pass compares the file at first with its own folder, so each group holds at
        // least that file and the outer loop moves on.
        for (; (next < files.getCount()) && (files[next]->getParentFolder() == folder); next++)
            group.add(files[next]);
        internals.mImporter.addImportRecord(internals.addLibrary(folder), 0, &group);
        first = next;
    }
    setDirty(true);
}

void CAudioConvertSession::startImport()
{
    CAudioConvertSessionInternals& internals = *mInternals;
    UInt32 options = (CPreferences::getUInt32(kImporterImportFinderCommentFlagPref, CString::mEmpty) == 1) ?
            (UInt32) CMediaAssetImporter::kOptionReadFinderComment : 0;
    internals.mImporter.setup(this, options);
    internals.holdAnalysis();
    // The error is not passed on to the caller; a failed start shows only in the log of events
    // that do not come and in isImporting.
    internals.afterStart(internals.mImporter.start());
}

bool CAudioConvertSession::isImporting() const
{
    return mInternals->mImporter.isRunning();
}

// A paused job gives up the hold, so the analyzer can use the pause if the preference allows it.
void CAudioConvertSession::pauseImport()
{
    mInternals->mImporter.pause();
    mInternals->releaseAnalysis();
}

void CAudioConvertSession::resumeImport()
{
    mInternals->mImporter.runNow();
    mInternals->holdAnalysis();
}

// Releases by itself without relying on a finished event; a second release through that event does
// no harm, as the hold is a flag.
void CAudioConvertSession::stopImport()
{
    mInternals->mImporter.stop();
    mInternals->releaseAnalysis();
}

// Sets the same hold the jobs use, so a job that ends afterwards lifts it too.
void CAudioConvertSession::suspendBackgroundAnalysis()
{
    mInternals->holdAnalysis();
}

void CAudioConvertSession::startBackgroundAnalysisIfEnabled()
{
    // Does nothing while a job is active, because that job gives the hold back when it ends.
    if (!isImporting() && !isProcessing() && !isRegionSpotting())
        mInternals->releaseAnalysis();
}

SError CAudioConvertSession::startProcessing(const SMediaAssetProcessorUIInfo* info,
        const CMediaAssetArray& mediaAssets, const CMetadataRegistry* metadataRegistry)
{
    CAudioConvertSessionInternals& internals = *mInternals;
    // Passes the address of the session's settings, so they must stay unchanged by others while
    // the job uses them.
    internals.mProcessor.setup(info, this, &internals.mSettings, mediaAssets, metadataRegistry);
    internals.holdAnalysis();
    return internals.afterStart(internals.mProcessor.start());
}

bool CAudioConvertSession::isProcessing() const
{
    return mInternals->mProcessor.isProcessing();
}

void CAudioConvertSession::pauseProcessing()
{
    mInternals->mProcessor.pause();
    mInternals->releaseAnalysis();
}

void CAudioConvertSession::resumeProcessing()
{
    mInternals->mProcessor.runNow();
    mInternals->holdAnalysis();
}

void CAudioConvertSession::stopProcessing()
{
    mInternals->mProcessor.stop();
    mInternals->releaseAnalysis();
}

SError CAudioConvertSession::startRegionSpotting(const SRegionSpotterUIInfo& info, UInt32 destination,
        UInt32 trackDestination, const CMediaAssetArray& mediaAssets)
{
    CAudioConvertSessionInternals& internals = *mInternals;
    internals.mSpottingRequest.mDestination = destination;
    internals.mSpottingRequest.mTrackOption = trackDestination;
    // The request is filled in before setup, which is given its address.
    internals.mSpottingRequest.mMediaAssets = mediaAssets;
    internals.mSpotter.setup(info, this, &internals.mSpottingRequest);
    internals.holdAnalysis();
    return internals.afterStart(internals.mSpotter.start());
}

bool CAudioConvertSession::isRegionSpotting() const
{
    return mInternals->mSpotter.isRunning();
}

void CAudioConvertSession::pauseRegionSpotting()
{
    mInternals->mSpotter.pause();
    mInternals->releaseAnalysis();
}

void CAudioConvertSession::resumeRegionSpotting()
{
    mInternals->mSpotter.runNow();
    mInternals->holdAnalysis();
}

void CAudioConvertSession::stopRegionSpotting()
{
    mInternals->mSpotter.cancel();
    mInternals->releaseAnalysis();
}

void CAudioConvertSession::postAnalysisSettingChanged()
{
    // Reaches every registered session, and each reads the preference anew, so the new value must
    // be stored before this call.
    CEvent(kAnalysisSettingChangedKind).sendToRegisteredHandlers(nullptr);
}

// Static and working in place, so that settings can be validated before a session is complete, as
// sLastProcessSettings does during construction.
void CAudioConvertSession::validateProcessSettings(CMediaAssetProcessSettings& settings)
{
    validateSessionOutputFormat(settings);
}
