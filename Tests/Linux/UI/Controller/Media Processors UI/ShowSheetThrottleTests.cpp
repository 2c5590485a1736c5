/*
 * Puts the processor, copier and player prompts through the same four timed requests and counts
 * the sheets that reach a handler. Each case hides its own record type behind `mAsk`, which passes
 * the last show time in and out, so one loop with a stopped clock can check the shared limit. The
 * three prompts must be installed before the first request.
 */
#include "CMediaAssetCopier.h"
#include "CMediaAssetProcessor.h"
#include "MediaAssetCopierUIHandler.h"
#include "MediaAssetCopierUIPrompts.h"
#include "MediaAssetPlayerUIPrompts.h"
#include "MediaAssetProcessorUIHandler.h"
#include "MediaAssetProcessorUIPrompts.h"
#include "SJobHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// Counts the show requests that reach a window controller through the installed prompts.
struct SCountingHandler : MediaAssetProcessorUIHandler, MediaAssetCopierUIHandler, MediaAssetPlayerUIHandler {
    void mediaAssetProcessorShowSheet(CMediaAssetProcessor*) override { mShows++; }
    void mediaAssetProcessorHideSheet(CMediaAssetProcessor*) override {}
    void mediaAssetCopierShowSheet(CMediaAssetCopier*) override { mShows++; }
    void mediaAssetCopierHideSheet(CMediaAssetCopier*) override {}
    void mediaAssetPlayerShowSheet() override { mShows++; }
    void mediaAssetPlayerHideSheet() override {}

    int mShows = 0;
};

// One kind of job: the time its record starts with and a call that requests its sheet once.
struct SThrottleCase {
    const char* mName;
    // A fresh record's time.
    double mFreshTime;
    // Asks once; the handler is the record's.
    std::function<void(Float64& lastTime, SCountingHandler& handler)> mAsk;
};

} // namespace

TEST(ShowSheetThrottleTests, EachJobShowsItsSheetAtMostOncePerTenthOfASecond)
{
    MediaAssetProcessorUIPrompts::install();
    MediaAssetCopierUIPrompts::install();
    MediaAssetPlayerUIPrompts::install();
    CMediaAssetProcessor processor;
    CMediaAssetCopier copier;
    // Minus infinity lies infinitely far before any clock time, so the first request of a
    // processor or copier passes whatever the clock says.
    const SThrottleCase cases[] = {
        {"processor", -INFINITY, [&processor](Float64& lastTime, SCountingHandler& handler) {
             SMediaAssetProcessorUIInfo info{static_cast<MediaAssetProcessorUIHandler*>(&handler), nullptr, lastTime,
                                             nullptr};
             CMediaAssetProcessorUI::showSheet(info, processor);
             // The info record is rebuilt for every request. Unless the time is copied back, the
             // next request would start fresh and show again.
             lastTime = info.mLastShowSheetTime;
         }},
        {"copier", -INFINITY, [&copier](Float64& lastTime, SCountingHandler& handler) {
             SMediaAssetProcessorUIInfo info{static_cast<MediaAssetCopierUIHandler*>(&handler), nullptr, lastTime,
                                             nullptr};
             CMediaAssetCopierUI::showSheet(info, copier);
             lastTime = info.mLastShowSheetTime;
         }},
        // The player's fresh record holds 0: the wall clock since 2001 is far beyond it.
        {"player", 0.0, [](Float64& lastTime, SCountingHandler& handler) {
             SMediaAssetPlayerUIInfo info{static_cast<MediaAssetPlayerUIHandler*>(&handler), nullptr, nullptr,
                                          lastTime};
             MediaAssetPlayerUI::showMediaAssetPlayerProgressSheet(info);
             lastTime = info.mLastSheetTime;
         }},
    };
    for (const SThrottleCase& test : cases) {
        SCOPED_TRACE(test.mName);
        JobHarness::SJobClock clock;
        // With the clock stopped, time moves only by the offsets set below and a slow machine
        // cannot change the counts.
        clock.stop();
        double start = clock.now();
        SCountingHandler handler;
        Float64 lastTime = test.mFreshTime;
        std::vector<int> shows;
        for (double offset : {0.0, 0.05, 0.1, 0.11}) {
            clock.set(start + offset);
            test.mAsk(lastTime, handler);
            shows.push_back(handler.mShows);
        }
        // The request at 0 shows, those at 0.05 and 0.1 do not, and 0.11 shows again. Since 0.11
        // is just 0.01 after the request before it, a refused request must not move the stored
        // time; the distance counts from the last sheet shown.
        EXPECT_EQ(shows, (std::vector<int>{1, 1, 1, 2}));
    }
    // The installed interfaces are static state that would outlast this test, so all three are
    // taken away again.
    CMediaAssetProcessorUI::setInterface(nullptr);
    CMediaAssetCopierUI::setInterface(nullptr);
    MediaAssetPlayerUI::setInterface(nullptr);
}
