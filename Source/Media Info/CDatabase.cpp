// The database's file and threads, its lists and look-ups, its own registry, and the handler of its events.

#include "CDatabaseInternals.h"

#include "Assertions.h"
#include "CArrayX.h"
#include "CData.h"
#include "CDatabaseUserStringMetadataItem.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CEvent.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CLogServices.h"
#include "CMediaAsset.h"
#include "CMediaInfoMetadataItems.h"
#include "CMountWatcher.h"
#include "CDiscMonitor.h"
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
#include "SUniversalTime.h"
#include "TNumericMetadataItem.h"
#include "CUniversalTimeMetadataItem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

using namespace DatabaseInternals;

namespace {

// These strings are the file format: reading looks up the same keys that saving writes, so a
// changed key makes existing files look as if that part were missing. kVersionKey is read in two
// places, inside a source entry and at the root.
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
constexpr OSType kSenderParameter = 'SECN';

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
// The order matters to findDatabaseFile: saves go to the first entry whose folder exists or can be
// made, while a search takes the first entry whose file exists.
constexpr SLocation sLocations[] = {{"Quillfen", "Asset Database.qfdb"}, {"Sonarium", "Sonarium Database"},
        {"Tessaly", "Tessaly Database"}};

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
    // CDatabaseStartLoadingLocalDatabaseThread::handleEvent reads progress back with the same
    // parameters, type code and size, so both ends have to change together.
    CEvent event(kind);
    event.setStringParameter(kStatusParameter, status);
    event.setParameter(kProgressParameter, 'sing', sizeof(fraction), &fraction);
    event.postToRegisteredHandlers(nullptr);
}

CArrayX sGetDictionaries(const CDictionaryX& dictionary, const CString& key)
{
    // An array of anything but dictionaries comes back empty. Callers can therefore loop up to the
    // count and call getDictionaryAtIndex without checking the stored type themselves.
    CArrayX array = dictionary.getArray(key);
    return (array.getItemType() == CArrayX::kItemTypeDictionary) ? array : CArrayX();
}

// A name in the folder that nothing holds: the name itself, else followed by the time in whole seconds (and a
// count, for names taken within one second).
CFileX sFreeFileNamed(const CFolderX& folder, const CString& name)
{
    CFileX file(folder, name, 0);
    struct stat status;
    // lstat looks at a link itself, so a link whose target is gone still counts as a taken name.
    // If "A" is taken at second 700000000, "A 700000000" is tried next, then "A 700000000-1".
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
    // Because lstat does not follow links, S_ISREG is false even for a link that points to a
    // regular file, and the link is left alone.
    if ((::lstat(sPathOf(leftover).c_str(), &status) == 0) && S_ISREG(status.st_mode) &&
            (status.st_uid == ::geteuid()))
        leftover.remove();
    // With the leftover gone this is the plain name again; with something else still there, it is
    // the name with the time added.
    return sFreeFileNamed(folder, kTemporaryName);
}

// The first save over a start-up file that could not be read keeps it beside the new one.
void sKeepUnreadableFile(const CFileX& target)
{
    SDatabaseState& state = sState();
    // The path is set by sReadFile on the read thread and taken here by the thread that writes,
    // hence the lock around both uses.
    state.mUnreadableLock.lock();
    bool isUnreadable = !state.mUnreadablePath.empty() && (state.mUnreadablePath == sPathOf(target));
    state.mUnreadablePath.clear();
    state.mUnreadableLock.unlock();
    if (!isUnreadable || !target.doesExist())
        return;

    // "Asset Database.qfdb" becomes "Asset Database.qfdb.unreadable", or that name with the time
    // added if it is taken. The rename works on a copy, since target must go on naming the place
    // where the new file will go.
    CFileX kept = sFreeFileNamed(target.getParentFolder(), target.getName() + kUnreadableSuffix);
    CFileX renamed(target);
    if (renamed.rename(kept.getName()) == kNoError)
        CLogServices::logMessage(CString("Database - kept the unreadable file ") +
                target.getURL().getFilesystemPath(0) + CString(" as ") + kept.getURL().getFilesystemPath(0));
}

// Each item's dictionary under the key, unless there are none; the progress runs from first over span.
template <typename Items> void sStoreArray(CDictionaryX& root, const CDocumentContext& context, const CString& key,
        const Items& items, const char* status, Float32 first, Float32 span)
{
    // An empty list leaves its key out of the root altogether, so a reader has to accept a missing
    // key as no items.
    UInt32 count = items.getCount();
    if (count == 0)
        return;
    CArrayX array = context.createArray();
    for (UInt32 i = 0; i < count; i++) {
        // With four libraries, first 0.333 and span 0.333, the third one (i = 2) posts 0.333 + 2 *
        // 0.333 / 4, about 0.5. The end of the span itself is not posted, and the early return
        // above keeps count from being zero here.
        sPostDatabaseProgress('DBW5', CString(status), first + i * span / count);
        array += items[i]->getAsDictionary(context);
    }
    root.setArray(key, array);
}

void sStoreRoot(CDictionaryX& root, const CDocumentContext& context)
{
    SDatabaseState& state = sState();
    sPostDatabaseProgress('DBW5', CString("Storing machine ID..."), 0.1f);
    // sGetLibraryMode compares this ID on reading to decide whether the bookmarks in the file may
    // be resolved.
    root.setString(kMachineIDKey, CDatabase::getUniqueMachineID());
    sStoreArray(root, context, kSourcesKey, state.mSources, "Storing database sources...", 0.1f, 0.2f);
    sLogWithTime("Storing libraries... ");
    sStoreArray(root, context, kLibrariesKey, state.mLibraries, "Storing libraries...", 0.333f, 0.333f);
    sLogWithTime("Storing sets... ");
    sStoreArray(root, context, kSetsKey, state.mSets, "Storing sets...", 0.667f, 0.333f);
}

SError sWriteArchive(const CFileX& file)
{
    sPostDatabaseProgress('DBW5', CString("Creating archive..."), 0.0f);
    sLogWithTime("Creating archive... ");
    CWriteArchive archive(file, CWriteArchive::kOptionCreateNew, kReferenceWidthCode);
    sPostDatabaseProgress('DBW5', CString("Opening archive..."), 0.05f);
    // The root dictionary is filled between a successful open and the close, and the context that
    // creates its arrays and dictionaries is built from this archive.
    SError error = archive.open();
    if (error != kNoError) {
        LogErrorCode(error, CString("opening archive"));
        return error;
    }

    CDocumentContext context(archive);
    sStoreRoot(*archive.getRootDictionary(), context);
    // Closing can fail as well as opening. Its error has to reach sDatabaseWriteToFile, which
    // would otherwise put an incomplete file in place of the target.
    error = archive.close();
    if (error != kNoError) {
        LogErrorCode(error, CString("closing archive"));
        return error;
    }
    sLogWithTime("Done ");
    return kNoError;
}

// The body of the write thread. Nothing of the target changes unless the new file is whole.
SError sDatabaseWriteToFile(const CFileX& target, bool resetModified)
{
    SDatabaseState& state = sState();
    sKeepUnreadableFile(target);
    CFileX temporary = sPrepareTemporaryFile(target);
    CLogServices::logMessage(CString("Database - Writing DB to file..."));
    target.logDescription();
    // The counts are taken before the archive is written. A library or set added after this point
    // is not in them, so isModified later finds a difference and still asks for a save.
    UInt32 libraryCount = state.mLibraries.getCount();
    UInt32 setCount = state.mSets.getCount();
    SError error = sWriteArchive(temporary);
    if (error != kNoError)
        return error;

    // The replacement is called on a copy because target is const.
    CFileX replaced(target);
    error = replaced.replaceContentsWith(temporary);
    if (error != kNoError) {
        target.logDescription();
        temporary.remove();
        return error;
    }

    // True for a save to the database's own file. An export passes false: the changes are then
    // still missing from the own file, and the modified flags and counts must go on saying so.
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
    // Sources are added to those already in the list, so the list grows with what each file brings
    // and is stored again with the next save.
    TPtrArray<CDatabaseSourceInfo*>& sources = sState().mSources;
    CArrayX stored = sGetDictionaries(root, kSourcesKey);
    for (UInt32 i = 0; i < stored.getCount(); i++) {
        auto* source = new CDatabaseSourceInfo(stored.getDictionaryAtIndex(i));
        sources.add(source);
        CLogServices::logMessage(CString("\tHas source: ") + source->getDescription());
    }
    // sStoreRoot writes no version at the root, so a file written by it is done here and adds just
    // the sources it lists. A file with a root version is itself a source.
    if (!root.containsKey(kVersionKey))
        return;

    // The entries just added are searched too, so a file that lists itself has that entry updated
    // instead of gaining a second one. A file "Sonarium Database" with root version 4 ends up as
    // the source "Sonarium Database v4".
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
    // Both sides are lowercased, so IDs that differ just in letter case still match. A file
    // without an ID gives an empty string and counts as another computer's.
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
    // A missing or mistyped entry gives a count of zero; the loop then does not run and the
    // division by count is not reached.
    CArrayX libraries = sGetDictionaries(root, kLibrariesKey);
    UInt32 count = libraries.getCount();
    for (UInt32 i = 0; i < count; i++) {
        // Libraries take the progress from 0.6 towards 0.8, where the sets go on: the second of
        // four libraries posts 0.6 + 1 * 0.05 = 0.65.
        sPostDatabaseProgress('DBR2', CString("Loading Libraries..."), 0.6f + i * (0.2f / count));
        CDictionaryX dictionary = libraries.getDictionaryAtIndex(i);
        // Libraries that were in the database before this read can match and are merged into;
        // those in added are passed as excluded. If an empty database reads two entries with the
        // folder name "Loops", the second does not match the first and becomes a library too.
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
    // Must run after sReadLibraries, since the sets resolve their asset references against
    // state.mLibraries. Sets are not matched with existing ones: each stored set becomes a new
    // one.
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
    // recordCounts is true for the start-up load and false for an import, so a failed import
    // leaves no mark. For the start-up file, the path is remembered so that sKeepUnreadableFile
    // can set the file aside before the first save over it.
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
    // stop() is called here and not left to the base class: mFile, which doWork uses, is destroyed
    // before the base destructor runs.
    ~CDatabaseReadThread() override { stop(); }

    UInt64 doWork() override
    {
        // sReadFile logs its errors and returns nothing, so the finished event below follows a
        // failed read as well. Whoever waits for the end of the read relies on that.
        sReadFile(mFile, mRecordCounts);
        // Posted and not sent, because the handler deletes this thread object and must not do so
        // from inside its own doWork.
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
    // As with the read thread, the stop has to come before mFile is destroyed.
    ~CDatabaseWriteThread() override { stop(); }

    UInt64 doWork() override
    {
        sDatabaseWriteToFile(mFile, mResetModified);
        // Posted after a failed write too. Without it the slot would stay occupied, cooperative
        // jobs would stay held and a waiting main thread would not go on.
        sPostEvent(CDatabase::kWriteFinishedKind);
        return 0;
    }

private:
    const CFileX mFile;
    const bool mResetModified;
};

// Holds the running threads and deletes each when it finishes, follows volume changes, relays the analyzer and
// keeps the smart sets up to date as assets change.
class CDatabaseStaticClass : public CEventHandler {
public:
    CDatabaseStaticClass()
    {
        // Each entry has the event class in the upper 32 bits and the kind in the lower 32, the
        // same layout that handleEvent takes apart.
        const UInt64 events[] = {sCustom(CMediaAssetArray::kAssetsUpdatedKind), sCustom(CDatabase::kReadFinishedKind),
                sCustom(CDatabase::kWriteFinishedKind),
                ((UInt64) CDatabase::kVolumeEventClass << 32) | CDatabase::kVolumeMountedKind,
                ((UInt64) CDatabase::kVolumeEventClass << 32) | CDatabase::kVolumeUnmountedKind};
        CEvent::registerHandler(events, sizeof(events) / sizeof(events[0]), this);
    }
    ~CDatabaseStaticClass() override { CEvent::unregisterHandlerFromAllEvents(this); }

    SError handleEvent(const CEvent& event) override
    {
        // The class is tested first because the switch below looks at the kind alone, and a volume
        // event's kind has meaning just within its own class.
        if ((event.getClassAndKind() >> 32) == CDatabase::kVolumeEventClass)
            return handleVolumeEvent();
        switch (event.getKind()) {
            case CMediaAssetArray::kAssetsUpdatedKind:
                // The sender is optional; an event without one is handled with a null sender.
                handleAssetsUpdated(*static_cast<const CMediaAssetArray*>(
                        event.getObjectParameter(CMediaAssetArray::kAssetsParameter)),
                        event.hasParameter(kSenderParameter) ? event.getObjectParameter(kSenderParameter) : nullptr);
                return kNoError;
            case CDatabase::kReadFinishedKind:
                // The slot is emptied first, so the calls below already see the read as ended.
                // Quitting the run loop inside finish does not cut this handler short: analysis
                // and list are dealt with before a waiting sStartThread goes on.
                finish(mReadThread);
                CDatabase::startBackgroundAnalysis();
                CDatabase::rebuildMediaAssetList();
                return kNoError;
            case CDatabase::kWriteFinishedKind:
                finish(mWriteThread);
                return kNoError;
            default:
                // Other kinds delivered to this object are offered to the analyzer, and
                // kNotHandledError is returned for those it does not take.
                return sHandleAnalyzerEvent(event) ? kNoError : CEvent::kNotHandledError;
        }
    }

    // The running threads, at most one of each.
    CThreadX* mReadThread = nullptr;
    CThreadX* mWriteThread = nullptr;

private:
    static UInt64 sCustom(OSType kind) { return ((UInt64) CEvent::kClassCustom << 32) | kind; }

    static void finish(CThreadX*& thread)
    {
        // The slot is passed by reference so that the member itself becomes null; the wait in
        // sStartThread and isReadingOrWriting both test it.
        delete thread;
        thread = nullptr;
        // Releases the hold that sStartThread took before it started the thread, so each start
        // needs exactly one finish.
        CThreadX::holdCooperativeJobs(false);
        // The loop is quit just when sStartThread is waiting in it. For a thread started from a
        // worker thread nobody waits there, and quitting would end the main loop of the program.
        if (sState().mIsWaiting)
            Host::CRunLoop::getMain().quit();
    }

    // Others see the volume event too.
    static SError handleVolumeEvent()
    {
        // Every library in the list is checked and announced, whether or not the volume concerned
        // it, as the event is not looked at for details.
        for (CMediaAssetLibrary* library : sState().mLibraries) {
            library->updateAvailability();
            sSendEvent(CDatabase::kLibraryUpdatedKind, CDatabase::kLibraryParameter, library);
        }
        return CEvent::kNotHandledError;
    }

    // What the analyzer measured is not measured again; other changes may have left levels stale.
    static void handleAssetsUpdated(const CMediaAssetArray& mediaAssets, const void* sender)
    {
        // Assets of libraries outside the database are dropped first, and nothing further happens
        // if none are left. The smart sets are updated for the rest even when the analyzer sent
        // the event; just the queueing is skipped then.
        CMediaAssetArray inDatabase;
        for (CMediaAsset* mediaAsset : mediaAssets)
            if (CDatabase::isLibraryInDatabase(mediaAsset->getMediaAssetLibrary()))
                inDatabase.add(mediaAsset);
        if (inDatabase.getCount() == 0)
            return;
        if (!sIsFromAnalyzer(sender))
            sQueueForAnalysis(inDatabase);
        CDatabase::updateSmartSetsForMediaAssets(inDatabase);
    }
};

CDatabaseStaticClass& sStaticObject()
{
    // Made on first use, so other static initialisers can call this in any order, and not deleted,
    // so the registered handler stays valid until the process ends.
    static CDatabaseStaticClass* sObject = new CDatabaseStaticClass;
    return *sObject;
}

// Volume events reach the database from the start.
[[maybe_unused]] const bool sStaticObjectReady = (sStaticObject(), true);

// On the main thread the start returns once the thread's end was handled, so that the caller sees the result.
template <typename Thread> void sStartThread(CThreadX*& slot, const CFileX& file, bool flag, OSType startedKind,
        OSType finishedKind)
{
    sStaticObject();
    // One read and one write may run side by side, but a second start of the same kind is a
    // caller's error while the slot is in use.
    AssertFailIf(slot != nullptr);
    Thread* thread = new Thread(file, flag);
    slot = thread;
    // The hold is taken before the thread starts, so that the release in finish cannot come ahead
    // of it.
    CThreadX::holdCooperativeJobs(true);
    // A thread that did not start will not run doWork and post its end. Posting the event here
    // lets finish delete the object, release the hold and end the wait below as usual.
    if (thread->start() != kNoError)
        sPostEvent(finishedKind);
    sSendEvent(startedKind, 0, nullptr);
    // A worker thread gets control back while the work is still going on and has to wait for the
    // finished event itself, as CDatabaseStartLoadingLocalDatabaseThread does.
    if (!CThreadX::isMainThread())
        return;

    SDatabaseState& state = sState();
    // Events are still handled while this waits, so a handler may start the other kind of thread
    // from within. Restoring the old value keeps the outer wait marked as waiting when the inner
    // one ends.
    bool wasWaiting = state.mIsWaiting;
    state.mIsWaiting = true;
    // run() can return because the other slot's thread finished, so the slot is tested again each
    // time. finish sets it to null.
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
    // Field numbers start at 1 and end at the first one without an item ID, so there is no count
    // to keep in step here.
    for (UInt32 number = 1; getDatabaseUserFieldItemID(number) != 0; number++)
        registry.registerItem(kFamilyID, CDatabaseUserStringMetadataItem(getDatabaseUserFieldItemID(number)));
    for (UInt32 itemID : {(UInt32) 'DBdi', (UInt32) 'DBdt'})
        registry.registerItem(kFamilyID, CStringMetadataItem(itemID, sGetDatabaseItemName(itemID, false),
                sGetDatabaseItemName(itemID, true), kEditable));
    // Stored as UInt16, so values lie between 0 and 65535.
    for (UInt32 itemID : {(UInt32) 'DBtr', (UInt32) 'DBin'})
        registry.registerItem(kFamilyID, TIntegerMetadataItem<UInt16>(itemID, sGetDatabaseItemName(itemID, false),
                sGetDatabaseItemName(itemID, true), kEditable));
    // Displayable but read-only, unlike the items above, which the user may edit.
    registry.registerItem(kFamilyID, CUniversalTimeMetadataItem('MAAd', sGetDatabaseItemName('MAAd', false),
            sGetDatabaseItemName('MAAd', true),
            CMetadataItem::kMetadataItemFlagReadOnly | CMetadataItem::kMetadataItemFlagDisplayable, 2, 1));
}

// Merging, unless there is something to replace and the user chooses so (or cancels).
UInt32 sAskImportAction()
{
    // Just the libraries are counted: a database that holds nothing but sets is merged into
    // without a question.
    if (CDatabase::getMediaAssetLibraryCount() == 0)
        return SDatabaseInterface::kImportMerge;
    CLogServices::logMessage(CString("\tHave existing libraries, asking user what to do..."));
    UInt32 action = SDatabaseInterface::askImportDatabaseAction();
    if (action == SDatabaseInterface::kImportReplace)
        CLogServices::logMessage(CString("\tUser chose to replace existing content."));
    return action;
}

void sAnnounceEverything()
{
    // Libraries are announced before the sets that refer to their assets. After a merging import
    // this includes libraries and sets that were there before, so a handler must expect objects it
    // already knows.
    for (CMediaAssetLibrary* library : sState().mLibraries)
        sSendEvent(CDatabase::kLibraryAddedKind, CDatabase::kLibraryParameter, library);
    for (CMediaAssetSet* set : sState().mSets)
        sSendEvent(CDatabase::kSetAddedKind, CDatabase::kSetParameter, set);
}

} // namespace

SDatabaseState& DatabaseInternals::sState()
{
    // Created on first use and kept until the process ends, so static initialisers and threads
    // that run late can still reach it.
    static SDatabaseState* sDatabase = new SDatabaseState;
    return *sDatabase;
}

CEventHandler& DatabaseInternals::sHandler()
{
    return sStaticObject();
}

void DatabaseInternals::sSendEvent(OSType kind, OSType parameter, const void* object)
{
    CEvent event(kind);
    // A parameter code of 0 means an event without an object, as sStartThread sends for its
    // started kinds.
    if (parameter != 0)
        event.setObjectParameter(parameter, object);
    event.sendToRegisteredHandlers(nullptr);
}

void DatabaseInternals::sPostEvent(OSType kind)
{
    CEvent(kind).postToRegisteredHandlers(nullptr);
}

std::string DatabaseInternals::sPathOf(const CFileX& file)
{
    // Copied into a std::string because the URL and path objects the characters come from are
    // temporaries that end with this statement.
    return std::string(file.getURL().getFilesystemPath(0).getCString());
}

struct CDatabaseSourceInfoInternals {
    CString mFilename;
    UInt32 mVersion;
};

// Reads what getAsDictionary writes. Missing entries give an empty filename and version 0 instead
// of an error.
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
    // A source with filename "Tessaly Database" and version 2 reads "Tessaly Database v2".
    return mInternals->mFilename + CString::make(" v%u", mInternals->mVersion);
}

UInt32 CDatabase::getMediaAssetLibraryCount()
{
    return sState().mLibraries.getCount();
}

CMediaAssetLibrary* CDatabase::getMediaAssetLibraryAtIndex(UInt32 index)
{
    // An index at or past the count is a caller's error, not a request for null.
    AssertFailUnless(index < sState().mLibraries.getCount());
    return sState().mLibraries[index];
}

const TPtrArray<CMediaAssetLibrary*>& CDatabase::getMediaAssetLibraries()
{
    // This is the live list and not a copy: reading, importing and removing libraries change it
    // under a caller that is still looping over it.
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
    // Despite the name, this is the list rebuildMediaAssetList fills, with assets that have no
    // file media info. getAllMediaAssets gathers the assets of all libraries.
    return sState().mFilelessAssets;
}

void CDatabase::removeMediaAsset(CMediaAsset* mediaAsset)
{
    // Takes the asset off that list alone; its library is not changed.
    sState().mFilelessAssets.remove(mediaAsset);
}

CMediaAssetArray CDatabase::getAllMediaAssets()
{
    // Gathered anew on each call, in the order of the libraries. For the number alone,
    // getMediaAssetCount adds up the totals without building an array.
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
        // The library asked decides which library to return, so the result need not be the one in
        // the list. The first answer wins.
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
    // The folder decides before the name does: all candidates are compared by folder first, so a
    // library with the right folder wins over an earlier one that merely shares the name.
    CFolderX folder = CMediaAssetLibrary::sGetLocationFromDictionary(library, resolveBookmark);
    bool hasFolder = folder.getURL().getCFURLRef() != nullptr;
    for (CMediaAssetLibrary* candidate : sState().mLibraries)
        if (hasFolder && isCandidate(candidate) && (candidate->getFolder() == folder))
            return candidate;
    // By name only for a folder that is not here: one that is here is another folder of the same name.
    CString folderName = CMediaAssetLibrary::sGetFolderNameFromDictionary(library);
    // If the stored folder "Loops" is on a volume that is not mounted, a library named "Loops" may
    // match. If that folder exists here and no candidate has it, the result is null and
    // sReadLibraries adds a separate library.
    if (folderName.isEmpty() || (hasFolder && folder.doesExist()))
        return nullptr;
    for (CMediaAssetLibrary* candidate : sState().mLibraries)
        if (isCandidate(candidate) && (candidate->getFolderName() == folderName))
            return candidate;
    return nullptr;
}

bool CDatabase::isLibraryInDatabase(const CMediaAssetLibrary* library)
{
    // The list holds root libraries, so a library further down is looked up through its root. Null
    // gives false, which lets handleAssetsUpdated pass an asset's library unchecked.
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
        // References that no longer resolve are left out, so fewer assets may be added than were
        // stored. What mediaAssets already held stays.
        if (mediaAsset != nullptr)
            mediaAssets.add(mediaAsset);
    }
}

CQFMetadataRegistry* CDatabase::getMetadataRegistry()
{
    // The initialiser runs once, even with several threads calling, and the items are registered
    // before any caller gets the pointer.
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
        // When saving, a missing folder is made, and the next location is tried just if that
        // fails.
        if (create && !folder.doesExist())
            folder.create();
        if (!folder.doesExist())
            continue;
        candidate = CFileX(folder, CString(location.mFilename), 0);
        // For saving, the first usable folder settles it, whether or not the file is there yet.
        // For loading, the search goes on to the older names; if none exists, the result is the
        // last candidate or an empty file, so the caller has to test doesExist.
        if (create || candidate.doesExist())
            break;
    }
    return candidate;
}

CString CDatabase::getUniqueMachineID()
{
    static CLock sLock;
    // Without the lock, two threads that both find the preference empty would make two different
    // IDs, and a file stored with the losing one would later seem to come from another computer.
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
    // On the main thread this returns after the read has ended and its finished event was handled;
    // on another thread it returns right after the start.
    sStartThread<CDatabaseReadThread>(sStaticObject().mReadThread, file, recordCounts, kReadStartedKind,
            kReadFinishedKind);
}

void CDatabase::startWriteThread(const CFileX& file, bool resetModified)
{
    sStartThread<CDatabaseWriteThread>(sStaticObject().mWriteThread, file, resetModified, kWriteStartedKind,
            kWriteFinishedKind);
}

SError CDatabase::readDatabase(CReadArchive& archive, const CString& filename, bool recordCounts)
{
    SDatabaseState& state = sState();
    sPostDatabaseProgress('DBR2', CString("Reading data from file..."), 0.0f);
    sLogWithTime("Reading data from file... ");
    sPostDatabaseProgress('DBR2', CString("Opening file and unpacking data..."), 0.2f);
    sLogWithTime("Opening file and unpacking data... ");
    // Opening is the one step whose failure is returned, and it comes before any change to the
    // lists. From here on the content is added to what the database already holds.
    SError error = archive.open();
    if (error != kNoError) {
        LogErrorCode(error, CString("opening archive"));
        return error;
    }

    // A reference to the archive's own root dictionary, so the archive must outlive all the
    // reading below.
    const CDictionaryX& root = *archive.getRootDictionary();
    sPostDatabaseProgress('DBR2', CString("Processing data..."), 0.4f);
    sLogWithTime("Processing data... ");
    sReadSources(root, filename);
    sReadLibraries(root, sGetLibraryMode(root));
    sReadSets(root);
    CLogServices::logMessage(CString::make("Database loaded %u libraries, %u sets, %u assets.",
            state.mLibraries.getCount(), state.mSets.getCount(), getMediaAssetCount()));
    CLogServices::logMessage(sTimeText());
    // An import does not record the counts. With 3 libraries loaded at start-up and 2 added by an
    // import, isModified compares 5 with 3 and importDatabase saves the result.
    if (recordCounts) {
        state.mLoadedLibraryCount = state.mLibraries.getCount();
        state.mLoadedSetCount = state.mSets.getCount();
    }
    return kNoError;
}

SError CDatabase::writeDatabase(const CFileX& target, bool resetModified)
{
    // Runs on the calling thread and returns the error, whereas startWriteThread reports no more
    // than that the write has ended.
    return sDatabaseWriteToFile(target, resetModified);
}

bool CDatabase::isModified()
{
    SDatabaseState& state = sState();
    // The flags below belong to the libraries and sets still in the lists, so a removed one can no
    // longer report a change; the counts show it.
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

bool CDatabase::isReadingOrWriting()
{
    // A slot stays set until the main thread has handled the finished event, so this can still be
    // true shortly after the thread's work is done.
    return (sStaticObject().mReadThread != nullptr) || (sStaticObject().mWriteThread != nullptr);
}

void CDatabase::saveIfModified()
{
    // Asking for a file to create leads to the current edition's folder, even when the data was
    // loaded from an older edition's file, which is left as it is.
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
    // Asked before anything is stopped or removed, so cancelling either the panel or this question
    // leaves the database as it was.
    UInt32 action = sAskImportAction();
    if (action == SDatabaseInterface::kImportCancel)
        return;

    // The analysis works on assets that a replacing import is about to remove, so it is stopped
    // first.
    stopBackgroundAnalysis();
    // The steps below need the read to be complete, which holds on the main thread, where the
    // start waits for the end. False means that a replacement was refused because the file did not
    // open; no finished event follows then, so the analysis is restarted here.
    if (!readDatabaseFile(file, action == SDatabaseInterface::kImportReplace)) {
        startBackgroundAnalysis();
        return;
    }
    sAnnounceEverything();
    updateSmartSetsForMediaAssets(getAllMediaAssets());
    saveIfModified();
    startBackgroundAnalysis();
}

bool CDatabase::readDatabaseFile(const CFileX& file, bool replace)
{
    if (replace) {
        // Nothing goes for a file that does not open: it would bring nothing back.
        CReadArchive archive(file);
        // Opened here just as a test; the read thread opens the file again with an archive of its
        // own.
        SError error = archive.open();
        if (error != kNoError) {
            LogErrorCode(error, CString("opening archive"));
            file.logDescription();
            return false;
        }
        // The sets go first because they refer to assets that belong to the libraries.
        removeAllMediaAssetSets();
        removeAllMediaAssetLibraries();
        // With the old counts left in place, replacing 3 libraries by 3 others would look
        // unchanged to isModified. Compared with 0 they count as modified, and the import is
        // saved.
        sState().mLoadedLibraryCount = 0;
        sState().mLoadedSetCount = 0;
    }
    startReadThread(file, false);
    // True means that the read was started, not that it succeeded. A merging import does not test
    // the file first, so its failure shows in the log alone.
    return true;
}

void CDatabase::rebuildMediaAssetList()
{
    CMediaAssetArray& fileless = sState().mFilelessAssets;
    // The list is built from nothing each time, since a read may have added or merged any number
    // of assets. The finished event of each read calls this.
    fileless.removeAll();
    for (CMediaAssetLibrary* library : sState().mLibraries)
        for (CMediaAsset* mediaAsset : library->getAllMediaAssets())
            if ((mediaAsset->getFileMediaInfoCount() == 0) &&
                    (mediaAsset->getMediaAssetLibrary()->getAvailability() == 1))
                fileless.add(mediaAsset);
    CLogServices::logMessage(CString::make("\t%u assets identified.", fileless.getCount()));
}


void CDatabase::startWatchingVolumes()
{
    // Both watchers are made once and kept, so further calls change nothing.
    static std::unique_ptr<Host::CMountWatcher> sWatcher;
    static std::unique_ptr<Host::CDiscMonitor> sDiscMonitor;
    if (!sWatcher)
        sWatcher = std::make_unique<Host::CMountWatcher>([](int kind, void*) {
            // The watcher's kind is used unchanged as the event kind, so its numbers have to agree
            // with kVolumeMountedKind and kVolumeUnmountedKind for the database to receive the
            // event.
            CEvent(kVolumeEventClass, (OSType) kind).postToRegisteredHandlers(nullptr);
        }, nullptr);
    // Audio CDs mount no file system here: the disc monitor gives each disc a volume of its own.
    if (!sDiscMonitor)
        sDiscMonitor = std::make_unique<Host::CDiscMonitor>([](int kind, SInt16 reference, void*) {
            CEvent event(kVolumeEventClass, (OSType) kind);
            // Events from the disc monitor carry a volume reference and those from the mount
            // watcher do not, so a handler has to check for the parameter before it reads it.
            event.setParameter(kVolumeReferenceParameter, 'shor', sizeof(reference), &reference);
            event.postToRegisteredHandlers(nullptr);
        }, nullptr);
}

struct CDatabaseStartLoadingLocalDatabaseThread::SInternals {
    CCondition mCondition;
    // Set by the event handler and read by doWork, on different threads, so it is changed under
    // the lock of mCondition.
    bool mIsLoaded = false;
};

CDatabaseStartLoadingLocalDatabaseThread::CDatabaseStartLoadingLocalDatabaseThread() :
        CThreadX(CString("Database Start Loading Local"), kFlagPostEvents, nullptr), mInternals(new SInternals)
{
    const UInt64 events[] = {((UInt64) CEvent::kClassCustom << 32) | CDatabase::kReadProgressKind,
            ((UInt64) CEvent::kClassCustom << 32) | CDatabase::kReadFinishedKind};
    // Registered before the thread can start, so that the finished event of its read cannot be
    // missed.
    CEvent::registerHandler(events, 2, this);
    CDatabase::startWatchingVolumes();
}

CDatabaseStartLoadingLocalDatabaseThread::~CDatabaseStartLoadingLocalDatabaseThread()
{
    // The order counts: first no more events arrive that would touch mInternals, then the stop
    // wakes doWork from its wait on the condition, and then the condition itself can be deleted.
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
            // Setting the flag and signalling under the lock means that doWork either sees the
            // flag before it waits or is woken by the signal.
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
    // With no database file, as on a first start, no read is started, and so no finished event
    // comes that could be waited for.
    if (!file.doesExist())
        return 0;

    CDatabase::startReadThread(file, true);
    // startReadThread returned at once because this is not the main thread. A read that has
    // already ended passes the condition immediately, a failed read ends the wait too, and
    // shouldStop lets the destructor break it off.
    mInternals->mCondition.waitUntil([this] { return mInternals->mIsLoaded || shouldStop(); });
    return 0;
}

