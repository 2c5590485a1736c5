// The program's log file: made afresh at each start, one time-stamped line at a time. Each line reaches the system
// in one write under the log's lock, so a crash of the program loses none. The disk gets them at each warning and
// error block, at sync(), when the last copy goes, and otherwise at most a second after a line: a thread of the
// log's own syncs then, so that lines do not wait on the disk. A value: copies share one file.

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
    // Two lines, the heading first, then synced; another thread's line may fall between them.
    void logWarningText(const CString& line) const;
    void logErrorText(const CString& line) const;
    // Blocks for this log file only: no standard output, no listeners.
    void logWarning(const CString& text, const CString& when, const char* sourcePath, const char* method,
                    UInt32 line) const;
    void logError(const CString& text, const CString& when, const char* sourcePath, const char* method,
                  UInt32 line) const;
    // Every line written so far reaches the disk now.
    void sync() const;

    const CFile& getFile() const;

private:
    CLogFileInternals* mInternals;
};
