/*
 * Runs real conversion jobs whose prompts get scripted answers, then checks which files end up on
 * disk. Each test scripts the alerts or the file panels first, because the job takes its answers
 * during the run. runOnWindow then sets the job up with the test's handler and window, starts it
 * and waits through finishRun. Afterwards the tests compare the recorded requests, the listener's
 * events and the output files.
 */
#include "CFolderX.h"
#include "MediaAssetProcessorUIHandler.h"
#include "MediaAssetProcessorUIPrompts.h"
#include "SAlertClicks.h"
#include "SScriptedPanels.h"
#include "../../../../Media Processors/SProcessorJob.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <cmath>

using namespace ProcessorJob;

namespace {

// The window controller of the jobs: counts the sheet requests that reach it.
struct SCountingProcessorHandler : MediaAssetProcessorUIHandler {
    void mediaAssetProcessorShowSheet(CMediaAssetProcessor*) override { mShows++; }
    void mediaAssetProcessorHideSheet(CMediaAssetProcessor*) override { mHides++; }

    int mShows = 0;
    int mHides = 0;
};

// A conversion job whose prompts are the program's, on a window, answered by scripted alerts and panels.
struct SWindowJob : SJob {
    SWindowJob() { MediaAssetProcessorUIPrompts::install(); }

    bool runOnWindow()
    {
        SMediaAssetProcessorUIInfo info{static_cast<MediaAssetProcessorUIHandler*>(&mHandler), &mWindow, -INFINITY,
                                        nullptr};
        mJob->setup(&info, &mListener, &mSettings, mAssets, CQFMetadataRegistry::sGetShared());
        // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
        // A failed start is recorded and finishRun is still called.
        EXPECT_EQ(mJob->start(), kNoError);
        return finishRun();
    }
    std::vector<std::string> messages() const
    {
        std::vector<std::string> texts;
        for (const SAlertRequest& request : mAlerts.mRequests)
            texts.push_back(sText(request.mMessageText));
        return texts;
    }

    QWidget mWindow;
    SCountingProcessorHandler mHandler;
    SScriptedAlerts mAlerts;
    SScriptedFilePanels mPanels;
};

} // namespace

TEST(JobPromptsJobTests, ExistingOutputsAreReplacedForAllSkippedOrStopTheJob)
{
    SKIP_WITHOUT_SOX();
    struct SCase {
        const char* mName;
        // Counted from 0: 0 skips, 1 replaces and 2 stops. -1 means no button, and 3 lies past the
        // last one.
        int mButton;
        bool mBox;
        bool mReplaced;
    };
    // One question each time: the box answers the second output too, and a stop leaves both as they were.
    const SCase cases[] = {
        {"replace with the box", 1, true, true},
        {"skip with the box", 0, true, false},
        {"stop", 2, true, false},
        {"Escape stops", -1, true, false},
        {"an unlisted button stops", 3, false, false},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.mName);
        SWindowJob job;
        job.addTone("a.wav");
        job.addTone("b.wav");
        // The old texts cause the conflict and later show whether a file was touched.
        job.writeFile(job.outputPath("a.wav"), "old a");
        job.writeFile(job.outputPath("b.wav"), "old b");
        job.mAlerts.script(test.mButton, test.mBox);
        ASSERT_TRUE(job.runOnWindow());
        // Fatal on a mismatch, since the next lines index the first request.
        ASSERT_EQ(job.messages(), std::vector<std::string>{"The file \"a.wav\" already exists."});
        EXPECT_EQ(job.mAlerts.mRequests[0].mButtonTitles.size(), 3u);
        EXPECT_TRUE(job.mAlerts.mRequests[0].mSuppressionButtonTitle.hasValue());
        // Comparing two booleans covers both outcomes: with "skip" the bytes must still be "old
        // a", so both sides are false.
        EXPECT_EQ(sReadBytes(job.outputPath("a.wav")) != "old a", test.mReplaced);
        EXPECT_EQ(sReadBytes(job.outputPath("b.wav")) != "old b", test.mReplaced);
        if (test.mReplaced) {
            EXPECT_EQ(sSoxInfo(job.outputPath("b.wav"), "-s"), "88200");
            EXPECT_GE(job.mHandler.mShows, 1);
        }
        // A stopped job must also report its end, and only once.
        EXPECT_EQ(job.mListener.of(P::kKindFinished).size(), 1u);
        EXPECT_GE(job.mHandler.mHides, 1);
    }
}

TEST(JobPromptsJobTests, AMissingDestinationAsksForAFolderAndCancelSkips)
{
    SKIP_WITHOUT_SOX();
    SWindowJob job;
    job.addTone("a.wav");
    // Nothing here creates this folder, so the job meets a destination that does not exist.
    CFolderX missing(job.mOutput, CString("missing"));
    job.mSettings.mDestFolder = missing;
    job.mPanels.scriptCancel();
    ASSERT_TRUE(job.runOnWindow());
    ASSERT_EQ(job.mPanels.mRequests.size(), 1u);
    EXPECT_TRUE(job.mPanels.mRequests[0].mCanChooseFolders);
    EXPECT_TRUE(job.mAlerts.mRequests.empty());
    EXPECT_FALSE(sExists(job.outputPath("missing/a.wav")));
    EXPECT_TRUE(job.mListener.of(P::kKindItemDone).empty());
    EXPECT_EQ(job.mListener.of(P::kKindFinished).size(), 1u);

    SWindowJob chosen;
    chosen.addTone("a.wav");
    chosen.mSettings.mDestFolder = CFolderX(chosen.mOutput, CString("missing"));
    // The panel answers with the existing output folder, so the file must appear there and not
    // under "missing".
    chosen.mPanels.scriptOK(std::string(chosen.mOutput.getPath().getCString().getBytes()));
    ASSERT_TRUE(chosen.runOnWindow());
    EXPECT_EQ(sSoxInfo(chosen.outputPath("a.wav"), "-s"), "88200");
}
