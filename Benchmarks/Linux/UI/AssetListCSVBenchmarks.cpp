// The asset list's CSV export: assets of the synthetic database (SBenchmarkDatabase) with twelve text tags of
// their own (commas, quotes, line breaks and non-ASCII among them) in 30 columns, exported to a file. With
// SONARIUM_BENCH_CSV_CELLS set, the cells the list shows are written there first (fields apart by 0x1F, records by
// 0x1E), for the comparison script to time python's csv writer on the same cells.

#include "BenchmarkSupport.h"
#include "CDatabase.h"
#include "CFile.h"
#include "CFileX.h"
#include "CFilesystemPath.h"
#include "CLogFile.h"
#include "CLogServices.h"
#include "CMediaInfoMetadataItems.h"
#include "CMediaStartUp.h"
#include "CMetadataItem.h"
#include "CMetadataItemViewInfo.h"
#include "CPreferences.h"
#include "CQFMetadataRegistry.h"
#include "MediaAssetsColumnSettings.h"
#include "MediaFileBenchmarkSupport.h"
#include "QFMediaAssetsOutlineView.h"
#include "SBenchmarkDatabase.h"
#include "UIBenchmarkApplication.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times the export of a prepared asset list to a CSV file. SExportedAssets fills the database,
// gives the assets their text and stores the chosen columns in a preference; the list is then set
// up from that preference and the same view infos, so the fixture has to exist before the list and
// outlive it. Preparation stays outside the timed loop, which only repeats the export.
constexpr SPref kColumnSettingsPref("benchmarkAssetListCSVColumnSettings");
constexpr SPref kDisplayedColumnsPref("benchmarkAssetListCSVDisplayedColumns");
constexpr size_t kColumns = 30;
// Used twice: these items receive the generated text, and they are also the first twelve columns.
const UInt32 kTextItems[] = {'TIT2', 'TPE1', 'TALB', 'TCOM', 'TIT1', 'TIT3',
                             'TPE2', 'TPE3', 'TPE4', 'TEXT', 'TPUB', 'TCOP'};

struct SExportedAssets {
    explicit SExportedAssets(UInt32 count)
    {
        std::filesystem::path log = std::filesystem::path(CBenchmarkSupport::temporaryFolder()) / "Asset list CSV.log";
        CLogServices::setLogFile(CLogFile(CFile(CFilesystemPath(CString(log.c_str())))));
        CMediaStartUp::run();
        sSetSharedDefaultColumnWidth(100);
        // Must come before the view infos are made from the same preference, or settings left by
        // an earlier run could shape the columns.
        CPreferences::remove(kColumnSettingsPref);
        mViewInfos = std::make_unique<CMetadataItemViewInfos>(kColumnSettingsPref);
        const CQFMetadataRegistry& registry = *CDatabase::getMetadataRegistry();
        sAddSearchColumnSettings(*mViewInfos, registry);
        mAssets = SBenchmarkDatabase::build(count, true);
        const char* pieces[] = {"Take ", "rain, light", "the \"big\" one", "line\nbreak", "\xC3\xA9t\xC3\xA9 ",
                                "room ", "CR\r\nLF", "\xE6\x97\xA5\xE6\x9C\xAC"};
        UInt32 seed = 1;
        for (CMediaAsset* asset : mAssets) {
            for (UInt32 itemID : kTextItems) {
                // Unsigned overflow wraps, and the fixed start gives the same text in every run.
                // The first step yields 1103527590: its upper half, 16838, picks piece 6, the
                // remainder 590 is appended, and (seed >> 8) % 7 is 5, so "CR\r\nLF590" is stored.
                seed = seed * 1103515245 + 12345;
                std::string text = std::string(pieces[(seed >> 16) % 8]) + std::to_string(seed % 1000);
                // Every seventh value is missing.
                if ((seed >> 8) % 7 != 0)
                    registry.getItem(itemID)->setValueFromString(CString(text.c_str()), *asset);
            }
        }

        // The tags, then the first other columns of the search window.
        std::vector<UInt32> columns(std::begin(kTextItems), std::end(kTextItems));
        // Goes through the view infos in their own order, skips the tags already present and adds
        // nothing once 30 are held, so at most 18 others join the twelve.
        for (CMetadataItemViewInfo* viewInfo : mViewInfos->getViewInfos()) {
            UInt32 itemID = viewInfo->getMetadataItem().getItemID();
            if ((columns.size() < kColumns) && (std::find(columns.begin(), columns.end(), itemID) == columns.end()))
                columns.push_back(itemID);
        }
        TNumericArray<UInt32> stored;
        for (UInt32 itemID : columns)
            stored.add(itemID);
        CPreferences::set(kDisplayedColumnsPref, stored);
        // Same order as the stored preference, so that the cells written out line up with the
        // list's columns.
        for (UInt32 itemID : columns)
            mItems.push_back(registry.getItem(itemID));
        // Runs once per fixture. Opening the file truncates it, so with several row counts the
        // fixture built last leaves its cells there.
        if (const char* path = std::getenv("SONARIUM_BENCH_CSV_CELLS"))
            writeCells(path);
    }
    ~SExportedAssets() { SBenchmarkDatabase::empty(); }

    void writeCells(const char* path) const
    {
        std::ofstream out(path, std::ios::binary);
        // Writes one record without a terminator. The texts themselves contain commas, quotes and
        // line breaks, so control characters separate them and no quoting is needed. The temporary
        // string lasts until the end of the statement, which keeps its bytes valid while they are
        // streamed.
        auto record = [&](auto textOf) {
            for (size_t index = 0; index < mItems.size(); index++)
                out << (index ? "\x1F" : "") << textOf(*mItems[index]).getCString().getBytes();
        };
        record([](const CMetadataItem& item) { return item.getName(CMetadataItem::kNameStyleWithFamily); });
        for (CMediaAsset* asset : mAssets) {
            out << "\x1E";
            record([asset](const CMetadataItem& item) { return item.getValueAsString(*asset, false); });
        }
    }

    // The destructor's body empties the database before these members go, so the view infos are
    // still alive at that point.
    std::unique_ptr<CMetadataItemViewInfos> mViewInfos;
    CMediaAssetArray mAssets;
    std::vector<const CMetadataItem*> mItems;
};

void sAssetListCSVExport(benchmark::State& state)
{
    SUIBenchmarkApplication::start();
    SExportedAssets& assets = CBenchmarkSupport::lastMade<SExportedAssets>(
            state.range(0), [&state] { return std::make_unique<SExportedAssets>((UInt32) state.range(0)); });
    // The list goes before the application does.
    QFMediaAssetsOutlineView list;
    list.setOptions(15);
    list.setupWithMetadataItemViewInfos(assets.mViewInfos.get(), CDatabase::getMetadataRegistry(),
                                        kDisplayedColumnsPref, 0, 1);
    list.setMediaAssets(assets.mAssets);
    CFileX file(CMediaFileBenchmarkSupport::outputFolder("asset-list-csv"), CString("list.csv"), 0);
    for (auto _ : state) {
        if (list.exportAllMediaAssetsAsCSVToFile(file) != kNoError)
            state.SkipWithError("export failed");
    }
    // The cast applies to the size before 1 is taken off. The table has one column beyond those
    // counted here, so 31 table columns are reported as 30.
    state.counters["columns"] = (double) list.getMediaAssetsTableColumns().size() - 1;
    state.counters["bytes"] = (double) file.getSize();
}
BENCHMARK(sAssetListCSVExport)->ArgsProduct({CBenchmarkSupport::sizes({1000, 100000})})->ArgNames({"rows"})
        ->Unit(benchmark::kMillisecond);

} // namespace
