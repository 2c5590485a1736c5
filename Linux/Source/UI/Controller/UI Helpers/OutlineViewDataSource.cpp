/*
 * Feeds a tree outline view from records that a delegate delivers. numberOfChildrenOfItem asks a
 * node for its children; the answer comes back through setOutlineViewDataSourceItem, which puts
 * the records into the OutlineViewItem tree, sorts them and, outside such a request, brackets the
 * change for OutlineViewModel. addOutlineViewDataSourceItems inserts root rows in place, or falls
 * back on a full delivery. The tree hangs from mRootItem, and mInReload and mReloadingItem tell a
 * requested delivery from an unasked one. didCreateItem and willReleaseItem keep the look-up
 * index, once built, in step with the nodes.
 */
#include "OutlineViewDataSource.h"

#include "OutlineViewItem.h"
#include "OutlineViewModel.h"
#include "QFOutlineView.h"

#include "CLogServices.h"
#include "CString.h"

#include <QItemSelectionModel>

#include <algorithm>
#include <unordered_map>

namespace {

// Multiplying the second hash before the XOR keeps the two halves apart: a plain XOR would send
// every pair of equal pointers to 0 and give (a, b) and (b, a) the same hash.
struct SPointerPairHash {
    size_t operator()(const std::pair<void*, void*>& pair) const
    {
        return std::hash<void*>()(pair.first) ^ (std::hash<void*>()(pair.second) * 0x9E3779B97F4A7C15ULL);
    }
};

} // namespace

struct OutlineViewDataSource::SInternals {
    // Live nodes by the address of their record, so that a delivery's record is found without being followed, and
    // by their two pointers. Made when first needed (a million rows delivered pay for no index they never use),
    // kept up to date from then on.
    bool mIsIndexed = false;
    std::unordered_map<const SOutlineViewDataSourceItem*, OutlineViewItem*> mItemsByRecord;
    std::unordered_multimap<std::pair<void*, void*>, OutlineViewItem*, SPointerPairHash> mItemsByPointers;
    // The node whose children are being asked for: its delivery needs no look-up.
    OutlineViewItem* mReloadingItem = nullptr;

    // A record's address belongs to one node, but several nodes may carry the same two pointers,
    // hence the multimap for the second index.
    void add(OutlineViewItem* item)
    {
        const SOutlineViewDataSourceItem* record = item->outlineViewDataSourceItem();
        mItemsByRecord.emplace(record, item);
        mItemsByPointers.emplace(std::make_pair(record->mItem, record->mItemUserData), item);
    }
    void addSubtree(OutlineViewItem* item)
    {
        add(item);
        for (size_t i = 0; i < item->getChildCount(); i++)
            addSubtree(item->childItemAtIndex(i));
    }
    void index(OutlineViewItem* root)
    {
        if (mIsIndexed)
            return;
        // Set even when there is no root yet: the maps then start out empty and didCreateItem
        // fills them as nodes are made.
        mIsIndexed = true;
        if (root != nullptr)
            addSubtree(root);
    }
};

OutlineViewDataSource::OutlineViewDataSource() : mInternals(std::make_unique<SInternals>())
{
    mModel = std::make_unique<OutlineViewModel>(*this);
}

OutlineViewDataSource::~OutlineViewDataSource()
{
    // Detached first, because the view holds a sort callback that captures this and a pointer to
    // the model. The tree then goes in the body, while the other members still exist.
    setOutlineView(nullptr);
    if (mRootItem)
        mRootItem->releaseData();
    mRootItem.reset();
}

// Moves the binding from the old view to the new one; null only unbinds. The view is not owned.
void OutlineViewDataSource::setOutlineView(QFOutlineView* outlineView)
{
    if (mOutlineView != nullptr) {
        mOutlineView->getTableColumns().setSortProc({});
        // The old view may have been given another model in the meantime, which must stay.
        if (mOutlineView->model() == mModel.get())
            mOutlineView->setModel(nullptr);
    }
    mOutlineView = outlineView;
    if (mOutlineView == nullptr)
        return;
    mOutlineView->setModel(mModel.get());
    mOutlineView->getTableColumns().setSortProc(
            [this](const std::vector<SSortDescriptor>& oldDescriptors) { sortDescriptorsDidChange(oldDescriptors); });
}

// Before the index exists there is nothing to do: index() later picks up the nodes by walking the
// tree.
void OutlineViewDataSource::didCreateItem(OutlineViewItem* item)
{
    if (mInternals->mIsIndexed)
        mInternals->add(item);
}

// Must run while the node's record still holds its two pointers, since they are the key to its
// entry.
void OutlineViewDataSource::willReleaseItem(OutlineViewItem* item)
{
    if (!mInternals->mIsIndexed)
        return;
    const SOutlineViewDataSourceItem* record = item->outlineViewDataSourceItem();
    mInternals->mItemsByRecord.erase(record);
    auto [first, last] = mInternals->mItemsByPointers.equal_range({record->mItem, record->mItemUserData});
    for (auto entry = first; entry != last; ++entry) {
        // Other nodes may share the key, so only the entry of this very node goes; erasing by key
        // would lose the others.
        if (entry->second == item) {
            mInternals->mItemsByPointers.erase(entry);
            break;
        }
    }
}

// Replaces the children of one node by the given records; a null item means the root. The steps
// are ordered so that the model sees one change: new children, container answers, sort, release of
// the old nodes, end of the change, and only then the freeing.
void OutlineViewDataSource::setOutlineViewDataSourceItem(SOutlineViewDataSourceItem* item,
                                                         const SOutlineViewDataSourceItem* items, size_t count)
{
    OutlineViewItem* target = nullptr;
    bool isFirst = false;
    OutlineViewItem* reloading = mInternals->mReloadingItem;
    // The usual answer to numberOfChildrenOfItem, recognised without building the index.
    if ((item != nullptr) && (reloading != nullptr) && (item == reloading->outlineViewDataSourceItem())) {
        target = reloading;
    } else if (item != nullptr) {
        mInternals->index(mRootItem.get());
        auto live = mInternals->mItemsByRecord.find(item);
        if (live == mInternals->mItemsByRecord.end()) {
            CLogServices::logWarningText(CString("outline view data source: a delivery for an item no longer shown"));
            return;
        }
        target = live->second;
    } else {
        if (!mRootItem) {
            mRootItem = OutlineViewItem::itemWithItem(nullptr, this);
            isFirst = true;
        }
        target = mRootItem.get();
    }

    // During a request for children no change is announced here; outside one, the model must be
    // told before the tree is touched.
    bool announces = !mInReload;
    if (announces)
        mModel->beginTreeChange();
    OutlineViewItem::Dropped dropped;
    target->setChildItems(items, count, dropped);
    // Qt asks every row whether it has children at its next layout.
    if (answers(OutlineViewDataSourceDelegate::kContainerFromAnyThread))
        target->askChildrenAreContainersInParallel();
    // Sorted before the change is closed, so that the view meets the new rows in their final
    // order.
    if ((mOutlineView != nullptr) && !mOutlineView->getTableColumns().getSortDescriptors().empty() &&
            answers(OutlineViewDataSourceDelegate::kSortMessages)) {
        static const std::vector<SSortDescriptor> sNoDescriptors;
        // Newly delivered rows have no earlier sort order, so the old descriptors are passed as
        // empty.
        SOutlineViewDataSourceSortInfo info{this, mDelegate, &sNoDescriptors,
                &mOutlineView->getTableColumns().getSortDescriptors()};
        target->sortDidChange(info);
    }
    // Released nodes stay allocated until the model has cleared their persistent indexes. After a sort they lie
    // all over memory: they are released and freed in the order of their addresses, a walk through memory, and
    // the next nodes made then take their places in order again.
    std::sort(dropped.begin(), dropped.end());
    for (const std::unique_ptr<OutlineViewItem>& node : dropped)
        node->releaseData();
    if (announces)
        mModel->endTreeChange();
    dropped.clear();

    // Only the delivery that made the root restores the expanded state the delegate reports; later
    // ones leave the expansion alone. It comes after endTreeChange, as expanding needs valid
    // indexes.
    if (isFirst)
        expandChildItemsOfOutlineViewItem(mRootItem.get());
}

void OutlineViewDataSource::setOutlineViewDataSourceItem(SOutlineViewDataSourceItem* item,
                                                         const std::vector<void*>& itemsArray)
{
    std::vector<SOutlineViewDataSourceItem> records(itemsArray.size());
    for (size_t i = 0; i < itemsArray.size(); i++)
        records[i].mItem = itemsArray[i];
    setOutlineViewDataSourceItem(item, records.data(), records.size());
}

// Adds rows at the top level. Unsorted, they go to the end; sorted, each goes to its place among
// the shown rows, which keep their order.
void OutlineViewDataSource::addOutlineViewDataSourceItems(const std::vector<void*>& itemsArray)
{
    OutlineViewItem* root = mRootItem.get();
    if (itemsArray.empty())
        return;
    bool sorts = (mOutlineView != nullptr) && !mOutlineView->getTableColumns().getSortDescriptors().empty() &&
            answers(OutlineViewDataSourceDelegate::kSortMessages);
    // Inserting in place needs a root with its rows loaded, no request under way and, if the view
    // sorts, a delegate able to sort a plain array of records. Otherwise the old and new items are
    // delivered together as a full set.
    if ((root == nullptr) || mInReload || root->needsDataReload() ||
            (sorts && !answers(OutlineViewDataSourceDelegate::kSortItems))) {
        std::vector<void*> all;
        for (size_t i = 0; (root != nullptr) && (i < root->getChildCount()); i++)
            all.push_back(root->childItemAtIndex(i)->outlineViewDataSourceItem()->mItem);
        all.insert(all.end(), itemsArray.begin(), itemsArray.end());
        setOutlineViewDataSourceItem(nullptr, all);
        return;
    }

    std::vector<std::unique_ptr<OutlineViewItem>> added;
    std::vector<SOutlineViewDataSourceItem*> batch;
    // Sorting reorders batch but not added, so this leads from a node back to the entry that owns
    // it.
    std::unordered_map<const OutlineViewItem*, size_t> addedIndexes;
    for (void* item : itemsArray) {
        SOutlineViewDataSourceItem record;
        record.mItem = item;
        added.push_back(OutlineViewItem::itemWithItem(&record, this));
        addedIndexes.emplace(added.back().get(), added.size() - 1);
        batch.push_back(added.back()->outlineViewDataSourceItem());
    }
    if (!sorts) {
        // The last row is inclusive: 3 items after 5 rows are announced as rows 5 to 7. The early
        // return for an empty array keeps the last from falling below the first.
        size_t first = root->getChildCount();
        mModel->beginInsertChildRows(nullptr, (int) first, (int) (first + added.size() - 1));
        root->insertChildItems(first, added);
        mModel->endInsertChildRows();
        return;
    }

    // The batch sorted alone, then each of its rows found in the sorted rows by halving, after those equal to it:
    // the shown rows never move. Rows going between the same two shown rows go in one insertion, so that a large
    // batch costs the view a few insertions, not one per row.
    const std::vector<SSortDescriptor>& descriptors = mOutlineView->getTableColumns().getSortDescriptors();
    SOutlineViewDataSourceItem& parent = *root->outlineViewDataSourceItem();
    mDelegate->sortOutlineViewDataSourceItems(*this, parent, batch.data(), batch.size(), descriptors);
    // Compares by letting the delegate sort two records, the shown one first. If a tie leaves them
    // as they stand, the answer is false and the new row lands behind its equals.
    auto sortsBefore = [&](SOutlineViewDataSourceItem* record, SOutlineViewDataSourceItem* shown) {
        SOutlineViewDataSourceItem* pair[] = {shown, record};
        mDelegate->sortOutlineViewDataSourceItems(*this, parent, pair, 2, descriptors);
        return pair[0] == record;
    };
    std::vector<size_t> positions;
    positions.reserve(batch.size());
    // Not reset between records: the batch is sorted, so no record belongs before the place of the
    // one ahead of it, and each search starts there.
    size_t low = 0;
    for (SOutlineViewDataSourceItem* record : batch) {
        size_t high = root->getChildCount();
        while (low < high) {
            size_t middle = low + (high - low) / 2;
            if (sortsBefore(record, root->childItemAtIndex(middle)->outlineViewDataSourceItem()))
                high = middle;
            else
                low = middle + 1;
        }
        positions.push_back(low);
    }
    // The positions refer to the rows before any insertion, so each run is moved down by the rows
    // already put in. With 10, 20, 30 shown and 15, 17, 40 added, the positions are 1, 1, 3: two
    // rows go in at 1, then one at 3 + 2 = 5.
    size_t inserted = 0;
    for (size_t first = 0; first < batch.size();) {
        size_t end = first + 1;
        while ((end < batch.size()) && (positions[end] == positions[first]))
            end++;
        std::vector<std::unique_ptr<OutlineViewItem>> run;
        for (size_t i = first; i < end; i++)
            run.push_back(std::move(added[addedIndexes.at(batch[i]->mReserved)]));
        size_t row = positions[first] + inserted;
        mModel->beginInsertChildRows(nullptr, (int) row, (int) (row + run.size() - 1));
        root->insertChildItems(row, run);
        mModel->endInsertChildRows();
        inserted += end - first;
        first = end;
    }
}

SOutlineViewDataSourceItem* OutlineViewDataSource::outlineViewDataSourceItemAtRow(int row) const
{
    if (mOutlineView == nullptr)
        return nullptr;
    OutlineViewItem* item = mModel->itemForIndex(mOutlineView->itemAtRow(row));
    return (item != nullptr) ? item->outlineViewDataSourceItem() : nullptr;
}

SOutlineViewDataSourceItem* OutlineViewDataSource::outlineViewDataSourceItemForOutlineViewItem(OutlineViewItem* item)
{
    return (item != nullptr) ? item->outlineViewDataSourceItem() : nullptr;
}

// Finds a record by its two pointers, both of which must match, and builds the index on first use.
// Null if no node has them.
SOutlineViewDataSourceItem* OutlineViewDataSource::outlineViewDataSourceItemForItem(void* item,
                                                                                   void* itemUserData) const
{
    mInternals->index(mRootItem.get());
    auto [first, last] = mInternals->mItemsByPointers.equal_range({item, itemUserData});
    OutlineViewItem* found = nullptr;
    std::vector<int> foundPath;
    for (auto entry = first; entry != last; ++entry) {
        std::vector<int> path = entry->second->getPath();
        // Among several matches the smallest path wins, that is the topmost row of the tree, {0,
        // 3} before {1}; the map's own order is not defined.
        if ((found == nullptr) || (path < foundPath)) {
            found = entry->second;
            foundPath = std::move(path);
        }
    }
    return (found != nullptr) ? found->outlineViewDataSourceItem() : nullptr;
}

OutlineViewItem* OutlineViewDataSource::outlineViewItemForOutlineViewDataSourceItem(
        const SOutlineViewDataSourceItem* item)
{
    return (item != nullptr) ? item->mReserved : nullptr;
}

// Walks down depth first, opening the containers that the delegate reports as expanded. A closed
// container is skipped with everything below it, so its children are not asked for.
void OutlineViewDataSource::expandChildItemsOfOutlineViewItem(OutlineViewItem* item)
{
    if ((item == nullptr) || (mDelegate == nullptr))
        return;
    for (size_t i = 0; i < item->getChildCount(); i++) {
        OutlineViewItem* child = item->childItemAtIndex(i);
        SOutlineViewDataSourceItem& record = *child->outlineViewDataSourceItem();
        if (!mDelegate->isOutlineViewDataSourceItemAContainer(*this, record) ||
                !mDelegate->isOutlineViewDataSourceContainerItemExpanded(*this, record))
            continue;
        // Asks for the children before the row is expanded and before the recursion counts them.
        // As this bypasses numberOfChildrenOfItem, a delivery it causes outside a request is
        // announced to the model.
        child->numberOfChildren();
        if (mOutlineView != nullptr)
            mOutlineView->expand(mModel->indexForItem(child));
        expandChildItemsOfOutlineViewItem(child);
    }
}

// Marks the node as being asked while its children are fetched. The earlier marks are saved and
// put back, not cleared, since a delegate may cause another request from within its answer.
size_t OutlineViewDataSource::numberOfChildrenOfItem(OutlineViewItem* item)
{
    bool wasInReload = mInReload;
    OutlineViewItem* wasReloading = mInternals->mReloadingItem;
    mInReload = true;
    mInternals->mReloadingItem = item;
    size_t count = item->numberOfChildren();
    mInReload = wasInReload;
    mInternals->mReloadingItem = wasReloading;
    return count;
}

// Runs from the callback that setOutlineView installs and takes away again, so a view is bound
// here.
void OutlineViewDataSource::sortDescriptorsDidChange(const std::vector<SSortDescriptor>& oldDescriptors)
{
    const std::vector<SSortDescriptor>& newDescriptors = mOutlineView->getTableColumns().getSortDescriptors();
    // Cleared descriptors leave the order; the delegate still hears of the change.
    if (newDescriptors.empty() || !answers(OutlineViewDataSourceDelegate::kSortMessages) || !mRootItem) {
        if (newDescriptors.empty() && answers(OutlineViewDataSourceDelegate::kSortDescriptorsChanged))
            mDelegate->outlineViewDataSourceSortDescriptorsChanged(*this);
        return;
    }
    // The persistent indexes keep the selection across the new order.
    mModel->beginTreeChange();
    SOutlineViewDataSourceSortInfo info{this, mDelegate, &oldDescriptors, &newDescriptors};
    // Starting at the root puts the whole tree in one bracketed change.
    mRootItem->sortDidChange(info);
    mModel->endTreeChange();
    // Told after the change is closed, so the delegate finds the new order in place.
    if (answers(OutlineViewDataSourceDelegate::kSortDescriptorsChanged))
        mDelegate->outlineViewDataSourceSortDescriptorsChanged(*this);
}
