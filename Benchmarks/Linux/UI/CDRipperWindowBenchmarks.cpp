// What the CD ripper window costs a rip: a 60-minute disc image of 12 five-minute tracks named "Bench" (12 one-second
// tracks in a smoke run; made once, outside the timing) ripped to 16-bit stereo AIFF by the CD ripper on the plain
// main loop, once through the ripper window on an offscreen window (its table, fields and bars fed by every event,
// Qt's events handled after each pass) and once by the bare ripper. Counters: the longest pass of the main loop in
// milliseconds (Qt's events included), the tracks and the seconds of audio.

#include "BenchmarkSupport.h"
#include "CCDManager.h"
#include "CColorRegistry.h"
#include "CColorSet.h"
#include "CDImages.h"
#include "CDatabase.h"
#include "CDiscMonitor.h"
#include "CD Ripper/CDRipperWindowController.h"
#include "CEvent.h"
#include "CEventHandler.h"
#include "CMediaAssetCDRipper.h"
#include "CPreferences.h"
#include "CRunLoop.h"
#include "MediaFileBenchmarkSupport.h"
#include "QFWindow.h"
#include "UIBenchmarkApplication.h"
#include "../../../Tests/Media Processors/SPipelineFixtures.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace {

constexpr int kTrackCount = 12;

// In SONARIUM_CD_WINDOW_BENCH_FOLDER when given (made there once, for the comparison script's rounds), else in the
// run's temporary folder.
std::string sImage()
{
    static const std::string sMade = [] {
        const char* given = std::getenv("SONARIUM_CD_WINDOW_BENCH_FOLDER");
        std::string folder = (given != nullptr) ? given : CMediaFileBenchmarkSupport::temporaryPath("cd-window-image");
        std::string cue = folder + "/bench.cue";
        if (std::filesystem::exists(cue))
            return cue;
        sRunProgram({"mkdir", "-p", folder});
        return sWriteCDImage(folder, "bench",
                             sEvenDisc(kTrackCount, (uint32_t) CBenchmarkSupport::size(22500, 75), "Bench"));
    }();
    return sMade;
}

// Notes the rip's end.
struct SRipEnd : CEventHandler {
    SError handleEvent(const CEvent& event) override
    {
        mIsOver = mIsOver || (event.getKind() == CMediaAssetCDRipper::kKindAllRipped);
        return kNoError;
    }
    bool mIsOver = false;
};

// One rip of the disc into a library of its own: the image goes in once the ripper waits, and the loop runs
// until the run is over. The longest pass includes what follows each pass.
void sRip(benchmark::State& state, bool withWindow)
{
    SUIBenchmarkApplication::start();
    CMediaFileBenchmarkSupport::startUp("CDRipperWindowBenchmarks.log");
    CPreferences::set(CDatabase::kAnalyzeInBackgroundPref, 0);
    std::string cue = sImage();
    CBenchmarkSupport::readFileInBlocks((cue.substr(0, cue.size() - 4) + ".bin").c_str(), 1 << 20);
    CColorRegistry colors;
    colors.addFactoryColorSet('Pre1');
    QFWindow::setColorRegistry(&colors);
    double longest = 0.0;
    CFolderX folder = CMediaFileBenchmarkSupport::outputFolder(withWindow ? "cd-window-rips" : "cd-ripper-rips");
    std::string rips(folder.getPath().getCString().getBytes());
    for (auto _ : state) {
        state.PauseTiming();
        sRunProgram({"find", rips, "-type", "f", "-delete"});
        SPipelineLibrary library(folder);
        CMediaAssetArray assets;
        for (int track = 1; track <= kTrackCount; track++) {
            auto* asset = new CMediaAsset(library.mLibrary.get());
            char key[32];
            std::snprintf(key, sizeof(key), "Bench_%02d_01", track);
            asset->setString('DBdi', CString("Bench"));
            asset->setString('DBdt', CString(key));
            asset->setUInt16('DBtr', (UInt16) track);
            asset->setUInt16('DBin', 1);
            assets.add(asset);
        }
        Host::CRunLoop loop(Host::CRunLoop::EBody::kPlain);
        Host::CRunLoop::setMainStandIn(&loop);
        CDatabase::startWatchingVolumes();
        SRipEnd end;
        std::unique_ptr<CDRipperWindowController> controller;
        std::unique_ptr<CMediaAssetCDRipper> ripper;
        std::function<bool()> isOver;
        std::function<void()> afterPass = [] {};
        if (withWindow) {
            controller = std::make_unique<CDRipperWindowController>();
            controller->beginCDRip(assets);
            QApplication::processEvents();
            isOver = [&] { return controller->getMediaAssetCDRipper() == nullptr; };
            afterPass = [] { QApplication::processEvents(); };
        } else {
            ripper = std::make_unique<CMediaAssetCDRipper>(assets, nullptr, nullptr, &end);
            isOver = [&] { return end.mIsOver; };
        }
        state.ResumeTiming();
        Host::CDiscMonitor::insertImage(cue);
        Host::CDiscMonitor::pollNow();
        while (!isOver()) {
            auto start = std::chrono::steady_clock::now();
            loop.runOnePass();
            afterPass();
            longest = std::max(longest,
                               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            // The loop rests between passes as an idle event loop does, which leaves the cores to the workers.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        state.PauseTiming();
        if (library.getNames().size() != (size_t) kTrackCount)
            state.SkipWithError("not every track was ripped");
        ripper.reset();
        controller.reset();
        Host::CDiscMonitor::removeImage(cue);
        Host::CDiscMonitor::pollNow();
        loop.runOnePass();
        Host::CRunLoop::setMainStandIn(nullptr);
        sRunProgram({"find", rips, "-type", "f", "-delete"});
        state.ResumeTiming();
    }
    QFWindow::setColorRegistry(nullptr);
    CPreferences::remove(CDatabase::kAnalyzeInBackgroundPref);
    state.counters["longest_step_ms"] = longest * 1000.0;
    state.counters["tracks"] = kTrackCount;
    state.counters["audio_seconds"] = kTrackCount * CBenchmarkSupport::size(22500, 75) / 75.0;
}

void sRipThroughTheWindow(benchmark::State& state)
{
    sRip(state, true);
}

void sRipWithTheBareRipper(benchmark::State& state)
{
    sRip(state, false);
}

} // namespace

BENCHMARK(sRipThroughTheWindow)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(sRipWithTheBareRipper)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
