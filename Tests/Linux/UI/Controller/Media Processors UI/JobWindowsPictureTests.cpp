// The running jobs' pictures: the four progress windows, running and paused, and the sheet on which a format the
// job cannot write is changed.

#include "CAudioTrackMediaInfo.h"
#include "CEvent.h"
#include "CFileMediaInfo.h"
#include "CMediaAsset.h"
#include "CMediaAssetCopier.h"
#include "CMediaAssetProcessor.h"
#include "CMediaStartUp.h"
#include "CRegionSpotter.h"
#include "CTimeInfo.h"
#include "JobProgressBar.h"
#include "MediaAssetCopierProgressWindow.h"
#include "MediaAssetPlayerAnalysisProgressWindow.h"
#include "MediaAssetProcessorFormatNotSupportedWindow.h"
#include "MediaAssetProcessorProgressWindow.h"
#include "MediaFileFormatUIHelper.h"
#include "PopUpButton.h"
#include "RegionSpotterProgressWindow.h"
#include "SPictureTest.h"
#include "SUIFixtures.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

using P = CMediaAssetProcessor;
using C = CMediaAssetCopier;
using S = CRegionSpotter;

// Callers name T themselves because sizeof(value) becomes the size of the parameter. A bare 441000
// would be deduced as int and sent as 4 bytes under a type that is used here with 8-byte values.
template <typename T> void sSet(CEvent& event, OSType name, OSType type, T value)
{
    event.setParameter(name, type, sizeof(value), &value);
}

// Top to bottom: the message, the names, the bars, the buttons; Pause or Resume as the job runs or waits.
void sExpectLayout(JobProgressWindow& window, bool isPaused)
{
    std::vector<QWidget*> column{window.messageTextField(), window.sourceFilesTextField(),
                                 window.assetProgressIndicator()};
    // This field is optional: a window without it returns null, and its column has five widgets
    // instead of six.
    if (window.destinationFilesTextField() != nullptr)
        column.push_back(window.destinationFilesTextField());
    column.push_back(window.overallProgressIndicator());
    column.push_back(window.stopButton());
    // Each widget is compared with the one above it, so six widgets give five checks. geometry()
    // is relative to the parent, so the tops are comparable only among widgets that share one.
    for (size_t index = 1; index < column.size(); index++)
        EXPECT_LT(column[index - 1]->geometry().top(), column[index]->geometry().top()) << index;
    // Exactly one of the two buttons may show. isVisible() is false for every child of a hidden
    // window, so the window must be shown before this runs.
    EXPECT_EQ(window.pauseButton()->isVisible(), !isPaused);
    EXPECT_EQ(window.resumeButton()->isVisible(), isPaused);
    EXPECT_TRUE(window.stopButton()->isVisible());
}

// The step that pauses comes in as a callback, because each window class has its own method for
// it, such as processorDidPause or copierDidPause.
void sRenderBoth(SPictureTest& picture, JobProgressWindow& window, const std::string& name,
                 const std::function<void()>& pause)
{
    window.show();
    // A failure here returns from this helper only, not from the test that called it. The tests
    // therefore call it as their last step.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    picture.render(window, name + " running");
    sExpectLayout(window, false);
    pause();
    // Lets pending layout and paint events run, so the second picture shows the paused state.
    QTest::qWait(0);
    picture.render(window, name + " paused");
    sExpectLayout(window, true);
}

// The members are built before the test body and destroyed after it, so they outlive the windows
// that the tests create as locals.
class JobWindowsPictureTests : public testing::Test {
protected:
    SInstalledColorRegistry mColors;
    SPictureTest mPicture{"job windows"};
};

} // namespace

TEST_F(JobWindowsPictureTests, ProcessorProgress)
{
    MediaAssetProcessorProgressWindow window;
    window.updateUIProgressMessage(CString("Processing 3 assets"));
    CEvent event(P::kKindProgress);
    sSet<UInt32>(event, P::kParameterIndex, 'magn', 1);
    sSet<UInt32>(event, P::kParameterCount, 'magn', 3);
    // The current asset stands at 21 of 60 seconds, or 35 percent. The whole job stands at 81 of
    // 180, or 45 percent: one finished asset of 60 seconds plus the 21.
    CTimeInfo length(60.0f), position(21.0f), total(180.0f), done(81.0f);
    event.setStringParameter(P::kParameterStatus, CString("Processing..."));
    event.setStringParameter(P::kParameterName, CString("Thunder Roll 02.wav"));
    event.setStringParameter(P::kParameterOutputNames, CString("Thunder Roll 02.aif"));
    // The event receives addresses, so the four times are named locals that live past the update
    // call.
    event.setObjectParameter(P::kParameterLength, &length);
    event.setObjectParameter(P::kParameterPosition, &position);
    event.setObjectParameter(P::kParameterWorkTotal, &total);
    event.setObjectParameter(P::kParameterDoneTotal, &done);
    window.updateUIFromEvent(event);
    sRenderBoth(mPicture, window, "processor progress", [&window] { window.processorDidPause(); });
}

TEST_F(JobWindowsPictureTests, CopierProgress)
{
    MediaAssetCopierProgressWindow window;
    CEvent event(C::kKindProgress);
    sSet<UInt32>(event, C::kParameterFilesDone, 'magn', 0);
    sSet<UInt32>(event, C::kParameterFileCount, 'magn', 4);
    // The file size and the total exceed 32 bits, so a window that narrowed them would draw wrong
    // bars. The file is at 3.75 of 5 GiB, or 75 percent, and the job at 3.75 of 20 GiB, or 18.75
    // percent.
    sSet<UInt64>(event, C::kParameterFileSize, 'ucom', 5368709120ULL);
    sSet<UInt64>(event, C::kParameterFileBytesDone, 'ucom', 4026531840ULL);
    sSet<UInt64>(event, C::kParameterByteCount, 'ucom', 21474836480ULL);
    sSet<UInt64>(event, C::kParameterBytesDone, 'ucom', 4026531840ULL);
    event.setStringParameter(C::kParameterSourceName, CString("Field Recording Long.wav"));
    event.setStringParameter(C::kParameterDestinationName, CString("Field Recording Long.wav"));
    window.updateUIFromEvent(event);
    sRenderBoth(mPicture, window, "copier progress", [&window] { window.copierDidPause(); });
}

TEST_F(JobWindowsPictureTests, PlayerAnalysisProgress)
{
    MediaAssetPlayerAnalysisProgressWindow window;
    // This window takes its values directly instead of from an event. 1.5 of 2.0 and 7.5 of 10.0
    // both come to three quarters.
    window.updateUIWithCurrentAssetIndex(2, 5, CString("Door Slam.wav"), CTimeInfo(1.5f), CTimeInfo(2.0f),
                                         CTimeInfo(7.5f), CTimeInfo(10.0f));
    sRenderBoth(mPicture, window, "player analysis", [&window] { window.playbackAnalysisDidPause(); });
}

TEST_F(JobWindowsPictureTests, RegionSpotterProgress)
{
    RegionSpotterProgressWindow window;
    CEvent event(S::kProgressKind);
    sSet<UInt32>(event, S::kItemIndexParameter, 'magn', 0);
    sSet<UInt32>(event, S::kItemCountParameter, 'magn', 3);
    // Half of the item is written, 220500 of 441000. The total is three such items, so the job as
    // a whole stands at one sixth.
    sSet<UInt64>(event, S::kItemDurationParameter, 'ucom', 441000);
    sSet<UInt64>(event, S::kItemWrittenParameter, 'ucom', 220500);
    sSet<UInt64>(event, S::kTotalParameter, 'ucom', 1323000);
    sSet<UInt64>(event, S::kWrittenParameter, 'ucom', 220500);
    event.setStringParameter(S::kStatusParameter, CString("Kick 01.wav"));
    window.updateUIFromEvent(event);
    // The index in the event starts at 0 while the message counts from 1.
    EXPECT_EQ(window.messageTextField()->text(), "Spotting 1 of 3");
    sRenderBoth(mPicture, window, "region spotter", [&window] { window.regionSpotterDidPause(); });
}

TEST_F(JobWindowsPictureTests, FormatNotSupportedSheet)
{
    CMediaStartUp::run();
    auto makeInfo = [](UInt32 fileType, UInt32 codec, UInt8 bits, Float32 rate, UInt16 channels) {
        auto info = std::make_unique<CFileMediaInfo>(nullptr);
        info->setFileTypeID(fileType);
        CAudioTrackMediaInfo* track = info->addAudioTrackMediaInfo();
        track->setCodecTypeID(codec);
        track->setBitDepth(bits);
        track->setSampleRate(rate);
        track->setChannels(channels);
        return info;
    };
    CMediaAsset source(nullptr);
    // release() gives up the pointer, so the asset has to take the info over. The destination
    // below stays with its unique_ptr and is only lent to the sheet.
    source.addFileMediaInfo(makeInfo('WAVE', 'NONE', 24, 96000.0f, 2).release());
    // Differs from the source in codec, bit depth, rate and channels but shares the file type, so
    // both columns must read "WAVE".
    std::unique_ptr<CFileMediaInfo> destination = makeInfo('WAVE', 0x6D730011, 4, 192000.0f, 1);

    QFWindow owner;
    owner.resize(700, 560);
    owner.show();
    // Declared after its owner and so destroyed before it. A Qt parent deletes the children it
    // still has, which must not happen to an object on the stack.
    MediaAssetProcessorFormatNotSupportedWindow sheet(&owner);
    sheet.updateUIWithSourceAsset(source, *destination);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    mPicture.render(sheet, "format not supported");

    EXPECT_EQ(sheet.sourceFileTypeTextField()->text(), "WAVE");
    EXPECT_EQ(sheet.unsupportedBitDepthTextField()->text(), "4");
    // Only checks that a rate is shown, which leaves its number format free.
    EXPECT_FALSE(sheet.sourceSampleRateTextField()->text().isEmpty());
    // The two columns side by side, the chooser below them, the buttons at the bottom right.
    EXPECT_EQ(sheet.sourceFileTypeTextField()->geometry().top(), sheet.unsupportedFileTypeTextField()->geometry().top());
    EXPECT_LT(sheet.sourceFileTypeTextField()->geometry().left(),
              sheet.unsupportedFileTypeTextField()->geometry().left());
    MediaFileFormatUIHelper& helper = sheet.mediaFileFormatUIHelper();
    EXPECT_GT(helper.getFileTypePopUpButton()->geometry().top(), sheet.unsupportedChannelsTextField()->geometry().top());
    EXPECT_EQ(helper.getFileTypePopUpButton()->text(), "WAVE");
    EXPECT_GT(sheet.okButton()->geometry().top(), helper.getChannelsPopUpButton()->geometry().top());
    EXPECT_GT(sheet.okButton()->geometry().left(), sheet.skipButton()->geometry().left());
    // The default button is the one that Enter presses in a dialog.
    EXPECT_TRUE(sheet.okButton()->isDefault());
}
