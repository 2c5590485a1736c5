// A generic source of an outline view's rows: opaque items of the owner (a pointer and a second pointer of user
// data), each wrapped in an OutlineViewItem node, loaded lazily (children are asked for when a count is first
// needed), kept across deliveries for the items that survive, sorted by the view's sort descriptors, the
// selection kept through every delivery and sort. Every question about content, editing, dragging and dropping
// goes to the delegate; the owner works with SOutlineViewDataSourceItem records only.

#pragma once

#include "BasicTypes.h"

#include <QVariant>

#include <memory>
#include <string>
#include <vector>

class OutlineViewDataSource;
class OutlineViewItem;
class OutlineViewModel;
class QFOutlineView;
class QMimeData;
struct SSortDescriptor;

struct SOutlineViewDataSourceItem {
    void* mItem = nullptr;
    void* mItemUserData = nullptr;
    // The node that holds this record; ignored on input.
    OutlineViewItem* mReserved = nullptr;
};

class OutlineViewDataSourceDelegate {
public:
    // The optional messages a delegate answers, as a bit set of getAnsweredMessages().
    enum EMessage : UInt32 {
        kRetainItem = 1U << 5,
        kReleaseItem = 1U << 6,
        kSetObjectValue = 1U << 7,
        kWriteItems = 1U << 8,
        kValidateDrop = 1U << 9,
        kAcceptDrop = 1U << 10,
        kSortDescriptorsChanged = 1U << 11,
        kSortItems = 1U << 12,
        kSortObject = 1U << 13,
        kCompareItems = 1U << 14,
        // isOutlineViewDataSourceItemAContainer reads nothing that changes while the main thread waits, and may be
        // asked from several threads at once: a long delivery then asks it of its rows side by side.
        kContainerFromAnyThread = 1U << 15,
    };
    static constexpr UInt32 kSortMessages = kSortItems | kSortObject | kCompareItems;

    virtual ~OutlineViewDataSourceDelegate() = default;

    virtual UInt32 getAnsweredMessages() const { return 0; }
    // Drives the disclosure triangle.
    virtual bool isOutlineViewDataSourceItemAContainer(OutlineViewDataSource& dataSource,
                                                       const SOutlineViewDataSourceItem& item) = 0;
    // Shown expanded after the first top-level delivery.
    virtual bool isOutlineViewDataSourceContainerItemExpanded(OutlineViewDataSource& dataSource,
                                                              const SOutlineViewDataSourceItem& item) = 0;
    // Delivers the item's children now, through setOutlineViewDataSourceItem with this same record.
    virtual void reloadDataForOutlineViewDataSourceItem(OutlineViewDataSource& dataSource,
                                                        SOutlineViewDataSourceItem* item) = 0;
    virtual QVariant objectValueForOutlineViewDataSourceItem(OutlineViewDataSource& dataSource,
                                                             const SOutlineViewDataSourceItem& item,
                                                             const std::string& tableColumn) = 0;

    // A node now wraps the item (once per node, the root included), and lets it go.
    virtual void retainOutlineViewDataSourceItem(OutlineViewDataSource& dataSource,
                                                 const SOutlineViewDataSourceItem& item) {}
    virtual void releaseOutlineViewDataSourceItem(OutlineViewDataSource& dataSource,
                                                  const SOutlineViewDataSourceItem& item) {}
    virtual void setObjectValue(OutlineViewDataSource& dataSource, const QVariant& value,
                                const SOutlineViewDataSourceItem& item, const std::string& tableColumn) {}
    // The start of a drag: fills the pasteboard.
    virtual bool writeItems(OutlineViewDataSource& dataSource, const SOutlineViewDataSourceItem* items, size_t count,
                            QMimeData& pasteboard) { return false; }
    // The container is null at the top level; the child is null for a negative index or at the top level.
    virtual Qt::DropAction validateDrop(OutlineViewDataSource& dataSource, const QMimeData& drag,
                                        const SOutlineViewDataSourceItem* container, int childItemIndex,
                                        const SOutlineViewDataSourceItem* child) { return Qt::IgnoreAction; }
    virtual bool acceptDrop(OutlineViewDataSource& dataSource, const QMimeData& drag,
                            const SOutlineViewDataSourceItem* container, int itemIndex,
                            const SOutlineViewDataSourceItem* child) { return false; }
    // A sort after a header click is complete.
    virtual void outlineViewDataSourceSortDescriptorsChanged(OutlineViewDataSource& dataSource) {}
    // Reorders the record pointers in place.
    virtual void sortOutlineViewDataSourceItems(OutlineViewDataSource& dataSource,
                                                const SOutlineViewDataSourceItem& parent,
                                                SOutlineViewDataSourceItem** items, size_t count,
                                                const std::vector<SSortDescriptor>& sortDescriptors) {}
    // Compared with QVariant::compare.
    virtual QVariant sortObjectForOutlineViewDataSourceItem(OutlineViewDataSource& dataSource,
                                                            const SOutlineViewDataSourceItem& item,
                                                            const std::string& sortDescriptorKey) { return {}; }
    // Negative, 0 or positive as the first item sorts before, with or after the second.
    virtual int compareOutlineViewDataSourceItem(OutlineViewDataSource& dataSource,
                                                 const SOutlineViewDataSourceItem& first,
                                                 const SOutlineViewDataSourceItem& second,
                                                 const std::vector<SSortDescriptor>& oldDescriptors,
                                                 const std::vector<SSortDescriptor>& newDescriptors) { return 0; }
};

struct SOutlineViewDataSourceSortInfo {
    OutlineViewDataSource* mDataSource = nullptr;
    OutlineViewDataSourceDelegate* mDelegate = nullptr;
    const std::vector<SSortDescriptor>* mOldDescriptors = nullptr;
    const std::vector<SSortDescriptor>* mNewDescriptors = nullptr;
};

class OutlineViewDataSource {
public:
    OutlineViewDataSource();
    ~OutlineViewDataSource();
    OutlineViewDataSource(const OutlineViewDataSource&) = delete;
    OutlineViewDataSource& operator=(const OutlineViewDataSource&) = delete;

    // Serves the view through a model of its own; a view that goes first is unset before.
    void setOutlineView(QFOutlineView* outlineView);
    QFOutlineView* getOutlineView() const { return mOutlineView; }
    OutlineViewDataSourceDelegate* getDelegate() const { return mDelegate; }
    void setDelegate(OutlineViewDataSourceDelegate* delegate) { mDelegate = delegate; }
    bool answers(UInt32 message) const { return (mDelegate != nullptr) && (mDelegate->getAnsweredMessages() & message); }

    // The children of the item, null meaning the top level. A record no longer in the tree is logged and ignored.
    void setOutlineViewDataSourceItem(SOutlineViewDataSourceItem* item, const SOutlineViewDataSourceItem* items,
                                      size_t count);
    // One record per element, its user data null.
    void setOutlineViewDataSourceItem(SOutlineViewDataSourceItem* item, const std::vector<void*>& itemsArray);
    // More top-level items, one record each: they go where the sort puts them as row insertions, the shown rows,
    // the selection and the scroll position staying. A delivery when the sort would also move shown rows.
    void addOutlineViewDataSourceItems(const std::vector<void*>& itemsArray);

    SOutlineViewDataSourceItem* outlineViewDataSourceItemAtRow(int row) const;
    static SOutlineViewDataSourceItem* outlineViewDataSourceItemForOutlineViewItem(OutlineViewItem* item);
    // The first match depth first from the root (the root itself first); null when none.
    SOutlineViewDataSourceItem* outlineViewDataSourceItemForItem(void* item, void* itemUserData) const;
    static OutlineViewItem* outlineViewItemForOutlineViewDataSourceItem(const SOutlineViewDataSourceItem* item);
    // Expands every child the delegate calls an expanded container, and recurses into each.
    void expandChildItemsOfOutlineViewItem(OutlineViewItem* item);

    // For the model.
    OutlineViewItem* getRootItem() const { return mRootItem.get(); }
    // The node's child count, loading its children first when it never had them; with the reload flag set.
    size_t numberOfChildrenOfItem(OutlineViewItem* item);
    OutlineViewModel* getModel() const { return mModel.get(); }
    // Node bookkeeping: the live nodes by record and by their two pointers.
    void didCreateItem(OutlineViewItem* item);
    void willReleaseItem(OutlineViewItem* item);

private:
    void sortDescriptorsDidChange(const std::vector<SSortDescriptor>& oldDescriptors);

    struct SInternals;
    std::unique_ptr<SInternals> mInternals;
    bool mInReload = false;
    OutlineViewDataSourceDelegate* mDelegate = nullptr;
    QFOutlineView* mOutlineView = nullptr;
    std::unique_ptr<OutlineViewItem> mRootItem;
    std::unique_ptr<OutlineViewModel> mModel;
};
