// The application's menus and its update check: a shared menu brought up to date just before it opens (the key
// window's items, the delegate's table, the tagged items) with ten search windows open, and one check of the
// update feed through the updater (its thread, its answer on the main loop) against a bare GET of the same feed
// from a service on this computer.

#include "AlertService.h"
#include "BenchmarkSupport.h"
#include "CColorRegistry.h"
#include "CNetworkTransfer.h"
#include "CPreferences.h"
#include "MediaFileBenchmarkSupport.h"
#include "QFWindow.h"
#include "SRNAppDelegate.h"
#include "Search/SearchWindowController.h"
#include "UIBenchmarkApplication.h"
#include "UpdaterInstance.h"
#include "../../../Tests/Support/LocalHTTPServer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <memory>

namespace {

constexpr int kSessionWindowCount = 10;

// A home and a log file of the benchmark's own: the delegate's and the updater's log lines go there, not into the
// results on the standard output.
void sStartUp()
{
    static bool sIsStarted = [] {
        CMediaFileBenchmarkSupport::useOwnHome("application-menus-home");
        SUIBenchmarkApplication::start();
        CMediaFileBenchmarkSupport::startUp("Application Menus Benchmark Log.txt");
        return true;
    }();
    (void) sIsStarted;
}

class SBenchDelegate : public SRNAppDelegate {
protected:
    void quitMainLoop() override {}
};

// Answers every alert at once, shown to no one.
struct SSilentAlerts : AlertService {
    SAlertAnswer runAppModal(const SAlertRequest&) override { return {0, false}; }
    void beginSheet(const SAlertRequest&, QWidget*, Completion completion) override { completion({0, false}); }
};

void sOpenAMenuWithTenWindows(benchmark::State& state)
{
    sStartUp();
    static CColorRegistry* sColors = new CColorRegistry();
    // Never destroyed, as the program's delegate is not: its windows would go after Qt's own objects at exit.
    static std::shared_ptr<SBenchDelegate>* sDelegate = [] {
        auto delegate = std::make_shared<SBenchDelegate>();
        delegate->finishLaunchingWithColorRegistry(sColors);
        delegate->setApplicationStartupIsComplete(true);
        for (int index = 0; index < kSessionWindowCount; index++)
            delegate->createNewSearchSession();
        QWidget& key = delegate->getSessionWindowControllers().back()->getWindow();
        key.activateWindow();
        for (int pass = 0; (pass < 200) && (QApplication::activeWindow() != &key); pass++)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return new std::shared_ptr<SBenchDelegate>(delegate);
    }();
    QMenu* file = (*sDelegate)->getMainMenu()->actions().value(1)->menu();
    for (auto _ : state) {
        emit file->aboutToShow();
        emit file->aboutToHide();
    }
    state.counters["windows"] = (double) (*sDelegate)->getSessionWindowControllers().size();
}
BENCHMARK(sOpenAMenuWithTenWindows)->Unit(benchmark::kMicrosecond);

std::string sFeed()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>version</key>"
           "<string>0.1.0</string><key>shortVersionString</key><string>0.1.0</string><key>releaseNotesURL</key>"
           "<string>https://example.invalid/notes</string></dict></plist>";
}

CLocalHTTPServer& sService()
{
    static CLocalHTTPServer* sServer = new CLocalHTTPServer(
            [](const CLocalHTTPServer::SRequest&) { return CLocalHTTPServer::sAnswer(200, "OK", sFeed()); });
    return *sServer;
}

void sCheckThroughTheUpdater(benchmark::State& state)
{
    sStartUp();
    // The check's end comes as an event of the main loop.
    Host::CRunLoop::setMainStandIn(&SUIBenchmarkApplication::qtLoop());
    static SSilentAlerts sAlerts;
    AlertService::setCurrent(&sAlerts);
    CPreferences::set(SStringPref("updateFeedServiceAddress", CString()), CString(sService().getURL("").c_str()));
    std::shared_ptr<UpdaterInstance> updater = UpdaterInstance::create(CString("Sonarium_macOS"));
    for (auto _ : state) {
        updater->checkForUpdates();
        while (updater->isChecking())
            SUIBenchmarkApplication::qtLoop().runOnePass();
    }
    updater.reset();
    Host::CRunLoop::setMainStandIn(nullptr);
    CPreferences::set(SStringPref("updateFeedServiceAddress", CString()), CString());
    AlertService::setCurrent(nullptr);
}
BENCHMARK(sCheckThroughTheUpdater)->Unit(benchmark::kMillisecond);

void sBareFeedGET(benchmark::State& state)
{
    std::string url = sService().getURL("/updates?application=Sonarium_macOS&applicationVersion=0.1.0"
                                        "&applicationBuild=0.1.0");
    for (auto _ : state) {
        std::unique_ptr<Host::CNetworkTransfer> transfer(
                Host::CNetworkTransfer::createHTTPRequest(url, Host::CNetworkTransfer::kMethodGET));
        std::string body;
        Host::CNetworkTransfer::SCallbacks callbacks;
        callbacks.mDidReceiveBytes = [](const void* bytes, size_t count, void* userData) {
            static_cast<std::string*>(userData)->append(static_cast<const char*>(bytes), count);
            return true;
        };
        callbacks.mUserData = &body;
        benchmark::DoNotOptimize(transfer->perform(callbacks));
        benchmark::DoNotOptimize(body.size());
    }
}
BENCHMARK(sBareFeedGET)->Unit(benchmark::kMillisecond);

} // namespace
