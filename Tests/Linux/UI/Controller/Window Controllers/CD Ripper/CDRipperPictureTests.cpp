// The CD ripper window's picture: ripping disc A, its row chosen, the stored format, the nine progress fields
// filled and the change-CD button on.

#include "SCDRipperWindowFixture.h"

#include "CEvent.h"
#include "QFTableView.h"
#include "SPictureTest.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

TEST(CDRipperPictureTests, TheWindowRipping)
{
    SCDRipperWindowFixture bench;
    SPictureTest picture("cd ripper");
    CDRipperWindowController& controller = bench.controller();
    ASSERT_TRUE(controller.beginCDRip());
    controller.getTableView()->selectRow(1, false);
    bench.insert(sDiscA(), "ocean");
    ASSERT_EQ(bench.ripper().getState(), (UInt32) CMediaAssetCDRipper::kStateRipping);

    CEvent progress = sCDRipperProgressEvent(0.2f, 0.33f, 0.6f, 2, 1);
    controller.handleEvent(&progress);

    QFWindow& window = *controller.getWindow();
    window.resize(760, 460);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    picture.render(window, "ripping");
    EXPECT_TRUE(controller.getChangeCDButton()->isEnabled());
    EXPECT_FALSE(controller.getTableView()->isEnabled());
    controller.close();
}
