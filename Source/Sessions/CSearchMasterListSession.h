// What the search master list uses of its window's search session: the bins with the current one, the recent
// searches, the modified flag, and the sender that the session's bin and recent-search events carry. The search
// session provides it; the list holds it without owning it.
//
// The session's events, class 'Cust', sent to every registered handler with the session's sender ('SECN'):
// 'SS01' a bin was added and 'SS02' a bin's assets changed ('MABi' the bin), 'SS03' a recent search was added,
// 'SS04' a recent search's assets changed and 'SS05' a recent search is about to be deleted ('MARS' the recent
// search).

#pragma once

#include "BasicTypes.h"

class CMediaAssetArray;
class CMediaAssetBin;
class CMediaAssetRecentSearch;
class CString;
template <typename T> class TPtrArray;

class CSearchMasterListSession {
public:
    static constexpr OSType kBinAddedKind = 'SS01';
    static constexpr OSType kBinChangedKind = 'SS02';
    static constexpr OSType kRecentSearchAddedKind = 'SS03';
    static constexpr OSType kRecentSearchChangedKind = 'SS04';
    static constexpr OSType kRecentSearchRemovedKind = 'SS05';
    static constexpr OSType kBinRemovedKind = 'SS06';
    static constexpr OSType kBinParameter = 'MABi';
    static constexpr OSType kRecentSearchParameter = 'MARS';

    virtual ~CSearchMasterListSession() = default;

    // The pointer that the session's events carry as their sender.
    virtual const void* getEventSender() const = 0;
    virtual void setDirty(bool dirty) = 0;

    virtual UInt32 getBinCount() const = 0;
    virtual CMediaAssetBin* getBinAtIndex(UInt32 index) const = 0;
    // Appends a new bin, marks the session modified and sends 'SS01'; the bin does not become current.
    virtual CMediaAssetBin* addBin(const CString& name) = 0;
    // Sends 'SS06' while the bin still lives (the first remaining bin already current when it was), then deletes it
    // and marks the session modified; a default bin, current, takes the last one's place (with its 'SS01').
    virtual void removeBin(CMediaAssetBin* bin) = 0;
    // None only while the session has no bins.
    virtual CMediaAssetBin* getCurrentBin() const = 0;
    virtual void setCurrentBin(CMediaAssetBin* bin) = 0;
    // 'SS02' for each bin.
    virtual void removeMediaAssetsFromBins(const CMediaAssetArray& mediaAssets,
            const TPtrArray<CMediaAssetBin*>& bins) = 0;

    virtual UInt32 getRecentSearchCount() const = 0;
    virtual CMediaAssetRecentSearch* getRecentSearchAtIndex(UInt32 index) const = 0;
    // Sends 'SS05' while the recent search still lives, then deletes it and marks the session modified; nothing
    // for one the session does not hold.
    virtual void removeRecentSearch(CMediaAssetRecentSearch* recentSearch) = 0;
    // 'SS04' for each recent search.
    virtual void removeMediaAssetsFromRecentSearches(const CMediaAssetArray& mediaAssets,
            const TPtrArray<CMediaAssetRecentSearch*>& recentSearches) = 0;
};
