// A search session's bins and recent searches as the master list sees them, for the list's tests and benchmark:
// it starts with one current bin, "Default Bin", counts what marks it modified, and sends the session's events
// with itself as the sender.

#pragma once

#include "CArray.h"
#include "CEvent.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetBin.h"
#include "CMediaAssetRecentSearch.h"
#include "CSearchMasterListSession.h"
#include "CString.h"

class CMasterListTestSession : public CSearchMasterListSession {
public:
    // The first bin goes straight into the array, without addBin(), so a new session has sent no
    // event and its mDirtyCount is still 0.
    CMasterListTestSession() : mBins(true), mRecentSearches(true)
    {
        mCurrentBin = new CMediaAssetBin(CString("Default Bin"));
        mBins.add(mCurrentBin);
    }

    // The list takes only events whose sender is its own session, so two instances of this class
    // do not disturb each other.
    const void* getEventSender() const override { return this; }
    // Clearing the mark leaves mDirtyCount as it was; tests set the counter to 0 themselves before
    // the step they measure.
    void setDirty(bool dirty) override
    {
        mDirty = dirty;
        mDirtyCount += dirty ? 1 : 0;
    }

    UInt32 getBinCount() const override { return mBins.getCount(); }
    CMediaAssetBin* getBinAtIndex(UInt32 index) const override { return mBins[index]; }
    CMediaAssetBin* addBin(const CString& name) override
    {
        auto* bin = new CMediaAssetBin(name);
        mBins.add(bin);
        setDirty(true);
        send(kBinAddedKind, kBinParameter, bin);
        return bin;
    }
    void removeBin(CMediaAssetBin* bin) override
    {
        if (!mBins.contains(bin))
            return;
        // The successor is chosen before the event, so a handler already sees the new current bin.
        // With bins A, B and C, removing a current A makes B current, removing a current B or C
        // makes A current, and removing the last bin leaves nullptr.
        if (bin == mCurrentBin)
            mCurrentBin = (mBins[0] != bin) ? mBins[0] : ((mBins.getCount() > 1) ? mBins[1] : nullptr);
        // Sent while the bin is still in mBins, so a handler can match it to its row before it
        // goes.
        send(kBinRemovedKind, kBinParameter, bin);
        mBins.remove(bin);
        setDirty(true);
    }
    CMediaAssetBin* getCurrentBin() const override { return mCurrentBin; }
    void setCurrentBin(CMediaAssetBin* bin) override
    {
        mCurrentBin = bin;
        setDirty(true);
    }
    void removeMediaAssetsFromBins(const CMediaAssetArray& mediaAssets,
            const TPtrArray<CMediaAssetBin*>& bins) override
    {
        removeMediaAssetsFrom(mediaAssets, bins, kBinChangedKind, kBinParameter);
    }

    UInt32 getRecentSearchCount() const override { return mRecentSearches.getCount(); }
    CMediaAssetRecentSearch* getRecentSearchAtIndex(UInt32 index) const override { return mRecentSearches[index]; }
    CMediaAssetRecentSearch* addRecentSearch(const CString& searchString, const CMediaAssetArray& mediaAssets)
    {
        auto* recentSearch = new CMediaAssetRecentSearch(searchString);
        // The assets are in before the search is announced, because the list selects a new search
        // and shows its assets at once.
        recentSearch->addMediaAssets(mediaAssets);
        mRecentSearches.add(recentSearch);
        setDirty(true);
        send(kRecentSearchAddedKind, kRecentSearchParameter, recentSearch);
        return recentSearch;
    }
    void removeRecentSearch(CMediaAssetRecentSearch* recentSearch) override
    {
        // Announced before the removal, as with bins, and only if the search is in the array.
        if (mRecentSearches.contains(recentSearch))
            send(kRecentSearchRemovedKind, kRecentSearchParameter, recentSearch);
        mRecentSearches.remove(recentSearch);
        setDirty(true);
    }
    void removeMediaAssetsFromRecentSearches(const CMediaAssetArray& mediaAssets,
            const TPtrArray<CMediaAssetRecentSearch*>& recentSearches) override
    {
        removeMediaAssetsFrom(mediaAssets, recentSearches, kRecentSearchChangedKind, kRecentSearchParameter);
    }

    // Bins and recent searches share this. Each collection sends its own event after its assets
    // are gone, but the whole call marks the session modified once.
    template <typename T>
    void removeMediaAssetsFrom(const CMediaAssetArray& mediaAssets, const TPtrArray<T*>& collections, OSType kind,
            OSType parameter)
    {
        for (T* collection : collections) {
            collection->removeMediaAssets(mediaAssets);
            send(kind, parameter, collection);
        }
        setDirty(true);
    }

    // What another session's event would carry.
    void send(OSType kind, OSType parameter, const void* object, const void* sender) const
    {
        CEvent event(kind);
        event.setObjectParameter(parameter, object);
        event.sendToRegisteredHandlers(sender);
    }
    void send(OSType kind, OSType parameter, const void* object) const
    {
        send(kind, parameter, object, getEventSender());
    }

    TPtrArray<CMediaAssetBin*> mBins;
    // Points into mBins, or is null once the last bin has been removed.
    CMediaAssetBin* mCurrentBin;
    TPtrArray<CMediaAssetRecentSearch*> mRecentSearches;
    bool mDirty = false;
    UInt32 mDirtyCount = 0;
};
