// The copy pane's picture: a destination, the naming pop-up on a user's option, names shortened, and the open-with
// pop-up over one application. It runs after the pane's tests, the first of which needs an empty registry.

#include "CMediaAssetCopierSettings.h"
#include "COpenWithApplicationsRegistry.h"
#include "MediaAssetCopierSettingsViewController.h"
#include "SNamingOptionsFixture.h"
#include "SPictureTest.h"
#include "SUIFixtures.h"

#include <QComboBox>
#include <QVBoxLayout>

#include <fstream>

TEST(MediaAssetCopierSettingsViewPictureTests, TheCopyPane)
{
    SInstalledColorRegistry colors;
    SPictureTest picture("copy pane");
    sSetRegistryNamingOptions({sMakeNamingOption("Scene and take", {{1, ""}})});
    std::string application = picture.mFolder.make("Applications") + "/audacity.desktop";
    std::ofstream(application) << "[Desktop Entry]\nType=Application\nName=Audacity\nExec=audacity %F\n";
    COpenWithApplicationsRegistry::addOpenWithApplication(CFolderX(CURLCFImplementation(
            CString(application.c_str()), true, 0)));

    CMediaAssetCopierSettings settings;
    settings.mDestFolder = CFolderX(CURLCFImplementation(CString(picture.mFolder.make("Copies").c_str()), true, 0));
    settings.mNamingOption = 4;
    settings.mLimitFilenameLength = true;
    QFWindow window(nullptr, Qt::Window);
    window.resize(560, 220);
    auto* layout = new QVBoxLayout(&window);
    MediaAssetCopierSettingsViewController pane;
    layout->addWidget(pane.getView());
    pane.setup(&settings, SPref("pictureCopyDestination"), SPref("pictureCopyDestinationAlias"));
    window.show();
    EXPECT_EQ(pane.getNamingOptionPopUpButton()->currentText(), "Scene and take");
    EXPECT_EQ(pane.getOpenWithPopUpButton()->itemText(pane.getOpenWithPopUpButton()->count() - 1), "audacity");
    picture.render(window, "pane");
}
