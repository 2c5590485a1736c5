// Importing region names: field 3 of every line of a tab-separated file of 5 fields a line, as the auto-region
// controls import it: the file read whole line by line, its first lines split for the field query, then the names
// cut from the chosen field of every line.
// The file is written once per size into the benchmark folder, where the comparison script reads it too.

#include "AutoRegionSettingsUIHelper.h"
#include "BenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

constexpr UInt32 kNameField = 2;
// The lines the field query shows.
constexpr UInt32 kShownLines = 20;

std::string sNamesFile(int64_t lines)
{
    std::string path = CBenchmarkSupport::temporaryFolder() + "/region-names-" + std::to_string(lines) + ".txt";
    std::ifstream existing(path);
    if (existing.good())
        return path;
    std::ofstream file(path + ".part", std::ios::binary);
    for (int64_t line = 0; line < lines; line++)
        file << line + 1 << "\tTake " << (line % 7) << "\tRegion " << line << " of the session\tCue sheet remark "
             << (line * 31 % 1000) << "\tsource-" << line << ".wav\n";
    file.close();
    std::rename((path + ".part").c_str(), path.c_str());
    return path;
}

void sRegionNamesImport(benchmark::State& state)
{
    std::string path = sNamesFile(state.range(0));
    for (auto _ : state) {
        TNArray<CString> lines;
        if (!AutoRegionSettingsUIHelper::sReadLines(path, lines)) {
            state.SkipWithError("the names file cannot be read");
            return;
        }
        TNArray<TArray<CString>> shown = AutoRegionSettingsUIHelper::sGetItems(lines, kShownLines);
        TNArray<CString> names = AutoRegionSettingsUIHelper::sGetNamesAtField(lines, kNameField);
        benchmark::DoNotOptimize(shown.getCount());
        benchmark::DoNotOptimize(names.getCount());
    }
}
BENCHMARK(sRegionNamesImport)->ArgsProduct({CBenchmarkSupport::sizes({1000, 100000})})->ArgNames({"lines"})
        ->Unit(benchmark::kMillisecond);

} // namespace
