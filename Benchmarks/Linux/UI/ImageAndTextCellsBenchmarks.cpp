// A screen of 40 rows by 4 columns of the two-button cell painted by a shown list, against Qt's own delegate
// painting the same rows with an icon and text, in the same program.

#include "BenchmarkSupport.h"
#include "UIBenchmarkApplication.h"
#include "ImageAndTextCells.h"
#include "QFTableView.h"

#include <benchmark/benchmark.h>

#include <QHeaderView>
#include <QPainter>
#include <QStandardItemModel>

namespace {

constexpr int kRows = 40;
constexpr int kColumns = 4;

QImage sIcon(int size, QColor color)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

struct SScreen {
    SScreen() : mModel(kRows, kColumns)
    {
        for (int row = 0; row < kRows; row++) {
            for (int column = 0; column < kColumns; column++) {
                auto* item = new QStandardItem(QString("Take %1 of scene %2.wav").arg(row).arg(column));
                item->setIcon(QIcon(QPixmap::fromImage(sIcon(16, Qt::darkCyan))));
                mModel.setItem(row, column, item);
            }
        }
        mTable.setModel(&mModel);
        mTable.resize(900, 40 * 22 + 30);
        mTable.verticalHeader()->setDefaultSectionSize(20);
        mTable.show();
    }
    // Paints the whole viewport, as a screen of rows is painted.
    void paint()
    {
        QImage picture(mTable.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        mTable.viewport()->render(&picture);
        benchmark::DoNotOptimize(picture.constBits());
    }

    QStandardItemModel mModel;
    QFTableView mTable;
};

void sTwoButtonCellsScreen(benchmark::State& state)
{
    SUIBenchmarkApplication::start();
    SScreen screen;
    ImageAndTextAndButtonAndButtonCell cell;
    cell.setImage(sIcon(16, Qt::darkCyan));
    cell.setImageLeftSpacing(2.0);
    cell.setImageRightSpacing(4.0);
    cell.getButton(0).mNormalImage = sIcon(14, Qt::darkYellow);
    cell.getButton(1).mNormalImage = sIcon(14, Qt::darkMagenta);
    screen.mTable.setItemDelegate(&cell);
    for (auto _ : state)
        screen.paint();
    screen.mTable.setItemDelegate(nullptr);
}
BENCHMARK(sTwoButtonCellsScreen)->Unit(benchmark::kMillisecond);

void sQtDelegateScreen(benchmark::State& state)
{
    SUIBenchmarkApplication::start();
    SScreen screen;
    for (auto _ : state)
        screen.paint();
}
BENCHMARK(sQtDelegateScreen)->Unit(benchmark::kMillisecond);

} // namespace
