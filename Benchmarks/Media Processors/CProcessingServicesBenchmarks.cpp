// What conversions cost through the real pipeline: a 24-bit 44.1 kHz stereo WAVE file read, converted and written,
// resampled to 48 kHz at the converter's very high quality, narrowed to 16 bits, and encoded to Apple Lossless and
// to AAC at 256 kbit/s into a packet sink that counts the packets (those codecs have no WAVE form). The input is
// SONARIUM_CONVERSION_BENCH_INPUT when set (the comparison script makes ten minutes with sox), else one second
// made here with sox. FLAC level 5 and Vorbis q5 files are written from SONARIUM_STREAM_BENCH_WAVE16 and
// SONARIUM_STREAM_BENCH_WAVE24 (44.1 kHz 16-bit and 96 kHz 24-bit stereo) or, without them, sox-made ones.

#include "BenchmarkSupport.h"
#include "CAACAudioCodecEncodingSettings.h"
#include "CData.h"
#include "CFile.h"
#include "CFilesystemPath.h"
#include "CLogFile.h"
#include "CLogServices.h"
#include "../../Tests/Media Processors/CTestPacketSinkMediaFile.h"
#include "../../Tests/Media Processors/SPipelineFixtures.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::string sInputPath()
{
    if (const char* given = std::getenv("SONARIUM_CONVERSION_BENCH_INPUT"))
        return given;
    static const std::string sMade = [] {
        std::string path = std::string(CFolderX::getTemporaryFolder()->getPath().getCString().getBytes()) +
                "/conversion-input.wav";
        std::string seconds = std::to_string(CBenchmarkSupport::size(600, 1));
        sRunProgram({"sox", "-n", "-b", "24", "-r", "44100", "-c", "2", path, "synth", seconds, "sine", "1000",
                     "noise", "vol", "0.5"});
        return path;
    }();
    return sMade;
}

// The stream benchmarks' inputs, indexed by their argument: 44.1 kHz 16-bit and 96 kHz 24-bit stereo.
constexpr const char* kStreamInputVariables[] = {"SONARIUM_STREAM_BENCH_WAVE16", "SONARIUM_STREAM_BENCH_WAVE24"};
constexpr UInt8 kStreamInputBits[] = {16, 24};
constexpr Float32 kStreamInputRates[] = {44100.0f, 96000.0f};

std::string sStreamInputPath(UInt32 index)
{
    if (const char* given = std::getenv(kStreamInputVariables[index]))
        return given;
    static std::string sMade[2];
    if (sMade[index].empty()) {
        sMade[index] = std::string(CFolderX::getTemporaryFolder()->getPath().getCString().getBytes()) +
                "/stream-input-" + std::to_string(index) + ".wav";
        sRunProgram({"sox", "-n", "-b", std::to_string(kStreamInputBits[index]), "-r",
                     std::to_string((int) kStreamInputRates[index]), "-c", "2", sMade[index], "synth",
                     std::to_string(CBenchmarkSupport::size(600, 1)), "sine", "330", "sine", "440"});
    }
    return sMade[index];
}

void sConvertFile(benchmark::State& state, const std::string& inputPath, const SOutputFormat& format,
                  const CData& codecSettings, const char* outputName)
{
    // The log goes to a file, as in the application, and keeps the program's output for the results.
    static const bool sIsLogInstalled = [] {
        std::string path = std::string(CFolderX::getTemporaryFolder()->getPath().getCString().getBytes()) +
                "/CProcessingServicesBenchmarks.log";
        CLogServices::setLogFile(CLogFile(CFile(CFilesystemPath(CString(path.c_str())))));
        return true;
    }();
    (void) sIsLogInstalled;
    // Like ffmpeg's null muxer, the sink counts the packets: storing ten minutes of them is no part of a conversion.
    CTestPacketSinkMediaFile::sKeepsPackets = false;
    CFileX input(CURLCFImplementation(CString(inputPath.c_str()), false, 0), 0);
    SPipelineLibrary library(input.getParentFolder());
    CMediaAsset* asset = library.addAsset({input.getName().getCString().getBytes()});
    if (asset == nullptr) {
        state.SkipWithError("the input is not a readable WAVE file");
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<CFileMediaInfo> info = sMakeOutputInfo(format);
        info->getAudioTrackMediaInfoAtIndex(0)->setCodecSettings(codecSettings);
        std::unique_ptr<CFileWriterFileInfos> outputs = sMakeOutputs(library, outputName);
        if (sConvert(*asset, *info, *outputs) != kEndOfDataError)
            state.SkipWithError("the conversion failed");
    }
    library.getFile(outputName).remove();
}

void sConvertInput(benchmark::State& state, const SOutputFormat& format, const CData& codecSettings = CData())
{
    sConvertFile(state, sInputPath(), format, codecSettings, "conversion-output.wav");
}

// FLAC level 5 (the codec's default settings) and Vorbis q5 (ditto) through the whole road.
void sConvertStream(benchmark::State& state, UInt32 fileTypeID, UInt32 codecID, const char* outputName)
{
    UInt32 index = (UInt32) state.range(0);
    SOutputFormat format{fileTypeID, codecID, kStreamInputBits[index], 2, kStreamInputRates[index]};
    sConvertFile(state, sStreamInputPath(index), format, CData(), outputName);
}

void sEncodeFLAC5(benchmark::State& state)
{
    sConvertStream(state, 'FLAC', 'FLAC', "stream-output.flac");
}

void sEncodeVorbisQ5(benchmark::State& state)
{
    sConvertStream(state, 'OGG ', 'Vorb', "stream-output.ogg");
}

void sResample44To48(benchmark::State& state)
{
    sConvertInput(state, SOutputFormat{'WAVE', 'NONE', 24, 2, 48000.0f});
}

void sNarrow24To16(benchmark::State& state)
{
    sConvertInput(state, SOutputFormat{'WAVE', 'NONE', 16, 2, 44100.0f});
}

void sEncodeAppleLossless(benchmark::State& state)
{
    sConvertInput(state, SOutputFormat{CTestPacketSinkMediaFile::kFileTypeID, 'alac', 24, 2, 44100.0f});
}

void sEncodeAAC256(benchmark::State& state)
{
    CAACLCAudioCodecEncodingSettings settings;
    settings.mBitRateControlMode = 0;
    settings.mBitRate = 256000;
    sConvertInput(state, SOutputFormat{CTestPacketSinkMediaFile::kFileTypeID, 'mp4a', 16, 2, 44100.0f},
                  sMakeAACLCAudioCodecSettingsData(settings));
}

}

BENCHMARK(sEncodeAppleLossless)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime();
BENCHMARK(sEncodeAAC256)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime();
BENCHMARK(sResample44To48)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime();
BENCHMARK(sNarrow24To16)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime();
BENCHMARK(sEncodeFLAC5)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime();
BENCHMARK(sEncodeVorbisQ5)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime();
