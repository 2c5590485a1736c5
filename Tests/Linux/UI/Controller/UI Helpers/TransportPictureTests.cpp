/*
 * Loads one asset into a transport strip, draws the shown window, and pins four buttons and two
 * views to exact rectangles.
 */
#include "SPictureTest.h"
#include "SPlaybackControlsFixture.h"

#include <gtest/gtest.h>

#include <QTest>

TEST(TransportPictureTests, TheTransportStripInAWindow)
{
    SPictureTest picture("transport");
    SPlaybackStage stage;
    CMediaAssetArray assets = stage.makeWaves({"a.wav"});
    STransportStrip strip;
    strip.mHelper->setEnabled(true);
    strip.mHelper->setMediaAssets(assets);
    strip.mHelper->setCurrentTime(CTimeInfo(1.25F));
    strip.mWindow.show();
    QTest::qWait(0);

    picture.render(strip.mWindow, "transport strip");
    const char* buttons[] = {"rewButton", "playPauseButton", "fwdButton", "loopButton"};
    // Each button is 24 wide at a pitch of 28, so the left edges are 8, 36, 64 and 92; the last
    // ends at 116, 4 short of the view at 120.
    for (int index = 0; index < 4; index++)
        SPictureTest::expectNamedAt(strip.mWindow, buttons[index], QRect(8 + 28 * index, 8, 24, 24));
    SPictureTest::expectNamedAt(strip.mWindow, "playbackSliderView", QRect(120, 13, 216, 14));
    SPictureTest::expectNamedAt(strip.mWindow, "playbackVolumeView", QRect(340, 13, 216, 14));
    strip.mWindow.hide();
}
