// Program entry of Sonarium: a request for an instance that already runs is handed to it; without a display the
// program says so in one line; otherwise the run's log is opened, headed with the system's facts, and the
// application delegate launches the windows inside the toolkit's main loop.

#include "Audio Edit/installAudioEditActionUI.h"
#include "CApplicationInfo.h"
#include "CAudioPluginFamilyImages.h"
#include "CQFApplication.h"
#include "CommandRequest.h"
#include "CRunLoop.h"
#include "Database/CDatabaseUI.h"
#include "DropletSavePanel.h"
#include "Format Settings/MediaFormatSettingsWindows.h"
#include "ProgramEntry.h"
#include "SRNAppDelegate.h"
#include "TerminationSignals.h"
#include "TestScript.h"
#include "installMediaProcessorsUIPrompts.h"

#include <QApplication>

#include <cstdio>

// The application object exists before main runs, as everything that reports relies on it.
static CQFApplication sApplication;

int main(int argc, char** argv)
{
    SCommandRequest request;
    std::string problem;
    if (!CommandRequest::parseArguments(argc, argv, request, problem)) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    // A running instance takes the request; without one, this process holds the start-up lock until its own
    // channel listens, so that programs started together find one instance.
    CommandRequest::EDelivery delivery = CommandRequest::deliver(request, Host::CApplicationInfo::getIdentifier(),
            true, problem);
    if (delivery == CommandRequest::EDelivery::kDelivered)
        return 0;
    if (delivery == CommandRequest::EDelivery::kUnavailable)
        std::fprintf(stderr, "%s\n", problem.c_str());

    if (!CProgramEntry::checkDisplay(&problem)) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }

    CString applicationString = sApplication.getApplicationNameAndVersion();
    CProgramEntry::installLogFile(applicationString);
    sLogSystemInformation(applicationString);
    installMediaProcessorsUIPrompts();
    installAudioEditActionUI();
    CDatabaseUI::installInterfaceProcedures();
    DropletSavePanel::install();

    // The arguments were the request's; the toolkit gets none of them.
    int toolkitArgc = 1;
    QApplication application(toolkitArgc, argv);
    Host::CRunLoop::setUpMain(Host::CRunLoop::EBody::kQt);
    // The delegate ends the run itself: the last session window closed after the start-up.
    QApplication::setQuitOnLastWindowClosed(false);
    CAudioPluginFamilyImages::load();
    CMediaFormatSettingsWindows::install();
    TestScript::installIfAsked();

    auto delegate = std::make_shared<SRNAppDelegate>();
    CTerminationSignals::install([&delegate] { delegate->applicationShouldTerminate(); });
    delegate->applicationWillFinishLaunching();
    delegate->handleCommandRequest(request);
    Host::CRunLoop::getMain().post(
            [](void* userData) { static_cast<SRNAppDelegate*>(userData)->applicationDidFinishLaunching(); },
            delegate.get());
    int result = QApplication::exec();
    delegate.reset();

    return result;
}
