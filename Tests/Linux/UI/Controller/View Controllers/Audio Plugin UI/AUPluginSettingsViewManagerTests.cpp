// The effect family's interface over real LV2 plug-ins: every effect is edited in the generic view inside a scroll
// view, fitted to the window as the settings window's container allows; reports and settings updates from other
// threads reach the interface on the main loop only, one alert at a time; a preset chosen in the settings window
// moves the rows.

#include "SAUPluginUIFixture.h"

#include "Audio Plugins/AudioPluginSettingsWindowController.h"

#include "CMediaAssetArray.h"
#include "CRunLoop.h"
#include "PopUpButton.h"
#include "SLogRecorder.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>

#include <cstring>
#include <thread>

namespace {

using AUPluginSettingsViewManagerTest = SAUPluginUIFixture;

void sRunPass()
{
    Host::CRunLoop::getMain().runOnePass();
}

std::string sInformativeText(const SAlertRequest& alert)
{
    return alert.mInformativeText.getCString().getBytes();
}

TEST_F(AUPluginSettingsViewManagerTest, EachEffectIsEditedInTheGenericViewOfItsOwnManager)
{
    CAUAudioPlugin* first = makePlugin(kAUControlsName);
    CAUAudioPlugin* second = makePlugin(kAUControlsName);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first->hasEditor());
    SAUPluginEditor& firstEditor = edit(*first);
    SAUPluginEditor& secondEditor = edit(*second);
    for (SAUPluginEditor* editor : {&firstEditor, &secondEditor}) {
        AUPluginSettingsViewManager* manager = editor->find();
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(&manager->plugin(), &editor->mPlugin);
        ASSERT_NE(manager->getScrollView(), nullptr);
        EXPECT_EQ(manager->getScrollView()->parentWidget(), editor->mContainer);
        EXPECT_EQ(manager->getScrollView()->widget(), manager->getView());
        EXPECT_EQ(manager->getView()->getRowCount(), 4);
    }
    EXPECT_NE(firstEditor.find(), secondEditor.find());
    firstEditor.close();
    EXPECT_EQ(firstEditor.find(), nullptr);
    EXPECT_NE(secondEditor.find(), nullptr);
}

// The view stays in the container until the window removes it; once its editor closed, its controls write nothing.
TEST_F(AUPluginSettingsViewManagerTest, AViewLeftAfterItsEditorClosedWritesNothing)
{
    CAUAudioPlugin* plugin = makePlugin(kAUControlsName);
    ASSERT_NE(plugin, nullptr);
    SAUPluginEditor& editor = edit(*plugin);
    QPointer<AudioUnitGenericView> view = &editor.getView();
    editor.close();
    ASSERT_FALSE(view.isNull());
    EXPECT_EQ(view->parentWidget()->parentWidget()->parentWidget(), editor.mContainer);
    QSlider& steps = *view->getRow(kStepsRow).mSlider;
    steps.setValue(8);
    float value = 0.0f;
    plugin->getAudioUnit()->getParameter(kStepsRow, value);
    EXPECT_EQ(value, 5.0f);
}

// A view up to 100 points narrower than the window takes its width; one taller than the screen leaves the window
// scrolls at that height, its first row on top.
TEST_F(AUPluginSettingsViewManagerTest, TheScrollViewFitsTheWindowAndTheScreen)
{
    CAUAudioPlugin* plugin = makePlugin(kAUControlsName);
    ASSERT_NE(plugin, nullptr);
    Host::CAudioUnit probeUnit(*sAUComponent(kAUControlsName));
    QSize viewSize = AudioUnitGenericView(&probeUnit).sizeHint();
    int screenHeight = QGuiApplication::primaryScreen()->availableGeometry().height();
    ASSERT_GT(screenHeight, 100);

    {
        SAUPluginEditor& editor = edit(*plugin, QSize(viewSize.width() + 100, 100));
        QScrollArea& scrollView = *editor.find()->getScrollView();
        EXPECT_EQ(scrollView.size(), QSize(viewSize.width() + 100, viewSize.height()));
        EXPECT_EQ(editor.getView().size(), scrollView.size());
        EXPECT_EQ(editor.mContainer->size(), scrollView.size());
        editor.close();
    }

    SAUPluginEditor& editor = edit(*plugin, QSize(viewSize.width(), screenHeight - 40));
    editor.mWindow->show();
    QScrollArea& scrollView = *editor.find()->getScrollView();
    ASSERT_LT(40, viewSize.height());
    EXPECT_EQ(scrollView.height(), 40);
    EXPECT_EQ(editor.getView().height(), viewSize.height());
    EXPECT_GE(editor.getView().width(), viewSize.width());
    EXPECT_GT(scrollView.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(scrollView.verticalScrollBar()->value(), 0);
    const QLabel& firstName = *editor.getView().getRow(0).mNameTextField;
    QPoint top = firstName.mapTo(scrollView.viewport(), QPoint(0, 0));
    EXPECT_TRUE(scrollView.viewport()->rect().contains(QRect(top, QSize(1, 1)))) << top.y();
}

// Names missing or broken, ranges inverted or NaN, more controls than rows: each opens in a scroll view no taller
// than the screen allows, with its values as they were.
TEST_F(AUPluginSettingsViewManagerTest, HostileBundlesOpenWithTheirValuesUnchanged)
{
    const std::pair<const char*, int> cases[] = {{"Sonarium Tests: Hostile Names", 4},
                                                 {"Sonarium Tests: Hostile Ranges", 6},
                                                 {"Sonarium Tests: Many Controls", 10000}};
    for (const auto& [name, rows] : cases) {
        SCOPED_TRACE(name);
        CAUAudioPlugin* plugin = makePlugin(name);
        ASSERT_NE(plugin, nullptr);
        SAUPluginEditor& editor = edit(*plugin, QSize(300, 200));
        Host::CAudioUnit probeUnit(*sAUComponent(name));
        ASSERT_EQ(editor.getView().getRowCount(), rows);
        for (int row = 0; row < rows; row++) {
            float value = 0.0f;
            float probe = 0.0f;
            plugin->getAudioUnit()->getParameter(static_cast<uint32_t>(row), value);
            probeUnit.getParameter(static_cast<uint32_t>(row), probe);
            ASSERT_EQ(std::memcmp(&value, &probe, sizeof(float)), 0) << row;
        }
        EXPECT_LE(editor.find()->getScrollView()->height(), editor.mContainer->maximumContentSize().height());
        editor.close();
    }
}

// Reports come from the processing thread; the second waits until the first is dismissed.
TEST_F(AUPluginSettingsViewManagerTest, ReportsFromAnotherThreadShowOneAlertAtATime)
{
    CAUAudioPlugin* plugin = makePlugin(kAUControlsName);
    ASSERT_NE(plugin, nullptr);
    SAUPluginEditor& editor = edit(*plugin);
    SHeldAlerts alerts;
    std::thread thread([plugin] {
        CAUAudioPlugin::sReportErrorProc({*plugin, CString("setting input stream format")});
        CAUAudioPlugin::sReportErrorProc({*plugin, CString("initializing Audio Unit")});
    });
    thread.join();
    EXPECT_TRUE(alerts.mShown.empty());
    sRunPass();
    ASSERT_EQ(alerts.mShown.size(), 1U);
    EXPECT_EQ(alerts.mShown[0].mStyle, SAlertRequest::kStyleWarning);
    EXPECT_NE(sInformativeText(alerts.mShown[0]).find("setting input stream format"), std::string::npos);
    EXPECT_TRUE(editor.find()->isShowingError());
    sRunPass();
    EXPECT_EQ(alerts.mShown.size(), 1U);
    alerts.dismiss();
    ASSERT_EQ(alerts.mShown.size(), 2U);
    EXPECT_NE(sInformativeText(alerts.mShown[1]).find("initializing Audio Unit"), std::string::npos);
    alerts.dismiss();
    EXPECT_FALSE(editor.find()->isShowingError());
    EXPECT_EQ(alerts.mShown.size(), 2U);
}

// Never edited, or edited no more: the report is logged only.
TEST_F(AUPluginSettingsViewManagerTest, AReportForAnEffectNotShownIsLoggedOnly)
{
    CAUAudioPlugin* never = makePlugin(kAUControlsName);
    CAUAudioPlugin* closed = makePlugin(kAUControlsName);
    ASSERT_NE(closed, nullptr);
    edit(*closed).close();
    SHeldAlerts alerts;
    SLogRecorder log;
    std::thread thread([&] {
        CAUAudioPlugin::sReportErrorProc({*never, CString("setting render callback")});
        CAUAudioPlugin::sReportErrorProc({*closed, CString("setting output stream format")});
    });
    thread.join();
    sRunPass();
    EXPECT_TRUE(alerts.mShown.empty());
    EXPECT_EQ(log.countMessages("setting render callback"), 1U);
    EXPECT_EQ(log.countMessages("setting output stream format"), 1U);
}

// The engine's settings-updated call from another thread, as installSettings makes it there: the rows move on the
// next pass of the main loop, not before.
TEST_F(AUPluginSettingsViewManagerTest, SettingsUpdatesFromAnotherThreadRefreshOnTheMainLoop)
{
    CAUAudioPlugin* plugin = makePlugin(kAUControlsName);
    ASSERT_NE(plugin, nullptr);
    SAUPluginEditor& editor = edit(*plugin);
    const AudioUnitGenericView::SRow& row = editor.getView().getRow(kStepsRow);
    ASSERT_EQ(row.mSlider->value(), 5);
    std::thread thread([plugin] {
        for (int update = 0; update < 20; update++) {
            plugin->getAudioUnit()->setParameter(kStepsRow, static_cast<float>(update % 10));
            CAUAudioPlugin::sSettingsChangedProc(*plugin);
        }
    });
    thread.join();
    EXPECT_EQ(row.mSlider->value(), 5);
    EXPECT_EQ(row.mValueTextField->text(), QStringLiteral("5"));
    sRunPass();
    EXPECT_EQ(row.mSlider->value(), 9);
    EXPECT_EQ(row.mValueTextField->text(), QStringLiteral("9"));
}

// The amplifier in the real settings window: its factory preset "Loud" (6 dB) moves the gain row.
TEST_F(AUPluginSettingsViewManagerTest, APresetChosenInTheSettingsWindowMovesTheRows)
{
    CAUAudioPlugin* plugin = makePlugin(kAUAmpName);
    if (plugin == nullptr)
        GTEST_SKIP() << "swh-lv2 is not installed";
    sRegisterAUPluginName(kAUAmpName);
    SInstalledColorRegistry colors;
    CMediaAssetArray assets;
    auto controller = AudioPluginSettingsWindowController::audioPluginSettingsWindowController();
    bool wasShown = false;
    QTimer::singleShot(0, [&] {
        wasShown = true;
        AUPluginSettingsViewManager* manager = TAUPluginUIUnit::sFindViewControllerForPlugin(*plugin);
        ASSERT_NE(manager, nullptr);
        const AudioUnitGenericView::SRow& gain = manager->getView()->getRow(0);
        QAction* loud = nullptr;
        for (QAction* item : controller->getPresetsPopUpButton()->getPopUpMenu().actions())
            if (item->text().trimmed() == QStringLiteral("Loud"))
                loud = item;
        ASSERT_NE(loud, nullptr);
        controller->pluginPresetSelected(*loud);
        sRunPass();
        EXPECT_EQ(gain.mValueTextField->text(), QStringLiteral("6.0"));
        EXPECT_EQ(gain.mSlider->value(), AudioUnitGenericView::getSliderPosition(gain.mInfo, 6.0f));
        controller->getCancelButton()->click();
    });
    controller->showSettingsForPlugin(*plugin, assets);
    EXPECT_TRUE(wasShown);
}

} // namespace
