// Program entry of Sonarium. The application shell and its windows are not there yet: the program starts the
// media engine and the plug-ins and says what it is.

#include "CAudioPluginFamilyImages.h"
#include "CAudioPluginRegistryFindPluginsThread.h"
#include "CMacOSApplication.h"
#include "CMediaStartUp.h"
#include "CVSTAudioPluginFamily.h"
#include "CString.h"
#include "Format Settings/MediaFormatSettingsWindows.h"

#include <cstdio>

int main(int argc, char** argv)
{
    CMacOSApplication application;
    CAudioPluginFamilyImages::load();
    CMediaStartUp::run();
    CMediaFormatSettingsWindows::install();
    CVSTAudioPluginFamily::setUpForApplication();
    CAudioPluginRegistryFindPluginsThread::runOnMainLoop();

    CString about = CString("Sonarium ") + CString(SONARIUM_VERSION) +
            CString(": a library of sound files. This build has no window yet; only its engine is in place.");
    std::puts(about.getCString());

    return 0;
}
