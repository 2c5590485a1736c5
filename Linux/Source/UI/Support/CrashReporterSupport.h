// Crash reports: when the program faults (SIGSEGV, SIGBUS, SIGILL, SIGFPE) or aborts (SIGABRT), a report
// "<application string> crash <UTC time>.txt" is written beside the log file, in the Logs folder: the signal, the
// backtrace and the run's log up to that moment. Nothing is sent anywhere: a reporting service needs its key, and
// none is set. The handlers do only what is safe in a signal handler (everything they need is made beforehand),
// run on an alternate stack (for the thread that set them up) so that a stack overflow there is reported too, and
// end the process by the same signal afterwards.

#pragma once

class CString;

class CrashReporterSupport {
public:
    // Main thread, once the log file is open; a later call replaces the log path. The service key is kept for a
    // reporting client that sends; with no such client, nothing is sent.
    static void setupWithDSN(const CString& dsn, const CString& logFilePath);
};
