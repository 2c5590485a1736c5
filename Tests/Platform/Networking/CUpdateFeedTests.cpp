// The update feed: its reading, the comparison of build numbers, the addresses a check may go to, and one check
// against a local service for each way an answer can be good or bad.

#include "CData.h"
#include "CUpdateFeed.h"
#include "CUpdateFeedCheckThread.h"
#include "LocalHTTPServer.h"

#include "../Events/EventTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace EventTestSupport;

std::string sFeed(const std::string& version, const std::string& shortVersion = "2.0",
                  const std::string& notes = "https://example.invalid/notes?id=2")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>version</key><string>" + version + "</string>"
           "<key>shortVersionString</key><string>" + shortVersion + "</string>"
           "<key>releaseNotesURL</key><string>" + notes + "</string></dict></plist>";
}

CData sBytes(const std::string& text)
{
    return CData(text.data(), (UInt32) text.size());
}

TEST(CUpdateFeedTests, AFeedGivesItsEntryAndBadBytesGiveNone)
{
    struct SCase {
        const char* mName;
        std::string mBytes;
        SError mError;
    };
    const SCase cases[] = {
            {"a feed", sFeed("0.2.1"), kNoError},
            {"empty", "", CUpdateFeed::kNotAFeedError},
            {"garbage", "\x01\x02<plist>nonsense", CUpdateFeed::kNotAFeedError},
            {"no version", "<plist version=\"1.0\"><dict><key>other</key><string>1</string></dict></plist>",
             CUpdateFeed::kNotAFeedError},
            {"a number, not a text", "<plist version=\"1.0\"><dict><key>version</key><integer>2</integer></dict>"
                                     "</plist>", CUpdateFeed::kNotAFeedError},
            {"words", sFeed("two"), CUpdateFeed::kBadVersionError},
            {"10,000 digits", sFeed(std::string(10000, '9')), CUpdateFeed::kBadVersionError},
    };
    for (const SCase& entry : cases) {
        SUpdateFeedEntry feed;
        feed.mVersion = CString("untouched");
        EXPECT_EQ(CUpdateFeed::parse(sBytes(entry.mBytes), feed), entry.mError) << entry.mName;
        EXPECT_EQ(feed.mVersion == CString("untouched"), entry.mError != kNoError) << entry.mName;
    }
    SUpdateFeedEntry feed;
    ASSERT_EQ(CUpdateFeed::parse(sBytes(sFeed("0.2.1", "0.2.1 beta")), feed), kNoError);
    EXPECT_EQ(feed.mShortVersionString, CString("0.2.1 beta"));
    EXPECT_EQ(feed.mReleaseNotesURL, CString("https://example.invalid/notes?id=2"));
}

TEST(CUpdateFeedTests, BuildNumbersCompareNumberByNumber)
{
    struct SCase {
        const char* mVersion;
        const char* mOther;
        int mOrder;
    };
    const SCase cases[] = {
            {"1.2", "1.2.0", 0}, {"1.10", "1.9", 1}, {"0.1.0", "0.2", -1}, {"007", "7", 0},
            {"99999999999999999999.1", "99999999999999999998.9", 1}, {"2", "10", -1},
    };
    for (const SCase& entry : cases) {
        EXPECT_EQ(CUpdateFeed::compareVersions(entry.mVersion, entry.mOther), entry.mOrder) << entry.mVersion;
        EXPECT_EQ(CUpdateFeed::compareVersions(entry.mOther, entry.mVersion), -entry.mOrder) << entry.mVersion;
    }
    for (const std::string& bad : {std::string(), std::string(".1"), std::string("1."), std::string("1..2"),
                                   std::string("1.a"), std::string("-1"), std::string(" 1"), std::string(65, '1')})
        EXPECT_FALSE(CUpdateFeed::isVersion(bad)) << bad;
    EXPECT_TRUE(CUpdateFeed::isVersion(std::string(64, '1')));
}

TEST(CUpdateFeedTests, PlainHTTPGoesOnlyToThisComputer)
{
    const std::pair<const char*, bool> addresses[] = {
            {"https://updates.example.invalid", true}, {"HTTPS://updates.example.invalid:8443/x", true},
            {"http://127.0.0.1:8080", true}, {"http://127.12.0.1", true}, {"http://localhost:1/", true},
            {"http://[::1]:80", true}, {"http://updates.example.invalid", false}, {"http://127.0.0.1.evil", false},
            {"http://128.0.0.1", false}, {"http://127.0.0.256", false}, {"https://user:pass@host", false},
            {"http://user@127.0.0.1", false}, {"ftp://127.0.0.1", false}, {"file:///etc/passwd", false},
            {"127.0.0.1", false}, {"https://host/a b", false}, {"https://", false},
    };
    for (const auto& [address, isAllowed] : addresses)
        EXPECT_EQ(CUpdateFeed::isAllowedAddress(address), isAllowed) << address;
}

TEST(CUpdateFeedTests, TheFeedAddressCarriesTheNameAndTheParametersInOrder)
{
    EXPECT_EQ(CUpdateFeed::makeFeedURL("https://u.invalid/", "Sonarium_macOS",
                                       {{"applicationVersion", "0.1.0"}, {"applicationBuild", "0.1 b&c"}}),
              "https://u.invalid/updates?application=Sonarium_macOS&applicationVersion=0.1.0"
              "&applicationBuild=0.1%20b%26c");
}

// One check against the local service: the outcome and the failure's words.
class CUpdateFeedCheckThreadTests : public testing::Test {
protected:
    CUpdateFeedCheckThreadTests()
    {
        mHandler.mAction = [this](const CEvent& event) {
            if (event.getKind() == CThreadX::kEndedKind)
                mMain.getLoop().quit();
        };
    }

    std::unique_ptr<CUpdateFeedCheckThread> check(const std::string& url, double timeLimit = 10.0)
    {
        auto job = std::make_unique<CUpdateFeedCheckThread>(url, "0.1.0", &mHandler, timeLimit);
        SWatchdog watchdog(mMain.getLoop());
        EXPECT_TRUE(mMain.getLoop().run());
        return job;
    }

    SMainLoopScope mMain;
    SRecordingHandler mHandler;
};

TEST_F(CUpdateFeedCheckThreadTests, EachAnswerGivesItsOutcome)
{
    using T = CUpdateFeedCheckThread;
    struct SCase {
        const char* mName;
        CLocalHTTPServer::SResponse mResponse;
        T::EOutcome mOutcome;
        SError mError;
    };
    const SCase cases[] = {
            {"newer", CLocalHTTPServer::sAnswer(200, "OK", sFeed("0.2")), T::kOutcomeNewer, kNoError},
            {"the same", CLocalHTTPServer::sAnswer(200, "OK", sFeed("0.1.0")), T::kOutcomeUpToDate, kNoError},
            {"older", CLocalHTTPServer::sAnswer(200, "OK", sFeed("0.0.9")), T::kOutcomeUpToDate, kNoError},
            {"404", CLocalHTTPServer::sAnswer(404, "Not Found", "none"), T::kOutcomeFailed, T::kStatusError},
            {"garbage", CLocalHTTPServer::sAnswer(200, "OK", "garbage"), T::kOutcomeFailed,
             CUpdateFeed::kNotAFeedError},
            {"2 MiB", CLocalHTTPServer::sAnswer(200, "OK", std::string(2U << 20, 'x')), T::kOutcomeFailed,
             T::kTooLargeError},
            {"2 MiB without a length", CLocalHTTPServer::sAnswer(200, "OK", std::string(2U << 20, 'x'), false),
             T::kOutcomeFailed, T::kTooLargeError},
            {"a redirect elsewhere", {"HTTP/1.1 302 Found\r\nLocation: https://elsewhere.invalid/\r\n"
                                      "Content-Length: 0\r\nConnection: close\r\n\r\n"},
             T::kOutcomeFailed, T::kStatusError},
            {"a long version", CLocalHTTPServer::sAnswer(200, "OK", sFeed(std::string(10000, '9'))),
             T::kOutcomeFailed, CUpdateFeed::kBadVersionError},
    };
    for (const SCase& entry : cases) {
        SCOPED_TRACE(entry.mName);
        CLocalHTTPServer server([&entry](const CLocalHTTPServer::SRequest&) { return entry.mResponse; });
        std::unique_ptr<T> job = check(server.getURL("/updates?application=Test"));
        EXPECT_EQ(job->getOutcome(), entry.mOutcome);
        EXPECT_EQ(job->getError(), entry.mError);
        EXPECT_EQ(job->getFailureText().isEmpty(), entry.mError == kNoError);
    }
}

TEST_F(CUpdateFeedCheckThreadTests, AHeldConnectionAndARefusedAddressFailWithoutAnAnswer)
{
    CLocalHTTPServer server([](const CLocalHTTPServer::SRequest&) {
        return CLocalHTTPServer::SResponse{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n<plist", true};
    });
    std::unique_ptr<CUpdateFeedCheckThread> held = check(server.getURL("/updates"), 0.3);
    EXPECT_EQ(held->getError(), CUpdateFeedCheckThread::kTimedOutError);

    std::unique_ptr<CUpdateFeedCheckThread> refused = check("http://updates.example.invalid/updates");
    EXPECT_EQ(refused->getError(), CUpdateFeed::kAddressRefusedError);
}

} // namespace
