// Asset lists and the waveform ruler write a time text for every visible row and tick.

#include "CString.h"
#include "CTimeInfo.h"

#include <benchmark/benchmark.h>

namespace {

void sTimeStrings(benchmark::State& state)
{
    UInt32 format = (UInt32) state.range(0);
    CTimeInfo time(CTimeInfo::kFormatSamples, 0, 48000);
    UInt64 count = 0;
    for (auto _ : state) {
        time.setSampleCount(count);
        count += 48000 * 7 + 123;
        benchmark::DoNotOptimize(time.getTimeString(format));
    }
}
BENCHMARK(sTimeStrings)->Arg(0x106)->Arg(0x006)->Arg(0x00A)->Arg(0x010)->Arg(0x031)->Arg(0x032);

void sComparisons(benchmark::State& state)
{
    CTimeInfo first(CTimeInfo::kFormatSamples, 1000000, 44100);
    CTimeInfo second(CTimeInfo::kFormatSamples, 1000001, state.range(0) != 0 ? 48000 : 44100);
    for (auto _ : state)
        benchmark::DoNotOptimize(first < second);
}
BENCHMARK(sComparisons)->Arg(0)->Arg(1);

} // namespace
