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

QRect sFrameIn(const QWidget& widget, const QWidget& window)
{
    return QRect(widget.mapTo(&window, QPoint(0, 0)), widget.size());
}

struct VSTPluginEditorsPictureTest : public SVSTPluginUIFixture {
    // The picture with the view scrolled by that many rows.
    void render(const char* kind, const char* picture, int scrolledRows)
    {
        CVSTAudioPlugin& plugin = makePlugin(kind, false);
        sRegisterPluginName('VST ', kind);
        auto controller = AudioPluginSettingsWindowController::audioPluginSettingsWindowController();
        bool wasShown = false;
        sRunSettingsWindow(*controller, plugin, mAssets, false, [&] {
            wasShown = true;
            QWidget& window = controller->getWindow();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
            VSTAudioPluginGenericUIViewController* viewController =
                    TVSTPluginUIUnit::sFindViewControllerForPlugin(plugin);
            ASSERT_NE(viewController, nullptr);
            ASSERT_NE(viewController->getView(), nullptr);
            QScrollBar& scrollBar = *viewController->getParametersScrollView()->verticalScrollBar();
            scrollBar.setValue(scrolledRows * TRow::kRowHeight);
            QCoreApplication::processEvents();
            mPicture.render(window, picture);
            expectFirstRowShown(*controller, *viewController, scrolledRows);
        });
        EXPECT_TRUE(wasShown);
    }

    using TRow = VSTAudioPluginGenericUIParameterView;

    // The container inside the window above its controls; the first row scrolled to lies whole inside it.
    static void expectFirstRowShown(AudioPluginSettingsWindowController& controller,
                                    VSTAudioPluginGenericUIViewController& viewController, int row)
    {
        const QWidget& window = controller.getWindow();
        QRect containerFrame = sFrameIn(*controller.getPluginContainerView(), window);
        EXPECT_TRUE(window.rect().contains(containerFrame));
        EXPECT_FALSE(containerFrame.intersects(sFrameIn(*controller.getControlsView(), window)));
        const TRow& shown = *viewController.getParameterViews().at((size_t) row);
        QRect viewport = sFrameIn(*viewController.getParametersScrollView()->viewport(), window);
        for (const QWidget* widget : {static_cast<const QWidget*>(shown.getLabelTextField()),
                                      static_cast<const QWidget*>(shown.getSlider()),
                                      static_cast<const QWidget*>(shown.getUnitsTextField())}) {
            EXPECT_TRUE(widget->isVisibleTo(&window));
            EXPECT_TRUE(viewport.contains(sFrameIn(*widget, window)));
            EXPECT_TRUE(containerFrame.contains(sFrameIn(*widget, window)));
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
