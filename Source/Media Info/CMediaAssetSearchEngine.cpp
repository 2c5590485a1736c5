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
#include <string>
#include <string_view>
#include <vector>

namespace {

const CString sWorkerName("Media Asset Search Engine Worker");

// A key folded, in both forms of the kept texts: a key with a unit from 256 up is in no narrow text.
struct SFoldedKey {
    std::u16string mWide;
    std::string mNarrow;
    bool mHasNarrow = true;

    bool isIn(const CMediaAssetSearchTexts& texts, UInt32 index) const
    {
        if (texts.isNarrow(index))
            return mHasNarrow && (texts.getNarrowText(index).find(mNarrow) != std::string_view::npos);
        return texts.getWideText(index).find(mWide) != std::u16string_view::npos;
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
        key.mHasNarrow = std::all_of(key.mWide.begin(), key.mWide.end(), [](char16_t unit) { return unit < 0x100; });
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
    UInt32 workerCount = mInternals->mProcessorCount;
    std::vector<CMASESearchWorkerThread*> workers;
    for (UInt32 i = 0; i < workerCount; i++)
        workers.push_back(new CMASESearchWorkerThread(mInternals->mIncludeKeys, mInternals->mExcludeKeys,
                mInternals->mItems.data(), (UInt32) mInternals->mItems.size(), *this));
    const CMediaAssetArray& assets = mInternals->mAssets;
    for (UInt32 j = 0; j < assets.getCount(); j++)
        workers[j % workerCount]->addMediaAsset(assets[j]);

    mInternals->mPendingWorkers = workerCount;
    for (CMASESearchWorkerThread* worker : workers)
        // A worker without a thread of its own (the failure is logged) still searches its share and reports, so
        // that no match is lost and the wait below ends.
        if (worker->start() != kNoError)
            worker->doWork();
    mInternals->mCondition.waitUntil([this] { return mInternals->mPendingWorkers == 0; });

    for (CMASESearchWorkerThread* worker : workers)
        delete worker;
}

SError CMASESearchCore::handleEvent(const CEvent& event)
{
    if (event.getClassAndKind() != (((UInt64) CEvent::kClassCustom << 32) | kMatchesKind))
        return CEvent::kNotHandledError;

    auto* matches = static_cast<const CMediaAssetArray*>(event.getObjectParameter(CMediaAssetArray::kAssetsParameter));
    mInternals->mLock.lock();
    if (matches != nullptr)
        mInternals->mResults.addFrom(*matches);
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
    CMASESearchWorkerThreadInternals(const TPtrArray<CString*>& includeKeys, const TPtrArray<CString*>& excludeKeys,
                                     CMetadataItem* const* items, UInt32 itemCount, CMASESearchCore& core) :
            mIncludeKeys(includeKeys), mExcludeKeys(excludeKeys), mItems(items), mItemCount(itemCount), mCore(core)
    {}

    bool matches(CMediaAsset& asset);
    bool containsAny(const CMediaAssetSearchTexts& texts, UInt32 index) const
    {
        return std::any_of(mFoldedExcludeKeys.begin(), mFoldedExcludeKeys.end(),
                [&](const SFoldedKey& key) { return key.isIn(texts, index); });
    }
    // True when every include key is now found.
    bool markFound(const CMediaAssetSearchTexts& texts, UInt32 index)
    {
        bool all = true;
        for (size_t i = 0; i < mFoldedIncludeKeys.size(); i++) {
            if (!mFound[i])
                mFound[i] = mFoldedIncludeKeys[i].isIn(texts, index);
            all = all && mFound[i];
        }
        return all;
    }

    const TPtrArray<CString*>& mIncludeKeys;
    const TPtrArray<CString*>& mExcludeKeys;
    CMetadataItem* const* mItems;
    UInt32 mItemCount;
    CMASESearchCore& mCore;
    CMediaAssetArray mShare;
    CMediaAssetArray mMatches;
    // Made on the worker's own thread, so that the folding is spread over the workers too.
    std::vector<SFoldedKey> mFoldedIncludeKeys;
    std::vector<SFoldedKey> mFoldedExcludeKeys;
    std::vector<char> mFound;
    UInt32 mItemListID = 0;
};

// The asset's kept texts stand for its values until these change; the rules of a search (nothing changes the
// searched assets, each asset is in one worker's share) make them safe to renew without a lock.
bool CMASESearchWorkerThreadInternals::matches(CMediaAsset& asset)
{
    const CMediaAssetSearchTexts* texts = asset.getSearchTexts();
    if ((texts == nullptr) || !texts->isCurrent(asset, mItemListID)) {
        texts = CMediaAssetSearchTexts::create(asset, mItems, mItemCount, mItemListID);
        asset.setSearchTexts(const_cast<CMediaAssetSearchTexts*>(texts));
    }

    enum { kUndecided, kAccepted, kRejected } state = mFoldedIncludeKeys.empty() ? kAccepted : kUndecided;
    std::fill(mFound.begin(), mFound.end(), 0);
    for (UInt32 i = 0; (i < mItemCount) && (state != kRejected); i++) {
        // Once accepted, only an exclude key can change the answer.
        if ((state == kAccepted) && mFoldedExcludeKeys.empty())
            break;
        if (containsAny(*texts, i))
            state = kRejected;
        else if ((state != kAccepted) && markFound(*texts, i))
            state = kAccepted;
    }

    return state == kAccepted;
}

CMASESearchWorkerThread::CMASESearchWorkerThread(const TPtrArray<CString*>& includeKeys,
                                                 const TPtrArray<CString*>& excludeKeys, CMetadataItem* const* items,
                                                 UInt32 itemCount, CMASESearchCore& core) :
        CThreadX(sWorkerName, 0, nullptr),
        mInternals(new CMASESearchWorkerThreadInternals(includeKeys, excludeKeys, items, itemCount, core))
{}

CMASESearchWorkerThread::~CMASESearchWorkerThread()
{
    stop();
    delete mInternals;
}

void CMASESearchWorkerThread::addMediaAsset(CMediaAsset* mediaAsset)
{
    mInternals->mShare.add(mediaAsset);
}

UInt64 CMASESearchWorkerThread::doWork()
{
    CMASESearchWorkerThreadInternals& internals = *mInternals;
    if (!internals.mIncludeKeys.isEmpty() || !internals.mExcludeKeys.isEmpty()) {
        internals.mFoldedIncludeKeys = sFoldKeys(internals.mIncludeKeys);
        internals.mFoldedExcludeKeys = sFoldKeys(internals.mExcludeKeys);
        internals.mFound.assign(internals.mFoldedIncludeKeys.size(), 0);
        internals.mItemListID = sGetItemListID(internals.mItems, internals.mItemCount);
        for (CMediaAsset* asset : internals.mShare)
            if (internals.matches(*asset))
                internals.mMatches.add(asset);
    }

    CEvent event(CMASESearchCore::kMatchesKind);
    event.setObjectParameter(CMediaAssetArray::kAssetsParameter, &internals.mMatches);
    event.send(&internals.mCore);

    return 0;
}
