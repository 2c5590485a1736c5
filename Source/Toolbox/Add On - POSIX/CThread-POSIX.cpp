#include "CThread.h"

#include "CLogServices.h"
#include "CString.h"

#include <cstring>
#include <pthread.h>

namespace {

// The system keeps at most 15 bytes of a thread's name.
constexpr size_t kMaximumSystemNameLength = 15;

// What the new thread needs, owned by the new thread.
struct SThreadStart {
    FThreadProc mProc;
    void* mUserData;
    CThread* mThread;
    char mSystemName[kMaximumSystemNameLength + 1];
};

// Cut at a character boundary, so that the system's name stays valid UTF-8.
void sCopySystemName(const char* name, char (&systemName)[kMaximumSystemNameLength + 1])
{
    size_t length = std::strlen(name);
    if (length > kMaximumSystemNameLength) {
        length = kMaximumSystemNameLength;
        while ((length > 0) && ((name[length] & 0xC0) == 0x80))
            length--;
    }
    std::memcpy(systemName, name, length);
    systemName[length] = 0;
}

void* sRunThread(void* start)
{
    SThreadStart* threadStart = static_cast<SThreadStart*>(start);
    pthread_setname_np(pthread_self(), threadStart->mSystemName);
    threadStart->mProc(*threadStart->mThread, threadStart->mUserData);
    delete threadStart;

    return nullptr;
}

} // namespace

// The full name stays here; the system gets the cut one.
struct CThreadInternals {
    CThreadInternals(const CString& name) : mName(name), mPThread() {}

    CString mName;
    pthread_t mPThread;
};

CThread::CThread(FThreadProc proc, void* userData, const CString& name) : mInternals(new CThreadInternals(name))
{
    pthread_attr_t attributes;
    int result = pthread_attr_init(&attributes);
    if (result != 0) {
        LogErrorCode(makePOSIXError(result), CString("initing pthread attrs"));
        CLogServices::logFatalError(kAssertFailedError, __FILE__, __func__, __LINE__);
    }
    result = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (result != 0)
        LogErrorCode(makePOSIXError(result), CString("setting pthread detached state"));

    SThreadStart* start = new SThreadStart{proc, userData, this, {}};
    sCopySystemName(name.getCString(), start->mSystemName);
    result = pthread_create(&mInternals->mPThread, &attributes, sRunThread, start);
    if (result != 0) {
        LogErrorCode(makePOSIXError(result), CString("creating pthread"));
        delete start;
    }
    pthread_attr_destroy(&attributes);
}

CThread::~CThread()
{
    delete mInternals;
}

pthread_t CThread::getPThread() const
{
    return mInternals->mPThread;
}

pthread_t CThread::getCurrentPThread()
{
    return pthread_self();
}
