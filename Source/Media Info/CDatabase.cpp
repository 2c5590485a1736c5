#include "CDatabase.h"

#include "Assertions.h"
#include "CArrayX.h"
#include "CData.h"
#include "CDatabaseUserStringMetadataItem.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CEvent.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CLock.h"
#include "CLogServices.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetSet.h"
#include "CMediaInfoMetadataItems.h"
#include "CMetadataItemInclusionSettings.h"
#include "CMetadataItemValueCompareInfo.h"
#include "CMountWatcher.h"
#include "CPreferences.h"
#include "CQFMetadataRegistry.h"
#include "CReadArchive.h"
#include "CRunLoop.h"
#include "CString.h"
#include "CStringMetadataItem.h"
#include "CURLCFImplementation.h"
#include "CUUID.h"
#include "CWriteArchive.h"
#include "DatabaseInterface.h"
#include "FolderImportInterface.h"
#include "SUniversalTime.h"
#include "TNumericMetadataItem.h"
#include "CUniversalTimeMetadataItem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <limits>
#include <memory>
#include <string>
#include <unordered_set>

namespace {

const CString kMachineIDKey("machineID");
const CString kSourcesKey("sources");
const CString kLibrariesKey("objectLibraries");
const CString kSetsKey("objectSets");
const CString kVersionKey("version");
const CString kFilenameKey("filename");
const CString kLegacyReferencesKey("objects2");
const CString kTemporaryName(".Database");
const CString kUnreadableSuffix(".unreadable");
constexpr UInt32 kReferenceWidthCode = 3;
constexpr OSType kStatusParameter = 'StSt';
constexpr OSType kProgressParameter = 'Prg%';
constexpr OSType kSenderParameter = 'SECN';
// The background analyzer's events.
constexpr OSType kAnalyzerProgressKind = 'MAA2';
constexpr OSType kAnalyzerFinishedKind = 'MAA4';
constexpr OSType kAnalyzerFractionParameter = 'MAA1';

const SStringPref& sMachineIDPref()
{
    static const SStringPref sPref("uniqueMachineID", CString());
    return sPref;
}

// The current edition's file first, then the older editions' files, which are read in the same format.
struct SLocation {
    const char* mFolderName;
    const char* mFilename;
};
constexpr SLocation sLocations[] = {{"Quillfen", "Asset Database.qfdb"}, {"Sonarium", "Sonarium Database"},
        {"Tessaly", "Tessaly Database"}};

class CDatabaseHandler;

struct SDatabaseState {
    CMediaAssetLibrary::Libraries mLibraries;
    CMediaAssetSet::Sets mSets;
    TPtrArray<CDatabaseSourceInfo*> mSources{true};
    CMediaAssetArray mFilelessAssets;
    UInt32 mLoadedLibraryCount = 0;
    UInt32 mLoadedSetCount = 0;
    CThreadX* mReadThread = nullptr;
    CThreadX* mWriteThread = nullptr;
    // Set while a start made on the main thread waits for its thread's end.
    bool mIsWaiting = false;
    // The start-up file that could not be read: the first save over it keeps it under another name.
    std::string mUnreadablePath;
    CLock mUnreadableLock;
};

SDatabaseState& sState()
{
    static SDatabaseState* sDatabase = new SDatabaseState;
    return *sDatabase;
}

struct SBackgroundAnalysis {
    CDatabase::SAnalyzerProcs mProcs;
    CThreadX* mAnalyzer = nullptr;
};

SBackgroundAnalysis& sAnalysis()
{
    static SBackgroundAnalysis* sAnalysisState = new SBackgroundAnalysis;
    return *sAnalysisState;
}

bool sIsAnalyzingInBackground()
{
    return CPreferences::getUInt32(CDatabase::kAnalyzeInBackgroundPref, CString()) == 1;
}

// Queued assets wait while background analysis is off.
void sQueueForAnalysis(const CMediaAssetArray& mediaAssets)
{
    CThreadX* analyzer = CDatabase::getBackgroundAnalyzer();
    if (analyzer == nullptr)
        return;
    if (!mediaAssets.isEmpty())
        sAnalysis().mProcs.mAddMediaAssets(*analyzer, mediaAssets);
    if (sIsAnalyzingInBackground())
        analyzer->sleepFor(0.0);
}

CString sTimeText()
{
    return CString::make("%.3f", SUniversalTime::getCurrent());
}

void sLogWithTime(const char* text)
{
    CLogServices::logMessage(CString(text) + sTimeText());
}

void sPostDatabaseProgress(OSType kind, const CString& status, Float32 fraction)
{
    CEvent event(kind);
    event.setStringParameter(kStatusParameter, status);
    event.setParameter(kProgressParameter, 'sing', sizeof(fraction), &fraction);
    event.postToRegisteredHandlers(nullptr);
}

void sSendEvent(OSType kind, OSType parameter, const void* object)
{
    CEvent event(kind);
    if (parameter != 0)
        event.setObjectParameter(parameter, object);
    event.sendToRegisteredHandlers(nullptr);
}

void sPostEvent(OSType kind)
{
    CEvent(kind).postToRegisteredHandlers(nullptr);
}

std::string sPathOf(const CFileX& file)
{
    return std::string(file.getURL().getFilesystemPath(0).getCString());
}

CArrayX sGetDictionaries(const CDictionaryX& dictionary, const CString& key)
{
    CArrayX array = dictionary.getArray(key);
    return (array.getItemType() == CArrayX::kItemTypeDictionary) ? array : CArrayX();
}

// A name in the folder that nothing holds: the name itself, else followed by the time in whole seconds (and a
// count, for names taken within one second).
CFileX sFreeFileNamed(const CFolderX& folder, const CString& name)
{
    CFileX file(folder, name, 0);
    struct stat status;
    for (UInt32 attempt = 0; ::lstat(sPathOf(file).c_str(), &status) == 0; attempt++)
        file = CFileX(folder, name + CString::make((attempt == 0) ? " %lld" : " %lld-%u",
                (long long) SUniversalTime::getCurrent(), attempt), 0);
    return file;
}

// Leftovers of killed saves go; anything else of that name (a link, a folder, another user's file) stays and
// the save takes another name.
CFileX sPrepareTemporaryFile(const CFileX& target)
{
    CFolderX folder = target.getParentFolder();
    CFileX leftover(folder, kTemporaryName, 0);
    struct stat status;
    if ((::lstat(sPathOf(leftover).c_str(), &status) == 0) && S_ISREG(status.st_mode) &&
            (status.st_uid == ::geteuid()))
        leftover.remove();
    return sFreeFileNamed(folder, kTemporaryName);
}

// The first save over a start-up file that could not be read keeps it beside the new one.
void sKeepUnreadableFile(const CFileX& target)
{
    SDatabaseState& state = sState();
    state.mUnreadableLock.lock();
    bool isUnreadable = !state.mUnreadablePath.empty() && (state.mUnreadablePath == sPathOf(target));
    state.mUnreadablePath.clear();
    state.mUnreadableLock.unlock();
    if (!isUnreadable || !target.doesExist())
        return;

    CFileX kept = sFreeFileNamed(target.getParentFolder(), target.getName() + kUnreadableSuffix);
    CFileX renamed(target);
    if (renamed.rename(kept.getName()) == kNoError)
        CLogServices::logMessage(CString("Database - kept the unreadable file ") +
                target.getURL().getFilesystemPath(0) + CString(" as ") + kept.getURL().getFilesystemPath(0));
}

// The body of the write thread. Nothing of the target changes unless the new file is whole.
SError sDatabaseWriteToFile(const CFileX& target, bool resetModified)
{
    SDatabaseState& state = sState();
    sKeepUnreadableFile(target);
    CFileX temporary = sPrepareTemporaryFile(target);
    CLogServices::logMessage(CString("Database - Writing DB to file..."));
    target.logDescription();
    UInt32 libraryCount = state.mLibraries.getCount();
    UInt32 setCount = state.mSets.getCount();

    sPostDatabaseProgress('DBW5', CString("Creating archive..."), 0.0f);
    sLogWithTime("Creating archive... ");
    CWriteArchive archive(temporary, CWriteArchive::kOptionCreateNew, kReferenceWidthCode);
    sPostDatabaseProgress('DBW5', CString("Opening archive..."), 0.05f);
    SError error = archive.open();
    if (error != kNoError) {
        LogErrorCode(error, CString("opening archive"));
        return error;
    }

    CDocumentContext context(archive);
    CDictionaryX& root = *archive.getRootDictionary();
    sPostDatabaseProgress('DBW5', CString("Storing machine ID..."), 0.1f);
    root.setString(kMachineIDKey, CDatabase::getUniqueMachineID());

    UInt32 sourceCount = state.mSources.getCount();
    if (sourceCount > 0) {
        CArrayX sources = context.createArray();
        for (UInt32 i = 0; i < sourceCount; i++) {
            sPostDatabaseProgress('DBW5', CString("Storing database sources..."), 0.1f + i * 0.2f / sourceCount);
            sources += state.mSources[i]->getAsDictionary(context);
        }
        root.setArray(kSourcesKey, sources);
    }
    sLogWithTime("Storing libraries... ");
    if (libraryCount > 0) {
        CArrayX libraries = context.createArray();
        for (UInt32 i = 0; i < libraryCount; i++) {
            sPostDatabaseProgress('DBW5', CString("Storing libraries..."), 0.333f + i * 0.333f / libraryCount);
            libraries += state.mLibraries[i]->getAsDictionary(context);
        }
        root.setArray(kLibrariesKey, libraries);
    }
    sLogWithTime("Storing sets... ");
    if (setCount > 0) {
        CArrayX sets = context.createArray();
        for (UInt32 i = 0; i < setCount; i++) {
            sPostDatabaseProgress('DBW5', CString("Storing sets..."), 0.667f + i * 0.333f / setCount);
            sets += state.mSets[i]->getAsDictionary(context);
        }
        root.setArray(kSetsKey, sets);
    }

    error = archive.close();
    if (error != kNoError) {
        LogErrorCode(error, CString("closing archive"));
        return error;
    }
    sLogWithTime("Done ");
    CFileX replaced(target);
    error = replaced.replaceContentsWith(temporary);
    if (error != kNoError) {
        target.logDescription();
        temporary.remove();
        return error;
    }

    if (resetModified) {
        for (CMediaAssetLibrary* library : state.mLibraries)
            library->setModified(false);
        for (CMediaAssetSet* set : state.mSets)
            set->setModified(false);
        state.mLoadedLibraryCount = libraryCount;
        state.mLoadedSetCount = setCount;
    }
    return kNoError;
}

void sReadSources(const CDictionaryX& root, const CString& filename)
{
    TPtrArray<CDatabaseSourceInfo*>& sources = sState().mSources;
    CArrayX stored = sGetDictionaries(root, kSourcesKey);
    for (UInt32 i = 0; i < stored.getCount(); i++) {
        auto* source = new CDatabaseSourceInfo(stored.getDictionaryAtIndex(i));
        sources.add(source);
        CLogServices::logMessage(CString("\tHas source: ") + source->getDescription());
    }
    if (!root.containsKey(kVersionKey))
        return;

    CDatabaseSourceInfo* source = CDatabase::findSourceInfo(filename);
    bool isKnown = source != nullptr;
    if (isKnown)
        CLogServices::logMessage(CString("\tMatches existing source: ") + source->getDescription());
    else
        source = new CDatabaseSourceInfo(filename, 0);
    source->setVersion(root.getUInt32(kVersionKey, 0));
    if (!isKnown)
        sources.add(source);
    CLogServices::logMessage(CString(isKnown ? "\tUpdated source to: " : "\tCreated new source: ") +
            source->getDescription());
}

// Another computer's file: its bookmarks mean nothing here, nor the codec settings its tracks stored.
UInt32 sGetLibraryMode(const CDictionaryX& root)
{
    CString machineID = CDatabase::getUniqueMachineID();
    CString fileMachineID = root.getString(kMachineIDKey, CString());
    if (machineID.lowercased() == fileMachineID.lowercased())
        return CMediaAssetLibrary::kModeFromDatabase | CMediaAssetLibrary::kModeResolveBookmark;

    CLogServices::logMessage(CString("Database - Not created on this machine.\n\tMachine ID: ") + machineID +
            CString("\n\tDB Machine ID: ") + fileMachineID);
    return CMediaAssetLibrary::kModeFromDatabase;
}

void sReadLibraries(const CDictionaryX& root, UInt32 mode)
{
    sPostDatabaseProgress('DBR2', CString("Loading Libraries..."), 0.6f);
    sLogWithTime("Loading Libraries... ");
    // What this read adds is never merged into: two folders of one name stay two libraries.
    CMediaAssetLibrary::Libraries added;
    CArrayX libraries = sGetDictionaries(root, kLibrariesKey);
    UInt32 count = libraries.getCount();
    for (UInt32 i = 0; i < count; i++) {
        sPostDatabaseProgress('DBR2', CString("Loading Libraries..."), 0.6f + i * (0.2f / count));
        CDictionaryX dictionary = libraries.getDictionaryAtIndex(i);
        CMediaAssetLibrary* existing = CDatabase::findMatchingMediaAssetLibrary(dictionary, true, &added);
        if (existing != nullptr)
            existing->mergeMediaAssets(dictionary, mode);
        else
            added.add(CDatabase::addMediaAssetLibrary(dictionary, mode));
    }
}

void sReadSets(const CDictionaryX& root)
{
    SDatabaseState& state = sState();
    sPostDatabaseProgress('DBR2', CString("Loading Sets..."), 0.8f);
    sLogWithTime("Loading Sets... ");
    CArrayX sets = sGetDictionaries(root, kSetsKey);
    UInt32 count = sets.getCount();
    for (UInt32 i = 0; i < count; i++) {
        sPostDatabaseProgress('DBR2', CString("Loading Sets..."), 0.8f + i * (0.2f / count));
        state.mSets.add(new CMediaAssetSet(nullptr, false, sets.getDictionaryAtIndex(i),
                CMediaAssetLibrary::sResolveMediaAssetReference, &state.mLibraries));
    }
}

void sReadFile(const CFileX& file, bool recordCounts)
{
    CLogServices::logMessage(CString("Database - Reading DB file..."));
    file.logDescription();
    CReadArchive archive(file);
    SError error = CDatabase::readDatabase(archive, file.getName(), recordCounts);
    if ((error != kNoError) && recordCounts && file.doesExist()) {
        SDatabaseState& state = sState();
        state.mUnreadableLock.lock();
        state.mUnreadablePath = sPathOf(file);
        state.mUnreadableLock.unlock();
    }
}

class CDatabaseReadThread : public CThreadX {
public:
    CDatabaseReadThread(const CFileX& file, bool recordCounts) :
            CThreadX(CString("Database Read"), 0, nullptr), mFile(file), mRecordCounts(recordCounts) {}
    ~CDatabaseReadThread() override { stop(); }

    UInt64 doWork() override
    {
        sReadFile(mFile, mRecordCounts);
        sPostEvent(CDatabase::kReadFinishedKind);
        return 0;
    }

private:
    const CFileX mFile;
    const bool mRecordCounts;
};

class CDatabaseWriteThread : public CThreadX {
public:
    CDatabaseWriteThread(const CFileX& file, bool resetModified) :
            CThreadX(CString("Database Write"), 0, nullptr), mFile(file), mResetModified(resetModified) {}
    ~CDatabaseWriteThread() override { stop(); }

    UInt64 doWork() override
    {
        sDatabaseWriteToFile(mFile, mResetModified);
        sPostEvent(CDatabase::kWriteFinishedKind);
        return 0;
    }

private:
    const CFileX mFile;
    const bool mResetModified;
};

// Deletes the finished threads, follows volume changes and keeps the smart sets up to date as assets change.
class CDatabaseHandler : public CEventHandler {
public:
    CDatabaseHandler()
    {
        const UInt64 events[] = {sCustom(CMediaAssetArray::kAssetsUpdatedKind), sCustom(CDatabase::kReadFinishedKind),
                sCustom(CDatabase::kWriteFinishedKind),
                ((UInt64) CDatabase::kVolumeEventClass << 32) | CDatabase::kVolumeMountedKind,
                ((UInt64) CDatabase::kVolumeEventClass << 32) | CDatabase::kVolumeUnmountedKind};
        CEvent::registerHandler(events, sizeof(events) / sizeof(events[0]), this);
    }
    ~CDatabaseHandler() override { CEvent::unregisterHandlerFromAllEvents(this); }

    SError handleEvent(const CEvent& event) override
    {
        if ((event.getClassAndKind() >> 32) == CDatabase::kVolumeEventClass)
            return handleVolumeEvent();
        switch (event.getKind()) {
            case CMediaAssetArray::kAssetsUpdatedKind:
                handleAssetsUpdated(*static_cast<const CMediaAssetArray*>(
                        event.getObjectParameter(CMediaAssetArray::kAssetsParameter)),
                        event.hasParameter(kSenderParameter) ? event.getObjectParameter(kSenderParameter) : nullptr);
                return kNoError;
            case CDatabase::kReadFinishedKind:
                finish(sState().mReadThread);
                CDatabase::startBackgroundAnalysis();
                CDatabase::rebuildMediaAssetList();
                return kNoError;
            case CDatabase::kWriteFinishedKind:
                finish(sState().mWriteThread);
                return kNoError;
            case kAnalyzerProgressKind:
                relayAnalyzerProgress(event);
                return kNoError;
            case kAnalyzerFinishedKind:
                sSendEvent(CDatabase::kAnalysisFinishedKind, 0, nullptr);
                return kNoError;
            default:
                return CEvent::kNotHandledError;
        }
    }

private:
    static UInt64 sCustom(OSType kind) { return ((UInt64) CEvent::kClassCustom << 32) | kind; }

    static void finish(CThreadX*& thread)
    {
        delete thread;
        thread = nullptr;
        CThreadX::holdCooperativeJobs(false);
        if (sState().mIsWaiting)
            Host::CRunLoop::getMain().quit();
    }

    // Others see the volume event too.
    static SError handleVolumeEvent()
    {
        for (CMediaAssetLibrary* library : sState().mLibraries) {
            library->updateAvailability();
            sSendEvent(CDatabase::kLibraryUpdatedKind, CDatabase::kLibraryParameter, library);
        }
        return CEvent::kNotHandledError;
    }

    // What the analyzer measured is not measured again; other changes may have left levels stale.
    static void handleAssetsUpdated(const CMediaAssetArray& mediaAssets, const void* sender)
    {
        CMediaAssetArray inDatabase;
        for (CMediaAsset* mediaAsset : mediaAssets)
            if (CDatabase::isLibraryInDatabase(mediaAsset->getMediaAssetLibrary()))
                inDatabase.add(mediaAsset);
        if (inDatabase.getCount() == 0)
            return;
        bool isFromAnalyzer = (sender != nullptr) && (sender == sAnalysis().mAnalyzer);
        if (!isFromAnalyzer)
            sQueueForAnalysis(inDatabase);
        CDatabase::updateSmartSetsForMediaAssets(inDatabase);
    }

    static void relayAnalyzerProgress(const CEvent& event)
    {
        Float32 fraction = 0.0f;
        event.getParameter(kAnalyzerFractionParameter, 'sing', sizeof(fraction), &fraction);
        CEvent relayed(CDatabase::kAnalysisProgressKind);
        relayed.setStringParameter(kStatusParameter,
                *static_cast<const CString*>(event.getObjectParameter(kStatusParameter)));
        relayed.setParameter(kProgressParameter, 'sing', sizeof(fraction), &fraction);
        relayed.sendToRegisteredHandlers(nullptr);
    }
};

CDatabaseHandler& sHandler()
{
    static CDatabaseHandler* sObject = new CDatabaseHandler;
    return *sObject;
}

// Volume events reach the database from the start.
[[maybe_unused]] const bool sHandlerReady = (sHandler(), true);

// On the main thread the start returns once the thread's end was handled, so that the caller sees the result.
template <typename Thread> void sStartThread(CThreadX*& slot, const CFileX& file, bool flag, OSType startedKind,
        OSType finishedKind)
{
    sHandler();
    AssertFailIf(slot != nullptr);
    Thread* thread = new Thread(file, flag);
    slot = thread;
    CThreadX::holdCooperativeJobs(true);
    if (thread->start() != kNoError)
        sPostEvent(finishedKind);
    sSendEvent(startedKind, 0, nullptr);
    if (!CThreadX::isMainThread())
        return;

    SDatabaseState& state = sState();
    bool wasWaiting = state.mIsWaiting;
    state.mIsWaiting = true;
    while (slot == thread)
        Host::CRunLoop::getMain().run();
    // The other handlers' deliveries of the finished event.
    Host::CRunLoop::getMain().runOnePass();
    state.mIsWaiting = wasWaiting;
}

// The database's family: the user fields, the CD identification of assets and the date each was added.
void sRegisterDatabaseItems(CMetadataRegistry& registry)
{
    constexpr UInt32 kFamilyID = 'DBse';
    constexpr UInt32 kFamilyMask = 128;
    constexpr UInt32 kEditable = CMetadataItem::kMetadataItemFlagDisplayable | CMetadataItem::kMetadataItemFlagEditable;
    registry.registerFamily(kFamilyID, getDatabaseFamilyName(), kFamilyMask);
    for (UInt32 number = 1; getDatabaseUserFieldItemID(number) != 0; number++)
        registry.registerItem(kFamilyID, CDatabaseUserStringMetadataItem(getDatabaseUserFieldItemID(number)));
    for (UInt32 itemID : {(UInt32) 'DBdi', (UInt32) 'DBdt'})
        registry.registerItem(kFamilyID, CStringMetadataItem(itemID, sGetDatabaseItemName(itemID, false),
                sGetDatabaseItemName(itemID, true), kEditable));
    for (UInt32 itemID : {(UInt32) 'DBtr', (UInt32) 'DBin'})
        registry.registerItem(kFamilyID, TIntegerMetadataItem<UInt16>(itemID, sGetDatabaseItemName(itemID, false),
                sGetDatabaseItemName(itemID, true), kEditable));
    registry.registerItem(kFamilyID, CUniversalTimeMetadataItem('MAAd', sGetDatabaseItemName('MAAd', false),
            sGetDatabaseItemName('MAAd', true),
            CMetadataItem::kMetadataItemFlagReadOnly | CMetadataItem::kMetadataItemFlagDisplayable, 2, 1));
}

// The criteria's compare infos are made once per set, not once per asset.
bool sUpdateSmartSet(CMediaAssetSet& set, const CMediaAssetArray& mediaAssets)
{
    const CMetadataItemInclusionSettings& criteria = set.getSmartSettings();
    TPtrArray<CMetadataItemValueCompareInfo*> compareInfos =
            CDatabase::getMetadataRegistry()->createValueCompareInfos(criteria.getMetadataItemInfos());
    CMediaAssetArray matching =
            CQFMetadataRegistry::getMatchingMediaAssets(mediaAssets, criteria.getMethod(), compareInfos);
    std::unordered_set<const CMediaAsset*> matched(matching.begin(), matching.end());
    CMediaAssetArray added;
    CMediaAssetArray removed;
    for (CMediaAsset* mediaAsset : mediaAssets) {
        bool isHeld = set.containsMediaAsset(mediaAsset);
        if ((matched.count(mediaAsset) != 0) && !isHeld)
            added.add(mediaAsset, true);
        else if ((matched.count(mediaAsset) == 0) && isHeld)
            removed.add(mediaAsset, true);
    }
    if (added.getCount() > 0)
        set.addMediaAssets(added);
    if (removed.getCount() > 0)
        set.removeMediaAssets(removed);
    return (added.getCount() > 0) || (removed.getCount() > 0);
}

void sFillSmartSet(CMediaAssetSet& set)
{
    set.removeAllMediaAssets();
    sUpdateSmartSet(set, CDatabase::getAllMediaAssets());
}

void sSendAssetsRemoved(const CMediaAssetArray& mediaAssets)
{
    sSendEvent(CDatabase::kAssetsRemovedKind, CMediaAssetArray::kAssetsParameter, &mediaAssets);
}

// Announced and taken out of every set while its assets still exist, then deleted.
void sRemoveLibrary(CMediaAssetLibrary* library)
{
    sSendEvent(CDatabase::kLibraryRemovedKind, CDatabase::kLibraryParameter, library);
    CMediaAssetArray assets = library->getAllMediaAssets();
    CDatabase::removeMediaAssetsFromAllSets(assets);
    sSendAssetsRemoved(assets);
    sState().mFilelessAssets.removeFrom(assets);
}

} // namespace

struct CDatabaseSourceInfoInternals {
    CString mFilename;
    UInt32 mVersion;
};

CDatabaseSourceInfo::CDatabaseSourceInfo(const CDictionaryX& dictionary) :
        CDatabaseSourceInfo(dictionary.getString(kFilenameKey, CString()), dictionary.getUInt32(kVersionKey, 0))
{
}

CDatabaseSourceInfo::CDatabaseSourceInfo(const CString& filename, UInt32 version) :
        mInternals(new CDatabaseSourceInfoInternals{filename, version})
{
}

CDatabaseSourceInfo::~CDatabaseSourceInfo()
{
    delete mInternals;
}

const CString& CDatabaseSourceInfo::getFilename() const
{
    return mInternals->mFilename;
}

UInt32 CDatabaseSourceInfo::getVersion() const
{
    return mInternals->mVersion;
}

void CDatabaseSourceInfo::setVersion(UInt32 version)
{
    mInternals->mVersion = version;
}

CDictionaryX CDatabaseSourceInfo::getAsDictionary(const CDocumentContext& documentContext) const
{
    CDictionaryX dictionary = documentContext.createDictionary();
    dictionary.setString(kFilenameKey, mInternals->mFilename);
    dictionary.setUInt32(kVersionKey, mInternals->mVersion);
    return dictionary;
}

CString CDatabaseSourceInfo::getDescription() const
{
    return mInternals->mFilename + CString::make(" v%u", mInternals->mVersion);
}

UInt32 CDatabase::getMediaAssetLibraryCount()
{
    return sState().mLibraries.getCount();
}

CMediaAssetLibrary* CDatabase::getMediaAssetLibraryAtIndex(UInt32 index)
{
    AssertFailUnless(index < sState().mLibraries.getCount());
    return sState().mLibraries[index];
}

const TPtrArray<CMediaAssetLibrary*>& CDatabase::getMediaAssetLibraries()
{
    return sState().mLibraries;
}

UInt32 CDatabase::getMediaAssetSetCount()
{
    return sState().mSets.getCount();
}

CMediaAssetSet* CDatabase::getMediaAssetSetAtIndex(UInt32 index)
{
    AssertFailUnless(index < sState().mSets.getCount());
    return sState().mSets[index];
}

CMediaAssetArray& CDatabase::getMediaAssets()
{
    return sState().mFilelessAssets;
}

void CDatabase::removeMediaAsset(CMediaAsset* mediaAsset)
{
    sState().mFilelessAssets.remove(mediaAsset);
}

CMediaAssetArray CDatabase::getAllMediaAssets()
{
    CMediaAssetArray assets;
    for (CMediaAssetLibrary* library : sState().mLibraries)
        assets.addFrom(library->getAllMediaAssets());
    return assets;
}

UInt32 CDatabase::getMediaAssetCount()
{
    UInt32 count = 0;
    for (CMediaAssetLibrary* library : sState().mLibraries)
        count += library->getTotalMediaAssetCount();
    return count;
}

TPtrArray<CDatabaseSourceInfo*>& CDatabase::getSourceInfos()
{
    return sState().mSources;
}

CDatabaseSourceInfo* CDatabase::findSourceInfo(const CString& filename)
{
    for (CDatabaseSourceInfo* source : sState().mSources)
        if (source->getFilename() == filename)
            return source;
    return nullptr;
}

CMediaAssetLibrary* CDatabase::findMediaAssetLibraryByName(const CString& name)
{
    return CMediaAssetLibrary::findLibraryByName(name, sState().mLibraries);
}

CMediaAssetLibrary* CDatabase::findMediaAssetLibraryForFolder(const CFolderX& folder)
{
    for (CMediaAssetLibrary* library : sState().mLibraries) {
        CMediaAssetLibrary* found = library->findLibraryForFolder(folder);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

CMediaAssetLibrary* CDatabase::findMatchingMediaAssetLibrary(const CDictionaryX& library, bool resolveBookmark,
        const TPtrArray<CMediaAssetLibrary*>* excluded)
{
    auto isCandidate = [excluded](CMediaAssetLibrary* candidate) {
        return (excluded == nullptr) || !excluded->contains(candidate);
    };
    CFolderX folder = CMediaAssetLibrary::sGetLocationFromDictionary(library, resolveBookmark);
    bool hasFolder = folder.getURL().getCFURLRef() != nullptr;
    for (CMediaAssetLibrary* candidate : sState().mLibraries)
        if (hasFolder && isCandidate(candidate) && (candidate->getFolder() == folder))
            return candidate;
    // By name only for a folder that is not here: one that is here is another folder of the same name.
    CString folderName = CMediaAssetLibrary::sGetFolderNameFromDictionary(library);
    if (folderName.isEmpty() || (hasFolder && folder.doesExist()))
        return nullptr;
    for (CMediaAssetLibrary* candidate : sState().mLibraries)
        if (isCandidate(candidate) && (candidate->getFolderName() == folderName))
            return candidate;
    return nullptr;
}

bool CDatabase::isLibraryInDatabase(const CMediaAssetLibrary* library)
{
    return (library != nullptr) && sState().mLibraries.contains(library->getRootLibrary());
}

CMediaAsset* CDatabase::getMediaAssetByUniqueKey(const CString& key)
{
    return CMediaAssetLibrary::getMediaAssetByUniqueKey(key, sState().mLibraries);
}

void CDatabase::getMediaAssetsFromReferences(CMediaAssetArray& mediaAssets, const CDictionaryX& dictionary)
{
    CArrayX references = sGetDictionaries(dictionary, kLegacyReferencesKey);
    for (UInt32 i = 0; i < references.getCount(); i++) {
        CMediaAsset* mediaAsset = CMediaAssetLibrary::resolveMediaAssetReference(references.getDictionaryAtIndex(i),
                sState().mLibraries);
        if (mediaAsset != nullptr)
            mediaAssets.add(mediaAsset);
    }
}

CQFMetadataRegistry* CDatabase::getMetadataRegistry()
{
    static CQFMetadataRegistry* sRegistry = [] {
        auto* registry = new CQFMetadataRegistry;
        sRegisterDatabaseItems(*registry);
        return registry;
    }();
    return sRegistry;
}

CFileX CDatabase::findDatabaseFile(bool create)
{
    const CFolderX& library = *CFolderX::getUserLibraryFolder();
    CFileX candidate{CURLCFImplementation(), 0};
    for (const SLocation& location : sLocations) {
        CFolderX folder(library, CString(location.mFolderName));
        if (create && !folder.doesExist())
            folder.create();
        if (!folder.doesExist())
            continue;
        candidate = CFileX(folder, CString(location.mFilename), 0);
        if (create || candidate.doesExist())
            break;
    }
    return candidate;
}

CString CDatabase::getUniqueMachineID()
{
    static CLock sLock;
    sLock.lock();
    CString machineID = CPreferences::getString(sMachineIDPref(), CString());
    if (machineID.isEmpty()) {
        machineID = CUUID().getString();
        CPreferences::set(sMachineIDPref(), machineID);
    }
    sLock.unlock();
    CLogServices::logMessage(CString("Database - unique machine ID is ") + machineID + CString("."));
    return machineID;
}

void CDatabase::startReadThread(const CFileX& file, bool recordCounts)
{
    sStartThread<CDatabaseReadThread>(sState().mReadThread, file, recordCounts, kReadStartedKind,
            kReadFinishedKind);
}

void CDatabase::startWriteThread(const CFileX& file, bool resetModified)
{
    sStartThread<CDatabaseWriteThread>(sState().mWriteThread, file, resetModified, kWriteStartedKind,
            kWriteFinishedKind);
}

SError CDatabase::readDatabase(CReadArchive& archive, const CString& filename, bool recordCounts)
{
    SDatabaseState& state = sState();
    sPostDatabaseProgress('DBR2', CString("Reading data from file..."), 0.0f);
    sLogWithTime("Reading data from file... ");
    sPostDatabaseProgress('DBR2', CString("Opening file and unpacking data..."), 0.2f);
    sLogWithTime("Opening file and unpacking data... ");
    SError error = archive.open();
    if (error != kNoError) {
        LogErrorCode(error, CString("opening archive"));
        return error;
    }

    const CDictionaryX& root = *archive.getRootDictionary();
    sPostDatabaseProgress('DBR2', CString("Processing data..."), 0.4f);
    sLogWithTime("Processing data... ");
    sReadSources(root, filename);
    sReadLibraries(root, sGetLibraryMode(root));
    sReadSets(root);
    CLogServices::logMessage(CString::make("Database loaded %u libraries, %u sets, %u assets.",
            state.mLibraries.getCount(), state.mSets.getCount(), getMediaAssetCount()));
    CLogServices::logMessage(sTimeText());
    if (recordCounts) {
        state.mLoadedLibraryCount = state.mLibraries.getCount();
        state.mLoadedSetCount = state.mSets.getCount();
    }
    return kNoError;
}

SError CDatabase::writeDatabase(const CFileX& target, bool resetModified)
{
    return sDatabaseWriteToFile(target, resetModified);
}

bool CDatabase::isModified()
{
    SDatabaseState& state = sState();
    if ((state.mLibraries.getCount() != state.mLoadedLibraryCount) || (state.mSets.getCount() != state.mLoadedSetCount))
        return true;
    for (CMediaAssetLibrary* library : state.mLibraries)
        if (library->isModified())
            return true;
    for (CMediaAssetSet* set : state.mSets)
        if (set->isModified())
            return true;
    return false;
}

void CDatabase::saveIfModified()
{
    if (isModified())
        startWriteThread(findDatabaseFile(true), true);
}

void CDatabase::writeDatabaseToFile(const CFileX& file)
{
    startWriteThread(file, false);
}

void CDatabase::exportDatabase()
{
    CFileX file{CURLCFImplementation(), 0};
    if (SDatabaseInterface::runExportDatabasePanel(&file))
        writeDatabaseToFile(file);
}

void CDatabase::importDatabase()
{
    CFileX file{CURLCFImplementation(), 0};
    if (!SDatabaseInterface::runImportDatabasePanel(&file))
        return;

    bool replace = false;
    if (getMediaAssetLibraryCount() > 0) {
        CLogServices::logMessage(CString("\tHave existing libraries, asking user what to do..."));
        UInt32 action = SDatabaseInterface::askImportDatabaseAction();
        if (action == SDatabaseInterface::kImportCancel)
            return;
        replace = action == SDatabaseInterface::kImportReplace;
        if (replace)
            CLogServices::logMessage(CString("\tUser chose to replace existing content."));
    }
    stopBackgroundAnalysis();
    if (!readDatabaseFile(file, replace)) {
        startBackgroundAnalysis();
        return;
    }
    for (CMediaAssetLibrary* library : sState().mLibraries)
        sSendEvent(kLibraryAddedKind, kLibraryParameter, library);
    for (CMediaAssetSet* set : sState().mSets)
        sSendEvent(kSetAddedKind, kSetParameter, set);
    updateSmartSetsForMediaAssets(getAllMediaAssets());
    saveIfModified();
    startBackgroundAnalysis();
}

bool CDatabase::readDatabaseFile(const CFileX& file, bool replace)
{
    if (replace) {
        // Nothing goes for a file that does not open: it would bring nothing back.
        CReadArchive archive(file);
        SError error = archive.open();
        if (error != kNoError) {
            LogErrorCode(error, CString("opening archive"));
            file.logDescription();
            return false;
        }
        removeAllMediaAssetSets();
        removeAllMediaAssetLibraries();
        sState().mLoadedLibraryCount = 0;
        sState().mLoadedSetCount = 0;
    }
    startReadThread(file, false);
    return true;
}

void CDatabase::rebuildMediaAssetList()
{
    CMediaAssetArray& fileless = sState().mFilelessAssets;
    fileless.removeAll();
    for (CMediaAssetLibrary* library : sState().mLibraries)
        for (CMediaAsset* mediaAsset : library->getAllMediaAssets())
            if ((mediaAsset->getFileMediaInfoCount() == 0) &&
                    (mediaAsset->getMediaAssetLibrary()->getAvailability() == 1))
                fileless.add(mediaAsset);
    CLogServices::logMessage(CString::make("\t%u assets identified.", fileless.getCount()));
}

void CDatabase::importMetadata()
{
    SDatabaseInterface::startMetadataImporter();
}

void CDatabase::importITunesLibrary()
{
    SDatabaseInterface::beginITunesLibraryImport();
}

CMediaAssetLibrary* CDatabase::addMediaAssetLibrary(const CDictionaryX& dictionary, UInt32 mode)
{
    auto* library = new CMediaAssetLibrary(nullptr, dictionary, mode);
    sState().mLibraries.add(library);
    return library;
}

void CDatabase::removeMediaAssetLibrary(CMediaAssetLibrary* library)
{
    removeMediaAssetLibraries(CMediaAssetLibrary::Libraries(library));
}

void CDatabase::removeMediaAssetLibraries(const TPtrArray<CMediaAssetLibrary*>& libraries)
{
    for (CMediaAssetLibrary* library : libraries) {
        sRemoveLibrary(library);
        sState().mLibraries.remove(library);
        delete library;
    }
}

void CDatabase::removeAllMediaAssetLibraries()
{
    CMediaAssetLibrary::Libraries libraries;
    libraries.addFrom(sState().mLibraries);
    for (CMediaAssetLibrary* library : libraries)
        sRemoveLibrary(library);
    sState().mLibraries.removeAll();
    for (CMediaAssetLibrary* library : libraries)
        delete library;
}

CMediaAssetSet* CDatabase::findMediaAssetSetByPath(const CString& path)
{
    return CMediaAssetSet::findSetByPath(path, sState().mSets);
}

namespace {

void sRemoveFromTree(CMediaAssetSet& set, const CMediaAssetArray& mediaAssets)
{
    set.removeMediaAssets(mediaAssets);
    sSendEvent(CDatabase::kSetUpdatedKind, CDatabase::kSetParameter, &set);
    for (UInt32 i = 0; i < set.getChildCount(); i++)
        sRemoveFromTree(*set.getChildAtIndex(i), mediaAssets);
}

} // namespace

void CDatabase::removeMediaAssetsFromAllSets(const CMediaAssetArray& mediaAssets)
{
    for (CMediaAssetSet* set : sState().mSets)
        sRemoveFromTree(*set, mediaAssets);
}

CMediaAssetSet* CDatabase::createMediaAssetSet(const CString& name, CMediaAssetSet* parent,
        const CMediaAssetArray& mediaAssets)
{
    auto* set = new CMediaAssetSet(parent, false, CDictionaryX());
    set->setName(name);
    set->addMediaAssets(mediaAssets);
    if (parent == nullptr)
        sState().mSets.add(set);
    sSendEvent(kSetAddedKind, kSetParameter, set);
    return set;
}

CMediaAssetSet* CDatabase::createMediaAssetSetWithName(const CMediaAssetArray& mediaAssets)
{
    CString name;
    CMediaAssetSet* parent = nullptr;
    return SDatabaseInterface::askNewMediaAssetSetName(&name, &parent) ?
            createMediaAssetSet(name, parent, mediaAssets) : nullptr;
}

CMediaAssetSet* CDatabase::createMediaAssetSmartSet()
{
    auto* set = new CMediaAssetSet(nullptr, true, CDictionaryX());
    if (!SDatabaseInterface::editSmartSet(set)) {
        delete set;
        return nullptr;
    }
    sState().mSets.add(set);
    sFillSmartSet(*set);
    sSendEvent(kSetAddedKind, kSetParameter, set);
    return set;
}

void CDatabase::editMediaAssetSmartSet(CMediaAssetSet* set)
{
    if (!SDatabaseInterface::editSmartSet(set))
        return;
    sFillSmartSet(*set);
    sSendEvent(kSetUpdatedKind, kSetParameter, set);
}

CMediaAssetSet* CDatabase::duplicateMediaAssetSet(CMediaAssetSet* set)
{
    auto* copy = new CMediaAssetSet(*set, set->getName() + CString(" copy"));
    if (set->getParent() != nullptr)
        copy->setParent(set->getParent());
    else
        sState().mSets.add(copy);
    return copy;
}

void CDatabase::moveMediaAssetSet(CMediaAssetSet* set, CMediaAssetSet* newParent)
{
    sSendEvent(kSetRemovedKind, kSetParameter, set);
    sState().mSets.remove(set);
    set->setParent(newParent);
    if (newParent == nullptr)
        sState().mSets.add(set);
    sSendEvent(kSetAddedKind, kSetParameter, set);
}

void CDatabase::removeMediaAssetSet(CMediaAssetSet* set)
{
    removeMediaAssetSets(CMediaAssetSet::Sets(set));
}

void CDatabase::removeMediaAssetSets(const TPtrArray<CMediaAssetSet*>& sets)
{
    for (CMediaAssetSet* set : sets) {
        sState().mSets.remove(set);
        sSendEvent(kSetRemovedKind, kSetParameter, set);
        delete set;
    }
}

void CDatabase::removeAllMediaAssetSets()
{
    CMediaAssetSet::Sets sets;
    sets.addFrom(sState().mSets);
    for (CMediaAssetSet* set : sets)
        sSendEvent(kSetRemovedKind, kSetParameter, set);
    sState().mSets.removeAll();
    for (CMediaAssetSet* set : sets)
        delete set;
}

void CDatabase::addMediaAssetsToSet(const CMediaAssetArray& mediaAssets, CMediaAssetSet* set)
{
    set->addMediaAssets(mediaAssets);
    sSendEvent(kSetUpdatedKind, kSetParameter, set);
}

void CDatabase::removeMediaAssetsFromSets(const CMediaAssetArray& mediaAssets,
        const TPtrArray<CMediaAssetSet*>& sets)
{
    for (CMediaAssetSet* set : sets) {
        set->removeMediaAssets(mediaAssets);
        sSendEvent(kSetUpdatedKind, kSetParameter, set);
    }
}

void CDatabase::updateSmartSetsForMediaAssets(const CMediaAssetArray& mediaAssets)
{
    for (CMediaAssetSet* set : sState().mSets)
        if (set->isSmartSet() && sUpdateSmartSet(*set, mediaAssets))
            sSendEvent(kSetUpdatedKind, kSetParameter, set);
}

void CDatabase::startWatchingVolumes()
{
    static std::unique_ptr<Host::CMountWatcher> sWatcher;
    if (!sWatcher)
        sWatcher = std::make_unique<Host::CMountWatcher>([](int kind, void*) {
            CEvent(kVolumeEventClass, (OSType) kind).postToRegisteredHandlers(nullptr);
        }, nullptr);
}

struct CDatabaseStartLoadingLocalDatabaseThread::SInternals {
    CCondition mCondition;
    bool mIsLoaded = false;
};

CDatabaseStartLoadingLocalDatabaseThread::CDatabaseStartLoadingLocalDatabaseThread() :
        CThreadX(CString("Database Start Loading Local"), kFlagPostEvents, nullptr), mInternals(new SInternals)
{
    const UInt64 events[] = {((UInt64) CEvent::kClassCustom << 32) | CDatabase::kReadProgressKind,
            ((UInt64) CEvent::kClassCustom << 32) | CDatabase::kReadFinishedKind};
    CEvent::registerHandler(events, 2, this);
    CDatabase::startWatchingVolumes();
}

CDatabaseStartLoadingLocalDatabaseThread::~CDatabaseStartLoadingLocalDatabaseThread()
{
    CEvent::unregisterHandlerFromAllEvents(this);
    stop(&mInternals->mCondition);
    delete mInternals;
}

SError CDatabaseStartLoadingLocalDatabaseThread::handleEvent(const CEvent& event)
{
    switch (event.getKind()) {
        case CDatabase::kReadProgressKind: {
            Float32 fraction = 0.0f;
            event.getParameter(kProgressParameter, 'sing', sizeof(fraction), &fraction);
            postProgress(*static_cast<const CString*>(event.getObjectParameter(kStatusParameter)), fraction);
            return kNoError;
        }
        case CDatabase::kReadFinishedKind:
            mInternals->mCondition.lock();
            mInternals->mIsLoaded = true;
            mInternals->mCondition.signal();
            mInternals->mCondition.unlock();
            return kNoError;
        default:
            return CThreadX::handleEvent(event);
    }
}

UInt64 CDatabaseStartLoadingLocalDatabaseThread::doWork()
{
    CFileX file = CDatabase::findDatabaseFile(false);
    if (!file.doesExist())
        return 0;

    CDatabase::startReadThread(file, true);
    mInternals->mCondition.waitUntil([this] { return mInternals->mIsLoaded || shouldStop(); });
    return 0;
}

// MARK: Background analysis

const SUInt32Pref CDatabase::kConfirmRemoveAssetsPref("displayConfirmRemoveAssetAlert", 1);
const SUInt32Pref CDatabase::kAnalyzeInBackgroundPref("databaseAnalyzeAssetsInBackground", 1);

void CDatabase::setBackgroundAnalyzerProcs(const SAnalyzerProcs& procs)
{
    sAnalysis().mProcs = procs;
}

CThreadX* CDatabase::getBackgroundAnalyzer()
{
    SBackgroundAnalysis& analysis = sAnalysis();
    if ((analysis.mAnalyzer == nullptr) && (analysis.mProcs.mCreate != nullptr)) {
        analysis.mAnalyzer = analysis.mProcs.mCreate();
        // As one made at start-up would have by now, it waits until it is woken.
        analysis.mAnalyzer->sleepUntil(std::numeric_limits<Float64>::infinity());
    }
    return analysis.mAnalyzer;
}

void CDatabase::startBackgroundAnalysis()
{
    if (!sIsAnalyzingInBackground() || (getBackgroundAnalyzer() == nullptr))
        return;
    getBackgroundAnalyzer()->setEventHandler(&sHandler());
    CMediaAssetArray pending;
    for (CMediaAsset* mediaAsset : getAllMediaAssets())
        if (sAnalysis().mProcs.mNeedsAnalysis(*mediaAsset))
            pending.add(mediaAsset);
    sQueueForAnalysis(pending);
}

void CDatabase::stopBackgroundAnalysis()
{
    sSendEvent(kAnalysisPausedKind, 0, nullptr);
    if (sAnalysis().mAnalyzer != nullptr)
        sAnalysis().mAnalyzer->sleepUntil(std::numeric_limits<Float64>::infinity());
}

void CDatabase::setBackgroundAnalysisFromPreferences()
{
    if (sIsAnalyzingInBackground())
        startBackgroundAnalysis();
    else
        stopBackgroundAnalysis();
}

// MARK: Imports and removal

namespace {

// Names come from database files, also other computers' ones: only a plain path below the library folder is
// ever trashed or deleted.
bool sIsNameInsideFolder(const CString& name)
{
    std::string text(name.getCString());
    if (text.empty() || (text[0] == '/'))
        return false;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('/', start);
        std::string component = text.substr(start, (end == std::string::npos) ? std::string::npos : end - start);
        if (component.empty() || (component == ".") || (component == ".."))
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

// The files of the assets whose files are all present, each with its resource-fork companion when it has one.
void sCollectFiles(const CMediaAssetArray& mediaAssets, TPtrArray<CFileX*>& files)
{
    for (CMediaAsset* mediaAsset : mediaAssets) {
        if (mediaAsset->getAvailability() != CMediaAsset::kAvailabilityPresent)
            continue;
        const CFolderX& folder = mediaAsset->getMediaAssetLibrary()->getFolder();
        for (UInt32 i = 0; i < mediaAsset->getFileMediaInfoCount(); i++) {
            const CString& name = mediaAsset->getFileMediaInfoAtIndex(i)->getFilename();
            if (!sIsNameInsideFolder(name)) {
                CLogServices::logMessage(CString("Database - not touching the file outside its library: ") + name);
                continue;
            }
            auto* file = new CFileX(folder, name, 0);
            files.add(file);
            // Here a resource fork lives in the AppleDouble companion beside its file.
            auto* companion = new CFileX(file->getParentFolder(), CString("._") + file->getName(), 0);
            struct stat status;
            if ((::lstat(sPathOf(*companion).c_str(), &status) == 0) && S_ISREG(status.st_mode))
                files.add(companion);
            else
                delete companion;
        }
    }
}

void sTrashFiles(const TPtrArray<CFileX*>& files)
{
    TPtrArray<CFileX*> failed;
    CFileX::moveFilesToTrash(files, &failed);
    if (failed.isEmpty() || !SDatabaseInterface::askRemoveFilesNow(failed.getCount()))
        return;
    for (CFileX* file : failed) {
        SError error = file->remove();
        if (error != kNoError) {
            LogErrorCode(error, CString("removing file"));
            file->logDescription();
        }
    }
}

CMediaAssetLibrary* sAddTopLevelLibrary(const CString& name, const CFolderX& folder)
{
    CMediaAssetLibrary* library = CDatabase::addMediaAssetLibrary(CDictionaryX(), 2);
    library->setName(name);
    library->setLocation(folder);
    return library;
}

// A new top-level library for the folder under the name the user chooses; none when cancelled.
CMediaAssetLibrary* sCreateMediaAssetLibraryForFolder(const CFolderX& folder,
        TPtrArray<CMediaAssetLibrary*>& newLibraries)
{
    CString name = folder.getName();
    switch (SDatabaseInterface::askLibraryNameChoice(&name, false)) {
        case SDatabaseInterface::kLibraryNameNew:
            CLogServices::logMessage(CString("\tUser chose new library name: ") + name);
            break;
        case SDatabaseInterface::kLibraryNameReplace: {
            CLogServices::logMessage(CString("\tUser chose to replace library with name: ") + name);
            CMediaAssetLibrary* replaced = CDatabase::findMediaAssetLibraryByName(name);
            // One made by this import is queued with the folder import already: it must stay.
            if ((replaced != nullptr) && !newLibraries.contains(replaced))
                CDatabase::removeMediaAssetLibrary(replaced);
            break;
        }
        default:
            // Merging was not offered.
            return nullptr;
    }
    CMediaAssetLibrary* library = sAddTopLevelLibrary(name, folder);
    newLibraries.add(library);
    return library;
}

// The folder's library: its own, else a new child of its parent folder's library, else a new top-level one.
CMediaAssetLibrary* sLibraryForFolder(const CFolderX& folder, TPtrArray<CMediaAssetLibrary*>& newLibraries)
{
    CMediaAssetLibrary* library = CDatabase::findMediaAssetLibraryForFolder(folder);
    if (library != nullptr)
        return library;
    CMediaAssetLibrary* parent = CDatabase::findMediaAssetLibraryForFolder(folder.getParentFolder());
    if (parent == nullptr)
        return sCreateMediaAssetLibraryForFolder(folder, newLibraries);
    library = parent->addChildLibrary(CDictionaryX(), 2);
    library->setName(folder.getName());
    library->setLocation(folder);
    newLibraries.add(library);
    return library;
}

SInt32 sCompareFolderNames(CFolderX* first, CFolderX* second, void*)
{
    return first->getName().compareTo(second->getName(), CString::kCompareDefault);
}

} // namespace

void CDatabase::importFoldersAndFiles(TPtrArray<CFolderX*>& folders, TPtrArray<CFileX*>& files)
{
    TPtrArray<CMediaAssetLibrary*> newLibraries;
    auto queue = [&newLibraries](const CFolderX& folder, UInt32 options, const TPtrArray<CFileX*>& queued) {
        CMediaAssetLibrary* library = sLibraryForFolder(folder, newLibraries);
        if (library == nullptr) {
            cancelFolderImport();
            return false;
        }
        addFolderImport(library, options, queued);
        return true;
    };

    folders.sort(sCompareFolderNames);
    for (CFolderX* folder : folders)
        if (!queue(*folder, SFolderImportInterface::kModeWholeFolder, TPtrArray<CFileX*>()))
            return;
    TPtrArray<CFileX*> group;
    for (UInt32 i = 0; i < files.getCount(); i++) {
        group.add(files[i]);
        bool isLast = (i + 1 == files.getCount()) || !(files[i + 1]->getParentFolder() == files[i]->getParentFolder());
        if (!isLast)
            continue;
        if (!queue(files[i]->getParentFolder(), SFolderImportInterface::kModeListedFiles, group))
            return;
        group.removeAll();
    }
    for (CMediaAssetLibrary* library : newLibraries)
        sSendEvent(kLibraryAddedKind, kLibraryParameter, library);
    startFolderImport();
}

namespace {

CDatabase::SCDMetadataImporterProcs& sCDMetadataImporterProcs()
{
    static CDatabase::SCDMetadataImporterProcs sProcs;
    return sProcs;
}

// Merging and replacing name a top-level library that the user may have typed in: none means nothing to use.
CMediaAssetLibrary* sFindNamedLibrary(const CString& name)
{
    CMediaAssetLibrary* library = CDatabase::findMediaAssetLibraryByName(name);
    if (library == nullptr)
        CLogServices::logMessage(CString("\tNo library with name ") + name);
    return library;
}

// The library a CD metadata import fills, as the user chooses it; none when cancelled.
CMediaAssetLibrary* sChooseCDMetadataLibrary(const CFileX& file)
{
    CString name = file.getNameWithoutExtension();
    CFolderX folder;
    switch (SDatabaseInterface::askLibraryNameChoice(&name, true)) {
        case SDatabaseInterface::kLibraryNameNew:
            CLogServices::logMessage(CString("\tUser chose new library name: ") + name);
            CLogServices::logMessage(CString("\tGetting library folder..."));
            if (!SDatabaseInterface::chooseCDMetadataAssetFolder(name, &folder)) {
                CLogServices::logMessage(CString("\tUser cancelled choose library folder"));
                return nullptr;
            }
            CLogServices::logMessage(CString("\tUser chose:"));
            folder.logDescription();
            break;
        case SDatabaseInterface::kLibraryNameMerge:
            CLogServices::logMessage(CString("\tUser chose to merge library with name ") + name);
            return sFindNamedLibrary(name);
        case SDatabaseInterface::kLibraryNameReplace: {
            CLogServices::logMessage(CString("\tUser chose to replace library with name ") + name);
            CMediaAssetLibrary* replaced = sFindNamedLibrary(name);
            if (replaced == nullptr)
                return nullptr;
            folder = replaced->getFolder();
            CLogServices::logMessage(CString("\tRemoving existing library."));
            CDatabase::removeMediaAssetLibrary(replaced);
            break;
        }
        default:
            return nullptr;
    }
    CMediaAssetLibrary* library = sAddTopLevelLibrary(name, folder);
    sSendEvent(CDatabase::kLibraryAddedKind, CDatabase::kLibraryParameter, library);
    return library;
}

// The interface's two steps over the importer; false, logged, when the user cancels either.
bool sRunCDMetadataImport(CCDMetadataImporter* importer, const CMediaAssetArray& newAssets)
{
    CLogServices::logMessage(CString("\tShowing configuration"));
    if (!SDatabaseInterface::identifyCDMetadataFields(importer)) {
        CLogServices::logMessage(CString("\tUser cancelled setup"));
        return false;
    }
    CLogServices::logMessage(CString("\tDoing import"));
    bool isComplete = SDatabaseInterface::doCDMetadataImport(importer);
    if (!newAssets.isEmpty()) {
        CLogServices::logMessage(CString("\tUpdating database"));
        CDatabase::rebuildMediaAssetList();
        CDatabase::updateSmartSetsForMediaAssets(newAssets);
        CDatabase::saveIfModified();
    }
    if (!isComplete)
        CLogServices::logMessage(CString("\tUser cancelled import"));
    return isComplete;
}

} // namespace

void CDatabase::setCDMetadataImporterProcs(const SCDMetadataImporterProcs& procs)
{
    sCDMetadataImporterProcs() = procs;
}

bool CDatabase::importCDMetadataFile(const CFileX& file)
{
    const SCDMetadataImporterProcs& procs = sCDMetadataImporterProcs();
    if ((procs.mCreate == nullptr) || (procs.mDelete == nullptr)) {
        CLogServices::logMessage(CString("\tNo CD metadata importer in this program"));
        return false;
    }
    CMediaAssetLibrary* library = sChooseCDMetadataLibrary(file);
    if (library == nullptr)
        return false;

    CFileX sourceFile(file);
    CMediaAssetArray newAssets;
    CCDMetadataImporter* importer = procs.mCreate(&sourceFile, library, getMetadataRegistry(), &newAssets);
    bool isComplete = sRunCDMetadataImport(importer, newAssets);
    procs.mDelete(importer);
    return isComplete;
}

void CDatabase::updateMediaAssetLibraries(const TPtrArray<CMediaAssetLibrary*>& libraries)
{
    TPtrArray<CFolderX*> folders(true);
    CMediaAssetArray mediaAssets;
    for (CMediaAssetLibrary* library : libraries) {
        if (library->getAvailability() == 1)
            folders.add(new CFolderX(library->getFolder()));
        mediaAssets.addFrom(library->getMediaAssets());
    }
    if (!mediaAssets.isEmpty()) {
        for (CMediaAsset* mediaAsset : mediaAssets)
            mediaAsset->updateAvailability();
        CMediaAssetArray::sPostMediaAssetsUpdated(mediaAssets, nullptr);
    }
    TPtrArray<CFileX*> noFiles;
    importFoldersAndFiles(folders, noFiles);
}

void CDatabase::reconnectMediaAssetLibrary(CMediaAssetLibrary* library)
{
    CFolderX folder;
    if (!SDatabaseInterface::chooseReconnectFolder(library, &folder))
        return;
    library->setLocation(folder);
    postLibraryUpdated(library);
    rebuildMediaAssetList();
}

void CDatabase::postLibraryUpdated(CMediaAssetLibrary* library)
{
    sSendEvent(kLibraryUpdatedKind, kLibraryParameter, library);
    for (UInt32 i = 0; i < library->getChildCount(); i++)
        postLibraryUpdated(library->getChildAtIndex(i));
}

void CDatabase::removeMediaAssets(const CMediaAssetArray& mediaAssets, bool ask)
{
    if (ask && (CPreferences::getUInt32(kConfirmRemoveAssetsPref, CString()) == 1)) {
        bool suppress = false;
        if (!SDatabaseInterface::confirmRemoveMediaAssets(mediaAssets, &suppress))
            return;
        CPreferences::set(kConfirmRemoveAssetsPref, suppress ? 0 : 1);
    }

    // The caller's array may be a collection's own, which the removal changes.
    CMediaAssetArray removed;
    removed.addFrom(mediaAssets);
    TPtrArray<CMediaAssetLibrary*> libraries;
    for (CMediaAsset* mediaAsset : removed)
        if (!libraries.contains(mediaAsset->getMediaAssetLibrary()))
            libraries.add(mediaAsset->getMediaAssetLibrary());
    TPtrArray<CFileX*> files(true);
    sCollectFiles(removed, files);
    bool move = false;
    if (!files.isEmpty() && !SDatabaseInterface::askMoveFilesToTrash(removed, &move))
        return;

    removeMediaAssetsFromAllSets(removed);
    sSendAssetsRemoved(removed);
    sState().mFilelessAssets.removeFrom(removed);
    for (CMediaAsset* mediaAsset : removed)
        mediaAsset->getMediaAssetLibrary()->removeMediaAsset(mediaAsset);
    if (move && !files.isEmpty())
        sTrashFiles(files);
    for (CMediaAssetLibrary* library : libraries)
        sSendEvent(kLibraryUpdatedKind, kLibraryParameter, library);
}
