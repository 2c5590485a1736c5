// A colour changed as the colour window changes it, with two editors and a search window shown: the registry stores
// itself and tells every view that draws with the colour, and the views repaint on the next pass; against the same
// views' repaints asked for directly and drawn on the same pass.

#include "AudioEditBenchmarkSupport.h"
#include "Audio Edit/AudioEditWindowController.h"
#include "CAudioWaveformChannelGUIElement.h"
#include "CColor.h"
#include "CColorRegistry.h"
#include "CColorSet.h"
#include "CSearchSession.h"
#include "MediaAssetsColumnSettings.h"
#include "MediaFileBenchmarkSupport.h"
#include "ProgramRunner.h"
#include "QFAudioWaveformOverviewView.h"
#include "QFAudioWaveformView.h"
#include "QFAudioWaveformViewChannelUIView.h"
#include "QFPanel.h"
#include "QFWindow.h"
#include "Search/SearchWindowController.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Support = CAudioEditBenchmarkSupport;

constexpr SPref kColorsPref{"colorChangeBenchmarkColors"};
constexpr int kEditorCount = 2;

// A minute of stereo pink noise: the repaint draws what the window shows, whatever the take's length.
std::string sTake()
{
    std::string path = CMediaFileBenchmarkSupport::temporaryPath("ColorChangeBenchmarks.wav");
    if (!std::filesystem::exists(path))
        sRunProgram({"sox", "-n", "-r", "48000", "-b", "24", "-c", "2", path, "synth", "60", "pinknoise", "vol",
                     "0.5"});
    return path;
}

// The program's colours over a preference of their own, so that each change stores itself as the program's do.
CColorRegistry& sColors()
{
    static CColorRegistry* sRegistry = [] {
        auto* registry = new CColorRegistry(kColorsPref);
        CColorSet& preset1 = registry->addFactoryColorSet('Pre1');
        CColorSet& preset2 = registry->addFactoryColorSet('Pre2');
        CColorSet& preset3 = registry->addFactoryColorSet('Pre3');
        CAudioWaveformChannelGUIElement::registerColors(registry, 1, preset1, preset2, preset3);
        return registry;
    }();
    return *sRegistry;
}

// The waveform views draw with those colours while a benchmark's windows are made and shown, as the launch hands
// the views the program's; then they get back the ones they had, which another benchmark may hold only there.
class SViewColors {
public:
    SViewColors() : mOthers(sOthers()), mColors(sColors())
    {
        install(&mColors);
        // The windows' background: a benchmark before may have left them none.
        QFWindow::setColorRegistry(&mColors);
        QFPanel::setColorRegistry(&mColors);
    }
    ~SViewColors() { install(mOthers); }

private:
    // Whatever the views had before the first of these benchmarks gave them its own.
    static CColorRegistry* sOthers()
    {
        static CColorRegistry* sRegistry = CAudioWaveformChannelGUIElement::getColorRegistry();
        return sRegistry;
    }
    static void install(CColorRegistry* registry)
    {
        QFAudioWaveformView::setColorRegistry(registry);
        QFAudioWaveformOverviewView::setColorRegistry(registry);
    }

    CColorRegistry* mOthers;

public:
    CColorRegistry& mColors;
};

struct SShownWindows {
    std::vector<std::shared_ptr<AudioEditWindowController>> mEditors;
    std::shared_ptr<SearchWindowController> mSearch;
    // Every view of the editors that draws with the waveform colours.
    std::vector<QWidget*> mViews;
};

bool sShow(benchmark::State& state, SPlainMainLoop& main, SShownWindows& windows)
{
    sSetupMetadata();
    SError error = kNoError;
    windows.mSearch = SearchWindowController::searchWindowControllerWithWindowNibName("SearchWindow",
            new CSearchSession(), &error);
    if (windows.mSearch == nullptr) {
        state.SkipWithError("the search window was not made");
        return false;
    }
    windows.mSearch->showWindow();
    for (int index = 0; index < kEditorCount; index++) {
        auto session = std::make_unique<CAudioEditSession>(CMediaFileBenchmarkSupport::fileAt(sTake()), false);
        std::shared_ptr<AudioEditWindowController> editor = Support::shownWindow(state, std::move(session));
        if (editor == nullptr)
            return false;
        Support::runAction(main.mLoop, editor->getAudioEditSession());
        QWidget& window = editor->getWindow();
        // The view classes have no meta-object of their own (findChildren would take every widget): by type.
        for (QWidget* view : window.findChildren<QWidget*>())
            if ((dynamic_cast<QFAudioWaveformView*>(view) != nullptr) ||
                    (dynamic_cast<QFAudioWaveformOverviewView*>(view) != nullptr) ||
                    (dynamic_cast<QFAudioWaveformViewChannelUIView*>(view) != nullptr))
                windows.mViews.push_back(view);
        windows.mEditors.push_back(std::move(editor));
    }
    QApplication::processEvents();
    return true;
}

void sClose(SShownWindows& windows)
{
    for (std::shared_ptr<AudioEditWindowController>& editor : windows.mEditors)
        Support::closeWindow(editor);
    windows.mSearch->getWindow().hide();
    windows.mSearch.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// The windows shown over the views' colours, each iteration one step and the pass that draws what it asked for.
void sRunShown(benchmark::State& state, const std::function<void(CColorRegistry&, SShownWindows&)>& step)
{
    CMediaFileBenchmarkSupport::useOwnHome("colour-change-home");
    if (!Support::start(state))
        return;
    SViewColors colors;
    SPlainMainLoop main;
    SShownWindows windows;
    if (!sShow(state, main, windows))
        return;
    for (auto _ : state) {
        step(colors.mColors, windows);
        QApplication::processEvents();
    }
    state.counters["views"] = (double) windows.mViews.size();
    sClose(windows);
    Support::endShownWindows();
}

// The waveforms' background set through the registry, two colours in turn so that each is a change.
void sColourChangeRepainted(benchmark::State& state)
{
    const CColor shades[2] = {CColor(CColor::kKindRGB, 0.1F, 0.2F, 0.3F, 1.0F),
                              CColor(CColor::kKindRGB, 0.3F, 0.2F, 0.1F, 1.0F)};
    int turn = 0;
    sRunShown(state, [&](CColorRegistry& colors, SShownWindows&) {
        colors.setColor(CAudioWaveformChannelGUIElement::kColorGroupID, 'Back', shades[turn ^= 1]);
    });
}

// The same views' repaints asked for one by one.
void sDirectRepaints(benchmark::State& state)
{
    sRunShown(state, [](CColorRegistry&, SShownWindows& windows) {
        for (QWidget* view : windows.mViews)
            view->update();
    });
}

} // namespace

BENCHMARK(sColourChangeRepainted)->Unit(benchmark::kMillisecond);
BENCHMARK(sDirectRepaints)->Unit(benchmark::kMillisecond);
