// The built-in plug-ins' interfaces as a user meets them: each in a real settings window, run modally offscreen and
// drawn while it shows. Every named control is there as often as the settings ask, and every control of the
// interface (named or not) is visible, whole inside the plug-in's container and clear of every other one; the
// container stays clear of the window's own controls below it.

#include "Audio Plugins/AudioPluginSettingsWindowController.h"

#include "CAudioPluginRegistry.h"
#include "CMacOSApplication.h"
#include "CMediaAssetArray.h"
#include "CMediaStartUp.h"
#include "CQFDCOffsetAudioPlugin.h"
#include "CQFGainAudioPlugin.h"
#include "CQFInsertSilenceAudioPlugin.h"
#include "CQFInvertAudioPlugin.h"
#include "CQFSwapChannelsAudioPlugin.h"
#include "CQFTrimAudioPlugin.h"
#include "CQFWatermarkAudioPlugin.h"
#include "PopUpButton.h"
#include "ProgramRunner.h"
#include "SPictureTest.h"
#include "SScriptedPanels.h"
#include "STemporaryFolder.h"
#include "SUIFixtures.h"
#include "../../Window Controllers/Audio Plugins/SAudioPluginSettingsFixture.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A control's object name and how many of it the interface shows (one per row for a row's controls).
struct SNamedControl {
    const char* mName;
    int mCount = 1;
};

struct SCase {
    const char* mPicture;
    std::function<std::unique_ptr<CAudioPlugin>()> mMakePlugin;
    std::vector<SNamedControl> mControls;
};

constexpr const char* kImportedName = "Chime.wav";
constexpr OSType kTestFamily = 'TsBe';

void sRegisterTestFamily()
{
    static const bool sRegistered = [] {
        CAudioPluginRegistry::registerAudioPluginFamily(kTestFamily, CString("Editor Pictures"), nullptr, [] {});
        return true;
    }();
    (void) sRegistered;
}

// The built-in plug-in in a family of this test's own, registered once for the program: the window asks the
// registry for the plug-in's presets, and the built-in family stays as the other tests know it.
template <typename TPlugin> class TTestFamilyPlugin : public TPlugin {
public:
    explicit TTestFamilyPlugin(const std::decay_t<decltype(std::declval<TPlugin>().getPluginSettings())>& settings) :
        TPlugin(settings)
    {
        static const bool sRegistered = [] {
            sRegisterTestFamily();
            CAudioPluginRegistry::registerAudioPluginInfo(
                    kTestFamily, CString(TPlugin::kName), [](const CString&) { return true; },
                    [](const CString&, const CDictionaryX& dictionary) -> CAudioPlugin* {
                        return new TPlugin(dictionary);
                    });
            return true;
        }();
        (void) sRegistered;
    }
    OSType getFamilyID() const override { return kTestFamily; }
};

// The gain with three rows of its own values, channel-independent.
std::unique_ptr<CAudioPlugin> sGainWithThreeRows()
{
    CQFGainAudioPluginSettings settings;
    settings.mUseMasterGain = false;
    settings.mChannelInfos.add(new CQFGainAudioPluginChannelInfo);
    return std::make_unique<TTestFamilyPlugin<CQFGainAudioPlugin>>(settings);
}

std::unique_ptr<CAudioPlugin> sTrimInAutoMode()
{
    CQFTrimAudioPluginSettings settings;
    settings.mOptions = 2;
    return std::make_unique<TTestFamilyPlugin<CQFTrimAudioPlugin>>(settings);
}

template <typename TPlugin> std::unique_ptr<CAudioPlugin> sDefault()
{
    return std::make_unique<TTestFamilyPlugin<TPlugin>>(
            std::decay_t<decltype(std::declval<TPlugin>().getPluginSettings())>());
}

const std::vector<SCase>& sCases()
{
    static const std::vector<SCase> sCases = {
            {"gain with three rows", sGainWithThreeRows,
             {{"allChannelsRadioButton"}, {"allChannelsSlider"}, {"allChannelsSliderMinValueTitleTextField"},
              {"allChannelsSliderMaxValueTitleTextField"}, {"allChannelsDBValueTextField"},
              {"allChannelsPercentValueTextField"}, {"channelIndependentRadioButton"}, {"channelTitleTextField", 3},
              {"channelNumberTextField", 3}, {"slider", 3}, {"dbValueTextField", 3}, {"percentValueTextField", 3},
              {"channelIndependentAddChannelButton"}}},
            {"DC offset for all channels", sDefault<CQFDCOffsetAudioPlugin>,
             {{"allChannelsRadioButton"}, {"allChannelsSlider"}, {"allChannelsValueTextField"},
              {"channelIndependentRadioButton"}, {"slider", 2}, {"valueTextField", 2},
              {"channelIndependentAddChannelButton"}}},
            {"insert silence", sDefault<CQFInsertSilenceAudioPlugin>,
             {{"durationTextField"}, {"locationMatrixRow0"}, {"locationMatrixRow1"}, {"locationMatrixRow2"},
              {"startTitleTextField"}, {"startTextField"}}},
            {"trim in automatic mode", sTrimInAutoMode,
             {{"specifiedTimesRadioButton"}, {"stRemoveFromBeginningTitleTextField"},
              {"stRemoveFromBeginningTextField"}, {"stRemoveFromEndTitleTextField"}, {"stRemoveFromEndTextField"},
              {"limitToMaximumTimeRadioButton"}, {"ltmtMaximumTimeTitleTextField"}, {"ltmtMaximumTimeTextField"},
              {"autoTrimRadioButton"}, {"autoTrimSettings"}}},
            {"invert", sDefault<CQFInvertAudioPlugin>,
             {{"checkBox1"}, {"checkBox2"}, {"channelTextField", 2}, {"channelIndependentAddChannelButton"}}},
            {"swap channels", sDefault<CQFSwapChannelsAudioPlugin>,
             {{"firstChannelPopUpButton"}, {"secondChannelPopUpButton"}, {"addChannelButton"}}},
            {"watermark with an imported file", sDefault<CQFWatermarkAudioPlugin>,
             {{"watermarkPopUpButton"}, {"intervalTextField"}, {"levelSlider"}, {"levelTextField"}}},
    };
    return sCases;
}

// What a user reads or works: the logo strip and the rows' containers are no controls.
bool sIsControl(const QWidget& widget)
{
    return (qobject_cast<const QLabel*>(&widget) != nullptr) ||
           (qobject_cast<const QAbstractButton*>(&widget) != nullptr) ||
           (qobject_cast<const QLineEdit*>(&widget) != nullptr) ||
           (qobject_cast<const QAbstractSlider*>(&widget) != nullptr);
}

void sExpectNamedControls(const QWidget& window, const std::vector<SNamedControl>& controls)
{
    for (const SNamedControl& control : controls) {
        QList<QWidget*> found = window.findChildren<QWidget*>(QString::fromLatin1(control.mName));
        EXPECT_EQ(found.size(), control.mCount) << control.mName;
        for (const QWidget* widget : found)
            EXPECT_TRUE(widget->isVisibleTo(&window)) << control.mName;
    }
}

// Every control whole inside the container and clear of every other control; the container above the window's own
// controls.
void sExpectNothingOverlaps(AudioPluginSettingsWindowController& controller)
{
    const QWidget& window = controller.getWindow();
    const PluginContainerView& container = *controller.getPluginContainerView();
    QRect containerFrame = SPictureTest::frameIn(container, window);
    EXPECT_TRUE(window.rect().contains(containerFrame));
    EXPECT_FALSE(containerFrame.intersects(SPictureTest::frameIn(*controller.getControlsView(), window)));
    std::vector<const QWidget*> controls;
    for (const QWidget* widget : container.findChildren<QWidget*>())
        if (sIsControl(*widget) && widget->isVisibleTo(&window))
            controls.push_back(widget);
    EXPECT_FALSE(controls.empty());
    for (size_t index = 0; index < controls.size(); index++) {
        const QWidget& control = *controls[index];
        QRect frame = SPictureTest::frameIn(control, window);
        EXPECT_TRUE(containerFrame.contains(frame)) << control.objectName().toStdString() << " "
                                                    << control.metaObject()->className();
        for (size_t other = index + 1; other < controls.size(); other++)
            EXPECT_FALSE(frame.intersects(SPictureTest::frameIn(*controls[other], window)))
                    << control.objectName().toStdString() << " and " << controls[other]->objectName().toStdString();
    }
}

struct BuiltInPluginEditorsPictureTest : public ::testing::Test {
    // The sounds are read by the media engine and the built-in ones from the application's resources.
    static void SetUpTestSuite() { CMediaStartUp::run(); }

    // The watermark's sound imported as a user imports it: the menu's import item, the panel answered with a file.
    void importWatermark(const QWidget& window)
    {
        std::string path = mFolder.mPath + "/" + kImportedName;
        ASSERT_EQ(sRunProgram({"sox", "-n", "-r", "22050", "-c", "1", path, "synth", "0.2", "sine", "880"}), 0);
        auto* button = window.findChild<PopUpButton*>(QStringLiteral("watermarkPopUpButton"));
        ASSERT_NE(button, nullptr);
        QAction* importItem = button->getPopUpMenu().findChild<QAction*>(QStringLiteral("importWatermark:"));
        ASSERT_NE(importItem, nullptr);
        mPanels.scriptOK(path);
        importItem->trigger();
        while (mPanels.mScript.mPending > 0)
            QCoreApplication::processEvents();
        EXPECT_EQ(button->text(), QString::fromLatin1(kImportedName));
    }

    void render(const SCase& testCase)
    {
        std::unique_ptr<CAudioPlugin> plugin = testCase.mMakePlugin();
        ASSERT_TRUE(plugin->hasEditor());
        auto controller = AudioPluginSettingsWindowController::audioPluginSettingsWindowController();
        EXPECT_TRUE(sLookAtSettingsWindow(*controller, *plugin, mAssets, [&](QWidget& window) {
            if (dynamic_cast<CQFWatermarkAudioPlugin*>(plugin.get()) != nullptr)
                importWatermark(window);
            QCoreApplication::processEvents();
            mPicture.render(window, testCase.mPicture);
            sExpectNamedControls(window, testCase.mControls);
            sExpectNothingOverlaps(*controller);
        }));
    }

    SInstalledColorRegistry mColors;
    CMacOSApplication mApplication;
    CMediaAssetArray mAssets;
    SScriptedFilePanels mPanels;
    STemporaryFolder mFolder{"BuiltInPluginEditors"};
    SPictureTest mPicture{"built-in plug-in editors"};
};

} // namespace

TEST_F(BuiltInPluginEditorsPictureTest, EachInItsSettingsWindow)
{
    for (const SCase& testCase : sCases()) {
        SCOPED_TRACE(testCase.mPicture);
        render(testCase);
    }
}
