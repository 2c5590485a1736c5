// The database's sets and smart sets.

#include "CDatabaseInternals.h"

#include "CDictionaryX.h"
#include "CMediaAsset.h"
#include "CMetadataItemInclusionSettings.h"
#include "CMetadataItemValueCompareInfo.h"
#include "CQFMetadataRegistry.h"
#include "CString.h"
#include "DatabaseInterface.h"

#include <unordered_set>

using namespace DatabaseInternals;

namespace {

// The criteria's compare infos are made once per set, not once per asset.
bool sUpdateSmartSet(CMediaAssetSet& set, const CMediaAssetArray& mediaAssets)
{
    const CMetadataItemInclusionSettings& criteria = set.getSmartSettings();
    TPtrArray<CMetadataItemValueCompareInfo*> compareInfos =
            CDatabase::getMetadataRegistry()->createValueCompareInfos(criteria.getMetadataItemInfos());
    CMediaAssetArray matching =
            CQFMetadataRegistry::getMatchingMediaAssets(mediaAssets, criteria.getMethod(), compareInfos);
    // Hashed so that the loop below can look up each asset without searching the array of matches.
    std::unordered_set<const CMediaAsset*> matched(matching.begin(), matching.end());
    CMediaAssetArray added;
    CMediaAssetArray removed;
    // Only the given assets are judged, and members outside them stay. If the set holds A and B,
    // and B and C are given with only C matching, then C is added, B is removed and A remains.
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
    // Tells the caller whether membership changed, and so whether an update is worth announcing.
    return (added.getCount() > 0) || (removed.getCount() > 0);
}

// Emptying first also drops members that are no longer among the database's assets, which the
// update alone would not look at. No event is sent here; the callers announce the set themselves.
void sFillSmartSet(CMediaAssetSet& set)
{
    set.removeAllMediaAssets();
    sUpdateSmartSet(set, CDatabase::getAllMediaAssets());
}

// Each set is announced after its own removal and before its children are visited, whether or not
// it held any of the assets.
void sRemoveFromTree(CMediaAssetSet& set, const CMediaAssetArray& mediaAssets)
{
    set.removeMediaAssets(mediaAssets);
    sSendEvent(CDatabase::kSetUpdatedKind, CDatabase::kSetParameter, &set);
    for (UInt32 i = 0; i < set.getChildCount(); i++)
        sRemoveFromTree(*set.getChildAtIndex(i), mediaAssets);
}

} // namespace

CMediaAssetSet* CDatabase::findMediaAssetSetByPath(const CString& path)
{
    return CMediaAssetSet::findSetByPath(path, sState().mSets);
}

// The state's list holds the sets without a parent; sets below them are reached through the
// recursion.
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
    // A set with a parent is found through that parent, so only parentless ones go into the list.
    if (parent == nullptr)
        sState().mSets.add(set);
    sSendEvent(kSetAddedKind, kSetParameter, set);
    return set;
}

// When the user cancels, no set is made and the result is null.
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
    // The user edits a set that is not yet listed or announced, so cancelling needs no more than
    // deleting it.
    if (!SDatabaseInterface::editSmartSet(set)) {
        delete set;
        return nullptr;
    }
    sState().mSets.add(set);
    // Filled before the event goes out, so handlers see the set with its members.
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

// The copy goes beside the original, under the same parent or in the top-level list; "Jazz"
// becomes "Jazz copy".
CMediaAssetSet* CDatabase::duplicateMediaAssetSet(CMediaAssetSet* set)
{
    auto* copy = new CMediaAssetSet(*set, set->getName() + CString(" copy"));
    if (set->getParent() != nullptr)
        copy->setParent(set->getParent());
    else
        sState().mSets.add(copy);
    return copy;
}

// Listeners see a move as a removal followed by an addition, but the set object is kept and
// pointers to it stay valid.
void CDatabase::moveMediaAssetSet(CMediaAssetSet* set, CMediaAssetSet* newParent)
{
    sSendEvent(kSetRemovedKind, kSetParameter, set);
    // Dropped from the top-level list whatever its old place, then listed again only if it ends up
    // without a parent.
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
    // The event comes before the delete because handlers receive the set itself. The list passed
    // in must not be the state's own, which changes during the loop, and must name each set once.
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
    // Out of the list first, as for one set: a handler that lists the sets again must not find them.
    sState().mSets.removeAll();
    // All events go out before the first delete, so a handler told about one set can still use the
    // others.
    for (CMediaAssetSet* set : sets)
        sSendEvent(kSetRemovedKind, kSetParameter, set);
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

// Tests the given assets against each listed smart set, and announces only those whose members
// changed. Ordinary sets are skipped before any matching is done.
void CDatabase::updateSmartSetsForMediaAssets(const CMediaAssetArray& mediaAssets)
{
    for (CMediaAssetSet* set : sState().mSets)
        if (set->isSmartSet() && sUpdateSmartSet(*set, mediaAssets))
            sSendEvent(kSetUpdatedKind, kSetParameter, set);
}
