/*
 * A watchdog thread that starts in its constructor, polls for a stop request about once a
 * millisecond and, if none comes, writes its line to the fault log and ends the whole process with
 * status 3.
 */
#include "CExitThread.h"

#include "CFaultLog.h"
#include "CString.h"
#include "SUniversalTime.h"

#include <unistd.h>

namespace {

constexpr UInt32 kPollCount = 30000;
constexpr useconds_t kPollMicroseconds = 1000;

} // namespace

// The line is made ahead, stamped with the moment it would be due: 30000 polls of 0.001 s, 30 s
// from now. At the timeout it only has to be written.
CExitThread::CExitThread() :
    CThreadX(CString("Vetrix Exit Thread"), 0, nullptr),
    mTimeoutLine(CFaultLog::makeLine(SUniversalTime::getCurrent() + kPollCount * (kPollMicroseconds / 1e6),
                                     "Timeout reached - killing Plugin"))
{
    start();
}

CExitThread::~CExitThread()
{
    stop();
}

UInt64 CExitThread::doWork()
{
    for (UInt32 poll = 0; poll < kPollCount; poll++) {
        if (shouldStop())
            return 0;
        ::usleep(kPollMicroseconds);
    }
    CFaultLog::write(mTimeoutLine);
    ::_exit(3);
}
