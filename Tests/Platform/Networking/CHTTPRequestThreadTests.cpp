#include "CData.h"
#include "CFTPUploadStreamThread.h"
#include "CFileX.h"
#include "CHTTPRequestThread.h"
#include "LocalHTTPServer.h"
#include "TestDeadline.h"
#include "TransferEvents.h"

#include "../Events/EventTestSupport.h"
#include "../Files/FilesTestSupport.h"
#include "SLogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace EventTestSupport;
using namespace FilesTestSupport;

constexpr UInt32 kPostEvents = CThreadX::kFlagPostEvents;

// The events of one job, with the progress parameters of each 'Str1'.
struct SJobEvents {
    std::string mKinds;
    std::vector<std::string> mStatuses;
    std::vector<UInt32> mShowsProgress;
    std::vector<Float32> mFractions;
};

class CHTTPRequestThreadTests : public testing::Test {
protected:
    void SetUp() override
    {
        mFolder = makeTestFolder(testing::UnitTest::GetInstance()->current_test_info()->name());
        mHandler.mAction = [this](const CEvent& event) {
            if (event.getKind() == kTransferProgressKind) {
                UInt32 showsProgress = 99;
                event.getParameter(kShowProgressParameter, 'magn', 4, &showsProgress);
                mEvents.mShowsProgress.push_back(showsProgress);
                mEvents.mStatuses.push_back(getUTF8(*static_cast<const CString*>(
                        event.getObjectParameter(CThreadX::kStatusParameter))));
                if (showsProgress == 1) {
                    Float32 fraction = -1;
                    event.getParameter(CThreadX::kProgressParameter, 'sing', 4, &fraction);
                    mEvents.mFractions.push_back(fraction);
                }
            }
            if (mOnEvent)
                mOnEvent(event);
            if (event.getKind() == CThreadX::kEndedKind)
                mMain.getLoop().quit();
        };
    }

    // Runs the main loop until the job has ended, then gives the kinds without the repeated progress events.
    std::string runUntilEnded(CThreadX& job)
    {
        EXPECT_EQ(job.start(), kNoError);
        SWatchdog watchdog(mMain.getLoop());
        EXPECT_TRUE(mMain.getLoop().run());
        std::string kinds;
        for (size_t start = 0; start < mHandler.mKinds.size(); start += 5) {
            std::string kind = mHandler.mKinds.substr(start, 4);
            if ((kind != "Str1") || (kinds.empty() || (kinds.substr(kinds.size() - 4) != "Str1")))
                kinds += (kinds.empty() ? "" : " ") + kind;
        }
        return kinds;
    }

    std::string getPath(const std::string& name) const { return mFolder + "/" + name; }
    // What the folder holds besides the named files: a download must leave nothing of its own behind.
    std::vector<std::string> getFolderNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(mFolder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    SMainLoopScope mMain;
    SRecordingHandler mHandler;
    SJobEvents mEvents;
    std::function<void(const CEvent&)> mOnEvent;
    std::string mFolder;
};

CLocalHTTPServer::FRespond sAnswering(unsigned status, const std::string& reason, const std::string& body,
                                      bool withLength = true)
{
    return [=](const CLocalHTTPServer::SRequest&) { return CLocalHTTPServer::sAnswer(status, reason, body, withLength); };
}

CLocalHTTPServer::SResponse sCutAnswer(const CLocalHTTPServer::SRequest&)
{
    return CLocalHTTPServer::SResponse{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial"};
}

TEST_F(CHTTPRequestThreadTests, AURLWithoutASchemeIsRequestedOverHTTPS)
{
    struct SCase {
        const char* mText;
        const char* mURL;
    } cases[] = {
            {"example.test/x", "https://example.test/x"},
            {"http://example.test/x", "http://example.test/x"},
            {"https://example.test/x", "https://example.test/x"},
            {"ftp://example.test/x", "https://ftp://example.test/x"},
    };
    for (const SCase& testCase : cases)
        EXPECT_EQ(getUTF8(CHTTPRequestThread::getRequestURL(CString(testCase.mText))), testCase.mURL);
    EXPECT_EQ(getUTF8(CFTPUploadStreamThread::getUploadURL(CString("example.test/in"))), "ftp://example.test/in");
    EXPECT_EQ(getUTF8(CFTPUploadStreamThread::getUploadURL(CString("ftp://example.test/in"))),
            "ftp://example.test/in");
}

TEST_F(CHTTPRequestThreadTests, GETReportsProgressAsTheFractionOfContentLength)
{
    std::string body(50000, 'b');
    CLocalHTTPServer server(sAnswering(200, "OK", body));
    CData data(CString("left over").getData());
    CHTTPRequestThread job(CString(server.getURL("/sound.wav").c_str()), CHTTPRequestThread::kRequestKindGET, &data,
            kPostEvents, &mHandler, CString());
    EXPECT_EQ(runUntilEnded(job), "Str1 Thr2");
    EXPECT_EQ(std::string(static_cast<const char*>(data.getBytePtr()), data.getSize()), body);
    EXPECT_EQ(job.getStatusCode(), 200u);
    EXPECT_EQ(getUTF8(job.getStatusLine()), "HTTP/1.1 200 OK");

    // "Connecting..." without a fraction, then one event per batch of at most 16384 bytes.
    ASSERT_GE(mEvents.mShowsProgress.size(), 5u);
    EXPECT_EQ(mEvents.mShowsProgress[0], 0u);
    EXPECT_EQ(mEvents.mStatuses[0], "Connecting...");
    EXPECT_EQ(mEvents.mStatuses[1], "Downloading...");
    EXPECT_EQ(mEvents.mFractions.size(), mEvents.mShowsProgress.size() - 1);
    EXPECT_LE(mEvents.mFractions.front(), 16384.0f / 50000.0f);
    EXPECT_FLOAT_EQ(mEvents.mFractions.back(), 1.0f);
}

TEST_F(CHTTPRequestThreadTests, WithoutContentLengthTheFractionIsNotFinite)
{
    CLocalHTTPServer server(sAnswering(200, "OK", "no length", false));
    CData data;
    CHTTPRequestThread job(CString(server.getURL("/").c_str()), CHTTPRequestThread::kRequestKindGET, &data,
            kPostEvents, &mHandler, CString("Fetching"));
    EXPECT_EQ(runUntilEnded(job), "Str1 Thr2");
    ASSERT_FALSE(mEvents.mFractions.empty());
    EXPECT_FALSE(std::isfinite(mEvents.mFractions.back()));
    EXPECT_EQ(mEvents.mStatuses.back(), "Fetching");
}

TEST_F(CHTTPRequestThreadTests, AnErrorStatusIsAFailure)
{
    struct SCase {
        UInt32 mFlags;
        std::string mKeptBody;
    } cases[] = {{0, "no such sound"}, {CHTTPRequestThread::kFlagDiscardOnFailure, ""}};
    for (const SCase& testCase : cases) {
        CLocalHTTPServer server(sAnswering(404, "Not Found", "no such sound"));
        CData data;
        CHTTPRequestThread job(CString(server.getURL("/missing").c_str()), CHTTPRequestThread::kRequestKindGET,
                &data, kPostEvents | testCase.mFlags, &mHandler, CString());
        mHandler.takeKinds();
        EXPECT_EQ(runUntilEnded(job), "Str1 Str2 Thr2");
        EXPECT_EQ(job.getStatusCode(), 404u);
        EXPECT_EQ(getUTF8(job.getStatusLine()), "HTTP/1.1 404 Not Found");
        EXPECT_EQ(std::string(static_cast<const char*>(data.getBytePtr()), data.getSize()), testCase.mKeptBody);
        mHandler.mKinds.clear();
    }
}

TEST_F(CHTTPRequestThreadTests, AStreamErrorWithFlag0x20EmptiesTheBufferAndANewFile)
{
    CLocalHTTPServer server(sCutAnswer);
    CData data;
    CHTTPRequestThread bufferJob(CString(server.getURL("/").c_str()), CHTTPRequestThread::kRequestKindGET, &data,
            kPostEvents | CHTTPRequestThread::kFlagDiscardOnFailure | CHTTPRequestThread::kFlagQuiet, &mHandler,
            CString());
    EXPECT_EQ(runUntilEnded(bufferJob), "Str1 Str2 Thr2");
    EXPECT_TRUE(data.isEmpty());

    mHandler.mKinds.clear();
    CFileX file(makeFileURL(getPath("new.wav")), 0);
    CHTTPRequestThread fileJob(CString(server.getURL("/").c_str()), CHTTPRequestThread::kRequestKindGET, &file,
            kPostEvents | CHTTPRequestThread::kFlagDiscardOnFailure | CHTTPRequestThread::kFlagQuiet, &mHandler,
            CString());
    EXPECT_EQ(runUntilEnded(fileJob), "Str1 Str2 Thr2");
    EXPECT_EQ(getFolderNames(), std::vector<std::string>{"new.wav"});
    EXPECT_EQ(readFile(getPath("new.wav")), "");
}

TEST_F(CHTTPRequestThreadTests, APreExistingDestinationIsReplacedOnlyBySuccess)
{
    CLocalHTTPServer notFound(sAnswering(404, "Not Found", "error page"));
    CLocalHTTPServer cut(sCutAnswer);
    CLocalHTTPServer empty(sAnswering(200, "OK", ""));
    CLocalHTTPServer fresh(sAnswering(200, "OK", "new"));
    // Redirections are not followed: their pages are no download.
    CLocalHTTPServer found(sAnswering(302, "Found", "<a href=\"/elsewhere\">moved</a>"));
    CLocalHTTPServer notModified(sAnswering(304, "Not Modified", "", false));
    CLocalHTTPServer partial(sAnswering(206, "Partial Content", "new part"));
    struct SCase {
        CLocalHTTPServer& mServer;
        UInt32 mFlags;
        const char* mKinds;
        const char* mContents;
    } cases[] = {
            {found, 0, "Str1 Str2 Thr2", "old"},
            {found, CHTTPRequestThread::kFlagDiscardOnFailure, "Str1 Str2 Thr2", "old"},
            {notModified, 0, "Str1 Str2 Thr2", "old"},
            {partial, 0, "Str1 Thr2", "new part"},
            {notFound, 0, "Str1 Str2 Thr2", "old"},
            {notFound, CHTTPRequestThread::kFlagDiscardOnFailure, "Str1 Str2 Thr2", "old"},
            {cut, 0, "Str1 Str2 Thr2", "old"},
            {cut, CHTTPRequestThread::kFlagDiscardOnFailure, "Str1 Str2 Thr2", "old"},
            {empty, 0, "Str1 Thr2", "old"},
            {fresh, 0, "Str1 Thr2", "new"},
    };
    SLogRecorder recorder;
    for (const SCase& testCase : cases) {
        writeFile(getPath("take.wav"), "old");
        CFileX file(makeFileURL(getPath("take.wav")), 0);
        CHTTPRequestThread job(CString(testCase.mServer.getURL("/").c_str()), CHTTPRequestThread::kRequestKindGET,
                &file, kPostEvents | testCase.mFlags, &mHandler, CString());
        mHandler.mKinds.clear();
        EXPECT_EQ(runUntilEnded(job), testCase.mKinds) << testCase.mServer.getPort();
        if (&testCase.mServer == &found) {
            EXPECT_EQ(job.getStatusCode(), 302u);
        }
        EXPECT_EQ(readFile(getPath("take.wav")), testCase.mContents) << testCase.mKinds;
        EXPECT_EQ(getFolderNames(), std::vector<std::string>{"take.wav"});
    }
    // The stream errors were logged; the error statuses are the caller's to report.
    EXPECT_EQ(SLogRecorder::countErrors("when HTTP request, in doWork()"), 2u);
}

TEST_F(CHTTPRequestThreadTests, NewDestinations)
{
    CLocalHTTPServer empty(sAnswering(200, "OK", ""));
    CLocalHTTPServer fresh(sAnswering(200, "OK", "new"));
    CLocalHTTPServer cut(sCutAnswer);
    CLocalHTTPServer found(sAnswering(302, "Found", "moved"));
    CLocalHTTPServer notFound(sAnswering(404, "Not Found", "error page"));
    CLocalHTTPServer notFoundWithoutBody(sAnswering(404, "Not Found", ""));
    std::string refused;
    {
        CLocalHTTPServer gone(sAnswering(200, "OK", "never"));
        refused = gone.getURL("/");
    }
    struct SCase {
        std::string mURL;
        std::vector<std::string> mNames;
        const char* mContents;
    } cases[] = {
            // No bytes, or an answer that is no download, leave no file; a cut transfer leaves what came.
            {empty.getURL("/"), {}, nullptr},
            {fresh.getURL("/"), {"take.wav"}, "new"},
            {cut.getURL("/"), {"take.wav"}, "partial"},
            {found.getURL("/"), {}, nullptr},
            {notFound.getURL("/"), {}, nullptr},
            {notFoundWithoutBody.getURL("/"), {}, nullptr},
            {refused, {}, nullptr},
    };
    for (const SCase& testCase : cases) {
        std::filesystem::remove(getPath("take.wav"));
        CFileX file(makeFileURL(getPath("take.wav")), 0);
        CHTTPRequestThread job(CString(testCase.mURL.c_str()), CHTTPRequestThread::kRequestKindGET, &file,
                kPostEvents | CHTTPRequestThread::kFlagQuiet, &mHandler, CString());
        (void) runUntilEnded(job);
        EXPECT_EQ(getFolderNames(), testCase.mNames) << testCase.mURL;
        if (testCase.mContents != nullptr) {
            EXPECT_EQ(readFile(getPath("take.wav")), testCase.mContents);
        }
    }
}

// A body kept in memory ends at the limit, announced or not, and what it had is freed.
TEST_F(CHTTPRequestThreadTests, ABodyInMemoryOverTheLimitIsAFailure)
{
    std::string limitText = std::to_string(CHTTPRequestThread::kMaximumBodyBytes + 1);
    CLocalHTTPServer announced([&](const CLocalHTTPServer::SRequest&) {
        return CLocalHTTPServer::SResponse{"HTTP/1.1 200 OK\r\nContent-Length: " + limitText + "\r\n\r\nfirst", true};
    });
    CLocalHTTPServer unannounced(sAnswering(200, "OK", std::string(CHTTPRequestThread::kMaximumBodyBytes + 1, 'b'),
            false));
    SLogRecorder recorder;
    for (CLocalHTTPServer* server : {&announced, &unannounced}) {
        CData data(CString("left over").getData());
        CHTTPRequestThread job(CString(server->getURL("/feed").c_str()), CHTTPRequestThread::kRequestKindGET, &data,
                kPostEvents, &mHandler, CString());
        mHandler.mKinds.clear();
        EXPECT_EQ(runUntilEnded(job), "Str1 Str2 Thr2");
        EXPECT_TRUE(data.isEmpty());
    }
    EXPECT_EQ(SLogRecorder::countErrors("\"response too large\" when receiving HTTP response"), 2u);
}

// Lengths past 4 GiB are counted whole: the fraction of a body announced as 4 GiB and 10 bytes stays finite.
TEST_F(CHTTPRequestThreadTests, LengthsPast4GiBAreCountedWhole)
{
    CLocalHTTPServer server([](const CLocalHTTPServer::SRequest&) {
        return CLocalHTTPServer::SResponse{"HTTP/1.1 200 OK\r\nContent-Length: 4294967306\r\n\r\n0123456789"};
    });
    CFileX file(makeFileURL(getPath("large.wav")), 0);
    CHTTPRequestThread job(CString(server.getURL("/").c_str()), CHTTPRequestThread::kRequestKindGET, &file,
            kPostEvents | CHTTPRequestThread::kFlagQuiet, &mHandler, CString());
    EXPECT_EQ(runUntilEnded(job), "Str1 Str2 Thr2");
    ASSERT_FALSE(mEvents.mFractions.empty());
    EXPECT_FLOAT_EQ(mEvents.mFractions.back(), 10.0f / 4294967306.0f);
    // The cut transfer leaves what came in the new file.
    EXPECT_EQ(readFile(getPath("large.wav")), "0123456789");
}

TEST_F(CHTTPRequestThreadTests, POSTAndPUTSendTheBodyAndKeepTheResponse)
{
    CLocalHTTPServer server([](const CLocalHTTPServer::SRequest& request) {
        return CLocalHTTPServer::sAnswer(200, "OK", "received " + request.mBody);
    });
    writeFile(getPath("body.plist"), "file body");
    CFileX file(makeFileURL(getPath("body.plist")), 0);
    CHTTPRequestThread fileJob(CString(server.getURL("/in").c_str()), CHTTPRequestThread::kRequestKindPUT, &file,
            kPostEvents, &mHandler, CString());
    fileJob.setHeaderFieldValue(CString("Content-Type"), CString("application/octet-stream"));
    EXPECT_EQ(runUntilEnded(fileJob), "Str1 Thr2");
    CData response = fileJob.getResponseData();
    EXPECT_EQ(std::string(static_cast<const char*>(response.getBytePtr()), response.getSize()), "received file body");
    // The body file is read, never removed or changed.
    EXPECT_EQ(readFile(getPath("body.plist")), "file body");

    mHandler.mKinds.clear();
    CData body(CString("buffer body").getData());
    CHTTPRequestThread dataJob(CString(server.getURL("/in").c_str()), CHTTPRequestThread::kRequestKindPOST, &body,
            kPostEvents, &mHandler, CString());
    EXPECT_EQ(runUntilEnded(dataJob), "Str1 Thr2");
    response = dataJob.getResponseData();
    EXPECT_EQ(std::string(static_cast<const char*>(response.getBytePtr()), response.getSize()),
            "received buffer body");
    ASSERT_EQ(server.getRequests().size(), 2u);
    EXPECT_EQ(server.getRequests()[0].mHead.substr(0, 4), "PUT ");
    EXPECT_NE(server.getRequests()[0].mHead.find("\r\nContent-Type: application/octet-stream\r\n"),
            std::string::npos);
    EXPECT_EQ(server.getRequests()[1].mHead.substr(0, 5), "POST ");
}

TEST_F(CHTTPRequestThreadTests, CertificatesAreChecked)
{
    // A server that is not what the secure scheme promises: the request fails, quietly when asked.
    CLocalHTTPServer plain(sAnswering(200, "OK", "plain"), true);
    SLogRecorder recorder;
    CData data;
    CHTTPRequestThread job(CString(("https://127.0.0.1:" + std::to_string(plain.getPort()) + "/").c_str()),
            CHTTPRequestThread::kRequestKindGET, &data, kPostEvents | CHTTPRequestThread::kFlagQuiet, &mHandler,
            CString());
    EXPECT_EQ(runUntilEnded(job), "Str1 Str2 Thr2");
    EXPECT_TRUE(data.isEmpty());
    EXPECT_EQ(SLogRecorder::countErrors("HTTP request"), 0u);
}

void sStopDuringTransfer()
{
    CLocalHTTPServer server([](const CLocalHTTPServer::SRequest&) {
        return CLocalHTTPServer::SResponse{"HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\nfirst bytes", true};
    });
    SMainLoopScope main;
    SRecordingHandler handler;
    std::string path = makeTestFolder("StopDuringTransfer") + "/stopped.wav";
    writeFile(path, "old");
    CFileX file(makeFileURL(path), 0);
    CHTTPRequestThread job(CString(server.getURL("/").c_str()), CHTTPRequestThread::kRequestKindGET, &file,
            kPostEvents, &handler, CString());
    handler.mAction = [&](const CEvent& event) {
        UInt32 showsProgress = 0;
        if (event.getKind() == kTransferProgressKind)
            event.getParameter(kShowProgressParameter, 'magn', 4, &showsProgress);
        if (showsProgress == 1) {
            // Waits for the body, which notices the stop within about a second.
            job.stop();
            main.getLoop().quit();
        }
    };
    ASSERT_EQ(job.start(), kNoError);
    SWatchdog watchdog(main.getLoop());
    EXPECT_TRUE(main.getLoop().run());
    main.runPass();
    EXPECT_EQ(handler.mKinds.find("Str2"), std::string::npos) << handler.mKinds;
    EXPECT_EQ(readFile(path), "old");
}

TEST_F(CHTTPRequestThreadTests, AStopEndsTheTransferWithoutAFailure)
{
    EXPECT_FINISHES_WITHIN(10, sStopDuringTransfer());
}

// Names reach the transfer whole, so one with a NUL is refused like one with a line break, not cut short.
TEST_F(CHTTPRequestThreadTests, CredentialsThatCannotBeSentAreRefused)
{
    static const UInt16 sUnitsWithNUL[] = {'u', 's', 'e', 'r', 0, 'x'};
    CData data;
    CHTTPRequestThread job(CString("example.test/"), CHTTPRequestThread::kRequestKindGET, &data, 0, nullptr,
            CString());
    EXPECT_FALSE(job.addAuthentication(1, CString("user\r\nX-Other: 1"), CString("password"), false));
    EXPECT_FALSE(job.addAuthentication(1, CString(sUnitsWithNUL, 6, CString::kEncodingUTF16Native),
            CString("password"), false));
    EXPECT_FALSE(job.addAuthentication(2, CString("user"), CString(sUnitsWithNUL, 6, CString::kEncodingUTF16Native),
            true));
    EXPECT_TRUE(job.addAuthentication(1, CString("user"), CString("password"), false));
}

TEST_F(CHTTPRequestThreadTests, HeaderFieldsWithoutARequestStop)
{
    CData data;
    CHTTPRequestThread job(CString("example.test/"), 3, &data, 0, nullptr, CString());
    EXPECT_FALSE(job.addAuthentication(1, CString("user"), CString("password"), false));
    EXPECT_DEATH(job.setHeaderFieldValue(CString("Accept"), CString("*/*")), "");
}

} // namespace
