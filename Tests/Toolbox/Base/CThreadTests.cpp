/*
 * Starts real threads through CThread and checks their system name, detached state and identity.
 * The thread's procedure fills a record owned by the test, and a thread-local object reports the
 * end from its destructor. The test waits for that report before it reads the record or lets it go
 * out of scope, since a detached thread can't be joined.
 */
#include "CLock.h"
#include "CString.h"
#include "CThread.h"
#include "TestDeadline.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <string>

namespace {

// Lives on the test's stack and is written by the started thread. The condition's mutex guards the
// fields, and mHasEnded keeps the news of the end even if the signal comes before the wait.
struct SThreadRecord {
    CCondition mCondition;
    bool mHasEnded = false;
    std::string mSystemName;
    int mDetachState = -1;
    pthread_t mThread = {};
};

// Thread-local objects are destroyed as their thread ends, after its procedure has returned.
struct SEndMarker {
    ~SEndMarker()
    {
        if (mRecord == nullptr)
            return;
        // Signalled under the mutex: once the waiter sees the change it may destroy the condition.
        mRecord->mCondition.lock();
        mRecord->mHasEnded = true;
        mRecord->mCondition.signal();
        mRecord->mCondition.unlock();
    }

    SThreadRecord* mRecord = nullptr;
};

thread_local SEndMarker sEndMarker;

void sRecordThread(CThread& thread, void* userData)
{
    SThreadRecord& record = *static_cast<SThreadRecord*>(userData);
    // Linux allows 16 bytes for a thread name with its closing null, so at most 15 bytes of text
    // come back.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);

    record.mCondition.lock();
    record.mSystemName = name;
    pthread_attr_getdetachstate(&attributes, &record.mDetachState);
    record.mThread = CThread::getCurrentPThread();
    record.mCondition.unlock();
    pthread_attr_destroy(&attributes);
    // Touching the thread-local marker creates it for this thread and arms its destructor. Without
    // this line nothing would set mHasEnded, and the test would wait without end.
    sEndMarker.mRecord = &record;
}

void sWaitForEnd(SThreadRecord& record)
{
    record.mCondition.waitUntil([&] { return record.mHasEnded; });
}

void sCheckNamedThreads()
{
    // In the accented name the text up to "t" takes 14 bytes, and the next letter would need bytes
    // 15 and 16.
    struct SCase {
        const char* mName;
        const char* mSystemName;
    } cases[] = {
            {"Scan", "Scan"},
            {"Fifteen bytes!!", "Fifteen bytes!!"},
            {"Sonarium worker thread", "Sonarium worker"},
            // "â" would straddle the cut: the system gets the whole characters before it.
            {"Résumé des tâches", "Résumé des t"},
            {"", ""},
    };
    for (const SCase& testCase : cases) {
        SThreadRecord record;
        CThread thread(sRecordThread, &record, CString(testCase.mName));
        sWaitForEnd(record);
        EXPECT_EQ(record.mSystemName, testCase.mSystemName) << testCase.mName;
        EXPECT_EQ(record.mDetachState, PTHREAD_CREATE_DETACHED);
        EXPECT_TRUE(pthread_equal(record.mThread, thread.getPThread()));
        EXPECT_FALSE(pthread_equal(record.mThread, CThread::getCurrentPThread()));
    }
}

void sCheckThreadOutlivesItsHandle()
{
    // Declared outside the inner block, because the thread may still write to the record after the
    // handle is destroyed.
    SThreadRecord record;
    {
        CThread thread(sRecordThread, &record, CString("Short-lived handle"));
    }
    sWaitForEnd(record);
    EXPECT_EQ(record.mSystemName, "Short-lived han");
}

} // namespace

TEST(CThreadTests, RunsDetachedUnderItsName)
{
    EXPECT_FINISHES_WITHIN(120, sCheckNamedThreads());
}

TEST(CThreadTests, RunsAfterItsHandleIsGone)
{
    EXPECT_FINISHES_WITHIN(120, sCheckThreadOutlivesItsHandle());
}
