/*
 * Implements the search window's session: it owns the bins and recent searches, keeps one bin
 * current, and runs copying, processing and region spotting over media assets. Its state sits in
 * an internals object, which also supplies the callbacks that turn the document's root dictionary
 * into that state and back. Changes made through the bin and recent-search methods go out as
 * events carrying the session as sender, which is how a list showing them keeps up. When the
 * database reports removed assets, the same removal runs over the session's own collections.
 * Processor events pass through the session to its event handler, while the copier and spotter
 * report straight to the handler given at their start.
 */
#include "CSearchSession.h"

#include "CArchive.h"
#include "CArrayX.h"
#include "CData.h"
#include "CDatabase.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CEvent.h"
#include "CFileX.h"
#include "CFolderX.h"
#include "CLogServices.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetBin.h"
#include "CMediaAssetCopier.h"
#include "CMediaAssetCopierSettings.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaAssetProcessor.h"
#include "CMediaAssetRecentSearch.h"
#include "CReadArchive.h"
#include "CRegionSpotter.h"
#include "CSessionDocument.h"
#include "CStoredValues.h"
#include "SessionProcessSettings.h"
#include "XPreferences.h"

#include <memory>

namespace {

// The names of the five parts of a stored session. Reading and storing share them, so under a
// changed name the part is no longer found in documents already saved.
const CString kBinsKey("mediaAssetBins");
const CString kCurrentBinKey("currentMediaAssetBinUniqueKey");
const CString kRecentSearchesKey("mediaAssetRecentSearches");
const CString kCopySettingsKey("DBMediaObjectCopySettings");
const CString kProcessSettingsKey("DBMediaObjectProcessSettings");

// Each stored collection, its asset references resolved among the database's libraries.
template <typename T> void sReadCollections(const CDictionaryX& root, const CString& key, TPtrArray<T*>& collections)
{
    // New collections are appended to whatever the array holds, so the caller empties it first.
    // Array order is kept, which makes the first stored bin the first bin of the session.
    CArrayX stored = CStoredValues::getArrayOf(root, key, CArrayX::kItemTypeDictionary);
    auto* libraries = const_cast<TPtrArray<CMediaAssetLibrary*>*>(&CDatabase::getMediaAssetLibraries());
    for (UInt32 i = 0; i < stored.getCount(); i++)
        collections.add(new T(stored.getDictionaryAtIndex(i), CMediaAssetLibrary::sResolveMediaAssetReference,
                libraries));
}

template <typename T> CArrayX sStoreCollections(const TPtrArray<T*>& collections, const CDocumentContext& context)
{
    CArrayX array = context.createArray();
    for (T* collection : collections)
        array += collection->getAsDictionary(context);
    return array;
}

// The event carries a bare pointer, so the collection must be alive while handlers run. The sender
// lets a handler tell this session's events from those of another window's session.
void sSendCollectionEvent(OSType kind, OSType parameter, const void* collection, const void* sender)
{
    CEvent event(kind);
    event.setObjectParameter(parameter, collection);
    event.sendToRegisteredHandlers(sender);
}

// Every collection hears of the removal; the answer is whether any asset went.
template <typename T> bool sRemoveFromEach(const CMediaAssetArray& mediaAssets, const TPtrArray<T*>& collections,
        OSType kind, OSType parameter, const void* sender)
{
    // Compares each collection's count before and after. With counts 5 and 3 and two assets found
    // only in the first, 5 becomes 3 and sets the flag, then 3 stays 3 and leaves it set. The
    // removal stands outside the condition, so a flag already set does not skip later collections.
    // The event goes out even where the count did not change.
    bool isChanged = false;
    for (T* collection : collections) {
        UInt32 count = collection->getMediaAssetCount();
        collection->removeMediaAssets(mediaAssets);
        isChanged = isChanged || (collection->getMediaAssetCount() != count);
        sSendCollectionEvent(kind, parameter, collection, sender);
    }
    return isChanged;
}

// Reads what saveProcessSettingsAsLast wrote, so a new session starts with the settings last saved
// there.
CMediaAssetProcessSettings sLastProcessSettings()
{
    return CMediaAssetProcessSettings(sGetDictionaryXPref(CSearchSession::kLastProcessSettingsPref, CString::mEmpty));
}

} // namespace

const SPref CSearchSession::kLastProcessSettingsPref("searchLastProcessSettings");
const SPref CSearchSession::kLastConvertDestinationPref("searchLastConvertDestination");
const char* const CSearchSession::kDefaultBinName = "Default Bin";

// Outside readRoot and removeBin, the bins are never empty and the current bin is one of them;
// storing and the current-bin methods use that pointer without a check.
struct CSearchSessionInternals {
    // The arrays are made with true, which gives them ownership: removing an entry deletes it.
    explicit CSearchSessionInternals(CSearchSession& session) :
        mSession(session), mBins(true), mRecentSearches(true), mProcessSettings(sLastProcessSettings())
    {
        addDefaultBin();
    }
    // The three workers were handed pointers to settings and a request that live in this object,
    // so they are halted before any member is destroyed.
    ~CSearchSessionInternals()
    {
        mCopier.stop();
        mProcessor.stop();
        mSpotter.cancel();
    }

    void addDefaultBin();
    void readRoot(const CDictionaryX& root);
    static SError read(const CDictionaryX& root, void* userData);
    static void store(CDictionaryX& root, const CDocumentContext& context, void* userData);

    CSearchSession& mSession;
    std::unique_ptr<SSessionReadArchive> mReadArchive;
    TPtrArray<CMediaAssetBin*> mBins;
    // Points at an entry of the bins and owns nothing, so it must move on before that entry is
    // deleted.
    CMediaAssetBin* mCurrentBin = nullptr;
    TPtrArray<CMediaAssetRecentSearch*> mRecentSearches;
    // The copier holds its settings: they go after it.
    CMediaAssetCopierSettings mCopySettings;
    CMediaAssetCopier mCopier;
    CMediaAssetProcessor mProcessor;
    CMediaAssetProcessSettings mProcessSettings;
    CRegionSpotter mSpotter;
    // Kept as a member because the spotter is set up with a pointer to it and goes on using it
    // after startRegionSpotting has returned.
    SRegionSpotterRequest mSpottingRequest;
};

// Neither sends an event nor marks the session modified: a new or freshly read session gets its
// bin silently, and removeBin does both itself.
void CSearchSessionInternals::addDefaultBin()
{
    mCurrentBin = new CMediaAssetBin(CString(CSearchSession::kDefaultBinName));
    mBins.add(mCurrentBin);
}

SError CSearchSessionInternals::read(const CDictionaryX& root, void* userData)
{
    // Checked before anything is replaced, so settings that cannot be read leave the bins and
    // searches untouched.
    if (!CMediaAssetProcessSettings::isReadable(root.getDictionary(kProcessSettingsKey)))
        return kArchiveUnknownFormatError;
    auto& internals = *static_cast<CSearchSessionInternals*>(userData);
    internals.readRoot(root);
    // The settings just read may name a folder that is missing on this machine, so they get the
    // same check as those of a new session.
    internals.mSession.validateProcessSettings();
    return kNoError;
}

void CSearchSessionInternals::readRoot(const CDictionaryX& root)
{
    mBins.removeAll();
    mCurrentBin = nullptr;
    sReadCollections(root, kBinsKey, mBins);
    // The first bin is taken provisionally and a bin with the stored ID replaces it. With bins A,
    // B, C and the ID of B, A is chosen, then B, and C changes nothing. An empty or unknown ID
    // leaves A.
    CString currentID = root.getString(kCurrentBinKey, CString::mEmpty);
    for (CMediaAssetBin* bin : mBins)
        if ((mCurrentBin == nullptr) || (!currentID.isEmpty() && (bin->getUniqueID() == currentID)))
            mCurrentBin = bin;
    // A session is never without a current bin: saving and adding to it need one.
    if (mBins.isEmpty())
        addDefaultBin();

    mRecentSearches.removeAll();
    sReadCollections(root, kRecentSearchesKey, mRecentSearches);
    mCopySettings = CMediaAssetCopierSettings(root.getDictionary(kCopySettingsKey));
    mProcessSettings = CMediaAssetProcessSettings(root.getDictionary(kProcessSettingsKey));

    // Keys that have members of their own stay out of the general settings. What remains,
    // including keys this code does not know, is added back to the root by store, so it survives a
    // read and a save.
    CArrayX excludedKeys;
    for (const CString* key : {&kBinsKey, &kCurrentBinKey, &kRecentSearchesKey, &kCopySettingsKey,
            &kProcessSettingsKey})
        excludedKeys += *key;
    mSession.setSettings(CDictionaryX());
    mSession.setSettingsExcludingKeys(root, excludedKeys);
}

void CSearchSessionInternals::store(CDictionaryX& root, const CDocumentContext& context, void* userData)
{
    const auto& internals = *static_cast<const CSearchSessionInternals*>(userData);
    root.setArray(kBinsKey, sStoreCollections(internals.mBins, context));
    // Relies on there being a current bin, which readRoot and removeBin restore before they
    // finish.
    root.setString(kCurrentBinKey, internals.mCurrentBin->getUniqueID());
    if (!internals.mRecentSearches.isEmpty())
        root.setArray(kRecentSearchesKey, sStoreCollections(internals.mRecentSearches, context));
    root.setDictionary(kCopySettingsKey, internals.mCopySettings.getAsDictionary(context));
    root.setDictionary(kProcessSettingsKey, internals.mProcessSettings.getAsDictionary(context));
    root.addFrom(internals.mSession.getSettings());
}

CSearchSession::CSearchSession() : mInternals(new CSearchSessionInternals(*this))
{
    validateProcessSettings();
    // The registration key holds the event class in its upper 32 bits and the kind in the lower
    // 32; handleEvent shifts by 32 to get the class back.
    CEvent::registerHandler(((UInt64) CEvent::kClassCustom << 32) | CDatabase::kAssetsRemovedKind, this);
}

// Begins with a default bin like a session without a file; the document's content comes in with
// readFromFile.
CSearchSession::CSearchSession(const CFileX& file) : CSession(file), mInternals(new CSearchSessionInternals(*this))
{
    validateProcessSettings();
    CEvent::registerHandler(((UInt64) CEvent::kClassCustom << 32) | CDatabase::kAssetsRemovedKind, this);
}

CSearchSession::~CSearchSession()
{
    // Order matters: first no database event can arrive any more, then the handler is cleared, so
    // an event the processor sends while the internals stop it is answered by handleEvent without
    // being forwarded.
    CEvent::unregisterHandlerFromAllEvents(this);
    CSession::setEventHandler(nullptr);
    delete mInternals;
}

SError CSearchSession::handleEvent(const CEvent& event)
{
    if ((event.getClassAndKind() >> 32) != CEvent::kClassCustom)
        return CEvent::kNotHandledError;

    switch (event.getKind()) {
        case CMediaAssetProcessor::kKindStarted:
        case CMediaAssetProcessor::kKindProgress:
        case CMediaAssetProcessor::kKindItemDone:
        case CMediaAssetProcessor::kKindFinished:
            // These arrive because startProcessing names the session as the processor's handler.
            // Without a handler to forward to, they count as handled.
            return (getEventHandler() != nullptr) ? getEventHandler()->handleEvent(event) : kNoError;
        case CDatabase::kAssetsRemovedKind:
            // An event without the assets parameter is accepted and changes nothing.
            if (event.hasParameter(CMediaAssetArray::kAssetsParameter)) {
                const auto& removed =
                        *static_cast<const CMediaAssetArray*>(event.getObjectParameter(CMediaAssetArray::kAssetsParameter));
                removeMediaAssetsFromBins(removed, mInternals->mBins);
                removeMediaAssetsFromRecentSearches(removed, mInternals->mRecentSearches);
            }
            return kNoError;
        default:
            return CEvent::kNotHandledError;
    }
}

SError CSearchSession::readFromFile()
{
    CString failedStep;
    // A document that does not read leaves the session as it was, so that no save can replace it by an empty one.
    SError error = CSessionDocument::read(*this, mInternals->mReadArchive, CSearchSessionInternals::read, mInternals, failedStep);
    if (error != kNoError)
        LogErrorCode(error, failedStep);
    return error;
}

SError CSearchSession::writeToFile()
{
    CString failedStep;
    SError error = CSessionDocument::write(*this, CSearchSessionInternals::store, mInternals, failedStep);
    if (error != kNoError)
        LogErrorCode(error, failedStep);
    return error;
}

CString CSearchSession::getFileExtension() const
{
    return getSessionFileExtension();
}

const void* CSearchSession::getEventSender() const
{
    // Must be the same address the events are sent with. Handlers compare plain pointers, and a
    // pointer to one of the base classes could differ from this one.
    return this;
}

void CSearchSession::setDirty(bool dirty)
{
    CSession::setDirty(dirty);
}

UInt32 CSearchSession::getBinCount() const
{
    return mInternals->mBins.getCount();
}

CMediaAssetBin* CSearchSession::getBinAtIndex(UInt32 index) const
{
    // The index must be below getBinCount; it is not checked here.
    return mInternals->mBins[index];
}

CMediaAssetBin* CSearchSession::addBin(const CString& name)
{
    auto* bin = new CMediaAssetBin(name);
    // The bin joins the array before the event, so a handler that walks the session's bins finds
    // it there.
    mInternals->mBins.add(bin);
    setDirty(true);
    sSendCollectionEvent(kBinAddedKind, kBinParameter, bin, this);
    return bin;
}

void CSearchSession::removeBin(CMediaAssetBin* bin)
{
    // With bins A, B, C, removing the current A makes B current, and removing the current C makes
    // A current. Removing a bin that is not current leaves the current one alone.
    CSearchSessionInternals& internals = *mInternals;
    if (!internals.mBins.contains(bin))
        return;
    // The current bin moves on first, so that whoever shows the bin, told while it still lives, lets go of it and
    // marks the new current one; with no bin left, a default one is current before it is announced.
    if (bin == internals.mCurrentBin)
        internals.mCurrentBin = (internals.mBins[0] != bin) ? internals.mBins[0] :
                ((internals.mBins.getCount() > 1) ? internals.mBins[1] : nullptr);
    // Handlers still find the bin in the array. If it is the last one, getCurrentBin gives null
    // during this event, until the default bin is added below.
    sSendCollectionEvent(kBinRemovedKind, kBinParameter, bin, this);
    // Deletes the bin, so the pointer must not be used after this.
    internals.mBins.remove(bin);
    if (internals.mBins.isEmpty()) {
        internals.addDefaultBin();
        sSendCollectionEvent(kBinAddedKind, kBinParameter, internals.mCurrentBin, this);
    }
    setDirty(true);
}

CMediaAssetBin* CSearchSession::getCurrentBin() const
{
    return mInternals->mCurrentBin;
}

void CSearchSession::setCurrentBin(CMediaAssetBin* bin)
{
    // A bin of another session, or null, is ignored, which keeps the current bin one of the
    // session's own.
    if (!mInternals->mBins.contains(bin))
        return;
    mInternals->mCurrentBin = bin;
    // Which bin is current is stored in the document, so the choice alone counts as a
    // modification. No event tells of it.
    setDirty(true);
}

void CSearchSession::addMediaAssetsToCurrentBin(const CMediaAssetArray& mediaAssets)
{
    mInternals->mCurrentBin->addMediaAssets(mediaAssets);
    setDirty(true);
    sSendCollectionEvent(kBinChangedKind, kBinParameter, mInternals->mCurrentBin, this);
}

void CSearchSession::removeMediaAssetsFromCurrentBin(const CMediaAssetArray& mediaAssets)
{
    mInternals->mCurrentBin->removeMediaAssets(mediaAssets);
    // Marks the session modified even if none of the assets were in the bin, unlike
    // removeMediaAssetsFromBins, which compares counts.
    setDirty(true);
    sSendCollectionEvent(kBinChangedKind, kBinParameter, mInternals->mCurrentBin, this);
}

void CSearchSession::removeMediaAssetsFromBins(const CMediaAssetArray& mediaAssets,
        const TPtrArray<CMediaAssetBin*>& bins)
{
    // Closing a convert window removes its own assets: search sessions that never held them stay unmodified.
    if (sRemoveFromEach(mediaAssets, bins, kBinChangedKind, kBinParameter, this))
        setDirty(true);
}

UInt32 CSearchSession::getRecentSearchCount() const
{
    return mInternals->mRecentSearches.getCount();
}

CMediaAssetRecentSearch* CSearchSession::getRecentSearchAtIndex(UInt32 index) const
{
    return mInternals->mRecentSearches[index];
}

CMediaAssetRecentSearch* CSearchSession::addRecentSearch(const CString& searchString,
        const CMediaAssetArray& mediaAssets)
{
    auto* recentSearch = new CMediaAssetRecentSearch(searchString);
    // Filled before it is added and announced, so handlers of the event already see its assets. A
    // repeated search string gets a second entry, as no match with earlier ones is looked for.
    recentSearch->addMediaAssets(mediaAssets);
    mInternals->mRecentSearches.add(recentSearch);
    setDirty(true);
    sSendCollectionEvent(kRecentSearchAddedKind, kRecentSearchParameter, recentSearch, this);
    return recentSearch;
}

void CSearchSession::removeRecentSearch(CMediaAssetRecentSearch* recentSearch)
{
    if (!mInternals->mRecentSearches.contains(recentSearch))
        return;
    // Whoever shows it lets go of it before it goes.
    sSendCollectionEvent(kRecentSearchRemovedKind, kRecentSearchParameter, recentSearch, this);
    mInternals->mRecentSearches.remove(recentSearch);
    setDirty(true);
}

void CSearchSession::removeMediaAssetsFromRecentSearches(const CMediaAssetArray& mediaAssets,
        const TPtrArray<CMediaAssetRecentSearch*>& recentSearches)
{
    if (sRemoveFromEach(mediaAssets, recentSearches, kRecentSearchChangedKind, kRecentSearchParameter, this))
        setDirty(true);
}

CMediaAssetCopierSettings& CSearchSession::getCopySettings() const
{
    // The caller gets the session's own settings to change, even from a const session. Changes
    // made through the reference do not mark the session modified.
    return mInternals->mCopySettings;
}

SError CSearchSession::startCopying(const SMediaAssetProcessorUIInfo* info, CEventHandler* eventHandler,
        const CMediaAssetArray& mediaAssets)
{
    CSearchSessionInternals& internals = *mInternals;
    // The copier reports straight to the caller's handler, where processing goes through
    // handleEvent.
    internals.mCopier.setup(info, eventHandler, &internals.mCopySettings, mediaAssets);
    return internals.mCopier.start();
}

bool CSearchSession::isCopying() const
{
    return mInternals->mCopier.isRunning();
}

void CSearchSession::pauseCopying()
{
    mInternals->mCopier.pause();
}

void CSearchSession::resumeCopying()
{
    mInternals->mCopier.runNow();
}

void CSearchSession::stopCopying()
{
    mInternals->mCopier.stop();
}

CMediaAssetProcessSettings& CSearchSession::getProcessSettings() const
{
    // As with the copy settings, edits through this reference take effect in the session directly
    // but do not mark it modified.
    return mInternals->mProcessSettings;
}

void CSearchSession::saveProcessSettingsAsLast() const
{
    CDocumentContext context;
    // Affects sessions created later, which load this preference at construction; open sessions
    // keep their own settings.
    sSetDictionaryXPref(kLastProcessSettingsPref, mInternals->mProcessSettings.getAsDictionary(context));
}

void CSearchSession::validateProcessSettings()
{
    CMediaAssetProcessSettings& settings = mInternals->mProcessSettings;
    validateSessionOutputFormat(settings);
    // A destination that exists is kept, and the last one used is looked up only when it does not.
    if (settings.mDestFolder.doesExist())
        return;

    CData stored = CPreferences::getData(kLastConvertDestinationPref, CString::mEmpty);
    if (stored.getSize() == 0)
        return;
    CURLCFImplementation url = CURLCFImplementation::getFilesystemURLFromAliasData(stored, false);
    // The stored alias may no longer lead anywhere, or lead to a folder that is gone. The settings
    // then keep their missing destination, so a caller cannot take it for granted that the folder
    // exists afterwards.
    if ((url.getCFURLRef() != nullptr) && CFolderX(url).doesExist())
        settings.mDestFolder = CFolderX(url);
}

SError CSearchSession::startProcessing(const SMediaAssetProcessorUIInfo* info, const CMediaAssetArray& mediaAssets,
        const CMetadataRegistry* metadataRegistry)
{
    CSearchSessionInternals& internals = *mInternals;
    // The session itself is the handler, so progress reaches whichever event handler the session
    // has at that moment, not one fixed at the start.
    internals.mProcessor.setup(info, this, &internals.mProcessSettings, mediaAssets, metadataRegistry);
    return internals.mProcessor.start();
}

bool CSearchSession::isProcessing() const
{
    return mInternals->mProcessor.isProcessing();
}

void CSearchSession::pauseProcessing()
{
    mInternals->mProcessor.pause();
}

void CSearchSession::resumeProcessing()
{
    mInternals->mProcessor.runNow();
}

void CSearchSession::stopProcessing()
{
    mInternals->mProcessor.stop();
}

SError CSearchSession::startRegionSpotting(const SRegionSpotterUIInfo& info, CEventHandler* eventHandler,
        UInt32 destination, UInt32 trackDestination, const CMediaAssetArray& mediaAssets)
{
    CSearchSessionInternals& internals = *mInternals;
    // The request is filled before setup, which receives only its address. Each start overwrites
    // the same request.
    internals.mSpottingRequest.mDestination = destination;
    internals.mSpottingRequest.mTrackOption = trackDestination;
    internals.mSpottingRequest.mMediaAssets = mediaAssets;
    internals.mSpotter.setup(info, eventHandler, &internals.mSpottingRequest);
    return internals.mSpotter.start();
}

bool CSearchSession::isRegionSpotting() const
{
    return mInternals->mSpotter.isRunning();
}

void CSearchSession::pauseRegionSpotting()
{
    mInternals->mSpotter.pause();
}

void CSearchSession::resumeRegionSpotting()
{
    mInternals->mSpotter.runNow();
}

void CSearchSession::stopRegionSpotting()
{
    mInternals->mSpotter.cancel();
}

void CSearchSession::notifySearchSettingsChanged()
{
    // Sent without a sender and without parameters, unlike the bin and recent-search events, so a
    // handler cannot tell from it which session called.
    CEvent(kSearchSettingsChangedKind).sendToRegisteredHandlers(nullptr);
}
