/*
 * Checks under a deadline that CSemaphore begins at its given count, that wait blocks at zero
 * until a signal comes, and that early signals are kept: of three waits on a count of two, the
 * third needs a signal.
 */
#include "CSemaphore.h"
#include "TestDeadline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(CSemaphoreTests, CountsSignalsAndWaits)
{
    EXPECT_FINISHES_WITHIN(120, {
        CSemaphore semaphore(2);
        EXPECT_EQ(semaphore.wait(), 0);
        EXPECT_EQ(semaphore.wait(), 0);

        std::atomic<bool> passed(false);
        std::thread waiter([&] {
            EXPECT_EQ(semaphore.wait(), 0);
            passed = true;
        });
        usleep(20000);
        EXPECT_FALSE(passed.load());
        EXPECT_EQ(semaphore.signal(), 0);
        waiter.join();
        EXPECT_TRUE(passed.load());

        for (int i = 0; i < 3; i++)
            EXPECT_EQ(semaphore.signal(), 0);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(semaphore.wait(), 0);
    });
}
