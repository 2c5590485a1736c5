#include "CMediaAssetSearchEngine.h"

#include "CEvent.h"
#include "CLock.h"
#include "CLogServices.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetSearchTexts.h"
#include "CMetadataItem.h"
#include "CSystemInfo.h"
#include "CText.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const CString sWorkerName("Media Asset Search Engine Worker");
// The neighbouring assets a worker takes at a time: assets made together lie together in memory, so a run reads far
// fewer pages than every Nth asset would; long enough that taking it costs nothing beside testing it, short enough
// that the workers end together.
constexpr UInt32 kAssetsPerRun = 2048;
// How far ahead of the asset being tested its successors' objects, then their kept texts, are read.
constexpr UInt32 kAssetsAhead = 16;
constexpr UInt32 kTextsAhead = 8;

// The first and the last line of an object: it may straddle two.
void sPrefetch(const void* object, size_t size)
{
    __builtin_prefetch(object);
    __builtin_prefetch(static_cast<const char*>(object) + size - 1);
}

// Whether the key (not empty) occurs in the text. Most texts are a few dozen bytes, where a search for the key's
// first byte stops at every frequent letter: sixteen places at a time are tested for the key's first and last
// byte, and only those holding both are compared.
bool sContains(std::string_view text, std::string_view key)
{
    if (key.size() > text.size())
        return false;

    const char* units = text.data();
    size_t placeCount = text.size() - key.size() + 1;
    size_t last = key.size() - 1;
    auto isAt = [&](size_t place) {
        return (units[place] == key[0]) && (units[place + last] == key[last]) &&
                (std::memcmp(units + place + 1, key.data() + 1, (last > 0) ? last - 1 : 0) == 0);
    };
#if defined(__SSE2__)
    if (placeCount >= 16) {
        const __m128i first = _mm_set1_epi8(key[0]);
        const __m128i final = _mm_set1_epi8(key[last]);
        auto anyAt = [&](size_t place) {
            __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + place));
            __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + place + last));
            for (unsigned mask = (unsigned) _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(starts, first),
                         _mm_cmpeq_epi8(ends, final)));
                    mask != 0; mask &= mask - 1)
                if (std::memcmp(units + place + __builtin_ctz(mask), key.data(), key.size()) == 0)
                    return true;
            return false;
        };
        // The last sixteen places may overlap places already tested.
        for (size_t place = 0; place + 16 <= placeCount; place += 16)
            if (anyAt(place))
                return true;
        return ((placeCount % 16) != 0) && anyAt(placeCount - 16);
    }
#endif
    for (size_t place = 0; place < placeCount; place++)
        if (isAt(place))
            return true;
    return false;
}

// A key folded, in both forms of the kept texts: a key with a unit from 256 up is in no narrow text.
struct SFoldedKey {
    std::u16string mWide;
    std::string mNarrow;
    bool mHasNarrow = true;

    bool isIn(const CMediaAssetSearchTexts& texts) const
    {
        if (texts.isNarrow())
            return mHasNarrow && sContains(texts.getNarrowText(), mNarrow);
        return texts.getWideText().find(mWide) != std::u16string_view::npos;
    }
};

std::vector<SFoldedKey> sFoldKeys(const TPtrArray<CString*>& keys)
{
    std::vector<SFoldedKey> folded(keys.getCount());
    for (UInt32 i = 0; i < keys.getCount(); i++) {
        SFoldedKey& key = folded[i];
        CMediaAssetSearchTexts::fold(*keys[i], key.mWide);
        for (char16_t unit : key.mWide)
            key.mNarrow.push_back((char) unit);
        key.mHasNarrow = CMediaAssetSearchTexts::fitsInBytes(key.mWide);
    }

    return folded;
}

// The number of a list of items, the same for the same items in the same order in every search, so that the
// texts an asset keeps are read again only for the items they were made of. The lists last used are kept; a list
// seen again after them gets a new number, and no number is given twice.
UInt32 sGetItemListID(CMetadataItem* const* items, UInt32 itemCount)
{
    using SItemList = std::vector<std::pair<const CMetadataItem*, UInt32>>;
    static constexpr size_t kKeptListCount = 16;
    static CLock sLock;
    static std::vector<std::pair<SItemList, UInt32>> sLists;
    static UInt32 sNextID = 1;

    SItemList list;
    for (UInt32 i = 0; i < itemCount; i++)
        list.emplace_back(items[i], items[i]->getItemID());
    sLock.lock();
    auto found = std::find_if(sLists.begin(), sLists.end(), [&list](const auto& entry) { return entry.first == list; });
    if (found == sLists.end()) {
        if (sLists.size() == kKeptListCount)
            sLists.erase(sLists.begin());
        sLists.emplace_back(std::move(list), sNextID++);
        found = sLists.end() - 1;
    }
    UInt32 id = found->second;
    sLock.unlock();

    return id;
}

CString sJoinKeys(const char* title, const TPtrArray<CString*>& keys)
{
    CString text(title);
    for (UInt32 i = 0; i < keys.getCount(); i++)
        text += ((i == 0) ? CString("\"") : CString("\", \"")) + *keys[i];

    return text + CString("\"");
}

} // namespace

// MARK: CMediaAssetSearchEngine

CMediaAssetSearchEngine::CMediaAssetSearchEngine(UInt32 processorCount) : mProcessorCount(processorCount) {}

void CMediaAssetSearchEngine::searchMediaAssets(const CString& searchText, const CMediaAssetArray& assets,
                                                const TPtrArray<CMetadataItem*>& items,
                                                CMediaAssetArray& results) const
{
    CLogServices::logMessage(CString("Media Asset Search Engine - Starting search.  String: \"") + searchText +
            CString("\""));
    if (!assets.isEmpty()) {
        UInt32 processorCount = (mProcessorCount != 0) ? mProcessorCount : CSystemInfo::getCPUCount();
        CMASESearchCore core(searchText, assets, items, results, processorCount);
        core.run();
    }
    CLogServices::logMessage(CString("\t") + CString(results.getCount()) + CString(" assets matched."));
}

// MARK: CMASESearchCore

struct CMASESearchCoreInternals {
    CMASESearchCoreInternals(const CMediaAssetArray& assets, const TPtrArray<CMetadataItem*>& items,
                             CMediaAssetArray& results, UInt32 processorCount) :
            mIncludeKeys(true), mExcludeKeys(true), mAssets(assets), mResults(results),
            mProcessorCount((processorCount > 0) ? processorCount : 1)
    {
        for (CMetadataItem* item : items)
            mItems.push_back(item);
    }

    void parse(const CString& searchText);
    void addKey(const CString& searchText, UInt32 start, UInt32 end, bool include)
    {
        (include ? mIncludeKeys : mExcludeKeys).add(new CString(searchText.getSubString(start, end - start)));
    }

    TPtrArray<CString*> mIncludeKeys;
    TPtrArray<CString*> mExcludeKeys;
    const CMediaAssetArray& mAssets;
    std::vector<CMetadataItem*> mItems;
    CMediaAssetArray& mResults;
    UInt32 mProcessorCount;
    std::atomic<UInt32> mNextAsset = 0;
    // The number of the items' list, found once a search for all its workers.
    UInt32 mItemListID = 0;
    // mResults is guarded by the lock, mPendingWorkers by the condition's own mutex, so that the wait tests it.
    CLock mLock;
    CCondition mCondition;
    UInt32 mPendingWorkers = 0;
};

void CMASESearchCoreInternals::parse(const CString& searchText)
{
    const Host::CText& text = *searchText.getOSString();
    const char16_t* units = text.getUnits();
    UInt32 length = text.getLength();
    UInt32 start = 0;
    bool quoted = false;
    bool include = true;
    for (UInt32 index = 0; index < length; index++) {
        char16_t unit = units[index];
        bool hasKey = index > start;
        if (unit == u'"') {
            if (quoted && hasKey)
                addKey(searchText, start, index, include);
            quoted = !quoted;
            include = true;
        } else if (quoted)
            continue;
        else if (unit == u' ') {
            if (hasKey) {
                addKey(searchText, start, index, include);
                include = true;
            }
        } else if ((unit == u'&') || (unit == u'+') || (unit == u',')) {
            if (hasKey)
                addKey(searchText, start, index, include);
            include = true;
        } else if (unit == u'-') {
            if (hasKey)
                addKey(searchText, start, index, include);
            include = false;
        } else
            continue;
        start = index + 1;
    }
    if (length > start)
        addKey(searchText, start, length, include);
}

CMASESearchCore::CMASESearchCore(const CString& searchText, const CMediaAssetArray& assets,
                                 const TPtrArray<CMetadataItem*>& items, CMediaAssetArray& results,
                                 UInt32 processorCount) :
        mInternals(new CMASESearchCoreInternals(assets, items, results, processorCount))
{
    mInternals->parse(searchText);

    const TPtrArray<CString*>& includeKeys = mInternals->mIncludeKeys;
    const TPtrArray<CString*>& excludeKeys = mInternals->mExcludeKeys;
    if (includeKeys.isEmpty() && excludeKeys.isEmpty()) {
        CLogServices::logMessage(CString("No include or exclude keys"));
        return;
    }
    CLogServices::logMessage(includeKeys.isEmpty() ? CString("No include keys") :
            sJoinKeys("Include keys: ", includeKeys));
    CLogServices::logMessage(excludeKeys.isEmpty() ? CString("No exclude keys") :
            sJoinKeys("Exclude keys: ", excludeKeys));
}

CMASESearchCore::~CMASESearchCore()
{
    delete mInternals;
}

const TPtrArray<CString*>& CMASESearchCore::getIncludeKeys() const
{
    return mInternals->mIncludeKeys;
}

const TPtrArray<CString*>& CMASESearchCore::getExcludeKeys() const
{
    return mInternals->mExcludeKeys;
}

void CMASESearchCore::run()
{
    // A search renews the texts the assets keep: two at once over the same assets would replace texts that the
    // other is reading, so searches take turns. The workers' threads, kept for the process, serve one at a time.
    static CLock sSearchLock;
    static std::vector<CMASESearchWorkerThread*>& sWorkers = *new std::vector<CMASESearchWorkerThread*>;
    sSearchLock.lock();

    mInternals->mItemListID = sGetItemListID(mInternals->mItems.data(), (UInt32) mInternals->mItems.size());
    UInt32 threadCount = mInternals->mProcessorCount - 1;
    while (sWorkers.size() < threadCount)
        sWorkers.push_back(new CMASESearchWorkerThread);
    mInternals->mCondition.lock();
    mInternals->mPendingWorkers = threadCount + 1;
    mInternals->mCondition.unlock();
    // A worker without a thread of its own (the failure is logged) searches on this thread when it joins, so that
    // no match is lost and the wait below ends.
    for (UInt32 i = 0; i < threadCount; i++) {
        if (!sWorkers[i]->isRunning())
            sWorkers[i]->start();
        sWorkers[i]->join(*this);
    }
    CMASESearchWorkerThread().join(*this);
    mInternals->mCondition.waitUntil([this] { return mInternals->mPendingWorkers == 0; });

    sSearchLock.unlock();
}

CMetadataItem* const* CMASESearchCore::getItems(UInt32& count, UInt32& listID) const
{
    count = (UInt32) mInternals->mItems.size();
    listID = mInternals->mItemListID;
    return mInternals->mItems.data();
}

bool CMASESearchCore::takeMediaAssets(CMediaAsset* const*& assets, UInt32& count)
{
    UInt32 total = mInternals->mAssets.getCount();
    // The counter only grows, and past the end by at most one run a worker.
    UInt32 first = mInternals->mNextAsset.fetch_add(kAssetsPerRun, std::memory_order_relaxed);
    if (first >= total)
        return false;
    assets = mInternals->mAssets.getMediaAssets() + first;
    count = std::min(kAssetsPerRun, total - first);
    return true;
}

SError CMASESearchCore::handleEvent(const CEvent& event)
{
    if (event.getClassAndKind() != (((UInt64) CEvent::kClassCustom << 32) | kMatchesKind))
        return CEvent::kNotHandledError;

    auto* matches = static_cast<const CMediaAssetArray*>(event.getObjectParameter(CMediaAssetArray::kAssetsParameter));
    mInternals->mLock.lock();
    if (matches != nullptr) {
        // Room for every worker's matches at the first block: the results grow once, not block after block.
        CMediaAssetArray& results = mInternals->mResults;
        if (!matches->isEmpty())
            results.reserve(results.getCount() + matches->getCount() * mInternals->mProcessorCount);
        results.addFrom(*matches);
    }
    mInternals->mLock.unlock();

    CCondition& condition = mInternals->mCondition;
    condition.lock();
    // Signalled before the unlock: the waiter destroys the condition as soon as it sees the count at 0.
    if (--mInternals->mPendingWorkers == 0)
        condition.signal();
    condition.unlock();

    return kNoError;
}

// MARK: CMASESearchWorkerThread

struct CMASESearchWorkerThreadInternals {
    bool matches(CMediaAsset& asset) const;
    void search();

    // The search joined and not yet begun, guarded by the condition's mutex.
    CCondition mCondition;
    CMASESearchCore* mJoined = nullptr;
    CMASESearchCore* mCore = nullptr;
    CMetadataItem* const* mItems = nullptr;
    UInt32 mItemCount = 0;
    CMediaAssetArray mMatches;
    // Made on the worker's own thread, so that the folding is spread over the workers too.
    std::vector<SFoldedKey> mFoldedIncludeKeys;
    std::vector<SFoldedKey> mFoldedExcludeKeys;
    UInt32 mItemListID = 0;
};

// The asset's kept texts stand for its values until these change; the rules of a search (nothing changes the
// searched assets, each asset is in one worker's share) make them safe to renew without a lock. A key found in
// the joined texts lies inside one of them, so the item-by-item rule comes down to: every include key, and no
// exclude key.
bool CMASESearchWorkerThreadInternals::matches(CMediaAsset& asset) const
{
    CMediaAssetSearchTexts* texts = asset.getSearchTexts();
    if ((texts == nullptr) || !texts->isCurrent(asset.getChangeCount(), mItemListID)) {
        texts = CMediaAssetSearchTexts::create(asset, mItems, mItemCount, mItemListID);
        asset.setSearchTexts(texts);
    }
    auto isIn = [texts](const SFoldedKey& key) { return key.isIn(*texts); };

    return std::all_of(mFoldedIncludeKeys.begin(), mFoldedIncludeKeys.end(), isIn) &&
            std::none_of(mFoldedExcludeKeys.begin(), mFoldedExcludeKeys.end(), isIn);
}

// Tests the runs it takes of the core's assets and sends the matches to the core.
void CMASESearchWorkerThreadInternals::search()
{
    const TPtrArray<CString*>& includeKeys = mCore->getIncludeKeys();
    const TPtrArray<CString*>& excludeKeys = mCore->getExcludeKeys();
    CMediaAsset* const* run;
    UInt32 count;
    if ((!includeKeys.isEmpty() || !excludeKeys.isEmpty()) && mCore->takeMediaAssets(run, count)) {
        mFoldedIncludeKeys = sFoldKeys(includeKeys);
        mFoldedExcludeKeys = sFoldKeys(excludeKeys);
        mItems = mCore->getItems(mItemCount, mItemListID);
        do {
            for (UInt32 j = 0; j < count; j++) {
                // The assets and their texts lie anywhere in memory: asking for them ahead keeps many reads in
                // flight at once, where the search would otherwise wait for each in turn.
                if (j + kAssetsAhead < count)
                    sPrefetch(run[j + kAssetsAhead], sizeof(CMediaAsset));
                if (j + kTextsAhead < count)
                    sPrefetch(run[j + kTextsAhead]->getSearchTexts(), 1);
                if (matches(*run[j]))
                    mMatches.add(run[j]);
            }
        } while (mCore->takeMediaAssets(run, count));
    }

    CEvent event(CMASESearchCore::kMatchesKind);
    event.setObjectParameter(CMediaAssetArray::kAssetsParameter, &mMatches);
    event.send(mCore);
    // The core has its own copy of the matches; the worker holds none of the assets until its next search.
    mMatches.removeAll();
}

CMASESearchWorkerThread::CMASESearchWorkerThread() :
        CThreadX(sWorkerName, 0, nullptr), mInternals(new CMASESearchWorkerThreadInternals)
{}

CMASESearchWorkerThread::~CMASESearchWorkerThread()
{
    stop(&mInternals->mCondition);
    delete mInternals;
}

void CMASESearchWorkerThread::join(CMASESearchCore& core)
{
    CMASESearchWorkerThreadInternals& internals = *mInternals;
    if (!isRunning()) {
        internals.mCore = &core;
        internals.search();
        return;
    }
    internals.mCondition.lock();
    internals.mJoined = &core;
    internals.mCondition.signal();
    internals.mCondition.unlock();
}

UInt64 CMASESearchWorkerThread::doWork()
{
    CMASESearchWorkerThreadInternals& internals = *mInternals;
    for (;;) {
        internals.mCondition.waitUntil([this, &internals] { return (internals.mJoined != nullptr) || shouldStop(); });
        if (shouldStop())
            return 0;
        // Taken before the matches go out: the next search may be joined as soon as the core has them.
        internals.mCondition.lock();
        internals.mCore = internals.mJoined;
        internals.mJoined = nullptr;
        internals.mCondition.unlock();
        internals.search();
    }
}
