// The program's application object and the two reporting procedures it installs: every warning and error that
// reaches the log services is shown, by gErrorReportingMode, in an alert (0), as a line of the log window that then
// shows (1), or not at all (anything else, and always while alert reporting is suppressed). The log file holds
// it in any case.
//
// Threads: a report is decided on the reporting thread, which never waits for the interface: the display is
// queued to the main thread (an alert there stays modal), so a worker reporting while the main thread waits for it
// cannot deadlock, and no widget is touched off the main thread.

#pragma once

#include "CMacOSApplication.h"

class CQFApplication : public CMacOSApplication {
public:
    CQFApplication();
};

// Registered by the constructor, each with a null context.
void sInstallReportingProcs();
void sWarningProc(const CString& message, void* context);
void sErrorProc(const CString& message, void* context);

// The alert of a reported warning or error when the mode is 0 and the alert icon resource exists; "Warning:" or
// "An error has occurred." as its header. Main thread.
void sShowReportAlert(bool isError, const CString& message);
