// What a batch conversion costs through the job, as the convert window runs it: 48 kHz 24-bit stereo WAVE files
// (SONARIUM_PROCESSOR_BENCH_INPUTS, a folder of in0.wav, in1.wav... that the comparison script makes with sox; else
// eight one-second ones made here) go through one job on the plain main loop, to WAVE 44.1 kHz 16-bit with 'POW2'
// dither, to Apple Lossless in MP4, to FLAC, to MP3 with the encoder's defaults, and normalized by peak to 1.0
// (analysis, then processing) as 24-bit WAVE.
// Each runs with one worker per core and again with one worker (the serial order). The inputs are read once before
// timing. Counters: the longest pass of the main loop in milliseconds, by the wall clock and by the main thread's
// own CPU time (what a loaded machine adds to the first is the wait for a core), the workers, the peak of the
// resident memory the batch added, in MiB per worker, and the seconds the process's threads waited, runnable, for a
// core during the batch (the scheduler's run delay), which tells a machine shared with others from a limit of ours.

#include "BenchmarkSupport.h"
#include "CEvent.h"
#include "CEventHandler.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetProcessSettings.h"
#include "CMediaAssetProcessor.h"
#include "CMediaAssetProcessorWorkers.h"
#include "CPreferences.h"
#include "CQFMetadataRegistry.h"
#include "CRunLoop.h"
#include "MediaFileBenchmarkSupport.h"
#include "SProcessorFinishListener.h"
#include "../../Tests/Media Processors/SPipelineFixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

constexpr int kMadeFileCount = 8;

std::string sInputFolder()
{
    if (const char* given = std::getenv("SONARIUM_PROCESSOR_BENCH_INPUTS"))
        return given;
    static const std::string sMade = [] {
        std::string folder = CMediaFileBenchmarkSupport::temporaryPath("processor-inputs");
        sRunProgram({"mkdir", "-p", folder});
        std::string seconds = std::to_string(CBenchmarkSupport::size(600, 1));
        for (int index = 0; index < kMadeFileCount; index++)
            sRunProgram({"sox", "-n", "-b", "24", "-r", "48000", "-c", "2", folder + "/in" + std::to_string(index) +
                         ".wav", "synth", seconds, "sine", std::to_string(220 * (index + 1)), "noise", "vol",
                         "0.5"});
        return folder;
    }();
    return sMade;
}

// A given folder's in0.wav, in1.wav... as many as follow one another: a batch of many files shows how the job hands
// them out.
int sFileCount(const std::string& folder)
{
    int count = 0;
    while (std::filesystem::exists(folder + "/in" + std::to_string(count) + ".wav"))
        count++;
    return count;
}

const SUInt32Pref kThreadsPref("processorMaxThreads", 0);

double sResidentMiB()
{
    std::ifstream statm("/proc/self/statm");
    double pages = 0.0, resident = 0.0;
    statm >> pages >> resident;
    return resident * (double) ::sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0);
}

// The seconds every thread of the process has waited, runnable, for a core.
double sRunDelaySeconds()
{
    double total = 0.0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream schedstat(entry.path() / "schedstat");
        unsigned long long onCore = 0, waited = 0;
        if (schedstat >> onCore >> waited)
            total += (double) waited / 1e9;
    }
    return total;
}

double sThreadCPUSeconds()
{
    timespec time{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return (double) time.tv_sec + (double) time.tv_nsec / 1e9;
}

struct SBatchMeasures {
    double mLongestPass = 0.0;
    double mLongestPassCPU = 0.0;
    double mPeakMiB = 0.0;
    double mRunDelay = 0.0;
};

// One batch of the eight inputs; false when not every file was written.
bool sRunBatch(CMediaAssetProcessSettings& settings, const CMediaAssetArray& assets, SBatchMeasures& measures)
{
    double baseMiB = sResidentMiB();
    Host::CRunLoop loop(Host::CRunLoop::EBody::kPlain);
    Host::CRunLoop::setMainStandIn(&loop);
    SProcessorFinishListener listener;
    {
        CMediaAssetProcessor job;
        job.setup(nullptr, &listener, &settings, assets, CQFMetadataRegistry::sGetShared());
        // The workers live as long as the job: their waits are all counted below.
        double runDelay = sRunDelaySeconds();
        job.start();
        auto sampled = std::chrono::steady_clock::now();
        while (!listener.mIsFinished) {
            auto start = std::chrono::steady_clock::now();
            double startCPU = sThreadCPUSeconds();
            loop.runOnePass();
            auto end = std::chrono::steady_clock::now();
            measures.mLongestPassCPU = std::max(measures.mLongestPassCPU, sThreadCPUSeconds() - startCPU);
            measures.mLongestPass = std::max(measures.mLongestPass, std::chrono::duration<double>(end - start).count());
            // Every 10 ms: reading the figure costs system calls, which every pass would add up.
            if (end - sampled >= std::chrono::milliseconds(10)) {
                measures.mPeakMiB = std::max(measures.mPeakMiB, sResidentMiB() - baseMiB);
                sampled = end;
            }
            // The loop rests between passes as an idle event loop does, which leaves the cores to the workers.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        measures.mRunDelay += sRunDelaySeconds() - runDelay;
    }
    loop.runOnePass();
    Host::CRunLoop::setMainStandIn(nullptr);
    return listener.mWritten == (int) assets.getCount();
}

// Workers 0: one per core.
void sConvertBatch(benchmark::State& state, const SOutputFormat& format, bool normalize, UInt32 workers)
{
    CMediaFileBenchmarkSupport::startUp("CMediaAssetProcessorBenchmarks.log");
    if (CMediaFileRegistry::getWriteFileInfoForID(format.mFileTypeID) == nullptr) {
        state.SkipWithError("no writer for the output type");
        return;
    }
    std::string folder = sInputFolder();
    SPipelineLibrary library(CFolderX(CURLCFImplementation(CString(folder.c_str()), true, 0)));
    CMediaAssetArray assets;
    int fileCount = sFileCount(folder);
    for (int index = 0; index < fileCount; index++) {
        std::string name = "in" + std::to_string(index) + ".wav";
        CBenchmarkSupport::readFileInBlocks((folder + "/" + name).c_str(), 1 << 20);
        CMediaAsset* asset = library.addAsset({name});
        if (asset == nullptr) {
            state.SkipWithError("an input is not a readable WAVE file");
            return;
        }
        assets.add(asset);
    }
    CFolderX output = CMediaFileBenchmarkSupport::outputFolder("processor-outputs");
    CMediaAssetProcessSettings settings;
    std::unique_ptr<CFileMediaInfo> info = sMakeOutputInfo(format);
    settings.mFileMediaInfo = *info;
    settings.mDestFolder = output;
    settings.mDitheringOption = (format.mBits == 16) ? 'POW2' : 0;
    settings.mNormalizeEnabled = normalize;
    settings.mNormalizeSettings.mMethod = 1;
    settings.mNormalizeSettings.mSource = 0;
    settings.mNormalizeSettings.mTargetLevel = 1.0f;

    CPreferences::set(kThreadsPref, workers);
    SBatchMeasures measures;
    for (auto _ : state) {
        state.PauseTiming();
        sRunProgram({"find", std::string(output.getPath().getCString().getBytes()), "-type", "f", "-delete"});
        state.ResumeTiming();
        if (!sRunBatch(settings, assets, measures))
            state.SkipWithError("a file was not written");
    }
    UInt32 threads = std::min<UInt32>(CMediaAssetProcessorWorkers::getPreferredThreadCount(), (UInt32) fileCount);
    CPreferences::remove(kThreadsPref);
    state.counters["longest_step_ms"] = measures.mLongestPass * 1000.0;
    state.counters["longest_step_cpu_ms"] = measures.mLongestPassCPU * 1000.0;
    state.counters["run_delay_s"] = measures.mRunDelay / (double) std::max<int64_t>(state.iterations(), 1);
    state.counters["workers"] = threads;
    state.counters["peak_mib_per_worker"] = measures.mPeakMiB / threads;
    state.counters["files"] = fileCount;
}

// The batches, each with one worker per core under its name and with one worker under the name with "OneWorker".
struct SBatch {
    const char* mName;
    SOutputFormat mFormat;
    bool mNormalize;
};

const SBatch kBatches[] = {
        {"sBatchToWave16", SOutputFormat{'WAVE', 'NONE', 16, 2, 44100.0f}, false},
        {"sBatchToAppleLossless", SOutputFormat{'MP4 ', 'alac', 24, 2, 48000.0f}, false},
        {"sBatchToFLAC", SOutputFormat{'FLAC', 'FLAC', 24, 2, 48000.0f}, false},
        {"sBatchToMP3", SOutputFormat{'MP3 ', 'LAME', 16, 0, 0.0f}, false},
        {"sBatchNormalizeByPeak", SOutputFormat{'WAVE', 'NONE', 24, 2, 48000.0f}, true},
};

const bool sBatchesRegistered = [] {
    for (const SBatch& batch : kBatches)
        for (UInt32 workers : {0U, 1U})
            benchmark::RegisterBenchmark((std::string(batch.mName) + (workers == 1 ? "OneWorker" : "")).c_str(),
                    [&batch, workers](benchmark::State& state) {
                        sConvertBatch(state, batch.mFormat, batch.mNormalize, workers);
                    })
                    ->Unit(benchmark::kSecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
    return true;
}();

} // namespace

