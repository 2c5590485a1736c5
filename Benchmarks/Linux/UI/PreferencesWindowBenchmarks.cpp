// The preferences window to its first paint: the controller made as the Preferences command first makes it, every
// control loaded from the preferences, the column outlines filled and the hosted panes embedded, then the pass that
// draws it; against a bare tab view holding the same controls and the same hosted panes, drawn the same way.

#include "Application/PreferencesWindowController.h"
#include "BenchmarkSupport.h"
#include "CColorRegistry.h"
#include "CDatabase.h"
#include "CMediaAssetProcessSettings.h"
#include "CNamingOption.h"
#include "MediaAssetProcessSettingsViewController.h"
#include "MediaAssetsColumnSettings.h"
#include "MediaFileBenchmarkSupport.h"
#include "NamingOptionsViewController.h"
#include "QFOutlineView.h"
#include "QFPanel.h"
#include "QFWindow.h"
#include "Rapid Convert/AudioRapidConvertWindowController.h"
#include "Split Files/SplitAudioFileExtensionSetsViewController.h"
#include "UIBenchmarkApplication.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

void sStartUp()
{
    static bool sIsStarted = [] {
        CMediaFileBenchmarkSupport::useOwnHome("preferences-window-home");
        SUIBenchmarkApplication::start();
        CMediaFileBenchmarkSupport::startUp("Preferences Window Benchmark Log.txt");
        sSetupMetadata();
        return true;
    }();
    (void) sIsStarted;
    // Windows take their background from the registry the launch installs; other benchmarks install their own.
    static CColorRegistry* sColors = new CColorRegistry();
    QFWindow::setColorRegistry(sColors);
    QFPanel::setColorRegistry(sColors);
}

// The pass that lays the shown window out and draws it.
void sPaint(QWidget& window)
{
    window.show();
    QApplication::processEvents();
}

void sDispose(benchmark::State& state, std::unique_ptr<QWidget> window)
{
    state.PauseTiming();
    window->hide();
    window.reset();
    QApplication::processEvents();
    state.ResumeTiming();
}

void sPreferencesWindowFirstPaint(benchmark::State& state)
{
    sStartUp();
    for (auto _ : state) {
        auto controller = std::make_unique<SRNPreferencesWindowController>();
        controller->showWindow();
        QApplication::processEvents();
        state.PauseTiming();
        controller->getWindow().hide();
        controller.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

// The hosted panes the preferences window embeds, made the same way.
struct SHostedPanes {
    // The pane edits the settings it is set up with: they outlive it.
    CMediaAssetProcessSettings mSettings;
    SplitAudioFileExtensionSetsViewController mExtensionSets;
    NamingOptionsViewController mNamingOptions;
    MediaAssetProcessSettingsViewController mProcessSettings;
};

QWidget* sPage(QTabWidget& tabs, const char* title)
{
    auto* page = new QWidget;
    new QFormLayout(page);
    tabs.addTab(page, QString::fromLatin1(title));
    return page;
}

void sAddRows(QWidget& page, int checkBoxes, std::initializer_list<int> popUpItemCounts)
{
    auto* form = static_cast<QFormLayout*>(page.layout());
    for (int index = 0; index < checkBoxes; index++)
        form->addRow(new QCheckBox(QStringLiteral("Option")));
    for (int count : popUpItemCounts) {
        auto* popUp = new QComboBox;
        for (int item = 0; item < count; item++)
            popUp->addItem(QStringLiteral("Item %1").arg(item));
        form->addRow(QStringLiteral("Choice:"), popUp);
    }
}

std::unique_ptr<QWidget> sBareTabView(SHostedPanes& panes)
{
    auto tabs = std::make_unique<QTabWidget>();
    QWidget* general = sPage(*tabs, "General");
    sAddRows(*general, 5, {3, 9, 4, 4, 3, 7});
    auto* form = static_cast<QFormLayout*>(general->layout());
    form->addRow(new QSlider(Qt::Horizontal), new QLabel(QStringLiteral("0.25s")));
    form->addRow(panes.mExtensionSets.loadView());
    form->addRow(panes.mNamingOptions.loadView());
    QWidget* database = sPage(*tabs, "Database");
    for (int index = 0; index < PreferencesWindowController::kUserColumnCount; index++)
        static_cast<QFormLayout*>(database->layout())->addRow(QStringLiteral("Column %1:").arg(index + 1),
                                                              new QLineEdit);
    sAddRows(*database, 1, {});
    static_cast<QFormLayout*>(sPage(*tabs, "Search")->layout())->addRow(new QFOutlineView);
    QWidget* convert = sPage(*tabs, "Convert");
    static_cast<QFormLayout*>(convert->layout())->addRow(new QFOutlineView);
    sAddRows(*convert, 2, {});
    AudioRapidConvertWindowController::getMediaAssetProcessSettingsFromPreferences(&panes.mSettings);
    panes.mProcessSettings.setup(&panes.mSettings, CDatabase::getMetadataRegistry(), 0);
    static_cast<QFormLayout*>(sPage(*tabs, "Rapid Convert")->layout())->addRow(panes.mProcessSettings.getView());
    return tabs;
}

void sBareTabViewFirstPaint(benchmark::State& state)
{
    sStartUp();
    for (auto _ : state) {
        auto panes = std::make_unique<SHostedPanes>();
        std::unique_ptr<QWidget> tabs = sBareTabView(*panes);
        sPaint(*tabs);
        sDispose(state, std::move(tabs));
        state.PauseTiming();
        panes.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(sPreferencesWindowFirstPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(sBareTabViewFirstPaint)->Unit(benchmark::kMillisecond);
