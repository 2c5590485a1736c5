/*
 * Exercises a table view and an outline view with Qt events such as clicks, context menus and
 * pointer moves. Small subclasses and a delegate record what the views ask, and the tests compare
 * those records with the selection, the editing state, the painted regions and the column
 * information. Both views keep their columns in a TableColumns object, which one helper fills for
 * the tests. The last test puts the outline's row numbering through a list of changes and compares
 * its answers with a walk over Qt's own rows.
 */
#include "QFOutlineView.h"
#include "QFTableView.h"

#include "CArray.h"
#include "CDictionary.h"
#include "CString.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QStandardItemModel>
#include <QTest>

#include <cmath>
#include <limits>
#include <random>

namespace {

// Rows of editable texts under the view's columns.
struct SGridModel : TableColumnsModel {
    // The table is flat: a valid parent or a cell out of range gives no index. The column count
    // comes from the base class, so a column added to the view's columns widens the model too.
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override
    {
        return (!parent.isValid() && (row >= 0) && (row < mRows) && (column >= 0) && (column < columnCount()))
                ? createIndex(row, column) : QModelIndex();
    }
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : mRows; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        return (role == Qt::DisplayRole) ? QVariant(QString("%1 %2").arg(index.row()).arg(index.column())) : QVariant();
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Qt opens no editor for the user on a cell without this flag, so the editing tests depend
        // on it.
        return TableColumnsModel::flags(index) | Qt::ItemIsEditable;
    }
    int mRows = 6;
};

// Records the table's questions and notices in order; a null column is noted as "none". mAgrees is
// the answer given to each question.
struct STableListener : QFTableViewDelegate {
    bool tableViewShouldEditTableColumn(QFTableView&, const TableColumn* column, int row) override
    {
        mAsked.push_back({(column != nullptr) ? column->mIdentifier : std::string("none"), row});
        return mAgrees;
    }
    void qfTableViewWillBeginEditing(QFTableView&) override { mCalls.push_back("will"); }
    void qfTableViewDidBeginEditing(QFTableView&) override { mCalls.push_back("did"); }

    bool mAgrees = true;
    std::vector<std::pair<std::string, int>> mAsked;
    std::vector<std::string> mCalls;
};

// Notes what the menu hook is asked and hands back no menu. Being a subclass, it can also make the
// editing state public, which Qt keeps behind the protected state().
struct SMenuTable : QFTableView {
    QMenu* menuForTableColumnRow(const TableColumn* column, int row) override
    {
        mAsked.push_back({(column != nullptr) ? column->mIdentifier : std::string("none"), row});
        return nullptr;
    }
    bool isEditing() const { return state() == EditingState; }

    std::vector<std::pair<std::string, int>> mAsked;
};

struct SMenuOutline : QFOutlineView {
    QMenu* menuForTableColumnItem(const TableColumn* column, const QModelIndex& item) override
    {
        mAskedItems.push_back(item);
        return nullptr;
    }
    std::vector<QModelIndex> mAskedItems;
};

// The regions the viewport paints.
struct SPaintCounter : QObject {
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            mRegions.push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
    // Joins the regions, since one change may arrive as several paint events and only the total
    // area matters.
    QRegion painted() const
    {
        QRegion all;
        for (const QRegion& region : mRegions)
            all += region;
        return all;
    }
    std::vector<QRegion> mRegions;
};

// The fourth value is the hidden flag: name and size show, 120 + 60 = 180 wide together, and kind
// is hidden.
void sAddColumns(TableColumns& columns)
{
    columns.addTableColumn({"name", "Name", 120.0, false});
    columns.addTableColumn({"size", "Size", 60.0, false});
    columns.addTableColumn({"kind", "Kind", 80.0, true});
}

// Shows a table of six rows in an active window, with the listener as its delegate. mModel is
// declared before mTable, so it is destroyed after the table that uses it.
struct TableViewTests : testing::Test {
    TableViewTests()
    {
        sAddColumns(mTable.getTableColumns());
        mTable.setModel(&mModel);
        mTable.setQFDelegate(&mListener);
        mTable.resize(400, 300);
        mTable.show();
        mTable.activateWindow();
        // A constructor cannot hold a gtest ASSERT, hence EXPECT. The wait matters because the
        // table does not follow pointer moves while another window is active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&mTable));
    }
    QPoint cellCentre(int row, int column) const { return mTable.visualRect(mModel.index(row, column)).center(); }

    SGridModel mModel;
    SMenuTable mTable;
    STableListener mListener;
};

} // namespace

// The value is shared by the whole process, so this test needs it untouched by earlier ones and
// puts 1 back at the end.
TEST(ListDoubleClickActionTests, BothClassesShareOneSettingThatStartsAtOne)
{
    EXPECT_EQ(QFTableView::getTableDoubleClickAction(), 1U);
    EXPECT_EQ(QFOutlineView::getOutlineDoubleClickAction(), 1U);
    QFOutlineView::setOutlineDoubleClickAction(0);
    EXPECT_EQ(QFTableView::getTableDoubleClickAction(), 0U);
    QFTableView::setTableDoubleClickAction(2);
    EXPECT_EQ(QFOutlineView::getOutlineDoubleClickAction(), 2U);
    QFTableView::setTableDoubleClickAction(1);
}

TEST_F(TableViewTests, AltClicksEditOnlyWhenAllowedAloneAndAgreed)
{
    struct SCase {
        bool mAllows;
        Qt::KeyboardModifiers mModifiers;
        bool mAgrees;
        bool mAsks;
        bool mSelects;
        bool mEdits;
    };
    // Each row gives whether option-click editing is allowed, the modifiers and the delegate's
    // answer, then whether the delegate is asked, row 2 selected and an editor opened. With Alt
    // alone and editing allowed, a refusal uses up the click, so the row is not selected either;
    // in the rows where the delegate is not asked, the click selects as usual.
    const SCase cases[] = {
        {false, Qt::AltModifier, true, false, true, false},
        {true, Qt::AltModifier | Qt::ShiftModifier, true, false, true, false},
        {true, Qt::AltModifier, false, true, false, false},
        {true, Qt::AltModifier, true, true, true, true},
        {true, Qt::NoModifier, true, false, true, false},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(&test - cases);
        // No selection or current cell may remain from the case before, or the results would not
        // come from this click alone.
        mTable.clearSelection();
        mTable.setCurrentIndex(QModelIndex());
        mTable.clearSelection();
        mListener = STableListener();
        mListener.mAgrees = test.mAgrees;
        mTable.setAllowsOptionClickEdit(test.mAllows);
        QTest::mouseClick(mTable.viewport(), Qt::LeftButton, test.mModifiers, cellCentre(2, 1));
        EXPECT_EQ(!mListener.mAsked.empty(), test.mAsks);
        if (test.mAsks) {
            EXPECT_EQ(mListener.mAsked.front(), (std::pair<std::string, int>{"size", 2}));
        }
        EXPECT_EQ(mTable.selectionModel()->isRowSelected(2, QModelIndex()), test.mSelects);
        EXPECT_EQ(mTable.isEditing(), test.mEdits);
        EXPECT_EQ(mListener.mCalls, test.mEdits ? (std::vector<std::string>{"will", "did"}) : std::vector<std::string>{});
        if (mTable.isEditing()) {
            // The editor has the focus; Escape closes it so that the next case does not start
            // while editing.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }
    }
}

TEST_F(TableViewTests, AltClickBesideTheLastColumnPassesNoColumn)
{
    mListener.mAgrees = false;
    mTable.setAllowsOptionClickEdit(true);
    // The shown columns end at 180, so x = 390 is at the height of row 1 but beside the last
    // column.
    QTest::mouseClick(mTable.viewport(), Qt::LeftButton, Qt::AltModifier, QPoint(390, cellCentre(1, 0).y()));
    ASSERT_EQ(mListener.mAsked.size(), 1U);
    EXPECT_EQ(mListener.mAsked.front(), (std::pair<std::string, int>{"none", 1}));
}

TEST_F(TableViewTests, RightClicksAskTheHookWithoutSelecting)
{
    // These two only check the selection: the menu events below are sent by hand, and the hook's
    // expected list holds just those two.
    QTest::mousePress(mTable.viewport(), Qt::RightButton, {}, cellCentre(1, 0));
    QTest::mouseRelease(mTable.viewport(), Qt::RightButton, {}, cellCentre(1, 0));
    EXPECT_FALSE(mTable.selectionModel()->hasSelection());
    // Below the sixth row but still under the name column, hence that column with row -1.
    QPoint below(10, 290);
    QContextMenuEvent event(QContextMenuEvent::Mouse, below, mTable.viewport()->mapToGlobal(below));
    QApplication::sendEvent(mTable.viewport(), &event);
    QContextMenuEvent onCell(QContextMenuEvent::Mouse, cellCentre(3, 1), mTable.viewport()->mapToGlobal(cellCentre(3, 1)));
    QApplication::sendEvent(mTable.viewport(), &onCell);
    EXPECT_EQ(mTable.mAsked, (std::vector<std::pair<std::string, int>>{{"name", -1}, {"size", 3}}));
    EXPECT_FALSE(mTable.selectionModel()->hasSelection());
}

TEST_F(TableViewTests, PointerMovesRepaintOnlyTheCellsLeftAndEntered)
{
    SPaintCounter counter;
    // Paints still due from showing the table must be done before the filter starts to count.
    QCoreApplication::processEvents();
    mTable.viewport()->installEventFilter(&counter);
    auto moveTo = [this](const QPoint& point) {
        QMouseEvent move(QEvent::MouseMove, point, mTable.viewport()->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                Qt::NoModifier);
        QApplication::sendEvent(mTable.viewport(), &move);
        QCoreApplication::processEvents();
    };
    QEnterEvent enter(cellCentre(0, 0), cellCentre(0, 0), mTable.viewport()->mapToGlobal(cellCentre(0, 0)));
    QApplication::sendEvent(mTable.viewport(), &enter);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.painted(), QRegion(mTable.visualRect(mModel.index(0, 0))));
    counter.mRegions.clear();

    moveTo(cellCentre(1, 1));
    // Exactly two cells: (0, 0), which the pointer left, and (1, 1), which it entered.
    QRegion both = QRegion(mTable.visualRect(mModel.index(0, 0))) + mTable.visualRect(mModel.index(1, 1));
    EXPECT_EQ(counter.painted(), both);
    EXPECT_EQ(mTable.getPreviousMouseMovedPoint(), QPointF(cellCentre(1, 1)));
    counter.mRegions.clear();

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(mTable.viewport(), &leave);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.painted(), QRegion(mTable.visualRect(mModel.index(1, 1))));
    EXPECT_EQ(mTable.getPreviousMouseMovedPoint(), QPointF(cellCentre(1, 1)));
    counter.mRegions.clear();

    // Another window active: the list does not follow the pointer.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // Losing the active state may repaint the table by itself, so those paints are drained and
    // dropped before the move is tested.
    QCoreApplication::processEvents();
    counter.mRegions.clear();
    moveTo(cellCentre(2, 0));
    EXPECT_TRUE(counter.painted().isEmpty());
    EXPECT_EQ(mTable.getPreviousMouseMovedPoint(), QPointF(cellCentre(1, 1)));
    mTable.viewport()->removeEventFilter(&counter);
}

TEST_F(TableViewTests, HeaderClicksPutTheirKeyFirstAndToggle)
{
    std::vector<std::vector<SSortDescriptor>> olds;
    // The proc gets the descriptors as they were before the click, so its first call sees an empty
    // list.
    mTable.getTableColumns().setSortProc([&olds](const std::vector<SSortDescriptor>& old) { olds.push_back(old); });
    QHeaderView* header = mTable.horizontalHeader();
    auto clickSection = [header](int section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    };
    // The first click sorts by size, the next puts name before it, and the last turns name's
    // order: {size up}, then {name up, size up}, then {name down, size up}.
    clickSection(1);
    clickSection(0);
    clickSection(0);
    EXPECT_EQ(mTable.getTableColumns().getSortDescriptors(),
            (std::vector<SSortDescriptor>{{"name", false}, {"size", true}}));
    ASSERT_EQ(olds.size(), 3U);
    EXPECT_TRUE(olds[0].empty());
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST_F(TableViewTests, InfoRoundTripsAndSetupSkipsGoneColumnsAndAppendsNewOnes)
{
    TableColumns& columns = mTable.getTableColumns();
    columns.setColumnWidth(0, 150.0);
    columns.setSortDescriptors({{"size", false}, {"name", true}});
    std::vector<TableColumn> before = columns.getColumns();
    std::vector<SSortDescriptor> sortedBefore = columns.getSortDescriptors();
    columns.setup(columns.getInfo());
    ASSERT_EQ(columns.getColumns().size(), before.size());
    for (size_t i = 0; i < before.size(); i++) {
        EXPECT_EQ(columns.getColumns()[i].mIdentifier, before[i].mIdentifier);
        EXPECT_EQ(columns.getColumns()[i].mWidth, before[i].mWidth);
        EXPECT_EQ(columns.getColumns()[i].mIsHidden, before[i].mIsHidden);
    }
    EXPECT_EQ(columns.getSortDescriptors(), sortedBefore);
    EXPECT_EQ(mTable.horizontalHeader()->sectionSize(0), 150);
    EXPECT_TRUE(mTable.horizontalHeader()->isSectionHidden(2));

    // Stored with the columns reversed, one since removed, one added since.
    TNArray<CDictionary> entries;
    for (const char* identifier : {"kind", "gone", "name"}) {
        CDictionary entry;
        entry.set(CString("identifier"), CString(identifier));
        entry.set(CString("width"), (Float64) 70.0);
        entry.set(CString("isHidden"), false);
        entries.add(entry);
    }
    CDictionary stored;
    // It has no sortDescriptorsInfo, so setup must leave no sorting at all rather than the one set
    // above.
    stored.set(CString("tableColumnsInfo"), entries);
    columns.addTableColumn({"added", "Added", 33.0, true});
    columns.setup(stored);
    std::vector<std::string> order;
    for (const TableColumn& column : columns.getColumns())
        order.push_back(column.mIdentifier);
    // Stored columns come first in their stored order, with gone skipped; size and added, which
    // the information lacks, follow in the order they had.
    EXPECT_EQ(order, (std::vector<std::string>{"kind", "name", "size", "added"}));
    // The stored false shows kind, which sAddColumns had hidden; added keeps its own width and
    // hidden flag.
    EXPECT_FALSE(columns.getColumns()[0].mIsHidden);
    EXPECT_EQ(columns.getColumns()[3].mWidth, 33.0);
    EXPECT_TRUE(columns.getColumns()[3].mIsHidden);
    EXPECT_TRUE(columns.getSortDescriptors().empty());
    EXPECT_EQ(mModel.columnCount(), 4);
    EXPECT_EQ(mModel.headerData(0, Qt::Horizontal).toString(), "Kind");
}

// Feeds setup 500 random pieces of information with missing, mistyped or extreme values, and
// checks what must hold after each: the three columns present exactly once, finite widths from 0
// to kMaximumWidth, and sorting by name or not at all.
TEST(TableColumnsTests, SetupSurvivesDamagedInformation)
{
    std::mt19937 random(62);
    const char* identifiers[] = {"name", "size", "kind", "other"};
    for (int round = 0; round < 500; round++) {
        TableColumns columns;
        sAddColumns(columns);
        TNArray<CDictionary> entries;
        // 0 to 5 entries for three columns, so columns can be missing or named more than once.
        size_t count = random() % 6;
        for (size_t i = 0; i < count; i++) {
            CDictionary entry;
            switch (random() % 3) {
                // "other" names no column of the table; the next case stores a number where a text
                // belongs, and the last leaves the identifier out.
                case 0: entry.set(CString("identifier"), CString(identifiers[random() % 4])); break;
                case 1: entry.set(CString("identifier"), (Float64) 3.0); break;
                default: break;
            }
            const Float64 widths[] = {50.0, -1.0, std::numeric_limits<Float64>::quiet_NaN(),
                    std::numeric_limits<Float64>::infinity(), 1e12, 0.0};
            if (random() % 4 != 0)
                entry.set(CString("width"), widths[random() % 6]);
            else
                entry.set(CString("width"), CString("wide"));
            if (random() % 4 != 0)
                entry.set(CString("isHidden"), (random() % 2) == 0);
            entries.add(entry);
        }
        CDictionary info;
        if (random() % 5 != 0)
            info.set(CString("tableColumnsInfo"), entries);
        else
            info.set(CString("tableColumnsInfo"), CString("not an array"));
        TNArray<CDictionary> descriptors;
        CDictionary descriptor;
        if (random() % 2 == 0)
            descriptor.set(CString("key"), CString("name"));
        descriptor.set(CString("ascending"), true);
        descriptors.add(descriptor);
        info.set(CString("sortDescriptorsInfo"), descriptors);

        columns.setup(info);
        // A multiset keeps duplicates, so a column made twice from a repeated identifier would be
        // seen.
        std::multiset<std::string> present;
        for (const TableColumn& column : columns.getColumns()) {
            present.insert(column.mIdentifier);
            EXPECT_TRUE(std::isfinite(column.mWidth));
            EXPECT_GE(column.mWidth, 0.0);
            EXPECT_LE(column.mWidth, TableColumns::kMaximumWidth);
        }
        EXPECT_EQ(present, (std::multiset<std::string>{"kind", "name", "size"}));
        for (const SSortDescriptor& sorted : columns.getSortDescriptors())
            EXPECT_EQ(sorted.mKey, "name");
    }
}

TEST(OutlineViewTests, KeepsTheOutlineColumnAndRowsOfShownItemsOnly)
{
    SMenuOutline outline;
    sAddColumns(outline.getTableColumns());
    // The first column stays when all are removed, as the outline needs it for its tree.
    outline.removeAllTableColumns();
    ASSERT_EQ(outline.getTableColumns().getColumns().size(), 1U);
    EXPECT_EQ(outline.getTableColumns().getColumns()[0].mIdentifier, "name");

    QStandardItemModel model;
    auto* open = new QStandardItem("open");
    open->appendRow(new QStandardItem("open child"));
    auto* closed = new QStandardItem("closed");
    closed->appendRow(new QStandardItem("closed child"));
    model.appendRow(open);
    model.appendRow(closed);
    outline.setModel(&model);
    outline.expand(open->index());
    outline.resize(300, 200);
    outline.show();
    // The shown rows are open at 0, its child at 1 and closed at 2. The child of the closed item
    // has no row and is left out, and the answer is ascending whatever the order of the question.
    std::vector<int> rows = outline.rowIndexesForItems({closed->child(0)->index(), closed->index(), open->child(0)->index()});
    EXPECT_EQ(rows, (std::vector<int>{1, 2}));
    EXPECT_TRUE(outline.selectedItems().isEmpty());
    // Selected in the opposite order to the rows, since selectedItems must answer from top to
    // bottom.
    outline.selectionModel()->select(closed->index(), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    outline.selectionModel()->select(open->child(0)->index(), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // A selected row under a closed one is not shown, nor is a hidden one.
    outline.selectionModel()->select(closed->child(0)->index(), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(outline.selectedItems(), (QModelIndexList{open->child(0)->index(), closed->index()}));
    outline.setRowHidden(0, open->index(), true);
    EXPECT_EQ(outline.selectedItems(), QModelIndexList{closed->index()});
    outline.setRowHidden(0, open->index(), false);

    QPoint below(10, 190);
    QContextMenuEvent event(QContextMenuEvent::Mouse, below, outline.viewport()->mapToGlobal(below));
    QApplication::sendEvent(outline.viewport(), &event);
    ASSERT_EQ(outline.mAskedItems.size(), 1U);
    EXPECT_FALSE(outline.mAskedItems[0].isValid());
}

namespace {

// Three parents of two children each; the first child of the first parent has two of its own.
void sFillTree(QStandardItemModel& model)
{
    for (int parent = 0; parent < 3; parent++) {
        auto* item = new QStandardItem(QString("parent %1").arg(parent));
        for (int child = 0; child < 2; child++)
            item->appendRow(new QStandardItem(QString("child %1 %2").arg(parent).arg(child)));
        model.appendRow(item);
    }
    for (int grandchild = 0; grandchild < 2; grandchild++)
        model.item(0)->child(0)->appendRow(new QStandardItem(QString("grandchild %1").arg(grandchild)));
}

// Every index of the model, shown or not, and its second column's where there is one.
void sAddAllItems(const QAbstractItemModel& model, const QModelIndex& parent, QModelIndexList& items)
{
    for (int row = 0; row < model.rowCount(parent); row++) {
        QModelIndex index = model.index(row, 0, parent);
        items.push_back(index);
        if (index.siblingAtColumn(1).isValid())
            items.push_back(index.siblingAtColumn(1));
        sAddAllItems(model, index, items);
    }
}

// The outline's answers against a walk of Qt's own rows from the top.
void sExpectTheRowsOfQtsWalk(const QFOutlineView& outline, const char* change)
{
    // The reference starts at the root's first child and steps with indexBelow until that runs
    // out. Without a model it stays empty and the outline must report 0 rows.
    std::vector<QModelIndex> walked;
    if (outline.model() != nullptr)
        for (QModelIndex index = outline.model()->index(0, 0, outline.rootIndex()); index.isValid();
                index = outline.indexBelow(index))
            walked.push_back(index);
    // ASSERT leaves just this helper, so after a wrong count the comparisons below are skipped and
    // the caller goes on.
    ASSERT_EQ(outline.numberOfRows(), (int) walked.size()) << change;
    // One row before the first and one past the last must both give an invalid index.
    for (int row = -1; row <= (int) walked.size(); row++)
        EXPECT_EQ(outline.itemAtRow(row), (row >= 0) && (row < (int) walked.size()) ? walked[(size_t) row]
                                                                                    : QModelIndex()) << change;
    // No index, and another model's, have no row.
    QStandardItemModel other;
    other.appendRow(new QStandardItem("other"));
    QModelIndexList items{QModelIndex(), other.index(0, 0)};
    if (outline.model() != nullptr)
        sAddAllItems(*outline.model(), QModelIndex(), items);
    std::vector<int> expected;
    for (const QModelIndex& item : items) {
        // walked holds column 0, so an item of the second column is looked up by its row's first
        // cell. An invalid index or one of another model matches nothing.
        auto found = std::find(walked.begin(), walked.end(), item.siblingAtColumn(0));
        if (found != walked.end())
            expected.push_back((int) (found - walked.begin()));
    }
    // Both columns of a row give the same number; the expected answer names each row once, in
    // ascending order.
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(outline.rowIndexesForItems(items), expected) << change;
}

} // namespace

// Checks the row answers before a change, after it and after one further collapse. Asking first
// matters: if the outline held on to rows from the first answers, they would be out of date after
// the change, and the comparison with Qt's walk would show it.
TEST(OutlineViewRowsTests, AnswerAsQtsOwnRowsAfterEveryChangeToThem)
{
    using FChange = void (*)(QFOutlineView& outline, QStandardItemModel& model);
    const std::pair<const char*, FChange> changes[] = {
        {"expand", [](QFOutlineView& outline, QStandardItemModel& model) { outline.expand(model.index(1, 0)); }},
        {"collapse", [](QFOutlineView& outline, QStandardItemModel& model) { outline.collapse(model.index(0, 0)); }},
        {"collapse a hidden parent", [](QFOutlineView& outline, QStandardItemModel& model) {
             // Closes child 0 0, whose two grandchildren were open, so seven rows become five.
             outline.collapse(model.index(0, 0, model.index(0, 0)));
         }},
        {"expand all", [](QFOutlineView& outline, QStandardItemModel&) { outline.expandAll(); }},
        {"collapse all", [](QFOutlineView& outline, QStandardItemModel&) { outline.collapseAll(); }},
        {"expand to a depth", [](QFOutlineView& outline, QStandardItemModel&) { outline.expandToDepth(0); }},
        {"expand recursively", [](QFOutlineView& outline, QStandardItemModel& model) {
             outline.expandRecursively(model.index(2, 0));
         }},
        {"animated expand", [](QFOutlineView& outline, QStandardItemModel& model) {
             // The rows are asked for straight after the call, when a shown outline may still be
             // animating.
             outline.setAnimated(true);
             outline.expand(model.index(2, 0));
         }},
        {"hide a row", [](QFOutlineView& outline, QStandardItemModel& model) {
             outline.setRowHidden(1, model.index(0, 0), true);
         }},
        {"hide the first row", [](QFOutlineView& outline, QStandardItemModel&) {
             outline.setRowHidden(0, QModelIndex(), true);
         }},
        {"another root", [](QFOutlineView& outline, QStandardItemModel& model) {
             outline.setRootIndex(model.index(0, 0));
         }},
        {"shown rows removed", [](QFOutlineView&, QStandardItemModel& model) {
             // Child 0 0 takes its two open grandchildren along, so three of the seven rows go.
             model.removeRow(0, model.index(0, 0));
         }},
        {"rows inserted", [](QFOutlineView&, QStandardItemModel& model) {
             model.insertRow(0, new QStandardItem("new"));
         }},
        {"child of an open parent added", [](QFOutlineView&, QStandardItemModel& model) {
             model.item(0)->appendRow(new QStandardItem("new child"));
         }},
        {"rows moved", [](QFOutlineView&, QStandardItemModel& model) {
             model.moveRow(QModelIndex(), 2, QModelIndex(), 0);
         }},
        {"sorted", [](QFOutlineView&, QStandardItemModel& model) { model.sort(0, Qt::DescendingOrder); }},
        {"second column added", [](QFOutlineView&, QStandardItemModel& model) { model.setColumnCount(2); }},
        {"reloaded", [](QFOutlineView&, QStandardItemModel& model) {
             // clear() resets the model, so the open states are gone and the refilled tree shows
             // just its three parents, closed.
             model.clear();
             sFillTree(model);
         }},
        {"no model", [](QFOutlineView& outline, QStandardItemModel&) { outline.setModel(nullptr); }},
    };
    // Each change runs on an outline that is not shown and on one that is, as Qt may put off
    // layout work for a hidden view.
    for (bool shown : {false, true})
        for (const auto& [name, change] : changes) {
            // Made anew for each change, so changes do not add up; declared before the outline, so
            // the outline is destroyed first.
            QStandardItemModel model;
            sFillTree(model);
            QFOutlineView outline;
            outline.setModel(&model);
            // With parent 0 and its first child open there are seven rows: parent 0, child 0 0,
            // grandchild 0, grandchild 1, child 0 1, parent 1 and parent 2.
            outline.expand(model.index(0, 0));
            outline.expand(model.index(0, 0, model.index(0, 0)));
            outline.resize(300, 200);
            outline.setVisible(shown);
            sExpectTheRowsOfQtsWalk(outline, "before");
            change(outline, model);
            sExpectTheRowsOfQtsWalk(outline, name);
            // A second change after the rows were asked again.
            outline.collapse(model.index(0, 0));
            sExpectTheRowsOfQtsWalk(outline, name);
        }
}
