// The plug-in settings window's tests: a gain plug-in of a test family, registered once for the program, whose
// editor puts a view of a chosen size into the container; the window is run modally and answered once it shows.

#pragma once

#include "Audio Plugins/AudioPluginSettingsWindowController.h"

#include "CAudioPluginRegistry.h"
#include "CDictionaryX.h"
#include "CMediaAssetArray.h"
#include "CQFGainAudioPlugin.h"
#include "PluginContainerView.h"
#include "SUIFixtures.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

inline constexpr OSType kTestFamily = 'TsPs';
inline constexpr const char* kPluginName = "Preset Test";

// The size of the view the test editor puts into the container, and whether it asks to be widened.
inline QSize& sEditorViewSize()
{
    static QSize sSize(400, 300);
    return sSize;
}
inline bool sWidenEditorView = false;

inline void sOpenEditor(SPluginUIInfo& info, CQFGainAudioPlugin&)
{
    auto* container = static_cast<PluginContainerView*>(info.mContainerView);
    auto* view = new QWidget();
    view->setObjectName(QStringLiteral("testEditorView"));
    QSize size = sEditorViewSize();
    view->resize(size.width(), std::min(size.height(), container->maximumContentSize().height()));
    container->setPluginView(view, sWidenEditorView);
}

inline void sCloseEditor(SPluginUIInfo& info, CQFGainAudioPlugin&, bool)
{
    auto* container = static_cast<PluginContainerView*>(info.mContainerView);
    if (container != nullptr)
        delete container->findChild<QWidget*>(QStringLiteral("testEditorView"));
}

// A gain plug-in of a test family with the factory presets it is given; its editor may fail to open.
class CPresetTestPlugin : public CQFGainAudioPlugin {
public:
    explicit CPresetTestPlugin(UInt32 factoryPresetCount = 0) :
        CQFGainAudioPlugin(CDictionaryX()), mFactoryPresetCount(factoryPresetCount)
    {
    }
    CString getName() const override { return CString(kPluginName); }
    OSType getFamilyID() const override { return kTestFamily; }
    TPtrArray<CPluginPreset*> getFactoryPresets() override
    {
        // In an array that would delete them, as the LV2 family hands its presets over: the window takes them out.
        TPtrArray<CPluginPreset*> presets(true);
        for (UInt32 index = 0; index < mFactoryPresetCount; index++) {
            CDictionaryX dictionary;
            dictionary.setString(CString("name"), CString("Factory ") + CString(index));
            presets.add(new CPluginPreset(7, dictionary));
        }
        return presets;
    }
    SError openEditor(SPluginUIInfo& info) override
    {
        return mEditorFails ? makeError('Test', 'Fail') : CQFGainAudioPlugin::openEditor(info);
    }

    bool mEditorFails = false;

private:
    UInt32 mFactoryPresetCount;
};

inline void sNoPlugins() {}
inline bool sPass(const CString&) { return true; }
inline CAudioPlugin* sFactory(const CString&, const CDictionaryX&) { return new CPresetTestPlugin(); }

inline void sClearRegistryPresets()
{
    while (CAudioPluginRegistry::getAudioPluginPresetCount(kTestFamily, CString(kPluginName)) > 0)
        CAudioPluginRegistry::removeAudioPluginPresetAtIndex(kTestFamily, CString(kPluginName), 0);
}

// Runs the window modally for the plug-in, answering with OK or Cancel once it shows: the answer.
inline bool sRunSettingsWindow(AudioPluginSettingsWindowController& controller, CAudioPlugin& plugin,
                               const CMediaAssetArray& assets, bool isOK, const std::function<void()>& whileShown)
{
    QTimer::singleShot(0, [&controller, isOK, whileShown] {
        if (whileShown)
            whileShown();
        QTest::mouseClick(isOK ? controller.getOKButton() : controller.getCancelButton(), Qt::LeftButton);
    });
    return controller.showSettingsForPlugin(plugin, assets);
}

// The window run modally for the plug-in and cancelled after the test looked at it, exposed: whether it showed.
inline bool sLookAtSettingsWindow(AudioPluginSettingsWindowController& controller, CAudioPlugin& plugin,
                                  const CMediaAssetArray& assets, const std::function<void(QWidget& window)>& look)
{
    bool wasShown = false;
    sRunSettingsWindow(controller, plugin, assets, false, [&] {
        wasShown = true;
        QWidget& window = controller.getWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        look(window);
    });
    return wasShown;
}

// Every test starts and ends without presets kept by the registry, whatever ran before.
struct SAudioPluginSettingsFixture : public ::testing::Test {
    static void SetUpTestSuite()
    {
        static bool sRegistered = [] {
            CAudioPluginRegistry::registerAudioPluginFamily(kTestFamily, CString("Preset Tests"), nullptr, sNoPlugins);
            CAudioPluginRegistry::registerAudioPluginInfo(kTestFamily, CString(kPluginName), sPass, sFactory);
            return true;
        }();
        (void) sRegistered;
    }
    void SetUp() override
    {
        mOpenProc = CQFGainAudioPlugin::sOpenEditorProc;
        mCloseProc = CQFGainAudioPlugin::sCloseEditorProc;
        CQFGainAudioPlugin::sOpenEditorProc = sOpenEditor;
        CQFGainAudioPlugin::sCloseEditorProc = sCloseEditor;
        sEditorViewSize() = QSize(400, 300);
        sWidenEditorView = false;
        sClearRegistryPresets();
    }
    void TearDown() override
    {
        sClearRegistryPresets();
        CQFGainAudioPlugin::sOpenEditorProc = mOpenProc;
        CQFGainAudioPlugin::sCloseEditorProc = mCloseProc;
    }

    // Runs the window modally, answering with the button once it shows.
    bool runModal(AudioPluginSettingsWindowController& controller, CAudioPlugin& plugin, bool isOK,
                  const std::function<void()>& whileShown = {})
    {
        return sRunSettingsWindow(controller, plugin, mAssets, isOK, whileShown);
    }

    SInstalledColorRegistry mColors;
    CMediaAssetArray mAssets;
    decltype(CQFGainAudioPlugin::sOpenEditorProc) mOpenProc = nullptr;
    decltype(CQFGainAudioPlugin::sCloseEditorProc) mCloseProc = nullptr;
};

inline Float32 sGain(CQFGainAudioPlugin& plugin)
{
    return plugin.getPluginSettings().mMasterInfo.mGain;
}
