// The plug-in windows over many presets and many plug-ins, offscreen, each beside the bare work it comes down to:
//   - the preset menu of a shown settings window rebuilt (updatePresets: the preset files read and the menu made)
//     over a tree of user preset files of swh's amplifier (binary property lists, made here once under the run's
//     own home, nested folders), beside a bare recursive walk that opens and reads every file of the tree;
//   - the sheet that picks a preset to update begun over those presets (its sections open, as it opens), and
//     begun with every folder of it expanded as well (argument 1);
//   - the plug-in manager over a family of many plug-ins, built, shown and every family expanded, beside a bare
//     tree view over a standard item model of the same names with the same check boxes.
// The settings window's plug-in is a gain plug-in with a test editor whose preset files are those of the
// amplifier, read by the amplifier's own plug-in: the window needs an editor to open, the files a real reader.

#include "Audio Plugins/AudioPluginSettingsWindowController.h"
#include "Audio Plugins/PluginManagerWindowController.h"
#include "Audio Plugins/SelectAudioPluginSettingsPresetWindow.h"
#include "BenchmarkSupport.h"
#include "CAUAudioPlugin.h"
#include "CAudioPluginRegistry.h"
#include "CColorRegistry.h"
#include "CData.h"
#include "CDictionaryX.h"
#include "CFolderX.h"
#include "CMediaAssetArray.h"
#include "CQFGainAudioPlugin.h"
#include "CRunLoop.h"
#include "MediaFileBenchmarkSupport.h"
#include "LV2TestBundles.h"
#include "PluginContainerView.h"
#include "PopUpButton.h"
#include "QFAudioPluginsOutlineView.h"
#include "QFOutlineView.h"
#include "QFPanel.h"
#include "QFWindow.h"
#include "UIBenchmarkApplication.h"
#include "UIBenchmarkWindowsScope.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr OSType kManyFamily = 'BmPl';
constexpr OSType kPresetFilesFamily = 'BmPr';
constexpr const char* kPresetFilesName = "Preset Files";

// The windows' benchmark scope with this program's home and log.
struct SScope : SUIBenchmarkWindowsScope {
    SScope() : SUIBenchmarkWindowsScope("plugin-windows-home", "Plugin Windows Benchmark Log.txt") {}
};

// The preset tree's shape: top folders, each with as many sub-folders, each holding the same number of files.
int64_t sTopFolders()
{
    return CBenchmarkSupport::size(10, 2);
}

int64_t sFilesPerFolder()
{
    return CBenchmarkSupport::size(50, 5);
}

// The amplifier's user preset folder, where its plug-in looks for preset files.
std::string sPresetTreeRoot()
{
    CFolderX folder(CFolderX(*CFolderX::getUserAudioPresetsFolder(), CString("Steve Harris")),
                    CString("Simple amplifier"));
    return folder.getURL().getFilesystemPath().getCString().getBytes();
}

// The tree made anew, its files the amplifier's presets as binary property lists, each named as its file.
void sWritePresetTree(const Host::SAudioComponentDescription& description)
{
    std::string root = sPresetTreeRoot();
    std::filesystem::remove_all(root);
    int number = 0;
    for (int64_t top = 0; top < sTopFolders(); top++)
        for (int64_t sub = 0; sub < sTopFolders(); sub++) {
            std::string path = root + "/Group " + std::to_string(top) + "/Set " + std::to_string(sub);
            std::filesystem::create_directories(path);
            for (int64_t file = 0; file < sFilesPerFolder(); file++, number++) {
                CDictionaryX dictionary;
                dictionary.setUInt32(CString("type"), description.mType);
                dictionary.setUInt32(CString("subtype"), description.mSubtype);
                dictionary.setUInt32(CString("manufacturer"), description.mManufacturer);
                dictionary.setString(CString("name"), CString("Preset ") + CString((UInt32) number));
                CData data = dictionary.getBinaryPropertyListData();
                std::ofstream(path + "/Preset " + std::to_string(number) + ".aupreset", std::ios::binary)
                        .write((const char*) data.getBytePtr(), (std::streamsize) data.getSize());
            }
        }
}

// The amplifier's plug-in, its preset tree made once for the program; null (and the benchmark skipped) without
// swh.
CAUAudioPlugin* sAmplifier(benchmark::State& state)
{
    static CAUAudioPlugin* sPlugin = []() -> CAUAudioPlugin* {
        const Host::CAudioComponent* amp = sFindLV2Component(kSWHAmpURI);
        if (amp == nullptr)
            return nullptr;
        sWritePresetTree(amp->getDescription());
        return new CAUAudioPlugin(*amp, CString(amp->getName().c_str()), CDictionaryX());
    }();
    if (sPlugin == nullptr)
        state.SkipWithError("swh-lv2 is not installed");
    return sPlugin;
}

void sOpenEditor(SPluginUIInfo& info, CQFGainAudioPlugin&)
{
    auto* container = static_cast<PluginContainerView*>(info.mContainerView);
    auto* view = new QWidget();
    view->setObjectName(QStringLiteral("benchmarkEditorView"));
    view->resize(400, 300);
    container->setPluginView(view, false);
}

void sCloseEditor(SPluginUIInfo& info, CQFGainAudioPlugin&, bool)
{
    auto* container = static_cast<PluginContainerView*>(info.mContainerView);
    if (container != nullptr)
        delete container->findChild<QWidget*>(QStringLiteral("benchmarkEditorView"));
}

// A gain plug-in of a family of its own with the test editor, whose preset files are the amplifier's. The window
// asks the registry for its application presets, so the family and name are registered once.
class CPresetFilesPlugin : public CQFGainAudioPlugin {
public:
    explicit CPresetFilesPlugin(CAUAudioPlugin& files) : CQFGainAudioPlugin(CDictionaryX()), mFiles(files)
    {
        static const bool sRegistered = [] {
            CAudioPluginRegistry::registerAudioPluginFamily(kPresetFilesFamily, CString("Benchmark Presets"),
                                                            nullptr, [] {});
            CAudioPluginRegistry::registerAudioPluginInfo(
                    kPresetFilesFamily, CString(kPresetFilesName), [](const CString&) { return true; },
                    [](const CString&, const CDictionaryX& settings) -> CAudioPlugin* {
                        return new CQFGainAudioPlugin(settings);
                    });
            return true;
        }();
        (void) sRegistered;
    }
    CString getName() const override { return CString(kPresetFilesName); }
    OSType getFamilyID() const override { return kPresetFilesFamily; }
    // The amplifier's list deletes its presets with it, while the window takes them as its own: handed over.
    TPtrArray<CPluginPreset*> loadPresetsFromFilesystem() override
    {
        TPtrArray<CPluginPreset*> owned = mFiles.loadPresetsFromFilesystem();
        TPtrArray<CPluginPreset*> presets;
        for (CPluginPreset* preset : owned)
            presets.add(preset);
        while (!owned.isEmpty())
            owned.detachAtIndex(owned.getCount() - 1);
        return presets;
    }

private:
    CAUAudioPlugin& mFiles;
};

// Runs the work while the settings window is shown modally over the tree's presets, then cancels it.
void sWithSettingsWindow(benchmark::State& state,
                         const std::function<void(AudioPluginSettingsWindowController&)>& whileShown)
{
    SScope scope;
    CAUAudioPlugin* amplifier = sAmplifier(state);
    if (amplifier == nullptr)
        return;
    auto openProc = CQFGainAudioPlugin::sOpenEditorProc;
    auto closeProc = CQFGainAudioPlugin::sCloseEditorProc;
    CQFGainAudioPlugin::sOpenEditorProc = sOpenEditor;
    CQFGainAudioPlugin::sCloseEditorProc = sCloseEditor;
    CPresetFilesPlugin plugin(*amplifier);
    CMediaAssetArray assets;
    auto controller = AudioPluginSettingsWindowController::audioPluginSettingsWindowController();
    bool wasShown = false;
    QTimer::singleShot(0, [&] {
        wasShown = true;
        whileShown(*controller);
        controller->getCancelButton()->click();
    });
    controller->showSettingsForPlugin(plugin, assets);
    CQFGainAudioPlugin::sOpenEditorProc = openProc;
    CQFGainAudioPlugin::sCloseEditorProc = closeProc;
    if (!wasShown)
        state.SkipWithError("the settings window did not open");
}

// Every row under the parent expanded, its children fetched first where the model makes them on demand.
void sExpandAll(QTreeView& view, const QModelIndex& parent = QModelIndex())
{
    QAbstractItemModel& model = *view.model();
    if (model.canFetchMore(parent))
        model.fetchMore(parent);
    for (int row = 0; row < model.rowCount(parent); row++) {
        QModelIndex index = model.index(row, 0, parent);
        if (!model.hasChildren(index))
            continue;
        view.expand(index);
        sExpandAll(view, index);
    }
}

int sVisibleRows(QTreeView& view)
{
    int rows = 0;
    for (QModelIndex index = view.model()->index(0, 0); index.isValid(); index = view.indexBelow(index))
        rows++;
    return rows;
}

void sPresetFilesWalk(benchmark::State& state)
{
    SScope scope;
    if (sAmplifier(state) == nullptr)
        return;
    std::string root = sPresetTreeRoot();
    size_t files = 0;
    size_t bytes = 0;
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        files = 0;
        bytes = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream file(entry.path(), std::ios::binary);
            while (file.read(buffer.data(), (std::streamsize) buffer.size()) || (file.gcount() > 0))
                bytes += (size_t) file.gcount();
            files++;
        }
        state.SetIterationTime((double) clock.nsecsElapsed() / 1e9);
    }
    state.counters["files"] = (double) files;
    state.counters["bytes"] = (double) bytes;
}

int sPresetItems(AudioPluginSettingsWindowController& controller)
{
    return (int) controller.getPresetsPopUpButton()->getPopUpMenu().actions().size() -
            AudioPluginSettingsWindowController::kFixedItemCount;
}

void sUpdatePresets(benchmark::State& state)
{
    int items = 0;
    sWithSettingsWindow(state, [&](AudioPluginSettingsWindowController& controller) {
        for (auto _ : state) {
            QElapsedTimer clock;
            clock.start();
            controller.updatePresets();
            state.SetIterationTime((double) clock.nsecsElapsed() / 1e9);
        }
        items = sPresetItems(controller);
    });
    state.counters["menu_items"] = items;
}

void sSelectPresetSheet(benchmark::State& state)
{
    int rows = 0;
    sWithSettingsWindow(state, [&](AudioPluginSettingsWindowController& controller) {
        SelectAudioPluginSettingsPresetWindow& sheet = *controller.getSelectPresetWindow();
        for (auto _ : state) {
            QElapsedTimer clock;
            clock.start();
            controller.updatePreset();
            if (state.range(0) != 0)
                sExpandAll(*sheet.getOutlineView());
            QApplication::processEvents();
            state.SetIterationTime((double) clock.nsecsElapsed() / 1e9);
            rows = sVisibleRows(*sheet.getOutlineView());
            sheet.cancelSheet();
            QApplication::processEvents();
        }
    });
    state.counters["rows"] = rows;
}

// The family of many plug-ins, registered once for the program.
void sRegisterManyPlugins()
{
    static const bool sRegistered = [] {
        CAudioPluginRegistry::registerAudioPluginFamily(kManyFamily, CString("Benchmark Effects"), nullptr, [] {});
        for (int64_t index = 0; index < CBenchmarkSupport::size(300, 10); index++)
            CAudioPluginRegistry::registerAudioPluginInfo(
                    kManyFamily, CString("Effect ") + CString((UInt32) index), [](const CString&) { return true; },
                    [](const CString&, const CDictionaryX& settings) -> CAudioPlugin* {
                        return new CQFGainAudioPlugin(settings);
                    });
        return true;
    }();
    (void) sRegistered;
}

// The list opened: built, shown and every family expanded. The time to there, then its rows.
using OpenList = std::function<void(const std::function<void(QTreeView&)>& opened)>;

// One opening untimed first: the first window of the process pays for what Qt makes once (fonts, styles).
void sTimeOpenings(benchmark::State& state, const OpenList& open)
{
    SScope scope;
    sRegisterManyPlugins();
    int rows = 0;
    QElapsedTimer clock;
    auto opened = [&](QTreeView& view) {
        sExpandAll(view);
        QApplication::processEvents();
        state.SetIterationTime((double) clock.nsecsElapsed() / 1e9);
        rows = sVisibleRows(view);
    };
    open([](QTreeView& view) { sExpandAll(view); });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (auto _ : state) {
        clock.start();
        open(opened);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
    state.counters["rows"] = rows;
    state.counters["plugins"] = (double) CAudioPluginRegistry::getAudioPluginInfoCount(kManyFamily);
}

void sPluginManager(benchmark::State& state)
{
    sTimeOpenings(state, [](const std::function<void(QTreeView&)>& opened) {
        PluginManagerWindowController controller(QLatin1String(PluginManagerWindowController::kWindowNibName));
        controller.getWindow().show();
        opened(controller.getAudioPluginsOutlineView());
        controller.getWindow().close();
    });
}

// The registry's families and plug-ins as rows of a standard model, each plug-in with an "enabled" check box.
void sFillStandardModel(QStandardItemModel& model)
{
    model.setHorizontalHeaderLabels({QStringLiteral("Plug-in"), QStringLiteral("Enabled")});
    for (UInt32 family = 0; family < CAudioPluginRegistry::getAudioPluginFamilyCount(); family++) {
        auto* familyItem = new QStandardItem(QString::fromUtf8(
                CAudioPluginRegistry::getAudioPluginFamilyNameAtIndex(family).getCString().getBytes()));
        UInt32 type = CAudioPluginRegistry::getAudioPluginFamilyTypeAtIndex(family);
        for (UInt32 index = 0; index < CAudioPluginRegistry::getAudioPluginInfoCount(type); index++) {
            CString name;
            bool isEnabled = false;
            CAudioPluginRegistry::getAudioPluginInfoAtIndex(type, index, &name, &isEnabled);
            auto* enabled = new QStandardItem();
            enabled->setCheckable(true);
            enabled->setCheckState(isEnabled ? Qt::Checked : Qt::Unchecked);
            familyItem->appendRow({new QStandardItem(QString::fromUtf8(name.getCString().getBytes())), enabled});
        }
        model.appendRow(familyItem);
    }
}

void sBareTreeView(benchmark::State& state)
{
    sTimeOpenings(state, [](const std::function<void(QTreeView&)>& opened) {
        QTreeView view;
        QStandardItemModel model;
        sFillStandardModel(model);
        view.setModel(&model);
        view.show();
        opened(view);
    });
}

} // namespace

BENCHMARK(sPresetFilesWalk)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(sUpdatePresets)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(sSelectPresetSheet)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(sPluginManager)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(sBareTreeView)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
