/*
 * Runs one HTTP request or FTP upload on a libcurl easy handle and passes its events to the
 * caller's callbacks. A factory creates the handle, the setters fill in headers, body and
 * credentials, and perform blocks while the library calls back into the static functions. These
 * share one internals object, which holds the body being sent, what the response head said and the
 * flags that tell why a transfer ended. The response is announced once, before the first body
 * bytes are passed on. Setters must be called before perform to affect it.
 */
#include "CNetworkTransfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>

namespace Host {

namespace {

// The library's largest batch, the size of one read of the response.
static_assert(CURL_MAX_WRITE_SIZE == 16384);

constexpr long kConnectTimeoutSeconds = 60;
// A transfer that moves no byte for this long has timed out.
constexpr long kStallTimeoutSeconds = 60;

void sInitializeLibrary()
{
    // The library's global setup must run once before handles are made, even when several threads
    // create their first transfer together.
    static std::once_flag sOnce;
    std::call_once(sOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool sIsHeaderText(const std::string& text)
{
    // The explicit length of 3 makes the NUL part of the set; without it the text would end before
    // the NUL.
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

// The credentials a URL holds: false when one decodes to a control character (a line break, a NUL) that would
// end the command it is sent in. A text that is no URL holds none; the transfer then fails on its own.
bool sGetURLCredentials(const std::string& url, bool& hasPassword)
{
    hasPassword = false;
    CURLU* parts = curl_url();
    bool isUsable = true;
    if ((parts != nullptr) && (curl_url_set(parts, CURLUPART_URL, url.c_str(), CURLU_GUESS_SCHEME) == CURLUE_OK)) {
        for (CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD}) {
            char* text = nullptr;
            // Decoding fails in the library when it yields a byte below 32, so a control character
            // shows up here as an error code. A missing name or password has its own code and is
            // accepted.
            CURLUcode code = curl_url_get(parts, part, &text, CURLU_URLDECODE);
            isUsable = isUsable && ((code == CURLUE_OK) || (code == CURLUE_NO_USER) ||
                    (code == CURLUE_NO_PASSWORD)) && ((text == nullptr) || sIsHeaderText(text));
            // An empty password, as in "name:@host", does not count as one.
            hasPassword = hasPassword || ((part == CURLUPART_PASSWORD) && (text != nullptr) && (text[0] != 0));
            curl_free(text);
        }
    }
    curl_url_cleanup(parts);

    return isUsable;
}

} // namespace

struct CNetworkTransfer::SInternals {
    explicit SInternals(CURL* handle) : mHandle(handle) {}
    ~SInternals()
    {
        // The library does not copy the header list, so it has to stay alive as long as a transfer
        // can use it and is freed here.
        curl_slist_free_all(mHeaderList);
        curl_easy_cleanup(mHandle);
    }

    static size_t sReceive(char* bytes, size_t size, size_t count, void* userData);
    static size_t sReceiveHeader(char* bytes, size_t size, size_t count, void* userData);
    static size_t sSend(char* bytes, size_t size, size_t count, void* userData);
    static int sReportProgress(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    void didCompleteHead();

    CURL* mHandle;
    std::vector<std::pair<std::string, std::string>> mHeaderFields;
    curl_slist* mHeaderList = nullptr;
    std::vector<uint8_t> mBody;
    // How far sSend has read into the body; never beyond its size.
    size_t mBytesSent = 0;
    // Set only while perform runs. The functions the library calls use it without a null check, so
    // they rely on that.
    const SCallbacks* mCallbacks = nullptr;
    bool mHasReceivedHead = false;
    bool mWasStopped = false;
    bool mCallbackFailed = false;
    uint32_t mStatusCode = 0;
    std::string mStatusLine;
    // -1 means that the length is unknown.
    int64_t mContentLength = -1;
    std::string mErrorText;
    uint32_t mErrorCode = 0;
};

void CNetworkTransfer::SInternals::didCompleteHead()
{
    // Reached from the end of a head, from the first body bytes and from a successful end,
    // whichever comes first; the flag drops the later calls.
    if (mHasReceivedHead)
        return;
    mHasReceivedHead = true;
    if (mCallbacks->mDidReceiveResponse != nullptr)
        mCallbacks->mDidReceiveResponse(mStatusCode, mContentLength, mCallbacks->mUserData);
}

size_t CNetworkTransfer::SInternals::sReceive(char* bytes, size_t size, size_t count, void* userData)
{
    SInternals& internals = *static_cast<SInternals*>(userData);
    // Makes sure the response is announced before its first bytes, even if no end of a head was
    // seen.
    internals.didCompleteHead();
    size_t byteCount = size * count;
    if ((internals.mCallbacks->mDidReceiveBytes != nullptr) &&
            !internals.mCallbacks->mDidReceiveBytes(bytes, byteCount, internals.mCallbacks->mUserData)) {
        // The library reports only a general write error, so the flag is what lets perform name
        // the callback as the cause.
        internals.mCallbackFailed = true;
        return CURL_WRITEFUNC_ERROR;
    }

    return byteCount;
}

// Header lines arrive one at a time; interim heads (100 Continue) begin again with a new status line.
size_t CNetworkTransfer::SInternals::sReceiveHeader(char* bytes, size_t size, size_t count, void* userData)
{
    SInternals& internals = *static_cast<SInternals*>(userData);
    size_t byteCount = size * count;
    // The bytes are not NUL-terminated, so the copy goes by length. With the line end stripped,
    // the blank line that closes a head becomes an empty string.
    std::string line(bytes, byteCount);
    while (!line.empty() && ((line.back() == '\n') || (line.back() == '\r')))
        line.pop_back();

    if (line.compare(0, 5, "HTTP/") == 0) {
        internals.mStatusLine = line;
        // A new head must not inherit the length from the one before. After a 100 the blank line
        // announces nothing, because only a status of 200 or more counts.
        internals.mContentLength = -1;
        long statusCode = 0;
        curl_easy_getinfo(internals.mHandle, CURLINFO_RESPONSE_CODE, &statusCode);
        internals.mStatusCode = (uint32_t) statusCode;
    } else if (curl_strnequal(line.c_str(), "Content-Length:", 15)) {
        char* end = nullptr;
        // Cleared first because the conversion sets it on overflow but never resets it.
        // "Content-Length: 120" gives 120; a negative number, an overflow or a text without digits
        // gives -1.
        errno = 0;
        long long length = std::strtoll(line.c_str() + 15, &end, 10);
        internals.mContentLength = ((errno == 0) && (length >= 0) && (end != line.c_str() + 15)) ? length : -1;
    } else if (line.empty() && (internals.mStatusCode >= 200))
        internals.didCompleteHead();

    return byteCount;
}

size_t CNetworkTransfer::SInternals::sSend(char* bytes, size_t size, size_t count, void* userData)
{
    SInternals& internals = *static_cast<SInternals*>(userData);
    // Limited by both the library's buffer and what is left. A body of 20000 bytes with room for
    // 16384 goes out as 16384, then 3616; a further call returns 0, which means the end of the
    // data.
    size_t byteCount = std::min(size * count, internals.mBody.size() - internals.mBytesSent);
    std::copy_n(internals.mBody.data() + internals.mBytesSent, byteCount, bytes);
    internals.mBytesSent += byteCount;
    if ((byteCount > 0) && (internals.mCallbacks->mDidSendBytes != nullptr))
        internals.mCallbacks->mDidSendBytes(byteCount, internals.mCallbacks->mUserData);

    return byteCount;
}

int CNetworkTransfer::SInternals::sReportProgress(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    SInternals& internals = *static_cast<SInternals*>(userData);
    if ((internals.mCallbacks->mShouldContinue == nullptr) ||
            internals.mCallbacks->mShouldContinue(internals.mCallbacks->mUserData))
        return 0;
    // Returning 1 makes the library abort; the flag records that the caller asked for it.
    internals.mWasStopped = true;

    return 1;
}

// Sets what both kinds of transfer share. Redirects are not followed, so the caller receives the
// 3xx response itself. Progress reporting has to be switched on, or the library would never ask
// whether to continue. Signals are off because the library's use of them for timeouts does not
// suit programs with several threads. The internals are handed over as a raw pointer, so they must
// stay at the same address for the life of the handle.
CNetworkTransfer::CNetworkTransfer(SInternals* internals) : mInternals(internals)
{
    CURL* handle = internals->mHandle;
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kStallTimeoutSeconds);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, SInternals::sReportProgress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, internals);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, SInternals::sReceive);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, internals);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, SInternals::sReceiveHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, internals);
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, SInternals::sSend);
    curl_easy_setopt(handle, CURLOPT_READDATA, internals);
}

CNetworkTransfer::~CNetworkTransfer()
{
    delete mInternals;
}

CNetworkTransfer* CNetworkTransfer::create(const std::string& url, const char* protocols)
{
    sInitializeLibrary();
    CURL* handle = curl_easy_init();
    if (handle == nullptr)
        return nullptr;
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    // The handle accepts only these schemes; a URL with another one fails in perform, not here.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, protocols);

    return new CNetworkTransfer(new SInternals(handle));
}

CNetworkTransfer* CNetworkTransfer::createHTTPRequest(const std::string& url, EMethod method)
{
    CNetworkTransfer* transfer = create(url, "http,https");
    if (transfer == nullptr)
        return nullptr;
    CURL* handle = transfer->mInternals->mHandle;
    // The option is read as a long from a variable argument list, so the enum value needs the
    // cast.
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, (long) CURL_HTTP_VERSION_1_1);
    // With no post fields set, a POST fetches its body through the read function just as a PUT
    // does, so setBody serves both.
    if (method == kMethodPOST)
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
    else if (method == kMethodPUT)
        curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    // The body length is set when the body is.
    if (method != kMethodGET)
        transfer->setBody({});
    transfer->updateHeaderList();

    return transfer;
}

CNetworkTransfer* CNetworkTransfer::createFTPUpload(const std::string& url, const std::string& userName,
        const std::string& password)
{
    // A line break in a name or password would end the FTP command that carries it, so such input
    // gives null before a handle is made.
    bool hasPasswordInURL = false;
    if (!sIsHeaderText(userName) || !sIsHeaderText(password) || !sGetURLCredentials(url, hasPasswordInURL))
        return nullptr;
    CNetworkTransfer* transfer = create(url, "ftp,ftps");
    if (transfer == nullptr)
        return nullptr;
    CURL* handle = transfer->mInternals->mHandle;
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    if (!userName.empty())
        curl_easy_setopt(handle, CURLOPT_USERNAME, userName.c_str());
    if (!password.empty())
        curl_easy_setopt(handle, CURLOPT_PASSWORD, password.c_str());
    // With a password given either way, the library asks the server for TLS and continues without
    // it if the server declines.
    if (!password.empty() || hasPasswordInURL)
        curl_easy_setopt(handle, CURLOPT_USE_SSL, (long) CURLUSESSL_TRY);
    transfer->setBody({});

    return transfer;
}

void CNetworkTransfer::setHeaderField(const std::string& name, const std::string& value)
{
    // A field that would break the line structure of the head is dropped without notice. A colon
    // in the name would end the name early.
    if (!sIsHeaderText(name) || !sIsHeaderText(value) || name.empty() || (name.find(':') != std::string::npos))
        return;
    auto& fields = mInternals->mHeaderFields;
    // Names match regardless of case, so "content-type" replaces the value set under
    // "Content-Type" and the first spelling stays.
    auto it = std::find_if(fields.begin(), fields.end(), [&](const auto& field) {
        return curl_strequal(field.first.c_str(), name.c_str());
    });
    if (it != fields.end())
        it->second = value;
    else
        fields.emplace_back(name, value);

    updateHeaderList();
}

// "Expect:" keeps the library from waiting for a "100 Continue" before it sends a body.
void CNetworkTransfer::updateHeaderList()
{
    // The handle still points at the freed list until the last line here sets the new one, so no
    // transfer may run in between.
    curl_slist_free_all(mInternals->mHeaderList);
    mInternals->mHeaderList = curl_slist_append(nullptr, "Expect:");
    const auto& fields = mInternals->mHeaderFields;
    // "Name;" sends a field whose value is empty; "Name:" would remove it.
    for (const auto& [fieldName, fieldValue] : fields)
        mInternals->mHeaderList = curl_slist_append(mInternals->mHeaderList,
                (fieldValue.empty() ? fieldName + ";" : fieldName + ": " + fieldValue).c_str());
    curl_easy_setopt(mInternals->mHandle, CURLOPT_HTTPHEADER, mInternals->mHeaderList);
}

void CNetworkTransfer::setBody(std::vector<uint8_t> body)
{
    // The internals keep the body because sSend reads from it during the transfer. Resetting the
    // position makes sending start at its first byte.
    mInternals->mBody = std::move(body);
    mInternals->mBytesSent = 0;
    curl_off_t size = (curl_off_t) mInternals->mBody.size();
    // Uploads (PUT and FTP) take their length from the first option, POST from the second; setting
    // both spares a check of the method.
    curl_easy_setopt(mInternals->mHandle, CURLOPT_INFILESIZE_LARGE, size);
    curl_easy_setopt(mInternals->mHandle, CURLOPT_POSTFIELDSIZE_LARGE, size);
}

bool CNetworkTransfer::setCredentials(EAuthenticationScheme scheme, const std::string& userName,
        const std::string& password, bool forProxy)
{
    if (!sIsHeaderText(userName) || !sIsHeaderText(password))
        return false;
    // Any scheme other than basic and digest lets the library choose among those the server
    // offers.
    unsigned long mask = (scheme == kAuthenticationBasic) ? CURLAUTH_BASIC :
            (scheme == kAuthenticationDigest) ? CURLAUTH_DIGEST : CURLAUTH_ANY;
    CURL* handle = mInternals->mHandle;
    // Each step runs only if the one before was accepted, so a refused scheme leaves the name and
    // password unset.
    bool isAccepted = curl_easy_setopt(handle, forProxy ? CURLOPT_PROXYAUTH : CURLOPT_HTTPAUTH, mask) == CURLE_OK;
    isAccepted = isAccepted &&
            (curl_easy_setopt(handle, forProxy ? CURLOPT_PROXYUSERNAME : CURLOPT_USERNAME, userName.c_str()) ==
                    CURLE_OK);

    return isAccepted &&
            (curl_easy_setopt(handle, forProxy ? CURLOPT_PROXYPASSWORD : CURLOPT_PASSWORD, password.c_str()) ==
                    CURLE_OK);
}

CNetworkTransfer::EResult CNetworkTransfer::perform(const SCallbacks& callbacks)
{
    // Only the address is kept, so the callbacks must live until this call returns; it is cleared
    // below before any result is given.
    mInternals->mCallbacks = &callbacks;
    CURLcode code = curl_easy_perform(mInternals->mHandle);
    // Covers a success in which no head was announced: a direct FTP upload reports status 0 and
    // length -1 here.
    if (code == CURLE_OK)
        mInternals->didCompleteHead();
    mInternals->mCallbacks = nullptr;
    if (code == CURLE_OK)
        return kResultCompleted;

    mInternals->mErrorCode = (uint32_t) code;
    // The library's detail can name the URL, and so a user name; its fixed text for the code cannot.
    mInternals->mErrorText = curl_easy_strerror(code);
    // The flags are checked before the code because the library has only general codes for both
    // cases. The error code and text are set for them too.
    if (mInternals->mWasStopped)
        return kResultStopped;
    if (mInternals->mCallbackFailed)
        return kResultCallbackFailed;

    // One timeout result stands for both a connection that took too long and a transfer that
    // stalled.
    return (code == CURLE_OPERATION_TIMEDOUT) ? kResultTimedOut : kResultFailed;
}

// Zero until an HTTP status line has arrived; later heads overwrite it.
uint32_t CNetworkTransfer::getStatusCode() const
{
    return mInternals->mStatusCode;
}

const std::string& CNetworkTransfer::getStatusLine() const
{
    return mInternals->mStatusLine;
}

const std::string& CNetworkTransfer::getErrorText() const
{
    return mInternals->mErrorText;
}

// The library's own result code, zero until a perform has failed; not an HTTP status.
uint32_t CNetworkTransfer::getErrorCode() const
{
    return mInternals->mErrorCode;
}

}
