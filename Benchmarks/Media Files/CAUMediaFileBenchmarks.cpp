// What identifying an AU file costs beside the least a reader must do: 1,000 small AU files (1,000 frames of
// 16-bit stereo, made here) identified through the registry, against opening each and reading its 28-byte
// header with read(2).

#include "BenchmarkSupport.h"
#include "MediaFileBenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

const std::vector<std::string>& sAUPaths()
{
    static const std::vector<std::string> sPaths = [] {
        CMediaFileBenchmarkSupport::startUp("AU Benchmark Log.txt");
        return CMediaFileBenchmarkSupport::writeSmallFiles('.snd', 16, 2, 44100.0f, "AU", "au",
                                                           CBenchmarkSupport::size(1000, 10));
    }();
    return sPaths;
}

void sAUIdentify(benchmark::State& state)
{
    CMediaFileBenchmarkSupport::identifyEach(state, sAUPaths());
}

void sAUReadHeaders(benchmark::State& state)
{
    const std::vector<std::string>& paths = sAUPaths();
    for (auto _ : state) {
        for (const std::string& path : paths) {
            int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            UInt8 header[28];
            if ((descriptor < 0) || (read(descriptor, header, sizeof(header)) != (ssize_t) sizeof(header))) {
                state.SkipWithError("not read");
                return;
            }
            benchmark::DoNotOptimize(header);
            close(descriptor);
        }
    }
    state.SetItemsProcessed(state.iterations() * (SInt64) paths.size());
}

}

BENCHMARK(sAUIdentify)->Unit(benchmark::kMillisecond);
BENCHMARK(sAUReadHeaders)->Unit(benchmark::kMillisecond);
