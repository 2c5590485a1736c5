// The editor window's picture: a stereo file with a marker and a selection, the overview above the channel strips,
// the transport, the time and level fields, the unit pop-ups and the toggles where the layout puts them; then the
// window with its progress sheet and with its format sheet.

#include "SAudioEditWindowFixture.h"

#include "Audio Edit/AudioEditActionFileFormatWindow.h"
#include "Audio Edit/AudioEditActionProgressWindow.h"
#include "Audio Edit/AudioEditActionUIWindowController.h"
#include "CAudioTrackMediaInfo.h"
#include "CFileMediaInfo.h"
#include "PopUpButton.h"
#include "ProgramRunner.h"
#include "SPictureTest.h"

#include <QLineEdit>
#include <QTest>

using namespace AudioEditWindowFixture;

namespace {

// Both tests start from the same shown window, so their pictures differ only in what each test
// adds to it.
class AudioEditWindowControllerPictureTests : public SAudioEditWindowTest {
protected:
    // The checks in here are EXPECT and not ASSERT, because a fatal assertion can only stand in a
    // function that returns void.
    QFWindow& showEditedFile()
    {
        std::string wave = path("x.wav");
        // Four seconds at 48000 Hz make 192000 frames, so the marker at 48000 lies at one second,
        // and the selection of 48000 from 96000 covers the third second.
        EXPECT_EQ(sRunProgram({"sox", "-n", "-r", "48000", "-b", "24", "-c", "2", wave, "synth", "4", "sine", "440",
                               "vol", "0.5"}), 0);
        openFile(wave, false);
        // The marker gets its name and time before it is added, so the metadata receives it
        // complete.
        auto* marker = new CMarker;
        marker->mName = CString("Hit");
        marker->mTime = samples(48000);
        session().getMediaFileMetadata()->addMarker(marker);
        mController->audioWaveformViewSelectionChanged(*mController->getAudioWaveformView(), samples(96000),
                                                       samples(48000), 3, 2);
        QFWindow& window = mController->getWindow();
        // A fixed size, set before the window is shown, keeps the layout checks and the picture
        // from depending on a default size.
        window.resize(1000, 640);
        mController->showWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Being exposed does not mean that all is painted; the extra 20 ms let pending layout and
        // paint events run.
        QTest::qWait(20);
        return window;
    }
};

TEST_F(AudioEditWindowControllerPictureTests, AFileWithASelection)
{
    SPictureTest picture("editor window");
    QFWindow& window = showEditedFile();
    picture.render(window, "a file with a selection");

    // Top to bottom: the overview, the strips, the transport, the fields, then the unit pop-ups and toggles.
    int previousBottom = -1;
    // The order of the names is the order being checked, so a row added to the layout belongs at
    // its place in this list.
    for (const char* name : {"audioWaveformOverviewView", "audioWaveformView",
                             "transportStrip", "fieldsRow",
                             "togglesRow"}) {
        auto* widget = window.findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_TRUE(widget->isVisibleTo(&window)) << name;
        // A widget's own position is relative to its parent. Mapping it to the window makes frames
        // from different parents comparable.
        QRect frame(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        EXPECT_GT(frame.height(), 0) << name;
        EXPECT_TRUE(window.rect().contains(frame)) << name;
        // QRect::bottom() is the last row inside the frame: a widget with top 0 and height 100 has
        // bottom 99, and the next one at 100 passes. The starting value of -1 lets the first
        // widget begin at 0.
        EXPECT_GE(frame.top(), previousBottom) << name;
        previousBottom = frame.bottom();
    }
    // For these controls the order does not matter: each must only exist, be visible and lie
    // wholly inside the window.
    for (const char* name : {"playPauseButton", "playbackSliderView",
                             "durationTextField", "sampleRateTextField",
                             "selectionStartTextField", "selectionEndTextField",
                             "selectionDurationTextField", "peakTextField",
                             "rmsTextField", "horizontalUnitsPopUpButton",
                             "verticalUnitsPopUpButton", "fadesButton",
                             "loopsButton", "markersButton",
                             "regionsButton", "snapToGridButton",
                             "snapToZeroCrossingButton"}) {
        auto* widget = window.findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_TRUE(widget->isVisibleTo(&window)) << name;
        EXPECT_TRUE(window.rect().contains(QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size()))) << name;
    }
    // One strip for each channel of the stereo file.
    EXPECT_EQ(mController->getAudioWaveformView()->getAudioWaveformViewChannelUIViews().size(), 2U);
    EXPECT_FALSE(mController->getSelectionStartTextField()->text().isEmpty());
    EXPECT_FALSE(mController->getHorizontalUnitsPopUpButton()->text().isEmpty());
}

TEST_F(AudioEditWindowControllerPictureTests, TheSheets)
{
    SPictureTest picture("editor window");
    QFWindow& window = showEditedFile();
    AudioEditActionUIWindowController& host =
            AudioEditActionUIWindowController::setupWithAudioEditActionUIInfo(
                    mController->getAudioEditActionUIInfo(), window);

    AudioEditActionProgressWindow* progress = host.getAudioEditActionProgressWindow();
    ASSERT_NE(progress, nullptr);
    // Passed on by address, so it is declared outside the loop and stays valid over all the
    // passes.
    CString message("Reading x.wav");
    SAudioEditActionProgressUIInfo request{40, 100, [](void*) {}, &message, this};
    // The request is repeated until the sheet shows, for at most 200 passes of about 10 ms each,
    // some two seconds. One call is not relied on to bring the sheet up.
    for (int pass = 0; (pass < 200) && !progress->isVisible(); pass++) {
        host.showProgressSheet(request);
        mStage.pump();
        QTest::qWait(10);
    }
    // Catches the case where the loop ran out of passes.
    EXPECT_TRUE(progress->isVisible());
    picture.render(*progress, "progress sheet");
    // The progress sheet goes first, with a moment for its events, so that the format sheet comes
    // up alone.
    host.hideProgressSheet();
    QTest::qWait(10);

    // The copy belongs to this test. The request below only borrows the pointer, so the copy has
    // to outlive the sheet's use of it.
    std::unique_ptr<CFileMediaInfo> format(file().getFileMediaInfo().copy());
    SAudioEditActionFileFormatUIInfo formatRequest{[](void*, UInt32) {}, format.get(), this, true};
    host.showFileFormatSheet(formatRequest);
    QTest::qWait(20);
    AudioEditActionFileFormatWindow* formatSheet = host.getAudioEditActionFileFormatWindow();
    ASSERT_NE(formatSheet, nullptr);
    EXPECT_TRUE(formatSheet->isVisible());
    picture.render(*formatSheet, "format sheet");
    // Cancelled while the format and the request still exist, as both are locals that end with the
    // test.
    host.sheetCancel();
}

} // namespace
