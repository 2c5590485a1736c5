// The generic view of the LV2 effects (swh's, under /usr/lib/lv2; skipped when none is installed), offscreen:
//   - every swh effect's view opened as the settings window opens it (the plug-in's openEditor into a plug-in
//     container of a shown window, its unit instantiated beforehand) until the view is first painted, all of them
//     an iteration, the slowest effect's mean as a counter; beside the same effects instantiated and freed bare
//     through lilv;
//   - 1,000 moves of the amplifier's slider, one a pass of the main loop, in the settings window while its preview
//     plays on the null device at real-time pace: the longest pass of the loop (the gap between two firings of a
//     repeating zero-delay timer) and the player's underruns as counters.

#include "Audio Plugin UI/AUPluginSettingsViewManager.h"
#include "Audio Plugin UI/TQFAudioPluginUIUnit.h"
#include "Audio Plugins/AudioPluginSettingsWindowController.h"
#include "AudioUnitGenericView.h"
#include "BenchmarkSupport.h"
#include "CAUAudioPlugin.h"
#include "CAudioComponent.h"
#include "CAudioPluginRegistry.h"
#include "CMediaAssetArray.h"
#include "CMediaAssetPlayer.h"
#include "LV2TestBundles.h"
#include "PlaybackControlsUIHelper.h"
#include "ProgramRunner.h"
#include "SEnvironmentScope.h"
#include "UIBenchmarkPluginContainer.h"
#include "UIBenchmarkWindowsScope.h"
#include "../../../Tests/Media Processors/SPipelineFixtures.h"

#include <benchmark/benchmark.h>
#include <lilv/lilv.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kSWHURIPrefix = "http://plugin.org.uk/swh-plugins/";
using TAUPluginUIUnit = TQFAudioPluginUIUnit<CAUAudioPlugin, AUPluginSettingsViewManager>;

struct SScope : SUIBenchmarkWindowsScope {
    SScope() : SUIBenchmarkWindowsScope("lv2-plugin-views-home", "LV2 Plugin Views Benchmark Log.txt") {}
};

// The swh effects of the component list, in its order.
std::vector<const Host::CAudioComponent*> sSWHComponents()
{
    std::vector<const Host::CAudioComponent*> components;
    for (const Host::CAudioComponent* component = Host::CAudioComponent::findNext(nullptr, {0, 0, 0});
         component != nullptr; component = Host::CAudioComponent::findNext(component, {0, 0, 0}))
        if (component->getURI().rfind(kSWHURIPrefix, 0) == 0)
            components.push_back(component);
    return components;
}

struct SLoadedPlugin {
    std::string mURI;
    std::unique_ptr<CAUAudioPlugin> mPlugin;
};

// The effects whose units could be instantiated, each loaded once, made once for the program.
std::vector<SLoadedPlugin>& sLoadedPlugins()
{
    static std::vector<SLoadedPlugin> sPlugins = [] {
        std::vector<SLoadedPlugin> plugins;
        for (const Host::CAudioComponent* component : sSWHComponents()) {
            auto plugin =
                    std::make_unique<CAUAudioPlugin>(*component, CString(component->getName().c_str()), CDictionaryX());
            if (plugin->loadInstance() == kNoError)
                plugins.push_back({component->getURI(), std::move(plugin)});
        }
        return plugins;
    }();
    return sPlugins;
}

// The view opened and first painted, then closed and removed: the seconds to the paint, negative without one.
double sTimeFirstPaint(SShownPluginContainer& shown, CAUAudioPlugin& plugin)
{
    SPluginUIInfo info = shown.getUIInfo();
    QElapsedTimer clock;
    clock.start();
    CFirstPaintWatch watch;
    watch.watchWhere([](const QObject* object) { return dynamic_cast<const AudioUnitGenericView*>(object) != nullptr; });
    (void) plugin.openEditor(info);
    bool isPainted =
            (shown.mContainer->findChild<QWidget*>(QStringLiteral("auView")) != nullptr) && watch.waitForPaint();
    double seconds = (double) clock.nsecsElapsed() / 1e9;
    plugin.closeEditor(info, false);
    shown.removeView();
    return isPainted ? seconds : -1.0;
}

void sOpenGenericViews(benchmark::State& state)
{
    SScope scope;
    std::vector<SLoadedPlugin>& plugins = sLoadedPlugins();
    if (plugins.empty()) {
        state.SkipWithError("swh-lv2 is not installed");
        return;
    }
    SShownPluginContainer shown;
    // The first window of the process pays for what Qt makes once (fonts, styles).
    (void) sTimeFirstPaint(shown, *plugins.front().mPlugin);
    std::vector<double> totals(plugins.size(), 0.0);
    for (auto _ : state) {
        double iteration = 0.0;
        for (size_t index = 0; index < plugins.size(); index++) {
            double seconds = sTimeFirstPaint(shown, *plugins[index].mPlugin);
            if (seconds < 0.0) {
                state.SkipWithError("a view was never painted");
                return;
            }
            totals[index] += seconds;
            iteration += seconds;
        }
        state.SetIterationTime(iteration);
    }
    size_t slowest = (size_t) (std::max_element(totals.begin(), totals.end()) - totals.begin());
    state.SetLabel(plugins[slowest].mPlugin->getName().getCString().getBytes());
    state.counters["plugins"] = (double) plugins.size();
    state.counters["slowest"] = totals[slowest] / (double) state.iterations();
}

// The same effects bare: lilv's own world over its default path, each plug-in found by its URI.
struct SBareLV2 {
    SBareLV2() : mWorld(lilv_world_new())
    {
        lilv_world_load_all(mWorld);
        const LilvPlugins* all = lilv_world_get_all_plugins(mWorld);
        for (const SLoadedPlugin& plugin : sLoadedPlugins()) {
            LilvNode* uri = lilv_new_uri(mWorld, plugin.mURI.c_str());
            if (const LilvPlugin* found = lilv_plugins_get_by_uri(all, uri))
                mPlugins.push_back(found);
            lilv_node_free(uri);
        }
    }
    ~SBareLV2() { lilv_world_free(mWorld); }

    // Made before the clock starts, for the port count of the largest plug-in; zeros, a control's value or samples.
    float* portBuffer(uint32_t port) { return mPortBuffers[port].data(); }
    void makePortBuffers()
    {
        uint32_t ports = 0;
        for (const LilvPlugin* plugin : mPlugins)
            ports = std::max(ports, lilv_plugin_get_num_ports(plugin));
        mPortBuffers.assign(ports, std::vector<float>(Host::CAudioUnit::kMaximumFramesPerSlice, 0.0F));
    }
    std::vector<std::vector<float>> mPortBuffers;

    LilvWorld* mWorld;
    std::vector<const LilvPlugin*> mPlugins;
};

void sInstantiateBare(benchmark::State& state)
{
#if defined(__SANITIZE_ADDRESS__)
    // swh's hermes filter frees in its clean-up a pointer it never allocated: glibc lets it pass, the sanitizer
    // stops the program (our own unit never frees one it has not run, which is what the views need).
    state.SkipWithError("not under AddressSanitizer: an swh effect's clean-up frees a pointer it never allocated");
    return;
#endif
    SScope scope;
    SBareLV2 bare;
    if (bare.mPlugins.empty()) {
        state.SkipWithError("swh-lv2 is not installed");
        return;
    }
    bare.makePortBuffers();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        for (const LilvPlugin* plugin : bare.mPlugins) {
            LilvInstance* instance = lilv_plugin_instantiate(plugin, 44100.0, nullptr);
            // One whose library lacks a symbol no host loads for it (mbeq's FFT) is passed over, as lilv fails it.
            if (instance == nullptr)
                continue;
            // Some swh effects free in their clean-up what only activation allocated, and activate with their ports
            // connected: each port gets a buffer of its own, as the host's unit gives it.
            for (uint32_t port = 0; port < lilv_plugin_get_num_ports(plugin); port++)
                lilv_instance_connect_port(instance, port, bare.portBuffer(port));
            lilv_instance_activate(instance);
            lilv_instance_deactivate(instance);
            lilv_instance_free(instance);
        }
        state.SetIterationTime((double) clock.nsecsElapsed() / 1e9);
    }
    state.counters["plugins"] = (double) bare.mPlugins.size();
}

// Where the family's scan would have put it: the settings window asks the registry for the plug-in's presets.
void sRegisterPluginName(const CString& name)
{
    for (UInt32 index = 0; index < CAudioPluginRegistry::getAudioPluginInfoCount('AuUn'); index++) {
        CString registered;
        bool isEnabled = false;
        CAudioPluginRegistry::getAudioPluginInfoAtIndex('AuUn', index, &registered, &isEnabled);
        if (registered == name)
            return;
    }
    CAudioPluginRegistry::registerAudioPluginInfo(
            'AuUn', name, [](const CString&) { return true; },
            [](const CString&, const CDictionaryX&) -> CAudioPlugin* { return nullptr; });
}

// The slider moves while the preview plays, driven by a repeating zero-delay timer that makes one move a firing
// and keeps the longest gap between two firings: the longest pass of the main loop. It waits for the preview to
// have played before the first move, and ends the window after the last.
class CSliderMoves : public QObject {
public:
    CSliderMoves(AudioPluginSettingsWindowController& controller, CAUAudioPlugin& plugin, int64_t moves) :
        mController(controller), mPlugin(plugin), mMoves(moves)
    {
        connect(&mTimer, &QTimer::timeout, this, [this] { pass(); });
        mTimer.start(0);
        mClock.start();
    }

    double mLongestPass = 0.0;
    UInt64 mUnderruns = 0;
    bool mIsDone = false;

private:
    PlaybackControlsUIHelper& getControls() const { return *mController.getPlaybackControlsUIHelper(); }

    void pass()
    {
        if (mSlider == nullptr)
            return start();
        double gap = (double) mClock.nsecsElapsed() / 1e9;
        mClock.start();
        mLongestPass = std::max(mLongestPass, gap);
        if (mMove == mMoves)
            return finish();
        // Page up, two steps down, page down, a step up: the slider wanders about its middle.
        constexpr QAbstractSlider::SliderAction kActions[] = {
                QAbstractSlider::SliderPageStepAdd, QAbstractSlider::SliderSingleStepSub,
                QAbstractSlider::SliderSingleStepSub, QAbstractSlider::SliderPageStepSub,
                QAbstractSlider::SliderSingleStepAdd};
        mSlider->triggerAction(kActions[mMove % std::size(kActions)]);
        mMove++;
    }
    // The preview started once, the moves once it has played for a tenth of a second.
    void start()
    {
        if (!mIsPlaying) {
            AUPluginSettingsViewManager* manager = TAUPluginUIUnit::sFindViewControllerForPlugin(mPlugin);
            if ((manager == nullptr) || (manager->getView()->getRowCount() == 0))
                return finish();
            mRowSlider = manager->getView()->getRow(0).mSlider;
            getControls().play();
            mIsPlaying = true;
        }
        if (mClock.elapsed() > kUIBenchmarkWaitLimitMilliseconds)
            return finish();
        if (getControls().getCurrentTime().getSecondCount() < 0.1F)
            return;
        mSlider = mRowSlider;
        mClock.start();
    }
    void finish()
    {
        mTimer.stop();
        mIsDone = (mSlider != nullptr) && (mMove == mMoves);
        mUnderruns = getControls().getMediaAssetPlayer().getUnderrunCount();
        getControls().stop();
        mController.getCancelButton()->click();
    }

    AudioPluginSettingsWindowController& mController;
    CAUAudioPlugin& mPlugin;
    int64_t mMoves;
    int64_t mMove = 0;
    bool mIsPlaying = false;
    QSlider* mRowSlider = nullptr;
    QSlider* mSlider = nullptr;
    QTimer mTimer;
    QElapsedTimer mClock;
};

void sSliderMovesWhilePreviewing(benchmark::State& state)
{
    SScope scope;
    const Host::CAudioComponent* amp = sFindLV2Component(kSWHAmpURI);
    if (amp == nullptr) {
        state.SkipWithError("swh-lv2 is not installed");
        return;
    }
    CString name(amp->getName().c_str());
    sRegisterPluginName(name);
    SEnvironmentScope environment{{{"SONARIUM_AUDIO_OUTPUT", "null"}}};
    SPipelineLibrary library;
    // Long enough for the moves at any pace the machine allows.
    if (sRunProgram({"sox", "-D", "-n", "-r", "48000", "-b", "16", "-c", "2", library.getPath("preview.wav"),
                     "synth", "120", "sine", "440"}) != 0) {
        state.SkipWithError("no preview sound (is sox installed?)");
        return;
    }
    CMediaAssetArray assets;
    assets.add(library.addAsset({"preview.wav"}));
    int64_t moves = CBenchmarkSupport::size(1000, 100);
    double longestPass = 0.0;
    UInt64 underruns = 0;
    for (auto _ : state) {
        CAUAudioPlugin plugin(*amp, name, CDictionaryX());
        auto controller = AudioPluginSettingsWindowController::audioPluginSettingsWindowController();
        std::unique_ptr<CSliderMoves> run;
        QTimer::singleShot(0, [&] { run = std::make_unique<CSliderMoves>(*controller, plugin, moves); });
        controller->showSettingsForPlugin(plugin, assets);
        if ((run == nullptr) || !run->mIsDone) {
            state.SkipWithError("the preview did not play or the amplifier has no slider");
            return;
        }
        state.SetIterationTime(run->mLongestPass);
        longestPass = std::max(longestPass, run->mLongestPass);
        underruns += run->mUnderruns;
    }
    state.counters["moves"] = (double) moves;
    state.counters["longest_pass"] = longestPass;
    state.counters["underruns"] = (double) underruns;
}

} // namespace

BENCHMARK(sOpenGenericViews)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(sInstantiateBare)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(sSliderMovesWhilePreviewing)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
