#include "CNetworkTransfer.h"
#include "LocalHTTPServer.h"
#include "TestDeadline.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Host::CNetworkTransfer;

// What the callbacks saw.
struct SRecord {
    std::vector<std::pair<uint32_t, int64_t>> mResponses;
    std::vector<size_t> mBatches;
    std::string mBody;
    size_t mSent = 0;
    bool mRefusesBytes = false;
    bool mStopsAfterBytes = false;

    CNetworkTransfer::SCallbacks getCallbacks()
    {
        CNetworkTransfer::SCallbacks callbacks;
        callbacks.mDidReceiveResponse = [](uint32_t statusCode, int64_t contentLength, void* userData) {
            static_cast<SRecord*>(userData)->mResponses.emplace_back(statusCode, contentLength);
        };
        callbacks.mDidReceiveBytes = [](const void* bytes, size_t count, void* userData) {
            SRecord& record = *static_cast<SRecord*>(userData);
            record.mBatches.push_back(count);
            record.mBody.append(static_cast<const char*>(bytes), count);
            return !record.mRefusesBytes;
        };
        callbacks.mDidSendBytes = [](size_t count, void* userData) { static_cast<SRecord*>(userData)->mSent += count; };
        callbacks.mShouldContinue = [](void* userData) {
            SRecord& record = *static_cast<SRecord*>(userData);
            return !(record.mStopsAfterBytes && !record.mBody.empty());
        };
        callbacks.mUserData = this;
        return callbacks;
    }
};

using TOwnedTransfer = std::unique_ptr<CNetworkTransfer>;

CNetworkTransfer::EResult sPerform(CNetworkTransfer& transfer, SRecord& record)
{
    CNetworkTransfer::SCallbacks callbacks = record.getCallbacks();
    return transfer.perform(callbacks);
}

TEST(CNetworkTransferTests, GETReceivesTheBodyInBatchesWithItsLength)
{
    std::string body(40000, 'x');
    for (size_t i = 0; i < body.size(); i++)
        body[i] = (char) ('a' + (i % 26));
    CLocalHTTPServer server([&](const CLocalHTTPServer::SRequest&) {
        return CLocalHTTPServer::sAnswer(200, "OK", body);
    });
    TOwnedTransfer transfer(CNetworkTransfer::createHTTPRequest(server.getURL("/sounds/list?x=1"),
            CNetworkTransfer::kMethodGET));
    SRecord record;
    ASSERT_EQ(sPerform(*transfer, record), CNetworkTransfer::kResultCompleted);
    EXPECT_EQ(transfer->getStatusCode(), 200u);
    EXPECT_EQ(transfer->getStatusLine(), "HTTP/1.1 200 OK");
    EXPECT_EQ(record.mResponses, (std::vector<std::pair<uint32_t, int64_t>>{{200, 40000}}));
    EXPECT_EQ(record.mBody, body);
    for (size_t batch : record.mBatches)
        EXPECT_LE(batch, 16384u);
    ASSERT_EQ(server.getRequests().size(), 1u);
    EXPECT_EQ(server.getRequests()[0].mHead.substr(0, 32), "GET /sounds/list?x=1 HTTP/1.1\r\nH");
}

TEST(CNetworkTransferTests, ResponsesWithoutLengthAndWithErrorStatuses)
{
    struct SCase {
        CLocalHTTPServer::SResponse mResponse;
        uint32_t mStatusCode;
        int64_t mContentLength;
        const char* mStatusLine;
    } cases[] = {
            {CLocalHTTPServer::sAnswer(200, "OK", "no length", false), 200, -1, "HTTP/1.1 200 OK"},
            {CLocalHTTPServer::sAnswer(404, "Not Found", "missing"), 404, 7, "HTTP/1.1 404 Not Found"},
            {CLocalHTTPServer::sAnswer(500, "Internal Server Error", ""), 500, 0, "HTTP/1.1 500 Internal Server Error"},
            {CLocalHTTPServer::sAnswer(204, "No Content", "", false), 204, -1, "HTTP/1.1 204 No Content"},
    };
    for (const SCase& testCase : cases) {
        CLocalHTTPServer server([&](const CLocalHTTPServer::SRequest&) { return testCase.mResponse; });
        TOwnedTransfer transfer(CNetworkTransfer::createHTTPRequest(server.getURL("/"), CNetworkTransfer::kMethodGET));
        SRecord record;
        // A status of its own is no failure of the transfer: the caller judges it.
        EXPECT_EQ(sPerform(*transfer, record), CNetworkTransfer::kResultCompleted) << testCase.mStatusLine;
        EXPECT_EQ(transfer->getStatusCode(), testCase.mStatusCode);
        EXPECT_EQ(transfer->getStatusLine(), testCase.mStatusLine);
        ASSERT_EQ(record.mResponses.size(), 1u) << testCase.mStatusLine;
        EXPECT_EQ(record.mResponses[0].second, testCase.mContentLength) << testCase.mStatusLine;
    }
}

TEST(CNetworkTransferTests, POSTAndPUTSendTheirBodyAndHeaderFields)
{
    struct SCase {
        CNetworkTransfer::EMethod mMethod;
        const char* mMethodText;
    } cases[] = {{CNetworkTransfer::kMethodPOST, "POST"}, {CNetworkTransfer::kMethodPUT, "PUT"}};
    for (const SCase& testCase : cases) {
        CLocalHTTPServer server([](const CLocalHTTPServer::SRequest& request) {
            return CLocalHTTPServer::sAnswer(201, "Created", "got " + std::to_string(request.mBody.size()));
        });
        TOwnedTransfer transfer(CNetworkTransfer::createHTTPRequest(server.getURL("/upload"), testCase.mMethod));
        std::string body(20000, '\0');
        body += "end";
        transfer->setBody(std::vector<uint8_t>(body.begin(), body.end()));
        transfer->setHeaderField("Content-Type", "application/octet-stream");
        transfer->setHeaderField("X-Take", "1");
        transfer->setHeaderField("x-take", "2");
        transfer->setHeaderField("X-Empty", "");
        // Text that would add a line of its own is not sent.
        transfer->setHeaderField("X-Injected", "a\r\nX-Evil: 1");
        SRecord record;
        ASSERT_EQ(sPerform(*transfer, record), CNetworkTransfer::kResultCompleted) << testCase.mMethodText;
        EXPECT_EQ(record.mBody, "got 20003");
        EXPECT_EQ(record.mSent, 20003u);

        ASSERT_EQ(server.getRequests().size(), 1u);
        CLocalHTTPServer::SRequest request = server.getRequests()[0];
        EXPECT_EQ(request.mHead.substr(0, request.mHead.find(' ')), testCase.mMethodText);
        EXPECT_EQ(request.mBody, body);
        EXPECT_NE(request.mHead.find("\r\nX-Take: 2\r\n"), std::string::npos) << request.mHead;
        EXPECT_EQ(request.mHead.find("X-Take: 1"), std::string::npos);
        EXPECT_NE(request.mHead.find("\r\nX-Empty:"), std::string::npos);
        EXPECT_EQ(request.mHead.find("Evil"), std::string::npos);
        EXPECT_EQ(request.mHead.find("Expect:"), std::string::npos);
    }
}

TEST(CNetworkTransferTests, BasicCredentialsGoInTheHeaderNotTheURL)
{
    CLocalHTTPServer server([](const CLocalHTTPServer::SRequest&) { return CLocalHTTPServer::sAnswer(200, "OK", ""); });
    TOwnedTransfer transfer(CNetworkTransfer::createHTTPRequest(server.getURL("/private"),
            CNetworkTransfer::kMethodGET));
    EXPECT_FALSE(transfer->setCredentials(CNetworkTransfer::kAuthenticationBasic, "user", "pa\nss", false));
    ASSERT_TRUE(transfer->setCredentials(CNetworkTransfer::kAuthenticationBasic, "user", "pass", false));
    SRecord record;
    ASSERT_EQ(sPerform(*transfer, record), CNetworkTransfer::kResultCompleted);
    ASSERT_EQ(server.getRequests().size(), 1u);
    EXPECT_NE(server.getRequests()[0].mHead.find("\r\nAuthorization: Basic dXNlcjpwYXNz\r\n"), std::string::npos);
    EXPECT_EQ(server.getRequests()[0].mHead.substr(0, 18), "GET /private HTTP/");
}

// A line break ends an FTP command, so "user\r\nDELE /important" would send a command of its own: such names are
// refused as setCredentials refuses them, given or in the URL.
TEST(CNetworkTransferTests, FTPNamesThatWouldEndTheirCommandAreRefused)
{
    struct SCase {
        std::string mURL;
        std::string mUserName;
        std::string mPassword;
        bool mIsAccepted;
    } cases[] = {
            {"ftp://127.0.0.1:9/in/x", "user\r\nDELE /important", "", false},
            {"ftp://127.0.0.1:9/in/x", "user", "secret\r\nDELE /important", false},
            {"ftp://127.0.0.1:9/in/x", "user\nx", "secret", false},
            {"ftp://127.0.0.1:9/in/x", std::string("user\0x", 6), "secret", false},
            {"ftp://127.0.0.1:9/in/x", "user", std::string("se\0cret", 7), false},
            {"ftp://user%0D%0ADELE%20%2Fimportant@127.0.0.1:9/in/x", "", "", false},
            {"ftp://user:se%0Acret@127.0.0.1:9/in/x", "", "", false},
            {"ftp://user:secret@127.0.0.1:9/in/x", "", "", true},
            {"ftp://127.0.0.1:9/in/x", "user", "secret", true},
            {"ftp://127.0.0.1:9/in/x", "", "", true},
    };
    for (const SCase& testCase : cases) {
        TOwnedTransfer transfer(CNetworkTransfer::createFTPUpload(testCase.mURL, testCase.mUserName,
                testCase.mPassword));
        EXPECT_EQ(transfer != nullptr, testCase.mIsAccepted) << testCase.mURL << " " << testCase.mUserName;
    }
}

TEST(CNetworkTransferTests, FailuresOfTheTransfer)
{
    CLocalHTTPServer cut([](const CLocalHTTPServer::SRequest&) {
        return CLocalHTTPServer::SResponse{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b"};
    });
    CLocalHTTPServer plain([](const CLocalHTTPServer::SRequest&) {
        return CLocalHTTPServer::sAnswer(200, "OK", "plain text");
    }, true);
    unsigned short closedPort;
    {
        CLocalHTTPServer gone([](const CLocalHTTPServer::SRequest&) { return CLocalHTTPServer::SResponse{}; });
        closedPort = gone.getPort();
    }
    struct SCase {
        std::string mURL;
        CNetworkTransfer::EResult mResult;
    } cases[] = {
            {cut.getURL("/cut"), CNetworkTransfer::kResultFailed},
            {"http://127.0.0.1:" + std::to_string(closedPort) + "/", CNetworkTransfer::kResultFailed},
            // Only the HTTP family is spoken.
            {"file:///etc/passwd", CNetworkTransfer::kResultFailed},
            {"ftp://127.0.0.1:" + std::to_string(cut.getPort()) + "/", CNetworkTransfer::kResultFailed},
            // A plain server does not pass for a secure one.
            {"https://127.0.0.1:" + std::to_string(plain.getPort()) + "/", CNetworkTransfer::kResultFailed},
    };
    for (const SCase& testCase : cases) {
        TOwnedTransfer transfer(CNetworkTransfer::createHTTPRequest(testCase.mURL, CNetworkTransfer::kMethodGET));
        SRecord record;
        EXPECT_EQ(sPerform(*transfer, record), testCase.mResult) << testCase.mURL;
        EXPECT_NE(transfer->getErrorCode(), 0u) << testCase.mURL;
        EXPECT_FALSE(transfer->getErrorText().empty());
        EXPECT_EQ(record.mBody.find("root:"), std::string::npos);
    }
}

TEST(CNetworkTransferTests, RefusedBytesFailTheTransfer)
{
    CLocalHTTPServer server([](const CLocalHTTPServer::SRequest&) {
        return CLocalHTTPServer::sAnswer(200, "OK", "body");
    });
    TOwnedTransfer transfer(CNetworkTransfer::createHTTPRequest(server.getURL("/"), CNetworkTransfer::kMethodGET));
    SRecord record;
    record.mRefusesBytes = true;
    EXPECT_EQ(sPerform(*transfer, record), CNetworkTransfer::kResultCallbackFailed);
}

void sStopWhileThePeerIsSilent()
{
    CLocalHTTPServer server([](const CLocalHTTPServer::SRequest&) {
        return CLocalHTTPServer::SResponse{"HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\nfirst bytes", true};
    });
    TOwnedTransfer transfer(CNetworkTransfer::createHTTPRequest(server.getURL("/"), CNetworkTransfer::kMethodGET));
    SRecord record;
    record.mStopsAfterBytes = true;
    EXPECT_EQ(sPerform(*transfer, record), CNetworkTransfer::kResultStopped);
    EXPECT_EQ(record.mBody, "first bytes");
}

// The go-on question comes at least once a second, so a stop ends the transfer well before the deadline.
TEST(CNetworkTransferTests, StopsWhileThePeerIsSilent)
{
    EXPECT_FINISHES_WITHIN(5, sStopWhileThePeerIsSilent());
}

} // namespace
