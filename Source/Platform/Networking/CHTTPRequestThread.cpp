/*
 * Runs one HTTP request on a thread of its own and tells the handler how it goes. doWork() posts
 * the connecting event, prepare() readies the body to send or the place to receive into, and
 * perform() then calls back with the status, batches of bytes and the question whether to go on.
 * finish() turns the outcome into a status, at most one failure event and, for a GET into a file,
 * a replaced or untouched destination. The callbacks are static functions that reach the shared
 * state through the user data pointer. Headers and credentials go into the request before the job
 * starts.
 */
#include "CHTTPRequestThread.h"

#include "Assertions.h"
#include "CData.h"
#include "CDictionaryImplementation.h"
#include "CDictionaryX.h"
#include "CErrorRegistry.h"
#include "CFileX.h"
#include "CLogServices.h"
#include "CNetworkTransfer.h"
#include "TransferEvents.h"

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <memory>
#include <random>
#include <stdio.h>
#include <string>
#include <unistd.h>

namespace {

// A new file beside the destination that receives a download; only a download that ends well replaces the
// destination with it.
class CDownloadFile {
public:
    explicit CDownloadFile(const CString& destinationPath) : mDestinationPath(getTransferText(destinationPath)) {}
    ~CDownloadFile() { discard(); }

    // Must succeed before append(), truncate() or commit() is called, since the constructor only
    // stores the destination's path and opens nothing.
    SError create()
    {
        // Noted before the transfer, because fail() must later know whether there was an older
        // file to preserve.
        mDestinationExisted = ::access(mDestinationPath.c_str(), F_OK) == 0;
        std::random_device random;
        for (int attempt = 0; attempt < 100; attempt++) {
            size_t slash = mDestinationPath.rfind('/');
            // The name stays in the destination's directory, as rename() cannot cross file
            // systems. "/tmp/a.jpg" has its last slash at 4, which gives "/tmp/" + "." + "a.jpg" +
            // ".download-4821". Without a slash, rfind() gives npos, npos + 1 wraps to 0, and the
            // directory part is empty.
            mPath = mDestinationPath.substr(0, slash + 1) + "." +
                    mDestinationPath.substr(slash + 1) + ".download-" + std::to_string(random() % 1000000);
            // O_EXCL makes the call fail with EEXIST when the name is taken, so two downloads to
            // one destination cannot write into the same file.
            mDescriptor = ::open(mPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (mDescriptor >= 0)
                return kNoError;
            // Only a taken name is worth another number; a missing directory or a lack of rights
            // would fail the same way each time.
            if (errno != EEXIST)
                return makePOSIXError(errno);
        }

        return makePOSIXError(EEXIST);
    }

    SError append(const void* bytes, size_t count)
    {
        // Stays true after truncate(), which is how fail() can still leave an empty file at a new
        // destination.
        mHasReceivedBytes = mHasReceivedBytes || (count > 0);
        // write() may take less than it is given: of 16384 bytes it might accept 4096, and the
        // next round then offers the remaining 12288 from offset 4096. A count of 0 skips the loop
        // and succeeds.
        for (size_t written = 0; written < count;) {
            ssize_t result = ::write(mDescriptor, static_cast<const char*>(bytes) + written, count - written);
            if ((result < 0) && (errno == EINTR))
                continue;
            // A result of 0 sets no errno, so EIO stands in for it; going round again could loop
            // without end.
            if (result <= 0)
                return makePOSIXError((result < 0) ? errno : EIO);
            written += (size_t) result;
        }

        return kNoError;
    }

    SError truncate() { return (::ftruncate(mDescriptor, 0) == 0) ? kNoError : makePOSIXError(errno); }

    // Into the destination's place, replacing it. Only when the download has bytes.
    SError commit()
    {
        // Closed before the rename, because some file systems report a failed write only at close,
        // and such a file must not replace the destination.
        SError error = close();
        if ((error == kNoError) && (::rename(mPath.c_str(), mDestinationPath.c_str()) != 0))
            error = makePOSIXError(errno);
        // An empty path tells discard() that nothing is left to remove. After an error the path
        // stays, so the destructor still deletes the partial file.
        if (error == kNoError)
            mPath.clear();

        return error;
    }

    // What a failed download leaves: a destination that existed stays as it was; a new one gets what came (an
    // empty file after truncate()), unless nothing came or something else has taken the name meanwhile.
    void fail()
    {
        // The order of the tests matters: the file is closed only when it is going to be kept, and
        // renamed only when the close succeeded. After a successful rename the path is empty and
        // discard() below does nothing.
        if (!mDestinationExisted && mHasReceivedBytes && (close() == kNoError) &&
                (::renameat2(AT_FDCWD, mPath.c_str(), AT_FDCWD, mDestinationPath.c_str(), RENAME_NOREPLACE) == 0))
            mPath.clear();
        discard();
    }

    // Can be called repeatedly and after commit(): a closed descriptor and an empty path are both
    // skipped.
    void discard()
    {
        (void) close();
        if (!mPath.empty())
            ::unlink(mPath.c_str());
        mPath.clear();
    }

private:
    SError close()
    {
        if (mDescriptor < 0)
            return kNoError;
        int result = ::close(mDescriptor);
        // Forgotten even when close() fails, since Linux has released the number by then and a
        // second close could hit a file opened meanwhile by another thread.
        mDescriptor = -1;

        return (result == 0) ? kNoError : makePOSIXError(errno);
    }

    std::string mDestinationPath;
    std::string mPath;
    int mDescriptor = -1;
    bool mDestinationExisted = false;
    bool mHasReceivedBytes = false;
};

// The constructor of the static object below registers the message during static initialization,
// so no caller has to do it.
struct SErrorMessagesRegistration {
    SErrorMessagesRegistration()
    {
        CErrorRegistry::registerMessage(CHTTPRequestThread::kResponseTooLargeError, CString("response too large"));
    }
} sErrorMessagesRegistration;

const char* const sLogFile = __FILE__;

} // namespace

struct CHTTPRequestThreadInternals {
    CHTTPRequestThreadInternals(CHTTPRequestThread& owner, const CString& url, UInt32 requestKind, CData* data,
                                CFileX* file, UInt32 flags, const CString& statusText) :
        mOwner(owner), mData(data), mFile(file), mRequestKind(requestKind),
        mStatusText(statusText.isEmpty() ? CString("Downloading...") : statusText), mFlags(flags)
    {
        // The cast relies on both enumerations numbering their methods alike. A kind above PUT
        // leaves mRequest null, and doWork() then ends right after the connecting event.
        if (requestKind <= CHTTPRequestThread::kRequestKindPUT)
            mRequest.reset(Host::CNetworkTransfer::createHTTPRequest(
                    getTransferText(CHTTPRequestThread::getRequestURL(url)),
                    (Host::CNetworkTransfer::EMethod) requestKind));
        // For a POST or PUT this is the size of the body to send, so either data or file must be
        // given. A GET starts at 0 and learns its length from the response.
        if (requestKind != CHTTPRequestThread::kRequestKindGET)
            mExpectedLength = (data != nullptr) ? data->getSize() : file->getSize();
    }

    bool isGET() const { return mRequestKind == CHTTPRequestThread::kRequestKindGET; }
    bool isQuiet() const { return (mFlags & CHTTPRequestThread::kFlagQuiet) != 0; }

    // The quiet flag silences only the log; fail() posts its event regardless. The line is the
    // caller's, so that the entry points to the place that met the error.
    void logError(SError error, const char* when, UInt32 line)
    {
        if (!isQuiet())
            logErrorCode(error, CString(when), sLogFile, "doWork", line);
    }

    // The failure is reported once, however many paths meet it.
    void fail()
    {
        if (mHasFailed)
            return;
        mHasFailed = true;
        postTransferFailed(mOwner);
    }

    // The response body when it is kept in memory: the buffer of a GET, or the response of a POST or PUT.
    CData* getBodyInMemory() { return !isGET() ? &mResponseData : mData; }

    bool prepare();
    bool receiveInMemory(CData& body, const void* bytes, size_t count);
    void finish(Host::CNetworkTransfer::EResult result);
    void discardDownload();

    static void sDidReceiveResponse(UInt32 statusCode, int64_t contentLength, void* userData);
    static bool sDidReceiveBytes(const void* bytes, size_t count, void* userData);
    static bool sShouldContinue(void* userData);

    CHTTPRequestThread& mOwner;
    // Borrowed from the caller, as is mFile: neither is deleted here, so both must outlive the
    // job.
    CData* mData;
    CData mResponseData;
    std::unique_ptr<Host::CNetworkTransfer> mRequest;
    CFileX* mFile;
    std::unique_ptr<CDownloadFile> mDownloadFile;
    UInt32 mRequestKind;
    CString mStatusText;
    UInt64 mBytesTransferred = 0;
    UInt32 mFlags;
    UInt32 mStatusCode = 0;
    CString mStatusLine;
    UInt64 mExpectedLength = 0;
    bool mHasFailed = false;
};

// The body of a POST or PUT, or the destination of a GET.
bool CHTTPRequestThreadInternals::prepare()
{
    // Reset for each run, as fail() stays silent while mHasFailed is set.
    mBytesTransferred = 0;
    mHasFailed = false;
    if (!isGET()) {
        CData body = (mData != nullptr) ? *mData : CData();
        SError error = kNoError;
        if (mFile != nullptr) {
            error = mFile->open(CFileX::kOpenModeRead);
            if (error == kNoError)
                body = mFile->readData(mFile->getSize(), &error);
            (void) mFile->close();
        }
        if (error != kNoError) {
            logError(error, "opening file for HTTP request", __LINE__);
            fail();
            return false;
        }
        const UInt8* bytes = static_cast<const UInt8*>(body.getBytePtr());
        // The request gets its own copy of the bytes, so the local body may go away before
        // perform() runs.
        mRequest->setBody(std::vector<UInt8>(bytes, bytes + body.getSize()));
        return true;
    }

    if (mData != nullptr) {
        // The caller's buffer is emptied before anything arrives, so its old content is lost even
        // if the request then fails.
        mData->setSize(0);
        return true;
    }
    mDownloadFile = std::make_unique<CDownloadFile>(mFile->getURL().getFilesystemPath());
    SError error = mDownloadFile->create();
    if (error != kNoError) {
        mDownloadFile.reset();
        logError(error, "opening file for HTTP request", __LINE__);
        fail();
        return false;
    }

    return true;
}

void CHTTPRequestThreadInternals::sDidReceiveResponse(UInt32 statusCode, int64_t contentLength, void* userData)
{
    CHTTPRequestThreadInternals& internals = *static_cast<CHTTPRequestThreadInternals*>(userData);
    internals.mStatusCode = statusCode;
    // Only a plain 200 sets the length, and only when it is still unknown. The test for a positive
    // value also keeps a negative one from becoming a huge number in the unsigned cast.
    if ((internals.mExpectedLength == 0) && (statusCode == 200) && (contentLength > 0))
        internals.mExpectedLength = (UInt64) contentLength;
}

// A body that would pass the limit ends the request, and what it had is freed at once.
bool CHTTPRequestThreadInternals::receiveInMemory(CData& body, const void* bytes, size_t count)
{
    // A GET's expected length is the length its answer announced.
    if ((mBytesTransferred + count > CHTTPRequestThread::kMaximumBodyBytes) ||
            (isGET() && (mExpectedLength > CHTTPRequestThread::kMaximumBodyBytes))) {
        // The check precedes the append, so the body never grows past the limit. A GET that
        // announces too much is refused at its first batch.
        body = CData();
        logError(CHTTPRequestThread::kResponseTooLargeError, "receiving HTTP response", __LINE__);
        fail();
        return false;
    }
    body.appendBytes(bytes, (UInt32) count);

    return true;
}

// One batch of at most 16384 bytes.
bool CHTTPRequestThreadInternals::sDidReceiveBytes(const void* bytes, size_t count, void* userData)
{
    CHTTPRequestThreadInternals& internals = *static_cast<CHTTPRequestThreadInternals*>(userData);
    // Null only for a GET into a file, which is the case where prepare() has made mDownloadFile.
    CData* body = internals.getBodyInMemory();
    if (body != nullptr) {
        if (!internals.receiveInMemory(*body, bytes, count))
            return false;
    } else {
        SError error = internals.mDownloadFile->append(bytes, count);
        if (error != kNoError) {
            internals.logError(error, "appending bytes to file", __LINE__);
            internals.fail();
            return false;
        }
    }
    internals.mBytesTransferred += count;
    // Without a known length the fraction is not finite, as receivers expect.
    postTransferProgress(internals.mOwner, internals.mStatusText,
            (Float32) internals.mBytesTransferred / (Float32) internals.mExpectedLength);

    return true;
}

bool CHTTPRequestThreadInternals::sShouldContinue(void* userData)
{
    return !static_cast<CHTTPRequestThreadInternals*>(userData)->mOwner.shouldStop();
}

// Acts only on a GET with the discard flag. Without the flag, a buffer keeps what had arrived
// before the failure.
void CHTTPRequestThreadInternals::discardDownload()
{
    if (!isGET() || ((mFlags & CHTTPRequestThread::kFlagDiscardOnFailure) == 0))
        return;
    if (mData != nullptr)
        mData->setSize(0);
    else if (mDownloadFile)
        (void) mDownloadFile->truncate();
}

void CHTTPRequestThreadInternals::finish(Host::CNetworkTransfer::EResult result)
{
    mStatusCode = mRequest->getStatusCode();
    mStatusLine = CString(mRequest->getStatusLine().c_str());
    bool isFailure = false;
    switch (result) {
        case Host::CNetworkTransfer::kResultCompleted:
            // No redirection is followed, so only a success is the download; a redirection or error page never
            // takes the file's place.
            if ((mStatusCode < 200) || (mStatusCode >= 300)) {
                discardDownload();
                fail();
                mDownloadFile.reset();
                return;
            }
            break;
        case Host::CNetworkTransfer::kResultStopped:
            // Asked for: no failure to report, and nothing of it is kept in a file (the download file's end
            // removes it).
            mDownloadFile.reset();
            return;
        case Host::CNetworkTransfer::kResultCallbackFailed:
            // The callback that returned false has already logged the error and called fail(), so
            // only the file remains to be settled.
            isFailure = true;
            break;
        case Host::CNetworkTransfer::kResultTimedOut:
        case Host::CNetworkTransfer::kResultFailed:
            isFailure = true;
            discardDownload();
            // Set after the status was read from the request above, so that getStatusCode() gives
            // 408 for a timeout. The status line stays the request's own.
            if (result == Host::CNetworkTransfer::kResultTimedOut)
                mStatusCode = 408;
            logError(makeTransferError(mRequest->getErrorCode()), "HTTP request", __LINE__);
            fail();
            break;
    }
    if (!mDownloadFile)
        return;

    // An empty but successful download is discarded, so it neither replaces an existing file nor
    // creates a new one.
    if (isFailure)
        mDownloadFile->fail();
    else if (mBytesTransferred == 0)
        mDownloadFile->discard();
    else {
        SError error = mDownloadFile->commit();
        if (error != kNoError) {
            logError(error, "closing file", __LINE__);
            fail();
        }
    }
    // The destructor removes the temporary file if commit() failed and left it behind.
    mDownloadFile.reset();
}

CHTTPRequestThread::CHTTPRequestThread(const CString& url, UInt32 requestKind, CData* data, UInt32 flags,
        CEventHandler* handler, const CString& statusText) :
    CThreadX(CString("HTTP Download"), flags & ~kFlagStartAtOnce, handler),
    mInternals(new CHTTPRequestThreadInternals(*this, url, requestKind, data, nullptr, flags, statusText))
{
    // The base class got the flags without this one, so the thread cannot run doWork() before
    // mInternals is set and the object is complete.
    if ((flags & kFlagStartAtOnce) != 0)
        start();
}

CHTTPRequestThread::CHTTPRequestThread(const CString& url, UInt32 requestKind, CFileX* file, UInt32 flags,
        CEventHandler* handler, const CString& statusText) :
    CThreadX(CString("HTTP Request"), flags & ~kFlagStartAtOnce, handler),
    mInternals(new CHTTPRequestThreadInternals(*this, url, requestKind, nullptr, file, flags, statusText))
{
    if ((flags & kFlagStartAtOnce) != 0)
        start();
}

CHTTPRequestThread::~CHTTPRequestThread()
{
    // The body uses the internals.
    stop();
    delete mInternals;
}

CString CHTTPRequestThread::getRequestURL(const CString& url)
{
    return (url.hasPrefix(CString("http://")) || url.hasPrefix(CString("https://"))) ? url :
            CString("https://") + url;
}

void CHTTPRequestThread::setHeaderFieldValue(const CString& name, const CString& value)
{
    // The request is missing when the kind given to the constructor was above PUT.
    AssertNotNil(mInternals->mRequest.get());
    mInternals->mRequest->setHeaderField(getTransferText(name), getTransferText(value));
}

void CHTTPRequestThread::setHeaderFieldValues(const CDictionaryX& fields)
{
    AssertNotNil(mInternals->mRequest.get());
    // A value that is not a string is not converted: its field is set with an empty text.
    for (const CString& key : fields.getKeys())
        setHeaderFieldValue(key, (fields.getValueType(key) == CDictionaryImplementation::kValueTypeString) ?
                fields.getString(key, CString::mEmpty) : CString::mEmpty);
}

bool CHTTPRequestThread::addAuthentication(UInt32 scheme, const CString& userName, const CString& password,
        bool forProxy)
{
    if (!mInternals->mRequest)
        return false;
    // Any scheme other than Basic and Digest, including an unknown number, becomes the "any"
    // choice.
    Host::CNetworkTransfer::EAuthenticationScheme hostScheme =
            (scheme == kAuthenticationSchemeBasic) ? Host::CNetworkTransfer::kAuthenticationBasic :
            (scheme == kAuthenticationSchemeDigest) ? Host::CNetworkTransfer::kAuthenticationDigest :
            Host::CNetworkTransfer::kAuthenticationAny;

    return mInternals->mRequest->setCredentials(hostScheme, getTransferText(userName), getTransferText(password),
            forProxy);
}

UInt32 CHTTPRequestThread::getStatusCode() const
{
    return mInternals->mStatusCode;
}

CString CHTTPRequestThread::getStatusLine() const
{
    return mInternals->mStatusLine;
}

CData CHTTPRequestThread::getResponseData() const
{
    // Filled only by a POST or PUT; the bytes of a GET go to the caller's buffer or file.
    return mInternals->mResponseData;
}

// "Connecting..." comes from the body, so that it precedes every other event of the job.
UInt64 CHTTPRequestThread::doWork()
{
    postTransferConnecting(*this);
    if (!mInternals->mRequest || !mInternals->prepare())
        return 0;

    Host::CNetworkTransfer::SCallbacks callbacks;
    callbacks.mDidReceiveResponse = CHTTPRequestThreadInternals::sDidReceiveResponse;
    callbacks.mDidReceiveBytes = CHTTPRequestThreadInternals::sDidReceiveBytes;
    callbacks.mShouldContinue = CHTTPRequestThreadInternals::sShouldContinue;
    callbacks.mUserData = mInternals;
    // perform() returns only when the transfer is over, so finish() runs on this same thread after
    // the last callback.
    mInternals->finish(mInternals->mRequest->perform(callbacks));

    return 0;
}
