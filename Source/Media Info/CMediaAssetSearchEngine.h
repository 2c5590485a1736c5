// The search behind the search window: the typed text becomes include and exclude keys, and an asset matches
// when none of the tested items' texts contains an exclude key and every include key occurs in one of them,
// ignoring case and how accents are composed, as CString::contains does with the case-insensitive and nonliteral
// options. One worker per processor, the caller among them, tests runs of neighbouring assets until none is left;
// the caller may be any thread, and nothing may change the searched assets meanwhile. Each asset keeps the folded
// texts of the items last searched (CMediaAssetSearchTexts) until its values change, so searches take turns, and an
// asset must not be listed twice in one search. A search repeated over unchanged assets builds an index of their
// texts' trigrams, after which a key with a rare trigram is searched only in the assets holding its trigrams.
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

// One search: parses the text at construction (and logs the keys), then run() sets the workers on the assets and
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
    // The assets run() tested: all the searched ones, or fewer when the index could tell its candidates.
    UInt32 getTestedCount() const;
    // The tested items, shared by the workers, and the number of their list that the assets' kept texts carry.
    CMetadataItem* const* getItems(UInt32& count, UInt32& listID) const;
    // The next run of assets no worker has taken, false when none is left; from any thread. Workers take runs until
    // none is left, so that one whose thread starts late tests fewer.
    bool takeMediaAssets(CMediaAsset* const*& assets, UInt32& count);
    // A worker's matches ('Cust' 1, 'MeAA'): appended to the results under the lock, from the worker's thread.
    SError handleEvent(const CEvent& event) override;

private:
    CMASESearchCoreInternals* mInternals;
};

// A worker is kept from one search to the next, its thread parked between them: a search over a million assets
// takes a few milliseconds on each core, about what making and ending the threads would cost again every time.
class CMASESearchWorkerThread : public CThreadX {
public:
    CMASESearchWorkerThread();
    ~CMASESearchWorkerThread() override;

    // Sets the worker on the core's search: it tests the runs it takes and sends its matches to the core, from its
    // own thread; a worker that is not running does so here, before this returns.
    void join(CMASESearchCore& core);
    // Joins each search it is set on until stopped.
    UInt64 doWork() override;

private:
    CMASESearchWorkerThreadInternals* mInternals;
};
