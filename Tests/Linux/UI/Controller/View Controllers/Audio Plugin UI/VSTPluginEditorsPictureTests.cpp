// The VST effects' generic interface as a user meets it: in a real settings window, run modally offscreen and drawn
// while it shows; the rows of the first parameters visible inside the plug-in's container, which stays clear of
// the window's own controls below it.

#include "SVSTPluginUIFixture.h"
#include "../../Window Controllers/Audio Plugins/SAudioPluginSettingsFixture.h"

#include "Audio Plugins/AudioPluginSettingsWindowController.h"

#include "CMediaAssetArray.h"
#include "SPictureTest.h"
#include "SPluginRegistration.h"

#include <QScrollArea>
#include <QScrollBar>

namespace {

struct VSTPluginEditorsPictureTest : public SVSTPluginUIFixture {
    // The picture with the view scrolled by that many rows.
    void render(const char* kind, const char* picture, int scrolledRows)
    {
        CVSTAudioPlugin& plugin = makePlugin(kind, false);
        sRegisterPluginName('VST ', kind);
        auto controller = AudioPluginSettingsWindowController::audioPluginSettingsWindowController();
        EXPECT_TRUE(sLookAtSettingsWindow(*controller, plugin, mAssets, [&](QWidget& window) {
            VSTAudioPluginGenericUIViewController* viewController =
                    TVSTPluginUIUnit::sFindViewControllerForPlugin(plugin);
            ASSERT_NE(viewController, nullptr);
            ASSERT_NE(viewController->getView(), nullptr);
            QScrollBar& scrollBar = *viewController->getParametersScrollView()->verticalScrollBar();
            scrollBar.setValue(scrolledRows * TRow::kRowHeight);
            QCoreApplication::processEvents();
            mPicture.render(window, picture);
            expectFirstRowShown(*controller, *viewController, scrolledRows);
        }));
    }

    using TRow = VSTAudioPluginGenericUIParameterView;

    // The container inside the window above its controls; the first row scrolled to lies whole inside it.
    static void expectFirstRowShown(AudioPluginSettingsWindowController& controller,
                                    VSTAudioPluginGenericUIViewController& viewController, int row)
    {
        const QWidget& window = controller.getWindow();
        QRect containerFrame = SPictureTest::frameIn(*controller.getPluginContainerView(), window);
        EXPECT_TRUE(window.rect().contains(containerFrame));
        EXPECT_FALSE(containerFrame.intersects(SPictureTest::frameIn(*controller.getControlsView(), window)));
        const TRow& shown = *viewController.getParameterViews().at((size_t) row);
        QRect viewport = SPictureTest::frameIn(*viewController.getParametersScrollView()->viewport(), window);
        for (const QWidget* widget : {static_cast<const QWidget*>(shown.getLabelTextField()),
                                      static_cast<const QWidget*>(shown.getSlider()),
                                      static_cast<const QWidget*>(shown.getUnitsTextField())}) {
            EXPECT_TRUE(widget->isVisibleTo(&window));
            EXPECT_TRUE(viewport.contains(SPictureTest::frameIn(*widget, window)));
            EXPECT_TRUE(containerFrame.contains(SPictureTest::frameIn(*widget, window)));
        }
    }

    SInstalledColorRegistry mColors;
    CMediaAssetArray mAssets;
    SPictureTest mPicture{"VST plug-in editors"};
};

} // namespace

TEST_F(VSTPluginEditorsPictureTest, TheGenericViewInItsSettingsWindow)
{
    render("ThreeParameters", "three parameters, two programs", 0);
    render("Parameters2000", "2,000 parameters, scrolled", 1000);
}
