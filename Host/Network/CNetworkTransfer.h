// One HTTP request or FTP upload through libcurl, run on the calling thread until it ends. The caller hears of it
// through callbacks on that thread: the response head, each batch of response bytes (at most 16384 at a time),
// each batch of bytes sent, and a regular question whether to go on (at least once a second, so that a stop is
// noticed promptly even while the peer is silent).
//
// Certificates and host names are always checked. Only the URL's own scheme family is spoken (HTTP and HTTPS for
// requests, FTP for uploads), and redirections are not followed. Credentials are never put into the URL.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Host {

class CNetworkTransfer {
public:
    enum EMethod : uint8_t { kMethodGET, kMethodPOST, kMethodPUT };
    enum EAuthenticationScheme : uint8_t { kAuthenticationAny, kAuthenticationBasic, kAuthenticationDigest };

    enum EResult : uint8_t {
        kResultCompleted,
        // The go-on question answered no.
        kResultStopped,
        // The receive or send callback answered no.
        kResultCallbackFailed,
        kResultTimedOut,
        kResultFailed,
    };

    struct SCallbacks {
        // Once, when the response head is complete (HTTP): the status code and the Content-Length (-1 without).
        void (*mDidReceiveResponse)(uint32_t statusCode, int64_t contentLength, void* userData) = nullptr;
        // False stops the transfer with kResultCallbackFailed.
        bool (*mDidReceiveBytes)(const void* bytes, size_t count, void* userData) = nullptr;
        void (*mDidSendBytes)(size_t count, void* userData) = nullptr;
        bool (*mShouldContinue)(void* userData) = nullptr;
        void* mUserData = nullptr;
    };

    static CNetworkTransfer* createHTTPRequest(const std::string& url, EMethod method);
    // A password, given or in the URL, asks for TLS where the server offers it. Null, as setCredentials refuses
    // them, for a user name or password (given or in the URL) with line breaks or NUL bytes: they would end the
    // command they are sent in.
    static CNetworkTransfer* createFTPUpload(const std::string& url, const std::string& userName,
                                             const std::string& password);
    ~CNetworkTransfer();
    CNetworkTransfer(const CNetworkTransfer&) = delete;
    CNetworkTransfer& operator=(const CNetworkTransfer&) = delete;

    // A field of the same name is replaced.
    void setHeaderField(const std::string& name, const std::string& value);
    // The request body of a POST or PUT, or the bytes an upload sends.
    void setBody(std::vector<uint8_t> body);
    // False when the scheme or the names cannot be used (text with line breaks or NUL bytes).
    bool setCredentials(EAuthenticationScheme scheme, const std::string& userName, const std::string& password,
                        bool forProxy);

    // Used once. The error text says what failed, without credentials.
    EResult perform(const SCallbacks& callbacks);
    uint32_t getStatusCode() const;
    // Such as "HTTP/1.1 404 Not Found", without the line end; empty before a response.
    const std::string& getStatusLine() const;
    const std::string& getErrorText() const;
    // The library's own result code of the failure (0 when none).
    uint32_t getErrorCode() const;

private:
    struct SInternals;
    explicit CNetworkTransfer(SInternals* internals);
    // A transfer of the URL that speaks only the given protocols; null when libcurl has no handle to give.
    static CNetworkTransfer* create(const std::string& url, const char* protocols);
    void updateHeaderList();

    SInternals* mInternals;
};

}
