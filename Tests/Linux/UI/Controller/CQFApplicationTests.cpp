// The reporting procedures: by the mode and the suppression flag a report becomes an alert, a log-window line or
// nothing; a worker's report never waits for the interface, and its display comes on the main thread.

#include "ApplicationConstants.h"
#include "CApplication.h"
#include "CLogServices.h"
#include "CQFApplication.h"
#include "SAlertClicks.h"
#include "SRecordingAlerts.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct SReportingScope {
    SReportingScope(SInt32 mode, bool suppressed)
    {
        sSetAlertIconName(CString("SRN.png"));
        gErrorReportingMode = mode;
        CLogServices::setAlertReportingSuppressed(suppressed);
    }
    ~SReportingScope()
    {
        gErrorReportingMode = 0;
        CLogServices::setAlertReportingSuppressed(false);
    }
};

void sReport(bool isError, const CString& message)
{
    if (isError)
        sErrorProc(message, nullptr);
    else
        sWarningProc(message, nullptr);
}

TEST(CQFApplicationTests, AReportIsAnAlertOnlyInModeZeroAndNotSuppressed)
{
    struct SCase {
        SInt32 mMode;
        bool mSuppressed;
        bool mIsError;
        bool mOnWorker;
    };
    for (SInt32 mode : {0, 2, -1}) {
        for (bool suppressed : {false, true}) {
            for (bool isError : {false, true}) {
                for (bool onWorker : {false, true}) {
                    SRecordingAlerts alerts;
                    {
                        SReportingScope scope(mode, suppressed);
                        CString message("Dec 19, 2026 9:05pm something failed");
                        if (onWorker)
                            std::thread([&] { sReport(isError, message); }).join();
                        else
                            sReport(isError, message);
                    }
                    bool isShown = (mode == 0) && !suppressed;
                    // A worker's alert comes on the main thread, at a later pass of the loop.
                    QTest::qWait(20);
                    std::vector<SAlertRequest> shown = alerts.getShown();
                    ASSERT_EQ(shown.size(), isShown ? 1U : 0U)
                            << "mode " << mode << " suppressed " << suppressed << " error " << isError;
                    if (!isShown)
                        continue;
                    EXPECT_EQ(std::string(shown[0].mMessageText.getCString().getBytes()),
                            isError ? "An error has occurred." : "Warning:");
                    EXPECT_EQ(std::string(shown[0].mInformativeText.getCString().getBytes()),
                            "Dec 19, 2026 9:05pm something failed");
                    EXPECT_EQ(shown[0].mButtonTitles.size(), 1U);
                    EXPECT_EQ(shown[0].mStyle, SAlertRequest::kStyleCritical);
                }
            }
        }
    }
}

TEST(CQFApplicationTests, NoAlertIconMeansNoAlert)
{
    SRecordingAlerts alerts;
    SReportingScope scope(0, false);
    sSetAlertIconName(CString("NoSuchIcon.png"));
    sErrorProc(CString("failed"), nullptr);
    sSetAlertIconName(CString("SRN.png"));
    EXPECT_TRUE(alerts.getShown().empty());
}

TEST(CQFApplicationWorkerTests, WorkersReportingWhileTheMainThreadWaitsAreShownAfterwards)
{
    SRecordingAlerts alerts;
    SReportingScope scope(0, false);
    std::vector<std::thread> workers;
    for (int index = 0; index < 8; index++)
        workers.emplace_back([index] {
            for (int report = 0; report < 4; report++)
                sErrorProc(CString::make("worker %d report %d", index, report), nullptr);
        });
    // The main thread waits for the workers, as a search waits for its workers: none may wait for it.
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_TRUE(alerts.getShown().empty());
    EXPECT_TRUE(sRunLoopUntil([&] { return alerts.getShown().size() == 32; }));
}

} // namespace
