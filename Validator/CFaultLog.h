// The validator's last words when it cannot trust its own process: a machine exception inside the plug-in, or a
// plug-in that never returns. Such a line must not wait for the log's lock, allocate or run exit handlers (the
// plug-in may hold the lock or have broken the heap), so it is made in advance and written with one write(2) to
// a descriptor of its own on the log file, which appends after whatever the log wrote.

#pragma once

#include "CString.h"

#include <string>

class CFilesystemPath;

class CFaultLog {
public:
    // Opens the log file for appending and installs the handler of SIGSEGV, SIGBUS, SIGILL and SIGFPE on an
    // alternate stack: it writes "Exception Handler - Bad Plugin!!!" and ends the process with status 2.
    static void installExceptionHandler(const CFilesystemPath& logPath);

    // The line, stamped with the time given (seconds, SUniversalTime) as the log stamps its lines.
    static std::string makeLine(Float64 time, const char* text);
    // Safe in a signal handler: one write(2), nothing else.
    static void write(const std::string& line);
};
