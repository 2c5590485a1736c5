// Every tenth row of a shown flat outline of a million rows selected the way a caller that loops does it: the
// rows counted, each tenth one's item asked for by its row, the selection made, and the items' rows asked for
// back, the rows walked afresh after a layout; against the same selection made from the model's own indexes.

#include "BenchmarkSupport.h"
#include "OutlineViewDataSource.h"
#include "QFOutlineView.h"
#include "SFlatOutlineDelegate.h"
#include "UIBenchmarkApplication.h"

#include <benchmark/benchmark.h>

#include <QItemSelectionModel>

#include <vector>

namespace {

constexpr int kEvery = 10;

// A shown outline over the items 1 to count.
struct SShownFlatOutline {
    explicit SShownFlatOutline(size_t count)
    {
        mView.getTableColumns().addTableColumn({"name", "Name", 300.0, false});
        mView.resize(800, 600);
        mView.show();
        mDataSource.setDelegate(&mDelegate);
        mDataSource.setOutlineView(&mView);
        mDataSource.setOutlineViewDataSourceItem(nullptr, SFlatOutlineDelegate::items(count));
    }
    ~SShownFlatOutline() { mDataSource.setOutlineView(nullptr); }

    // Whole rows, since Qt widens a selection to rows by merging each range into all the ranges before it.
    void select(const QModelIndexList& items)
    {
        QItemSelection selection;
        int lastColumn = mView.model()->columnCount() - 1;
        for (const QModelIndex& item : items)
            selection.select(item, item.siblingAtColumn(lastColumn));
        mView.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }

    SFlatOutlineDelegate mDelegate;
    QFOutlineView mView;
    OutlineViewDataSource mDataSource;
};

// Through the view's rows, or from the model's indexes.
void sSelectEveryTenthRow(benchmark::State& state, bool byRows)
{
    SUIBenchmarkApplication::start();
    SShownFlatOutline outline((size_t) state.range(0));
    QFOutlineView& view = outline.mView;
    size_t found = 0;
    for (auto _ : state) {
        state.PauseTiming();
        view.doItemsLayout();
        state.ResumeTiming();
        QModelIndexList items;
        if (byRows) {
            for (int row = 0; row < view.numberOfRows(); row += kEvery)
                items.push_back(view.itemAtRow(row));
        } else {
            for (int row = 0; row < view.model()->rowCount(); row += kEvery)
                items.push_back(view.model()->index(row, 0));
        }
        outline.select(items);
        if (byRows) {
            found = view.rowIndexesForItems(items).size();
        } else {
            std::vector<int> rows;
            for (const QModelIndex& item : items)
                rows.push_back(item.row());
            found = rows.size();
        }
    }
    if (found != (size_t) (state.range(0) + kEvery - 1) / kEvery)
        state.SkipWithError("not every tenth row was found");
}

void sOutlineSelectEveryTenthRow(benchmark::State& state)
{
    sSelectEveryTenthRow(state, true);
}
BENCHMARK(sOutlineSelectEveryTenthRow)->ArgsProduct({CBenchmarkSupport::sizes({10000, 1000000})})
        ->ArgNames({"rows"})->Unit(benchmark::kMillisecond);

void sModelIndexesSelectEveryTenthRow(benchmark::State& state)
{
    sSelectEveryTenthRow(state, false);
}
BENCHMARK(sModelIndexesSelectEveryTenthRow)->ArgsProduct({CBenchmarkSupport::sizes({10000, 1000000})})
        ->ArgNames({"rows"})->Unit(benchmark::kMillisecond);

} // namespace
