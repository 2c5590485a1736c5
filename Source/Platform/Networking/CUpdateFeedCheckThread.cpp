/*
 * Fetches the feed into memory, bounded in size and time, and turns whatever happened into one
 * outcome. The constructor starts the job; doWork checks the address, runs the transfer and
 * classifies the result. During the transfer the three callbacks share one STransferState, whose
 * flags record why they ended it. The result members have no lock, so they are to be read only
 * after 'Thr2'.
 */
#include "CUpdateFeedCheckThread.h"

#include "CData.h"
#include "CErrorRegistry.h"
#include "CNetworkTransfer.h"

#include <chrono>
#include <memory>

namespace {

struct SErrorMessagesRegistration {
    SErrorMessagesRegistration()
    {
        CErrorRegistry::registerMessage(CUpdateFeedCheckThread::kTooLargeError,
                CString("the update feed is larger than 1 MiB"));
        CErrorRegistry::registerMessage(CUpdateFeedCheckThread::kTimedOutError,
                CString("the update service did not answer in time"));
        CErrorRegistry::registerMessage(CUpdateFeedCheckThread::kStatusError,
                CString("the update service did not give the feed"));
        CErrorRegistry::registerMessage(CUpdateFeedCheckThread::kTransferError,
                CString("the update service could not be reached"));
    }
} sErrorMessagesRegistration;

using SClock = std::chrono::steady_clock;

// Lives on doWork's stack and reaches the callbacks as their user data, so it is valid only while
// doWork runs.
struct STransferState {
    const CThreadX& mJob;
    SClock::time_point mDeadline;
    std::string mBody;
    bool mIsTooLarge = false;
    bool mHasTimedOut = false;
};

// Notes an announced length over the limit before the body is collected; sDidReceiveBytes then
// refuses the first bytes. Other statuses are left out so that they can be reported as what they
// are.
void sDidReceiveResponse(uint32_t statusCode, int64_t contentLength, void* userData)
{
    auto& state = *static_cast<STransferState*>(userData);
    // The cast keeps the comparison signed: a negative length would otherwise turn into a huge
    // unsigned one and count as too large.
    state.mIsTooLarge = (statusCode == 200) && (contentLength > (int64_t) CUpdateFeedCheckThread::kMaximumFeedBytes);
}

bool sDidReceiveBytes(const void* bytes, size_t count, void* userData)
{
    auto& state = *static_cast<STransferState*>(userData);
    // Checked before appending, so the body never grows past the limit. Exactly 1,048,576 bytes
    // still pass; 1,048,000 held and 1,000 more do not.
    state.mIsTooLarge = state.mIsTooLarge || (state.mBody.size() + count > CUpdateFeedCheckThread::kMaximumFeedBytes);
    if (state.mIsTooLarge) {
        state.mBody.clear();
        return false;
    }
    state.mBody.append(static_cast<const char*>(bytes), count);
    return true;
}

// A passed deadline is recorded apart from a requested stop, because doWork reports the first and
// stays silent on the second. The steady clock keeps changes of the system time out of the limit.
bool sShouldContinue(void* userData)
{
    auto& state = *static_cast<STransferState*>(userData);
    state.mHasTimedOut = SClock::now() >= state.mDeadline;
    return !state.mHasTimedOut && !state.mJob.shouldStop();
}

} // namespace

CUpdateFeedCheckThread::CUpdateFeedCheckThread(const std::string& url, const std::string& currentVersion,
        CEventHandler* handler, double timeLimitSeconds) :
    CThreadX(CString("Update check"), kFlagPostEvents, handler), mURL(url), mCurrentVersion(currentVersion),
    mTimeLimitSeconds(timeLimitSeconds)
{
    // Comes last, when the members that doWork reads on the other thread are set.
    start();
}

CUpdateFeedCheckThread::~CUpdateFeedCheckThread()
{
    // Must happen here and not be left to the base class, whose destructor runs after the members
    // that doWork uses are gone.
    stop();
}

// Puts the detail in parentheses behind the registered message, as in "the update service could
// not be reached (detail)"; an empty detail adds nothing.
void CUpdateFeedCheckThread::fail(SError error, const CString& detail)
{
    mOutcome = kOutcomeFailed;
    mError = error;
    mFailureText = CErrorRegistry::getMessage(error);
    if (!detail.isEmpty())
        mFailureText += CString(" (") + detail + CString(")");
}

// The return value is 0 on every path; the result is in the members.
UInt64 CUpdateFeedCheckThread::doWork()
{
    // Checked before the transfer is created, so nothing is sent to a refused address.
    if (!CUpdateFeed::isAllowedAddress(mURL)) {
        fail(CUpdateFeed::kAddressRefusedError, CString::mEmpty);
        return 0;
    }
    std::unique_ptr<Host::CNetworkTransfer> transfer(
            Host::CNetworkTransfer::createHTTPRequest(mURL, Host::CNetworkTransfer::kMethodGET));
    if (transfer == nullptr) {
        fail(kTransferError, CString::mEmpty);
        return 0;
    }
    STransferState state{*this, SClock::now() + std::chrono::duration_cast<SClock::duration>(
                                                        std::chrono::duration<double>(mTimeLimitSeconds))};
    Host::CNetworkTransfer::SCallbacks callbacks;
    callbacks.mDidReceiveResponse = sDidReceiveResponse;
    callbacks.mDidReceiveBytes = sDidReceiveBytes;
    callbacks.mShouldContinue = sShouldContinue;
    callbacks.mUserData = &state;
    Host::CNetworkTransfer::EResult result = transfer->perform(callbacks);
    // A stopped check is not reported as an error: the outcome stays kOutcomeFailed, with kNoError
    // and an empty text.
    if (shouldStop())
        return 0;
    // The flags come before the transfer's own result, since a transfer ended by a callback would
    // otherwise be reported as a plain transfer error. The size limit also makes the cast to
    // UInt32 lossless. Only a greater feed version counts as newer, an equal or older one as up to
    // date; mCurrentVersion must itself be a valid version for that comparison.
    if (state.mIsTooLarge)
        fail(kTooLargeError, CString::mEmpty);
    else if (state.mHasTimedOut || (result == Host::CNetworkTransfer::kResultTimedOut))
        fail(kTimedOutError, CString::mEmpty);
    else if (result != Host::CNetworkTransfer::kResultCompleted)
        fail(kTransferError, CString(transfer->getErrorText().c_str()));
    else if (transfer->getStatusCode() != 200)
        fail(kStatusError, CString(transfer->getStatusLine().c_str()));
    else if (SError error = CUpdateFeed::parse(CData(state.mBody.data(), (UInt32) state.mBody.size()), mEntry);
             error != kNoError)
        fail(error, CString::mEmpty);
    else
        mOutcome = (CUpdateFeed::compareVersions(mEntry.mVersion.getCString().getBytes(), mCurrentVersion) > 0)
                           ? kOutcomeNewer
                           : kOutcomeUpToDate;
    return 0;
}
