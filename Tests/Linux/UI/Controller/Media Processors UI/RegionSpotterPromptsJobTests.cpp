/*
 * Runs a real region spotting job on a generated tone and answers its alert from a script. With no
 * Logic running, the job asks once, and whichever button comes back it must still send its
 * finished event and take its sheet down. `SSpotterWindow` stands on both sides of the job, as its
 * sheet handler and as the receiver of its events.
 */
#include "CEvent.h"
#include "CEventHandler.h"
#include "CRegionSpotter.h"
#include "RegionSpotterUIHandler.h"
#include "RegionSpotterUIPrompts.h"
#include "SJobHarness.h"
#include "SScriptedPanels.h"
#include "../../../../Media Processors/SPipelineFixtures.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <string>
#include <vector>

using namespace JobHarness;

namespace {

struct SSpotterWindow : RegionSpotterUIHandler, CEventHandler {
    void regionSpotterShowSheet(CRegionSpotter*) override {}
    void regionSpotterHideSheet(CRegionSpotter*) override { mHides++; }
    SError handleEvent(const CEvent& event) override
    {
        mKinds.push_back(event.getKind());
        return kNoError;
    }

    int mHides = 0;
    std::vector<OSType> mKinds;
};

} // namespace

TEST(RegionSpotterPromptsJobTests, EveryAnswerToAnAbsentWorkstationStopsTheSpotting)
{
    if (!sHasProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    RegionSpotterUIPrompts::install();
    // Stage, alerts and library are made anew for each answer, so the single request expected
    // below belongs to this button alone.
    for (int button : {0, -1, 1}) {
        SCOPED_TRACE(button);
        SJobStage stage;
        SScriptedAlerts alerts;
        SPipelineLibrary library;
        ASSERT_EQ(sRunProgram({"sox", "-n", "-b", "16", "-r", "44100", "-c", "1", library.getPath("kick.wav"), "synth",
                               "0.2", "sine", "440"}),
                  0);
        SRegionSpotterRequest request;
        request.mMediaAssets.add(library.addAsset({"kick.wav"}));
        request.mDestination = kRegionSpotterDestinationLogic;
        QWidget window;
        SSpotterWindow owner;
        alerts.script(button);
        CRegionSpotter spotter;
        spotter.setup(SRegionSpotterUIInfo{static_cast<RegionSpotterUIHandler*>(&owner), &window}, &owner, &request);
        ASSERT_EQ(spotter.start(), kNoError);
        // The job goes on after `start` returns, so the loop is pumped until the latest event is
        // the finished one; the alert and sheet counts are final enough to check only then.
        ASSERT_TRUE(stage.pumpUntil([&owner] {
            return !owner.mKinds.empty() && (owner.mKinds.back() == CRegionSpotter::kFinishedKind);
        }));
        ASSERT_EQ(alerts.mRequests.size(), 1u);
        EXPECT_EQ(sText(alerts.mRequests[0].mMessageText), "Logic is not running.");
        EXPECT_GE(owner.mHides, 1);
    }
    RegionSpotterUI::setInterface(nullptr);
}
