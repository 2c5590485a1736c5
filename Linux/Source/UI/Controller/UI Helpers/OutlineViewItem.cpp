#include "OutlineViewItem.h"

#include "TableColumns.h"

#include "CParallelRuns.h"
#include "SPointerHashing.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

namespace {

// A text sort object's place, and its first four UTF-16 units (zeros past its end) as one number, whose order is
// theirs: QString::compare orders by units.
struct SSortedText {
    UInt64 mFirstUnits;
    size_t mIndex;
};

const QString& sText(const QVariant& value)
{
    return *static_cast<const QString*>(value.constData());
}

UInt64 sFirstUnits(const QString& text)
{
    UInt64 units = 0;
    for (qsizetype i = 0; i < 4; i++)
        units = (units << 16) | ((i < text.size()) ? text[i].unicode() : 0);
    return units;
}

// std::stable_sort's order, runs sorted on several threads and merged in pairs (a merge takes the first run's
// element of two equal ones).
template <typename T, typename Less> void sStableSortSideBySide(std::vector<T>& elements, Less less)
{
    constexpr UInt64 kElementsPerRun = 65536;
    UInt64 count = elements.size();
    CParallelRuns::run(count, kElementsPerRun, [&](UInt64 start, UInt64 end) {
        std::stable_sort(elements.begin() + (std::ptrdiff_t) start, elements.begin() + (std::ptrdiff_t) end, less);
    });
    std::vector<T> merged(elements.size());
    for (UInt64 width = kElementsPerRun; width < count; width *= 2) {
        CParallelRuns::run(count, width * 2, [&](UInt64 start, UInt64 end) {
            auto middle = elements.begin() + (std::ptrdiff_t) std::min(start + width, end);
            std::merge(elements.begin() + (std::ptrdiff_t) start, middle, middle,
                    elements.begin() + (std::ptrdiff_t) end, merged.begin() + (std::ptrdiff_t) start, less);
        });
        elements.swap(merged);
    }
}

// The index of a list's first child of each item, by the item's address: a flat table with linear probing, one
// block for all, whose slots a walk over many items fetches ahead (the children of a million rows, each item in its
// own part of the table, would otherwise wait on memory for each).
class CFirstChildren {
public:
    static constexpr size_t kNone = SIZE_MAX;

    // Room for count items.
    explicit CFirstChildren(size_t count) :
            mSlots(std::bit_ceil(std::max<size_t>(2 * count, 16))), mShift(SPointerHashing::getShift(mSlots.size()))
    {}

    void prefetch(const void* item) const { __builtin_prefetch(&mSlots[SPointerHashing::getHome(item, mShift)]); }
    // The item's index, kNone for an item added now.
    size_t& at(const void* item)
    {
        SSlot& slot = mSlots[find(item)];
        if (slot.mIndex == kEmpty)
            slot = {item, kNone};
        return slot.mIndex;
    }
    // Null for an item not there.
    size_t* findIndex(const void* item)
    {
        SSlot& slot = mSlots[find(item)];
        return (slot.mIndex != kEmpty) ? &slot.mIndex : nullptr;
    }

private:
    // Marks an empty slot: items may be null.
    static constexpr size_t kEmpty = SIZE_MAX - 1;

    struct SSlot {
        const void* mItem = nullptr;
        size_t mIndex = kEmpty;
    };

    // The item's slot, or the empty slot where it would go: the table is never more than half full.
    size_t find(const void* item) const
    {
        size_t mask = mSlots.size() - 1;
        size_t index = SPointerHashing::getHome(item, mShift);
        while ((mSlots[index].mIndex != kEmpty) && (mSlots[index].mItem != item))
            index = (index + 1) & mask;
        return index;
    }

    std::vector<SSlot> mSlots;
    int mShift;
};

} // namespace

std::unique_ptr<OutlineViewItem> OutlineViewItem::itemWithItem(const SOutlineViewDataSourceItem* item,
                                                               OutlineViewDataSource* dataSource)
{
    return std::make_unique<OutlineViewItem>(item, dataSource);
}

OutlineViewItem::OutlineViewItem(const SOutlineViewDataSourceItem* item, OutlineViewDataSource* dataSource) :
    mDataSource(dataSource)
{
    if (item != nullptr) {
        mOutlineViewDataSourceItem.mItem = item->mItem;
        mOutlineViewDataSourceItem.mItemUserData = item->mItemUserData;
    }
    mOutlineViewDataSourceItem.mReserved = this;
    mDataSource->didCreateItem(this);
    if (mDataSource->answers(OutlineViewDataSourceDelegate::kRetainItem))
        mDataSource->getDelegate()->retainOutlineViewDataSourceItem(*mDataSource, mOutlineViewDataSourceItem);
}

OutlineViewItem::~OutlineViewItem()
{
    releaseData();
}

void OutlineViewItem::releaseData()
{
    if (mOutlineViewDataSourceItem.mReserved != nullptr) {
        if (mDataSource->answers(OutlineViewDataSourceDelegate::kReleaseItem))
            mDataSource->getDelegate()->releaseOutlineViewDataSourceItem(*mDataSource, mOutlineViewDataSourceItem);
        mDataSource->willReleaseItem(this);
        mOutlineViewDataSourceItem = SOutlineViewDataSourceItem();
    }
    for (const std::unique_ptr<OutlineViewItem>& child : mChildItemsArray)
        child->releaseData();
}

void OutlineViewItem::setDataSource(OutlineViewDataSource* dataSource)
{
    mDataSource = dataSource;
    for (const std::unique_ptr<OutlineViewItem>& child : mChildItemsArray)
        child->setDataSource(dataSource);
}

bool OutlineViewItem::isExpandable()
{
    if (mContainer == EContainer::kUnknown) {
        OutlineViewDataSourceDelegate* delegate = mDataSource->getDelegate();
        bool isContainer = (delegate != nullptr) &&
                delegate->isOutlineViewDataSourceItemAContainer(*mDataSource, mOutlineViewDataSourceItem);
        mContainer = isContainer ? EContainer::kYes : EContainer::kNo;
    }
    return mContainer == EContainer::kYes;
}

void OutlineViewItem::askChildrenAreContainersInParallel()
{
    constexpr UInt64 kChildrenPerRun = 16384;
    // Each node keeps its own answer: the runs write to nodes of their own.
    CParallelRuns::run(mChildItemsArray.size(), kChildrenPerRun, [this](UInt64 start, UInt64 end) {
        for (UInt64 i = start; i < end; i++)
            mChildItemsArray[i]->isExpandable();
    });
}

void OutlineViewItem::setChildItems(const SOutlineViewDataSourceItem* items, size_t count, Dropped& dropped)
{
    // The old children by item, equal items chained in order, so that duplicates pair as a first-match search
    // would: the first unclaimed old child of each item, and after each old child the next one with its item.
    // The old children lie all over memory after a sort: each is fetched some nodes ahead, and its item's slot
    // once it is here. Nothing is looked up when nothing is delivered.
    std::vector<std::unique_ptr<OutlineViewItem>> old = std::move(mChildItemsArray);
    mChildItemsArray.clear();
    size_t oldCount = (count > 0) ? old.size() : 0;
    CFirstChildren firstOfItem(oldCount);
    std::vector<size_t> nextOfItem(oldCount);
    for (size_t i = oldCount; i-- > 0;) {
        if (i >= 2 * kPrefetchRows)
            __builtin_prefetch(old[i - 2 * kPrefetchRows].get());
        if (i >= kPrefetchRows)
            firstOfItem.prefetch(old[i - kPrefetchRows]->mOutlineViewDataSourceItem.mItem);
        size_t& first = firstOfItem.at(old[i]->mOutlineViewDataSourceItem.mItem);
        nextOfItem[i] = first;
        first = i;
    }
    mChildItemsArray.reserve(count);
    for (size_t i = 0; i < count; i++) {
        if (i + kPrefetchRows < count)
            firstOfItem.prefetch(items[i + kPrefetchRows].mItem);
        size_t* first = firstOfItem.findIndex(items[i].mItem);
        if ((first != nullptr) && (*first != CFirstChildren::kNone)) {
            mChildItemsArray.push_back(std::move(old[*first]));
            mChildItemsArray.back()->mContainer = EContainer::kUnknown;
            *first = nextOfItem[*first];
        } else {
            mChildItemsArray.push_back(itemWithItem(&items[i], mDataSource));
        }
        // Numbered here, while the node is at hand.
        mChildItemsArray.back()->mParent = this;
        mChildItemsArray.back()->mRow = (int) i;
    }
    for (std::unique_ptr<OutlineViewItem>& child : old) {
        if (child)
            dropped.push_back(std::move(child));
    }
    mNeedsDataReload = false;
    // An item that had no children when first asked (an empty heading) may have some now: asked again.
    mContainer = EContainer::kUnknown;
}

void OutlineViewItem::insertChildItems(size_t row, std::vector<std::unique_ptr<OutlineViewItem>>& items)
{
    for (std::unique_ptr<OutlineViewItem>& item : items)
        item->mParent = this;
    mChildItemsArray.insert(mChildItemsArray.begin() + (std::ptrdiff_t) row, std::make_move_iterator(items.begin()),
                            std::make_move_iterator(items.end()));
    renumberChildren();
}

size_t OutlineViewItem::numberOfChildren()
{
    if (mNeedsDataReload && (mDataSource->getDelegate() != nullptr))
        mDataSource->getDelegate()->reloadDataForOutlineViewDataSourceItem(*mDataSource, &mOutlineViewDataSourceItem);
    return mChildItemsArray.size();
}

OutlineViewItem* OutlineViewItem::childItemAtIndex(size_t index) const
{
    return (index < mChildItemsArray.size()) ? mChildItemsArray[index].get() : nullptr;
}

void OutlineViewItem::prefetchChildAhead(size_t index) const
{
    if (index + kPrefetchRows < mChildItemsArray.size())
        __builtin_prefetch(mChildItemsArray[index + kPrefetchRows].get());
}

QVariant OutlineViewItem::objectValueForTableColumn(const std::string& tableColumn)
{
    OutlineViewDataSourceDelegate* delegate = mDataSource->getDelegate();
    if (delegate == nullptr)
        return {};
    return delegate->objectValueForOutlineViewDataSourceItem(*mDataSource, mOutlineViewDataSourceItem, tableColumn);
}

void OutlineViewItem::setObjectValue(const QVariant& value, const std::string& tableColumn)
{
    if (mDataSource->answers(OutlineViewDataSourceDelegate::kSetObjectValue))
        mDataSource->getDelegate()->setObjectValue(*mDataSource, value, mOutlineViewDataSourceItem, tableColumn);
}

void OutlineViewItem::sortDidChange(const SOutlineViewDataSourceSortInfo& info)
{
    // Only the children with children of their own are visited again: after the sort a million rows of leaves lie
    // all over memory, and looking at each once more would cost as much as placing them did.
    for (OutlineViewItem* parent : sortChildren(info))
        parent->sortDidChange(info);
}

// The sorted records lie in nodes all over memory, and each node's place anywhere in the array: a later record's
// node is fetched ahead, and once it is here, its place.
void OutlineViewItem::prefetchSortedNodes(const std::vector<SOutlineViewDataSourceItem*>& records, size_t index) const
{
    if (index + (2 * kPrefetchRows) < records.size())
        __builtin_prefetch(records[index + (2 * kPrefetchRows)]);
    if (index + kPrefetchRows < records.size()) {
        const OutlineViewItem* ahead = records[index + kPrefetchRows]->mReserved;
        if ((ahead != nullptr) && ((size_t) ahead->mRow < mChildItemsArray.size()))
            __builtin_prefetch(&mChildItemsArray[(size_t) ahead->mRow]);
    }
}

std::vector<OutlineViewItem*> OutlineViewItem::sortChildren(const SOutlineViewDataSourceSortInfo& info)
{
    if (mChildItemsArray.empty())
        return {};
    OutlineViewDataSource& dataSource = *info.mDataSource;
    OutlineViewDataSourceDelegate& delegate = *info.mDelegate;
    UInt32 answered = delegate.getAnsweredMessages();
    if (answered & OutlineViewDataSourceDelegate::kSortItems) {
        std::vector<SOutlineViewDataSourceItem*> records;
        records.reserve(mChildItemsArray.size());
        for (const std::unique_ptr<OutlineViewItem>& child : mChildItemsArray)
            records.push_back(&child->mOutlineViewDataSourceItem);
        delegate.sortOutlineViewDataSourceItems(dataSource, mOutlineViewDataSourceItem, records.data(), records.size(),
                *info.mNewDescriptors);
        // The delegate only reorders: each node goes to where its record went. The rows are current (numbered
        // after the last delivery or sort), so a record's node is found at its row; it is numbered anew as it is
        // placed, while it is at hand, and a node is placed once, so the rows of those still to come hold.
        std::vector<std::unique_ptr<OutlineViewItem>> sorted;
        sorted.reserve(records.size());
        std::vector<OutlineViewItem*> parents;
        auto place = [&](std::unique_ptr<OutlineViewItem>& child) {
            child->mRow = (int) sorted.size();
            if (!child->mChildItemsArray.empty())
                parents.push_back(child.get());
            sorted.push_back(std::move(child));
        };
        for (size_t index = 0; index < records.size(); index++) {
            prefetchSortedNodes(records, index);
            OutlineViewItem* node = records[index]->mReserved;
            size_t row = (node != nullptr) ? (size_t) node->mRow : mChildItemsArray.size();
            if ((row < mChildItemsArray.size()) && (mChildItemsArray[row].get() == node))
                place(mChildItemsArray[row]);
        }
        for (std::unique_ptr<OutlineViewItem>& child : mChildItemsArray) {
            if (child)
                place(child);
        }
        mChildItemsArray = std::move(sorted);
        return parents;
    }
    if ((answered & OutlineViewDataSourceDelegate::kSortObject) && !info.mNewDescriptors->empty()) {
        const SSortDescriptor& descriptor = info.mNewDescriptors->front();
        std::vector<std::pair<QVariant, std::unique_ptr<OutlineViewItem>>> keyed;
        keyed.reserve(mChildItemsArray.size());
        for (std::unique_ptr<OutlineViewItem>& child : mChildItemsArray) {
            QVariant key = delegate.sortObjectForOutlineViewDataSourceItem(dataSource, child->mOutlineViewDataSourceItem,
                    descriptor.mKey);
            keyed.emplace_back(std::move(key), std::move(child));
        }
        bool ascending = descriptor.mAscending;
        bool allTexts = std::all_of(keyed.begin(), keyed.end(),
                [](const auto& entry) { return entry.first.metaType() == QMetaType::fromType<QString>(); });
        if (allTexts) {
            // Names, the common case, compare without the variant's dispatch, most of them by their first units
            // alone, kept beside their places: the texts themselves lie all over memory.
            std::vector<SSortedText> order(keyed.size());
            for (size_t i = 0; i < keyed.size(); i++)
                order[i] = {sFirstUnits(sText(keyed[i].first)), i};
            sStableSortSideBySide(order, [&keyed, ascending](const SSortedText& first, const SSortedText& second) {
                int compared = (first.mFirstUnits != second.mFirstUnits) ?
                        ((first.mFirstUnits < second.mFirstUnits) ? -1 : 1) :
                        QString::compare(sText(keyed[first.mIndex].first), sText(keyed[second.mIndex].first));
                return ascending ? (compared < 0) : (compared > 0);
            });
            std::vector<std::pair<QVariant, std::unique_ptr<OutlineViewItem>>> sorted;
            sorted.reserve(keyed.size());
            for (const SSortedText& text : order)
                sorted.push_back(std::move(keyed[text.mIndex]));
            keyed = std::move(sorted);
        } else {
            std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& first, const auto& second) {
                QPartialOrdering order = QVariant::compare(first.first, second.first);
                return ascending ? (order == QPartialOrdering::Less) : (order == QPartialOrdering::Greater);
            });
        }
        for (size_t i = 0; i < keyed.size(); i++)
            mChildItemsArray[i] = std::move(keyed[i].second);
    } else if (answered & OutlineViewDataSourceDelegate::kCompareItems) {
        std::stable_sort(mChildItemsArray.begin(), mChildItemsArray.end(),
                [&](const std::unique_ptr<OutlineViewItem>& first, const std::unique_ptr<OutlineViewItem>& second) {
                    return delegate.compareOutlineViewDataSourceItem(dataSource, first->mOutlineViewDataSourceItem,
                            second->mOutlineViewDataSourceItem, *info.mOldDescriptors, *info.mNewDescriptors) < 0;
                });
    }
    renumberChildren();
    std::vector<OutlineViewItem*> parents;
    for (const std::unique_ptr<OutlineViewItem>& child : mChildItemsArray) {
        if (!child->mChildItemsArray.empty())
            parents.push_back(child.get());
    }
    return parents;
}

OutlineViewItem* OutlineViewItem::outlineViewItemForItem(void* item, void* itemUserData)
{
    if ((mOutlineViewDataSourceItem.mItem == item) && (mOutlineViewDataSourceItem.mItemUserData == itemUserData))
        return this;
    for (const std::unique_ptr<OutlineViewItem>& child : mChildItemsArray) {
        if (OutlineViewItem* found = child->outlineViewItemForItem(item, itemUserData))
            return found;
    }
    return nullptr;
}

std::vector<int> OutlineViewItem::getPath() const
{
    std::vector<int> path;
    for (const OutlineViewItem* node = this; node->mParent != nullptr; node = node->mParent)
        path.push_back(node->mRow);
    std::reverse(path.begin(), path.end());
    return path;
}

void OutlineViewItem::renumberChildren()
{
    for (size_t i = 0; i < mChildItemsArray.size(); i++)
        mChildItemsArray[i]->mRow = (int) i;
}
