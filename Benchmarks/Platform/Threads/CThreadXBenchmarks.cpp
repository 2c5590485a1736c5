// Every conversion, import and analysis runs as cooperative jobs, one slice per pass of the main loop: the passes
// per second of the plain and the Qt loop bound their throughput.

#include "CRunLoop.h"
#include "CString.h"
#include "CThreadX.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// A job whose slice only counts.
class SCountingJob : public CThreadX {
public:
    explicit SCountingJob(UInt64& slices) : CThreadX(CString("Counting Job"), kFlagCooperative, nullptr),
            mSlices(slices) {}

    UInt64 doWork() override { return ++mSlices; }

    UInt64& mSlices;
};

// Made once for the program and never destroyed, as an application's would be.
void sMakeApplication()
{
    static int sArgumentCount = 1;
    static char sName[] = "PlatformBenchmarks";
    static char* sArguments[] = {sName, nullptr};
    static QCoreApplication* sApplication = new QCoreApplication(sArgumentCount, sArguments);
    benchmark::DoNotOptimize(sApplication);
}

// Items are passes: the slices of all jobs over the number of jobs.
void sMeasurePasses(benchmark::State& state, Host::CRunLoop::EBody body, void (*turn)(Host::CRunLoop& loop))
{
    Host::CRunLoop loop(body);
    Host::CRunLoop::setMainStandIn(&loop);
    UInt64 slices = 0;
    {
        std::vector<std::unique_ptr<SCountingJob>> jobs;
        for (int64_t i = 0; i < state.range(0); i++) {
            jobs.push_back(std::make_unique<SCountingJob>(slices));
            jobs.back()->start();
        }
        for (auto _ : state)
            turn(loop);
    }
    Host::CRunLoop::setMainStandIn(nullptr);
    state.SetItemsProcessed((int64_t) (slices / (UInt64) state.range(0)));
}

void sPlainLoopPasses(benchmark::State& state)
{
    sMeasurePasses(state, Host::CRunLoop::EBody::kPlain, [](Host::CRunLoop& loop) { loop.runOnePass(); });
}
BENCHMARK(sPlainLoopPasses)->Arg(1)->Arg(10)->ArgName("jobs");

// The Qt loop runs its passes by itself; each turn of the Qt event loop is one pass.
void sQtLoopPasses(benchmark::State& state)
{
    sMakeApplication();
    sMeasurePasses(state, Host::CRunLoop::EBody::kQt, [](Host::CRunLoop&) { QCoreApplication::processEvents(); });
}
BENCHMARK(sQtLoopPasses)->Arg(1)->Arg(10)->ArgName("jobs");

} // namespace
