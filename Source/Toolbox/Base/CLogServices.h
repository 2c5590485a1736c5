// The reporting services that every operation calls: plain messages, warning and error blocks, and the fatal path.

#pragma once

#include "SError.h"

#include <string>

class CLogFile;
class CString;
template <typename T> class TOptional;

using FLogProc = void (*)(const CString& text, void* userData);

struct SLogProcInfo {
    FLogProc mProc;
    void* mUserData;
};

class CLogServices {
public:
    static void logMessage(const CString& message);
    static void logWarning(const CString& text, const CString& when, const char* sourcePath, const char* method,
                           UInt32 line);
    static void logError(const CString& text, const CString& when, const char* sourcePath, const char* method,
                         UInt32 line);
    static void logWarningText(const CString& line);
    static void logErrorText(const CString& line);

    // Logs the error block and a backtrace, then stops the program with SIGABRT.
    [[noreturn]] static void logFatalError(SError error, const char* sourcePath, const char* method, UInt32 line);

    static void addMessageProc(FLogProc proc, void* userData);
    static void addWarningProc(FLogProc proc, void* userData);
    static void addErrorProc(FLogProc proc, void* userData);

    // The shared log, installed once on the main thread before other threads start; the reports go there
    // instead of to standard output from then on.
    static void setLogFile(const CLogFile& logFile);
    static TOptional<CLogFile>& getLogFile();
    // A line for the shared log only (nothing when none is installed).
    static void writeToLogFile(const CString& text);

    // The calling thread's reports go to the log alone, not to the procedures (a thread that works ahead for
    // steps of the main thread, which decide themselves where their reports go).
    static void setLogOnlyOnThisThread(bool logOnly);

    // The calling thread's messages, warnings and errors go to the procedure alone, neither written nor passed on,
    // until it is set to null (a thread that works ahead for the main thread, which makes the reports itself with
    // report(), where and in the order that doing the work there would have made them). The fatal path is never
    // held back.
    enum class EReportKind { kMessage, kWarning, kError };
    using FCaptureProc = void (*)(EReportKind kind, const CString& text, void* userData);
    static void setCaptureOnThisThread(FCaptureProc proc, void* userData);
    // A captured report made: logMessage, logWarningText or logErrorText with the text.
    static void report(EReportKind kind, const CString& text);

    // Read from any thread.
    static bool isAlertReportingSuppressed();
    static void setAlertReportingSuppressed(bool suppressed);

    // Every text goes out of the log services through this: control characters but the tab and the line break
    // escaped ("\r", "\x1b", "\u009b"), so that no text moves to the start of a line or reaches a terminal as a
    // command. A line break stays one: a message may hold several lines.
    static std::string getEscapedLine(const char* utf8);
    static CString getEscapedText(const CString& text);
    // A value taken from a file, as a message should hold it: every control character escaped, the line break as
    // "\n" too, and cut after kMaximumValueLength characters, so that no value can forge a line.
    static constexpr UInt32 kMaximumValueLength = 512;
    static CString getValueText(const CString& value);

    // The report line: "file - error "text" when ..., in method(), line: N".
    static CString getReportLine(bool isError, const CString& text, const CString& when, const char* sourcePath,
                                 const char* method, UInt32 line);
};

// The one call a failing operation makes, where the failure arises, before it returns the error.
void logErrorCode(SError error, const CString& when, const char* sourcePath, const char* method, UInt32 line);

#define LogErrorCode(error, when)       logErrorCode(error, when, __FILE__, __func__, __LINE__)
