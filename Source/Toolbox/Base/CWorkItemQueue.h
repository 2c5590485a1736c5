// A pool of worker threads that runs work items by priority, shared by a tree of queues that each limit how many
// of their items run at once.

#pragma once

#include "BasicTypes.h"

struct CWorkItemInternals;
struct CWorkItemQueueInternals;

class CWorkItem {
public:
    enum EState : SInt32 {
        kStateWaiting = 0,
        kStateRunning = 1,
        kStateFinished = 2,
    };

    CWorkItem();
    virtual ~CWorkItem() = 0;
    CWorkItem(const CWorkItem&) = delete;
    CWorkItem& operator=(const CWorkItem&) = delete;

    // Runs on a worker thread.
    virtual void perform() = 0;
    // State 2 calls didFinish (on the worker thread, once the item has been performed), state 3 didEnterState3.
    virtual void didFinish() {}
    virtual void didEnterState3() {}

    // Read from any thread.
    SInt32 getState() const;
    void setState(SInt32 state);

private:
    CWorkItemInternals* mInternals;
};

class CProcWorkItem : public CWorkItem {
public:
    using Proc = void (*)(void* context, CWorkItem& item);

    CProcWorkItem(Proc proc, void* context) : mProc(proc), mContext(context) {}

    void perform() override { mProc(mContext, *this); }

private:
    Proc mProc;
    void* mContext;
};

class CWorkItemQueue {
public:
    // A child of the shared queue.
    explicit CWorkItemQueue(SInt32 threadLimit);
    CWorkItemQueue(CWorkItemQueue& parent, SInt32 threadLimit);
    // Waiting items are dropped and never start; running ones are waited for; child queues go to the parent.
    virtual ~CWorkItemQueue();
    CWorkItemQueue(const CWorkItemQueue&) = delete;
    CWorkItemQueue& operator=(const CWorkItemQueue&) = delete;

    // Its thread limit is one less than the processor count, so that one processor stays for the program, but
    // at least 1.
    static CWorkItemQueue& getSharedQueue();
    // The count the shared queue is sized by when it is first made; the system's count by default.
    static void setProcessorCount(UInt32 processorCount);
    static SInt32 getSharedThreadLimit(UInt32 processorCount);

    // The smaller priority runs first, then the older item. The caller keeps the item, which must live until it
    // has finished.
    void addWorkItem(CWorkItem& workItem, SInt32 priority);
    // The queue owns the item, which is valid until it has finished.
    CWorkItem& addProc(CProcWorkItem::Proc proc, void* context, SInt32 priority);

    // Running items go on; no new item of this queue or its children starts.
    void suspend();
    void resume();

    // The running items of this queue and of all its descendants.
    UInt32 getActiveCount() const;

private:
    struct SShared {};
    explicit CWorkItemQueue(SShared);

    CWorkItemQueueInternals* mInternals;
};
