#include "CLogServices.h"

#include "CArray.h"
#include "CErrorRegistry.h"
#include "CLogFile.h"
#include "CString.h"
#include "CText.h"
#include "SGregorianDate.h"
#include "SUniversalTime.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <unistd.h>

namespace {

constexpr int kMaximumBacktraceFrames = 256;

std::atomic<bool> sAlertReportingSuppressed(false);

// Reports made while this thread is already reporting (a failure inside the log file's own writing, a broken
// precondition in a listener) must not wait for a lock that this thread holds.
thread_local UInt32 sReportDepth = 0;
thread_local bool sIsInFatalPath = false;
thread_local bool sIsLogOnly = false;
thread_local CLogServices::FCaptureProc sCaptureProc = nullptr;
thread_local void* sCaptureUserData = nullptr;

// True when the report went to the thread's capture instead.
bool sIsCaptured(CLogServices::EReportKind kind, const CString& text)
{
    if ((sCaptureProc == nullptr) || sIsInFatalPath)
        return false;
    sCaptureProc(kind, text, sCaptureUserData);
    return true;
}

struct SReportScope {
    SReportScope() { sReportDepth++; }
    ~SReportScope() { sReportDepth--; }
};

// Created at the first registration and never destroyed: reports may come until the end of the process.
TNArray<SLogProcInfo>*& sGetProcs(int kind)
{
    static TNArray<SLogProcInfo>* sProcs[3] = {};
    return sProcs[kind];
}

enum { kMessageProcs, kWarningProcs, kErrorProcs };

void sAddProc(int kind, FLogProc proc, void* userData)
{
    TNArray<SLogProcInfo>*& procs = sGetProcs(kind);
    if (procs == nullptr)
        procs = new TNArray<SLogProcInfo>;
    procs->add(SLogProcInfo{proc, userData});
}

CString sGetTimestamp()
{
    return SGregorianDate(SUniversalTime::getCurrent()).getString(SGregorianDate::kStyleMedium,
            SGregorianDate::kStyleShort);
}

// The time of a report, read when a line first shows it: a log file stamps its lines itself.
class STimestamp {
public:
    const CString& get()
    {
        if (!mIsRead) {
            mText = sGetTimestamp();
            mIsRead = true;
        }
        return mText;
    }

private:
    CString mText;
    bool mIsRead = false;
};

// The procedures of the kind get the line after its time.
void sCallProcs(int kind, STimestamp& timestamp, const CString& line)
{
    const TNArray<SLogProcInfo>* procs = sGetProcs(kind);
    if ((procs == nullptr) || sIsLogOnly || (procs->getCount() == 0))
        return;
    CString text = timestamp.get() + CString::mSpace + line;
    for (const SLogProcInfo& info : *procs)
        info.mProc(text, info.mUserData);
}

// One write per line, so that lines of different threads do not mix.
void sWriteLine(int fileDescriptor, const CString& text)
{
    CString line = text + CString::mNewline;
    SCString bytes = line.getCString();
    size_t length = std::strlen(bytes), written = 0;
    while (written < length) {
        ssize_t result = ::write(fileDescriptor, bytes.getBytes() + written, length - written);
        if ((result < 0) && (errno == EINTR))
            continue;
        if (result <= 0)
            break;
        written += (size_t) result;
    }
}

void sLogBlock(const CString& heading, const CString& text, bool isError)
{
    SReportScope scope;
    STimestamp timestamp;
    CString line = CLogServices::getEscapedText(text);
    const TOptional<CLogFile>& logFile = CLogServices::getLogFile();
    if (logFile.hasValue()) {
        if (isError)
            logFile->logErrorText(line);
        else
            logFile->logWarningText(line);
    } else {
        sWriteLine(STDOUT_FILENO, CString::mEmpty);
        sWriteLine(STDOUT_FILENO, timestamp.get() + CString(": ") + heading);
        sWriteLine(STDOUT_FILENO, timestamp.get() + CString(": ") + line);
        sWriteLine(STDOUT_FILENO, CString::mEmpty);
    }
    sCallProcs(isError ? kErrorProcs : kWarningProcs, timestamp, line);
}

// Whether the C0 control or delete is written out: a line keeps its own tabs and line breaks, a value does not.
bool sIsEscapedControl(char32_t code, bool isValue)
{
    return ((code < 0x20) && (isValue || ((code != U'\t') && (code != U'\n')))) || (code == 0x7F);
}

// Whether the byte is a control character to write out or may open one (C1 controls, the line separators).
bool sMayEscape(unsigned char byte, bool isValue)
{
    return sIsEscapedControl(byte, isValue) || (byte == 0xC2) || (byte == 0xE2);
}

// The text with its control characters written out; a line's own tabs and line breaks stay, a value's do not.
std::string sEscape(const char* utf8, bool isValue)
{
    const auto* bytes = (const unsigned char*) utf8;
    size_t plain = 0;
    while ((bytes[plain] != 0) && !sMayEscape(bytes[plain], isValue))
        plain++;
    std::string text(utf8, plain);
    for (size_t i = plain; bytes[i] != 0; i++) {
        unsigned char byte = bytes[i];
        char escape[8] = {};
        if ((byte == '\n') && isValue)
            std::strcpy(escape, "\\n");
        else if (byte == '\r')
            std::strcpy(escape, "\\r");
        else if (sIsEscapedControl(byte, isValue))
            std::snprintf(escape, sizeof(escape), "\\x%02x", byte);
        else if ((byte == 0xC2) && (bytes[i + 1] >= 0x80) && (bytes[i + 1] <= 0x9F)) {
            // C1 controls: U+009B opens a terminal command as ESC [ does.
            std::snprintf(escape, sizeof(escape), "\\u%04x", bytes[++i]);
        } else if ((byte == 0xE2) && (bytes[i + 1] == 0x80) && ((bytes[i + 2] == 0xA8) || (bytes[i + 2] == 0xA9))) {
            // The line and paragraph separators break lines in editors.
            std::snprintf(escape, sizeof(escape), "\\u%04x", 0x2000 + bytes[i + 2] - 0x80);
            i += 2;
        }
        if (escape[0] != 0)
            text.append(escape);
        else
            text.push_back((char) byte);
    }

    return text;
}

// Whether the unit is one that the bytes' escape writes out: those controls, the C1 controls and the line and
// paragraph separators.
bool sIsEscapedUnit(char16_t unit, bool isValue)
{
    return sIsEscapedControl(unit, isValue) || ((unit >= 0x80) && (unit <= 0x9F)) || (unit == 0x2028) ||
            (unit == 0x2029);
}

// Read in its own units: a text with nothing to write out, as nearly every one, is not converted to find that out.
CString sEscape(const CString& text, bool isValue)
{
    const Host::CText& units = *text.getOSString();
    const char16_t* begin = units.getUnits();
    auto isEscaped = [isValue](char16_t unit) { return sIsEscapedUnit(unit, isValue); };
    if (std::none_of(begin, begin + units.getLength(), isEscaped))
        return text;
    std::string escaped = sEscape(text.getCString(), isValue);
    return CString(escaped.data(), (SInt32) escaped.size(), CString::kEncodingUTF8);
}

// The last resort when the normal reporting cannot be trusted on this thread.
[[noreturn]] void sAbortWithRawReport(SError error, const char* sourcePath, const char* method, UInt32 line)
{
    char text[512];
    int length = snprintf(text, sizeof(text), "*** FATAL *** error 0x%016llx in %s() of %s, line %u\n",
            (unsigned long long) error, method, sourcePath, line);
    if (length > 0)
        (void) !::write(STDERR_FILENO, text, std::min((size_t) length, sizeof(text) - 1));
    kill(getpid(), SIGABRT);
    std::abort();
}

} // namespace

void CLogServices::logMessage(const CString& text)
{
    if (sIsCaptured(EReportKind::kMessage, text))
        return;
    SReportScope scope;
    STimestamp timestamp;
    CString message = getEscapedText(text);
    const TOptional<CLogFile>& logFile = getLogFile();
    if (logFile.hasValue())
        logFile->logLine(message);
    else
        sWriteLine(STDOUT_FILENO, timestamp.get() + CString(": ") + message);
    sCallProcs(kMessageProcs, timestamp, message);
}

void CLogServices::logWarning(const CString& text, const CString& when, const char* sourcePath, const char* method,
        UInt32 line)
{
    logWarningText(getReportLine(false, text, when, sourcePath, method, line));
}

void CLogServices::logError(const CString& text, const CString& when, const char* sourcePath, const char* method,
        UInt32 line)
{
    logErrorText(getReportLine(true, text, when, sourcePath, method, line));
}

void CLogServices::logWarningText(const CString& line)
{
    if (sIsCaptured(EReportKind::kWarning, line))
        return;
    sLogBlock(CString("*** WARNING ***"), line, false);
}

void CLogServices::logErrorText(const CString& line)
{
    if (sIsCaptured(EReportKind::kError, line))
        return;
    sLogBlock(CString("*** ERROR ***"), line, true);
}

void CLogServices::logFatalError(SError error, const char* sourcePath, const char* method, UInt32 line)
{
    if (sIsInFatalPath || (sReportDepth > 0))
        sAbortWithRawReport(error, sourcePath, method, line);
    sIsInFatalPath = true;

    logErrorCode(error, CString::mEmpty, sourcePath, method, line);

    void* frames[kMaximumBacktraceFrames];
    int frameCount = backtrace(frames, kMaximumBacktraceFrames);
    char** symbols = backtrace_symbols(frames, frameCount);
    if (symbols != nullptr) {
        for (int i = 0; i < frameCount; i++)
            logMessage(CString(symbols[i], -1, CString::kEncodingUTF8));
        std::free(symbols);
    } else
        logMessage(CString("Unable to retrieve backtrace symbols"));
    if (getLogFile().hasValue())
        getLogFile()->sync();

    kill(getpid(), SIGABRT);
    std::abort();
}

void CLogServices::addMessageProc(FLogProc proc, void* userData)
{
    sAddProc(kMessageProcs, proc, userData);
}

void CLogServices::addWarningProc(FLogProc proc, void* userData)
{
    sAddProc(kWarningProcs, proc, userData);
}

void CLogServices::addErrorProc(FLogProc proc, void* userData)
{
    sAddProc(kErrorProcs, proc, userData);
}

void CLogServices::setLogFile(const CLogFile& logFile)
{
    static bool sIsSyncedAtExit = false;
    if (!sIsSyncedAtExit) {
        std::atexit([] { getLogFile()->sync(); });
        sIsSyncedAtExit = true;
    }
    getLogFile().setValue(logFile);
}

TOptional<CLogFile>& CLogServices::getLogFile()
{
    // Never destroyed: reports may come while other objects are destroyed at exit; its lines reach the disk
    // from the exit handler.
    static TOptional<CLogFile>* sLogFile = new TOptional<CLogFile>;
    return *sLogFile;
}

void CLogServices::writeToLogFile(const CString& text)
{
    const TOptional<CLogFile>& logFile = getLogFile();
    if (logFile.hasValue())
        logFile->logLine(text);
}

void CLogServices::setLogOnlyOnThisThread(bool logOnly)
{
    sIsLogOnly = logOnly;
}

void CLogServices::setCaptureOnThisThread(FCaptureProc proc, void* userData)
{
    sCaptureProc = proc;
    sCaptureUserData = userData;
}

void CLogServices::report(EReportKind kind, const CString& text)
{
    switch (kind) {
        case EReportKind::kMessage:
            logMessage(text);
            break;
        case EReportKind::kWarning:
            logWarningText(text);
            break;
        case EReportKind::kError:
            logErrorText(text);
            break;
    }
}

bool CLogServices::isAlertReportingSuppressed()
{
    return sAlertReportingSuppressed.load(std::memory_order_relaxed);
}

void CLogServices::setAlertReportingSuppressed(bool suppressed)
{
    sAlertReportingSuppressed.store(suppressed, std::memory_order_relaxed);
}

std::string CLogServices::getEscapedLine(const char* utf8)
{
    return sEscape(utf8, false);
}

CString CLogServices::getEscapedText(const CString& text)
{
    return sEscape(text, false);
}

CString CLogServices::getValueText(const CString& value)
{
    if (value.getLength() <= kMaximumValueLength)
        return sEscape(value, true);

    // Between whole characters: a pair of UTF-16 units stays together.
    bool isPairCut = value.getCharacterAtIndex(kMaximumValueLength - 1) >= 0x10000;
    UInt32 length = isPairCut ? kMaximumValueLength - 1 : kMaximumValueLength;

    return sEscape(CString(value, TOptional<UInt32>(length)), true) +
            CString::make("... (%u characters in all)", value.getLength());
}

CString CLogServices::getReportLine(bool isError, const CString& text, const CString& when, const char* sourcePath,
        const char* method, UInt32 line)
{
    const char* lastSlash = std::strrchr(sourcePath, '/');
    CString reportLine = CString((lastSlash != nullptr) ? (lastSlash + 1) : sourcePath) +
            CString(isError ? " - error \"" : " - warning \"") + text + CString("\"");
    if (!when.isEmpty())
        reportLine += CString(" when ") + when;
    reportLine += CString(", in ") + CString(method) + CString("()");
    if (line != 0)
        reportLine += CString(", line: ") + CString(line);

    return reportLine;
}

void logErrorCode(SError error, const CString& when, const char* sourcePath, const char* method, UInt32 line)
{
    CLogServices::logError(CErrorRegistry::getMessage(error), when, sourcePath, method, line);
}
