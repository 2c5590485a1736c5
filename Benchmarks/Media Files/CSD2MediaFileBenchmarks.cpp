// What identifying a Sound Designer II file costs beside the least a reader must do: 1,000 small SD2 files (1,000
// frames of 24-bit stereo and their resource-fork companions, made here) identified through the registry,
// against opening each data file for its size and reading its whole companion with read(2).

#include "BenchmarkSupport.h"
#include "CResourceFork.h"
#include "MediaFileBenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

const std::vector<std::string>& sSD2Paths()
{
    static const std::vector<std::string> sPaths = [] {
        CMediaFileBenchmarkSupport::startUp("SD2 Benchmark Log.txt");
        return CMediaFileBenchmarkSupport::writeSmallFiles('Sd2f', 24, 2, 48000.0f, "SD2", "sd2",
                                                           CBenchmarkSupport::size(1000, 10));
    }();
    return sPaths;
}

void sSD2Identify(benchmark::State& state)
{
    CMediaFileBenchmarkSupport::identifyEach(state, sSD2Paths());
}

void sSD2ReadHeaders(benchmark::State& state)
{
    std::vector<std::pair<std::string, std::string>> paths;
    for (const std::string& path : sSD2Paths())
        paths.emplace_back(path, Host::CResourceFork::getCompanionPath(path));
    std::vector<UInt8> companion(65536);
    for (auto _ : state) {
        for (const auto& [data, fork] : paths) {
            int dataDescriptor = open(data.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat status;
            int forkDescriptor = open(fork.c_str(), O_RDONLY | O_CLOEXEC);
            if ((dataDescriptor < 0) || (fstat(dataDescriptor, &status) != 0) || (forkDescriptor < 0) ||
                (read(forkDescriptor, companion.data(), companion.size()) <= 0)) {
                state.SkipWithError("not read");
                return;
            }
            benchmark::DoNotOptimize(status.st_size);
            benchmark::DoNotOptimize(companion.data());
            close(forkDescriptor);
            close(dataDescriptor);
        }
    }
    state.SetItemsProcessed(state.iterations() * (SInt64) paths.size());
}

}

BENCHMARK(sSD2Identify)->Unit(benchmark::kMillisecond);
BENCHMARK(sSD2ReadHeaders)->Unit(benchmark::kMillisecond);
