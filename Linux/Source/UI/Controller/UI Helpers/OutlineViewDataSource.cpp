#include "OutlineViewDataSource.h"

#include "OutlineViewItem.h"
#include "OutlineViewModel.h"
#include "QFOutlineView.h"

#include "CLogServices.h"
#include "CString.h"

#include <QItemSelectionModel>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

struct SPointerPairHash {
    size_t operator()(const std::pair<void*, void*>& pair) const
    {
        return std::hash<void*>()(pair.first) ^ (std::hash<void*>()(pair.second) * 0x9E3779B97F4A7C15ULL);
    }
};

// The nodes of subtrees, for the persistent indexes that must go with them.
void sCollect(const OutlineViewItem& item, std::unordered_set<const OutlineViewItem*>& nodes)
{
    nodes.insert(&item);
    for (size_t i = 0; i < item.getChildCount(); i++)
        sCollect(*item.childItemAtIndex(i), nodes);
}

} // namespace

struct OutlineViewDataSource::SInternals {
    // Live nodes by the address of their record, so that a delivery's record is found without being followed.
    std::unordered_map<const SOutlineViewDataSourceItem*, OutlineViewItem*> mItemsByRecord;
    std::unordered_multimap<std::pair<void*, void*>, OutlineViewItem*, SPointerPairHash> mItemsByPointers;
};

OutlineViewDataSource::OutlineViewDataSource() : mInternals(std::make_unique<SInternals>())
{
    mModel = std::make_unique<OutlineViewModel>(*this);
}

OutlineViewDataSource::~OutlineViewDataSource()
{
    setOutlineView(nullptr);
    if (mRootItem)
        mRootItem->releaseData();
    mRootItem.reset();
}

void OutlineViewDataSource::setOutlineView(QFOutlineView* outlineView)
{
    if (mOutlineView != nullptr) {
        mOutlineView->getTableColumns().setSortProc({});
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

void OutlineViewDataSource::didCreateItem(OutlineViewItem* item)
{
    const SOutlineViewDataSourceItem* record = item->outlineViewDataSourceItem();
    mInternals->mItemsByRecord.emplace(record, item);
    mInternals->mItemsByPointers.emplace(std::make_pair(record->mItem, record->mItemUserData), item);
}

void OutlineViewDataSource::willReleaseItem(OutlineViewItem* item)
{
    const SOutlineViewDataSourceItem* record = item->outlineViewDataSourceItem();
    mInternals->mItemsByRecord.erase(record);
    auto [first, last] = mInternals->mItemsByPointers.equal_range({record->mItem, record->mItemUserData});
    for (auto entry = first; entry != last; ++entry) {
        if (entry->second == item) {
            mInternals->mItemsByPointers.erase(entry);
            break;
        }
    }
}

void OutlineViewDataSource::setOutlineViewDataSourceItem(SOutlineViewDataSourceItem* item,
                                                         const SOutlineViewDataSourceItem* items, size_t count)
{
    OutlineViewItem* target = nullptr;
    bool isFirst = false;
    if (item != nullptr) {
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

    bool announces = !mInReload;
    if (announces)
        mModel->beginTreeChange();
    OutlineViewItem::Dropped dropped;
    target->setChildItems(items, count, dropped);
    if ((mOutlineView != nullptr) && !mOutlineView->getTableColumns().getSortDescriptors().empty() &&
            answers(OutlineViewDataSourceDelegate::kSortMessages)) {
        static const std::vector<SSortDescriptor> sNoDescriptors;
        SOutlineViewDataSourceSortInfo info{this, mDelegate, &sNoDescriptors,
                &mOutlineView->getTableColumns().getSortDescriptors()};
        target->sortDidChange(info);
    }
    std::unordered_set<const OutlineViewItem*> gone;
    for (const std::unique_ptr<OutlineViewItem>& node : dropped) {
        sCollect(*node, gone);
        node->releaseData();
    }
    if (announces)
        mModel->endTreeChange(gone);
    dropped.clear();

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

SOutlineViewDataSourceItem* OutlineViewDataSource::outlineViewDataSourceItemForItem(void* item,
                                                                                   void* itemUserData) const
{
    auto [first, last] = mInternals->mItemsByPointers.equal_range({item, itemUserData});
    OutlineViewItem* found = nullptr;
    std::vector<int> foundPath;
    for (auto entry = first; entry != last; ++entry) {
        std::vector<int> path = entry->second->getPath();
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
        child->numberOfChildren();
        if (mOutlineView != nullptr)
            mOutlineView->expand(mModel->indexForItem(child));
        expandChildItemsOfOutlineViewItem(child);
    }
}

size_t OutlineViewDataSource::numberOfChildrenOfItem(OutlineViewItem* item)
{
    bool wasInReload = mInReload;
    mInReload = true;
    size_t count = item->numberOfChildren();
    mInReload = wasInReload;
    return count;
}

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
    mRootItem->sortDidChange(info);
    mModel->endTreeChange({});
    if (answers(OutlineViewDataSourceDelegate::kSortDescriptorsChanged))
        mDelegate->outlineViewDataSourceSortDescriptorsChanged(*this);
}
