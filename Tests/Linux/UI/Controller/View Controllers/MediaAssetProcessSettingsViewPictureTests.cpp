// The processing pane's pictures, one per tab: a chosen destination, a portion with a user's naming option, WAVE
// output with dithering, a chain of one plug-in, and metadata written.

#include "CQFGainAudioPlugin.h"
#include "SNamingOptionsFixture.h"
#include "SPictureTest.h"
#include "SProcessPaneFixture.h"

#include <QComboBox>
#include <QTabWidget>

TEST(MediaAssetProcessSettingsViewPictureTests, EachTab)
{
    SPictureTest picture("processing pane");
    sSetRegistryNamingOptions({sMakeNamingOption("Scene and take", {{1, ""}})});
    SProcessPane pane;
    pane.mSettings.mDestFolder = CFolderX(CURLCFImplementation(CString(picture.mFolder.make("Converted").c_str()),
                                                               true, 0));
    pane.mSettings.mDestFolderOption = 1;
    pane.mSettings.mExportPortionOption = 1;
    pane.mSettings.mNamingOption = 4;
    pane.mSettings.mDitheringOption = 'POW2';
    pane.mSettings.mAudioPipeline.mArray.add(new CQFGainAudioPlugin(CDictionaryX()));
    pane.setup(1);
    pane.mWindow.show();
    EXPECT_EQ(pane.mPane.getPortionNamingOptionPopUpButton()->currentText(), "Scene and take");
    QTabWidget& tabs = *pane.mPane.getMainTabView();
    for (int index = 0; index < tabs.count(); index++) {
        tabs.setCurrentIndex(index);
        picture.render(pane.mWindow, tabs.widget(index)->objectName().toStdString());
    }
}
