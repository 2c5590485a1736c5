// One control change of the processing settings pane over a list of 1,000 presets: the normalize box clicked on,
// the pane taking the change and finding the preset it now equals, the last one in the list, against a bare loop
// of operator== over the same presets, in the same program. The other presets differ from the settings only in
// their dithering, late in the comparison, so that each of them is compared almost whole.

#include "BenchmarkSupport.h"
#include "CArrayX.h"
#include "CAudioTrackMediaInfo.h"
#include "CColorRegistry.h"
#include "CDictionaryX.h"
#include "CDocumentContext.h"
#include "CMediaAssetProcessSettingsPreset.h"
#include "CQFMetadataRegistry.h"
#include "MediaAssetProcessSettingsViewController.h"
#include "MediaFileBenchmarkSupport.h"
#include "PopUpButton.h"
#include "QFWindow.h"
#include "UIBenchmarkApplication.h"
#include "XPreferences.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QCheckBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr UInt32 kOtherDithering = 'POW1';

CMediaAssetProcessSettings sSettings()
{
    CMediaAssetProcessSettings settings;
    settings.mFileMediaInfo.setFileTypeID('WAVE');
    CAudioTrackMediaInfo* track = settings.mFileMediaInfo.addAudioTrackMediaInfo();
    track->setCodecTypeID('NONE');
    track->setSampleRate(44100.0F);
    track->setBitDepth(16);
    track->setChannels(2);
    settings.mNormalizeEnabled = true;
    return settings;
}

// The presets as the preference that the list loads on first use holds them: every one but the last differs in its
// dithering, and the names keep the match last in the list's order.
void sStorePresets(UInt32 count)
{
    CDocumentContext context;
    CArrayX stored;
    for (UInt32 index = 0; index < count; index++) {
        CMediaAssetProcessSettingsPreset preset;
        static_cast<CMediaAssetProcessSettings&>(preset) = sSettings();
        if (index + 1 < count)
            preset.mDitheringOption = kOtherDithering;
        CDictionaryX dictionary = preset.getAsDictionary(context);
        char name[32];
        std::snprintf(name, sizeof(name), "Preset %04u", (unsigned) index);
        dictionary.setString(CString("name"), CString(name));
        stored += dictionary;
    }
    sSetArrayXPref(SPref("DBMediaObjectConvertSettingsPresets"), stored);
}

// The application and the media engine started and the presets stored, before the pane's widgets are made (the
// pane fills its pop-up as it is built), in preferences apart from the user's when nothing of this run has read
// them yet.
struct SStartedApplication {
    SStartedApplication() : mCount((UInt32) CBenchmarkSupport::size(1000, 10))
    {
        setenv("XDG_CONFIG_HOME", (CBenchmarkSupport::temporaryFolder() + "/config").c_str(), 1);
        SUIBenchmarkApplication::start();
        CMediaFileBenchmarkSupport::startUp("ProcessSettingsPresetsBenchmarks.log");
        static CColorRegistry* sColors = new CColorRegistry();
        QFWindow::setColorRegistry(sColors);
        sStorePresets(mCount);
    }

    UInt32 mCount;
};

// The pane in a window over settings with normalizing off. The presets are not in place when the list was read
// before (another benchmark of this run opened a pane first).
struct SPresetsPane : SStartedApplication {
    SPresetsPane()
    {
        mSettings = sSettings();
        mSettings.mNormalizeEnabled = false;
        mWindow.resize(640, 560);
        (new QVBoxLayout(&mWindow))->addWidget(mPane.getView());
        mPane.setup(&mSettings, &mRegistry, 0);
        mWindow.show();
    }

    CMediaAssetProcessSettings mSettings;
    CQFMetadataRegistry mRegistry;
    QFWindow mWindow{nullptr, Qt::Window};
    MediaAssetProcessSettingsViewController mPane;
};

// The pane, or null with the benchmark skipped when the list does not hold the stored presets.
SPresetsPane* sPane(benchmark::State& state)
{
    static SPresetsPane* sMade = new SPresetsPane();
    if (CMediaAssetProcessSettingsPreset::getPresetCount() == sMade->mCount)
        return sMade;
    state.SkipWithError("the preset list was read before this benchmark stored its presets");
    return nullptr;
}

void sPresetMatchAfterControlChange(benchmark::State& state)
{
    SPresetsPane* made = sPane(state);
    if (made == nullptr)
        return;
    SPresetsPane& pane = *made;
    QCheckBox& normalize = *pane.mPane.getAudioProNormalizeCheckBox();
    PopUpButton& presets = *pane.mPane.getPresetsViewController().getPresetPopUpButton();
    for (auto _ : state) {
        state.PauseTiming();
        {
            QSignalBlocker blocker(normalize);
            normalize.setChecked(false);
        }
        pane.mSettings.mNormalizeEnabled = false;
        state.ResumeTiming();
        normalize.click();
        benchmark::DoNotOptimize(presets.getSelectedItem());
    }
    if (presets.getSelectedItem()->data().toInt() != (int) pane.mCount - 1)
        state.SkipWithError("the pane did not select the last preset");
}
BENCHMARK(sPresetMatchAfterControlChange)->Unit(benchmark::kMillisecond);

void sPresetMatchLoop(benchmark::State& state)
{
    SPresetsPane* made = sPane(state);
    if (made == nullptr)
        return;
    SPresetsPane& pane = *made;
    CMediaAssetProcessSettings settings = sSettings();
    UInt32 match = 0;
    for (auto _ : state) {
        for (match = 0; match < pane.mCount; match++)
            if (*CMediaAssetProcessSettingsPreset::getPresetAtIndex(match) == settings)
                break;
        benchmark::DoNotOptimize(match);
    }
    if (match != pane.mCount - 1)
        state.SkipWithError("the loop did not find the last preset");
}
BENCHMARK(sPresetMatchLoop)->Unit(benchmark::kMillisecond);

} // namespace
