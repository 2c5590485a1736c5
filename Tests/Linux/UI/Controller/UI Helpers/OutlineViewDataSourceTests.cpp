/*
 * Drives OutlineViewDataSource through a real outline view and a recording delegate, and checks
 * the resulting rows, node identities, selection and retain counts. Tests build plain items, put
 * them in the delegate's top level and deliver them; the data source asks the delegate for the
 * children of containers, which the delegate hands back from inside that request. A bit mask in
 * the delegate decides which optional messages it answers, and so which way of sorting, dropping
 * or dragging is exercised. Larger tests compare against simple reference algorithms, using fixed
 * random seeds so that a failure repeats.
 */
#include "OutlineViewDataSource.h"
#include "OutlineViewItem.h"
#include "OutlineViewModel.h"
#include "QFOutlineView.h"

#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QMimeData>
#include <QSignalSpy>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>

namespace {

// The order of the fields matters, because make() fills them by position. The child pointers don't
// own anything; the fixture's mItems does.
struct STestItem {
    std::string mName;
    int mSize = 0;
    bool mIsContainer = false;
    bool mIsExpanded = false;
    std::vector<STestItem*> mChildren;
};

// Delivers the children of the items it is asked for (the top level for the root), counts retains and releases.
struct STestDelegate : OutlineViewDataSourceDelegate {
    // Overriding a callback is not enough for it to count as answered: its bit must be set here.
    // Tests change mAnswered to pick the sort message, or to leave one out, as the drop test does
    // with the drop message.
    UInt32 getAnsweredMessages() const override { return mAnswered; }
    bool isOutlineViewDataSourceItemAContainer(OutlineViewDataSource&, const SOutlineViewDataSourceItem& item) override
    {
        return (item.mItem == nullptr) || static_cast<STestItem*>(item.mItem)->mIsContainer;
    }
    bool isOutlineViewDataSourceContainerItemExpanded(OutlineViewDataSource&,
                                                      const SOutlineViewDataSourceItem& item) override
    {
        return static_cast<STestItem*>(item.mItem)->mIsExpanded;
    }
    void reloadDataForOutlineViewDataSourceItem(OutlineViewDataSource& dataSource,
                                                SOutlineViewDataSourceItem* item) override
    {
        // Recorded before the check of mDelivers, so requests that get no delivery are counted
        // too.
        mReloadsAsked.push_back(item->mItem);
        if (!mDelivers)
            return;
        // A null mItem stands for the root, whose children are mTop. The delivery happens inside
        // the request, so the data source has to cope with being called back while it is still
        // asking.
        std::vector<STestItem*>& children = (item->mItem == nullptr) ? mTop : static_cast<STestItem*>(item->mItem)->mChildren;
        dataSource.setOutlineViewDataSourceItem(item, std::vector<void*>(children.begin(), children.end()));
    }
    QVariant objectValueForOutlineViewDataSourceItem(OutlineViewDataSource&, const SOutlineViewDataSourceItem& item,
                                                     const std::string& tableColumn) override
    {
        mCellsAsked++;
        auto* test = static_cast<STestItem*>(item.mItem);
        return (tableColumn == "size") ? QVariant(test->mSize) : QVariant(QString::fromStdString(test->mName));
    }
    void retainOutlineViewDataSourceItem(OutlineViewDataSource&, const SOutlineViewDataSourceItem& item) override
    {
        mRetains[item.mItem]++;
        mRetainCalls++;
    }
    void releaseOutlineViewDataSourceItem(OutlineViewDataSource&, const SOutlineViewDataSourceItem& item) override
    {
        mRetains[item.mItem]--;
    }
    void sortOutlineViewDataSourceItems(OutlineViewDataSource&, const SOutlineViewDataSourceItem&,
                                        SOutlineViewDataSourceItem** items, size_t count,
                                        const std::vector<SSortDescriptor>& descriptors) override
    {
        // Only the first descriptor is used, and only its direction: this message sorts by name
        // whatever column was clicked.
        bool ascending = descriptors.front().mAscending;
        std::stable_sort(items, items + count, [ascending](SOutlineViewDataSourceItem* a, SOutlineViewDataSourceItem* b) {
            const std::string& first = static_cast<STestItem*>(a->mItem)->mName;
            const std::string& second = static_cast<STestItem*>(b->mItem)->mName;
            // Descending swaps the operands instead of negating the result. Negation would make
            // equal names compare as "less" both ways, which std::stable_sort doesn't allow, and
            // equal names would lose their order.
            return ascending ? (first < second) : (second < first);
        });
    }
    QVariant sortObjectForOutlineViewDataSourceItem(OutlineViewDataSource& dataSource,
                                                    const SOutlineViewDataSourceItem& item,
                                                    const std::string& key) override
    {
        // Remembers which keys were requested, so a test can tell that a second descriptor was
        // never consulted.
        mSortKeysAsked.insert(key);
        return objectValueForOutlineViewDataSourceItem(dataSource, item, key);
    }
    int compareOutlineViewDataSourceItem(OutlineViewDataSource&, const SOutlineViewDataSourceItem& first,
                                         const SOutlineViewDataSourceItem& second,
                                         const std::vector<SSortDescriptor>& oldDescriptors,
                                         const std::vector<SSortDescriptor>& newDescriptors) override
    {
        mComparedWithOld = oldDescriptors;
        // Compares by size whatever the descriptor's key is, so the cases using this message click
        // the size column. With sizes 30 and 10 the result is 20 ascending and -20 descending.
        int order = static_cast<STestItem*>(first.mItem)->mSize - static_cast<STestItem*>(second.mItem)->mSize;
        return newDescriptors.front().mAscending ? order : -order;
    }
    Qt::DropAction validateDrop(OutlineViewDataSource&, const QMimeData&, const SOutlineViewDataSourceItem* container,
                                int index, const SOutlineViewDataSourceItem* child) override
    {
        mDropContainer = container;
        mDropIndex = index;
        mDropChild = child;
        return Qt::CopyAction;
    }
    bool writeItems(OutlineViewDataSource&, const SOutlineViewDataSourceItem* items, size_t count,
                    QMimeData& pasteboard) override
    {
        for (size_t i = 0; i < count; i++)
            mDragged.push_back(items[i].mItem);
        pasteboard.setText("dragged");
        return true;
    }
    void outlineViewDataSourceSortDescriptorsChanged(OutlineViewDataSource&) override { mSortsFinished++; }

    // Retain and release are answered by default, so the counts in mRetains balance. Tests that
    // assign this mask outright, instead of adding bits with |=, switch that counting off.
    UInt32 mAnswered = kRetainItem | kReleaseItem;
    std::vector<STestItem*> mTop;
    bool mDelivers = true;
    std::vector<void*> mReloadsAsked;
    std::map<void*, int> mRetains;
    int mRetainCalls = 0;
    int mCellsAsked = 0;
    int mSortsFinished = 0;
    std::set<std::string> mSortKeysAsked;
    std::vector<SSortDescriptor> mComparedWithOld{{"unset", true}};
    // Starts as a non-null marker, as mDropChild does, so an expected null proves that
    // validateDrop ran and passed null. The marker must not be dereferenced.
    const SOutlineViewDataSourceItem* mDropContainer = reinterpret_cast<const SOutlineViewDataSourceItem*>(1);
    // Neither a row nor the -1 that Qt uses for a drop on the parent itself, so a value left over
    // from here can't be mistaken for a reported one.
    int mDropIndex = -7;
    const SOutlineViewDataSourceItem* mDropChild = reinterpret_cast<const SOutlineViewDataSourceItem*>(1);
    std::vector<void*> mDragged;
};

// Connects a shown two-column view, the data source and the delegate. The members are destroyed in
// reverse order, so the data source goes first, while the view, the delegate and the items it
// points to still exist.
struct OutlineViewDataSourceTests : testing::Test {
    OutlineViewDataSourceTests()
    {
        // The identifiers are what the delegate receives as column name or sort key: "size" yields
        // a number, anything else the name. Their order gives the indexes passed to clickColumn, 0
        // for name and 1 for size.
        mView.getTableColumns().addTableColumn({"name", "Name", 200.0, false});
        mView.getTableColumns().addTableColumn({"size", "Size", 80.0, false});
        mView.resize(400, 600);
        mDataSource = std::make_unique<OutlineViewDataSource>();
        mDataSource->setDelegate(&mDelegate);
        mDataSource->setOutlineView(&mView);
        mView.show();
    }

    STestItem& make(const std::string& name, int size, bool isContainer = false)
    {
        // Each item has its own allocation, so references returned earlier stay valid when the
        // vector grows. Data source records hold these addresses as raw pointers.
        mItems.push_back(std::make_unique<STestItem>(STestItem{name, size, isContainer, false, {}}));
        return *mItems.back();
    }
    // A null record addresses the root. Changing mDelegate.mTop alone does not change the tree;
    // this call has to follow.
    void deliverTop() { mDataSource->setOutlineViewDataSourceItem(nullptr, std::vector<void*>(mDelegate.mTop.begin(), mDelegate.mTop.end())); }
    // The shown rows' names, top to bottom.
    std::vector<std::string> shownNames() const
    {
        std::vector<std::string> names;
        // Counts the view's rows, not the top level's children, so the children of expanded
        // folders are listed in place below their folder.
        for (int row = 0; row < mView.numberOfRows(); row++)
            names.push_back(static_cast<STestItem*>(mDataSource->outlineViewDataSourceItemAtRow(row)->mItem)->mName);
        return names;
    }
    std::vector<std::string> selectedNames() const
    {
        std::vector<std::string> names;
        for (const QModelIndex& index : mView.selectedItems())
            names.push_back(index.data().toString().toStdString());
        return names;
    }
    void selectRow(int row)
    {
        // Adds the whole row to the selection without clearing what is already selected.
        mView.selectionModel()->select(mView.itemAtRow(row),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    std::vector<std::unique_ptr<STestItem>> mItems;
    STestDelegate mDelegate;
    QFOutlineView mView;
    std::unique_ptr<OutlineViewDataSource> mDataSource;
};

} // namespace

TEST_F(OutlineViewDataSourceTests, SecondTopLevelDeliveryKeepsNodesAndAsksOnlyNewItems)
{
    STestItem& folder = make("folder", 1, true);
    // Set before the delivery, because the data source asks the delegate for the expanded state
    // and loads "inner" as part of it.
    folder.mIsExpanded = true;
    folder.mChildren = {&make("inner", 2)};
    STestItem& plain = make("plain", 3);
    mDelegate.mTop = {&folder, &plain};
    deliverTop();
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"folder", "inner", "plain"}));
    SOutlineViewDataSourceItem* folderRecord = mDataSource->outlineViewDataSourceItemForItem(&folder, nullptr);
    ASSERT_NE(folderRecord, nullptr);
    // Taken after the first delivery, so the difference counts new retains only. The second
    // delivery repeats two items and adds one, hence exactly one more.
    int retains = mDelegate.mRetainCalls;
    mDelegate.mReloadsAsked.clear();

    STestItem& fresh = make("fresh", 4, true);
    mDelegate.mTop = {&plain, &folder, &fresh};
    deliverTop();
    EXPECT_EQ(mDataSource->outlineViewDataSourceItemForItem(&folder, nullptr), folderRecord);
    EXPECT_EQ(mDelegate.mRetainCalls, retains + 1);
    EXPECT_EQ(mDelegate.mRetains[&fresh], 1);
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"plain", "folder", "inner", "fresh"}));
    // Row 3 is "fresh", after plain, folder and inner. Expanding it and then counting its rows
    // leads to a single request: an empty delivery also counts as loaded. The folder, already
    // loaded, is not asked for again.
    mView.expand(mView.itemAtRow(3));
    EXPECT_EQ(mView.model()->rowCount(mView.itemAtRow(3)), 0);
    EXPECT_EQ(mDelegate.mReloadsAsked, std::vector<void*>{&fresh});
}

// A long redelivery in another order, with items repeated, dropped and new: the k-th row of an item takes its
// k-th old node while there is one, every other row a new node, and the old nodes left over are released.
TEST_F(OutlineViewDataSourceTests, ARedeliveryPairsEachItemsOldNodesInOrder)
{
    // The first delivery draws from items 0 to 499 and the second from all 600, so items from 500
    // up can only be new in the second. With 3000 draws from 500 items, an item appears about six
    // times on average.
    std::vector<STestItem*> pool;
    for (int i = 0; i < 600; i++)
        pool.push_back(&make("item " + std::to_string(i), i));
    std::mt19937 random(5);
    auto draw = [&](size_t count, size_t poolSize) {
        std::vector<STestItem*> items;
        for (size_t i = 0; i < count; i++)
            items.push_back(pool[random() % poolSize]);
        return items;
    };
    OutlineViewModel& model = *mDataSource->getModel();
    auto shownNodes = [&] {
        std::vector<std::pair<STestItem*, OutlineViewItem*>> nodes;
        for (int row = 0; row < model.rowCount(); row++) {
            OutlineViewItem* node = model.itemForIndex(model.index(row, 0));
            nodes.emplace_back(static_cast<STestItem*>(node->outlineViewDataSourceItem()->mItem), node);
        }
        return nodes;
    };
    mDelegate.mTop = draw(3000, 500);
    deliverTop();
    // Filled from top to bottom, so position k in an item's vector is its k-th old node.
    std::map<STestItem*, std::vector<OutlineViewItem*>> oldNodes;
    for (auto [item, node] : shownNodes())
        oldNodes[item].push_back(node);

    mDelegate.mTop = draw(2500, 600);
    deliverTop();
    std::map<STestItem*, size_t> taken;
    std::set<OutlineViewItem*> old;
    for (const auto& [item, nodes] : oldNodes)
        old.insert(nodes.begin(), nodes.end());
    for (auto [item, node] : shownNodes()) {
        // Counts the rows of this item seen so far. If an item had two old nodes and now has three
        // rows, k is 0, 1 and 2: the first two rows must show those nodes in order, and the third
        // a node not among the old ones.
        size_t k = taken[item]++;
        if (k < oldNodes[item].size())
            ASSERT_EQ(node, oldNodes[item][k]) << item->mName << " " << k;
        else
            ASSERT_EQ(old.count(node), 0U) << item->mName << " " << k;
    }
    // Every row of the last delivery holds one retain and the replaced rows hold none. For an item
    // that was not drawn, taken[item] yields zero, which also checks that dropped items were fully
    // released.
    for (STestItem* item : pool)
        EXPECT_EQ(mDelegate.mRetains[item], (int) taken[item]) << item->mName;
}

TEST_F(OutlineViewDataSourceTests, ADeliveryInsideACountReloadsNothingAndSilentDelegatesAreAskedAgain)
{
    STestItem& folder = make("folder", 1, true);
    folder.mChildren = {&make("a", 1), &make("b", 2)};
    mDelegate.mTop = {&folder};
    deliverTop();
    // The spies are attached after the first delivery, so only signals caused by the row counts
    // below are recorded.
    QSignalSpy layouts(mView.model(), &QAbstractItemModel::layoutAboutToBeChanged);
    QSignalSpy resets(mView.model(), &QAbstractItemModel::modelAboutToBeReset);
    // The folder is collapsed, so its children have not been requested yet. A request left
    // unanswered must not mark it as loaded: both counts give 0, and both ask the delegate again.
    mDelegate.mDelivers = false;
    QModelIndex folderIndex = mView.itemAtRow(0);
    EXPECT_EQ(mView.model()->rowCount(folderIndex), 0);
    EXPECT_EQ(mView.model()->rowCount(folderIndex), 0);
    EXPECT_EQ(std::count(mDelegate.mReloadsAsked.begin(), mDelegate.mReloadsAsked.end(), &folder), 2);
    mDelegate.mDelivers = true;
    // The delegate now delivers while the count is still running. The count must already include
    // the two new rows, and without a layout change or reset, since views call rowCount in the
    // middle of their own work.
    EXPECT_EQ(mView.model()->rowCount(folderIndex), 2);
    EXPECT_EQ(layouts.count(), 0);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_TRUE(mView.model()->hasChildren(folderIndex));
}

TEST_F(OutlineViewDataSourceTests, DeliveredChildrenAppearSortedAtOnce)
{
    mDelegate.mAnswered |= OutlineViewDataSourceDelegate::kSortObject;
    // Set before the delivery, so no later sort could produce the order; the delivery itself has
    // to insert the rows sorted.
    mView.getTableColumns().setSortDescriptors({{"name", false}});
    mDelegate.mTop = {&make("b", 1), &make("c", 2), &make("a", 3)};
    deliverTop();
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"c", "b", "a"}));
}

TEST_F(OutlineViewDataSourceTests, SortObjectsUseTheFirstDescriptorOnly)
{
    mDelegate.mAnswered |= OutlineViewDataSourceDelegate::kSortObject;
    mDelegate.mTop = {&make("z", 2), &make("y", 1), &make("x", 2), &make("w", 1)};
    deliverTop();
    // By size alone, the two items of size 1 come first in delivery order, y then w, followed by z
    // and x. If the second descriptor counted, the order would be w, y, x, z.
    mView.getTableColumns().setSortDescriptors({{"size", true}, {"name", true}});
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"y", "w", "z", "x"}));
    EXPECT_EQ(mDelegate.mSortKeysAsked, std::set<std::string>{"size"});
    // Stays zero because the mask lacks kSortDescriptorsChanged, though a sort did take place.
    EXPECT_EQ(mDelegate.mSortsFinished, 0);
}

// Enough names that they are sorted on several threads: the order of a plain stable sort by QString::compare both
// ways, names alike in their first units (short ones, a zero unit, surrogates against a private-use unit, case and
// accents) included, equal names in their delivery order.
TEST_F(OutlineViewDataSourceTests, ALongListSortsByTextSortObjectsAsAPlainStableSort)
{
    // The explicit length 2 keeps the zero unit in the name; built from the bare literal, the
    // string would end before it.
    const std::string pieces[] = {"", "a", "A", "ab", std::string("a\0", 2), "\xC3\xA4", "a\xCC\x88", "Take 1",
            "Take 10", "\xF0\x90\x80\x80", "\xEE\x80\x80", "take"};
    std::mt19937 random(62);
    // Two of the 12 pieces are joined, so at most 144 different names are spread over 70000 items.
    // The many equal names make an unstable sort, or a wrong merge between threads, show up.
    for (int i = 0; i < 70000; i++)
        mDelegate.mTop.push_back(&make(pieces[random() % std::size(pieces)] + pieces[random() % std::size(pieces)], i));
    mDelegate.mAnswered |= OutlineViewDataSourceDelegate::kSortObject;
    deliverTop();
    std::map<const STestItem*, QString> names;
    // Converted once up front, since the reference sort compares the same names many times over.
    for (const STestItem* item : mDelegate.mTop)
        names.emplace(item, QString::fromStdString(item->mName));
    OutlineViewModel& model = *mDataSource->getModel();
    for (bool ascending : {true, false}) {
        SCOPED_TRACE(ascending);
        // Starts again from the delivery order in both directions. The descending sort runs on
        // rows already sorted ascending, and still has to leave equal names in delivery order, not
        // reversed.
        std::vector<STestItem*> expected = mDelegate.mTop;
        std::stable_sort(expected.begin(), expected.end(), [&](const STestItem* first, const STestItem* second) {
            // QString::compare without a locale orders by UTF-16 units and is case sensitive, so
            // the sort under test must not use locale rules or fold case.
            int order = QString::compare(names.at(first), names.at(second));
            return ascending ? (order < 0) : (order > 0);
        });
        mView.getTableColumns().setSortDescriptors({{"name", ascending}});
        ASSERT_EQ(model.rowCount(), (int) expected.size());
        for (int row = 0; row < model.rowCount(); row++)
            ASSERT_EQ(model.itemForIndex(model.index(row, 0))->outlineViewDataSourceItem()->mItem,
                      expected[(size_t) row]) << row;
    }
}

TEST_F(OutlineViewDataSourceTests, HeaderClicksSortThroughEachMessageKeepingTheSelection)
{
    struct SCase {
        UInt32 mMessage;
        int mColumn;
        std::vector<std::string> mFirst;
        std::vector<std::string> mSecond;
    };
    const SCase cases[] = {
        {OutlineViewDataSourceDelegate::kSortItems, 0, {"a", "b", "c"}, {"c", "b", "a"}},
        {OutlineViewDataSourceDelegate::kSortObject, 1, {"c", "a", "b"}, {"b", "a", "c"}},
        {OutlineViewDataSourceDelegate::kCompareItems, 1, {"c", "a", "b"}, {"b", "a", "c"}},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mMessage);
        // Each message gets a new data source, so nodes, selection and sort state from the
        // previous case can't influence it.
        mDataSource = std::make_unique<OutlineViewDataSource>();
        // With no descriptor left from the previous case, the first click on a column sorts
        // ascending and the second descending.
        mView.getTableColumns().setSortDescriptors({});
        mDelegate.mAnswered = OutlineViewDataSourceDelegate::kSortDescriptorsChanged | test.mMessage;
        mDelegate.mSortsFinished = 0;
        mDataSource->setDelegate(&mDelegate);
        mDataSource->setOutlineView(&mView);
        // By name the first click gives a, b, c. By size it gives c (10), a (20), b (30). Both
        // orders differ from the delivered one, so a click that sorted nothing would fail.
        mDelegate.mTop = {&make("b", 30), &make("c", 10), &make("a", 20)};
        deliverTop();
        // Row 2 is "a", the last one delivered. It moves to row 0 or row 1 when sorted, so the
        // selection must follow the node and not the row number.
        selectRow(2);
        mView.getTableColumns().clickColumn((size_t) test.mColumn);
        EXPECT_EQ(shownNames(), test.mFirst);
        EXPECT_EQ(selectedNames(), std::vector<std::string>{"a"});
        mView.getTableColumns().clickColumn((size_t) test.mColumn);
        EXPECT_EQ(shownNames(), test.mSecond);
        EXPECT_EQ(selectedNames(), std::vector<std::string>{"a"});
        // One notice for each of the two clicks.
        EXPECT_EQ(mDelegate.mSortsFinished, 2);
    }
    EXPECT_EQ(mDelegate.mComparedWithOld.size(), 1U);
}

// Every loaded level is sorted, each node numbered at its new row, through each message: folders two deep among
// leaves, where only the nodes with children are visited again.
TEST_F(OutlineViewDataSourceTests, HeaderClicksSortEveryLoadedLevel)
{
    struct SCase {
        UInt32 mMessage;
        int mColumn;
        std::vector<std::string> mShown;
    };
    // By size the top level becomes c (10), a (20), b (30). Inside b come x (1), w (2), y (3), and
    // inside w come j (1), k (2), which gives the last list. The first two lists order the same
    // tree by name.
    const SCase cases[] = {
        {OutlineViewDataSourceDelegate::kSortItems, 0, {"a", "m", "n", "b", "w", "j", "k", "x", "y", "c"}},
        {OutlineViewDataSourceDelegate::kSortObject, 0, {"a", "m", "n", "b", "w", "j", "k", "x", "y", "c"}},
        {OutlineViewDataSourceDelegate::kCompareItems, 1, {"c", "a", "m", "n", "b", "x", "w", "j", "k", "y"}},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mMessage);
        mItems.clear();
        mDataSource = std::make_unique<OutlineViewDataSource>();
        mView.getTableColumns().setSortDescriptors({});
        mDelegate.mAnswered = test.mMessage;
        mDataSource->setDelegate(&mDelegate);
        mDataSource->setOutlineView(&mView);
        auto folder = [this](const std::string& name, int size, std::vector<STestItem*> children) -> STestItem& {
            STestItem& item = make(name, size, true);
            item.mIsExpanded = true;
            item.mChildren = std::move(children);
            return item;
        };
        STestItem& inner = folder("w", 2, {&make("k", 2), &make("j", 1)});
        mDelegate.mTop = {&folder("b", 30, {&make("y", 3), &inner, &make("x", 1)}), &make("c", 10),
                &folder("a", 20, {&make("n", 2), &make("m", 1)})};
        deliverTop();
        mView.getTableColumns().clickColumn((size_t) test.mColumn);
        EXPECT_EQ(shownNames(), test.mShown);
        OutlineViewModel& model = *mDataSource->getModel();
        // Held in a std::function because the lambda calls itself by name. The recursion ends at
        // leaves, whose row count is zero.
        std::function<void(const QModelIndex&)> expectRows = [&](const QModelIndex& parent) {
            for (int row = 0; row < model.rowCount(parent); row++) {
                QModelIndex index = model.index(row, 0, parent);
                // A node stores its own row, so sorting must renumber it as well as move it; a
                // stale number would give wrong parent indexes later.
                EXPECT_EQ(model.itemForIndex(index)->getRow(), row);
                expectRows(index);
            }
        };
        expectRows(QModelIndex());
    }
}

TEST_F(OutlineViewDataSourceTests, LookupFindsTheRootByItsNullPointersAndTheFirstMatchDepthFirst)
{
    // Before the first delivery there is no root record to find, so even the lookup with null
    // pointers yields null.
    EXPECT_EQ(mDataSource->outlineViewDataSourceItemForItem(nullptr, nullptr), nullptr);
    STestItem& folder = make("folder", 1, true);
    folder.mIsExpanded = true;
    STestItem& shared = make("shared", 2);
    folder.mChildren = {&shared};
    // "shared" appears twice: inside the folder and again after it at the top level. Depth first
    // reaches the one in the folder first, while a search level by level would return the other.
    mDelegate.mTop = {&folder, &shared};
    deliverTop();
    SOutlineViewDataSourceItem* root = mDataSource->outlineViewDataSourceItemForItem(nullptr, nullptr);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(OutlineViewDataSource::outlineViewItemForOutlineViewDataSourceItem(root), mDataSource->getRootItem());
    SOutlineViewDataSourceItem* first = mDataSource->outlineViewDataSourceItemForItem(&shared, nullptr);
    ASSERT_NE(first, nullptr);
    // mReserved leads from a record back to its tree node, and the parent's record tells which of
    // the two copies was found.
    EXPECT_EQ(first->mReserved->getParent()->outlineViewDataSourceItem()->mItem, &folder);
    EXPECT_EQ(first->mReserved, mDataSource->getRootItem()->outlineViewItemForItem(&shared, nullptr));
}

TEST_F(OutlineViewDataSourceTests, DropsAndDragsReachTheDelegate)
{
    mDelegate.mAnswered |= OutlineViewDataSourceDelegate::kValidateDrop | OutlineViewDataSourceDelegate::kWriteItems;
    STestItem& folder = make("folder", 1, true);
    folder.mIsExpanded = true;
    folder.mChildren = {&make("inner", 1)};
    mDelegate.mTop = {&folder, &make("plain", 2)};
    deliverTop();
    QMimeData drag;
    // For a drop between top-level rows, container and child are both null although row 1 holds
    // "plain"; only the index says where. Inside the folder, the child at the given row is passed
    // along.
    EXPECT_TRUE(mView.model()->canDropMimeData(&drag, Qt::CopyAction, 1, 0, QModelIndex()));
    EXPECT_EQ(mDelegate.mDropContainer, nullptr);
    EXPECT_EQ(mDelegate.mDropChild, nullptr);
    EXPECT_EQ(mDelegate.mDropIndex, 1);
    QModelIndex folderIndex = mView.itemAtRow(0);
    EXPECT_TRUE(mView.model()->canDropMimeData(&drag, Qt::CopyAction, 0, 0, folderIndex));
    EXPECT_EQ(mDelegate.mDropContainer->mItem, &folder);
    EXPECT_EQ(mDelegate.mDropChild->mItem, folder.mChildren[0]);
    // Qt passes row -1 for a drop on the parent itself, so no child is involved.
    EXPECT_TRUE(mView.model()->canDropMimeData(&drag, Qt::CopyAction, -1, 0, folderIndex));
    EXPECT_EQ(mDelegate.mDropChild, nullptr);
    // The drop message is not answered.
    EXPECT_FALSE(mView.model()->dropMimeData(&drag, Qt::CopyAction, -1, 0, folderIndex));

    // Qt's mimeData gives ownership to the caller, hence the unique_ptr. The indexes name plain,
    // then folder in two columns; the delegate must get the folder once, and the records in the
    // order given, not in row order.
    std::unique_ptr<QMimeData> dragged(mView.model()->mimeData({mView.itemAtRow(2), mView.itemAtRow(0),
            mView.itemAtRow(0).siblingAtColumn(1)}));
    ASSERT_NE(dragged, nullptr);
    EXPECT_EQ(dragged->text(), "dragged");
    EXPECT_EQ(mDelegate.mDragged, (std::vector<void*>{mDelegate.mTop[1], &folder}));
}

TEST_F(OutlineViewDataSourceTests, DeliveryForARecordNoLongerInTheTreeIsIgnored)
{
    STestItem& folder = make("folder", 1, true);
    mDelegate.mTop = {&folder};
    deliverTop();
    // Keeps the record's address past the next delivery, which empties the tree. Afterwards the
    // address no longer belongs to a node, and a delivery for it must add no rows.
    SOutlineViewDataSourceItem* record = mDataSource->outlineViewDataSourceItemForItem(&folder, nullptr);
    mDelegate.mTop = {};
    deliverTop();
    EXPECT_EQ(mDelegate.mRetains[&folder], 0);
    std::vector<void*> children{&make("child", 1)};
    mDataSource->setOutlineViewDataSourceItem(record, children);
    EXPECT_EQ(mView.numberOfRows(), 0);
}

namespace {

// The plain loop: each new item takes the first old child with that item, or a new node.
struct SReferenceChildren {
    // Pairs of item and node number. The number stands for a node's identity, since the same item
    // can occur several times.
    std::vector<std::pair<void*, int>> mChildren;
    // Numbers are handed out once and never reused, so an equal number in a later round means the
    // same node survived.
    int mNextNode = 0;

    void deliver(const std::vector<void*>& items)
    {
        std::vector<std::pair<void*, int>> old = mChildren;
        mChildren.clear();
        for (void* item : items) {
            // Takes the first match and erases it, so an old child is used at most once. With old
            // children (A,0), (B,1), (A,2) and A delivered three times, the result is nodes 0 and
            // 2 and a new node 3.
            auto match = std::find_if(old.begin(), old.end(), [item](const auto& child) { return child.first == item; });
            if (match != old.end()) {
                mChildren.push_back(*match);
                old.erase(match);
            } else {
                mChildren.emplace_back(item, mNextNode++);
            }
        }
    }
};

} // namespace

TEST_F(OutlineViewDataSourceTests, RandomDeliveriesMatchThePlainLoopInNodesOrderAndSelection)
{
    std::vector<STestItem*> pool;
    for (int i = 0; i < 24; i++)
        pool.push_back(&make("item" + std::to_string(i), i));
    std::mt19937 random(62);
    SReferenceChildren reference;
    std::map<int, OutlineViewItem*> nodesOfReference;
    for (int round = 0; round < 1000; round++) {
        std::vector<void*> items;
        // Between 0 and 19 items, so empty deliveries occur too. The index formula favours the
        // first eight items and reaches 22 at most, which produces many repeats within a round and
        // across rounds.
        size_t count = random() % 20;
        for (size_t i = 0; i < count; i++)
            items.push_back(pool[random() % 8 + (random() % 2) * (random() % 16)]);
        // Select some rows, remembering which reference nodes they are.
        std::set<int> selectedNodes;
        // The selection has to be made before the delivery, while the rows still match the
        // reference's old children. None of the items is a container, so view rows and child
        // positions are the same.
        mView.selectionModel()->clearSelection();
        for (size_t row = 0; row < reference.mChildren.size(); row++) {
            if (random() % 3 == 0) {
                selectRow((int) row);
                selectedNodes.insert(reference.mChildren[row].second);
            }
        }
        reference.deliver(items);
        mDataSource->setOutlineViewDataSourceItem(nullptr, items);

        OutlineViewItem* root = mDataSource->getRootItem();
        ASSERT_EQ(root->getChildCount(), reference.mChildren.size());
        // Collects the new rows of nodes that were selected before the delivery and survived it.
        // Nodes that disappeared contribute nothing, so their selection has to vanish with them.
        std::vector<int> expectedRows;
        for (size_t row = 0; row < reference.mChildren.size(); row++) {
            auto [item, node] = reference.mChildren[row];
            OutlineViewItem* ours = root->childItemAtIndex(row);
            ASSERT_EQ(ours->outlineViewDataSourceItem()->mItem, item);
            // The first time a number is seen, the real node is recorded for it; from then on that
            // number must always lead to the same pointer, so a survivor can't be replaced by a
            // fresh node for the same item.
            auto known = nodesOfReference.find(node);
            if (known == nodesOfReference.end())
                nodesOfReference[node] = ours;
            else
                ASSERT_EQ(known->second, ours) << "round " << round << " row " << row;
            if (selectedNodes.contains(node))
                expectedRows.push_back((int) row);
        }
        std::vector<int> selectedRows;
        for (const QModelIndex& index : mView.selectionModel()->selectedRows())
            selectedRows.push_back(index.row());
        // Qt reports the rows by selection range and not in ascending order, whereas expectedRows
        // is built from top to bottom.
        std::sort(selectedRows.begin(), selectedRows.end());
        ASSERT_EQ(selectedRows, expectedRows) << "round " << round;
        // Nodes gone from the reference are gone from ours.
        std::set<int> live;
        for (const auto& child : reference.mChildren)
            live.insert(child.second);
        std::erase_if(nodesOfReference, [&live](const auto& entry) { return !live.contains(entry.first); });
    }
    // Destroyed explicitly while the delegate is still alive to count. The remaining nodes must be
    // released on the way, bringing each item's balance to zero after 1000 rounds.
    mDataSource.reset();
    for (const auto& [item, count] : mDelegate.mRetains)
        EXPECT_EQ(count, 0) << item;
}
