#include "Rapid Convert/AudioRapidConvertSettingsWindow.h"
#include "Rapid Convert/AudioRapidConvertWindowController.h"

#include "CMediaAssetProcessSettings.h"
#include "CMediaStartUp.h"
#include "MediaAssetProcessSettingsViewController.h"
#include "SPictureTest.h"
#include "SUIFixtures.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

TEST(AudioRapidConvertSettingsWindowTests, ThePaneFillsItsParentAndTheButtonsActOnTheController)
{
    CMediaStartUp::run();
    SInstalledColorRegistry colors;
    SPictureTest picture("rapid convert");
    // A request's settings: the pane shows an output of one audio track.
    CMediaAssetProcessSettings settings;
    AudioRapidConvertWindowController::getMediaAssetProcessSettingsFromPreferences(&settings);
    AudioRapidConvertSettingsWindow window;
    int processes = 0, cancels = 0;
    window.setProcessAction([&processes] { processes++; });
    window.setCancelAction([&cancels] { cancels++; });
    window.setupWithMediaAssetProcessSettings(&settings);
    // A second set-up rebinds the pane and places it once.
    window.setupWithMediaAssetProcessSettings(&settings);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    picture.render(window, "settings window");

    QWidget* view = window.getMediaAssetProcessSettingsViewController().getView();
    EXPECT_EQ(view->parentWidget(), window.settingsParentView());
    EXPECT_EQ(view->geometry(), window.settingsParentView()->rect());
    EXPECT_LT(window.settingsParentView()->geometry().bottom(), window.processButton()->geometry().top());
    EXPECT_LT(window.cancelButton()->geometry().left(), window.processButton()->geometry().left());

    QTest::mouseClick(window.processButton(), Qt::LeftButton);
    QTest::mouseClick(window.cancelButton(), Qt::LeftButton);
    // The close box is Cancel too, and the window stays for the controller to hide.
    window.close();
    EXPECT_EQ(processes, 1);
    EXPECT_EQ(cancels, 2);
    EXPECT_TRUE(window.isVisible());
}
