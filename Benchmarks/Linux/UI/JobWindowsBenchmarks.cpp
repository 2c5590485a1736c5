// What showing a conversion costs the conversion: eight ten-minute 16-bit stereo WAVE files (one second each in a
// smoke run; SONARIUM_JOB_WINDOWS_BENCH_INPUTS names a folder of them, which the comparison script makes with sox)
// converted to 24-bit WAVE by the processor on the plain main loop, once with the progress sheet shown on an
// offscreen window, fed by every event and with Qt's events handled after each pass, and once headless.

#include "BenchmarkSupport.h"
#include "CColorRegistry.h"
#include "CColorSet.h"
#include "CEvent.h"
#include "CEventHandler.h"
#include "MediaAssetProcessorProgressWindow.h"
#include "MediaAssetProcessorUIHandler.h"
#include "MediaAssetProcessorUIPrompts.h"
#include "MediaFileBenchmarkSupport.h"
#include "QFWindow.h"
#include "SProcessorConversion.h"
#include "UIBenchmarkApplication.h"
#include "../../../Tests/Media Processors/SPipelineFixtures.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kFileCount = 8;

// The folder of the inputs, made once.
std::string sInputFolder()
{
    if (const char* given = std::getenv("SONARIUM_JOB_WINDOWS_BENCH_INPUTS"))
        return given;
    static const std::string sMade = [] {
        std::string folder = CMediaFileBenchmarkSupport::temporaryPath("job-windows-inputs");
        sRunProgram({"mkdir", "-p", folder});
        std::string seconds = std::to_string(CBenchmarkSupport::size(600, 1));
        for (int index = 0; index < kFileCount; index++)
            sRunProgram({"sox", "-n", "-b", "16", "-r", "44100", "-c", "2", folder + "/take" + std::to_string(index) +
                         ".wav", "synth", seconds, "sine", std::to_string(220 + (index * 55)), "vol", "0.5"});
        return folder;
    }();
    return sMade;
}

// The window of the job as the search and convert windows run one: the sheet begun and ended through the
// handler, fed from the job's events.
struct SShownJobWindow : MediaAssetProcessorUIHandler, CEventHandler {
    SShownJobWindow()
    {
        mColors.addFactoryColorSet('Pre1');
        QFWindow::setColorRegistry(&mColors);
        mWindow = std::make_unique<QFWindow>(nullptr, Qt::Window);
        mWindow->resize(640, 420);
        mWindow->show();
        mProgress = new MediaAssetProcessorProgressWindow(mWindow.get());
        // Drawn once before the timing, as a window that is up already has been: fonts and styles loaded.
        mProgress->beginSheet(mWindow.get());
        QApplication::processEvents();
        mProgress->endSheet();
        QApplication::processEvents();
    }
    ~SShownJobWindow() override
    {
        mWindow.reset();
        QFWindow::setColorRegistry(nullptr);
    }

    void mediaAssetProcessorShowSheet(CMediaAssetProcessor*) override { mProgress->beginSheet(mWindow.get()); }
    void mediaAssetProcessorHideSheet(CMediaAssetProcessor*) override { mProgress->endSheet(); }
    SError handleEvent(const CEvent& event) override
    {
        if (event.getKind() == CMediaAssetProcessor::kKindStarted) {
            mProgress->resetUI();
            mProgress->updateUIProgressMessage(*static_cast<const CString*>(
                    event.getObjectParameter(CMediaAssetProcessor::kParameterStartText)));
        } else if (event.getKind() == CMediaAssetProcessor::kKindProgress) {
            mProgress->updateUIFromEvent(event);
            mUpdates++;
        } else if (event.getKind() == CMediaAssetProcessor::kKindFinished) {
            mProgress->endSheet();
        }
        return kNoError;
    }

    CColorRegistry mColors;
    std::unique_ptr<QFWindow> mWindow;
    MediaAssetProcessorProgressWindow* mProgress;
    int mUpdates = 0;
};

void sConvertEight(benchmark::State& state, bool withSheet)
{
    SUIBenchmarkApplication::start();
    CMediaFileBenchmarkSupport::startUp("JobWindowsBenchmarks.log");
    std::string folder = sInputFolder();
    SPipelineLibrary library(CFolderX(CURLCFImplementation(CString(folder.c_str()), true, 0)));
    CMediaAssetArray assets;
    for (int index = 0; index < kFileCount; index++) {
        std::string name = "take" + std::to_string(index) + ".wav";
        CBenchmarkSupport::readFileInBlocks((folder + "/" + name).c_str(), 1 << 20);
        if (CMediaAsset* asset = library.addAsset({name}))
            assets.add(asset);
    }
    if (assets.getCount() != kFileCount) {
        state.SkipWithError("the inputs are not readable WAVE files");
        return;
    }
    CMediaAssetProcessSettings settings;
    settings.mFileMediaInfo = *sMakeOutputInfo(SOutputFormat{'WAVE', 'NONE', 24, 2, 44100.0f});
    settings.mDestFolder = CMediaFileBenchmarkSupport::outputFolder(withSheet ? "job-windows-shown" : "job-windows-headless");
    settings.mDitheringOption = 0;

    SProcessorConversionMeasures measures;
    if (!withSheet) {
        sTimeConversions(state, settings, assets, measures);
        state.counters["longest_step_ms"] = measures.mLongestStep * 1000.0;
        return;
    }
    MediaAssetProcessorUIPrompts::install();
    SShownJobWindow shown;
    SMediaAssetProcessorUIInfo info{static_cast<MediaAssetProcessorUIHandler*>(&shown), shown.mWindow.get(),
                                    -INFINITY, nullptr};
    sTimeConversions(state, settings, assets, measures,
                     {&info, &shown, [] { QApplication::processEvents(); }});
    CMediaAssetProcessorUI::setInterface(nullptr);
    state.counters["longest_step_ms"] = measures.mLongestStep * 1000.0;
    state.counters["progress_updates"] = shown.mUpdates;
}

void sConvertEightWithSheetShown(benchmark::State& state)
{
    sConvertEight(state, true);
}

void sConvertEightHeadless(benchmark::State& state)
{
    sConvertEight(state, false);
}

} // namespace

BENCHMARK(sConvertEightWithSheetShown)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(sConvertEightHeadless)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
