// The naming sheet: a sheet of 30 rows whose items come from every family of the type menus opened (laid out and
// painted once), and the first show of a type menu's largest family submenu, against filling a plain QMenu with the
// same titles and represented objects, in the same program.

#include "BenchmarkSupport.h"
#include "CColorRegistry.h"
#include "CDatabase.h"
#include "CMetadataItem.h"
#include "CNamingOption.h"
#include "CQFMetadataRegistry.h"
#include "NamingOptionItemParameterView.h"
#include "NamingOptionSettingsWindow.h"
#include "QFWindow.h"
#include "UIBenchmarkApplication.h"

#include <benchmark/benchmark.h>

#include <QPixmap>
#include <QMenu>

#include <vector>

namespace {

constexpr UInt32 kTypeMenuMask = 131;
constexpr int kRows = 30;

// The displayable items of each family of the type menus, by name.
std::vector<std::vector<const CMetadataItem*>> sFamilyItems()
{
    const CMetadataRegistry* registry = CDatabase::getMetadataRegistry();
    std::vector<std::vector<const CMetadataItem*>> families;
    for (const SMetadataFamily* family : registry->getFamilies(kTypeMenuMask, 0)) {
        std::vector<const CMetadataItem*> items;
        for (const CMetadataItem* item : registry->getItemsOfFamily(family->mFamilyID, 8, 0))
            if (item->isDisplayable())
                items.push_back(item);
        if (!items.empty())
            families.push_back(items);
    }
    return families;
}

// 30 items taken from the families in turn.
CNamingOption sWideOption()
{
    std::vector<std::vector<const CMetadataItem*>> families = sFamilyItems();
    TPtrArray<CNamingOptionItem*> items(true);
    for (int row = 0; row < kRows; row++) {
        const std::vector<const CMetadataItem*>& family = families[(size_t) row % families.size()];
        auto* item = new CNamingOptionItem();
        item->setTypeID(family[((size_t) row / families.size()) % family.size()]->getItemID());
        items.add(item);
    }
    CNamingOption option;
    option.setItems(items);
    return option;
}

void sNamingSheetOpen(benchmark::State& state)
{
    SUIBenchmarkApplication::start();
    // Windows take their background from the colour registry the launch installs; it lives as long as they may.
    static CColorRegistry* sColors = new CColorRegistry();
    QFWindow::setColorRegistry(sColors);
    CNamingOption option = sWideOption();
    for (auto _ : state) {
        NamingOptionSettingsWindow sheet;
        sheet.setupWithNamingOption(&option);
        sheet.show();
        // Laid out and painted once, as its first frame is.
        QPixmap frame = sheet.grab();
        benchmark::DoNotOptimize(frame.height());
    }
}
BENCHMARK(sNamingSheetOpen)->Unit(benchmark::kMillisecond);

// The family with the most items.
UInt32 sLargestFamily()
{
    const CMetadataRegistry* registry = CDatabase::getMetadataRegistry();
    UInt32 largest = 0;
    size_t count = 0;
    for (const SMetadataFamily* family : registry->getFamilies(kTypeMenuMask, 0)) {
        size_t size = registry->getItemsOfFamily(family->mFamilyID, 8, 0).getCount();
        if (size >= count) {
            largest = family->mFamilyID;
            count = size;
        }
    }
    return largest;
}

void sTypeMenuFirstShow(benchmark::State& state)
{
    SUIBenchmarkApplication::start();
    UInt32 family = sLargestFamily();
    for (auto _ : state) {
        state.PauseTiming();
        auto row = std::make_unique<NamingOptionItemParameterView>(nullptr);
        QMenu& submenu = *row->getFamilyItem(family)->menu();
        state.ResumeTiming();
        row->fillFamilySubmenu(submenu);
        benchmark::DoNotOptimize(submenu.actions().size());
        state.PauseTiming();
        row.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(sTypeMenuFirstShow)->Unit(benchmark::kMillisecond);

void sPlainMenuFill(benchmark::State& state)
{
    SUIBenchmarkApplication::start();
    UInt32 family = sLargestFamily();
    std::vector<std::pair<QString, UInt32>> titles;
    for (const CMetadataItem* item : CDatabase::getMetadataRegistry()->getItemsOfFamily(family, 8, 0))
        if (item->isDisplayable())
            titles.emplace_back(QString::fromUtf8(item->getName(0).getCString().getBytes()), item->getItemID());
    for (auto _ : state) {
        state.PauseTiming();
        auto menu = std::make_unique<QMenu>();
        state.ResumeTiming();
        for (const auto& [title, type] : titles)
            menu->addAction(title)->setData(QVariant(type));
        benchmark::DoNotOptimize(menu->actions().size());
        state.PauseTiming();
        menu.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(sPlainMenuFill)->Unit(benchmark::kMillisecond);

} // namespace
