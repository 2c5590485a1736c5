// The generic interface of the VST effects, offscreen, over the tests' effects:
//   - Parameters2000 (2,000 parameters, 16 programs) opened as the settings window opens it (the plug-in's
//     openEditor into a plug-in container of a shown window) until its view is first painted; beside a bare
//     QScrollArea of 2,000 rows of the same three widgets (a label, a slider, a label) holding the same texts,
//     put into the same container until first painted;
//   - a program change in the open view, until every row shows the program's values; beside the same 6,000
//     dispatcher calls (value, display, label of each parameter) and text sets done bare on the rows of the bare
//     view;
//   - Automating (automating its parameter from a thread of its own at 1 kHz) shown for 5 s (half a second in a
//     smoke run): the longest pass of the main loop, the gap between two firings of a repeating zero-delay timer.

#include "Audio Plugin UI/TQFAudioPluginUIUnit.h"
#include "Audio Plugin UI/VSTAudioPluginGenericUIParameterView.h"
#include "Audio Plugin UI/VSTAudioPluginGenericUIViewController.h"
#include "BenchmarkSupport.h"
#include "CBundle.h"
#include "CDictionaryX.h"
#include "CVSTAudioPlugin.h"
#include "PopUpButton.h"
#include "UIBenchmarkPluginContainer.h"
#include "UIBenchmarkWindowsScope.h"
#include "VSTPluginInterface.h"
#include "VSTTestPaths.h"

#include <benchmark/benchmark.h>

#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using TUnit = TQFAudioPluginUIUnit<CVSTAudioPlugin, VSTAudioPluginGenericUIViewController>;
using TRow = VSTAudioPluginGenericUIParameterView;

struct SScope : SUIBenchmarkWindowsScope {
    SScope() : SUIBenchmarkWindowsScope("vst-plugin-editors-home", "VST Plugin Editors Benchmark Log.txt") {}
};

// A test effect loaded; its record and bundle, made once a kind, live as long as the program, as the family's do.
// Null, the benchmark skipped, when it does not load.
std::unique_ptr<CVSTAudioPlugin> sLoad(benchmark::State& state, const char* kind)
{
    struct SKind {
        std::unique_ptr<Host::CBundle> mBundle;
        CVSTInfoRecord mRecord;
    };
    static std::map<std::string, SKind> sKinds;
    auto [found, isNew] = sKinds.try_emplace(kind);
    CVSTInfoRecord& record = found->second.mRecord;
    if (isNew) {
        found->second.mBundle.reset(Host::CBundle::create(std::string(SONARIUM_VST_TEST_EFFECTS) + "/" + kind + ".so"));
        record = CVSTInfoRecord{CString(kind), found->second.mBundle.get()};
    }
    auto plugin = std::make_unique<CVSTAudioPlugin>(&record, record.mBundle, CDictionaryX());
    if (plugin->openWithSettings() == kNoError)
        return plugin;
    state.SkipWithError("the test effect did not load");
    return nullptr;
}

// What a bare row shows: the texts the effect gives, read through the interface's own reading.
struct SBareRow {
    QLabel* mName;
    QSlider* mSlider;
    QLabel* mValue;
};

struct SBareView {
    // As high as the interface's view in the same container.
    SBareView(CVSTAudioPlugin& plugin, int height) : mRows((size_t) plugin.getNumParameters())
    {
        auto* document = new QWidget;
        for (size_t index = 0; index < mRows.size(); index++) {
            auto* row = new QWidget(document);
            row->setGeometry(0, (int) index * TRow::kRowHeight, TRow::kRowWidth, TRow::kRowHeight);
            SBareRow& bare = mRows[index];
            bare.mName = new QLabel(TRow::readEffectText(plugin, kVSTEffectGetParameterName, (int32_t) index), row);
            bare.mName->setGeometry(8, 2, 180, TRow::kRowHeight - 4);
            bare.mSlider = new QSlider(Qt::Horizontal, row);
            bare.mSlider->setRange(0, TRow::kSliderSteps);
            bare.mSlider->setGeometry(196, 2, 200, TRow::kRowHeight - 4);
            bare.mValue = new QLabel(row);
            bare.mValue->setGeometry(404, 2, TRow::kRowWidth - 412, TRow::kRowHeight - 4);
        }
        document->setMinimumSize(TRow::kRowWidth, (int) mRows.size() * TRow::kRowHeight);
        mScroll->setWidget(document);
        mScroll->setWidgetResizable(true);
        mScroll->resize(TRow::kRowWidth + 20, height);
    }

    // The effect's present values and texts on every row, as a refresh does.
    void show(CVSTAudioPlugin& plugin)
    {
        for (size_t index = 0; index < mRows.size(); index++) {
            auto parameter = (int32_t) index;
            mRows[index].mSlider->setValue((int) std::lround(plugin.getParameter(parameter) * TRow::kSliderSteps));
            mRows[index].mValue->setText(TRow::readEffectText(plugin, kVSTEffectGetParameterDisplay, parameter) +
                                         QLatin1Char(' ') +
                                         TRow::readEffectText(plugin, kVSTEffectGetParameterLabel, parameter));
        }
    }

    std::vector<SBareRow> mRows;
    QScrollArea* mScroll = new QScrollArea;
};

// Each opening timed from its start to the first paint of the view it put into the container, removed after it.
// One untimed first: the first window of the process pays for what Qt makes once (fonts, styles).
template <typename TOpen> void sTimeFirstPaints(benchmark::State& state, SShownPluginContainer& shown, TOpen open)
{
    CFirstPaintWatch watch;
    (void) open();
    shown.removeView();
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        QWidget* view = open();
        watch.watch(view);
        bool isPainted = (view != nullptr) && watch.waitForPaint();
        state.SetIterationTime((double) clock.nsecsElapsed() / 1e9);
        shown.removeView();
        if (!isPainted) {
            state.SkipWithError("the view was never painted");
            return;
        }
    }
}

// The benchmark's scope, the effect loaded and a shown container to open it in; without the effect, skipped.
struct SEffectBench {
    SEffectBench(benchmark::State& state, const char* kind) : mPlugin(sLoad(state, kind)) {}

    SScope mScope;
    std::unique_ptr<CVSTAudioPlugin> mPlugin;
    SShownPluginContainer mShown;
    SPluginUIInfo mInfo = mShown.getUIInfo();
};

void sOpenParameters2000(benchmark::State& state)
{
    SEffectBench bench(state, "Parameters2000");
    if (bench.mPlugin == nullptr)
        return;
    sTimeFirstPaints(state, bench.mShown, [&]() -> QWidget* {
        (void) bench.mPlugin->openEditor(bench.mInfo);
        QWidget* view = bench.mShown.getView();
        bench.mPlugin->closeEditor(bench.mInfo, false);
        return view;
    });
    state.counters["rows"] = (double) bench.mPlugin->getNumParameters();
}

void sBareRows2000(benchmark::State& state)
{
    SEffectBench bench(state, "Parameters2000");
    if (bench.mPlugin == nullptr)
        return;
    PluginContainerView& container = *bench.mShown.mContainer;
    sTimeFirstPaints(state, bench.mShown, [&]() -> QWidget* {
        SBareView bare(*bench.mPlugin, container.maximumContentSize().height());
        bare.show(*bench.mPlugin);
        container.setPluginView(bare.mScroll, true);
        return bare.mScroll;
    });
    state.counters["rows"] = (double) bench.mPlugin->getNumParameters();
}

// Turn by turn the first and the second program, the changes alone timed.
template <typename TChange> void sTimeProgramChanges(benchmark::State& state, TChange change)
{
    QApplication::processEvents();
    int turn = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        change(++turn % 2);
        state.SetIterationTime((double) clock.nsecsElapsed() / 1e9);
    }
}

void sProgramChange(benchmark::State& state)
{
    SEffectBench bench(state, "Parameters2000");
    if (bench.mPlugin == nullptr)
        return;
    (void) bench.mPlugin->openEditor(bench.mInfo);
    VSTAudioPluginGenericUIViewController& controller = *TUnit::sFindViewControllerForPlugin(*bench.mPlugin);
    QList<QAction*> programs = controller.getCurrentProgramPopUpButton()->getPopUpMenu().actions();
    sTimeProgramChanges(state, [&](int program) { programs[program]->trigger(); });
    bench.mPlugin->closeEditor(bench.mInfo, false);
    bench.mShown.removeView();
}

void sBareProgramChange(benchmark::State& state)
{
    SEffectBench bench(state, "Parameters2000");
    if (bench.mPlugin == nullptr)
        return;
    SBareView bare(*bench.mPlugin, bench.mShown.mContainer->maximumContentSize().height());
    bench.mShown.mContainer->setPluginView(bare.mScroll, true);
    sTimeProgramChanges(state, [&](int program) {
        bench.mPlugin->setProgram(program);
        bare.show(*bench.mPlugin);
    });
    bench.mShown.removeView();
}

void sAutomating(benchmark::State& state)
{
    SEffectBench bench(state, "Automating");
    if (bench.mPlugin == nullptr)
        return;
    double seconds = CBenchmarkSupport::isSmokeRun() ? 0.5 : 5.0;
    double longestPass = 0.0;
    for (auto _ : state) {
        (void) bench.mPlugin->openEditor(bench.mInfo);
        QElapsedTimer whole;
        QElapsedTimer pass;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            longestPass = std::max(longestPass, (double) pass.nsecsElapsed() / 1e9);
            pass.start();
        });
        whole.start();
        pass.start();
        timer.start(0);
        sRunUIEventsUntil([&] { return (double) whole.elapsed() / 1000.0 >= seconds; });
        timer.stop();
        state.SetIterationTime(longestPass);
        bench.mPlugin->closeEditor(bench.mInfo, false);
        bench.mShown.removeView();
    }
    state.counters["longest_pass"] = longestPass;
    state.counters["seconds"] = seconds;
}

} // namespace

BENCHMARK(sOpenParameters2000)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(sBareRows2000)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(sProgramChange)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(sBareProgramChange)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(sAutomating)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
