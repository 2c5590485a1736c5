// The search window's picture: the master list, the search field, a list of assets, the buttons, the waveform
// pane, the tabs, Copy and Process, and the status line.

#include "SPictureTest.h"
#include "SSearchWindowFixture.h"

#include "QFSearchField.h"
#include "QFSplitView.h"

using namespace SearchWindowFixtures;

namespace {

using SearchWindowPictureTests = SSearchWindowFixture;

} // namespace

TEST_F(SearchWindowPictureTests, TheWindowWithAListOfAssets)
{
    SPictureTest picture("search window");
    SearchWindowController& controller = make();
    controller.showWindow();
    controller.getSearchField().setText(QStringLiteral("door"));
    controller.newSearch();
    select({6});
    QTest::qWait(0);
    QFWindow& window = controller.getWindow();
    picture.render(window, "window");

    const char* names[] = {"searchMasterOutlineView", "searchField", "mediaAssetsOutlineView", "addToCurrentBinButton",
                           "newSetButton", "waveformEditButton", "mediaAssetAudioWaveformParentView", "tabView",
                           "copyButton", "processButton", "statusView"};
    auto frame = [&window](const char* name) {
        const QWidget* widget = window.findChild<const QWidget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        EXPECT_TRUE((widget != nullptr) && widget->isVisibleTo(&window)) << name;
        return (widget != nullptr) ? QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size()) : QRect();
    };
    for (const char* name : names)
        EXPECT_TRUE(window.rect().contains(frame(name))) << name;
    // The master list on the left, the rest right of its divider; top to bottom the field, the list, the
    // waveform, the tabs with Copy and Process, the status line.
    QRect master = frame("searchMasterOutlineView");
    EXPECT_GE(master.width(), 215);
    EXPECT_GT(frame("searchField").left(), master.right());
    EXPECT_LT(frame("searchField").bottom(), frame("mediaAssetsOutlineView").top());
    EXPECT_LT(frame("mediaAssetsOutlineView").bottom(), frame("mediaAssetAudioWaveformParentView").top());
    EXPECT_LT(frame("mediaAssetAudioWaveformParentView").bottom(), frame("tabView").top());
    EXPECT_LT(frame("tabView").bottom(), frame("copyButton").top() + frame("copyButton").height());
    EXPECT_LT(frame("copyButton").right(), frame("processButton").left());
    EXPECT_GT(frame("statusView").top(), frame("processButton").bottom());
    EXPECT_LT(frame("newSetButton").right(), frame("searchField").left());
    EXPECT_EQ(controller.getHorizontalSplitView().getDividerRects().size(), 2U);
    EXPECT_EQ(controller.getVerticalSplitView().getDividerRects().size(), 1U);
}
