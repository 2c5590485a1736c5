// Every log line costs one write and one sync under the log's lock: batch conversions log thousands of lines, so
// the cost of 10^4 lines from 4 threads is worth knowing.

#include "BenchmarkSupport.h"
#include "CFile.h"
#include "CFolder.h"
#include "CLogFile.h"
#include "CString.h"

#include <benchmark/benchmark.h>

namespace {

const CLogFile& sGetLogFile()
{
    // Made once, by whichever thread comes first.
    static const CLogFile sLogFile(CFile(CFolder::getTemporaryFolder().getFilesystemPath().getPathByAppendingComponent(
            CString("Benchmark Log.txt"))));
    return sLogFile;
}

void sLogLines(benchmark::State& state)
{
    const CLogFile& logFile = sGetLogFile();
    CString text = CString::make("Converting take %d of the batch to the chosen format", state.thread_index());
    for (auto _ : state)
        logFile.logLine(text);
    state.SetItemsProcessed(state.iterations());
}

} // namespace

// 4 threads of 2500 lines each.
BENCHMARK(sLogLines)->Threads(4)->Iterations(CBenchmarkSupport::size(2500, 25))->UseRealTime();
