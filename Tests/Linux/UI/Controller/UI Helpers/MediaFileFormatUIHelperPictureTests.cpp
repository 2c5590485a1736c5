// The format chooser's picture: a host with the five pop-ups, the two settings buttons and the note beside a
// pulled sample rate, on the real WAVE type.

#include "SChooserHost.h"
#include "SPictureTest.h"

#include <gtest/gtest.h>

#include <QTest>

// Fills the chooser, takes its picture and then checks texts and positions, so a shifted control
// fails even without a look at the picture.
TEST(MediaFileFormatUIHelperPictureTests, ChooserHostWithFivePopUpsAndTheNote)
{
    SPictureTest picture("format chooser");
    SChooserHost host;
    host.mWindow.setAutoFillBackground(true);
    // 44056 is a pulled rate and sits in a submenu. The pop-up therefore shows the submenu's
    // title, "Pull Down", and the note beside it gives the actual rate.
    host.setUp('WAVE', 'NONE', 44056.0F, 24, 2);
    host.mWindow.show();
    QTest::qWait(0);

    picture.render(host.mWindow, "chooser host");
    EXPECT_EQ(host.mFileType->text(), "WAVE");
    EXPECT_EQ(host.mRate->text(), "Pull Down");
    EXPECT_EQ(host.mNote->text(), "44.056 kHz");
    EXPECT_FALSE(host.mCodec->text().isEmpty());
    EXPECT_FALSE(host.mBits->text().isEmpty());
    EXPECT_FALSE(host.mChannels->text().isEmpty());
    // Listed from top to bottom, since the index is also the row used for the expected position.
    const char* names[] = {"fileTypePopUpButton", "codecPopUpButton", "bitDepthPopUpButton", "sampleRatePopUpButton",
                           "channelsPopUpButton"};
    for (int row = 0; row < 5; row++)
        SPictureTest::expectNamedAt(host.mWindow, names[row], QRect(120, SChooserHost::sRowY(row), 220, 26));
    SPictureTest::expectNamedAt(host.mWindow, "fileTypeSettingsButton", QRect(350, SChooserHost::sRowY(0), 110, 26));
    SPictureTest::expectNamedAt(host.mWindow, "codecSettingsButton", QRect(350, SChooserHost::sRowY(1), 110, 26));
    // The note shares row 3 with the sample rate pop-up.
    SPictureTest::expectNamedAt(host.mWindow, "sampleRateTextField", QRect(350, SChooserHost::sRowY(3), 110, 26));
}
