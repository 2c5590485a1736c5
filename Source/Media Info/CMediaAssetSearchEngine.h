// The search behind the search window: the typed text becomes include and exclude keys, and an asset matches
// when none of the tested items' texts contains an exclude key and every include key occurs in one of them,
// ignoring case and how accents are composed, as CString::contains does with the case-insensitive and nonliteral
// options. One worker thread per processor tests its share of the assets while the caller waits; the caller may be
// any thread, and nothing may change the searched assets meanwhile. Each asset keeps the folded texts of the items
// last searched (CMediaAssetSearchTexts) until its values change, so searches take turns, and an asset must not be
// listed twice in one search.
//
// Keys: a blank, '&', '+' or ',' ends a key; '-' ends one and makes the next an exclude key; double quotes make a
// phrase and reset the sign, so -"car door" still includes "car door".

#pragma once

#include "CEventHandler.h"
#include "CThreadX.h"

class CMediaAsset;
class CMediaAssetArray;
class CMetadataItem;
class CString;
struct CMASESearchCoreInternals;
struct CMASESearchWorkerThreadInternals;

class CMediaAssetSearchEngine {
public:
    // 0 processors means one worker per processor of the system; another count is for tests.
    explicit CMediaAssetSearchEngine(UInt32 processorCount = 0);

    // Appends the matches to results, which is not emptied first, and logs the keys and the count.
    void searchMediaAssets(const CString& searchText, const CMediaAssetArray& assets,
                           const TPtrArray<CMetadataItem*>& items, CMediaAssetArray& results) const;

private:
    UInt32 mProcessorCount;
};

// One search: parses the text at construction (and logs the keys), then run() deals the assets to the workers and
// waits for all of them to report.
class CMASESearchCore : public CEventHandler {
public:
    static constexpr OSType kMatchesKind = 1;

    CMASESearchCore(const CString& searchText, const CMediaAssetArray& assets, const TPtrArray<CMetadataItem*>& items,
                    CMediaAssetArray& results, UInt32 processorCount);
    ~CMASESearchCore() override;

    const TPtrArray<CString*>& getIncludeKeys() const;
    const TPtrArray<CString*>& getExcludeKeys() const;
    void run();
    // A worker's matches ('Cust' 1, 'MeAA'): appended to the results under the lock, from the worker's thread.
    SError handleEvent(const CEvent& event) override;

private:
    CMASESearchCoreInternals* mInternals;
};

class CMASESearchWorkerThread : public CThreadX {
public:
    // The keys are read, not owned, and must outlive the worker; the items are shared with the other workers.
    CMASESearchWorkerThread(const TPtrArray<CString*>& includeKeys, const TPtrArray<CString*>& excludeKeys,
                            CMetadataItem* const* items, UInt32 itemCount, CMASESearchCore& core);
    ~CMASESearchWorkerThread() override;

    // The share: count assets from first on, read in place (the array must outlive the search).
    void dealMediaAssets(const CMediaAssetArray& assets, UInt32 first, UInt32 count);
    // Tests the share and sends the matches to the core, on this thread.
    UInt64 doWork() override;

private:
    CMASESearchWorkerThreadInternals* mInternals;
};
