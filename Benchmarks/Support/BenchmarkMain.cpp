// The entry of every benchmark program: a smoke run asks for one iteration of each benchmark (this version of the
// library has no "1x" form of the minimum time; a minimum time of 0 stops after the first iteration).

#include "BenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <vector>

int main(int argc, char** argv)
{
    std::vector<char*> arguments(argv, argv + argc);
    static char sMinimumTime[] = "--benchmark_min_time=0";
    if (CBenchmarkSupport::isSmokeRun())
        arguments.insert(arguments.begin() + 1, sMinimumTime);
    int count = (int) arguments.size();
    arguments.push_back(nullptr);

    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    return 0;
}
