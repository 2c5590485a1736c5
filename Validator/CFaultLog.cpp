/*
 * Prepares what a fatal signal will need while the process is still healthy: an open descriptor, a
 * finished line and a spare stack. The handler then only writes and exits, and write shares that
 * descriptor, dropping lines while it is -1.
 */
#include "CFaultLog.h"

#include "CFilesystemPath.h"
#include "SGregorianDate.h"
#include "SUniversalTime.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <vector>

namespace {

int sDescriptor = -1;
std::string* sExceptionLine = nullptr;

void sExceptionHandler(int)
{
    CFaultLog::write(*sExceptionLine);
    ::_exit(2);
}

} // namespace

std::string CFaultLog::makeLine(Float64 time, const char* text)
{
    std::string line = SGregorianDate(time).getString(SGregorianDate::kStyleMedium, SGregorianDate::kStyleShort)
            .getCString().getBytes();
    return line.append(1, ' ').append(text).append(1, '\n');
}

void CFaultLog::write(const std::string& line)
{
    // The `!` consumes the result, since a cast to void alone does not silence GCC's unused-result
    // warning.
    if (sDescriptor >= 0)
        (void) !::write(sDescriptor, line.data(), line.size());
}

void CFaultLog::installExceptionHandler(const CFilesystemPath& logPath)
{
    // Without O_CREAT the log file must already exist; otherwise the descriptor is -1 and only the
    // exit status reports a fault.
    sDescriptor = ::open(logPath.getPath(CFilesystemPath::kStylePOSIX).getCString().getBytes(),
                         O_WRONLY | O_APPEND | O_CLOEXEC);
    // Must be set before sigaction below, because the handler dereferences it unchecked; its stamp
    // is the time of installation.
    sExceptionLine = new std::string(makeLine(SUniversalTime::getCurrent(), "Exception Handler - Bad Plugin!!!"));

    // A fault from a broken stack needs a stack of its own to run the handler on.
    static std::vector<char> sStack((size_t) SIGSTKSZ * 4);
    stack_t stack{};
    stack.ss_size = sStack.size();
    stack.ss_sp = sStack.data();
    (void) ::sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = sExceptionHandler;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE})
        (void) ::sigaction(signal, &action, nullptr);
}
