/*
 * Runs CLock, CReadWriteLock and CCondition under real thread contention. Helper functions start
 * the threads, force or randomize how they overlap, and join them before they check the final
 * results. Most tests that could hang run under a deadline, so a lost wakeup or a stuck lock ends
 * as a failure. Counters declared as plain ints are deliberate: only the lock under test protects
 * them, so a failure to exclude can show up as a wrong total.
 */
#include "CLock.h"
#include "RandomNumbers.h"
#include "TestDeadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr unsigned kDeadlineSeconds = 120;

// Polls an atomic with short sleeps instead of using CCondition, so the lock checks do not depend
// on another class under test.
void sWaitUntil(const std::atomic<bool>& flag)
{
    while (!flag.load())
        usleep(100);
}

// Accepts a count at or above the value, so a count that jumps past it between two polls still
// ends the wait.
void sWaitUntilCount(const std::atomic<int>& count, int value)
{
    while (count.load() < value)
        usleep(100);
}

void sSleepBriefly()
{
    UInt32 microseconds = getRandomUInt32(0, 40);
    // A draw of zero skips the sleep, so some steps follow on without a pause.
    if (microseconds > 0)
        usleep(microseconds);
}

// Each round one thread posts the round and the other takes it, with random pauses on both sides, so that the
// signal falls before, during and after the other side's wait.
void sPlayPingPong(UInt32 rounds)
{
    // postedRound is guarded by posted's mutex and takenRound by taken's. Each thread writes one
    // of them and waits on the other.
    CCondition posted, taken;
    UInt32 postedRound = 0, takenRound = 0;
    std::thread signaller([&] {
        for (UInt32 round = 1; round <= rounds; round++) {
            sSleepBriefly();
            posted.lock();
            // Written under the mutex, so the waiter cannot check the old round and then miss the
            // signal before it falls asleep.
            postedRound = round;
            // Signalling inside and outside the mutex are both allowed.
            if ((round % 2) == 0)
                posted.signal();
            posted.unlock();
            if ((round % 2) == 1)
                posted.signal();
            // Holds the next round back until this one is taken. That is why the predicates can
            // test for equality: neither number can run ahead of the other side.
            taken.waitUntil([&] { return takenRound == round; });
        }
    });
    std::thread waiter([&] {
        for (UInt32 round = 1; round <= rounds; round++) {
            sSleepBriefly();
            posted.waitUntil([&] { return postedRound == round; });
            sSleepBriefly();
            taken.lock();
            takenRound = round;
            taken.unlock();
            taken.signal();
        }
    });
    signaller.join();
    waiter.join();
    EXPECT_EQ(takenRound, rounds);
}

void sCheckReadersShareAndWriterWaits()
{
    CReadWriteLock lock;
    constexpr int kReaders = 4;
    std::atomic<int> readersInside(0);
    std::atomic<bool> releaseReaders(false), writerInside(false);

    // This thread reads too, so the writer below has five read locks to wait for: this one and
    // those of the four readers.
    EXPECT_EQ(lock.lockForReading(), 0);
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; i++)
        readers.emplace_back([&] {
            lock.lockForReading();
            readersInside++;
            sWaitUntil(releaseReaders);
            // Lowered before unlocking, so a writer that gets in properly must find 0.
            readersInside--;
            lock.unlock();
        });
    // Every reader gets in while this thread reads too; a lock that admitted one would hang here.
    sWaitUntilCount(readersInside, kReaders);

    std::thread writer([&] {
        lock.lockForWriting();
        writerInside = true;
        EXPECT_EQ(readersInside.load(), 0);
        lock.unlock();
    });
    // Gives the writer time to get in wrongly. If it starts late the flag is still false, so a
    // slow machine cannot cause a false failure.
    usleep(20000);
    EXPECT_FALSE(writerInside.load());

    releaseReaders = true;
    EXPECT_EQ(lock.unlock(), 0);
    for (std::thread& reader : readers)
        reader.join();
    writer.join();
    EXPECT_TRUE(writerInside.load());
}

void sCheckWritersExcludeEveryone()
{
    CReadWriteLock lock;
    std::atomic<int> writersInside(0), readersInside(0);
    // A plain int that only the write lock protects; lost increments would leave it below 4 * 2000
    // = 8000.
    int counter = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; i++) {
        threads.emplace_back([&] {
            for (int j = 0; j < 2000; j++) {
                lock.lockForWriting();
                // The increment gives 1 only when no other writer is inside.
                EXPECT_EQ(++writersInside, 1);
                EXPECT_EQ(readersInside.load(), 0);
                counter++;
                writersInside--;
                lock.unlock();
            }
        });
        threads.emplace_back([&] {
            for (int j = 0; j < 2000; j++) {
                lock.lockForReading();
                readersInside++;
                EXPECT_EQ(writersInside.load(), 0);
                readersInside--;
                lock.unlock();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 4 * 2000);
}

} // namespace

TEST(CLockTests, TryLockFailsAtOnceWhileHeld)
{
    CLock lock;
    EXPECT_EQ(lock.lock(), 0);
    // Starts as true, so the false checked below must come from tryLock.
    bool acquired = true;
    // Tries from a second thread, because the question is whether other threads are kept out. The
    // join makes reading the plain bool afterwards safe.
    std::thread([&] { acquired = lock.tryLock(); }).join();
    EXPECT_FALSE(acquired);

    EXPECT_EQ(lock.unlock(), 0);
    std::thread([&] {
        acquired = lock.tryLock();
        // The thread that took the lock must also release it, so this happens before the thread
        // ends.
        if (acquired)
            lock.unlock();
    }).join();
    EXPECT_TRUE(acquired);
}

TEST(CLockTests, ExcludesOtherThreads)
{
    CLock lock;
    int counter = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; i++)
        threads.emplace_back([&] {
            for (int j = 0; j < 10000; j++) {
                lock.lock();
                counter++;
                lock.unlock();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 40000);
}

TEST(CReadWriteLockTests, AdmitsManyReadersOrOneWriter)
{
    EXPECT_FINISHES_WITHIN(kDeadlineSeconds, sCheckReadersShareAndWriterWaits());
    EXPECT_FINISHES_WITHIN(kDeadlineSeconds, sCheckWritersExcludeEveryone());
}

TEST(CConditionTests, WakesItsWaiterHoweverSignalAndWaitInterleave)
{
    EXPECT_FINISHES_WITHIN(kDeadlineSeconds, sPlayPingPong(10000));
}

TEST(CConditionTests, WaitUntilReturnsAtOnceWhenAlreadyTrue)
{
    // The signal came before anyone waited: a plain wait would sleep forever.
    CCondition condition;
    condition.signal();
    bool isReady = true;
    // waitUntil must test the predicate before it sleeps, since no further signal will come.
    EXPECT_FINISHES_WITHIN(kDeadlineSeconds, EXPECT_EQ(condition.waitUntil([&] { return isReady; }), 0));
}

TEST(CConditionTests, PlainWaitEndsWhenSignalled)
{
    EXPECT_FINISHES_WITHIN(kDeadlineSeconds, {
        CCondition condition;
        std::atomic<bool> woken(false);
        std::thread waiter([&] {
            EXPECT_EQ(condition.wait(), 0);
            // Set only after wait has returned, which ends the signalling loop below and lets the
            // join succeed.
            woken = true;
        });
        // A signal given before the wait begins wakes nobody, so it is given until it lands.
        while (!woken.load()) {
            condition.signal();
            usleep(100);
        }
        waiter.join();
    });
}
