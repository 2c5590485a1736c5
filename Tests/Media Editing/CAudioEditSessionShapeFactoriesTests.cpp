#include "CAudioEditSession.h"
#include "SSoxWitness.h"

#include <gtest/gtest.h>

#include <functional>

using namespace SoxWitness;

// The factories of the format, reshape and scan actions: the undo name of each variant, whether the analysis is
// stopped, and that the action runs undoable. A sheet is cancelled, so that only an action that changed samples
// starts the analysis again.
TEST(CAudioEditSessionShapeFactoriesTests, FactoriesSaveTheirUndoNamesAndStopTheAnalysisAsListed)
{
    struct SCase {
        const char* mUndoName;
        std::function<void(CAudioEditSession&)> mStart;
        bool mStops;
        bool mHasSheet;
    };
    const SCase cases[] = {
            {"Add/Remove Channels", [](CAudioEditSession& s) { s.startAddRemoveChannels(); }, true, true},
            {"Change Sample Rate", [](CAudioEditSession& s) { s.startChangeSampleRate(); }, true, true},
            {"Resample", [](CAudioEditSession& s) { s.startResample(); }, true, true},
            {"Reverse", [](CAudioEditSession& s) { s.startReverse(true); }, true, false},
            {"Reverse Entire Content", [](CAudioEditSession& s) { s.startReverse(false); }, true, false},
            {"Insert Silence", [](CAudioEditSession& s) { s.startInsertSilence(); }, true, true},
            {"Crop", [](CAudioEditSession& s) { s.startCrop(); }, true, false},
            {"Auto Trim", [](CAudioEditSession& s) { s.startAutoTrim(); }, true, true},
            {"Find Peak", [](CAudioEditSession& s) { s.startFindPeak(true); }, false, false},
            {"Find Peak in Entire Content", [](CAudioEditSession& s) { s.startFindPeak(false); }, false, false},
    };
    for (const SCase& testCase : cases) {
        SWitnessStage stage(2, "1");
        stage.select(1000, 2000);
        if (testCase.mHasSheet)
            stage.mUI.script({1});
        stage.mSession->startPeakAndRMSAnalysis(true);
        testCase.mStart(*stage.mSession);
        EXPECT_TRUE(stage.mSession->hasRunningAction()) << testCase.mUndoName;
        EXPECT_TRUE(stage.mSession->isRunningActionUndoable()) << testCase.mUndoName;
        EXPECT_EQ(sName(stage.mSession->getUndoName()), testCase.mUndoName);
        ASSERT_TRUE(stage.settle()) << testCase.mUndoName;
        EXPECT_EQ(stage.mWindow.of(testCase.mHasSheet ? CAudioEditAction::kFailedKind
                                                      : CAudioEditAction::kFinishedKind).size(), 1u)
                << testCase.mUndoName;
        // A stopped analysis never ends; changed samples start one that does.
        bool restarts = !testCase.mHasSheet && testCase.mStops;
        stage.mStage.pumpUntil([&stage] {
            Float32 peak = 0.0f;
            stage.mSession->getPeakAndRMS(&peak, nullptr);
            return peak != -1.0f;
        }, 2000);
        size_t notices = stage.mWindow.of(CAudioEditSession::kAnalysisKind).size();
        EXPECT_EQ(notices, testCase.mStops ? (restarts ? 3u : 1u) : 2u) << testCase.mUndoName;
        // A cancelled sheet drops the undo state.
        EXPECT_EQ(sName(stage.mSession->getUndoName()), testCase.mHasSheet ? "(none)" : testCase.mUndoName);
    }
}
