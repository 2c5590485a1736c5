// Cooperative jobs run one slice per pass of the main loop, so passes per second bound how fast they go.

#include "BenchmarkSupport.h"
#include "CRunLoop.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace Host;

namespace {

void sCountFire(CRunLoopTimer&, void* userData)
{
    (*static_cast<uint64_t*>(userData))++;
}

// Made once for the program and never destroyed, as an application's would be.
void sMakeApplication()
{
    static int sArgumentCount = 1;
    static char sName[] = "HostBenchmarks";
    static char* sArguments[] = {sName, nullptr};
    static QCoreApplication* sApplication = new QCoreApplication(sArgumentCount, sArguments);
    benchmark::DoNotOptimize(sApplication);
}

// Items are passes: the fires of the zero-interval timers over their count.
void sMeasurePasses(benchmark::State& state, CRunLoop::EBody body, void (*turn)(CRunLoop& loop))
{
    CRunLoop loop(body);
    uint64_t fires = 0;
    std::vector<std::unique_ptr<CRunLoopTimer>> timers;
    for (int64_t i = 0; i < state.range(0); i++)
        timers.push_back(std::make_unique<CRunLoopTimer>(loop, 0.0, 0.0, sCountFire, &fires));
    for (auto _ : state)
        turn(loop);
    state.SetItemsProcessed((int64_t) (fires / timers.size()));
}

void sPlainPasses(benchmark::State& state)
{
    sMeasurePasses(state, CRunLoop::EBody::kPlain, [](CRunLoop& loop) { loop.runOnePass(); });
}
BENCHMARK(sPlainPasses)->ArgsProduct({CBenchmarkSupport::sizes({1, 10})})->ArgNames({"timers"});

void sCount(void* userData)
{
    (*static_cast<uint64_t*>(userData))++;
}

// What a pass cannot do without: read the clock and call each procedure through its pointer.
void sBarePasses(benchmark::State& state)
{
    uint64_t fires = 0;
    std::vector<void (*)(void*)> procedures((size_t) state.range(0), sCount);
    double latest = 0.0;
    for (auto _ : state) {
        double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        benchmark::DoNotOptimize(latest = std::max(latest, now));
        for (auto procedure : procedures) {
            benchmark::DoNotOptimize(procedure);
            procedure(&fires);
        }
    }
    state.SetItemsProcessed((int64_t) (fires / procedures.size()));
}
BENCHMARK(sBarePasses)->ArgsProduct({CBenchmarkSupport::sizes({1, 10})})->ArgNames({"timers"});

// The Qt loop runs its passes by itself; each turn of the Qt event loop is one pass.
void sQtPasses(benchmark::State& state)
{
    sMakeApplication();
    sMeasurePasses(state, CRunLoop::EBody::kQt, [](CRunLoop&) { QCoreApplication::processEvents(); });
}
BENCHMARK(sQtPasses)->ArgsProduct({CBenchmarkSupport::sizes({1, 10})})->ArgNames({"timers"});

} // namespace
