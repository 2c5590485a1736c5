/*
 * Draws the colour window off a test registry and holds its layout to exact pixels. The registry
 * is filled and a colour set applied before the controller is made, since the rows come from the
 * registry's colours. The shown window is rendered once, then its controls and rows are measured
 * in window coordinates.
 */
#include "Application/ColorWindowController.h"

#include "CArray.h"
#include "CAudioWaveformChannelGUIElement.h"
#include "CColorGroup.h"
#include "CColorRegistry.h"
#include "CColorSet.h"
#include "PopUpButton.h"
#include "QFWindow.h"
#include "SPictureTest.h"
#include "SUIFixtures.h"

#include <gtest/gtest.h>

#include <QMenuBar>
#include <QPushButton>
#include <QTest>

namespace {

TEST(ColorWindowPictureTests, TheColourWindow)
{
    // The application's groups on the shared test registry, its first preset and two more filled as at launch.
    SInstalledColorRegistry colors;
    CColorRegistry& registry = colors.mRegistry;
    CColorSet preset1 = registry.getColorSets(true)[0];
    registry.addColorGroup(SInstalledColorRegistry::kWindowGroup, 0).addColorID(SInstalledColorRegistry::kBackground);
    CAudioWaveformChannelGUIElement::registerColors(&registry, 1, preset1, registry.addFactoryColorSet('Pre2'),
                                                    registry.addFactoryColorSet('Pre3'));
    registry.applyColorSet(preset1);

    SPictureTest picture("colour window");
    QMenuBar menuBar;
    auto controller = ColorWindowController::colorWindowControllerWithColorRegistry(
            &registry, QStringLiteral("<COLORWINDOW>"), QStringLiteral("Window"), menuBar);
    QFWindow& window = controller->getWindow();
    window.show();
    // A window not yet exposed may still lack its final layout, so the picture and the frames wait
    // for it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    picture.render(window, "colour window");

    // The pop-ups at the top; the window's rows below them, the last one 20 above the bottom.
    EXPECT_EQ(window.size(), QSize(252, 65 + (9 + 21 + 34) + (9 + 21 + 34 + 17 * 30)));
    SPictureTest::expectNamedAt(window, "presetPopUpButton", QRect(20, 20, 140, 25));
    SPictureTest::expectNamedAt(window, "presetActionPopUpButton", QRect(166, 20, 66, 25));
    EXPECT_EQ(controller->getPresetPopUpButton().text(), QStringLiteral("Factory Light"));
    const std::vector<ColorRegistryColorView*>& rows = controller->getColorRegistryColorViews();
    ASSERT_EQ(rows.size(), 19U);
    // Row 0 is alone in its group. The next group starts 64 lower at 109, its first row at 150,
    // and 17 steps of 30 bring the last to 660, which is 20 + 23 above the height of 703.
    EXPECT_EQ(SPictureTest::frameIn(*rows.front(), window), QRect(0, 45 + 9 + 21 + 11, 232, 23));
    EXPECT_EQ(SPictureTest::frameIn(*rows.back(), window), QRect(0, window.height() - 20 - 23, 232, 23));
    EXPECT_EQ(SPictureTest::frameIn(*rows.back()->getColorWell(), window),
              QRect(152, window.height() - 20 - 23, 80, 23));
    for (const ColorRegistryColorView* row : rows)
        EXPECT_TRUE(window.rect().contains(SPictureTest::frameIn(*row, window)));

    // The controller holds a pointer to the registry, so it goes first, while the registry is
    // still alive.
    controller.reset();
    CAudioWaveformChannelGUIElement::forgetColorRegistry(&registry);
}

} // namespace
