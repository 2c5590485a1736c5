// The database saves and loads every asset of every library, and the sets resolve their references into them. A
// synthetic database: 10 libraries, assets with one file and a 24-bit track and 20 values of their own (about
// 30 keys each, the shape of the archive benchmarks), and 20 sets that together hold every asset once. Save
// writes the file as the write thread does; load reads it as the read thread does, into an empty database.
// Counters: the file's size, the process's peak resident memory (run one benchmark per process to see its own
// peak) and the heap the loaded database keeps an asset. CDatabase.bench.py compares both with python3's plistlib
// on the same file.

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

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <filesystem>
#include <string>

namespace {

constexpr UInt32 kLibraries = 10;
constexpr UInt32 kSets = 20;
constexpr UInt32 kValues = 20;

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

// The stored form of an asset with one file, as assets read back have it.
CDictionaryX sAssetForm()
{
    CMediaAsset asset(nullptr);
    auto* file = new CFileMediaInfo(nullptr);
    file->setFilename(CString("Sound.wav"));
    file->setFileTypeID('WAVE');
    CAudioTrackMediaInfo* track = file->addAudioTrackMediaInfo();
    track->setCodecTypeID('NONE');
    track->setBitDepth(24);
    track->setSampleRate(48000.0f);
    track->setChannels(2);
    track->getDuration().setSampleRate(48000.0f);
    track->getDuration().setSampleCount(96000);
    asset.addFileMediaInfo(file);
    // One date for every run, so that the files of two builds can be compared byte for byte.
    asset.setFloat64('MAAd', 819168000.0);
    CDocumentContext context;
    return asset.getAsDictionary(context);
}

void sEmptyDatabase()
{
    CDatabase::removeAllMediaAssetSets();
    CDatabase::removeAllMediaAssetLibraries();
}

void sBuildDatabase(UInt32 count)
{
    CDictionaryX form = sAssetForm();
    CMediaAssetArray all;
    for (UInt32 l = 0; l < kLibraries; l++) {
        CDictionaryX library;
        library.setString(CString("name"), CString::make("Library %u", l));
        library.setString(CString("locationPath"), CString::make("/nonexistent/Benchmark/Library %u", l));
        CMediaAssetLibrary* added = CDatabase::addMediaAssetLibrary(library, 0);
        for (UInt32 i = l; i < count; i += kLibraries) {
            auto* asset = new CMediaAsset(added, form, 0);
            for (UInt32 v = 0; v < kValues; v++)
                if (v % 2 == 0)
                    asset->setString(('DBu' << 8) | (UInt32) ("123456789ABCDEFGHIJKLMNOPQRSTU"[v]),
                            CString::make("Value %u of asset %u", v, i));
                else
                    asset->setUInt32(('DBu' << 8) | (UInt32) ("123456789ABCDEFGHIJKLMNOPQRSTU"[v]), i * v);
            all.add(asset);
        }
    }
    for (UInt32 s = 0; s < kSets; s++) {
        CMediaAssetArray held;
        for (UInt32 i = s; i < all.getCount(); i += kSets)
            held.add(all[i]);
        CDatabase::createMediaAssetSet(CString::make("Set %u", s), nullptr, held);
    }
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
    sBuildDatabase((UInt32) state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(CDatabase::writeDatabase(sFile(path), false));
    sSetCounters(state, path);
    sEmptyDatabase();
}

void sDatabaseLoad(benchmark::State& state)
{
    sInstallLog();
    std::filesystem::path path = sDatabasePath(state.range(0));
    if (!std::filesystem::exists(path)) {
        sBuildDatabase((UInt32) state.range(0));
        CDatabase::writeDatabase(sFile(path), false);
        sEmptyDatabase();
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
        sEmptyDatabase();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(sDatabaseSave)->Arg(CBenchmarkSupport::size(100000, 1000))->Unit(benchmark::kMillisecond);
BENCHMARK(sDatabaseLoad)->Arg(CBenchmarkSupport::size(100000, 1000))->Unit(benchmark::kMillisecond);
BENCHMARK(sDatabaseSave)->Arg(CBenchmarkSupport::size(1000000, 1000))->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(sDatabaseLoad)->Arg(CBenchmarkSupport::size(1000000, 1000))->Unit(benchmark::kMillisecond)->Iterations(1);
