/*
 * Feeds hand-made progress events and direct calls to the progress windows and checks the texts
 * and bars that result. Bars are compared in steps of ten thousand, so a quarter reads 2500 and a
 * half 5000 whatever the unit of the work. The last tests cover the reset to an empty window, the
 * bar's limits by itself, and the life of a progress window as a sheet on its owner.
 */
#include "CEvent.h"
#include "CMediaAssetCopier.h"
#include "CMediaAssetProcessor.h"
#include "CRegionSpotter.h"
#include "CTimeInfo.h"
#include "JobProgressBar.h"
#include "MediaAssetCopierProgressWindow.h"
#include "MediaAssetPlayerAnalysisProgressWindow.h"
#include "MediaAssetProcessorProgressWindow.h"
#include "RegionSpotterProgressWindow.h"
#include "SUIFixtures.h"
#include "WindowSheets.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

using P = CMediaAssetProcessor;
using C = CMediaAssetCopier;
using S = CRegionSpotter;

std::string sText(const QLabel* field)
{
    return field->text().toStdString();
}

// Passes the value by address with its size. The 32-bit values go under 'magn' and the 64-bit ones
// below under 'ucom', so a parameter has to be set with the helper of its width.
void sSetUInt32(CEvent& event, OSType name, UInt32 value)
{
    event.setParameter(name, 'magn', sizeof(value), &value);
}

void sSetUInt64(CEvent& event, OSType name, UInt64 value)
{
    event.setParameter(name, 'ucom', sizeof(value), &value);
}

// A 'Pro3' event with all nine parameters.
struct SProcessorProgress {
    CString mPhase{"Processing..."}, mSource{"in.wav"}, mDestination{"out.aif"};
    // Chosen for easy shares: 2.5 of 10 is a quarter for the asset bar, and 20 of 40 is half for
    // the overall bar.
    CTimeInfo mLength{10.0f}, mPosition{2.5f}, mTotal{40.0f}, mDone{20.0f};

    void fill(CEvent& event, UInt32 index, UInt32 count) const
    {
        sSetUInt32(event, P::kParameterIndex, index);
        sSetUInt32(event, P::kParameterCount, count);
        event.setStringParameter(P::kParameterStatus, mPhase);
        event.setStringParameter(P::kParameterName, mSource);
        event.setStringParameter(P::kParameterOutputNames, mDestination);
        event.setObjectParameter(P::kParameterLength, &mLength);
        event.setObjectParameter(P::kParameterPosition, &mPosition);
        event.setObjectParameter(P::kParameterWorkTotal, &mTotal);
        event.setObjectParameter(P::kParameterDoneTotal, &mDone);
    }
};

class JobProgressWindowsTests : public testing::Test {
protected:
    // A member of the fixture, so the registry is in place before a test body creates its window
    // and stays until that window is gone.
    SInstalledColorRegistry mColors;
};

} // namespace

TEST_F(JobProgressWindowsTests, ProcessorProgressShowsTheAssetOfTheCountAndAZeroCountKeepsTheBarIndeterminate)
{
    MediaAssetProcessorProgressWindow window;
    SProcessorProgress values;
    CEvent event(P::kKindProgress);
    // The event carries a zero-based index and the window shows one more, which gives "1 of 0"
    // even when the count is zero.
    values.fill(event, 0, 0);
    window.updateUIFromEvent(event);
    EXPECT_EQ(sText(window.messageTextField()), "1 of 0: Processing...");
    EXPECT_EQ(sText(window.sourceFilesTextField()), "in.wav");
    EXPECT_EQ(sText(window.destinationFilesTextField()), "out.aif");
    // The event does hold a usable total, 20 of 40, yet the zero count alone keeps the bar
    // indeterminate. The asset bar does not depend on the count and still shows its quarter.
    EXPECT_TRUE(window.overallProgressIndicator()->isIndeterminate());
    EXPECT_EQ(window.overallProgressIndicator()->maximum(), 0);
    EXPECT_EQ(window.assetProgressIndicator()->value(), 2500);

    CEvent counted(P::kKindProgress);
    values.fill(counted, 1, 3);
    window.updateUIFromEvent(counted);
    EXPECT_EQ(sText(window.messageTextField()), "2 of 3: Processing...");
    EXPECT_FALSE(window.overallProgressIndicator()->isIndeterminate());
    EXPECT_EQ(window.overallProgressIndicator()->value(), 5000);
    // The maximum stays in the unit of the work; only the displayed value is scaled to steps.
    EXPECT_DOUBLE_EQ(window.overallProgressIndicator()->getMaxValue(), 40.0);
}

TEST_F(JobProgressWindowsTests, CopierBytesBeyondThirtyTwoBitsKeepTheirShare)
{
    MediaAssetCopierProgressWindow window;
    CEvent event(C::kKindProgress);
    sSetUInt32(event, C::kParameterFilesDone, 0);
    sSetUInt32(event, C::kParameterFileCount, 2);
    sSetUInt64(event, C::kParameterFileSize, 3000000000ULL);
    sSetUInt64(event, C::kParameterFileBytesDone, 750000000ULL);
    // This total needs more than 32 bits: cut to 32 it would be 1073741824, less than the bytes
    // done, and the bar would stand full. Kept whole, 2684354560 of 5368709120 is half, or 5000
    // steps.
    sSetUInt64(event, C::kParameterByteCount, 5368709120ULL);
    sSetUInt64(event, C::kParameterBytesDone, 2684354560ULL);
    event.setStringParameter(C::kParameterSourceName, CString("a.wav"));
    event.setStringParameter(C::kParameterDestinationName, CString("b.wav"));
    window.updateUIFromEvent(event);
    EXPECT_EQ(sText(window.messageTextField()), "Copying 1 of 2");
    EXPECT_EQ(window.overallProgressIndicator()->value(), 5000);
    EXPECT_EQ(window.assetProgressIndicator()->value(), 2500);
    EXPECT_DOUBLE_EQ(window.overallProgressIndicator()->getMaxValue(), 5368709120.0);
    EXPECT_EQ(sText(window.destinationFilesTextField()), "b.wav");

    // No assets: the overall bar keeps its state.
    window.resetUI();
    // Only the file count changes in the reused event. Its byte totals are still there, so it is
    // the zero count that leaves the bar as resetUI set it.
    sSetUInt32(event, C::kParameterFileCount, 0);
    window.updateUIFromEvent(event);
    EXPECT_TRUE(window.overallProgressIndicator()->isIndeterminate());
}

TEST_F(JobProgressWindowsTests, PlayerAnalysisNamesTheFileOfTheCount)
{
    MediaAssetPlayerAnalysisProgressWindow window;
    EXPECT_TRUE(window.overallProgressIndicator()->isIndeterminate());
    // This window has no destination field, so code that handles progress windows in general must
    // expect a null pointer here.
    EXPECT_EQ(window.destinationFilesTextField(), nullptr);
    // The index is shown as given, 2 of 5, unlike the zero-based index of the processor's event.
    // The times come as done before total, first for the file, 1 of 4, and then for the whole, 9
    // of 18.
    window.updateUIWithCurrentAssetIndex(2, 5, CString("kick.wav"), CTimeInfo(1.0f), CTimeInfo(4.0f), CTimeInfo(9.0f),
                                         CTimeInfo(18.0f));
    EXPECT_EQ(sText(window.messageTextField()), "Analyzing file 2 of 5...");
    EXPECT_EQ(sText(window.sourceFilesTextField()), "kick.wav");
    EXPECT_EQ(window.assetProgressIndicator()->value(), 2500);
    EXPECT_FALSE(window.overallProgressIndicator()->isIndeterminate());
    EXPECT_EQ(window.overallProgressIndicator()->value(), 5000);
}

TEST_F(JobProgressWindowsTests, SpotterProgressCountsFromOne)
{
    RegionSpotterProgressWindow window;
    window.updateUIPreparingMessage(CString("Processing 3 files"));
    EXPECT_EQ(sText(window.messageTextField()), "Processing 3 files");
    CEvent event(S::kProgressKind);
    sSetUInt32(event, S::kItemIndexParameter, 0);
    sSetUInt32(event, S::kItemCountParameter, 3);
    sSetUInt64(event, S::kItemDurationParameter, 44100);
    sSetUInt64(event, S::kItemWrittenParameter, 11025);
    sSetUInt64(event, S::kTotalParameter, 132300);
    sSetUInt64(event, S::kWrittenParameter, 11025);
    event.setStringParameter(S::kStatusParameter, CString("kick.wav"));
    window.updateUIFromEvent(event);
    EXPECT_EQ(sText(window.messageTextField()), "Spotting 1 of 3");
    EXPECT_EQ(sText(window.sourceFilesTextField()), "kick.wav");
    EXPECT_EQ(window.assetProgressIndicator()->value(), 2500);
    // 11025 of 132300 is 833.33 steps, and the fraction is dropped.
    EXPECT_EQ(window.overallProgressIndicator()->value(), 833);
}

TEST_F(JobProgressWindowsTests, ResetShowsPauseAgainAndEmptiesTheWindow)
{
    MediaAssetProcessorProgressWindow window;
    window.show();
    // Gives the reset a text to clear; without it the empty message expected below would prove
    // nothing.
    window.updateUIProgressMessage(CString("Processing 2 assets"));
    window.processorDidPause();
    EXPECT_TRUE(window.pauseButton()->isHidden());
    EXPECT_FALSE(window.resumeButton()->isHidden());
    window.resetUI();
    EXPECT_FALSE(window.pauseButton()->isHidden());
    EXPECT_TRUE(window.resumeButton()->isHidden());
    EXPECT_EQ(sText(window.messageTextField()), "");
    EXPECT_TRUE(window.overallProgressIndicator()->isIndeterminate());
    EXPECT_EQ(window.assetProgressIndicator()->value(), 0);
}

TEST_F(JobProgressWindowsTests, BarsShowTheirShareInTenThousandSteps)
{
    struct SCase {
        double mMaximum, mValue;
        int mSteps;
    };
    // A maximum of zero or less gives 0 steps instead of a division, and values outside the range
    // are held at its ends: 20 of 10 shows 10000 and -1 shows 0. One of three gives 3333, and 1e12
    // shows that the share is worked out before the value becomes an int.
    const SCase cases[] = {{0.0, 5.0, 0}, {-1.0, 5.0, 0}, {10.0, 2.5, 2500}, {10.0, 20.0, 10000},
                           {3.0, 1.0, 3333}, {1e12, 5e11, 5000}, {10.0, -1.0, 0}};
    JobProgressBar bar;
    for (const SCase& test : cases) {
        bar.setMaxValue(test.mMaximum);
        bar.setDoubleValue(test.mValue);
        EXPECT_EQ(bar.value(), test.mSteps) << test.mMaximum << " " << test.mValue;
        EXPECT_EQ(bar.maximum(), JobProgressBar::kSteps);
    }
    // A QProgressBar with minimum and maximum both 0 shows itself as busy, so the step range has
    // to give way while the bar is indeterminate.
    bar.setIndeterminate(true);
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 0);
}

TEST_F(JobProgressWindowsTests, TheSheetBeginsOnlyOnAWindowWithoutOneAndEscapeLeavesItUp)
{
    QFWindow owner;
    owner.show();
    auto* progress = new MediaAssetCopierProgressWindow(&owner);
    progress->beginSheet(&owner);
    // The key press below is sent to this window, so it must really be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(progress));
    EXPECT_TRUE(WindowSheets::hasSheet(&owner));
    // A second request while it is up changes nothing.
    progress->beginSheet(&owner);
    // Escape would dismiss an ordinary QDialog, but the job would go on without its window. Here
    // only endSheet takes it down.
    QTest::keyClick(progress, Qt::Key_Escape);
    EXPECT_TRUE(progress->isVisible());
    progress->endSheet();
    EXPECT_FALSE(progress->isVisible());
    EXPECT_FALSE(WindowSheets::hasSheet(&owner));
    // Ending the sheet frees the owner, so the same window can be put up again.
    progress->beginSheet(&owner);
    EXPECT_TRUE(progress->isVisible());
    progress->endSheet();
}
