// The LV2 effects' generic views as a user meets them: each in a real settings window, run modally offscreen and
// drawn while it shows. Every row's name and control is there and visible, whole inside the plug-in's container,
// which stays clear of the window's own controls below it.

#include "SAUPluginUIFixture.h"
#include "../../Window Controllers/Audio Plugins/SAudioPluginSettingsFixture.h"

#include "Audio Plugins/AudioPluginSettingsWindowController.h"

#include "CMediaAssetArray.h"
#include "SPictureTest.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

namespace {

// Each row's name and control visible inside the container; the container above the window's controls.
void sExpectRowsShown(AudioPluginSettingsWindowController& controller, const AudioUnitGenericView& view)
{
    const QWidget& window = controller.getWindow();
    QRect containerFrame = SPictureTest::frameIn(*controller.getPluginContainerView(), window);
    EXPECT_TRUE(window.rect().contains(containerFrame));
    EXPECT_FALSE(containerFrame.intersects(SPictureTest::frameIn(*controller.getControlsView(), window)));
    for (int rowIndex = 0; rowIndex < view.getRowCount(); rowIndex++) {
        const AudioUnitGenericView::SRow& row = view.getRow(rowIndex);
        const QWidget* control = (row.mSlider != nullptr) ? static_cast<const QWidget*>(row.mSlider)
                : (row.mCheckBox != nullptr)               ? static_cast<const QWidget*>(row.mCheckBox)
                                                           : static_cast<const QWidget*>(row.mPopUpButton);
        for (const QWidget* widget : {static_cast<const QWidget*>(row.mNameTextField), control}) {
            EXPECT_TRUE(widget->isVisibleTo(&window)) << row.mInfo.mSymbol;
            EXPECT_TRUE(containerFrame.contains(SPictureTest::frameIn(*widget, window))) << row.mInfo.mSymbol;
        }
    }
}

struct LV2PluginViewsPictureTest : public SAUPluginUIFixture {
    void render(const char* name, const char* picture)
    {
        CAUAudioPlugin* plugin = makePlugin(name);
        if (plugin == nullptr)
            return;
        sRegisterAUPluginName(name);
        ASSERT_TRUE(plugin->hasEditor());
        auto controller = AudioPluginSettingsWindowController::audioPluginSettingsWindowController();
        EXPECT_TRUE(sLookAtSettingsWindow(*controller, *plugin, mAssets, [&](QWidget& window) {
            QCoreApplication::processEvents();
            mPicture.render(window, picture);
            AUPluginSettingsViewManager* manager = TAUPluginUIUnit::sFindViewControllerForPlugin(*plugin);
            EXPECT_NE(manager, nullptr);
            if (manager != nullptr)
                sExpectRowsShown(*controller, *manager->getView());
        }));
    }

    SInstalledColorRegistry mColors;
    CMediaAssetArray mAssets;
    SPictureTest mPicture{"LV2 plug-in views"};
};

} // namespace

// The swh ones when installed.
TEST_F(LV2PluginViewsPictureTest, EachInItsSettingsWindow)
{
    const std::pair<const char*, const char*> cases[] = {
            {kAUAmpName, "amplifier"}, {kAUGateName, "gate"}, {kAUControlsName, "four kinds of control"}};
    for (const auto& [name, picture] : cases) {
        SCOPED_TRACE(picture);
        render(name, picture);
    }
}
