// The built-in plug-ins' interfaces, offscreen, each beside the bare work it comes down to:
//   - each interface opened as the settings window opens it (the plug-in's openEditor into a plug-in container of a
//     shown window) until its view is first painted, beside a bare QWidget holding standard Qt controls of the same
//     kinds and numbers (counted on the interface's own view), put into the same container until first painted
//     (argument: the interface, in the order of sEditors);
//   - a watermark sound imported through the interface (its import item, the open panel answered with the file on
//     the next pass of the loop) until the plug-in holds it, beside the plug-in's loadWatermarkSoundFromFile alone on
//     the same file: a 10-minute 48 kHz stereo WAVE made once with sox into the benchmark's own home.

#include "Audio Plugin UI/QFWatermarkAudioPluginUIViewController.h"
#include "Audio Plugin UI/TQFAudioPluginUIUnit.h"
#include "BenchmarkSupport.h"
#include "CColorRegistry.h"
#include "CQFDCOffsetAudioPlugin.h"
#include "CQFGainAudioPlugin.h"
#include "CQFInsertSilenceAudioPlugin.h"
#include "CQFInvertAudioPlugin.h"
#include "CQFSwapChannelsAudioPlugin.h"
#include "CQFTrimAudioPlugin.h"
#include "CQFWatermarkAudioPlugin.h"
#include "CRunLoop.h"
#include "FilePanels.h"
#include "MediaFileBenchmarkSupport.h"
#include "PluginContainerView.h"
#include "PopUpButton.h"
#include "ProgramRunner.h"
#include "QFPanel.h"
#include "QFWindow.h"
#include "SPluginUIInfo.h"
#include "UIBenchmarkApplication.h"
#include "UIBenchmarkPluginContainer.h"
#include "UIBenchmarkWindowsScope.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kHomeName = "built-in-plugin-editors-home";
// The windows' benchmark scope with this program's home and log.
struct SScope : SUIBenchmarkWindowsScope {
    SScope() : SUIBenchmarkWindowsScope(kHomeName, "Built-in Plugin Editors Benchmark Log.txt") {}
};

struct SEditor {
    const char* mName;
    std::function<std::unique_ptr<CAudioPlugin>()> mMakePlugin;
};

template <typename TPlugin> std::unique_ptr<CAudioPlugin> sDefault()
{
    return std::make_unique<TPlugin>(std::decay_t<decltype(std::declval<TPlugin>().getPluginSettings())>());
}

const std::vector<SEditor>& sEditors()
{
    static const std::vector<SEditor> sEditors = {
            {"gain", sDefault<CQFGainAudioPlugin>},
            {"DC offset", sDefault<CQFDCOffsetAudioPlugin>},
            {"insert silence", sDefault<CQFInsertSilenceAudioPlugin>},
            {"trim", sDefault<CQFTrimAudioPlugin>},
            {"invert", sDefault<CQFInvertAudioPlugin>},
            {"swap channels", sDefault<CQFSwapChannelsAudioPlugin>},
            {"watermark", sDefault<CQFWatermarkAudioPlugin>},
    };
    return sEditors;
}

// The kinds of standard control a bare view is made of, in the order they are tried (a check box is a button).
enum class EKind { kRadioButton, kCheckBox, kPopUp, kPushButton, kLabel, kLineEdit, kSlider, kPlain };

EKind sKind(const QWidget& widget)
{
    if (qobject_cast<const QRadioButton*>(&widget) != nullptr)
        return EKind::kRadioButton;
    if (qobject_cast<const QCheckBox*>(&widget) != nullptr)
        return EKind::kCheckBox;
    if (dynamic_cast<const PopUpButton*>(&widget) != nullptr)
        return EKind::kPopUp;
    if (qobject_cast<const QAbstractButton*>(&widget) != nullptr)
        return EKind::kPushButton;
    if (qobject_cast<const QLabel*>(&widget) != nullptr)
        return EKind::kLabel;
    if (qobject_cast<const QLineEdit*>(&widget) != nullptr)
        return EKind::kLineEdit;
    if (qobject_cast<const QAbstractSlider*>(&widget) != nullptr)
        return EKind::kSlider;
    return EKind::kPlain;
}

// The shown widgets inside an interface's view (not the view itself); a pop-up with the number of its items.
struct SControls {
    std::vector<EKind> mKinds;
    std::vector<int> mPopUpItemCounts;
};

SControls sCountControls(const QWidget& view)
{
    SControls controls;
    for (const QWidget* widget : view.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&view))
            continue;
        controls.mKinds.push_back(sKind(*widget));
        if (const auto* popUp = dynamic_cast<const PopUpButton*>(widget))
            controls.mPopUpItemCounts.push_back((int) popUp->getPopUpMenu().actions().size());
    }
    return controls;
}

QWidget* sMakeControl(EKind kind, QWidget& parent, std::vector<int>::const_iterator& popUpItemCount)
{
    switch (kind) {
        case EKind::kRadioButton:
            return new QRadioButton(QStringLiteral("Radio"), &parent);
        case EKind::kCheckBox:
            return new QCheckBox(QStringLiteral("Check"), &parent);
        case EKind::kPopUp: {
            auto* button = new QPushButton(QStringLiteral("Pop-up"), &parent);
            auto* menu = new QMenu(button);
            for (int item = 0; item < *popUpItemCount; item++)
                menu->addAction(QStringLiteral("Item %1").arg(item));
            ++popUpItemCount;
            button->setMenu(menu);
            return button;
        }
        case EKind::kPushButton:
            return new QPushButton(QStringLiteral("Button"), &parent);
        case EKind::kLabel:
            return new QLabel(QStringLiteral("Label:"), &parent);
        case EKind::kLineEdit:
            return new QLineEdit(QStringLiteral("0:00:00"), &parent);
        case EKind::kSlider:
            return new QSlider(Qt::Horizontal, &parent);
        case EKind::kPlain:
            break;
    }
    return new QWidget(&parent);
}

// The controls in a grid of four columns, in the order they were counted.
QWidget* sMakeBareView(const SControls& controls)
{
    constexpr int kColumns = 4;
    auto* view = new QWidget();
    auto* grid = new QGridLayout(view);
    auto popUpItemCount = controls.mPopUpItemCounts.cbegin();
    for (size_t index = 0; index < controls.mKinds.size(); index++)
        grid->addWidget(sMakeControl(controls.mKinds[index], *view, popUpItemCount), (int) index / kColumns,
                        (int) index % kColumns);
    view->resize(view->sizeHint());
    return view;
}

// Each opening timed from its start to the first paint of the view it put into the container, which is removed
// after it. One opening untimed first: the first window of the process pays for what Qt makes once (fonts, styles).
void sTimeFirstPaints(benchmark::State& state, SShownPluginContainer& shown, const std::function<void()>& open,
                      const std::function<void()>& close)
{
    CFirstPaintWatch watch;
    open();
    close();
    shown.removeView();
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        open();
        watch.watch(shown.getView());
        bool isPainted = watch.waitForPaint();
        state.SetIterationTime((double) clock.nsecsElapsed() / 1e9);
        close();
        shown.removeView();
        if (!isPainted) {
            state.SkipWithError("the view was never painted");
            return;
        }
    }
}

void sOpenEditor(benchmark::State& state)
{
    SScope scope;
    const SEditor& editor = sEditors()[(size_t) state.range(0)];
    std::unique_ptr<CAudioPlugin> plugin = editor.mMakePlugin();
    SShownPluginContainer shown;
    SPluginUIInfo info = shown.getUIInfo();
    size_t controls = 0;
    sTimeFirstPaints(state, shown, [&] { (void) plugin->openEditor(info); },
                     [&] {
                         controls = sCountControls(*shown.getView()).mKinds.size();
                         plugin->closeEditor(info, false);
                     });
    state.SetLabel(editor.mName);
    state.counters["controls"] = (double) controls;
}

void sBareEditor(benchmark::State& state)
{
    SScope scope;
    const SEditor& editor = sEditors()[(size_t) state.range(0)];
    std::unique_ptr<CAudioPlugin> plugin = editor.mMakePlugin();
    SShownPluginContainer shown;
    SPluginUIInfo info = shown.getUIInfo();
    (void) plugin->openEditor(info);
    SControls controls = sCountControls(*shown.getView());
    plugin->closeEditor(info, false);
    shown.removeView();
    sTimeFirstPaints(state, shown, [&] { shown.mContainer->setPluginView(sMakeBareView(controls), true); }, [] {});
    state.SetLabel(editor.mName);
    state.counters["controls"] = (double) controls.mKinds.size();
}

// The sound, made once in the home: 10 minutes (a second in a smoke run) of 48 kHz stereo.
std::string sWatermarkFile(benchmark::State& state)
{
    int64_t seconds = CBenchmarkSupport::size(600, 1);
    std::string path = CMediaFileBenchmarkSupport::temporaryPath(kHomeName) + "/watermark-48k-stereo-" +
            std::to_string(seconds) + "s.wav";
    if (!std::filesystem::exists(path)) {
        std::string unfinished = path + ".making.wav";
        if ((sRunProgram({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", unfinished, "synth",
                          std::to_string(seconds), "sine", "880", "vol", "0.5"}) != 0) ||
            !std::filesystem::exists(unfinished)) {
            state.SkipWithError("no watermark file (is sox installed?)");
            return {};
        }
        std::filesystem::rename(unfinished, path);
    }
    return path;
}

// The open panel answered with the file on the next pass of the loop, as a user's click comes.
class CAnsweringPanels : public FilePanels {
public:
    explicit CAnsweringPanels(std::string path) : mPath(std::move(path)) { FilePanels::setCurrent(this); }
    ~CAnsweringPanels() override { FilePanels::setCurrent(nullptr); }

    void beginSavePanel(const SFilePanelRequest&, QWidget*, Completion completion) override
    {
        QTimer::singleShot(0, [completion = std::move(completion), path = mPath] { completion(true, {path}); });
    }
    void beginOpenPanel(const SFilePanelRequest& request, QWidget* window, Completion completion) override
    {
        beginSavePanel(request, window, std::move(completion));
    }

private:
    std::string mPath;
};

using TWatermarkUnit = TQFAudioPluginUIUnit<CQFWatermarkAudioPlugin, QFWatermarkAudioPluginUIViewController>;

void sImportWatermark(benchmark::State& state)
{
    SScope scope;
    std::string path = sWatermarkFile(state);
    if (path.empty())
        return;
    CAnsweringPanels panels(path);
    SShownPluginContainer shown;
    SPluginUIInfo info = shown.getUIInfo();
    size_t bytes = 0;
    for (auto _ : state) {
        CQFWatermarkAudioPlugin plugin{CQFWatermarkAudioPluginSettings()};
        (void) plugin.openEditor(info);
        QFWatermarkAudioPluginUIViewController& viewController = *TWatermarkUnit::sFindViewControllerForPlugin(plugin);
        QAction* importItem = viewController.getWatermarkPopUpButton()->getPopUpMenu().findChild<QAction*>(
                QStringLiteral("importWatermark:"));
        QElapsedTimer clock;
        clock.start();
        importItem->trigger();
        // The controller's own copy, read without copying the sound: it has the sound once the plug-in was handed it.
        bool isImported =
                sRunUIEventsUntil([&viewController] { return !viewController.getPluginSettings().mAudioData.isEmpty(); });
        state.SetIterationTime((double) clock.nsecsElapsed() / 1e9);
        bytes = viewController.getPluginSettings().mAudioData.getSize();
        plugin.closeEditor(info, true);
        shown.removeView();
        if (!isImported) {
            state.SkipWithError("the sound was not imported");
            return;
        }
    }
    state.counters["bytes"] = (double) bytes;
}

void sLoadWatermarkFile(benchmark::State& state)
{
    SScope scope;
    std::string path = sWatermarkFile(state);
    if (path.empty())
        return;
    CFileX file = CMediaFileBenchmarkSupport::fileAt(path);
    size_t bytes = 0;
    for (auto _ : state) {
        CQFWatermarkAudioPluginSettings settings;
        QElapsedTimer clock;
        clock.start();
        bool isLoaded = CQFWatermarkAudioPlugin::loadWatermarkSoundFromFile(settings, file);
        state.SetIterationTime((double) clock.nsecsElapsed() / 1e9);
        if (!isLoaded) {
            state.SkipWithError("the file was not read");
            return;
        }
        bytes = settings.mAudioData.getSize();
    }
    state.counters["bytes"] = (double) bytes;
}

} // namespace

BENCHMARK(sOpenEditor)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(sBareEditor)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(sImportWatermark)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(sLoadWatermarkFile)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
