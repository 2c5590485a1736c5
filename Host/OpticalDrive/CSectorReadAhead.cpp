#include "CSectorReadAhead.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace Host {

struct CSectorReadAheadInternals {
    CSectorReadAhead::FRead mRead;
    uint32_t mEnd;
    uint32_t mCapacity;
    // Sector s lies at slot s % capacity while it is in [mNext, mReadEnd).
    std::vector<uint8_t> mRing;

    std::mutex mMutex;
    // Each side wakes the other only when it waits, and the asker only once its whole take (or as much of it as
    // the ring holds) is read: a wake-up for each sector would cost as much as the reading.
    std::condition_variable mDataRead;
    std::condition_variable mSpaceFreed;
    uint32_t mNext;
    uint32_t mReadEnd;
    // The read end the asker waits for; 0 when it does not wait.
    uint32_t mWantedEnd = 0;
    bool mIsReaderWaiting = false;
    // The error of the sector at mReadEnd, which ends the reading.
    int mError = 0;
    bool mIsStopping = false;
    std::thread mThread;

    CSectorReadAheadInternals(CSectorReadAhead::FRead read, uint32_t start, uint32_t end, uint32_t capacity) :
        mRead(std::move(read)), mEnd(std::max(start, end)), mCapacity(std::max<uint32_t>(capacity, 1)),
        mRing((size_t) mCapacity * CSectorReadAhead::kSectorBytes), mNext(start), mReadEnd(start)
    {
    }

    uint8_t* slot(uint32_t sector)
    {
        return mRing.data() + (size_t) (sector % mCapacity) * CSectorReadAhead::kSectorBytes;
    }

    // The slot at mReadEnd is outside [mNext, mReadEnd), so the consumer never copies from it while it is written.
    void readAhead()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        while (!mIsStopping && (mError == 0) && (mReadEnd < mEnd)) {
            if (mReadEnd - mNext >= mCapacity) {
                mIsReaderWaiting = true;
                mSpaceFreed.wait(lock);
                mIsReaderWaiting = false;
                continue;
            }
            uint8_t* bytes = slot(mReadEnd);
            lock.unlock();
            int error = mRead(bytes);
            lock.lock();
            if (error != 0)
                mError = error;
            else
                mReadEnd++;
            if ((mWantedEnd != 0) && ((mReadEnd >= mWantedEnd) || (error != 0) || (mReadEnd == mEnd)))
                mDataRead.notify_one();
        }
    }

    void start()
    {
        if (!mThread.joinable() && (mError == 0) && (mReadEnd < mEnd)) {
            mIsStopping = false;
            mThread = std::thread([this] { readAhead(); });
        }
    }

    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mIsStopping = true;
        }
        mSpaceFreed.notify_one();
        if (mThread.joinable())
            mThread.join();
    }
};

CSectorReadAhead::CSectorReadAhead(FRead read, uint32_t start, uint32_t end, uint32_t capacity) :
    mInternals(new CSectorReadAheadInternals(std::move(read), start, end, capacity))
{
    mInternals->start();
}

CSectorReadAhead::~CSectorReadAhead()
{
    mInternals->stop();
    delete mInternals;
}

uint32_t CSectorReadAhead::getNext() const
{
    std::lock_guard<std::mutex> lock(mInternals->mMutex);
    return mInternals->mNext;
}

int CSectorReadAhead::take(uint32_t count, uint8_t* bytes)
{
    CSectorReadAheadInternals& internals = *mInternals;
    if ((uint64_t) getNext() + count > internals.mEnd)
        return EIO;
    internals.start();
    for (uint32_t taken = 0; taken < count;) {
        std::unique_lock<std::mutex> lock(internals.mMutex);
        uint32_t first = internals.mNext;
        internals.mWantedEnd = first + std::min(count - taken, internals.mCapacity);
        internals.mDataRead.wait(lock, [&] { return (internals.mReadEnd >= internals.mWantedEnd) ||
                                                    (internals.mError != 0); });
        internals.mWantedEnd = 0;
        uint32_t available = std::min(internals.mReadEnd - first, count - taken);
        if (available == 0)
            return internals.mError;
        lock.unlock();
        // Copied outside the lock: the reading thread writes no slot of [mNext, mReadEnd).
        for (uint32_t i = 0; i < available; i++)
            std::memcpy(bytes + (size_t) (taken + i) * kSectorBytes, internals.slot(first + i), kSectorBytes);
        taken += available;
        lock.lock();
        internals.mNext += available;
        if (internals.mIsReaderWaiting)
            internals.mSpaceFreed.notify_one();
    }
    return 0;
}

void CSectorReadAhead::pause()
{
    mInternals->stop();
}

} // namespace Host
