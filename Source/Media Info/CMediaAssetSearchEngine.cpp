#include "CMediaAssetSearchEngine.h"

#include "CEvent.h"
#include "CLock.h"
#include "CLogServices.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetSearchTexts.h"
#include "CMetadataItem.h"
#include "CMetadataObject.h"
#include "CSystemInfo.h"
#include "CText.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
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

// The assets' narrow texts by trigram, so that a rare key's search tests only the assets holding each of its
// trigrams instead of every asset. Built from the kept texts after a scan over the same assets, items and changes
// as the scan before it, so that a search repeated over a library that does not change pays for it once. It
// stands for those assets only while no metadata object changed or went since (one count tells), and only for
// the same assets in the same order; its answers are candidates, each tested as the scan tests it.
//
// Trigrams are hashed into buckets (two sharing one only add candidates); a bucket held by more than a
// thirty-second of the assets keeps no list, as testing that many costs a scan's share. Trigrams across the
// texts' separator are left out: no key holds one. Wide texts are listed apart and always tested.
class CSearchIndex {
public:
    // The signature of a scan: a second scan with the same one builds the index.
    struct SScan {
        UInt64 mContentStamp = 0;
        UInt32 mItemListID = 0;
        UInt64 mChanges = 0;

        bool operator==(const SScan& other) const = default;
    };

    bool isFor(const CMediaAssetArray& assets, UInt32 itemListID) const
    {
        return mIsBuilt && (mItemListID == itemListID) &&
                (mChanges == CMetadataObject::getAllChangesCount()) && (mContentStamp == assets.getContentStamp());
    }
    // After a scan that made every asset's texts current, and that the index did not stand for.
    void noteScan(const CMediaAssetArray& assets, UInt32 itemListID);
    // The positions of the assets that may hold every include key, in order; false when the keys give no
    // trigram the index keeps (short keys, common trigrams), for a scan.
    bool getCandidates(const std::vector<SFoldedKey>& includeKeys, std::vector<UInt32>& candidates) const;

private:
    static constexpr UInt32 kBucketBits = 20;
    static constexpr UInt32 kCommonShare = 32;

    static UInt32 sBucket(const char* units)
    {
        UInt32 trigram = ((UInt32) (UInt8) units[0] << 16) | ((UInt32) (UInt8) units[1] << 8) | (UInt8) units[2];
        return (trigram * 2654435761u) >> (32 - kBucketBits);
    }
    // Calls proc once for each bucket of the text's trigrams; lastSeen (a slot a bucket) dedupes them by mark.
    template <typename Proc> static void sForEachBucket(std::string_view text, std::vector<UInt32>& lastSeen,
                                                        UInt32 mark, Proc proc);
    void build(const CMediaAssetArray& assets, UInt32 itemListID);

    SScan mLastScan;
    bool mIsBuilt = false;
    UInt32 mItemListID = 0;
    UInt64 mChanges = 0;
    // The array indexed, as it was.
    UInt64 mContentStamp = 0;
    // Bucket b's positions lie from mStarts[b] to mStarts[b + 1]; a common bucket keeps none.
    std::vector<UInt32> mStarts;
    std::vector<UInt32> mPositions;
    std::vector<bool> mIsCommon;
    std::vector<UInt32> mWidePositions;
};

template <typename Proc> void CSearchIndex::sForEachBucket(std::string_view text, std::vector<UInt32>& lastSeen,
                                                             UInt32 mark, Proc proc)
{
    for (size_t i = 0; i + 3 <= text.size(); i++) {
        const char* units = text.data() + i;
        if ((units[0] == (char) CMediaAssetSearchTexts::kSeparator) ||
                (units[1] == (char) CMediaAssetSearchTexts::kSeparator) ||
                (units[2] == (char) CMediaAssetSearchTexts::kSeparator))
            continue;
        UInt32 bucket = sBucket(units);
        if (lastSeen[bucket] != mark) {
            lastSeen[bucket] = mark;
            proc(bucket);
        }
    }
}

void CSearchIndex::noteScan(const CMediaAssetArray& assets, UInt32 itemListID)
{
    SScan scan{assets.getContentStamp(), itemListID, CMetadataObject::getAllChangesCount()};
    if (scan == mLastScan)
        build(assets, itemListID);
    mLastScan = scan;
}

void CSearchIndex::build(const CMediaAssetArray& assets, UInt32 itemListID)
{
    UInt32 count = assets.getCount();
    CMediaAsset* const* array = assets.getMediaAssets();
    mIsBuilt = false;
    mContentStamp = assets.getContentStamp();
    mWidePositions.clear();
    std::vector<UInt32> lastSeen((size_t) 1 << kBucketBits, 0);
    std::vector<UInt32> counts(((size_t) 1 << kBucketBits) + 1, 0);
    // Read once from the assets: the second pass goes straight to the texts.
    std::vector<const CMediaAssetSearchTexts*> allTexts(count);
    for (UInt32 position = 0; position < count; position++) {
        const CMediaAssetSearchTexts* texts = allTexts[position] = array[position]->getSearchTexts();
        if ((texts == nullptr) || !texts->isCurrent(array[position]->getChangeCount(), itemListID))
            return;
        if (!texts->isNarrow())
            mWidePositions.push_back(position);
        else
            sForEachBucket(texts->getNarrowText(), lastSeen, position + 1, [&](UInt32 bucket) { counts[bucket]++; });
    }

    UInt32 commonCount = std::max<UInt32>(count / kCommonShare, 1);
    mIsCommon.assign(counts.size() - 1, false);
    mStarts.assign(counts.size(), 0);
    UInt32 total = 0;
    for (size_t bucket = 0; bucket + 1 < counts.size(); bucket++) {
        mStarts[bucket] = total;
        mIsCommon[bucket] = counts[bucket] > commonCount;
        total += mIsCommon[bucket] ? 0 : counts[bucket];
    }
    mStarts.back() = total;
    mPositions.assign(total, 0);
    std::fill(lastSeen.begin(), lastSeen.end(), 0);
    std::vector<UInt32> ends(mStarts.begin(), mStarts.end() - 1);
    for (UInt32 position = 0; position < count; position++) {
        const CMediaAssetSearchTexts* texts = allTexts[position];
        if (texts->isNarrow())
            sForEachBucket(texts->getNarrowText(), lastSeen, position + 1, [&](UInt32 bucket) {
                if (!mIsCommon[bucket])
                    mPositions[ends[bucket]++] = position;
            });
    }
    mItemListID = itemListID;
    mChanges = CMetadataObject::getAllChangesCount();
    mIsBuilt = true;
}

bool CSearchIndex::getCandidates(const std::vector<SFoldedKey>& includeKeys, std::vector<UInt32>& candidates) const
{
    // The lists of the keys' kept trigrams, shortest first; a key that is in no narrow text leaves the wide ones.
    std::vector<std::pair<const UInt32*, const UInt32*>> lists;
    bool inNoNarrowText = false;
    for (const SFoldedKey& key : includeKeys) {
        inNoNarrowText = inNoNarrowText || !key.mHasNarrow;
        for (size_t i = 0; key.mHasNarrow && (i + 3 <= key.mNarrow.size()); i++) {
            UInt32 bucket = sBucket(key.mNarrow.data() + i);
            if (!mIsCommon[bucket])
                lists.emplace_back(mPositions.data() + mStarts[bucket], mPositions.data() + mStarts[bucket + 1]);
        }
    }
    if (!inNoNarrowText && lists.empty())
        return false;

    candidates.clear();
    if (!inNoNarrowText) {
        std::sort(lists.begin(), lists.end(),
                [](const auto& a, const auto& b) { return (a.second - a.first) < (b.second - b.first); });
        candidates.assign(lists[0].first, lists[0].second);
        std::vector<UInt32> both;
        for (size_t i = 1; (i < lists.size()) && !candidates.empty(); i++) {
            both.clear();
            std::set_intersection(candidates.begin(), candidates.end(), lists[i].first, lists[i].second,
                    std::back_inserter(both));
            candidates.swap(both);
        }
    }
    std::vector<UInt32> narrow;
    narrow.swap(candidates);
    std::merge(narrow.begin(), narrow.end(), mWidePositions.begin(), mWidePositions.end(),
            std::back_inserter(candidates));
    return true;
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
    // Sets the workers on the index's candidates instead of all the assets, when it can tell them.
    bool takeCandidates(const CSearchIndex& index);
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
    // The assets the workers test: all of them, or the index's candidates among them.
    CMediaAsset* const* mTested = nullptr;
    UInt32 mTestedCount = 0;
    std::vector<CMediaAsset*> mCandidates;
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

bool CMASESearchCoreInternals::takeCandidates(const CSearchIndex& index)
{
    std::vector<UInt32> positions;
    if (!index.getCandidates(sFoldKeys(mIncludeKeys), positions))
        return false;

    for (UInt32 position : positions)
        mCandidates.push_back(mAssets.getMediaAssets()[position]);
    mTested = mCandidates.data();
    mTestedCount = (UInt32) mCandidates.size();
    return true;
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
    // Kept for the process too, for the assets searched last.
    static CSearchIndex& sIndex = *new CSearchIndex;
    sSearchLock.lock();

    CMASESearchCoreInternals& internals = *mInternals;
    internals.mItemListID = sGetItemListID(internals.mItems.data(), (UInt32) internals.mItems.size());
    internals.mTested = internals.mAssets.getMediaAssets();
    internals.mTestedCount = internals.mAssets.getCount();
    bool indexStands = !internals.mIncludeKeys.isEmpty() && sIndex.isFor(internals.mAssets, internals.mItemListID);
    bool isIndexed = indexStands && internals.takeCandidates(sIndex);
    // A run of candidates at least for each worker: waking one costs about as much as testing a few hundred.
    UInt32 runCount = (internals.mTestedCount + kAssetsPerRun - 1) / kAssetsPerRun;
    UInt32 threadCount = (isIndexed ? std::clamp(runCount, 1u, internals.mProcessorCount) :
                                      internals.mProcessorCount) - 1;
    while (sWorkers.size() < threadCount)
        sWorkers.push_back(new CMASESearchWorkerThread);
    internals.mCondition.lock();
    internals.mPendingWorkers = threadCount + 1;
    internals.mCondition.unlock();
    // A worker without a thread of its own (the failure is logged) searches on this thread when it joins, so that
    // no match is lost and the wait below ends.
    for (UInt32 i = 0; i < threadCount; i++) {
        if (!sWorkers[i]->isRunning())
            sWorkers[i]->start();
        sWorkers[i]->join(*this);
    }
    CMASESearchWorkerThread().join(*this);
    internals.mCondition.waitUntil([&internals] { return internals.mPendingWorkers == 0; });
    if (!indexStands && !internals.mIncludeKeys.isEmpty())
        sIndex.noteScan(internals.mAssets, internals.mItemListID);

    sSearchLock.unlock();
}

UInt32 CMASESearchCore::getTestedCount() const
{
    return mInternals->mTestedCount;
}

CMetadataItem* const* CMASESearchCore::getItems(UInt32& count, UInt32& listID) const
{
    count = (UInt32) mInternals->mItems.size();
    listID = mInternals->mItemListID;
    return mInternals->mItems.data();
}

bool CMASESearchCore::takeMediaAssets(CMediaAsset* const*& assets, UInt32& count)
{
    UInt32 total = mInternals->mTestedCount;
    // The counter only grows, and past the end by at most one run a worker.
    UInt32 first = mInternals->mNextAsset.fetch_add(kAssetsPerRun, std::memory_order_relaxed);
    if (first >= total)
        return false;
    assets = mInternals->mTested + first;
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
