// One look at the update feed on a thread of its own: the feed fetched (nothing else downloaded), read, and its
// version compared with the program's build. The job's 'Thr2' tells its handler that the outcome is there.
//
// The address must be allowed by CUpdateFeed; no redirection is followed; a body over kMaximumFeedBytes and a
// check that takes longer than the time limit end as failures.

#pragma once

#include "CThreadX.h"
#include "CUpdateFeed.h"

#include <string>

class CUpdateFeedCheckThread : public CThreadX {
public:
    enum EOutcome { kOutcomeFailed, kOutcomeUpToDate, kOutcomeNewer };

    static constexpr size_t kMaximumFeedBytes = 1U << 20;
    static constexpr double kDefaultTimeLimitSeconds = 30.0;
    static constexpr SError kTooLargeError = makeError('Updt', 10);
    static constexpr SError kTimedOutError = makeError('Updt', 11);
    static constexpr SError kStatusError = makeError('Updt', 12);
    static constexpr SError kTransferError = makeError('Updt', 13);

    // Started at once; the handler (not owned) hears 'Thr2'.
    CUpdateFeedCheckThread(const std::string& url, const std::string& currentVersion, CEventHandler* handler,
                           double timeLimitSeconds = kDefaultTimeLimitSeconds);
    ~CUpdateFeedCheckThread() override;

    UInt64 doWork() override;

    // Once 'Thr2' has come.
    EOutcome getOutcome() const { return mOutcome; }
    // The feed's entry, for an outcome other than a failure.
    const SUpdateFeedEntry& getEntry() const { return mEntry; }
    SError getError() const { return mError; }
    // What failed, in words (the status line, the library's text), for the log and the alert.
    const CString& getFailureText() const { return mFailureText; }

private:
    void fail(SError error, const CString& detail);

    std::string mURL;
    std::string mCurrentVersion;
    double mTimeLimitSeconds;
    EOutcome mOutcome = kOutcomeFailed;
    SUpdateFeedEntry mEntry;
    SError mError = kNoError;
    CString mFailureText;
};
