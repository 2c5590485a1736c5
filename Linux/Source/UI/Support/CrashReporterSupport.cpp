/*
 * Writes a text report when a fatal signal arrives, then lets the process die by that signal.
 * Setup does the work that allocates: it builds the paths and the heading in fixed buffers, loads
 * the unwinder and only then installs the handler. The handler reads those buffers, formats time
 * and numbers by hand and writes through plain descriptors, since a crash may have left the heap
 * or a lock in any state. One atomic flag lets a single thread write the report.
 */
#include "CrashReporterSupport.h"

#include "CApplicationInfo.h"
#include "CString.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t kPathCapacity = 4096;
constexpr int kBacktraceDepth = 128;

// Filled before the handlers are installed; the handlers only read them.
char sReportPrefix[kPathCapacity];
char sLogPath[kPathCapacity];
char sHeading[512];
// sWriteReport and sCopyLog together keep more than 8 KiB of buffers on the stack while they run,
// so this one must stay well above that.
alignas(16) char sAlternateStack[256 * 1024];
std::atomic<bool> sIsReporting = false;

void sCopyText(char* destination, size_t capacity, const std::string& text)
{
    // Longer text is cut to leave room for the terminator: 600 bytes into a capacity of 512 keep
    // the first 511.
    size_t size = std::min(text.size(), capacity - 1);
    std::memcpy(destination, text.data(), size);
    destination[size] = '\0';
}

void sWriteText(int descriptor, const char* text)
{
    for (size_t size = std::strlen(text); size > 0;) {
        ssize_t count = write(descriptor, text, size);
        if (count <= 0)
            return;
        text += count;
        size -= static_cast<size_t>(count);
    }
}

// Appends the number in decimal, zero-padded to the width, at the end of the text.
void sAppendNumber(char* text, long long number, int width)
{
    char digits[24];
    int count = 0;
    bool isNegative = number < 0;
    unsigned long long value = isNegative ? 0ULL - static_cast<unsigned long long>(number) : number;
    // The digits come out last first and are reversed below: 5 with width 2 gives '5', '0' and is
    // appended as "05".
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while ((value != 0) || (count < width));
    char* end = text + std::strlen(text);
    if (isNegative)
        *end++ = '-';
    while (count > 0)
        *end++ = digits[--count];
    *end = '\0';
}

// "2026-12-19T14:05:33Z" from the seconds since 1970, by the days-to-civil rule (no locale, no lock).
void sAppendUTCTime(char* text, long long seconds)
{
    long long days = seconds / 86400, rest = seconds % 86400;
    // Division rounds towards zero, so a time before 1970 is moved back to the day it belongs to:
    // -1 becomes day -1, second 86399.
    if (rest < 0) {
        rest += 86400;
        days--;
    }
    long long shifted = days + 719468;
    long long era = (shifted >= 0 ? shifted : shifted - 146096) / 146097;
    long long dayOfEra = shifted - era * 146097;
    long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March, so that the leap day ends the year and January and February need
    // the next calendar year. Second 0 gives shifted 719468, era 4, year of era 369, day of year
    // 306 and month index 10: 1 January 1970.
    long long monthIndex = (5 * dayOfYear + 2) / 153;
    long long day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    long long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    const struct {
        long long value;
        int width;
        const char* after;
    } fields[] = {{year, 4, "-"},        {month, 2, "-"},          {day, 2, "T"},
                  {rest / 3600, 2, ":"}, {rest / 60 % 60, 2, ":"}, {rest % 60, 2, "Z"}};
    for (const auto& field : fields) {
        sAppendNumber(text, field.value, field.width);
        std::strcat(text, field.after);
    }
}

const char* sSignalName(int signal)
{
    switch (signal) {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGILL: return "SIGILL";
        case SIGFPE: return "SIGFPE";
        case SIGABRT: return "SIGABRT";
        default: return "signal";
    }
}

void sCopyLog(int report)
{
    int log = open(sLogPath, O_RDONLY | O_CLOEXEC);
    if (log < 0) {
        sWriteText(report, "(the log could not be read)\n");
        return;
    }
    char buffer[4096];
    for (ssize_t count; (count = read(log, buffer, sizeof(buffer))) > 0;)
        if (write(report, buffer, static_cast<size_t>(count)) != count)
            break;
    close(log);
}

void sWriteReport(int signal)
{
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    char path[kPathCapacity + 64];
    std::strcpy(path, sReportPrefix);
    sAppendUTCTime(path, now.tv_sec);
    std::strcat(path, ".txt");
    // O_NOFOLLOW makes the open fail when the name is a link. A report of the same second is
    // overwritten.
    int report = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (report < 0)
        return;
    char line[128] = "Signal: ";
    sAppendNumber(line, signal, 1);
    std::strcat(line, " (");
    std::strcat(line, sSignalName(signal));
    std::strcat(line, ")\n\nBacktrace:\n");
    sWriteText(report, sHeading);
    sWriteText(report, line);
    void* frames[kBacktraceDepth];
    // Writes straight to the descriptor, where backtrace_symbols would allocate its strings with
    // malloc.
    backtrace_symbols_fd(frames, backtrace(frames, kBacktraceDepth), report);
    sWriteText(report, "\nLog:\n");
    sCopyLog(report);
    close(report);
}

void sHandleSignal(int signal)
{
    // One report: a second thread that faults meanwhile waits for the end the first one brings.
    if (!sIsReporting.exchange(true))
        sWriteReport(signal);
    else
        for (;;)
            pause();
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    // The signal is blocked while its own handler runs, so this one stays pending and ends the
    // process once the handler returns, by the default action put back above.
    raise(signal);
}

} // namespace

void CrashReporterSupport::setupWithDSN(const CString& dsn, const CString& logFilePath)
{
    std::string logPath = logFilePath.getCString().getBytes();
    size_t slash = logPath.rfind('/');
    std::string folder = (slash == std::string::npos) ? std::string(".") : logPath.substr(0, slash);
    std::string application = Host::CApplicationInfo::getValue("CFBundleDisplayName") + " " +
            Host::CApplicationInfo::getValue("CFBundleShortVersionString");
    sCopyText(sLogPath, sizeof(sLogPath), logPath);
    sCopyText(sReportPrefix, sizeof(sReportPrefix), folder + "/" + application + " crash ");
    sCopyText(sHeading, sizeof(sHeading), application + " crash report\n");

    // The first backtrace loads the unwinder; the handler must not be the one that loads it.
    void* frame = nullptr;
    backtrace(&frame, 1);

    stack_t stack = {};
    stack.ss_sp = sAlternateStack;
    stack.ss_size = sizeof(sAlternateStack);
    sigaltstack(&stack, nullptr);
    struct sigaction action = {};
    action.sa_handler = sHandleSignal;
    // Without this flag the handler would run on the overflowed stack and fault again at once.
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        sigaction(signal, &action, nullptr);
}
