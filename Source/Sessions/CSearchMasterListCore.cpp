/*
 * Keeps the tree of rows behind a search window's outline in step with the database's libraries
 * and sets and with one session's bins and recent searches. Their events come in through
 * handleEvent, which finds or makes the matching row, changes the tree and tells the listener what
 * to redraw. The selection is a list of pointers into that tree, so rows are deleted through
 * removeRow, which takes them out of both. A change to the selected assets leads to
 * updateSelection, which recounts the kinds and sends the assets. The listener may change rows
 * while it handles an event, so facts about a row are worked out before sending.
 */
#include "CSearchMasterListCore.h"

#include "CDatabase.h"
#include "CDictionaryX.h"
#include "CEvent.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetBin.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetRecentSearch.h"
#include "CMediaAssetSet.h"
#include "CSearchMasterListSession.h"
#include "CString.h"

#include <unordered_set>

namespace {

// The object parameter in which CEvent's deliveries to registered handlers carry their sender.
constexpr OSType kSenderParameter = 'SECN';

// The constructor registers for these one by one, and handleEvent answers the same twelve in its
// switch. A new kind has to be added in both places: registered alone it is answered with
// kNotHandledError, handled alone it is not delivered.
constexpr OSType kRegisteredKinds[] = {CDatabase::kLibraryAddedKind, CDatabase::kLibraryUpdatedKind,
        CDatabase::kLibraryRemovedKind, CDatabase::kSetAddedKind, CDatabase::kSetUpdatedKind,
        CDatabase::kSetRemovedKind, CSearchMasterListSession::kBinAddedKind, CSearchMasterListSession::kBinChangedKind,
        CSearchMasterListSession::kRecentSearchAddedKind, CSearchMasterListSession::kRecentSearchChangedKind,
        CSearchMasterListSession::kRecentSearchRemovedKind, CSearchMasterListSession::kBinRemovedKind};

constexpr UInt32 kHeadingCount = 5;

// Packs the event class into the upper 32 bits and the kind into the lower 32; handleEvent gets
// the class back with a shift by 32. The cast comes before the shift because shifting a 32-bit
// value by 32 is undefined.
UInt64 sClassAndKind(OSType kind)
{
    return ((UInt64) CEvent::kClassCustom << 32) | kind;
}

// Headings have the even kinds 0, 2, 4, 6 and 8, and the rows below them odd ones. Public methods
// that take a kind check it here before getHeading, where 3 would be halved to the heading at
// index 1 and 10 would run past the five entries.
bool sIsHeadingKind(UInt32 kind)
{
    return (kind < 9) && ((kind % 2) == 0);
}

// The assets of collections in order: those appended as they are, and those appended only when not in yet. The
// first collection is taken whole, shared rather than copied, when it holds each asset once, and the set of assets
// seen is built only when a second one comes: a lone selected search of a million assets costs no lookups.
struct SAssetGathering {
    explicit SAssetGathering(UInt32 expectedCount) : mExpectedCount(expectedCount) {}

    // Looks for no repeats and leaves mSeen alone, so appending libraries costs no hashing. A
    // later appendNew catches up through noteSeen before it compares anything.
    void appendAll(const CMediaAssetArray& mediaAssets)
    {
        if (mAssets.isEmpty()) {
            mAssets = mediaAssets;
            return;
        }
        mAssets.reserve(mExpectedCount);
        mAssets.addFrom(mediaAssets);
    }

    void appendNew(const CMediaAssetCollection& collection)
    {
        CMediaAssetArray mediaAssets = collection.getMediaAssets();
        // Taking the first collection whole is right only if it has no repeats of its own; one
        // that has them goes through the loop below even when nothing was gathered before.
        // mSeenCount stays 0 here, which tells noteSeen that these assets are still to be hashed.
        if (mAssets.isEmpty() && !collection.holdsRepeatedMediaAssets()) {
            mAssets = mediaAssets;
            return;
        }
        // Has to come before the loop, or assets taken whole earlier would not be known and would
        // be added again. With {a, b} taken whole and {b, c} coming now, a and b are noted first,
        // b is refused and the result is a, b, c.
        noteSeen();
        mAssets.reserve(mExpectedCount);
        for (CMediaAsset* mediaAsset : mediaAssets)
            if (mSeen.insert(mediaAsset).second)
                mAssets.add(mediaAsset);
        mSeenCount = mAssets.getCount();
    }

    // Goes through the set and then its children, depth first, so an asset held by both a parent
    // and a child keeps the place it got from the parent.
    void appendNewOfTree(const CMediaAssetSet& set)
    {
        appendNew(set);
        for (UInt32 i = 0; i < set.getChildCount(); i++)
            appendNewOfTree(*set.getChildAtIndex(i));
    }

    // The assets appended since the last look are seen too.
    void noteSeen()
    {
        // Starts at mSeenCount rather than 0, so assets hashed earlier are not hashed again. After
        // 100 noted assets and an appendAll of 20 more, the loop runs from 100 to 119.
        mSeen.reserve(mExpectedCount);
        CMediaAsset* const* assets = mAssets.getMediaAssets();
        for (UInt32 i = mSeenCount; i < mAssets.getCount(); i++)
            mSeen.insert(assets[i]);
        mSeenCount = mAssets.getCount();
    }

    UInt32 mExpectedCount;
    CMediaAssetArray mAssets;
    std::unordered_set<const CMediaAsset*> mSeen;
    // How many assets at the front of mAssets are in mSeen already. It lags behind the array's
    // count after appendAll or a collection taken whole, and noteSeen closes the gap.
    UInt32 mSeenCount = 0;
};

// A null item is given a heading's kind, so null, headings and rows of other kinds come out as
// nullptr through the same test. The cast is valid just for the two set kinds.
CMediaAssetSet* sSetOf(const CSMLItem* item)
{
    UInt32 kind = (item != nullptr) ? item->getItemType() : CSMLItem::kKindLibrariesHeading;
    return ((kind == CSMLItem::kKindSet) || (kind == CSMLItem::kKindSmartSet)) ?
            static_cast<CMediaAssetSet*>(item->getCollection()) : nullptr;
}

bool sHoldsAssets(const CMediaAssetCollection* collection)
{
    return (collection != nullptr) && (collection->getMediaAssetCount() > 0);
}

// The collections of the rows of one kind, in order.
template <typename T> TPtrArray<T*> sCollectionsOfKind(const CSMLItem::Items& items, UInt32 kind)
{
    // The cast is unchecked, so T has to be the collection class that belongs to the kind asked
    // for. The result keeps the order of the rows, which for the selection is the order of
    // selecting.
    TPtrArray<T*> collections;
    for (CSMLItem* item : items)
        if (item->getItemType() == kind)
            collections.add(static_cast<T*>(item->getCollection()));
    return collections;
}

// At most the number of assets the selection update takes from the row.
UInt32 sSelectedAssetCount(const CSMLItem& item)
{
    // Follows the same rule as updateSelection: an opened library or set stands for its own
    // assets, a closed one for those below it too. A closed set with 3 assets and a child with 4
    // counts 7, and opened it counts 3. Assets in two collections are counted twice, so the sum is
    // an upper bound used for reserving.
    switch (item.getItemType()) {
        case CSMLItem::kKindLibrary:
            return item.isOpened() ? item.getCollection()->getMediaAssetCount() :
                    static_cast<const CSMLItemLibrary&>(item).getLibrary()->getTotalMediaAssetCount();
        case CSMLItem::kKindSet:
            return item.isOpened() ? item.getCollection()->getMediaAssetCount() :
                    static_cast<const CSMLItemSet&>(item).getSet()->getTotalMediaAssetCount();
        default:
            return (item.getCollection() != nullptr) ? item.getCollection()->getMediaAssetCount() : 0;
    }
}

// The item itself is neither marked nor put in the array; the caller sets its mark. The array
// lists parents before their children.
void sSetMarkOfDescendants(const CSMLItem& item, bool marked, CSMLItem::Items& changed)
{
    for (CSMLItem* child : item.getChildren()) {
        child->setMarked(marked);
        changed.add(child);
        sSetMarkOfDescendants(*child, marked, changed);
    }
}

} // namespace

struct CSearchMasterListCoreInternals {
    CSearchMasterListCoreInternals(CEventHandler& listener, CSearchMasterListSession& session);

    // A heading's kind is twice its index, so kind 6 gives mHeadings[3]. An odd kind gives the
    // heading its rows live under, as 7 / 2 is 3 too.
    CSMLItemHeading& getHeading(UInt32 kind) const { return *mHeadings[kind / 2]; }
    CSMLItemHeading& getTopHeading(const CMediaAssetLibrary&) const
    {
        return getHeading(CSMLItem::kKindLibrariesHeading);
    }
    // Meant for a set without a parent: findParentRow and isCollectionVisible call it once they
    // have reached the top of the chain, and the constructor for the database's top-level sets.
    // The smart flag alone decides between the two headings.
    CSMLItemHeading& getTopHeading(const CMediaAssetSet& set) const
    {
        return getHeading(set.isSmartSet() ? CSMLItem::kKindSmartSetsHeading : CSMLItem::kKindSetsHeading);
    }
    static CSMLItem* makeRow(CMediaAssetLibrary* library) { return new CSMLItemLibrary(library); }
    // A smart set gets a smart set row only at the top level, where the heading for smart sets
    // takes it. Below another set it gets an ordinary set row.
    static CSMLItem* makeRow(CMediaAssetSet* set)
    {
        return ((set->getParent() == nullptr) && set->isSmartSet()) ? static_cast<CSMLItem*>(new CSMLItemSmartSet(set)) :
                new CSMLItemSet(set);
    }

    // Events to the listener, each with arrays of its own.
    void sendItems(OSType kind, const CSMLItem::Items& items) const;
    void sendItem(OSType kind, CSMLItem* item) const;
    void sendReloadChildren(CSMLItem* item) const;
    void sendKind(OSType kind) const;

    // Rows.
    static CSMLItem* findChild(const CSMLItem::Items& items, const void* collection);
    template <typename T> CSMLItem* findRow(const T* collection) const;
    // The row under which the collection's row lives, a heading for top-level collections.
    template <typename T> CSMLItem* findParentRow(const T* collection) const;
    template <typename T> std::pair<CSMLItem*, CSMLItem*> findOrMakeRow(T* collection);
    CSMLItem* findBinRow(const CMediaAssetBin* bin) const;
    CSMLItem* findRecentSearchRow(const CMediaAssetRecentSearch* recentSearch) const;
    bool isLive(const CSMLItem* item) const;
    // Takes the row out of the tree and the selection, and deletes it with the rows below it.
    void removeRow(CSMLItem* item);

    template <typename T> bool isCollectionVisible(const T* collection) const;
    bool isVisible(const CSMLItem& item) const;
    // Compares pointers and reads nothing through the item. The cast is there because the array
    // holds non-const pointers.
    bool isSelected(const CSMLItem* item) const { return mSelection.contains(const_cast<CSMLItem*>(item)); }
    // Whether the selection's assets may hold the row's: it or a row above it is selected.
    template <typename T> bool isInSelectedBranch(const CSMLItem& item, const T* collection) const;
    bool isInSelectedBranch(const CSMLItem& item) const;
    // Whether it or a row below it is selected.
    bool holdsSelection(const CSMLItem& item) const;
    void removeFromSelection(const CSMLItem& item);

    void countSelection();
    void updateSelection();
    void updateBinRows(bool notify);

    template <typename T> void handleAdded(T* collection);
    template <typename T> void handleRemoved(T* collection);
    template <typename T> void handleUpdated(T* collection);
    void handleBinAdded(CMediaAssetBin* bin);
    void handleRecentSearchAdded(CMediaAssetRecentSearch* recentSearch);
    void handleRecentSearchRemoved(const CMediaAssetRecentSearch* recentSearch);
    void handleBinRemoved(const CMediaAssetBin* bin);
    // Takes the row of a collection its session removes, if the list's own removal did not; false without one.
    bool removeSessionRow(CSMLItem* row, UInt32 headingKind);
    void handleChanged(CSMLItem* item);

    // True when the selected rows, headings aside, are all of the counted kind. Two libraries give
    // 2 == 2; two libraries and a bin give 3 against 2 and fail. The test for 0 keeps an empty
    // selection from passing as 0 == 0.
    bool isOnlyKind(UInt32 count) const { return (mTotalCount != 0) && (mTotalCount == count); }
    bool isOneOfKind(UInt32 count) const { return (mTotalCount == 1) && (count == 1); }
    bool doesCurrentBinHoldAssets() const { return sHoldsAssets(mSession.getCurrentBin()); }
    bool doesSomeBinHoldAssets() const;
    bool doesSelectedBinHoldAssets() const;
    bool isSelectedLibraryTopLevel() const;
    // Keeps removal from taking the session's last bin: with three bins, two selected pass and
    // three do not.
    bool areFewerBinsSelectedThanHeld() const { return mBinCount < mSession.getBinCount(); }

    // The listener and the session are held by reference, so both have to outlive this object.
    CEventHandler& mListener;
    CSearchMasterListSession& mSession;
    CSMLItem::Items mTopLevel{true};
    // The same five objects as in mTopLevel, indexed by half their kind. removeRow searches below
    // the headings and so does not delete one, which lets other code keep a reference to a heading
    // while events are sent.
    CSMLItemHeading* mHeadings[kHeadingCount];
    // Pointers to rows of the tree, in order of selection. A row deleted without removeRow would
    // leave a dangling pointer here.
    CSMLItem::Items mSelection;
    // This count and the five after it are as countSelection last left them. Between removeRow and
    // the next updateSelection they still include the removed rows, so a removal of selected rows
    // has to end with that call.
    UInt32 mLibraryCount = 0;
    UInt32 mSetCount = 0;
    UInt32 mSmartSetCount = 0;
    UInt32 mBinCount = 0;
    UInt32 mRecentSearchCount = 0;
    UInt32 mTotalCount = 0;
    // The scope of new searches, gathered when first asked for after a change of the marks or of the database's
    // libraries and sets: for a million assets the gathering costs more than the search.
    CMediaAssetArray mSearchable;
    bool mIsSearchableCurrent = false;
};

CSearchMasterListCoreInternals::CSearchMasterListCoreInternals(CEventHandler& listener,
        CSearchMasterListSession& session) :
        mListener(listener), mSession(session)
{
    // The headings come first because the loops below reach them through getHeading to hang their
    // rows on.
    for (UInt32 i = 0; i < kHeadingCount; i++) {
        mHeadings[i] = new CSMLItemHeading(i * 2);
        mTopLevel.add(mHeadings[i]);
    }
    for (UInt32 i = 0; i < CDatabase::getMediaAssetLibraryCount(); i++)
        getHeading(CSMLItem::kKindLibrariesHeading).getChildArray()->add(
                makeRow(CDatabase::getMediaAssetLibraryAtIndex(i)));
    for (UInt32 i = 0; i < CDatabase::getMediaAssetSetCount(); i++) {
        CMediaAssetSet* set = CDatabase::getMediaAssetSetAtIndex(i);
        getTopHeading(*set).getChildArray()->add(makeRow(set));
    }
    for (UInt32 i = 0; i < session.getBinCount(); i++)
        getHeading(CSMLItem::kKindBinsHeading).getChildArray()->add(new CSMLItemBin(session.getBinAtIndex(i)));
    for (UInt32 i = 0; i < session.getRecentSearchCount(); i++)
        getHeading(CSMLItem::kKindRecentSearchesHeading).getChildArray()->add(
                new CSMLItemRecentSearch(session.getRecentSearchAtIndex(i)));
    // Sets the marks of the bin rows without an event: the object is still being built, and a
    // listener that called back would find it half made.
    updateBinRows(false);
}

void CSearchMasterListCoreInternals::sendItems(OSType kind, const CSMLItem::Items& items) const
{
    // A copy, because the callers pass arrays such as a heading's children, which may change while
    // the listener handles the event. The copy ends with this call, so a listener that wants the
    // rows later has to keep its own.
    CSMLItem::Items sent(items);
    CEvent event(kind);
    event.setObjectParameter(CSearchMasterListCore::kItemsParameter, &sent);
    event.send(&mListener);
}

void CSearchMasterListCoreInternals::sendItem(OSType kind, CSMLItem* item) const
{
    CEvent event(kind);
    event.setObjectParameter(CSearchMasterListCore::kItemParameter, item);
    event.send(&mListener);
}

void CSearchMasterListCoreInternals::sendReloadChildren(CSMLItem* item) const
{
    // A null item stands for the top level: the headings are sent and the item parameter is left
    // out, which is how the listener tells the two cases apart.
    CSMLItem::Items children((item != nullptr) ? item->getChildren() : mTopLevel);
    CEvent event(CSearchMasterListCore::kReloadChildrenKind);
    if (item != nullptr)
        event.setObjectParameter(CSearchMasterListCore::kItemParameter, item);
    event.setObjectParameter(CSearchMasterListCore::kItemsParameter, &children);
    event.send(&mListener);
}

void CSearchMasterListCoreInternals::sendKind(OSType kind) const
{
    CEvent event(kind);
    event.send(&mListener);
}

// Rows are matched by address alone and nothing is read through the pointer given. It therefore
// has to carry the same address that getCollection() returns for the row. The search covers one
// level, not the rows below.
CSMLItem* CSearchMasterListCoreInternals::findChild(const CSMLItem::Items& items, const void* collection)
{
    for (CSMLItem* item : items)
        if (item->getCollection() == collection)
            return item;
    return nullptr;
}

template <typename T> CSMLItem* CSearchMasterListCoreInternals::findRow(const T* collection) const
{
    // Calls findParentRow, which calls this again for the parent, so the search climbs to the top
    // and comes back down one level at a time. For C in B in A it finds A under its heading, B in
    // A's children and C in B's. A missing row on the way gives nullptr.
    CSMLItem* parentRow = findParentRow(collection);
    return (parentRow != nullptr) ? findChild(parentRow->getChildren(), collection) : nullptr;
}

template <typename T> CSMLItem* CSearchMasterListCoreInternals::findParentRow(const T* collection) const
{
    return (collection->getParent() != nullptr) ? findRow(collection->getParent()) : &getTopHeading(*collection);
}

// The row, made when missing, and the row it lives under. A collection whose parent has no row either gets the
// row of its highest ancestor without one, which holds the rows of everything below it.
template <typename T> std::pair<CSMLItem*, CSMLItem*> CSearchMasterListCoreInternals::findOrMakeRow(T* collection)
{
    // With A shown, B in A without a row and C in B, a call for C finds no row for B and starts
    // again with B. It then returns B's new row together with A's, and C is reached through B's
    // row.
    CSMLItem* parentRow = findParentRow(collection);
    if (parentRow == nullptr)
        return findOrMakeRow(collection->getParent());
    CSMLItem* row = findChild(parentRow->getChildren(), collection);
    if (row == nullptr) {
        CSMLItem::Items* children = parentRow->getChildArray();
        // A child of a smart set: its row shows no children.
        if (children == nullptr)
            return {nullptr, parentRow};
        row = makeRow(collection);
        children->add(row);
    }
    return {row, parentRow};
}

CSMLItem* CSearchMasterListCoreInternals::findBinRow(const CMediaAssetBin* bin) const
{
    return findChild(getHeading(CSMLItem::kKindBinsHeading).getChildren(), bin);
}

CSMLItem* CSearchMasterListCoreInternals::findRecentSearchRow(const CMediaAssetRecentSearch* recentSearch) const
{
    return findChild(getHeading(CSMLItem::kKindRecentSearchesHeading).getChildren(), recentSearch);
}

namespace {

// Searches depth first for the array that holds the pointer, not for the row itself, since
// removeRow needs the array to detach from. A container without an array ends that branch.
CSMLItem::Items* sFindHoldingArray(CSMLItem& container, const CSMLItem* item)
{
    CSMLItem::Items* children = container.getChildArray();
    if (children == nullptr)
        return nullptr;
    if (children->contains(const_cast<CSMLItem*>(item)))
        return children;
    for (CSMLItem* child : *children)
        if (CSMLItem::Items* found = sFindHoldingArray(*child, item))
            return found;
    return nullptr;
}

} // namespace

// Finds the row by comparing addresses and does not read through the pointer, so it can be asked
// about a row that was deleted during an event. Callers use it before they touch a row they kept
// from before sending.
bool CSearchMasterListCoreInternals::isLive(const CSMLItem* item) const
{
    for (CSMLItemHeading* heading : mHeadings)
        if ((heading == item) || (sFindHoldingArray(*heading, item) != nullptr))
            return true;
    return false;
}

void CSearchMasterListCoreInternals::removeRow(CSMLItem* item)
{
    for (CSMLItemHeading* heading : mHeadings)
        if (CSMLItem::Items* holder = sFindHoldingArray(*heading, item)) {
            // The order matters. Detaching first leaves no array holding a deleted row, and
            // removeFromSelection walks the row's children, so it has to run while the row still
            // exists.
            holder->detach(item);
            removeFromSelection(*item);
            delete item;
            return;
        }
}

template <typename T> bool CSearchMasterListCoreInternals::isCollectionVisible(const T* collection) const
{
    // Climbs from parent to parent and gives up at the first one that has no row or is closed.
    // What is left in top is the ancestor without a parent, whose heading has to be open too. The
    // collection's own opened state plays no part.
    const T* top = collection;
    for (const T* parent = collection->getParent(); parent != nullptr; parent = parent->getParent()) {
        CSMLItem* parentRow = findRow(parent);
        if ((parentRow == nullptr) || !parentRow->isOpened())
            return false;
        top = parent;
    }
    return getTopHeading(*top).isOpened();
}

bool CSearchMasterListCoreInternals::isVisible(const CSMLItem& item) const
{
    switch (item.getItemType()) {
        case CSMLItem::kKindLibrary:
            return isCollectionVisible(static_cast<const CSMLItemLibrary&>(item).getLibrary());
        case CSMLItem::kKindSet:
            return isCollectionVisible(static_cast<const CSMLItemSet&>(item).getSet());
        case CSMLItem::kKindSmartSet:
        case CSMLItem::kKindBin:
        case CSMLItem::kKindRecentSearch:
            // Rows of these kinds sit directly below their heading, whose kind is one less, so no
            // climb is needed. Headings themselves fall to the default and count as not visible.
            return getHeading(item.getItemType() - 1).isOpened();
        default:
            return false;
    }
}

template <typename T>
bool CSearchMasterListCoreInternals::isInSelectedBranch(const CSMLItem& item, const T* collection) const
{
    // Looks upward, since a closed selected ancestor contributes the assets of the whole tree
    // below it. holdsSelection looks the other way, down into the children.
    if (isSelected(&item))
        return true;
    for (const T* parent = collection->getParent(); parent != nullptr; parent = parent->getParent())
        if (isSelected(findRow(parent)))
            return true;
    return false;
}

bool CSearchMasterListCoreInternals::isInSelectedBranch(const CSMLItem& item) const
{
    switch (item.getItemType()) {
        case CSMLItem::kKindLibrary:
            return isInSelectedBranch(item, static_cast<const CSMLItemLibrary&>(item).getLibrary());
        case CSMLItem::kKindSet:
            return isInSelectedBranch(item, static_cast<const CSMLItemSet&>(item).getSet());
        default:
            return isSelected(&item);
    }
}

bool CSearchMasterListCoreInternals::holdsSelection(const CSMLItem& item) const
{
    if (isSelected(&item))
        return true;
    for (CSMLItem* child : item.getChildren())
        if (holdsSelection(*child))
            return true;
    return false;
}

void CSearchMasterListCoreInternals::removeFromSelection(const CSMLItem& item)
{
    // Rows below the given one are taken out as well, because deleting a row deletes them with it.
    mSelection.remove(const_cast<CSMLItem*>(&item));
    for (CSMLItem* child : item.getChildren())
        removeFromSelection(*child);
}

void CSearchMasterListCoreInternals::countSelection()
{
    // The order has to follow the odd kinds, since kind / 2 is the index below: a row of kind 5 is
    // counted in counters[2], which is mSmartSetCount. Selected headings are even and count
    // nowhere, not even in mTotalCount.
    UInt32* counters[] = {&mLibraryCount, &mSetCount, &mSmartSetCount, &mBinCount, &mRecentSearchCount};
    for (UInt32* counter : counters)
        *counter = 0;
    mTotalCount = 0;
    for (CSMLItem* item : mSelection) {
        UInt32 kind = item->getItemType();
        if ((kind % 2) == 1) {
            (*counters[kind / 2])++;
            mTotalCount++;
        }
    }
}

void CSearchMasterListCoreInternals::updateSelection()
{
    // Comes before the event, so that a listener asking which actions are enabled while it shows
    // the assets gets counts that fit the new selection.
    countSelection();
    UInt32 expectedCount = 0;
    for (CSMLItem* item : mSelection)
        expectedCount += sSelectedAssetCount(*item);
    SAssetGathering gathering(expectedCount);
    for (CSMLItem* item : mSelection)
        switch (item->getItemType()) {
            case CSMLItem::kKindLibrary: {
                const CMediaAssetLibrary& library = *static_cast<CSMLItemLibrary*>(item)->getLibrary();
                // Libraries are appended without a check for repeats, unlike the other kinds.
                // Being opened decides between the library's own assets and those of its whole
                // tree.
                gathering.appendAll(item->isOpened() ? library.getMediaAssets() : library.getAllMediaAssets());
                break;
            }
            case CSMLItem::kKindSet:
                if (item->isOpened())
                    gathering.appendNew(*item->getCollection());
                else
                    gathering.appendNewOfTree(*static_cast<CSMLItemSet*>(item)->getSet());
                break;
            case CSMLItem::kKindSmartSet:
            case CSMLItem::kKindBin:
            case CSMLItem::kKindRecentSearch:
                gathering.appendNew(*item->getCollection());
                break;
            default:
                break;
        }
    // The session is marked as changed on each call, which is why setHeadingState restores a
    // selection through countSelection instead.
    mSession.setDirty(true);
    CEvent event(CSearchMasterListCore::kShowAssetsKind);
    // The array belongs to this call and is gone when it returns, so the listener has to take what
    // it needs while it handles the event.
    event.setObjectParameter(CMediaAssetArray::kAssetsParameter, &gathering.mAssets);
    event.send(&mListener);
}

// Each bin row shows whether it is the current bin and whether there are others, so adding,
// removing or choosing one bin can change how all the rows look. That is why the whole group is
// updated and sent.
void CSearchMasterListCoreInternals::updateBinRows(bool notify)
{
    const CSMLItem::Items& rows = getHeading(CSMLItem::kKindBinsHeading).getChildren();
    for (CSMLItem* row : rows) {
        row->setMarked(row->getCollection() == mSession.getCurrentBin());
        row->setSeveralBins(rows.getCount() > 1);
    }
    if (notify)
        sendItems(CSearchMasterListCore::kRedisplayKind, rows);
}

template <typename T> void CSearchMasterListCoreInternals::handleAdded(T* collection)
{
    // Adding is harmless when the row exists already: findOrMakeRow returns it and the outline is
    // told again. The row is null for a child of a smart set, which has nowhere to go.
    auto [row, parentRow] = findOrMakeRow(collection);
    if (row == nullptr)
        return;
    // A visible row has opened ancestors all the way up, and an opened row contributes just its
    // own assets. The new collection therefore cannot change what is selected, and no
    // updateSelection is needed on this path.
    if (isVisible(*row)) {
        sendReloadChildren(parentRow);
        // The listener may have removed the parent's row while it reloaded, so the row is checked
        // before it is sent again.
        if (isLive(parentRow))
            sendItems(CSearchMasterListCore::kExpandKind, CSMLItem::Items(parentRow));
        return;
    }
    // Taken before the redisplay event, after which parentRow may be gone. It matters on this path
    // because a closed, selected ancestor includes the assets of the new collection.
    bool isParentSelected = isInSelectedBranch(*parentRow);
    if (isVisible(*parentRow))
        sendItems(CSearchMasterListCore::kRedisplayKind, CSMLItem::Items(parentRow));
    if (isParentSelected)
        updateSelection();
}

template <typename T> void CSearchMasterListCoreInternals::handleRemoved(T* collection)
{
    CSMLItem* row = findRow(collection);
    if (row == nullptr)
        return;
    // Visibility and selection are read before removeRow, which deletes the row and clears it and
    // its children from the selection. Asked afterwards, both would be lost.
    bool wasVisible = isVisible(*row);
    // A row below the removed one may be the selected one: its assets go too.
    bool wasSelected = holdsSelection(*row) || isInSelectedBranch(*row);
    CSMLItem* parentRow = findParentRow(collection);
    removeRow(row);
    if (wasVisible)
        sendReloadChildren(parentRow);
    if (wasSelected)
        updateSelection();
}

template <typename T> void CSearchMasterListCoreInternals::handleUpdated(T* collection)
{
    CSMLItem* row = findRow(collection);
    if (row == nullptr)
        return;
    // Read before the event, since the row may not survive the reload. The parent's children are
    // reloaded as a whole rather than the one row redisplayed.
    bool isRowSelected = isInSelectedBranch(*row);
    if (isVisible(*row))
        sendReloadChildren(findParentRow(collection));
    if (isRowSelected)
        updateSelection();
}

void CSearchMasterListCoreInternals::handleBinAdded(CMediaAssetBin* bin)
{
    // The event may name a bin that already has a row; a second row for it would stay behind on
    // removal, since findBinRow stops at the first.
    if (findBinRow(bin) != nullptr)
        return;
    CSMLItemHeading& heading = getHeading(CSMLItem::kKindBinsHeading);
    heading.getChildArray()->add(new CSMLItemBin(bin));
    sendReloadChildren(&heading);
    sendItems(CSearchMasterListCore::kExpandKind, CSMLItem::Items(&heading));
    // A second bin changes the rows of the bins before it as well, through the flag for several
    // bins, so all of them are redisplayed.
    updateBinRows(true);
}

void CSearchMasterListCoreInternals::handleRecentSearchAdded(CMediaAssetRecentSearch* recentSearch)
{
    if (findRecentSearchRow(recentSearch) != nullptr)
        return;
    CSMLItemHeading& heading = getHeading(CSMLItem::kKindRecentSearchesHeading);
    auto* row = new CSMLItemRecentSearch(recentSearch);
    heading.getChildArray()->add(row);
    sendReloadChildren(&heading);
    sendItems(CSearchMasterListCore::kExpandKind, CSMLItem::Items(&heading));
    // The new search's results are shown at once.
    mSelection.removeAll();
    // The two events above may have led to the removal of the new row. Then the selection stays
    // empty instead of holding a deleted row.
    if (isLive(row))
        mSelection.add(row);
    // The selection is already in place when the listener is told to select, so it can read it
    // through getSelectedItems. The counts and the assets follow in updateSelection.
    sendKind(CSearchMasterListCore::kSelectKind);
    updateSelection();
}

void CSearchMasterListCoreInternals::handleRecentSearchRemoved(const CMediaAssetRecentSearch* recentSearch)
{
    removeSessionRow(findRecentSearchRow(recentSearch), CSMLItem::kKindRecentSearchesHeading);
}

void CSearchMasterListCoreInternals::handleBinRemoved(const CMediaAssetBin* bin)
{
    // The bins left are refreshed only if a row was really taken here. When removeMediaAssetBins
    // took it first, that method refreshes them itself after its loop.
    if (removeSessionRow(findBinRow(bin), CSMLItem::kKindBinsHeading))
        updateBinRows(true);
}

bool CSearchMasterListCoreInternals::removeSessionRow(CSMLItem* row, UInt32 headingKind)
{
    // None when the list's own removal took the row first.
    if (row == nullptr)
        return false;
    // Has to be asked before removeRow, which takes the row out of the selection and deletes it.
    bool wasSelected = isSelected(row);
    removeRow(row);
    sendReloadChildren(&getHeading(headingKind));
    if (wasSelected)
        updateSelection();
    return true;
}

void CSearchMasterListCoreInternals::handleChanged(CSMLItem* item)
{
    if (item == nullptr)
        return;
    bool isItemSelected = isSelected(item);
    sendItems(CSearchMasterListCore::kRedisplayKind, CSMLItem::Items(item));
    if (isItemSelected)
        updateSelection();
}

bool CSearchMasterListCoreInternals::doesSomeBinHoldAssets() const
{
    for (UInt32 i = 0; i < mSession.getBinCount(); i++)
        if (sHoldsAssets(mSession.getBinAtIndex(i)))
            return true;
    return false;
}

bool CSearchMasterListCoreInternals::doesSelectedBinHoldAssets() const
{
    // Looks at the first selected bin alone, so it answers for the selection only when one bin is
    // selected. Its caller tests isOneOfKind on the bin count first.
    TPtrArray<CMediaAssetBin*> bins = sCollectionsOfKind<CMediaAssetBin>(mSelection, CSMLItem::kKindBin);
    return !bins.isEmpty() && sHoldsAssets(bins[0]);
}

bool CSearchMasterListCoreInternals::isSelectedLibraryTopLevel() const
{
    // As with the bins, the first selected library decides, and the caller makes sure there is
    // just one.
    TPtrArray<CMediaAssetLibrary*> libraries =
            sCollectionsOfKind<CMediaAssetLibrary>(mSelection, CSMLItem::kKindLibrary);
    return !libraries.isEmpty() && (libraries[0]->getParent() == nullptr);
}

// CSearchMasterListCore

CSearchMasterListCore::CSearchMasterListCore(CEventHandler& listener, CSearchMasterListSession& searchSession) :
        mInternals(new CSearchMasterListCoreInternals(listener, searchSession))
{
    // Registered after mInternals is built, because handleEvent uses it from the first delivery
    // on.
    for (OSType kind : kRegisteredKinds)
        CEvent::registerHandler(sClassAndKind(kind), this);
}

CSearchMasterListCore::~CSearchMasterListCore()
{
    // Unregistering comes first, so that no event can reach handleEvent while mInternals is being
    // deleted.
    CEvent::unregisterHandlerFromAllEvents(this);
    delete mInternals;
}

SError CSearchMasterListCore::handleEvent(const CEvent& event)
{
    UInt32 kind = event.getKind();
    if ((event.getClassAndKind() >> 32) != CEvent::kClassCustom)
        return CEvent::kNotHandledError;
    switch (kind) {
        case CDatabase::kLibraryAddedKind:
        case CDatabase::kLibraryRemovedKind:
        case CDatabase::kLibraryUpdatedKind: {
            // Cleared before the library is even looked at: an event without one still means that
            // something changed, so the next search gathers its scope again. The set events below
            // do the same.
            mInternals->mIsSearchableCurrent = false;
            auto* library = event.hasParameter(CDatabase::kLibraryParameter) ?
                    static_cast<CMediaAssetLibrary*>(event.getObjectParameter(CDatabase::kLibraryParameter)) : nullptr;
            if (library == nullptr)
                return kNoError;
            if (kind == CDatabase::kLibraryAddedKind)
                mInternals->handleAdded(library);
            else if (kind == CDatabase::kLibraryRemovedKind)
                mInternals->handleRemoved(library);
            else
                mInternals->handleUpdated(library);
            return kNoError;
        }
        case CDatabase::kSetAddedKind:
        case CDatabase::kSetRemovedKind:
        case CDatabase::kSetUpdatedKind: {
            mInternals->mIsSearchableCurrent = false;
            auto* set = event.hasParameter(CDatabase::kSetParameter) ?
                    static_cast<CMediaAssetSet*>(event.getObjectParameter(CDatabase::kSetParameter)) : nullptr;
            if (set == nullptr)
                return kNoError;
            if (kind == CDatabase::kSetAddedKind)
                mInternals->handleAdded(set);
            else if (kind == CDatabase::kSetRemovedKind)
                mInternals->handleRemoved(set);
            else
                mInternals->handleUpdated(set);
            return kNoError;
        }
        case CSearchMasterListSession::kBinAddedKind:
        case CSearchMasterListSession::kBinChangedKind:
        case CSearchMasterListSession::kRecentSearchAddedKind:
        case CSearchMasterListSession::kRecentSearchChangedKind:
        case CSearchMasterListSession::kRecentSearchRemovedKind:
        case CSearchMasterListSession::kBinRemovedKind:
            break;
        default:
            return CEvent::kNotHandledError;
    }

    // Other search windows' sessions send these too.
    if (!event.hasParameter(kSenderParameter) ||
            (event.getObjectParameter(kSenderParameter) != mInternals->mSession.getEventSender()))
        return kNoError;
    // Splits the six session kinds in two, which settles both the parameter that holds the object
    // and, for the changed kinds, the heading to search.
    bool isBinEvent = (kind == CSearchMasterListSession::kBinAddedKind) ||
            (kind == CSearchMasterListSession::kBinChangedKind) || (kind == CSearchMasterListSession::kBinRemovedKind);
    OSType parameter = isBinEvent ? CSearchMasterListSession::kBinParameter :
            CSearchMasterListSession::kRecentSearchParameter;
    void* object = event.hasParameter(parameter) ? event.getObjectParameter(parameter) : nullptr;
    if (object == nullptr)
        return kNoError;
    switch (kind) {
        case CSearchMasterListSession::kBinAddedKind:
            mInternals->handleBinAdded(static_cast<CMediaAssetBin*>(object));
            break;
        case CSearchMasterListSession::kRecentSearchAddedKind:
            mInternals->handleRecentSearchAdded(static_cast<CMediaAssetRecentSearch*>(object));
            break;
        case CSearchMasterListSession::kRecentSearchRemovedKind:
            mInternals->handleRecentSearchRemoved(static_cast<CMediaAssetRecentSearch*>(object));
            break;
        case CSearchMasterListSession::kBinRemovedKind:
            mInternals->handleBinRemoved(static_cast<CMediaAssetBin*>(object));
            break;
        default:
            // The two changed kinds end up here. An object without a row gives nullptr, which
            // handleChanged ignores.
            mInternals->handleChanged(CSearchMasterListCoreInternals::findChild(
                    mInternals->getHeading(isBinEvent ? CSMLItem::kKindBinsHeading :
                            CSMLItem::kKindRecentSearchesHeading).getChildren(), object));
            break;
    }
    return kNoError;
}

const CSMLItem::Items& CSearchMasterListCore::getTopLevelItems() const
{
    return mInternals->mTopLevel;
}

void CSearchMasterListCore::reloadTopLevel()
{
    mInternals->sendReloadChildren(nullptr);
}

bool CSearchMasterListCore::hasChildren(const CSMLItem& item) const
{
    return !item.getChildren().isEmpty();
}

bool CSearchMasterListCore::isContainerOpened(const CSMLItem& item) const
{
    return item.isOpened();
}

void CSearchMasterListCore::setContainerOpened(CSMLItem& item, bool opened)
{
    // Setting the state it already has does nothing, so an outline that reports back an expansion
    // it was told to make does not mark the session as changed.
    if (item.isOpened() == opened)
        return;
    item.setOpened(opened);
    mInternals->mSession.setDirty(true);
    // Opening or closing switches a selected library or set between its own assets and its whole
    // tree. An ancestor's share does not depend on this row's state, so only the row itself is
    // checked.
    if (mInternals->isSelected(&item))
        mInternals->updateSelection();
}

UInt32 CSearchMasterListCore::getItemType(const CSMLItem& item) const
{
    return item.getItemType();
}

void* CSearchMasterListCore::getItemObject(const CSMLItem& item) const
{
    // The pointer is returned as void*, so the caller has to cast it to the class that fits
    // getItemType: library, set for both set kinds, bin or recent search. Headings give nullptr.
    switch (item.getItemType()) {
        case CSMLItem::kKindLibrary:
            return static_cast<const CSMLItemLibrary&>(item).getLibrary();
        case CSMLItem::kKindSet:
        case CSMLItem::kKindSmartSet:
            return sSetOf(&item);
        case CSMLItem::kKindBin:
            return static_cast<const CSMLItemBin&>(item).getBin();
        case CSMLItem::kKindRecentSearch:
            return static_cast<const CSMLItemRecentSearch&>(item).getRecentSearch();
        default:
            return nullptr;
    }
}

CMediaAssetCollection* CSearchMasterListCore::getItemCollection(const CSMLItem& item) const
{
    return item.getCollection();
}

CString CSearchMasterListCore::getItemDisplayValue(const CSMLItem& item, UInt32 flags, const CImageX*& icon,
        UInt32& button1, UInt32& button2) const
{
    return item.getDisplayValue(flags, icon, button1, button2);
}

bool CSearchMasterListCore::isItemNameEditable(const CSMLItem& item) const
{
    return item.isNameEditable();
}

UInt32 CSearchMasterListCore::getItemSpecialCellType(const CSMLItem& item) const
{
    return item.getSpecialCellType();
}

CString CSearchMasterListCore::getItemSpecialCellToolTip(const CSMLItem& item) const
{
    return item.getSpecialCellToolTip();
}

CString CSearchMasterListCore::getItemComment(const CSMLItem& item) const
{
    return item.getComment();
}

bool CSearchMasterListCore::isItemCommentEditable(const CSMLItem& item) const
{
    return !isHeading(item);
}

bool CSearchMasterListCore::isHeading(const CSMLItem& item) const
{
    return sIsHeadingKind(item.getItemType());
}

CString CSearchMasterListCore::getItemLocation(const CSMLItem& item) const
{
    return item.getLocation();
}

UInt32 CSearchMasterListCore::getItemTextStyle(const CSMLItem& item) const
{
    return item.getTextStyle();
}

namespace {

// Goes to the registered handlers and not just to this list's listener, so that lists in other
// windows showing the same library or set hear of it. handleEvent takes these kinds without
// looking at the sender.
void sSendCollectionUpdated(OSType kind, OSType parameter, const void* collection, const void* sender)
{
    CEvent event(kind);
    event.setObjectParameter(parameter, collection);
    event.sendToRegisteredHandlers(sender);
}

} // namespace

void CSearchMasterListCore::setItemName(CSMLItem& item, const CString& name)
{
    switch (item.getItemType()) {
        case CSMLItem::kKindLibrary:
            item.setName(name);
            sSendCollectionUpdated(CDatabase::kLibraryUpdatedKind, CDatabase::kLibraryParameter,
                    item.getCollection(), this);
            break;
        case CSMLItem::kKindSet:
        case CSMLItem::kKindSmartSet:
            item.setName(name);
            sSendCollectionUpdated(CDatabase::kSetUpdatedKind, CDatabase::kSetParameter, item.getCollection(), this);
            break;
        case CSMLItem::kKindBin:
            // A bin belongs to this session, so no broadcast is sent; the session is marked as
            // changed instead. All bin rows are reloaded, as a new name can change the row's place
            // in a sorted list.
            item.setName(name);
            mInternals->mSession.setDirty(true);
            mInternals->sendReloadChildren(&mInternals->getHeading(CSMLItem::kKindBinsHeading));
            break;
        default:
            break;
    }
}

void CSearchMasterListCore::setItemSpecialCellValue(CSMLItem& item, bool value)
{
    switch (item.getItemType()) {
        case CSMLItem::kKindLibrary:
        case CSMLItem::kKindSet: {
            item.setMarked(value);
            mInternals->mIsSearchableCurrent = false;
            CSMLItem::Items changed;
            // A mark on a library or set is passed down to everything below it, whatever was set
            // there before. The rows sent for redisplay are those below; the item itself is not
            // among them.
            sSetMarkOfDescendants(item, value, changed);
            mInternals->mSession.setDirty(true);
            mInternals->sendItems(kRedisplayKind, changed);
            break;
        }
        case CSMLItem::kKindSmartSet:
            item.setMarked(value);
            mInternals->mIsSearchableCurrent = false;
            mInternals->mSession.setDirty(true);
            break;
        case CSMLItem::kKindBin:
            // The value is not used: setting the cell of a bin makes it the current one.
            // updateBinRows then moves the mark, as it compares each row with the session's
            // current bin.
            mInternals->mSession.setCurrentBin(static_cast<CSMLItemBin&>(item).getBin());
            mInternals->updateBinRows(true);
            mInternals->sendKind(kRefreshAssetsKind);
            break;
        default:
            break;
    }
}

void CSearchMasterListCore::setItemComment(CSMLItem& item, const CString& comment)
{
    switch (item.getItemType()) {
        case CSMLItem::kKindLibrary:
            item.setComment(comment);
            sSendCollectionUpdated(CDatabase::kLibraryUpdatedKind, CDatabase::kLibraryParameter,
                    item.getCollection(), this);
            break;
        case CSMLItem::kKindSet:
        case CSMLItem::kKindSmartSet:
            item.setComment(comment);
            sSendCollectionUpdated(CDatabase::kSetUpdatedKind, CDatabase::kSetParameter, item.getCollection(), this);
            break;
        case CSMLItem::kKindBin:
        case CSMLItem::kKindRecentSearch:
            item.setComment(comment);
            mInternals->mSession.setDirty(true);
            break;
        default:
            break;
    }
}

CDictionaryX CSearchMasterListCore::getHeadingState(UInt32 kind) const
{
    return sIsHeadingKind(kind) ? mInternals->getHeading(kind).getAsDictionary(mInternals->mSelection) :
            CDictionaryX();
}

void CSearchMasterListCore::setHeadingState(UInt32 kind, const CDictionaryX& dictionary)
{
    if (!sIsHeadingKind(kind))
        return;
    mInternals->getHeading(kind).setFromDictionary(dictionary, mInternals->mSelection);
    // The dictionary may restore marks, which decide the scope of new searches, so the gathered
    // scope is dropped.
    mInternals->mIsSearchableCurrent = false;
    // Restoring is no change of the document: the enabling counts follow the restored selection, and the outline
    // asks for its assets when it selects the rows.
    mInternals->countSelection();
}

void CSearchMasterListCore::setSelectedItems(const CSMLItem::Items& items)
{
    // Built in a local array first, since the caller may pass the very reference that
    // getSelectedItems returned. The rows have to be live ones of this tree, as their pointers are
    // stored.
    CSMLItem::Items selection;
    selection.addFrom(items, true);
    mInternals->mSelection = selection;
    mInternals->updateSelection();
}

const CSMLItem::Items& CSearchMasterListCore::getSelectedItems() const
{
    // A reference to the live array: it changes under a caller that removes rows or sends events
    // while looping, so such a caller needs a copy.
    return mInternals->mSelection;
}

TPtrArray<CMediaAssetLibrary*> CSearchMasterListCore::getSelectedMediaAssetLibraries() const
{
    return sCollectionsOfKind<CMediaAssetLibrary>(mInternals->mSelection, CSMLItem::kKindLibrary);
}

TPtrArray<CMediaAssetSet*> CSearchMasterListCore::getSelectedMediaAssetSets() const
{
    return sCollectionsOfKind<CMediaAssetSet>(mInternals->mSelection, CSMLItem::kKindSet);
}

TPtrArray<CMediaAssetSet*> CSearchMasterListCore::getSelectedMediaAssetSmartSets() const
{
    return sCollectionsOfKind<CMediaAssetSet>(mInternals->mSelection, CSMLItem::kKindSmartSet);
}

TPtrArray<CMediaAssetBin*> CSearchMasterListCore::getSelectedMediaAssetBins() const
{
    return sCollectionsOfKind<CMediaAssetBin>(mInternals->mSelection, CSMLItem::kKindBin);
}

TPtrArray<CMediaAssetRecentSearch*> CSearchMasterListCore::getSelectedMediaAssetRecentSearches() const
{
    return sCollectionsOfKind<CMediaAssetRecentSearch>(mInternals->mSelection, CSMLItem::kKindRecentSearch);
}

namespace {

// The searchable rows of a tree, depth first.
void sCollectSearchable(const CSMLItem::Items& items, CSMLItem::Items& searchable, UInt32& assetCount)
{
    for (CSMLItem* item : items) {
        // Each row is judged by its own mark and gives just its own assets. A marked child below
        // an unmarked parent is still found, and whether rows are opened does not matter here.
        if (item->isMarked()) {
            searchable.add(item);
            assetCount += item->getCollection()->getMediaAssetCount();
        }
        sCollectSearchable(item->getChildren(), searchable, assetCount);
    }
}

} // namespace

const CMediaAssetArray& CSearchMasterListCore::getSearchableMediaAssets() const
{
    if (mInternals->mIsSearchableCurrent)
        return mInternals->mSearchable;
    CSMLItem::Items libraries;
    CSMLItem::Items sets;
    UInt32 assetCount = 0;
    sCollectSearchable(mInternals->getHeading(CSMLItem::kKindLibrariesHeading).getChildren(), libraries, assetCount);
    sCollectSearchable(mInternals->getHeading(CSMLItem::kKindSetsHeading).getChildren(), sets, assetCount);
    sCollectSearchable(mInternals->getHeading(CSMLItem::kKindSmartSetsHeading).getChildren(), sets, assetCount);
    // The count is the sum over the marked rows, repeats included, so it is an upper bound to
    // reserve for.
    SAssetGathering gathering(assetCount);
    // Libraries go first and unchecked, and the sets then add only what is not there yet. With a
    // library of a, b and c marked and a set of c and d, the scope is a, b, c, d.
    for (CSMLItem* item : libraries)
        gathering.appendAll(item->getCollection()->getMediaAssets());
    for (CSMLItem* item : sets)
        gathering.appendNew(*item->getCollection());
    mInternals->mSearchable = gathering.mAssets;
    mInternals->mIsSearchableCurrent = true;
    // The reference stays valid as long as this object, but its contents are replaced by the next
    // gathering after a change, so a caller that keeps a scope has to copy it.
    return mInternals->mSearchable;
}

void CSearchMasterListCore::newMediaAssetSet(CSMLItem* parentItem)
{
    // A null item, a heading or a row that is no set gives no parent, and the new set goes to the
    // top level.
    CMediaAssetSet* parent = sSetOf(parentItem);
    CMediaAssetSet* set = CDatabase::createMediaAssetSet(CString(), parent, CMediaAssetArray());
    // Creating the set may send events that change the tree. The parent's row is looked up anew
    // and compared by address, so parentItem is used only if it is still the row of that set.
    if ((parent != nullptr) && (mInternals->findRow(parent) == parentItem))
        mInternals->sendItems(kExpandKind, CSMLItem::Items(parentItem));
    // The row comes from handleAdded, when the database announces the new set. If that made none,
    // as below a smart set, there is no name to edit.
    if (CSMLItem* row = mInternals->findRow(set))
        mInternals->sendItem(kEditNameKind, row);
}

void CSearchMasterListCore::duplicateMediaAssetSets(const CSMLItem::Items& items)
{
    TPtrArray<CMediaAssetSet*> copies;
    // Loops over a copy, because the array given may be the selection itself. Rows that are no
    // sets are skipped.
    for (CSMLItem* item : CSMLItem::Items(items))
        if (CMediaAssetSet* set = sSetOf(item))
            copies.add(CDatabase::duplicateMediaAssetSet(set));
    // Announced after all the copies are made: each announcement changes the tree and runs the
    // listener, and the rows read in the loop above might not survive that.
    for (CMediaAssetSet* copy : copies)
        sSendCollectionUpdated(CDatabase::kSetAddedKind, CDatabase::kSetParameter, copy, nullptr);
}

void CSearchMasterListCore::newMediaAssetBin()
{
    CMediaAssetBin* bin = mInternals->mSession.addBin(CString());
    // addBin makes the row indirectly, through the session's event and handleBinAdded, so the row
    // is looked up rather than returned.
    if (CSMLItem* row = mInternals->findBinRow(bin))
        mInternals->sendItem(kEditNameKind, row);
}

void CSearchMasterListCore::selectCurrentMediaAssetBin()
{
    mInternals->mSelection.removeAll();
    // Without a row for the current bin the selection stays empty, and the listener is still told,
    // so the outline clears its own.
    if (CSMLItem* row = mInternals->findBinRow(mInternals->mSession.getCurrentBin()))
        mInternals->mSelection.add(row);
    mInternals->mSession.setDirty(true);
    mInternals->sendKind(kSelectKind);
    mInternals->updateSelection();
}

void CSearchMasterListCore::emptyMediaAssetBin(CMediaAssetBin* bin)
{
    bin->removeAllMediaAssets();
    mInternals->mSession.setDirty(true);
    CSMLItem* row = mInternals->findBinRow(bin);
    // Asked before the redisplay event, in which the listener may change the selection.
    bool isRowSelected = mInternals->isSelected(row);
    if ((row != nullptr) && mInternals->isVisible(*row))
        mInternals->sendItems(kRedisplayKind, CSMLItem::Items(row));
    // The listener gets one of two events: the new assets of the selection if this bin was part of
    // it, otherwise just a request to refresh.
    if (isRowSelected)
        mInternals->updateSelection();
    else
        mInternals->sendKind(kRefreshAssetsKind);
}

void CSearchMasterListCore::emptyAllMediaAssetBins()
{
    CSMLItem::Items visibleRows;
    bool wasAnySelected = false;
    // Emptying a bin may send events that change the heading's children, so the loop goes over a
    // copy of the array.
    for (CSMLItem* row : CSMLItem::Items(mInternals->getHeading(CSMLItem::kKindBinsHeading).getChildren())) {
        row->getCollection()->removeAllMediaAssets();
        wasAnySelected = wasAnySelected || mInternals->isSelected(row);
        if (mInternals->isVisible(*row))
            visibleRows.add(row);
    }
    mInternals->mSession.setDirty(true);
    // Sent after all bins are empty, so that no row is redrawn halfway through. Each event may
    // cost a later row its life, which isLive finds out.
    for (CSMLItem* row : visibleRows)
        if (mInternals->isLive(row))
            mInternals->sendItems(kRedisplayKind, CSMLItem::Items(row));
    if (wasAnySelected)
        mInternals->updateSelection();
    else
        mInternals->sendKind(kRefreshAssetsKind);
}

void CSearchMasterListCore::removeMediaAssetBins(const TPtrArray<CMediaAssetBin*>& bins)
{
    bool wasAnySelected = false;
    // Only bins with rows are the session's; a bin listed twice goes once.
    for (CMediaAssetBin* bin : TPtrArray<CMediaAssetBin*>(bins))
        if (CSMLItem* row = mInternals->findBinRow(bin)) {
            wasAnySelected = wasAnySelected || mInternals->isSelected(row);
            // The row goes before the session's bin. When the session then announces the removal,
            // handleBinRemoved finds no row and does nothing, and the reload and selection update
            // after the loop serve all the bins at once.
            mInternals->removeRow(row);
            mInternals->mSession.removeBin(bin);
        }
    mInternals->sendReloadChildren(&mInternals->getHeading(CSMLItem::kKindBinsHeading));
    // Runs after the removals because the session may have chosen another current bin, and a
    // single bin left has to lose its flag for several.
    mInternals->updateBinRows(true);
    if (wasAnySelected)
        mInternals->updateSelection();
    else
        mInternals->sendKind(kRefreshAssetsKind);
}

void CSearchMasterListCore::removeRecentSearches(const TPtrArray<CMediaAssetRecentSearch*>& recentSearches)
{
    bool wasAnySelected = false;
    for (CMediaAssetRecentSearch* recentSearch : TPtrArray<CMediaAssetRecentSearch*>(recentSearches))
        if (CSMLItem* row = mInternals->findRecentSearchRow(recentSearch)) {
            wasAnySelected = wasAnySelected || mInternals->isSelected(row);
            // As with the bins, the row goes first, so the session's own announcement finds
            // nothing left to do.
            mInternals->removeRow(row);
            mInternals->mSession.removeRecentSearch(recentSearch);
        }
    mInternals->sendReloadChildren(&mInternals->getHeading(CSMLItem::kKindRecentSearchesHeading));
    if (wasAnySelected)
        mInternals->updateSelection();
}

void CSearchMasterListCore::removeAllRecentSearches()
{
    // Collected before anything is removed, since the indices shift with each removal: once index
    // 0 is gone, the former index 1 is the new 0 and a direct loop would skip it.
    TPtrArray<CMediaAssetRecentSearch*> recentSearches;
    for (UInt32 i = 0; i < mInternals->mSession.getRecentSearchCount(); i++)
        recentSearches.add(mInternals->mSession.getRecentSearchAtIndex(i));
    removeRecentSearches(recentSearches);
}

void CSearchMasterListCore::removeMediaAssetsFromSelection(const CMediaAssetArray& mediaAssets)
{
    // The caller's array may be one that the removals below change.
    CMediaAssetArray removed;
    removed.addFrom(mediaAssets);
    // A selected library outranks everything else in the selection: the assets leave the database
    // and the other collections are not handled separately. getRemoveMediaAssetsKind reports the
    // same choice to the caller beforehand.
    if (mInternals->mLibraryCount != 0) {
        CDatabase::removeMediaAssets(removed, true);
        return;
    }
    // Each step reads the selection anew: the outline may change it while it hears of the previous one.
    TPtrArray<CMediaAssetSet*> sets = getSelectedMediaAssetSets();
    if (!sets.isEmpty())
        CDatabase::removeMediaAssetsFromSets(removed, sets);
    TPtrArray<CMediaAssetBin*> bins = getSelectedMediaAssetBins();
    if (!bins.isEmpty())
        mInternals->mSession.removeMediaAssetsFromBins(removed, bins);
    TPtrArray<CMediaAssetRecentSearch*> recentSearches = getSelectedMediaAssetRecentSearches();
    if (!recentSearches.isEmpty())
        mInternals->mSession.removeMediaAssetsFromRecentSearches(removed, recentSearches);
}

int CSearchMasterListCore::compareItems(UInt32 column, const CSMLItem& item, const CSMLItem& other,
        bool ascending) const
{
    if (isHeading(item))
        return -1;
    CString text;
    CString otherText;
    switch (column) {
        case 0: {
            const CImageX* icon = nullptr;
            UInt32 button1 = 0;
            UInt32 button2 = 0;
            // The icon and button results are required by the call but not used; just the text is
            // compared.
            text = item.getDisplayValue(0, icon, button1, button2);
            otherText = other.getDisplayValue(0, icon, button1, button2);
            break;
        }
        case 1: {
            UInt32 type = item.getSpecialCellType();
            UInt32 otherType = other.getSpecialCellType();
            if (((type == CSMLItem::kSpecialIncluded) && (otherType == CSMLItem::kSpecialExcluded)) ||
                    ((type == CSMLItem::kSpecialCurrentBin) && (otherType == CSMLItem::kSpecialOtherBin)))
                return -1;
            if (((type == CSMLItem::kSpecialExcluded) && (otherType == CSMLItem::kSpecialIncluded)) ||
                    ((type == CSMLItem::kSpecialOtherBin) && (otherType == CSMLItem::kSpecialCurrentBin)))
                return 1;
            return 0;
        }
        case 2:
            text = item.getComment();
            otherText = other.getComment();
            break;
        case 3:
            text = item.getLocation();
            otherText = other.getLocation();
            break;
        default:
            return 0;
    }
    SInt32 order = text.compareTo(otherText, CString::kCompareSortByName);
    // Reduced to -1, 0 or 1 before the direction is applied, so that an order of -7 becomes -1
    // ascending and 1 descending.
    int sign = (order < 0) ? -1 : ((order > 0) ? 1 : 0);
    return ascending ? sign : -sign;
}

bool CSearchMasterListCore::isMenuBarActionEnabled(UInt32 action, bool& plural) const
{
    const CSearchMasterListCoreInternals& state = *mInternals;
    // The menu bar treats sets and smart sets as one kind in several actions. Two sets and one
    // smart set make 3, equal to mTotalCount, so such a mix passes isOnlyKind.
    UInt32 setCount = state.mSetCount + state.mSmartSetCount;
    plural = false;
    switch (action) {
        case 0:
        case 3:
            plural = state.mLibraryCount > 1;
            return state.isOnlyKind(state.mLibraryCount);
        case 1:
            return state.isOneOfKind(state.mLibraryCount) && state.isSelectedLibraryTopLevel();
        case 2:
            return state.isOneOfKind(state.mLibraryCount);
        case 6:
            return state.isOneOfKind(state.mSmartSetCount);
        case 7:
            return (setCount == 1) && (state.mTotalCount == 1);
        case 8:
        case 9:
            plural = setCount > 1;
            return state.isOnlyKind(setCount);
        case 11:
        case 12:
            return state.doesCurrentBinHoldAssets();
        case 13:
            return state.doesSomeBinHoldAssets();
        case 14:
            return state.isOneOfKind(state.mBinCount);
        case 15:
            plural = state.mBinCount > 1;
            return state.isOnlyKind(state.mBinCount) && state.areFewerBinsSelectedThanHeld();
        case 16:
            plural = state.mRecentSearchCount > 1;
            return state.isOnlyKind(state.mRecentSearchCount);
        case 17:
            return state.mSession.getRecentSearchCount() > 0;
        default:
            // Actions not listed do not depend on the selection here and are enabled, the opposite
            // of the contextual menu, where unlisted ones are disabled.
            return true;
    }
}

bool CSearchMasterListCore::isContextualActionEnabled(UInt32 action, bool& plural) const
{
    const CSearchMasterListCoreInternals& state = *mInternals;
    // Taken from the whole selection, unlike in the menu bar, where each action looks at its own
    // kind. Where an action is enabled for one kind only, the two come to the same.
    plural = state.mTotalCount > 1;
    switch (action) {
        case 0:
        case 3:
            return state.isOnlyKind(state.mLibraryCount);
        case 1:
        case 2:
            return state.isOneOfKind(state.mLibraryCount);
        case 4:
        case 9:
        case 14:
            return true;
        case 5:
        case 6:
            return state.isOneOfKind(state.mSetCount);
        case 7:
        case 8:
            return state.isOnlyKind(state.mSetCount);
        case 10:
        case 11:
            return state.isOneOfKind(state.mSmartSetCount);
        case 12:
        case 13:
            return state.isOnlyKind(state.mSmartSetCount);
        case 15:
        case 17:
            return state.doesCurrentBinHoldAssets();
        case 16:
        case 18:
            // The count is tested first because doesSelectedBinHoldAssets looks at just the first
            // selected bin.
            return state.isOneOfKind(state.mBinCount) && state.doesSelectedBinHoldAssets();
        case 19:
            return state.doesSomeBinHoldAssets();
        case 20:
            return state.isOneOfKind(state.mBinCount);
        case 21:
            return state.isOnlyKind(state.mBinCount) && state.areFewerBinsSelectedThanHeld();
        case 22:
            return state.isOnlyKind(state.mRecentSearchCount);
        case 23:
            return state.mSession.getRecentSearchCount() > 0;
        default:
            return false;
    }
}

bool CSearchMasterListCore::getRemoveMediaAssetsKind(UInt32 assetCount, UInt32& kind) const
{
    const CSearchMasterListCoreInternals& state = *mInternals;
    UInt32 sets = state.mSetCount;
    UInt32 bins = state.mBinCount;
    UInt32 recentSearches = state.mRecentSearchCount;
    // Smart sets are left out, as removeMediaAssetsFromSelection takes nothing from them: with
    // only smart sets selected the kind is kRemoveFromNothing. The zero test has to come before
    // the comparisons, or 0 == sets would report sets. Two sets and a bin make 3, match neither
    // count alone and give kRemoveFromCollections.
    UInt32 collections = sets + bins + recentSearches;
    if (state.mLibraryCount != 0)
        kind = kRemoveFromDatabase;
    else if (collections == 0)
        kind = kRemoveFromNothing;
    else if (collections == sets)
        kind = (sets == 1) ? kRemoveFromSet : kRemoveFromSets;
    else if (collections == bins)
        kind = (bins == 1) ? kRemoveFromBin : kRemoveFromBins;
    else if ((sets + bins) != 0)
        kind = kRemoveFromCollections;
    else
        kind = (recentSearches == 1) ? kRemoveFromRecentSearch : kRemoveFromRecentSearches;
    // The kind is filled in even when this is false, so the caller can still name the action while
    // it is disabled.
    return ((state.mLibraryCount + collections) != 0) && (assetCount != 0);
}
