// Vetrix vets one VST plug-in bundle in a process of its own, so that a plug-in that crashes or hangs while it
// loads takes down only this process. It is started with the bundle's path; its exit status is the verdict: 0
// valid, 1 not valid, 2 no path given or a machine exception in the plug-in, 3 the watchdog fired. What happened
// goes to "Vetrix - <bundle name>.txt" in the user's logs folder, replaced on each run.

#include "CExitThread.h"
#include "CFaultLog.h"
#include "CFile.h"
#include "CFolder.h"
#include "CLogFile.h"
#include "CLogServices.h"
#include "CVSTAudioPlugin.h"

#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 2) {
        CLogServices::logError(CString("Plugin path not specified"), CString::mEmpty, __FILE__, __func__, __LINE__);
        return 2;
    }
    CString pathText(argv[1]);
    CString name = CFilesystemPath(pathText).getLastComponent();
    CFilesystemPath logPath = CFolder::getUserLogsFolder().getFilesystemPath()
            .getPathByAppendingComponent(CString("Vetrix - ") + name).getPathByAppendingExtension(CString("txt"));
    CLogServices::setLogFile(CLogFile(CFile(logPath)));
    CLogServices::logMessage(CString("Starting..."));
    CFaultLog::installExceptionHandler(logPath);
    // There is no front process to become off the desktop platform.

    CLogServices::logMessage(CString("Validating Plugin: ") + pathText);
    CExitThread exitThread;
    bool isValid = CVSTAudioPlugin::validate(pathText);
    CLogServices::logMessage(CString(isValid ? "\tvalid" : "\tnot valid"));
    std::exit(isValid ? 0 : 1);
}
