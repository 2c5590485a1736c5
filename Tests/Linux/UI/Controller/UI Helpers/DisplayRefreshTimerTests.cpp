// The refresh of a running job's views on the test's main loop, its clock stepped: one run for the changes of a
// pass, the next no sooner than the wait after the last, a reset that lets the next come at once, and a cancel.

#include "DisplayRefreshTimer.h"
#include "SJobHarness.h"

#include <gtest/gtest.h>

TEST(DisplayRefreshTimerTests, ChangesShowOncePerWaitAndAtTheNextPassAfterAReset)
{
    // Passes a thousandth of a second apart: a display refresh spans about seventeen of them.
    JobHarness::SJobStage stage(0.001);
    int runs = 0;
    DisplayRefreshTimer refresh([&] { runs++; });

    // The first change shows at the next pass; the others of the same pass with it.
    refresh.schedule();
    refresh.schedule();
    EXPECT_EQ(runs, 0);
    stage.pump();
    EXPECT_EQ(runs, 1);

    // A change within the wait shows once the wait is over.
    refresh.schedule();
    stage.pump();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(stage.pumpUntil([&] { return runs == 2; }, 100));
    EXPECT_GE(stage.mPasses, 1 + 16);

    // A longer wait from then on; never shorter than a display refresh.
    refresh.setWait(0.05);
    refresh.schedule();
    int before = stage.mPasses;
    EXPECT_TRUE(stage.pumpUntil([&] { return runs == 3; }, 200));
    EXPECT_GE(stage.mPasses - before, 45);
    refresh.setWait(0.0);
    refresh.schedule();
    before = stage.mPasses;
    EXPECT_TRUE(stage.pumpUntil([&] { return runs == 4; }, 200));
    EXPECT_GE(stage.mPasses - before, 15);

    // A reset lets a change show at the next pass, also one already waiting.
    refresh.schedule();
    refresh.reset();
    stage.pump();
    EXPECT_EQ(runs, 5);

    // Cancelled, nothing more runs.
    refresh.schedule();
    refresh.cancel();
    for (int pass = 0; pass < 50; pass++)
        stage.pump();
    EXPECT_EQ(runs, 5);
}
