// What the program does before its windows: the one-line check that a display is there (so that a machine
// without one gets a sentence, never a toolkit abort), the run's log file in the user's Logs folder (made afresh,
// named by the application string) and the log's header of product and system facts.

#pragma once

#include "CFolderX.h"
#include "CString.h"

#include <string>

class CProgramEntry {
public:
    // Offscreen, X11 (a server that answers) or Wayland (only with the toolkit's plug-in for it). A platform
    // chosen here is written to QT_QPA_PLATFORM, so the toolkit takes the same one. Otherwise false with the line
    // to print.
    static bool checkDisplay(std::string* outProblem);

    // "<Logs>/<application string>.txt", replacing an earlier file of that name, installed as the shared log.
    static CString getLogFilePath(const CString& applicationString);
    static void installLogFile(const CString& applicationString);
};

void sLogSystemInformation(const CString& applicationString);
// "Quillfen" in the user's Library folder, else the desktop; not made.
CFolderX sGetMakerLibraryFolder();
