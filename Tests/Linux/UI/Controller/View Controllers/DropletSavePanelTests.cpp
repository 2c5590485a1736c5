/*
 * Answers the droplet's save panel by script instead of a user: a cancel must leave the
 * destination folder empty, and a chosen path must start a bundle there.
 */
#include "DropletSavePanel.h"

#include "CMacOSApplication.h"
#include "CMediaAssetProcessSettings.h"
#include "Droplet.h"
#include "SScriptedPanels.h"
#include "STemporaryFolder.h"

#include <filesystem>

TEST(DropletSavePanelTests, ThePanelAsksForTheBundleAndCancelWritesNothing)
{
    CMacOSApplication application;
    SScriptedFilePanels panels;
    STemporaryFolder place("DropletPanel");
    DropletSavePanel::install();
    CMediaAssetProcessSettings settings;
    settings.mDestFolder = CFolderX(CURLCFImplementation(CString(place.mPath.c_str()), true, 0));
    panels.scriptCancel();
    Droplet::makeDropletWithSettings(settings, nullptr);
    ASSERT_EQ(panels.mRequests.size(), 1U);
    EXPECT_EQ(panels.mRequests[0].mDefaultSuffix, "app");
    EXPECT_EQ(panels.mRequests[0].mNameFieldValue, "untitled");
    EXPECT_TRUE(panels.mRequests[0].mCanCreateFolders);
    EXPECT_TRUE(std::filesystem::is_empty(place.mPath));

    // Chosen: built as far as the shipped resources go.
    panels.scriptOK(place.mPath + "/Convert.app");
    Droplet::makeDropletWithSettings(settings, nullptr);
    EXPECT_EQ(panels.mRequests.size(), 2U);
    // The bundle is looked for under a dot-prefixed name beside the chosen one, not at Convert.app
    // itself.
    EXPECT_TRUE(std::filesystem::exists(place.mPath + "/.Convert.app/Contents/Info.plist"));
    // The procedure is static state of Droplet, so it is cleared before other tests run.
    Droplet::setSavePanelProc(nullptr);
}
