#include "CLogFile.h"

#include "CFile.h"
#include "CFileWriter.h"
#include "CLock.h"
#include "CLogServices.h"
#include "SGregorianDate.h"
#include "SUniversalTime.h"
#include "TReferenceCountable.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

// A failure while this thread writes or syncs a line is reported through the log again: it must not wait for the
// lock that this thread holds, nor sync again.
thread_local bool sIsWritingLine = false;

constexpr auto kSyncDelay = std::chrono::seconds(1);

} // namespace

struct CLogFileInternals : public TReferenceCountable<CLogFileInternals> {
    explicit CLogFileInternals(const CFile& file) : mFile(file), mFileWriter(mFile) {}
    ~CLogFileInternals() override
    {
        {
            std::lock_guard<std::mutex> lock(mSyncMutex);
            mShouldStop = true;
        }
        mSyncCondition.notify_one();
        // A process forked from the one that started the thread has no such thread to wait for.
        if (mSyncThread.joinable() && (mSyncThreadProcess == ::getpid()))
            mSyncThread.join();
        else if (mSyncThread.joinable())
            mSyncThread.detach();
        if (mIsSyncDue)
            sync();
    }

    void sync()
    {
        bool wasWritingLine = sIsWritingLine;
        sIsWritingLine = true;
        (void) mFileWriter.flush();
        sIsWritingLine = wasWritingLine;
    }

    // False in a forked process, or when the system has no thread to give: its lines are then synced one by one.
    bool scheduleSync()
    {
        std::lock_guard<std::mutex> lock(mSyncMutex);
        if (!mSyncThread.joinable()) {
            try {
                mSyncThread = std::thread([this] { runSyncs(); });
            } catch (const std::system_error&) {
                return false;
            }
            mSyncThreadProcess = ::getpid();
        } else if (mSyncThreadProcess != ::getpid())
            return false;
        if (!mIsSyncDue) {
            mIsSyncDue = true;
            mSyncCondition.notify_one();
        }

        return true;
    }

    // The lines of the second after the first one that waits share one sync.
    void runSyncs()
    {
        std::unique_lock<std::mutex> lock(mSyncMutex);
        for (;;) {
            mSyncCondition.wait(lock, [this] { return mIsSyncDue || mShouldStop; });
            if (mSyncCondition.wait_for(lock, kSyncDelay, [this] { return mShouldStop; }))
                return;
            mIsSyncDue = false;
            lock.unlock();
            sync();
            lock.lock();
        }
    }

    CFile mFile;
    CFileWriter mFileWriter;
    CLock mLock;
    SError mOpenError = kNoError;
    // The stamp shows minutes, and every time zone is whole minutes off: lines of the same minute share one.
    Float64 mStampMinute = NAN;
    std::string mStamp;

    // Started with the first line that waits for its sync; stopped when the last copy goes.
    std::mutex mSyncMutex;
    std::condition_variable mSyncCondition;
    bool mIsSyncDue = false;
    bool mShouldStop = false;
    pid_t mSyncThreadProcess = 0;
    std::thread mSyncThread;
};

namespace {

// One write per line, under the lock so that the lines of different threads do not mix. A sync waits for the
// disk here; any other line has the log's thread sync it.
void sWriteLine(CLogFileInternals& internals, const CString& text, bool sync)
{
    if (internals.mOpenError != kNoError)
        return;
    std::string bytes = CLogServices::getEscapedLine(text.getCString());
    if (sIsWritingLine) {
        std::fprintf(stderr, "%s\n", bytes.c_str());
        return;
    }

    internals.mLock.lock();
    sIsWritingLine = true;
    Float64 now = SUniversalTime::getCurrent();
    if (Float64 minute = std::floor(now / 60.0); minute != internals.mStampMinute) {
        internals.mStamp = SGregorianDate(now).getString(SGregorianDate::kStyleMedium, SGregorianDate::kStyleShort)
                .getCString().getBytes();
        internals.mStampMinute = minute;
    }
    std::string line = internals.mStamp;
    line.append(1, ' ').append(bytes).append(1, '\n');
    bool isWritten = internals.mFileWriter.write(line.data(), line.size()) == kNoError;
    sIsWritingLine = false;
    internals.mLock.unlock();
    if (isWritten && (sync || !internals.scheduleSync()))
        internals.sync();
}

} // namespace

CLogFile::CLogFile(const CFile& file) : mInternals(new CLogFileInternals(file))
{
    // A failed removal reports itself; the exclusive creation then fails as well.
    if (file.doesExist())
        (void) file.remove();
    mInternals->mOpenError = mInternals->mFileWriter.open(false, false, false);
    if (mInternals->mOpenError != kNoError)
        std::fprintf(stderr, "Unable to open log file at %s\n",
                file.getFilesystemPath().getPath(CFilesystemPath::kStylePOSIX).getCString().getBytes());
}

CLogFile::CLogFile(const CLogFile& other) : mInternals(other.mInternals->addReference())
{
}

CLogFile::~CLogFile()
{
    mInternals->removeReference();
}

CLogFile& CLogFile::operator=(const CLogFile& other)
{
    CLogFileInternals* internals = other.mInternals->addReference();
    mInternals->removeReference();
    mInternals = internals;

    return *this;
}

void CLogFile::logLine(const CString& text) const
{
    sWriteLine(*mInternals, text, false);
}

void CLogFile::logWarningText(const CString& line) const
{
    sWriteLine(*mInternals, CString("*** WARNING ***"), false);
    sWriteLine(*mInternals, line, true);
}

void CLogFile::logErrorText(const CString& line) const
{
    sWriteLine(*mInternals, CString("*** ERROR ***"), false);
    sWriteLine(*mInternals, line, true);
}

void CLogFile::logWarning(const CString& text, const CString& when, const char* sourcePath, const char* method,
        UInt32 line) const
{
    logWarningText(CLogServices::getReportLine(false, text, when, sourcePath, method, line));
}

void CLogFile::logError(const CString& text, const CString& when, const char* sourcePath, const char* method,
        UInt32 line) const
{
    logErrorText(CLogServices::getReportLine(true, text, when, sourcePath, method, line));
}

void CLogFile::sync() const
{
    if ((mInternals->mOpenError == kNoError) && !sIsWritingLine)
        mInternals->sync();
}

const CFile& CLogFile::getFile() const
{
    return mInternals->mFile;
}
