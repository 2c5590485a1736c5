// The metadata table importers read their files line by line, and media readers in chunks: how fast both go
// through a file object, per channel.

#include "CData.h"
#include "CFileX.h"
#include "CString.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A file of the given lines, written once per program into the temporary folder.
std::string sMakeTable(UInt32 lineCount)
{
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string((folder != nullptr) ? folder : "/tmp") + "/CFileXBenchmarks-" +
            std::to_string(lineCount) + ".csv";
    FILE* file = std::fopen(path.c_str(), "wb");
    for (UInt32 i = 0; i < lineCount; i++)
        std::fprintf(file, "Take %u,Footsteps on gravel,48000,2,%u\r\n", i, i * 31);
    std::fclose(file);

    return path;
}

void sReadLines(benchmark::State& state)
{
    static const std::string sPath = sMakeTable(20000);
    CFileX file(CURLCFImplementation(CString(sPath.c_str()), false, 0), 0);
    for (auto _ : state) {
        file.open(CFileX::kOpenModeRead);
        SError error = kNoError;
        UInt64 lines = 0;
        while (!file.readLine(&error).isEmpty() || (error == kNoError))
            lines++;
        benchmark::DoNotOptimize(lines);
        state.SetItemsProcessed(state.items_processed() + (int64_t) lines);
    }
    file.close();
}

void sReadChunks(benchmark::State& state)
{
    static const std::string sPath = sMakeTable(200000);
    CFileX file(CURLCFImplementation(CString(sPath.c_str()), false, 0), 0);
    UInt64 size = file.getSize();
    UInt64 chunkSize = (UInt64) state.range(1);
    std::string buffer(chunkSize, '\0');
    for (auto _ : state) {
        file.open((UInt32) state.range(0));
        for (UInt64 position = 0; position + chunkSize <= size; position += chunkSize)
            file.readData(buffer.data(), chunkSize);
        state.SetBytesProcessed(state.bytes_processed() + (int64_t) size);
    }
    file.close();
}

} // namespace

BENCHMARK(sReadLines);
// Stream (mode 1) against descriptor (mode 0), in small and large chunks.
BENCHMARK(sReadChunks)->Args({CFileX::kOpenModeRead, 512})->Args({CFileX::kOpenModeRead, 65536})
        ->Args({CFileX::kOpenModeReadLocked, 512})->Args({CFileX::kOpenModeReadLocked, 65536});
