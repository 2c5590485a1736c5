// The program's log file: made afresh at each start, one time-stamped line at a time, each written and synced to
// disk under the log's lock, so that every line written before a crash is kept. A value: copies share one file.

#pragma once

#include "BasicTypes.h"

class CFile;
class CString;
struct CLogFileInternals;

class CLogFile {
public:
    // Removes an earlier file of the name. When the file cannot be made, one line says so on standard error and
    // the log stays silent for good.
    explicit CLogFile(const CFile& file);
    CLogFile(const CLogFile& other);
    ~CLogFile();
    CLogFile& operator=(const CLogFile& other);

    // The time stamp, a blank and the text ("Dec 4, 2026 9:05pm text").
    void logLine(const CString& text) const;
    // Two lines, the heading first; another thread's line may fall between them.
    void logWarningText(const CString& line) const;
    void logErrorText(const CString& line) const;
    // Blocks for this log file only: no standard output, no listeners.
    void logWarning(const CString& text, const CString& when, const char* sourcePath, const char* method,
                    UInt32 line) const;
    void logError(const CString& text, const CString& when, const char* sourcePath, const char* method,
                  UInt32 line) const;

    const CFile& getFile() const;

private:
    CLogFileInternals* mInternals;
};
