// Program entry of Sonarium: a request for an instance that already runs is handed to it; without a display the
// program says so in one line; otherwise the run's log is opened, headed with the system's facts, and the
// application delegate launches the windows inside the toolkit's main loop.

#include "CAudioPluginFamilyImages.h"
#include "CDatabase.h"
#include "CQFApplication.h"
#include "CRunLoop.h"
#include "DropletSavePanel.h"
#include "Format Settings/MediaFormatSettingsWindows.h"
#include "ProgramEntry.h"
#include "SRNAppDelegate.h"
#include "TerminationSignals.h"
#include "installMediaProcessorsUIPrompts.h"

#include <QApplication>

#include <cstdio>

// The application object exists before main runs, as everything that reports relies on it.
static CQFApplication sApplication;

int main(int argc, char** argv)
{
    std::string problem;
    if (!CProgramEntry::checkDisplay(&problem)) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }

    CString applicationString = sApplication.getApplicationNameAndVersion();
    CProgramEntry::installLogFile(applicationString);
    sLogSystemInformation(applicationString);
    installMediaProcessorsUIPrompts();
    DropletSavePanel::install();

    QApplication application(argc, argv);
    Host::CRunLoop::setUpMain(Host::CRunLoop::EBody::kQt);
    // The delegate ends the run itself: the last session window closed after the start-up.
    QApplication::setQuitOnLastWindowClosed(false);
    CAudioPluginFamilyImages::load();
    CMediaFormatSettingsWindows::install();

    auto delegate = std::make_shared<SRNAppDelegate>();
    CTerminationSignals::install([&delegate] { delegate->terminate(); });
    delegate->applicationWillFinishLaunching();
    Host::CRunLoop::getMain().post(
            [](void* userData) { static_cast<SRNAppDelegate*>(userData)->applicationDidFinishLaunching(); },
            delegate.get());
    int result = QApplication::exec();
    delegate.reset();

    return result;
}
