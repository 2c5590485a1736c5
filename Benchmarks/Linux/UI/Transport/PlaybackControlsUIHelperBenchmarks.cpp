// The keyboard shuttle at speed 2 over a long WAVE file, on the null device at real-time pace, against plain
// playback of the same file for the same time: the process's CPU time of each, the shuttle's ticks and the
// device's underruns as counters.

#include "BenchmarkSupport.h"
#include "CFile.h"
#include "CFilesystemPath.h"
#include "CLogFile.h"
#include "CLogServices.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetPlayer.h"
#include "CRunLoop.h"
#include "KeyMap.h"
#include "PlaybackControlsUIHelper.h"
#include "QFImageButtons.h"
#include "SEnvironmentScope.h"
#include "../UIBenchmarkApplication.h"
#include "../../../../Tests/Media Processors/SPipelineFixtures.h"

#include <benchmark/benchmark.h>


#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

// A tick moves the head by speed 2 x 0.1 s.
constexpr double kTickStep = 0.2;

// What the process needs once, before the first widget and the first log line: the offscreen application the
// buttons need, and the log in a file, as in the application, keeping the program's output for the results.
struct SOffscreenApplication {
    SOffscreenApplication()
    {
        static bool sIsLogInFile = [] {
            std::string path = CBenchmarkSupport::temporaryFolder() + "/UIBenchmarks.log";
            CLogServices::setLogFile(CLogFile(CFile(CFilesystemPath(CString(path.c_str())))));
            return true;
        }();
        (void) sIsLogInFile;
        SUIBenchmarkApplication::start();
    }
};

struct SShuttleStage : SOffscreenApplication {
    SShuttleStage()
    {
        // An hour of 48 kHz 16-bit mono (a minute in a smoke run).
        std::string seconds = std::to_string(CBenchmarkSupport::size(3600, 60));
        sRunProgram({"sox", "-D", "-n", "-r", "48000", "-b", "16", "-c", "1", mLibrary.getPath("long.wav"), "synth",
                     seconds, "sine", "440"});
        mAssets.add(mLibrary.addAsset({"long.wav"}));
        mHelper.setFwdButton(&mFwdButton);
        mHelper.awakeFromNib();
        mHelper.setEnabled(true);
        mHelper.setMediaAssets(mAssets);
    }
    // The hour of sound is large: it goes with the run.
    ~SShuttleStage()
    {
        mHelper.setMediaAssets(CMediaAssetArray());
        std::filesystem::remove_all(mLibrary.mFolder.getPath().getCString().getBytes());
    }

    SEnvironmentScope mEnvironment{{{"SONARIUM_AUDIO_OUTPUT", "null"}}};
    SPipelineLibrary mLibrary;
    CMediaAssetArray mAssets;
    QFFwdButton mFwdButton;
    PlaybackControlsUIHelper mHelper;
};

SKeyEvent sKey(const char* characters)
{
    return {KeyMap::kUnknownKeyCode, characters, 0, false};
}

void sPlayback(benchmark::State& state)
{
    bool isShuttling = state.range(0) != 0;
    // Made for each run and gone at its end: widgets must not outlive the run into the process's exit.
    SShuttleStage stage;
    double seconds = CBenchmarkSupport::isSmokeRun() ? 0.2 : 10.0;
    double ticks = 0.0;
    UInt64 underruns = 0;
    for (auto _ : state) {
        stage.mHelper.setCurrentTime(CTimeInfo(0.0F));
        stage.mHelper.play();
        if (isShuttling)
            stage.mHelper.keyDown(sKey("l"));
        Host::CRunLoop& loop = Host::CRunLoop::getMain();
        loop.run(Host::CRunLoop::getCurrentTime() + seconds);
        double moved = stage.mHelper.getCurrentTime().getSecondCount();
        if (isShuttling) {
            // Stops the shuttle: speed 2 the other way.
            stage.mHelper.keyDown(sKey("j"));
            ticks += (moved - seconds) / kTickStep;
        }
        underruns += stage.mHelper.getMediaAssetPlayer().getUnderrunCount();
        stage.mHelper.stop();
        loop.runOnePass();
    }
    state.counters["ticks"] = benchmark::Counter(ticks, benchmark::Counter::kAvgIterations);
    state.counters["underruns"] = benchmark::Counter((double) underruns, benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK(sPlayback)->ArgName("shuttle")->Arg(0)->Arg(1)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
