// The audio thread's promise, counted: this program replaces operator new and is linked with malloc and
// pthread_mutex_lock wrapped (--wrap), and counts every call made on the device's thread once it plays.

#include "../SPlayerFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <pthread.h>
#include <random>

namespace {

// Each thread has its own flag, so work on the test's thread is not counted while the device
// thread plays.
thread_local bool tIsDeviceThread = false;
std::atomic<UInt64> sAllocations{0};
std::atomic<UInt64> sLocks{0};

// A size of 0 becomes 1 because malloc(0) may return null, which would be taken here for a lack of
// memory.
void* sAllocate(size_t size)
{
    if (tIsDeviceThread)
        sAllocations.fetch_add(1, std::memory_order_relaxed);
    void* memory = std::malloc((size == 0) ? 1 : size);
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}

}

extern "C" {
// The linker binds the __real_ names to the wrapped functions; calling malloc by its own name in
// the wrapper would lead back into it.
void* __real_malloc(size_t size);
int __real_pthread_mutex_lock(pthread_mutex_t* mutex);

void* __wrap_malloc(size_t size)
{
    if (tIsDeviceThread)
        sAllocations.fetch_add(1, std::memory_order_relaxed);
    return __real_malloc(size);
}

int __wrap_pthread_mutex_lock(pthread_mutex_t* mutex)
{
    if (tIsDeviceThread)
        sLocks.fetch_add(1, std::memory_order_relaxed);
    return __real_pthread_mutex_lock(mutex);
}
}

void* operator new(size_t size)
{
    return sAllocate(size);
}

void* operator new[](size_t size)
{
    return sAllocate(size);
}

// Reports failure by returning null instead of throwing, and is counted through the wrapped malloc
// alone.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc((size == 0) ? 1 : size);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return std::malloc((size == 0) ? 1 : size);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, size_t) noexcept
{
    std::free(memory);
}

TEST(CCoreAudioPlayerRealTimeThreadsTests, TheCountingWrappersSeeTheirOwnThread)
{
    tIsDeviceThread = true;
    // Differences from these starting values are checked, so earlier counts do not matter.
    UInt64 allocations = sAllocations.load();
    UInt64 locks = sLocks.load();
    // Through volatile pointers: an optimizer may drop a pair of allocation and release it can see whole.
    int* volatile number = new int(1);
    delete number;
    void* volatile bytes = malloc(16);
    free(bytes);
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_mutex_lock(&mutex);
    pthread_mutex_unlock(&mutex);
    // Cleared before the checks, whose own allocations and locks must not count.
    tIsDeviceThread = false;
    // The new counts in sAllocate and again in __wrap_malloc, and the plain malloc once, hence a
    // lower bound.
    EXPECT_GE(sAllocations.load() - allocations, 2u);
    EXPECT_EQ(sLocks.load() - locks, 1u);
}

TEST(CCoreAudioPlayerRealTimeThreadsTests, TenSecondsWithAThousandHeadMovesNeitherAllocateNorLockOnTheAudioThread)
{
    sAllocations.store(0);
    sLocks.store(0);
    // The gate runs on the device thread: from its first call on, that thread counts.
    STestPlayer player(2, false, 480000, 0, 48000.0, [](void* context) {
        // sGate now runs counted as well; its push_back stays within the reserved capacity of
        // mHeads and so does not allocate.
        tIsDeviceThread = true;
        return STestPlayer::sGate(context);
    });
    player.mUnit->setPlayRange(CTimeInfo(0.0f), CTimeInfo(CTimeInfo::kFormatSamples, 480000, 48000.0f), false);
    ASSERT_EQ(player.mUnit->startPlaying(false), kNoError);
    std::minstd_rand random(5);
    for (UInt32 move = 0; move < 1000; move++) {
        // Move k waits for k slices, which spreads the moves over the playing instead of letting
        // them all run at once.
        player.waitForSlices(move);
        ASSERT_EQ(player.mUnit->beginPlaybackHeadMove(), kNoError);
        // The fixed seed repeats the same moves in every run, and each target leaves at least
        // 10001 of the 480000 frames to play, over 19 slices of 512.
        UInt64 frame = random() % 470000;
        player.mUnit->setPlaybackHead(CTimeInfo(CTimeInfo::kFormatSamples, frame, 48000.0f), true);
        ASSERT_EQ(player.mUnit->finishPlaybackHeadMove(), kNoError);
    }
    player.waitForEnd();
    EXPECT_EQ(player.mUnit->getUnderrunCount(), 0u);
    UInt64 slices = player.mSliceCount.load();
    player.deleteUnit();
    // Shows that the device thread really did play, without which the two zeros below would prove
    // nothing.
    EXPECT_GE(slices, 1000u);
    EXPECT_EQ(sAllocations.load(), 0u);
    EXPECT_EQ(sLocks.load(), 0u);
}
