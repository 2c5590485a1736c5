// The database saves and loads every asset of every library, and the sets resolve their references into them, on
// the synthetic database of SBenchmarkDatabase.h. Save writes the file as the write thread does; load reads it as
// the read thread does, into an empty database. Counters: the file's size, the process's peak resident memory
// (run one benchmark per process to see its own peak) and the heap the loaded database keeps an asset.
// CDatabase.bench.py compares both with python3's plistlib on the same file.

#include "BenchmarkSupport.h"
#include "CArray.h"
#include "CData.h"
#include "CDatabase.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CFile.h"
#include "CFileMediaInfo.h"
#include "CFileX.h"
#include "CFilesystemPath.h"
#include "CLogFile.h"
#include "CLogServices.h"
#include "CMediaAsset.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetLibrary.h"
#include "CMediaAssetSet.h"
#include "CReadArchive.h"
#include "CString.h"
#include "CTimeInfo.h"
#include "CAudioTrackMediaInfo.h"
#include "CURLCFImplementation.h"
#include "SBenchmarkDatabase.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <filesystem>
#include <string>

namespace {

std::filesystem::path sDatabasePath(int64_t count)
{
    return std::filesystem::path(CBenchmarkSupport::temporaryFolder()) /
            ("Benchmark Database " + std::to_string(count) + ".qfdb");
}

// Saves and loads report their steps: into a file, as in the application, so that the output keeps the results
// alone.
void sInstallLog()
{
    static const bool sIsLogInstalled = [] {
        std::filesystem::path path = std::filesystem::path(CBenchmarkSupport::temporaryFolder()) / "Database.log";
        CLogServices::setLogFile(CLogFile(CFile(CFilesystemPath(CString(path.c_str())))));
        return true;
    }();
    (void) sIsLogInstalled;
}

CFileX sFile(const std::filesystem::path& path)
{
    return CFileX(CURLCFImplementation(CString(path.c_str()), false, 0), 0);
}

void sSetCounters(benchmark::State& state, const std::filesystem::path& path)
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["bytes"] = (double) std::filesystem::file_size(path);
    state.counters["peak RSS MiB"] = (double) usage.ru_maxrss / 1024.0;
}

// Leaves the file for the load benchmark of the same size, which may run in another process.
void sDatabaseSave(benchmark::State& state)
{
    sInstallLog();
    std::filesystem::path path = sDatabasePath(state.range(0));
    SBenchmarkDatabase::build((UInt32) state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(CDatabase::writeDatabase(sFile(path), false));
    sSetCounters(state, path);
    SBenchmarkDatabase::empty();
}

void sDatabaseLoad(benchmark::State& state)
{
    sInstallLog();
    std::filesystem::path path = sDatabasePath(state.range(0));
    if (!std::filesystem::exists(path)) {
        SBenchmarkDatabase::build((UInt32) state.range(0));
        CDatabase::writeDatabase(sFile(path), false);
        SBenchmarkDatabase::empty();
    }
    for (auto _ : state) {
        size_t heapBefore = CBenchmarkSupport::heapBytes();
        {
            CReadArchive archive(sFile(path));
            benchmark::DoNotOptimize(CDatabase::readDatabase(archive, CString("Benchmark"), false));
        }
        state.PauseTiming();
        if (CDatabase::getMediaAssetCount() != state.range(0))
            state.SkipWithError("not every asset was loaded");
        // What the loaded database keeps, the archive closed.
        state.counters["heap B an asset"] =
                (double) (CBenchmarkSupport::heapBytes() - heapBefore) / (double) state.range(0);
        sSetCounters(state, path);
        SBenchmarkDatabase::empty();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(sDatabaseSave)->Arg(CBenchmarkSupport::size(100000, 1000))->Unit(benchmark::kMillisecond);
BENCHMARK(sDatabaseLoad)->Arg(CBenchmarkSupport::size(100000, 1000))->Unit(benchmark::kMillisecond);
BENCHMARK(sDatabaseSave)->Arg(CBenchmarkSupport::size(1000000, 1000))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(sDatabaseLoad)->Arg(CBenchmarkSupport::size(1000000, 1000))->Unit(benchmark::kMillisecond)->Iterations(1);
