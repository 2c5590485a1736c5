// The player unit at real-time pace on the null device: underruns while every core is kept busy by other threads
// (a 44.1 kHz 16-bit stereo FLAC resampled to the device's 48 kHz on the reader thread), underruns while the play
// head is moved 100 times a second, and the latencies a user hears: from start to the first frame played, and
// from a scrubbing head move to its snippet, beside the device's slice interval as measured. The input is
// SONARIUM_PLAYER_BENCH_INPUT when set (the comparison script makes it with sox), else a file made here with sox.

#include "BenchmarkSupport.h"
#include "CCoreAudioPlayerOutputUnit.h"
#include "CProcessingServices.h"
#include "MediaFileBenchmarkSupport.h"
#include "../../Tests/Media Processors/SPipelineFixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using SClock = std::chrono::steady_clock;

Float64 sSecondsSince(SClock::time_point start)
{
    return std::chrono::duration<Float64>(SClock::now() - start).count();
}

// The input's folder and name: the script's, or seconds of a tone over noise written here.
std::pair<std::string, std::string> sInput(int seconds)
{
    const char* given = std::getenv("SONARIUM_PLAYER_BENCH_INPUT");
    std::string path = (given != nullptr) ? std::string(given)
                                          : CMediaFileBenchmarkSupport::temporaryPath("player-bench.flac");
    if (given == nullptr)
        sRunProgram({"sox", "-n", "-r", "44100", "-b", "16", "-c", "2", path, "synth", std::to_string(seconds),
                     "sine", "440", "pinknoise", "gain", "-6"});
    size_t slash = path.rfind('/');
    return {path.substr(0, slash), path.substr(slash + 1)};
}

// A player unit on the null device at its own pace, fed by the file through the converters it needs.
struct SPlayer {
    explicit SPlayer(int seconds)
    {
        CMediaFileBenchmarkSupport::startUp("CCoreAudioPlayerOutputUnitBenchmarks.log");
        setenv("SONARIUM_AUDIO_OUTPUT", "null", 1);
        auto [folder, name] = sInput(seconds);
        mLibrary = std::make_unique<SPipelineLibrary>(CFolderX(CURLCFImplementation(CString(folder.c_str()), true, 0)));
        CMediaAsset* asset = mLibrary->addAsset({name});
        if (asset == nullptr)
            return;
        mUnit = std::make_unique<CCoreAudioPlayerOutputUnit>();
        mDuration = asset->getDuration();
        if ((mUnit->setup(mDuration) != kNoError) ||
            (CProcessingServices::createFileReaderInputUnit(asset, 0, mUnit.get(), 0, 32, 2, 48000.0f, 0.0f, 0.0f, 0,
                                                            nullptr, 0, nullptr) != kNoError))
            mUnit.reset();
    }
    bool isReady() const { return mUnit != nullptr; }
    // Plays the whole file; false (the benchmark skipped) without a pipeline.
    bool start(benchmark::State& state)
    {
        if (!isReady()) {
            state.SkipWithError("no pipeline");
            return false;
        }
        mUnit->setPlayRange(CTimeInfo(0.0f), mDuration, false);
        mUnit->startPlaying(false);
        return true;
    }
    UInt64 getHead() const
    {
        CTimeInfo head;
        mUnit->getPlaybackHead(head);
        return head.getSampleCount();
    }
    bool isAtEnd() const
    {
        CTimeInfo head;
        return mUnit->getPlaybackHead(head) == kEndOfDataError;
    }

    std::unique_ptr<SPipelineLibrary> mLibrary;
    std::unique_ptr<CCoreAudioPlayerOutputUnit> mUnit;
    CTimeInfo mDuration;
};

// Threads that spin on every core the process may use, until dropped.
struct SBusyCores {
    SBusyCores()
    {
        cpu_set_t cores;
        sched_getaffinity(0, sizeof(cores), &cores);
        for (int count = 0; count < CPU_COUNT(&cores); count++)
            mThreads.emplace_back([this] {
                volatile UInt64 spins = 0;
                while (!mStop.load(std::memory_order_relaxed))
                    spins = spins + 1;
            });
    }
    ~SBusyCores()
    {
        mStop.store(true);
        for (std::thread& thread : mThreads)
            thread.join();
    }

    std::atomic<bool> mStop{false};
    std::vector<std::thread> mThreads;
};

void sPlayerUnderrunsUnderLoad(benchmark::State& state)
{
    int seconds = (int) CBenchmarkSupport::size(30, 1);
    for (auto _ : state) {
        SPlayer player(seconds);
        SBusyCores busy;
        if (!player.start(state))
            return;
        while (!player.isAtEnd())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        state.counters["underruns"] = (double) player.mUnit->getUnderrunCount();
    }
}
BENCHMARK(sPlayerUnderrunsUnderLoad)->Iterations(1)->Unit(benchmark::kSecond);

void sPlayerHeadMoves(benchmark::State& state)
{
    int moves = (int) CBenchmarkSupport::size(1000, 20);
    for (auto _ : state) {
        SPlayer player(30);
        if (!player.start(state))
            return;
        std::minstd_rand random(3);
        Float32 length = player.mDuration.getSecondCount();
        for (int move = 0; move < moves; move++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            player.mUnit->beginPlaybackHeadMove();
            player.mUnit->setPlaybackHead(CTimeInfo((Float32) (random() % 1000) * length / 1100.0f), true);
            player.mUnit->finishPlaybackHeadMove();
        }
        state.counters["underruns"] = (double) player.mUnit->getUnderrunCount();
    }
}
BENCHMARK(sPlayerHeadMoves)->Iterations(1)->Unit(benchmark::kSecond);

void sPlayerLatency(benchmark::State& state)
{
    for (auto _ : state) {
        SPlayer player(30);
        SClock::time_point start = SClock::now();
        if (!player.start(state))
            return;
        while (player.getHead() == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        Float64 firstSample = sSecondsSince(start);

        // The slice interval: the median time between moves of the head over a second.
        std::vector<Float64> intervals;
        UInt64 head = player.getHead();
        SClock::time_point moved = SClock::now();
        while (intervals.size() < 90) {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            UInt64 now = player.getHead();
            if (now != head) {
                intervals.push_back(sSecondsSince(moved));
                moved = SClock::now();
                head = now;
            }
        }
        std::sort(intervals.begin(), intervals.end());

        // Scrubbing: from the head move to the snippet's first slice.
        std::vector<Float64> scrubs;
        for (int move = 0; move < 20; move++) {
            player.mUnit->beginPlaybackHeadMove();
            UInt64 target = 48000 * (UInt64) (2 + move);
            start = SClock::now();
            player.mUnit->setPlaybackHead(CTimeInfo(CTimeInfo::kFormatSamples, target, 48000.0f), true);
            while (player.getHead() <= target)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            scrubs.push_back(sSecondsSince(start));
            player.mUnit->finishPlaybackHeadMove();
        }
        std::sort(scrubs.begin(), scrubs.end());
        state.counters["first_sample_s"] = firstSample;
        state.counters["scrub_s"] = scrubs[scrubs.size() / 2];
        state.counters["slice_interval_s"] = intervals[intervals.size() / 2];
    }
}
BENCHMARK(sPlayerLatency)->Iterations(1)->Unit(benchmark::kSecond);

}
