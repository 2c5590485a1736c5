// One HTTP request (GET, POST or PUT) as a background job on its own thread: a GET downloads into a buffer or a
// file, a POST or PUT sends a buffer or a file and keeps the response body. It reports through its handler:
// 'Str1' progress ("Connecting..." as the body begins, then after each batch of bytes), 'Str2' when the transfer
// failed (any status outside 2xx included: redirections are not followed), and the job's 'Thr2' once the body has
// returned.
//
// A GET into a file downloads into a new file beside it and puts that in the file's place only when a 2xx answer
// ends well with at least one byte: a file that existed before is never appended to or removed, and a new one is
// made only of bytes that came. A body kept in memory (a GET into a buffer, the response of a POST or PUT) that
// passes kMaximumBodyBytes ends the request as a failure ('HTTP' 1) and is freed.

#pragma once

#include "CThreadX.h"

class CData;
class CDictionaryX;
class CFileX;
struct CHTTPRequestThreadInternals;

class CHTTPRequestThread : public CThreadX {
public:
    enum : UInt32 { kRequestKindGET = 0, kRequestKindPOST = 1, kRequestKindPUT = 2 };
    enum : UInt32 {
        // Failures are not logged (events are still posted).
        kFlagQuiet = 0x10,
        // A GET that fails leaves an empty buffer or file, not a partial one.
        kFlagDiscardOnFailure = 0x20,
    };
    enum : UInt32 { kAuthenticationSchemeBasic = 1, kAuthenticationSchemeDigest = 2 };

    // Far above any feed or page the program asks for; larger bodies go into files.
    static constexpr UInt32 kMaximumBodyBytes = 32U << 20;
    static constexpr SError kResponseTooLargeError = makeError('HTTP', 1);

    // The buffer (not owned) is the download's destination or the request's body.
    CHTTPRequestThread(const CString& url, UInt32 requestKind, CData* data, UInt32 flags, CEventHandler* handler,
                       const CString& statusText);
    // The file (not owned) is the download's destination or the request's body.
    CHTTPRequestThread(const CString& url, UInt32 requestKind, CFileX* file, UInt32 flags, CEventHandler* handler,
                       const CString& statusText);
    ~CHTTPRequestThread() override;

    // A text without a scheme is requested over HTTPS.
    static CString getRequestURL(const CString& url);

    // Before the start; a kind other than GET, POST and PUT has no request to set them on.
    void setHeaderFieldValue(const CString& name, const CString& value);
    // Every key with its string value, empty when it is not a string.
    void setHeaderFieldValues(const CDictionaryX& fields);
    // Scheme 1 Basic, 2 Digest, anything else lets the library choose; true when the credentials were taken.
    bool addAuthentication(UInt32 scheme, const CString& userName, const CString& password, bool forProxy);

    // Complete once the job's 'Thr2' has come.
    UInt32 getStatusCode() const;
    CString getStatusLine() const;
    CData getResponseData() const;

    UInt64 doWork() override;

private:
    CHTTPRequestThreadInternals* mInternals;
};
