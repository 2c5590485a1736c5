// A first delivery of a long flat list to a shown outline until its first screen is drawn; a delivery again, with
// a selection, some rows dropped and some new, until laid out, against a QStandardItemModel rebuilt with the same rows and selection; a sort by name through the
// sort-object message against making and sorting ICU sort keys of the same names.

#include "BenchmarkSupport.h"
#include "OutlineViewDataSource.h"
#include "QFOutlineView.h"
#include "SFlatOutlineDelegate.h"
#include "UIBenchmarkApplication.h"

#include <benchmark/benchmark.h>

#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QTreeView>

#include <unicode/ucol.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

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

// A shown outline served by a data source, with its first delivery laid out.
struct SShownOutline {
    SShownOutline(OutlineViewDataSourceDelegate& delegate, const std::vector<void*>& items)
    {
        mView.getTableColumns().addTableColumn({"name", "Name", 300.0, false});
        mView.resize(800, 600);
        mView.show();
        mDataSource.setDelegate(&delegate);
        mDataSource.setOutlineView(&mView);
        mDataSource.setOutlineViewDataSourceItem(nullptr, items);
        sLayOut(mView);
    }
    ~SShownOutline() { mDataSource.setOutlineView(nullptr); }

    QFOutlineView mView;
    OutlineViewDataSource mDataSource;
};

void sOutlineRedelivery(benchmark::State& state)
{
    SUIBenchmarkApplication::start();
    SRows rows((size_t) state.range(0));
    SFlatOutlineDelegate delegate;
    SShownOutline outline(delegate, rows.mFirst);
    sSelectEvery(outline.mView, (int) rows.mFirst.size(), 100);
    sLayOut(outline.mView);
    bool second = true;
    for (auto _ : state) {
        outline.mDataSource.setOutlineViewDataSourceItem(nullptr, second ? rows.mSecond : rows.mFirst);
        sLayOut(outline.mView);
        second = !second;
    }
    state.counters["selected"] = (double) outline.mView.selectionModel()->selectedRows().size();
}
BENCHMARK(sOutlineRedelivery)->ArgsProduct({CBenchmarkSupport::sizes({10000, 1000000})})->ArgNames({"rows"})
        ->Unit(benchmark::kMillisecond);

// A first delivery, no sort descriptors, to a shown outline until its first screen is drawn; each iteration a new
// data source, so that every delivery is a first one.
void sOutlineFirstDelivery(benchmark::State& state)
{
    SUIBenchmarkApplication::start();
    std::vector<void*> items = SFlatOutlineDelegate::items((size_t) state.range(0));
    SFlatOutlineDelegate delegate;
    QFOutlineView view;
    view.getTableColumns().addTableColumn({"name", "Name", 300.0, false});
    view.resize(800, 600);
    view.show();
    for (auto _ : state) {
        state.PauseTiming();
        auto dataSource = std::make_unique<OutlineViewDataSource>();
        dataSource->setDelegate(&delegate);
        dataSource->setOutlineView(&view);
        state.ResumeTiming();
        dataSource->setOutlineViewDataSourceItem(nullptr, items);
        sLayOut(view);
        benchmark::DoNotOptimize(view.viewport()->grab());
        state.PauseTiming();
        dataSource->setOutlineView(nullptr);
        dataSource.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(sOutlineFirstDelivery)->ArgsProduct({CBenchmarkSupport::sizes({10000, 1000000})})->ArgNames({"rows"})
        ->Unit(benchmark::kMillisecond);

void sStandardModelRebuild(benchmark::State& state)
{
    SUIBenchmarkApplication::start();
    SRows rows((size_t) state.range(0));
    QStandardItemModel model;
    QTreeView view;
    view.setUniformRowHeights(true);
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

namespace {

// Names in a shuffled order, by item number.
std::vector<QString> sShuffledNames(size_t count)
{
    std::vector<QString> names;
    names.reserve(count + 1);
    names.emplace_back();
    std::mt19937 random(62);
    for (size_t i = 0; i < count; i++)
        names.push_back(QString("Take %1 room %2.wav").arg(random() % 1000000).arg(random() % 100));
    return names;
}

struct SNamedDelegate : SFlatOutlineDelegate {
    UInt32 getAnsweredMessages() const override { return kSortObject; }
    QVariant sortObjectForOutlineViewDataSourceItem(OutlineViewDataSource&, const SOutlineViewDataSourceItem& item,
                                                    const std::string&) override
    {
        return mNames[reinterpret_cast<uintptr_t>(item.mItem)];
    }
    std::vector<QString> mNames;
};

void sOutlineSortByName(benchmark::State& state)
{
    SUIBenchmarkApplication::start();
    size_t count = (size_t) state.range(0);
    SNamedDelegate delegate;
    delegate.mNames = sShuffledNames(count);
    SShownOutline outline(delegate, SFlatOutlineDelegate::items(count));
    bool ascending = true;
    for (auto _ : state) {
        outline.mView.getTableColumns().setSortDescriptors({{"name", ascending}});
        sLayOut(outline.mView);
        ascending = !ascending;
    }
}
BENCHMARK(sOutlineSortByName)->ArgsProduct({CBenchmarkSupport::sizes({10000, 1000000})})->ArgNames({"rows"})
        ->Unit(benchmark::kMillisecond);

// The reference: the names' ICU sort keys, made and sorted.
void sSortKeysOfNames(benchmark::State& state)
{
    size_t count = (size_t) state.range(0);
    std::vector<QString> names = sShuffledNames(count);
    UErrorCode error = U_ZERO_ERROR;
    std::unique_ptr<UCollator, void (*)(UCollator*)> collator(ucol_open("", &error), ucol_close);
    for (auto _ : state) {
        std::vector<std::pair<std::string, size_t>> keys;
        keys.reserve(count);
        for (size_t i = 1; i <= count; i++) {
            const QString& name = names[i];
            uint8_t buffer[256];
            int32_t length = ucol_getSortKey(collator.get(), reinterpret_cast<const UChar*>(name.utf16()),
                    (int32_t) name.size(), buffer, (int32_t) sizeof(buffer));
            keys.emplace_back(std::string(reinterpret_cast<const char*>(buffer),
                    (size_t) std::min<int32_t>(length, (int32_t) sizeof(buffer))), i);
        }
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
}
BENCHMARK(sSortKeysOfNames)->ArgsProduct({CBenchmarkSupport::sizes({10000, 1000000})})->ArgNames({"rows"})
        ->Unit(benchmark::kMillisecond);

} // namespace
