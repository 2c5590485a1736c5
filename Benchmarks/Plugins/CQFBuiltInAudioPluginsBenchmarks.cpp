// What the built-in plug-ins cost in a conversion: one 44.1 kHz 16-bit stereo WAVE file
// (SONARIUM_PLUGIN_BENCH_INPUT, which the comparison script makes with sox; else a short one made here) goes
// through the processor on the plain main loop with one built-in in the chain, to 16-bit WAVE without dithering
// and without tails. Reverse is timed apart, as the edit code uses it: blocks read from the end of the file, turned
// around by the plug-in and written in that order to a new WAVE file. The automatic trim of a file ending in a long
// silence (SONARIUM_PLUGIN_BENCH_TRIM_INPUT) reports its peak memory: the most the heap grew during the run, and
// the process's largest resident size. The same conversion without a plug-in is the floor of them all. Counters:
// the longest run step in milliseconds.

#include "BenchmarkSupport.h"
#include "CAudioData.h"
#include "CAudioDataArray.h"
#include "CAudioTrackMediaInfo.h"
#include "CEvent.h"
#include "CEventHandler.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaAssetProcessor.h"
#include "CQFDCOffsetAudioPlugin.h"
#include "CQFGainAudioPlugin.h"
#include "CQFInsertSilenceAudioPlugin.h"
#include "CQFInvertAudioPlugin.h"
#include "CQFMetadataRegistry.h"
#include "CQFReverseAudioPlugin.h"
#include "CQFSwapChannelsAudioPlugin.h"
#include "CQFTrimAudioPlugin.h"
#include "CRunLoop.h"
#include "MediaFileBenchmarkSupport.h"
#include "SProcessorFinishListener.h"
#include "../../Tests/Media Processors/SPipelineFixtures.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The variable's value is taken as it stands, so whoever sets it must name a file of the form the
// callers expect. Otherwise sox makes 44.1 kHz 16-bit stereo from no input file (-n), and the
// callers give only the signal.
std::string sMadeFile(const char* variable, const char* name, const std::vector<std::string>& synth)
{
    if (const char* given = std::getenv(variable))
        return given;
    std::string path = CMediaFileBenchmarkSupport::temporaryPath(name);
    std::vector<std::string> arguments{"sox", "-n", "-b", "16", "-r", "44100", "-c", "2", path};
    // The synth words go after the path, because sox reads what follows the output file as
    // effects.
    arguments.insert(arguments.end(), synth.begin(), synth.end());
    sRunProgram(arguments);
    return path;
}

const std::string& sInput()
{
    // A static local, so the file is found or made once, at the first call, and the benchmarks
    // that follow share it. With two signal types sox gives each channel its own: the sine goes to
    // the first, the noise to the second.
    static const std::string sPath = sMadeFile(
            "SONARIUM_PLUGIN_BENCH_INPUT", "plugin-input.wav",
            {"synth", std::to_string(CBenchmarkSupport::size(600, 1)), "sine", "440", "noise", "vol", "0.5"});
    return sPath;
}

const std::string& sTrimInput()
{
    // "pad 0 1800" adds nothing before the tone and 1800 seconds of silence after it. The
    // full-size file is thus 2400 seconds, or 2400 * 44100 * 4 = 423,360,000 bytes of samples,
    // three quarters of them silent.
    static const std::string sPath = sMadeFile(
            "SONARIUM_PLUGIN_BENCH_TRIM_INPUT", "plugin-trim-input.wav",
            {"synth", std::to_string(CBenchmarkSupport::size(600, 1)), "sine", "440", "vol", "0.5", "pad", "0",
             std::to_string(CBenchmarkSupport::size(1800, 3))});
    return sPath;
}

// Both are maxima that sConvert only raises, so one object passed to several runs ends with the
// worst of them all.
struct SMeasures {
    double mLongestStep = 0.0;
    size_t mPeakHeapGrowth = 0;
};

// One conversion of the file; false when it was not written.
bool sConvert(CMediaAssetProcessSettings& settings, const CMediaAssetArray& assets, SMeasures& measures)
{
    Host::CRunLoop loop(Host::CRunLoop::EBody::kPlain);
    // The loop stands in for the main one before the job is made and until after it is destroyed,
    // since the job advances by the passes run here.
    Host::CRunLoop::setMainStandIn(&loop);
    SProcessorFinishListener listener;
    // Taken before the job exists, so that the growth includes the job itself and what its setup
    // allocates.
    size_t baseline = CBenchmarkSupport::heapBytes();
    {
        // The inner scope destroys the job while the loop still stands in.
        CMediaAssetProcessor job;
        job.setup(nullptr, &listener, &settings, assets, CQFMetadataRegistry::sGetShared());
        job.start();
        while (!listener.mIsFinished) {
            auto start = std::chrono::steady_clock::now();
            loop.runOnePass();
            // Only the pass itself is timed; the heap reading and the sleep below fall outside the
            // step.
            measures.mLongestStep = std::max(
                    measures.mLongestStep,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            size_t heap = CBenchmarkSupport::heapBytes();
            // The heap may be smaller than at the start, and the unsigned difference would then
            // wrap to a huge value, so it counts as 0. The heap is sampled between passes: a peak
            // that comes and goes within one pass is not seen.
            measures.mPeakHeapGrowth = std::max(measures.mPeakHeapGrowth, (heap > baseline) ? heap - baseline : 0);
            // The loop rests between passes as an idle event loop does, which leaves the cores to the workers.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    loop.runOnePass();
    Host::CRunLoop::setMainStandIn(nullptr);
    // The list holds one asset, so exactly one written file means success.
    return listener.mWritten == 1;
}

// Prepares the library, the settings and the chain once, then times sConvert for each iteration.
// The plug-in is made before the loop, so all iterations use the same one.
void sConvertThrough(benchmark::State& state, const std::string& input,
                     const std::function<CAudioPlugin*()>& makePlugin, bool reportMemory)
{
    CMediaFileBenchmarkSupport::startUp("CQFBuiltInAudioPluginsBenchmarks.log");
    // The path needs a slash: "/tmp/a.wav" splits into the library folder "/tmp" and the name
    // "a.wav".
    std::string folder = input.substr(0, input.rfind('/'));
    std::string name = input.substr(input.rfind('/') + 1);
    SPipelineLibrary library(CFolderX(CURLCFImplementation(CString(folder.c_str()), true, 0)));
    // Read through once before timing, so that the first conversion does not pay for a cold file
    // cache.
    CBenchmarkSupport::readFileInBlocks(input.c_str(), 1 << 20);
    CMediaAsset* asset = library.addAsset({name});
    if (asset == nullptr) {
        state.SkipWithError("the input is not a readable WAVE file");
        return;
    }
    CMediaAssetArray assets;
    assets.add(asset);
    CFolderX output(*CFolderX::getTemporaryFolder(), CString("plugin-outputs"));
    (void) output.create();
    CMediaAssetProcessSettings settings;
    std::unique_ptr<CFileMediaInfo> info = sMakeOutputInfo(SOutputFormat{'WAVE', 'NONE', 16, 2, 44100.0f});
    settings.mFileMediaInfo = *info;
    settings.mDestFolder = output;
    settings.mDitheringOption = 0;
    settings.mExtendAudioForTails = false;
    // A null plug-in leaves the chain empty, which is how sNoPlugin gets its floor.
    if (CAudioPlugin* plugin = makePlugin())
        settings.mAudioPipeline.mArray.add(plugin);

    SMeasures measures;
    for (auto _ : state) {
        state.PauseTiming();
        // Files of earlier runs are removed with the clock stopped, so each conversion starts with
        // no output in its way. Only files go; the folder itself stays.
        sRunProgram({"find", std::string(output.getPath().getCString().getBytes()), "-type", "f", "-delete"});
        state.ResumeTiming();
        if (!sConvert(settings, assets, measures))
            state.SkipWithError("the file was not written");
    }
    state.counters["longest_step_ms"] = measures.mLongestStep * 1000.0;
    if (reportMemory) {
        struct rusage usage {};
        // Linux gives ru_maxrss in KiB, so dividing by 1024 yields MiB, while the heap growth is
        // in bytes and needs 1048576.
        getrusage(RUSAGE_SELF, &usage);
        state.counters["peak_heap_growth_mb"] = (double) measures.mPeakHeapGrowth / 1048576.0;
        state.counters["max_resident_mb"] = (double) usage.ru_maxrss / 1024.0;
    }
}

void sNoPlugin(benchmark::State& state)
{
    sConvertThrough(state, sInput(), []() -> CAudioPlugin* { return nullptr; }, false);
}

void sGain(benchmark::State& state)
{
    sConvertThrough(state, sInput(), [] {
        CQFGainAudioPluginSettings settings;
        settings.mMasterInfo.mGain = 0.5f;
        return new CQFGainAudioPlugin(settings);
    }, false);
}

void sInvert(benchmark::State& state)
{
    sConvertThrough(state, sInput(), [] { return new CQFInvertAudioPlugin(CQFInvertAudioPluginSettings()); },
                    false);
}

void sDCOffset(benchmark::State& state)
{
    sConvertThrough(state, sInput(), [] {
        CQFDCOffsetAudioPluginSettings settings;
        settings.mMasterInfo.mOffset = 0.1f;
        return new CQFDCOffsetAudioPlugin(settings);
    }, false);
}

void sSwapChannels(benchmark::State& state)
{
    sConvertThrough(state, sInput(),
                    [] { return new CQFSwapChannelsAudioPlugin(CQFSwapChannelsAudioPluginSettings()); }, false);
}

void sInsertSilence(benchmark::State& state)
{
    sConvertThrough(state, sInput(),
                    [] { return new CQFInsertSilenceAudioPlugin(CQFInsertSilenceAudioPluginSettings()); }, false);
}

void sFixedTrim(benchmark::State& state)
{
    sConvertThrough(state, sInput(), [] { return new CQFTrimAudioPlugin(CQFTrimAudioPluginSettings()); }, false);
}

CAudioPlugin* sNewAutomaticTrim()
{
    // Only mOptions departs from the default settings, which sFixedTrim uses unchanged.
    CQFTrimAudioPluginSettings settings;
    settings.mOptions = 0;
    return new CQFTrimAudioPlugin(settings);
}

void sAutomaticTrim(benchmark::State& state)
{
    sConvertThrough(state, sInput(), sNewAutomaticTrim, false);
}

void sAutomaticTrimOfLongSilence(benchmark::State& state)
{
    // The same plug-in as sAutomaticTrim, but on the file with the long silence and with the
    // memory counters on.
    sConvertThrough(state, sTrimInput(), sNewAutomaticTrim, true);
}

// Where the data chunk of a WAVE file starts and how many bytes it holds; false when there is none.
bool sFindData(int file, off_t& start, size_t& size)
{
    unsigned char header[8];
    // The first chunk follows the 12 bytes of "RIFF", the size and "WAVE".
    off_t offset = 12;
    // A short read at the end of the file ends the search. pread leaves the descriptor's position
    // alone.
    while (pread(file, header, 8, offset) == 8) {
        // The last byte is widened to unsigned first, because 128 or more shifted by 24 does not
        // fit a signed int.
        UInt32 chunkSize = header[4] | (header[5] << 8) | (header[6] << 16) | ((UInt32) header[7] << 24);
        if (std::memcmp(header, "data", 4) == 0) {
            start = offset + 8;
            // The size is what the header claims; a file that holds less shows up as a short read
            // in sReverseFile.
            size = chunkSize;
            return true;
        }
        // Chunks are padded to an even length: a 16-byte "fmt " chunk at 12 leads to 36, and one
        // of 5 bytes takes 8 + 5 + 1 = 14.
        offset += 8 + chunkSize + (chunkSize & 1);
    }
    return false;
}

// Writes the lowest byte first, for a count of at most 4: 44100 (0xAC44) becomes 44 AC 00 00.
void sPutLittleEndian(unsigned char* bytes, UInt32 value, int count)
{
    for (int index = 0; index < count; index++)
        bytes[index] = (unsigned char) (value >> (8 * index));
}

// Reverses a 16-bit stereo WAVE file: blocks from the end to the beginning, each turned around by the plug-in.
bool sReverseFile(const std::string& input, const std::string& output, CQFReverseAudioPlugin& plugin)
{
    constexpr UInt32 kBlockFrames = 65536;
    constexpr UInt32 kChannels = 2;
    int in = open(input.c_str(), O_RDONLY);
    off_t start = 0;
    size_t size = 0;
    if ((in < 0) || !sFindData(in, start, size)) {
        if (in >= 0)
            close(in);
        return false;
    }
    int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) {
        close(in);
        return false;
    }
    // The division drops an incomplete last frame: 10 bytes make 2 frames.
    UInt64 frames = size / (2 * kChannels);
    // Format 1 (PCM), two channels, 4 bytes per frame, 16 bits; the zeros at 4, 24, 28 and 40 are
    // filled in below. The input's own format chunk is not consulted, so the input must already be
    // 44.1 kHz 16-bit stereo.
    unsigned char header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                1, 0, kChannels, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2 * kChannels, 0, 16, 0,
                                'd', 'a', 't', 'a', 0, 0, 0, 0};
    // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36 plus the samples: one
    // second gives 36 + 176400 = 176436.
    sPutLittleEndian(header + 4, (UInt32) (36 + frames * 2 * kChannels), 4);
    sPutLittleEndian(header + 24, 44100, 4);
    sPutLittleEndian(header + 28, 44100 * 2 * kChannels, 4);
    sPutLittleEndian(header + 40, (UInt32) (frames * 2 * kChannels), 4);
    bool isWritten = write(out, header, sizeof(header)) == (ssize_t) sizeof(header);

    CAudioDataArray buffers(kChannels, kChannels * kBlockFrames * (UInt32) sizeof(Float32));
    std::vector<SInt16> pcm((size_t) kBlockFrames * kChannels);
    CAudioTrackMediaInfo format(nullptr);
    // The plug-in gets its samples in the buffers; should it try to pull more, it receives an
    // error.
    auto noRead = [](void*, CAudioDataArray&, const SMPUReadRequest&, SMPUReadInfo&) { return kParameterError; };
    // With 150000 frames the blocks start at 84464, 18928 and 0, the last one holding 18928
    // frames. No frames at all leaves a file of just the header, and the first failure ends the
    // loop.
    for (UInt64 end = frames; isWritten && (end > 0);) {
        UInt32 count = (UInt32) std::min<UInt64>(kBlockFrames, end);
        end -= count;
        size_t bytes = (size_t) count * 2 * kChannels;
        isWritten = pread(in, pcm.data(), bytes, start + (off_t) (end * 2 * kChannels)) == (ssize_t) bytes;
        for (UInt32 channel = 0; channel < kChannels; channel++) {
            // The file interleaves the channels, while the plug-in works on one float buffer per
            // channel, scaled so that -32768 becomes -1.0.
            auto* samples = static_cast<Float32*>(buffers.getAudioData(channel)->getBytes());
            for (UInt32 frame = 0; frame < count; frame++)
                samples[frame] = (Float32) pcm[(size_t) frame * kChannels + channel] * (1.0f / 32768.0f);
            // The block at the start of the file is usually shorter than the buffers, so the
            // plug-in must be told how many frames count.
            buffers.getAudioData(channel)->setFrameCount(count);
        }
        SMPUReadInfo info;
        // After a failed read the plug-in is not called, and its own error stops the write below.
        isWritten = isWritten && (plugin.processAudioData(format, format, buffers, SMPUReadRequest::getDefault(),
                                                          info, noRead, nullptr) == kNoError);
        for (UInt32 channel = 0; channel < kChannels; channel++) {
            const auto* samples = static_cast<const Float32*>(buffers.getAudioData(channel)->getBytes());
            // Back to interleaved integers. The clamp matters at full scale: 1.0 * 32768 is one
            // more than a 16-bit sample can hold and becomes 32767.
            for (UInt32 frame = 0; frame < count; frame++)
                pcm[(size_t) frame * kChannels + channel] =
                        (SInt16) std::clamp(std::lrint(samples[frame] * 32768.0f), -32768L, 32767L);
        }
        // Writes simply append: the blocks come last to first and each is turned around, so the
        // whole file ends up reversed.
        isWritten = isWritten && (write(out, pcm.data(), bytes) == (ssize_t) bytes);
    }
    close(in);
    // close stands first so that the descriptor is released even after a failure; its result
    // counts too, as a write error may surface only there.
    return (close(out) == 0) && isWritten;
}

void sReverse(benchmark::State& state)
{
    const std::string& input = sInput();
    CBenchmarkSupport::readFileInBlocks(input.c_str(), 1 << 20);
    std::string output = CBenchmarkSupport::temporaryFolder() + "/plugin-reversed.wav";
    // Called directly by sReverseFile, with no processor or run loop, so this time includes the
    // file's reading, sample conversion and writing.
    CQFReverseAudioPlugin plugin;
    for (auto _ : state) {
        if (!sReverseFile(input, output, plugin))
            state.SkipWithError("the file was not reversed");
    }
}

} // namespace

// One iteration is one whole conversion. The CPU time is that of the whole process, workers
// included, and the wall clock is the time reported as the result.
BENCHMARK(sNoPlugin)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(sGain)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(sInvert)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(sDCOffset)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(sSwapChannels)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(sInsertSilence)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(sFixedTrim)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(sAutomaticTrim)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(sReverse)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
// The largest resident size covers the process's whole life and never falls, so run this one alone
// to see its own peak.
BENCHMARK(sAutomaticTrimOfLongSilence)->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
