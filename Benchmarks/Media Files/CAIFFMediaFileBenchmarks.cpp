// What an AIFF costs to read and to write: 48 kHz 24-bit stereo identified and read by the AIFF reader in
// 16384-byte blocks, and little-endian PCM turned to big-endian in the loop and written as an AIFF. The inputs are
// SONARIUM_AIFF_BENCH_INPUT (an AIFF) and SONARIUM_AIFF_BENCH_RAW (little-endian PCM) when set (the comparison
// script makes them), else files made here: ten minutes, or one second in a smoke run.

#include "BenchmarkSupport.h"
#include "SMediaFileBenchmarks.h"
#include "CAIFFMediaFile.h"
#include "CAudioData.h"
#include "CAudioTrackMediaInfo.h"
#include "CFile.h"
#include "CFileMediaInfo.h"
#include "CFolder.h"
#include "CLogFile.h"
#include "CLogServices.h"
#include "CURLCFImplementation.h"
#include "CMediaFileMetadata.h"
#include "CMediaFileRegistry.h"
#include "SMPUReadRequest.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr UInt32 kBlockSize = 16384;
constexpr UInt32 kFrameSize = 6;
constexpr UInt32 kSampleRate = 48000;

void sStartUp()
{
    sStartMediaFileBenchmarks("AIFF Benchmark Log.txt");
}

CFileX sFileAt(const std::string& path)
{
    return sBenchmarkFileAt(path);
}

std::string sTemporaryPath(const char* name)
{
    return sBenchmarkTemporaryPath(name);
}

const std::string& sRawPath()
{
    static const std::string sPath = [] {
        const char* given = std::getenv("SONARIUM_AIFF_BENCH_RAW");
        if (given != nullptr)
            return std::string(given);
        std::string path = sTemporaryPath("CAIFFMediaFileBenchmarks.raw");
        std::vector<UInt8> second(kFrameSize * kSampleRate);
        for (size_t index = 0; index < second.size(); index++)
            second[index] = (UInt8) (index * 31);
        FILE* file = std::fopen(path.c_str(), "wb");
        for (SInt64 count = 0; count < CBenchmarkSupport::size(600, 1); count++)
            std::fwrite(second.data(), 1, second.size(), file);
        std::fclose(file);
        return path;
    }();
    return sPath;
}

// Writes the raw file as an AIFF, turning each sample to big-endian in the loop; the written bytes.
UInt64 sWriteAIFF(const std::string& rawPath, const CFileX& output)
{
    CFileMediaInfo info(nullptr);
    CAudioTrackMediaInfo& track = *info.addAudioTrackMediaInfo();
    track.setCodecTypeID('NONE');
    track.setBitDepth(24);
    track.setChannels(2);
    track.setSampleRate((Float32) kSampleRate);
    std::unique_ptr<CMediaFile> writer(CMediaFileRegistry::createWriteMediaFile(
            *CMediaFileRegistry::getWriteFileInfoForID('AIFF'), output, info));
    if ((writer == nullptr) || (writer->prepareForWrite() != kNoError))
        return 0;
    FILE* input = std::fopen(rawPath.c_str(), "rb");
    // Larger blocks than the reader's: the pipeline hands the writer whole buffers of its own.
    std::vector<UInt8> block(4 * kBlockSize / kFrameSize * kFrameSize);
    UInt64 total = 0;
    for (size_t count; (count = std::fread(block.data(), 1, block.size(), input)) > 0;) {
        for (size_t index = 0; index + 2 < count; index += 3)
            std::swap(block[index], block[index + 2]);
        CAudioData data(block.data(), (UInt32) count, (UInt32) count, (UInt32) count / kFrameSize,
                        (UInt32) count / kFrameSize);
        if (writer->writeAudioData(0, data) != kNoError)
            break;
        total += count;
    }
    std::fclose(input);
    UInt32 nameIndex = 0;
    return (writer->completeWriting(nameIndex) == kNoError) ? total : 0;
}

const std::string& sAIFFPath()
{
    static const std::string sPath = [] {
        const char* given = std::getenv("SONARIUM_AIFF_BENCH_INPUT");
        if (given != nullptr)
            return std::string(given);
        sStartUp();
        std::string path = sTemporaryPath("CAIFFMediaFileBenchmarks.aif");
        sWriteAIFF(sRawPath(), sFileAt(path));
        return path;
    }();
    return sPath;
}

void sAIFFRead(benchmark::State& state)
{
    sStartUp();
    CFileX file = sFileAt(sAIFFPath());
    for (auto _ : state) {
        CFileMediaInfo info(nullptr);
        CMediaFileMetadata markup;
        if (!CAIFFMediaFile::sIdentify(file, info, markup)) {
            state.SkipWithError("not identified");
            return;
        }
        std::unique_ptr<CMediaFile> reader(CMediaFileRegistry::createReadMediaFile(file, info));
        if (reader->prepareForRead() != kNoError) {
            state.SkipWithError("not prepared");
            return;
        }
        UInt64 total = sReadAllAudio(*reader, kBlockSize);
        benchmark::DoNotOptimize(total);
        state.SetBytesProcessed(state.bytes_processed() + (SInt64) total);
    }
}

void sAIFFWrite(benchmark::State& state)
{
    sStartUp();
    CFileX output = sFileAt(sTemporaryPath("CAIFFMediaFileBenchmarks out.aif"));
    for (auto _ : state) {
        UInt64 total = sWriteAIFF(sRawPath(), output);
        if (total == 0) {
            state.SkipWithError("not written");
            return;
        }
        state.SetBytesProcessed(state.bytes_processed() + (SInt64) total);
    }
}

}

BENCHMARK(sAIFFRead)->Unit(benchmark::kMillisecond);
BENCHMARK(sAIFFWrite)->Unit(benchmark::kMillisecond);
