#include "Audio Plugins/PluginManagerWindowController.h"

#include "QFAudioPluginsOutlineView.h"
#include "QFWindow.h"
#include "SPictureTest.h"
#include "SPluginManagerFamilies.h"
#include "SUIFixtures.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPushButton>
#include <QTest>

namespace {

QRect sGeometryIn(const QWidget& window, const QWidget& widget)
{
    return QRect(widget.mapTo(&window, QPoint(0, 0)), widget.size());
}

TEST(PluginManagerWindowPictureTests, TheWindowWithTwoFamiliesExpanded)
{
    SInstalledColorRegistry colors;
    std::vector<UInt32> families = sRegisterPluginManagerFamilies();
    // One plug-in switched off, to show both states of the box.
    CAudioPluginRegistry::setAudioPluginInfoAtIndex('TsMa', 1, false);
    SPictureTest picture("plug-in manager");
    PluginManagerWindowController controller(QLatin1String(PluginManagerWindowController::kWindowNibName));
    QFWindow& window = controller.getWindow();
    QFAudioPluginsOutlineView& outline = controller.getAudioPluginsOutlineView();
    for (UInt32 family : families)
        outline.expand(outline.model()->index((int) family, 0));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    picture.render(window, "plug-in manager");

    // The list above takes the window's width less its margins; OK in the bottom right corner below it.
    QRect list = sGeometryIn(window, outline);
    auto* okButton = window.findChild<QPushButton*>(QStringLiteral("okButton"));
    ASSERT_NE(okButton, nullptr);
    QRect ok = sGeometryIn(window, *okButton);
    EXPECT_GT(list.width(), window.width() - 40);
    EXPECT_GT(list.height(), window.height() / 2);
    EXPECT_GT(ok.top(), list.bottom());
    EXPECT_GT(ok.right(), window.width() - 40);
    // Both families' plug-ins are shown, the check boxes in a narrow column at the right.
    for (UInt32 family : families)
        EXPECT_TRUE(outline.isExpanded(outline.model()->index((int) family, 0)));
    QModelIndex first = outline.model()->index(0, 0, outline.model()->index((int) families[1], 0));
    EXPECT_FALSE(outline.visualRect(first).isEmpty());
    EXPECT_GT(outline.header()->sectionSize(0), outline.header()->sectionSize(1));
    EXPECT_GT(outline.header()->sectionPosition(1), list.width() / 2);
    window.hide();
    sRegisterPluginManagerFamilies();
}

} // namespace
