// The CD ripper window's picture: ripping disc A, its row chosen, the stored format, the nine progress fields
// filled and the change-CD button on.

#include "SCDRipperWindowFixture.h"

#include "CEvent.h"
#include "QFTableView.h"
#include "SPictureTest.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

// Brings the window into its ripping state through the real steps, then feeds it one made-up
// progress event, so the picture doesn't depend on how far a rip has got.
TEST(CDRipperPictureTests, TheWindowRipping)
{
    SCDRipperWindowFixture bench;
    SPictureTest picture("cd ripper");
    CDRipperWindowController& controller = bench.controller();
    ASSERT_TRUE(controller.beginCDRip());
    // The row is chosen before the disc goes in, because the table is disabled once the rip runs,
    // as the end of the case checks.
    controller.getTableView()->selectRow(1, false);
    bench.insert(sDiscA(), "ocean");
    ASSERT_EQ(bench.ripper().getState(), (UInt32) CMediaAssetCDRipper::kStateRipping);

    CEvent progress(CMediaAssetCDRipper::kKindProgress);
    Float32 overall = 0.2f, disc = 0.33f, track = 0.6f;
    UInt16 trackNumber = 2, index = 1;
    // Type code and size must fit the variable behind the pointer: 'sing' goes with the Float32
    // fractions, 'ushr' with the UInt16 track and index numbers.
    progress.setParameter(CMediaAssetCDRipper::kParameterFractionDone, 'sing', sizeof(overall), &overall);
    progress.setStringParameter(CMediaAssetCDRipper::kParameterDoneText, CString("0:00:07"));
    progress.setParameter(CMediaAssetCDRipper::kParameterDiscFraction, 'sing', sizeof(disc), &disc);
    progress.setStringParameter(CMediaAssetCDRipper::kParameterJobSpeed, CString("12.4x"));
    progress.setParameter(CMediaAssetCDRipper::kParameterTrack, 'ushr', sizeof(trackNumber), &trackNumber);
    progress.setStringParameter(CMediaAssetCDRipper::kParameterPositionText, CString("0:00:02"));
    progress.setParameter(CMediaAssetCDRipper::kParameterTrackFraction, 'sing', sizeof(track), &track);
    progress.setStringParameter(CMediaAssetCDRipper::kParameterTrackSpeed, CString("11.9x"));
    progress.setParameter(CMediaAssetCDRipper::kParameterIndex, 'ushr', sizeof(index), &index);
    controller.handleEvent(&progress);

    QFWindow& window = *controller.getWindow();
    window.resize(760, 460);
    // The window has to be on the screen at its final size before it is rendered.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    picture.render(window, "ripping");
    EXPECT_TRUE(controller.getChangeCDButton()->isEnabled());
    EXPECT_FALSE(controller.getTableView()->isEnabled());
    controller.close();
}
