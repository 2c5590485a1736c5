// The convert window's picture: three imported files, one selected, the processing tab shown, with the list,
// the waveform pane, the tabs, the transport strip, the Process button and the status line where the layout puts
// them.

#include "SConvertWindowFixture.h"

#include "LayoutViews.h"
#include "QFSplitView.h"
#include "SPictureTest.h"

#include <QPushButton>
#include <QTest>

using namespace ConvertWindowFixture;

namespace {

class AudioConvertWindowPictureTests : public SConvertWindowTest {};

TEST_F(AudioConvertWindowPictureTests, ThreeFilesOnTheProcessingTab)
{
    SPictureTest picture("convert window");
    open();
    writeWAVE("Ambience", "Birds morning.wav");
    writeWAVE("Ambience", "Rain heavy.wav", 1);
    writeWAVE("Foley", "Door close.wav");
    dropPaths({mFolder.mPath + "/Ambience", mFolder.mPath + "/Foley"});
    selectRows({1});
    mController->selectTabWithIdentifier("process");
    QFWindow& window = mController->getWindow();
    window.resize(980, 900);
    mController->showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(20);
    picture.render(window, "three files");

    // Top to bottom: the list, the waveform pane, the tabs, then the transport with Process, then the status line.
    std::vector<const char*> order{"mediaAssetsOutlineView", "mediaAssetAudioWaveformParentView", "tabView",
                                   "transportStrip", "statusBGView"};
    int previousBottom = -1;
    for (const char* name : order) {
        auto* widget = window.findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_TRUE(widget->isVisibleTo(&window)) << name;
        QRect frame(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        EXPECT_GT(frame.height(), 0) << name;
        EXPECT_GE(frame.top(), previousBottom) << name;
        previousBottom = frame.bottom();
    }
    QPushButton* process = mController->getProcessButton();
    EXPECT_TRUE(process->isVisibleTo(&window));
    EXPECT_TRUE(process->isEnabled());
    QRect processFrame(process->mapTo(&window, QPoint(0, 0)), process->size());
    EXPECT_LE(processFrame.right(), window.width());
    EXPECT_EQ(mController->getTabView()->currentWidget()->objectName().toStdString(), "process");
    EXPECT_EQ(statusText(), "1 file selected");
    EXPECT_EQ(list().selectedMediaAssets().getCount(), 1U);
}

} // namespace
