// A delivery again of a long flat list to a shown outline, with a selection, some rows dropped and some new, until
// laid out; against a QStandardItemModel rebuilt with the same rows and selection, in the same program.

#include "BenchmarkSupport.h"
#include "OutlineViewDataSource.h"
#include "QFOutlineView.h"
#include "SFlatOutlineDelegate.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QTreeView>

#include <vector>

namespace {

QApplication& sApplication()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int sArgumentCount = 1;
    static char sName[] = "UIBenchmarks";
    static char* sArguments[] = {sName, nullptr};
    static QApplication sApplicationObject(sArgumentCount, sArguments);
    return sApplicationObject;
}

// Two deliveries that differ by a thousandth of their rows each way: the first and the last rows trade places.
struct SRows {
    explicit SRows(size_t count)
    {
        size_t changed = count / 1000;
        mFirst = SFlatOutlineDelegate::items(count);
        mSecond.assign(mFirst.begin() + (std::ptrdiff_t) changed, mFirst.end());
        std::vector<void*> added = SFlatOutlineDelegate::items(changed, count + 1);
        mSecond.insert(mSecond.end(), added.begin(), added.end());
    }
    std::vector<void*> mFirst;
    std::vector<void*> mSecond;
};

void sSelectEvery(QAbstractItemView& view, int count, int every)
{
    QItemSelection selection;
    for (int row = every / 2; row < count; row += every)
        selection.select(view.model()->index(row, 0), view.model()->index(row, 0));
    view.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void sLayOut(QTreeView& view)
{
    // Asking for a row's neighbour runs the delayed layout.
    view.indexBelow(view.model()->index(0, 0));
}

void sOutlineRedelivery(benchmark::State& state)
{
    sApplication();
    SRows rows((size_t) state.range(0));
    SFlatOutlineDelegate delegate;
    QFOutlineView view;
    view.getTableColumns().addTableColumn({"name", "Name", 300.0, false});
    view.resize(800, 600);
    view.show();
    OutlineViewDataSource dataSource;
    dataSource.setDelegate(&delegate);
    dataSource.setOutlineView(&view);
    dataSource.setOutlineViewDataSourceItem(nullptr, rows.mFirst);
    sSelectEvery(view, (int) rows.mFirst.size(), 100);
    sLayOut(view);
    bool second = true;
    for (auto _ : state) {
        dataSource.setOutlineViewDataSourceItem(nullptr, second ? rows.mSecond : rows.mFirst);
        sLayOut(view);
        second = !second;
    }
    state.counters["selected"] = (double) view.selectionModel()->selectedRows().size();
    dataSource.setOutlineView(nullptr);
}
BENCHMARK(sOutlineRedelivery)->ArgsProduct({CBenchmarkSupport::sizes({10000, 1000000})})->ArgNames({"rows"})
        ->Unit(benchmark::kMillisecond);

void sStandardModelRebuild(benchmark::State& state)
{
    sApplication();
    SRows rows((size_t) state.range(0));
    QStandardItemModel model;
    QTreeView view;
    view.setModel(&model);
    view.resize(800, 600);
    view.show();
    auto fill = [&model](const std::vector<void*>& items) {
        model.clear();
        model.setColumnCount(1);
        QStandardItem* root = model.invisibleRootItem();
        QList<QStandardItem*> column;
        column.reserve((qsizetype) items.size());
        for (void* item : items)
            column.push_back(new QStandardItem(QString::number((qulonglong) (uintptr_t) item)));
        root->appendColumn(column);
    };
    fill(rows.mFirst);
    bool second = true;
    for (auto _ : state) {
        fill(second ? rows.mSecond : rows.mFirst);
        sSelectEvery(view, (int) rows.mFirst.size(), 100);
        sLayOut(view);
        second = !second;
    }
}
BENCHMARK(sStandardModelRebuild)->ArgsProduct({CBenchmarkSupport::sizes({10000, 1000000})})->ArgNames({"rows"})
        ->Unit(benchmark::kMillisecond);

} // namespace
