// A node of an OutlineViewDataSource's tree: the owner's record, its children in display order, and whether they
// were ever delivered. A parent owns its children; a node's record names the node until releaseData. A list of a
// million rows makes and frees a million of them, from the small blocks: freed all at once into the heap, they
// would be merged again one by one at its next large free.

#pragma once

#include "CSmallBlocks.h"
#include "OutlineViewDataSource.h"

#include <memory>
#include <string>
#include <vector>

class OutlineViewItem : public Host::CSmallBlockObject {
public:
    using Dropped = std::vector<std::unique_ptr<OutlineViewItem>>;

    static std::unique_ptr<OutlineViewItem> itemWithItem(const SOutlineViewDataSourceItem* item,
                                                         OutlineViewDataSource* dataSource);
    OutlineViewItem(const SOutlineViewDataSourceItem* item, OutlineViewDataSource* dataSource);
    ~OutlineViewItem();
    OutlineViewItem(const OutlineViewItem&) = delete;
    OutlineViewItem& operator=(const OutlineViewItem&) = delete;

    // Tells the delegate, clears the record, then the same for every child.
    void releaseData();
    void setDataSource(OutlineViewDataSource* dataSource);
    SOutlineViewDataSourceItem* outlineViewDataSourceItem() { return &mOutlineViewDataSourceItem; }
    // Whether the released node's record was cleared (it stays allocated until its delivery ends).
    bool isReleased() const { return mOutlineViewDataSourceItem.mReserved == nullptr; }
    // The delegate's answer, asked once per delivery of the node: Qt asks of every row at each layout.
    bool isExpandable();
    // Whether the node was not yet answered a leaf; read-only, for walks on several threads.
    bool mayBeExpandable() const { return mContainer != EContainer::kNo; }
    // isExpandable of every child, long lists on several threads: for a delegate that answers from any thread.
    void askChildrenAreContainersInParallel();
    bool needsDataReload() const { return mNeedsDataReload; }
    // Children with the mItem of an old child take it over with its subtree, in order; the others are new. The old
    // children not taken go to dropped.
    void setChildItems(const SOutlineViewDataSourceItem* items, size_t count, Dropped& dropped);
    // Adds the nodes as children at the row, in their order.
    void insertChildItems(size_t row, std::vector<std::unique_ptr<OutlineViewItem>>& items);
    // Asks the delegate for the children first when they were never delivered.
    size_t numberOfChildren();
    size_t getChildCount() const { return mChildItemsArray.size(); }
    // Null past the end.
    OutlineViewItem* childItemAtIndex(size_t index) const;
    // Starts fetching the node of a child some rows after the index (none past the end): a walk over the rows in
    // order then finds at hand the nodes that a sort left all over memory.
    void prefetchChildAhead(size_t index) const;
    QVariant objectValueForTableColumn(const std::string& tableColumn);
    void setObjectValue(const QVariant& value, const std::string& tableColumn);
    // Sorts the children, then each child's.
    void sortDidChange(const SOutlineViewDataSourceSortInfo& info);
    // This node or the first match below it, depth first.
    OutlineViewItem* outlineViewItemForItem(void* item, void* itemUserData);

    OutlineViewItem* getParent() const { return mParent; }
    // The row among the parent's children.
    int getRow() const { return mRow; }
    // Rows from the root down, the root's empty: depth-first order is their order.
    std::vector<int> getPath() const;

private:
    // The children sorted and numbered; those that have children of their own, in their new order.
    std::vector<OutlineViewItem*> sortChildren(const SOutlineViewDataSourceSortInfo& info);
    void prefetchSortedNodes(const std::vector<SOutlineViewDataSourceItem*>& records, size_t index) const;
    void renumberChildren();

    enum class EContainer : UInt8 { kUnknown, kNo, kYes };
    // How many rows ahead of a walk nodes are fetched.
    static constexpr size_t kPrefetchRows = 16;

    bool mNeedsDataReload = true;
    EContainer mContainer = EContainer::kUnknown;
    OutlineViewDataSource* mDataSource = nullptr;
    std::vector<std::unique_ptr<OutlineViewItem>> mChildItemsArray;
    SOutlineViewDataSourceItem mOutlineViewDataSourceItem;
    OutlineViewItem* mParent = nullptr;
    int mRow = 0;
};
