// The worker threads of a conversion job: each runs one unit of work at a time (an item's analysis or processing
// pipeline, built and then driven block by block to its end) while the job's steps stay on the main loop. A unit
// owns everything it touches for as long as it runs; the main loop reads only its progress and, once it is set up
// or has ended, its reports and its result.
//
// Threads: add, pause, resume, cancel and destruction on the main thread. A unit's set-up, block and end procedures
// run on a worker; the set-ups of the workers take turns. What the set-up reports (and, when it fails, the end too) is kept with the unit for the main
// loop to make in item order, where a serial run would have made it; the blocks' and a set-up unit's end's log
// entries go to the log file only (the main loop reports each unit's outcome itself, in order). Cancelling lets
// each running unit end after its current block with kProcessorCancelledError and returns when every worker is
// idle; units not yet taken end the same way without a set-up or a block. A block that finishes its outputs
// stops within a piece of their finishing (CMediaFileWritingStop), which takes the block's own error.

#pragma once

#include "CLogServices.h"
#include "CString.h"
#include "SError.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

struct SMPUReadInfo;
struct CMediaAssetProcessorWorkersInternals;

constexpr SError kProcessorCancelledError = makeError('CONV', 9);

struct SProcessorWork {
    // Before the first block, on the worker: what the unit needs (files made and opened, its pipeline built).
    using FSetup = std::function<SError()>;
    using FBlock = std::function<SError(SMPUReadInfo& info)>;
    // After the last block, with its result (a failed set-up's too), on the worker.
    using FEnd = std::function<void(SError result)>;

    SProcessorWork(UInt32 index, FSetup setup, FBlock block, FEnd end);

    // Set up without a failure: its blocks run or have run.
    bool isSetUp() const { return mIsSetUp.load(std::memory_order_acquire); }
    bool isDone() const { return mIsDone.load(std::memory_order_acquire); }
    // Valid once done.
    SError getResult() const { return mResult; }
    // The seconds of audio its blocks have moved so far.
    Float32 getSeconds() const { return mSeconds.load(std::memory_order_relaxed); }
    // On the main thread once set up or done: the reports kept for it are made, once.
    void makeReports();

    struct SReport {
        CLogServices::EReportKind mKind;
        CString mText;
    };

    const UInt32 mIndex;
    FSetup mSetup;
    FBlock mBlock;
    FEnd mEnd;
    SError mResult = kNoError;
    std::vector<SReport> mReports;
    std::atomic<Float32> mSeconds{0.0f};
    std::atomic<bool> mIsSetUp{false};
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
