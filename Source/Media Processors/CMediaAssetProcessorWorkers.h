// The worker threads of a conversion job: each runs one unit of work at a time (an item's analysis or processing
// pipeline, driven block by block to its end) while the job's steps stay on the main loop. A unit owns everything
// it touches for as long as it runs; the main loop reads only its progress and, once it has ended, its result.
//
// Threads: add, pause, resume, cancel and destruction on the main thread. A unit's block and end procedures run on
// a worker, whose log entries go to the log file only (the main loop reports each unit's outcome itself, in order).
// Cancelling lets each running unit end after its current block with kProcessorCancelledError and returns when
// every worker is idle; units not yet taken end the same way without a block.

#pragma once

#include "SError.h"

#include <atomic>
#include <functional>
#include <memory>

struct SMPUReadInfo;
struct CMediaAssetProcessorWorkersInternals;

constexpr SError kProcessorCancelledError = makeError('CONV', 9);

struct SProcessorWork {
    using FBlock = std::function<SError(SMPUReadInfo& info)>;
    // After the last block, with its result, on the worker.
    using FEnd = std::function<void(SError result)>;

    SProcessorWork(UInt32 index, FBlock block, FEnd end);

    bool isDone() const { return mIsDone.load(std::memory_order_acquire); }
    // Valid once done.
    SError getResult() const { return mResult; }
    // The seconds of audio its blocks have moved so far.
    Float32 getSeconds() const { return mSeconds.load(std::memory_order_relaxed); }

    const UInt32 mIndex;
    FBlock mBlock;
    FEnd mEnd;
    SError mResult = kNoError;
    std::atomic<Float32> mSeconds{0.0f};
    std::atomic<bool> mIsDone{false};
};

class CMediaAssetProcessorWorkers {
public:
    // Called on a worker before each block, with the unit's index and the cancel flag (tests hold a unit with it).
    using FBlockHook = void (*)(UInt32 index, const std::atomic<bool>& cancelled);

    CMediaAssetProcessorWorkers();
    CMediaAssetProcessorWorkers(const CMediaAssetProcessorWorkers&) = delete;
    CMediaAssetProcessorWorkers& operator=(const CMediaAssetProcessorWorkers&) = delete;
    ~CMediaAssetProcessorWorkers();

    // The preference "processorMaxThreads": 0 (the default) is one per core this process may use, 1 the serial
    // order of one unit at a time.
    static UInt32 getPreferredThreadCount();
    static void setBlockHook(FBlockHook hook);

    // Clears an earlier cancel; threads are made as units need them, up to the count.
    void begin(UInt32 threadCount);
    UInt32 getThreadCount() const;
    void add(const std::shared_ptr<SProcessorWork>& work);
    // Workers take no block while paused.
    void setPaused(bool paused);
    void cancel();

private:
    CMediaAssetProcessorWorkersInternals* mInternals;
};
