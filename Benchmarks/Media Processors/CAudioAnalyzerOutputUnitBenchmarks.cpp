// What a level analysis costs: a 48 kHz 24-bit stereo WAVE file read in 16384-byte blocks by its media file, made
// 32-bit float by the format converter and measured by the analyzer with its waveform overview, doWork in a loop.
// Beside it the floor: the same file read in 16384-byte blocks with read(2), and one pass over as many samples as
// it holds, in memory. The input is SONARIUM_ANALYZER_BENCH_INPUT (the comparison script makes it with sox), else a file of
// ten minutes (one second in a smoke run) made here with our own writer.

#include "BenchmarkSupport.h"
#include "CAudioAnalyzerOutputUnit.h"
#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CConverterAudioMPU.h"
#include "CMPUSupport.h"
#include "CFileMediaInfo.h"
#include "CMediaFileRegistry.h"
#include "MediaFileBenchmarkSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr UInt32 kBlockSize = 16384;
constexpr Float32 kSampleRate = 48000.0f;

std::string sInputPath()
{
    // The log goes to a file, as in the application, and keeps the program's output for the results.
    CMediaFileBenchmarkSupport::startUp("CAudioAnalyzerOutputUnitBenchmarks.log");
    const char* given = std::getenv("SONARIUM_ANALYZER_BENCH_INPUT");
    if (given != nullptr)
        return given;

    std::string path = CMediaFileBenchmarkSupport::temporaryPath("CAudioAnalyzerOutputUnitBenchmarks.wav");
    CFileMediaInfo info(nullptr);
    info.setFileTypeID('WAVE');
    CMPUSupport::setAudioFormat(*info.addAudioTrackMediaInfo(), 'NONE', 24, kSampleRate, 2, true);
    std::unique_ptr<CMediaFile> writer(CMediaFileRegistry::createWriteMediaFile(
            *CMediaFileRegistry::getWriteFileInfoForID('WAVE'), CMediaFileBenchmarkSupport::fileAt(path), info));
    writer->prepareForWrite();
    std::vector<UInt8> second((size_t) kSampleRate * 6);
    for (size_t index = 0; index < second.size(); index++)
        second[index] = (UInt8) ((index * 2654435761u) >> 11);
    CAudioData block(second.data(), (UInt32) second.size(), (UInt32) second.size(), 48000, 48000);
    for (int64_t count = CBenchmarkSupport::size(600, 1); count > 0; count--)
        writer->writeAudioData(0, block);
    UInt32 nameIndex = 0;
    writer->completeWriting(nameIndex);
    return path;
}

const std::string& sGetInputPath()
{
    static const std::string sPath = sInputPath();
    return sPath;
}

// The file reader's part: each pull reads one block of the track from its media file.
class CMediaFileSourceMPU : public CAudioMPU {
public:
    explicit CMediaFileSourceMPU(std::unique_ptr<CMediaFile> file) : CAudioMPU(0, 1), mFile(std::move(file)) {}

    void logInstance(UInt32 kind, UInt32 index, UInt32 indent) override {}
    void reset() override {}
    SError readAudioData(UInt32 output, CAudioDataArray& buffers, SMPUReadInfo& info,
                         const SMPUReadRequest& request) override
    {
        return mFile->readAudioData(0, *buffers.getAudioData(0), request);
    }

private:
    std::unique_ptr<CMediaFile> mFile;
};

void sAnalysis(benchmark::State& state)
{
    CAudioTrackMediaInfo source(nullptr), floats(nullptr);
    CMPUSupport::setAudioFormat(source, 'NONE', 24, kSampleRate, 2, true);
    CMPUSupport::setAudioFormat(floats, 'fPCM', 32, kSampleRate, 2, true);
    for (auto _ : state) {
        auto* converter = new CConverterAudioMPU;
        if (converter->setup(source, floats) != kNoError) {
            state.SkipWithError("no converter");
            delete converter;
            break;
        }
        auto* reader = new CMediaFileSourceMPU(CMediaFileBenchmarkSupport::openReader(sGetInputPath()));
        converter->setAudioTrackInSource(0, reader, 0);
        CAudioAnalyzerOutputUnit analyzer;
        analyzer.setAudioTrackInFormat(0, floats);
        analyzer.setAudioTrackInSource(0, converter, 0);
        SMPUReadInfo audioInfo, videoInfo;
        while (analyzer.doWork(audioInfo, videoInfo) == kNoError) {}
        Float32 peak = 0.0f, rms = 0.0f;
        analyzer.getPeakRMSValues(CAudioAnalyzerOutputUnit::kAllChannels, &peak, &rms);
        benchmark::DoNotOptimize(rms);
    }
}

void sAnalysisReadFloor(benchmark::State& state)
{
    const std::string& path = sGetInputPath();
    for (auto _ : state)
        benchmark::DoNotOptimize(CBenchmarkSupport::readFileInBlocks(path.c_str(), kBlockSize));
}

// The input's samples, three bytes each, so that the pass covers the input's real length whoever made it.
size_t sInputSampleCount()
{
    std::unique_ptr<CMediaFile> reader = CMediaFileBenchmarkSupport::openReader(sGetInputPath());
    return (reader != nullptr) ? (size_t) (CMediaFileBenchmarkSupport::readAllAudio(*reader, 1 << 20) / 3) : 0;
}

void sAnalysisPassFloor(benchmark::State& state)
{
    std::vector<Float32> samples(sInputSampleCount());
    if (samples.empty()) {
        state.SkipWithError("no input");
        return;
    }
    for (size_t index = 0; index < samples.size(); index++)
        samples[index] = (Float32) ((SInt32) (index * 2654435761u)) / 2147483648.0f;
    for (auto _ : state) {
        Float32 peak[2] = {0, 0};
        Float64 sums[2] = {0, 0};
        for (size_t index = 0; index < samples.size(); index += 2)
            for (size_t channel = 0; channel < 2; channel++) {
                Float32 x = samples[index + channel];
                peak[channel] = std::max(peak[channel], std::fabs(x));
                sums[channel] += (Float64) x * x;
            }
        benchmark::DoNotOptimize(peak);
        benchmark::DoNotOptimize(sums);
    }
}

}

BENCHMARK(sAnalysis)->Unit(benchmark::kMillisecond);
BENCHMARK(sAnalysisReadFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(sAnalysisPassFloor)->Unit(benchmark::kMillisecond);
