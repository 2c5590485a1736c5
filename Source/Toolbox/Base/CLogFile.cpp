#include "CLogFile.h"

#include "CFile.h"
#include "CFileWriter.h"
#include "CLock.h"
#include "CLogServices.h"
#include "SGregorianDate.h"
#include "SUniversalTime.h"
#include "TReferenceCountable.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

struct CLogFileInternals : public TReferenceCountable<CLogFileInternals> {
    explicit CLogFileInternals(const CFile& file) : mFile(file), mFileWriter(mFile) {}

    CFile mFile;
    CFileWriter mFileWriter;
    CLock mLock;
    SError mOpenError = kNoError;
    // The stamp shows minutes, and every time zone is whole minutes off: lines of the same minute share one.
    Float64 mStampMinute = NAN;
    std::string mStamp;
};

namespace {

// A failure while this thread writes a line is reported through the log again: it must not wait for the lock
// that this thread holds.
thread_local bool sIsWritingLine = false;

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
    if (mInternals->mOpenError != kNoError)
        return;
    if (sIsWritingLine) {
        std::fprintf(stderr, "%s\n", text.getCString().getBytes());
        return;
    }

    SCString bytes = text.getCString();
    mInternals->mLock.lock();
    sIsWritingLine = true;
    Float64 now = SUniversalTime::getCurrent();
    if (Float64 minute = std::floor(now / 60.0); minute != mInternals->mStampMinute) {
        mInternals->mStamp = SGregorianDate(now).getString(SGregorianDate::kStyleMedium, SGregorianDate::kStyleShort)
                .getCString().getBytes();
        mInternals->mStampMinute = minute;
    }
    std::string line = mInternals->mStamp;
    line.append(1, ' ').append(bytes.getBytes()).append(1, '\n');
    if (mInternals->mFileWriter.write(line.data(), line.size()) == kNoError)
        (void) mInternals->mFileWriter.flush();
    sIsWritingLine = false;
    mInternals->mLock.unlock();
}

void CLogFile::logWarningText(const CString& line) const
{
    logLine(CString("*** WARNING ***"));
    logLine(line);
}

void CLogFile::logErrorText(const CString& line) const
{
    logLine(CString("*** ERROR ***"));
    logLine(line);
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

const CFile& CLogFile::getFile() const
{
    return mInternals->mFile;
}
