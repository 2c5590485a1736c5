// What MP4 files cost: a 16-bit 44.1 kHz stereo WAVE converted through the pipeline into an M4A of Apple Lossless
// and of AAC at 128 kbit/s, each decoded back whole, and a folder of tagged M4A files identified one by one. The
// input is SONARIUM_MP4_BENCH_INPUT and the folder SONARIUM_MP4_BENCH_FOLDER when set (the comparison script makes
// them), else one second and ten copies made here. CPU time is the whole process's: the Apple Lossless decoder
// runs on worker threads.

#include "BenchmarkSupport.h"
#include "CAACAudioCodecEncodingSettings.h"
#include "CData.h"
#include "CFile.h"
#include "CFilesystemPath.h"
#include "CLogFile.h"
#include "CLogServices.h"
#include "CMP4MediaFile.h"
#include "MediaFileBenchmarkSupport.h"
#include "../../Tests/Media Processors/SPipelineFixtures.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

std::string sTemporaryPath(const char* name)
{
    return CMediaFileBenchmarkSupport::temporaryPath(name);
}

std::string sInputPath()
{
    if (const char* given = std::getenv("SONARIUM_MP4_BENCH_INPUT"))
        return given;
    static const std::string sMade = [] {
        std::string path = sTemporaryPath("mp4-input.wav");
        std::string seconds = std::to_string(CBenchmarkSupport::size(600, 1));
        sRunProgram({"sox", "-n", "-b", "16", "-r", "44100", "-c", "2", path, "synth", seconds, "sine", "440",
                     "pinknoise", "gain", "-6"});
        return path;
    }();
    return sMade;
}

CData sAAC128()
{
    CAACLCAudioCodecEncodingSettings settings;
    settings.mBitRateControlMode = 0;
    settings.mBitRate = 128000;
    return sMakeAACLCAudioCodecSettingsData(settings);
}

// Converts the input into the library's folder under the name; false on failure.
bool sConvertTo(const std::string& name, UInt32 codecID)
{
    CMediaFileBenchmarkSupport::startUp("MP4 Benchmark Log.txt");
    CFileX input = CMediaFileBenchmarkSupport::fileAt(sInputPath());
    SPipelineLibrary library(input.getParentFolder());
    // The library owns the asset.
    CMediaAsset* asset = library.addAsset({input.getName().getCString().getBytes()});
    if (asset == nullptr)
        return false;
    std::unique_ptr<CFileMediaInfo> info =
            sMakeOutputInfo(SOutputFormat{CMP4MediaFile::kFileTypeID, codecID, 16, 2, 44100.0f});
    if (codecID == 'mp4a')
        info->getAudioTrackMediaInfoAtIndex(0)->setCodecSettings(sAAC128());
    std::unique_ptr<CFileWriterFileInfos> outputs = sMakeOutputs(library, name);
    return sConvert(*asset, *info, *outputs) == kEndOfDataError;
}

std::string sOutputPath(const std::string& name)
{
    return CMediaFileBenchmarkSupport::fileAt(sInputPath()).getParentFolder().getPath().getCString().getBytes() +
           std::string("/") + name;
}

void sEncode(benchmark::State& state, UInt32 codecID, const char* name)
{
    for (auto _ : state)
        if (!sConvertTo(name, codecID))
            state.SkipWithError("the conversion failed");
}

void sDecode(benchmark::State& state, UInt32 codecID, const char* name)
{
    CMediaFileBenchmarkSupport::startUp("MP4 Benchmark Log.txt");
    if (!std::filesystem::exists(sOutputPath(name)) && !sConvertTo(name, codecID)) {
        state.SkipWithError("the conversion failed");
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<CMediaFile> reader = CMediaFileBenchmarkSupport::openReader(sOutputPath(name));
        if ((reader == nullptr) || (CMediaFileBenchmarkSupport::readAllAudio(*reader, 65536) == 0))
            state.SkipWithError("not decoded");
    }
}

void sMP4EncodeALAC(benchmark::State& state)
{
    sEncode(state, 'alac', "mp4-bench-alac.m4a");
}

void sMP4EncodeAAC128(benchmark::State& state)
{
    sEncode(state, 'mp4a', "mp4-bench-aac.m4a");
}

void sMP4DecodeALAC(benchmark::State& state)
{
    sDecode(state, 'alac', "mp4-bench-alac.m4a");
}

void sMP4DecodeAAC128(benchmark::State& state)
{
    sDecode(state, 'mp4a', "mp4-bench-aac.m4a");
}

// Every file of the folder identified, as the library scan does.
void sMP4Identify(benchmark::State& state)
{
    CMediaFileBenchmarkSupport::startUp("MP4 Benchmark Log.txt");
    const char* given = std::getenv("SONARIUM_MP4_BENCH_FOLDER");
    std::string folder = (given != nullptr) ? given : sTemporaryPath("mp4-identify");
    if ((given == nullptr) && !std::filesystem::exists(folder)) {
        std::filesystem::create_directories(folder);
        if (!sConvertTo("mp4-identify-seed.m4a", 'mp4a')) {
            state.SkipWithError("the conversion failed");
            return;
        }
        for (UInt32 index = 0; index < 10; index++)
            std::filesystem::copy_file(sOutputPath("mp4-identify-seed.m4a"),
                                       folder + "/" + std::to_string(index) + ".m4a");
    }
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        paths.push_back(entry.path().string());
    for (auto _ : state) {
        UInt32 identified = 0;
        for (const std::string& path : paths) {
            CFileMediaInfo info(nullptr);
            CMediaFileMetadata markup;
            identified += CMediaFileRegistry::canIDFile(CMediaFileBenchmarkSupport::fileAt(path), info, markup);
        }
        if (identified != paths.size())
            state.SkipWithError("not every file was identified");
        state.counters["files"] = (double) identified;
    }
}

} // namespace

BENCHMARK(sMP4EncodeALAC)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime();
BENCHMARK(sMP4EncodeAAC128)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime();
BENCHMARK(sMP4DecodeALAC)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime();
BENCHMARK(sMP4DecodeAAC128)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime();
BENCHMARK(sMP4Identify)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime();
