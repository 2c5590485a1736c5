// The update check as the user meets it, against a service on this computer: what a request asks, what each
// outcome shows (a manual check always answers, an automatic one only with news), the release notes' address,
// the automatic item's toggle and check mark, and bad answers that change nothing.

#include "CApplicationInfo.h"
#include "CMacOSApplication.h"
#include "CPreferences.h"
#include "LocalHTTPServer.h"
#include "../SQuitRecordingDelegate.h"
#include "../SRecordingAlerts.h"
#include "MenuAdditions.h"
#include "SAlertClicks.h"
#include "SLogRecorder.h"
#include "SRecordingOpener.h"
#include "SUIFixtures.h"
#include "StringsTable.h"
#include "UpdaterInstance.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <memory>
#include <mutex>
#include <string>

namespace {

// The tests steer the updater through these three preferences, so the keys must be the ones it
// reads. An empty address stands for no service.
const SStringPref kServicePref{"updateFeedServiceAddress", CString()};
constexpr SUInt32Pref kAutomaticPref{"automaticallyChecksForUpdates", 0};
constexpr SFloat64Pref kLastCheckPref{"lastUpdateCheckTime", 0.0};

// Builds a well-formed answer offering one version. The short version gets " final" added, so a
// test can tell which of the two an alert shows. The notes' address already has a query, so
// anything added to it must be joined with an ampersand.
std::string sFeed(const std::string& version)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>version</key><string>" + version + "</string>"
           "<key>shortVersionString</key><string>" + version + " final</string>"
           "<key>releaseNotesURL</key><string>https://example.invalid/notes?id=7</string></dict></plist>";
}

// Takes the expected wording from the table the program itself uses, so the tests check which
// message is shown and not how it is phrased.
std::string sText(const char* key)
{
    return StringsTable::get(QFAppDelegate::kStringsTable).getString(std::string(key));
}

class UpdaterInstanceTests : public testing::Test {
protected:
    // Starts each test with automatic checks off, no check on record and a service that offers
    // 0.1.0, which is no news. The short time limit keeps the answer that never completes from
    // holding up the run.
    UpdaterInstanceTests()
    {
        CPreferences::set(kAutomaticPref, 0U);
        CPreferences::set(kLastCheckPref, 0.0);
        answer(CLocalHTTPServer::sAnswer(200, "OK", sFeed("0.1.0")));
        useService(mServer.getURL(""));
        mUpdater->setTimeLimit(0.5);
    }
    // The updater goes first, so that it cannot react to the preferences being put back. The
    // service's address is cleared because the local server behind it ends with the fixture.
    ~UpdaterInstanceTests() override
    {
        mUpdater.reset();
        CPreferences::set(kServicePref, CString());
        CPreferences::set(kAutomaticPref, 0U);
    }

    void answer(CLocalHTTPServer::SResponse response)
    {
        // The server's handler takes the same lock and returns a copy, so a response is never read
        // while it is being replaced.
        std::lock_guard lock(mLock);
        mResponse = std::move(response);
    }
    static void useService(const std::string& address) { CPreferences::set(kServicePref, CString(address.c_str())); }

    // A manual check, to its end.
    void checkByHand()
    {
        // The tests read the alerts as soon as this returns, so isChecking may turn false only
        // after the outcome has been shown.
        mUpdater->checkForUpdates();
        ASSERT_TRUE(sRunLoopUntil([this] { return !mUpdater->isChecking(); }));
    }

    std::vector<std::string> shownMessages()
    {
        std::vector<std::string> messages;
        for (const SAlertRequest& request : mAlerts.getShown())
            messages.push_back(request.mMessageText.getCString().getBytes());
        return messages;
    }

    std::mutex mLock;
    CLocalHTTPServer::SResponse mResponse;
    // The handler uses the lock and the response, which are declared above it so that they are
    // made before the server and destroyed after it.
    CLocalHTTPServer mServer{[this](const CLocalHTTPServer::SRequest&) {
        std::lock_guard lock(mLock);
        return mResponse;
    }};
    SRecordingAlerts mAlerts;
    std::shared_ptr<UpdaterInstance> mUpdater = UpdaterInstance::create(CString("Sonarium_macOS"));
};

TEST_F(UpdaterInstanceTests, ARequestAsksForTheApplicationWithItsVersionAndBuild)
{
    std::string version = Host::CApplicationInfo::getValue("CFBundleShortVersionString");
    std::string build = Host::CApplicationInfo::getValue("CFBundleVersion");
    ASSERT_FALSE(build.empty());
    checkByHand();
    std::vector<CLocalHTTPServer::SRequest> requests = mServer.getRequests();
    ASSERT_EQ(requests.size(), 1U);
    // Compares the whole first line of the request, so the order of the parameters is fixed too:
    // the application, its version, then its build.
    EXPECT_EQ(requests[0].mHead.substr(0, requests[0].mHead.find("\r\n")),
              "GET /updates?application=Sonarium_macOS&applicationVersion=" + version + "&applicationBuild=" + build +
                      " HTTP/1.1");

    // The list holds two entries where the request has three, because the application's name is
    // not part of it. Passing false leaves the list empty.
    std::vector<UpdaterInstance::SFeedParameter> parameters = UpdaterInstance::feedParametersForUpdater(true);
    ASSERT_EQ(parameters.size(), 2U);
    EXPECT_EQ(parameters[0].mKey, "applicationVersion");
    EXPECT_EQ(parameters[0].mDisplayKey, "Application Version");
    EXPECT_EQ(parameters[0].mValue, version);
    EXPECT_EQ(parameters[1].mKey, "applicationBuild");
    EXPECT_EQ(parameters[1].mDisplayValue, build);
    EXPECT_TRUE(UpdaterInstance::feedParametersForUpdater(false).empty());
}

// A newer version: announced, its notes opened from the first button with the version it comes from.
TEST_F(UpdaterInstanceTests, ANewerVersionIsAnnouncedWithItsNotes)
{
    CMacOSApplication program;
    SRecordingOpener opener;
    answer(CLocalHTTPServer::sAnswer(200, "OK", sFeed("99.0")));
    checkByHand();
    ASSERT_EQ(shownMessages(), std::vector<std::string>{sText("updateAvailableMessageText")});
    std::string informative(mAlerts.getShown()[0].mInformativeText.getCString().getBytes());
    EXPECT_NE(informative.find("99.0 final"), std::string::npos) << informative;
    std::string version = Host::CApplicationInfo::getValue("CFBundleShortVersionString");
    // The opener records one address per line, hence the line break at the end. The notes' query
    // "?id=7" is kept and the running version follows it.
    EXPECT_EQ(opener.waitForOpened(1), "https://example.invalid/notes?id=7&fromVersion=" + version + "\n");

    // An empty result means that the address was refused. The script and file addresses have a
    // question mark like the two that are kept, so it is their scheme that rules them out.
    const std::pair<const char*, bool> notes[] = {{"https://example.invalid/n?id=1", true},
            {"http://example.invalid/n?x", true}, {"javascript:alert(1)//?", false}, {"file:///etc/passwd?", false},
            {"not an address", false}, {"", false}};
    for (const auto& [address, isKept] : notes)
        EXPECT_EQ(UpdaterInstance::releaseNotesURLForUpdate(CString(address)).isEmpty(), !isKept) << address;
}

// The same version: a manual check says so, an automatic one says nothing.
TEST_F(UpdaterInstanceTests, UpToDateIsShownOnlyWhenAskedFor)
{
    checkByHand();
    EXPECT_EQ(shownMessages(), std::vector<std::string>{sText("upToDateMessageText")});

    // Due at once: the last check was long ago.
    CPreferences::set(kLastCheckPref, 0.0);
    mUpdater->setCheckGate([] { return true; });
    // Switching the setting on is enough to bring about a check that is due. It becomes the second
    // request, after the manual one above.
    mUpdater->setAutomaticallyChecksForUpdates(true);
    ASSERT_TRUE(sRunLoopUntil([this] { return mServer.getRequests().size() == 2; }));
    // The server counts a request before the updater has dealt with the answer, so the alerts can
    // be counted only once the check has ended. The single alert is still that of the manual
    // check.
    ASSERT_TRUE(sRunLoopUntil([this] { return !mUpdater->isChecking(); }));
    EXPECT_EQ(mAlerts.getShown().size(), 1U);
    // The next is a day away.
    sRunLoopUntil([] { return false; }, 200);
    EXPECT_EQ(mServer.getRequests().size(), 2U);
}

// No automatic check while the gate holds it back, and none without a service.
TEST_F(UpdaterInstanceTests, AutomaticChecksWaitForTheGateAndAService)
{
    bool isOpen = false;
    mUpdater->setCheckGate([&isOpen] { return isOpen; });
    mUpdater->setAutomaticallyChecksForUpdates(true);
    // The condition is never true, so this just turns the loop for the given time, in which a
    // check that ignored the gate would reach the server.
    sRunLoopUntil([] { return false; }, 300);
    EXPECT_TRUE(mServer.getRequests().empty());
    // Nothing tells the updater that the flag has changed, so the request that follows shows that
    // it asks the gate again by itself.
    isOpen = true;
    EXPECT_TRUE(sRunLoopUntil([this] { return mServer.getRequests().size() == 1; }));
    ASSERT_TRUE(sRunLoopUntil([this] { return !mUpdater->isChecking(); }));

    useService("");
    // Makes a check due again with the gate open, so that the missing service is the one thing
    // left to hold it back.
    CPreferences::set(kLastCheckPref, 0.0);
    mUpdater->setAutomaticallyChecksForUpdates(true);
    sRunLoopUntil([] { return false; }, 300);
    EXPECT_EQ(mServer.getRequests().size(), 1U);
    SLogRecorder log;
    checkByHand();
    EXPECT_EQ(shownMessages(), std::vector<std::string>{sText("updateCheckFailedMessageText")});
    EXPECT_EQ(log.countMessages("Update check failed: no update service is set"), 1U);
}

// Each bad answer: one log line, one alert when asked for by hand, nothing when automatic.
TEST_F(UpdaterInstanceTests, BadAnswersAreOneLineAndOneAlert)
{
    // The held answer announces 50 bytes and sends 6, so it ends by the time limit. The redirect
    // counts as a failure and is not followed. The last one is a well-formed feed whose version is
    // absurdly long, and the large one is 2,097,152 bytes.
    const std::pair<const char*, CLocalHTTPServer::SResponse> answers[] = {
            {"404", CLocalHTTPServer::sAnswer(404, "Not Found", "no")},
            {"garbage", CLocalHTTPServer::sAnswer(200, "OK", "<html>garbage")},
            {"2 MiB", CLocalHTTPServer::sAnswer(200, "OK", std::string(2U << 20, 'x'))},
            {"held", CLocalHTTPServer::SResponse{"HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n<plist", true}},
            {"a redirect", {"HTTP/1.1 301 Moved\r\nLocation: https://elsewhere.invalid/\r\nContent-Length: 0\r\n"
                            "Connection: close\r\n\r\n"}},
            {"10,000 digits", CLocalHTTPServer::sAnswer(200, "OK", sFeed(std::string(10000, '9')))},
    };
    for (const auto& [name, response] : answers) {
        SCOPED_TRACE(name);
        answer(response);
        // Alerts pile up in the fixture, so they are cleared to let each case expect a list of
        // exactly one.
        mAlerts.mShown.clear();
        SLogRecorder log;
        checkByHand();
        EXPECT_EQ(shownMessages(), std::vector<std::string>{sText("updateCheckFailedMessageText")});
        EXPECT_EQ(log.countMessages("Update check failed: "), 1U);
    }
    SLogRecorder log;
    mAlerts.mShown.clear();
    mUpdater->setCheckGate([] { return true; });
    CPreferences::set(kLastCheckPref, 0.0);
    mUpdater->setAutomaticallyChecksForUpdates(true);
    // An automatic failure shows no alert to wait for, so the log line marks its end. The server
    // still gives the last answer of the loop.
    ASSERT_TRUE(sRunLoopUntil([&log] { return log.countMessages("Update check failed: ") == 1; }));
    EXPECT_TRUE(mAlerts.getShown().empty());

    // Plain HTTP to another computer is never asked: the updater does not start, a manual check says why.
    mUpdater->setAutomaticallyChecksForUpdates(false);
    useService("http://updates.example.invalid");
    CString error;
    // The refusal comes from start itself, with a reason in the error, before any request is made.
    EXPECT_FALSE(mUpdater->start(&error));
    EXPECT_FALSE(error.isEmpty());
    size_t requests = mServer.getRequests().size();
    checkByHand();
    EXPECT_EQ(mServer.getRequests().size(), requests);
    EXPECT_EQ(shownMessages(), std::vector<std::string>{sText("updateCheckFailedMessageText")});
}

// The delegate's item: chosen twice, the setting is as before and the check mark follows it; a refused service
// logs the updater's failure to start.
TEST(UpdaterDelegateTests, TheAutomaticItemTogglesAndItsMarkFollows)
{
    // Declared before the delegate, which gets the registry's address, so that it outlives it.
    SInstalledColorRegistry colors;
    CPreferences::set(kAutomaticPref, 0U);
    // An address the updater refuses makes its start fail, and the rest of the test shows that the
    // item still works after that.
    CPreferences::set(kServicePref, CString("http://updates.example.invalid"));
    auto delegate = std::make_shared<SQuitRecordingDelegate>();
    delegate->finishLaunchingWithColorRegistry(&colors.mRegistry);
    SLogRecorder log;
    delegate->setupCheckForUpdateWithApplicationName(CString("Sonarium_macOS"));
    ASSERT_TRUE(sRunLoopUntil([&log] {
        return log.countMessages("QFAppDelegate+CheckForUpdate failed to start updater with error: ") == 1;
    }));
    QAction* item = NSMenuAdditions::submenuItemWithAction(*delegate->getApplicationMenu(),
                                                           QStringLiteral("automaticallyCheckForUpdates:"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isCheckable());
    // The preference was set to 0 above, so the first choice switches it on and the second off
    // again.
    const bool expected[] = {true, false};
    for (bool isOn : expected) {
        item->trigger();
        EXPECT_EQ(delegate->getUpdater()->automaticallyChecksForUpdates(), isOn);
        // The mark is brought up to date when the menu is about to open. The menu is never shown
        // here, so the signal is sent by hand before the mark is read.
        emit delegate->getApplicationMenu()->aboutToShow();
        EXPECT_EQ(item->isChecked(), isOn);
    }
    // Preferences outlast the test, so the refused address must not be left for the next one.
    CPreferences::set(kServicePref, CString());
}

} // namespace
