/*
 * Runs work items from a tree of queues on one process-wide pool of threads. Adding an item puts
 * it in its queue's waiting list and calls sDispatch, which asks the shared root queue for the
 * next item, moves it to the running list and hands it to an idle or new worker. The worker
 * performs it, removes it, turns idle and dispatches again. Where locks nest, the dispatch lock is
 * taken before a queue's or worker's lock; taking them the other way round could deadlock.
 */
#include "CWorkItemQueue.h"

#include "Assertions.h"
#include "CArray.h"
#include "CEquatable.h"
#include "CLock.h"
#include "CString.h"
#include "CSystemInfo.h"
#include "CThread.h"
#include "TILockingArray.h"

#include <atomic>

struct CWorkItemInternals {
    std::atomic<SInt32> mState{CWorkItem::kStateWaiting};
};

namespace {

struct SWorkItemQueueReference {
    CWorkItemQueueInternals* mQueueInternals;
};

// One per queued item. A queue-made item is shared by use count so that the info can be copied safely.
struct SWorkItemInfo : public CEquatable {
    SWorkItemInfo(CWorkItemQueueInternals& queueInternals, CWorkItem& workItem, bool ownsWorkItem, SInt32 priority,
                  UInt32 sequenceNumber) :
        mQueueInternals(queueInternals), mWorkItem(workItem), mOwnedUseCount(ownsWorkItem ? new UInt32(1) : nullptr),
        mPriority(priority), mSequenceNumber(sequenceNumber)
    {}
    ~SWorkItemInfo() override
    {
        if ((mOwnedUseCount != nullptr) && (--*mOwnedUseCount == 0)) {
            delete mOwnedUseCount;
            delete &mWorkItem;
        }
    }
    SWorkItemInfo(const SWorkItemInfo&) = delete;
    SWorkItemInfo& operator=(const SWorkItemInfo&) = delete;

    // Identity, so two infos for the same work item stay distinct.
    bool operator==(const CEquatable& other) const override { return this == &other; }

    CWorkItemQueueInternals& mQueueInternals;
    CWorkItem& mWorkItem;
    UInt32* mOwnedUseCount;
    SInt32 mPriority;
    UInt32 mSequenceNumber;
};

// A worker and its mailbox: sDispatch puts an item into mWorkItemInfo, and the thread takes it out
// and sets it back to null.
struct SWorkItemThreadInfo {
    CCondition mCondition;
    CThread* mThread = nullptr;
    // Written under the condition's mutex (and the dispatch lock); null while idle.
    SWorkItemInfo* mWorkItemInfo = nullptr;
};

// The process-wide pool: made with the shared queue and never destroyed, since workers wait on it until the end.
struct SDispatcher {
    // Guards both worker lists and the choice of the next item.
    CLock mLock;
    TIArray<SWorkItemThreadInfo> mBusyWorkers;
    TIArray<SWorkItemThreadInfo> mIdleWorkers;
    CWorkItemQueueInternals* mSharedInternals = nullptr;
};

// Returns a reference so that the shared queue's constructor can set the pointer. It is null until
// then, and the other users rely on that queue existing first.
SDispatcher*& sGetDispatcherRef()
{
    static SDispatcher* sDispatcher = nullptr;
    return sDispatcher;
}

// Atomic because sAdd draws numbers without holding a lock.
std::atomic<UInt32> sNextSequenceNumber(0);
// 0 means not set, and the system is asked instead.
std::atomic<UInt32> sProcessorCount(0);

SInt32 sCompareWaiting(CArray::ItemRef item1, CArray::ItemRef item2, void*)
{
    const SWorkItemInfo& info1 = *static_cast<const SWorkItemInfo*>(item1);
    const SWorkItemInfo& info2 = *static_cast<const SWorkItemInfo*>(item2);
    // The lower priority value comes first, and equal ones run in the order they were added:
    // priority 0 with number 9 goes before priority 1 with number 3.
    if (info1.mPriority != info2.mPriority)
        return (info1.mPriority < info2.mPriority) ? -1 : 1;
    if (info1.mSequenceNumber != info2.mSequenceNumber)
        return (info1.mSequenceNumber < info2.mSequenceNumber) ? -1 : 1;

    return 0;
}

} // namespace

// The queue lock is the mutex of mCondition, which also wakes a destructor waiting for the running items.
struct CWorkItemQueueInternals {
    CWorkItemQueueInternals(CWorkItemQueueInternals* parent, SInt32 threadLimit) :
        mParent(parent), mThreadLimit(threadLimit)
    {}

    void lock() { mCondition.lock(); }
    void unlock() { mCondition.unlock(); }

    // Counts the running items of this queue and of the queues below it, so a queue's limit covers
    // its whole subtree. Its own lock is released before the children are visited.
    UInt32 getActiveCount()
    {
        lock();
        UInt32 count = mRunningItems.getCount();
        unlock();
        mChildren.apply([](SWorkItemQueueReference& child, void* userData) {
            *static_cast<UInt32*>(userData) += child.mQueueInternals->getActiveCount();
        }, &count);

        return count;
    }

    // Priority orders the items of one queue; age decides between queues.
    SWorkItemInfo* getNextItem()
    {
        // Suspending or filling a queue also holds back its children, as they are reached only
        // through it. With a limit of 2, one item running here and one in a child, nothing more
        // starts.
        if (mIsSuspended || (getActiveCount() >= (UInt32) mThreadLimit))
            return nullptr;

        SWorkItemInfo* candidate = nullptr;
        lock();
        if (!mWaitingItems.isEmpty()) {
            // Sorted at each call because sAdd appends without regard to priority.
            mWaitingItems.sort(sCompareWaiting, nullptr);
            // The pointer stays valid after the unlock because waiting items leave the list only
            // under the dispatch lock, which sDispatch holds around this call.
            candidate = &mWaitingItems[0];
        }
        unlock();
        mChildren.apply([](SWorkItemQueueReference& child, void* userData) {
            SWorkItemInfo*& candidate = *static_cast<SWorkItemInfo**>(userData);
            SWorkItemInfo* item = child.mQueueInternals->getNextItem();
            // If this queue offers number 7 and a child number 5, the child's item wins whatever
            // the two priorities are.
            if ((item != nullptr) && ((candidate == nullptr) || (item->mSequenceNumber < candidate->mSequenceNumber)))
                candidate = item;
        }, &candidate);

        return candidate;
    }

    // Suspension and the parent change only under the dispatch lock.
    std::atomic<bool> mIsSuspended{false};
    // Null for the shared queue, the root of the tree.
    CWorkItemQueueInternals* mParent;
    SInt32 mThreadLimit;
    // This queue's entry in the parent's mChildren, kept so that the destructor can remove it.
    SWorkItemQueueReference* mOwnReference = nullptr;
    TILockingArray<SWorkItemQueueReference> mChildren;
    TIArray<SWorkItemInfo> mRunningItems;
    TIArray<SWorkItemInfo> mWaitingItems;
    CCondition mCondition;
};

namespace {

void sDispatch();

void sRunWorker(CThread&, void* userData)
{
    SWorkItemThreadInfo& worker = *static_cast<SWorkItemThreadInfo*>(userData);
    SDispatcher& dispatcher = *sGetDispatcherRef();
    for (;;) {
        worker.mCondition.waitUntil([&] { return worker.mWorkItemInfo != nullptr; });
        // Locking again after the wait is enough: this worker is listed as busy until it finishes,
        // so no other item is assigned in between.
        worker.mCondition.lock();
        SWorkItemInfo& info = *worker.mWorkItemInfo;
        worker.mWorkItemInfo = nullptr;
        worker.mCondition.unlock();

        // No lock is held here, so the item may take its time and may add further items.
        info.mWorkItem.perform();
        // Comes before the removal, so didFinish runs while the item still counts as running and
        // the queue's destructor still waits for it. Destroying the queue from didFinish would
        // therefore wait forever.
        info.mWorkItem.setState(CWorkItem::kStateFinished);

        // Signalled before the unlock: a destructor waiting for this item frees the queue once it sees it gone.
        CWorkItemQueueInternals& queueInternals = info.mQueueInternals;
        // The queue is taken out of info beforehand, so info is not read after its removal.
        queueInternals.lock();
        queueInternals.mRunningItems.remove(info);
        queueInternals.mCondition.signal();
        queueInternals.unlock();

        dispatcher.mLock.lock();
        // The worker must be idle before sDispatch runs, or it would still count against the limit
        // and could not receive the next item itself.
        dispatcher.mBusyWorkers.detach(worker);
        dispatcher.mIdleWorkers.add(&worker);
        dispatcher.mLock.unlock();

        sDispatch();
    }
}

void sAssign(SWorkItemThreadInfo& worker, SWorkItemInfo& info)
{
    worker.mCondition.lock();
    worker.mWorkItemInfo = &info;
    worker.mCondition.signal();
    worker.mCondition.unlock();
}

void sDispatch()
{
    SDispatcher& dispatcher = *sGetDispatcherRef();
    dispatcher.mLock.lock();
    SInt32 threadLimit = dispatcher.mSharedInternals->mThreadLimit;
    SWorkItemInfo* info = dispatcher.mSharedInternals->getNextItem();
    // Busy workers are counted as well as running items, because a worker stays busy for a moment
    // after its item has left the running list. An item not taken here stays in the waiting list,
    // and that worker's own sDispatch finds it.
    while ((info != nullptr) && (dispatcher.mBusyWorkers.getCount() < (UInt32) threadLimit)) {
        CWorkItemQueueInternals& queueInternals = info->mQueueInternals;
        queueInternals.lock();
        // Both moves happen under one hold of the queue lock, so others that lock the queue never
        // see the item in neither list.
        queueInternals.mWaitingItems.detach(*info);
        queueInternals.mRunningItems.add(info);
        // Set before a worker gets the item, so that it cannot overwrite the finished state.
        info->mWorkItem.setState(CWorkItem::kStateRunning);
        queueInternals.unlock();

        if (!dispatcher.mIdleWorkers.isEmpty()) {
            SWorkItemThreadInfo& worker = dispatcher.mIdleWorkers[0];
            dispatcher.mIdleWorkers.detach(worker);
            sAssign(worker, *info);
            // Adding after the assignment is fine: even a worker that finishes at once needs the
            // dispatch lock, held here, to leave the busy list.
            dispatcher.mBusyWorkers.add(&worker);
        } else {
            SWorkItemThreadInfo* worker = new SWorkItemThreadInfo;
            // Filled in before the thread starts, so its first wait ends at once.
            worker->mWorkItemInfo = info;
            dispatcher.mBusyWorkers.add(worker);
            // New threads start only when none is idle, so the busy count, which includes this
            // worker, is also the number of workers: the first thread is #1.
            worker->mThread = new CThread(sRunWorker, worker,
                    CString("CWorkItemQueue Thread #") + CString(dispatcher.mBusyWorkers.getCount()));
        }

        info = dispatcher.mSharedInternals->getNextItem();
    }
    dispatcher.mLock.unlock();
}

void sAdd(CWorkItemQueueInternals& internals, CWorkItem& workItem, bool ownsWorkItem, SInt32 priority)
{
    SWorkItemInfo* info = new SWorkItemInfo(internals, workItem, ownsWorkItem, priority, sNextSequenceNumber++);
    internals.lock();
    internals.mWaitingItems.add(info);
    internals.unlock();

    // Called after the queue lock is released, since sDispatch takes the dispatch lock first.
    sDispatch();
}

} // namespace

CWorkItem::CWorkItem() : mInternals(new CWorkItemInternals) {}

CWorkItem::~CWorkItem()
{
    delete mInternals;
}

SInt32 CWorkItem::getState() const
{
    return mInternals->mState;
}

void CWorkItem::setState(SInt32 state)
{
    // Stored before the calls below, so they already see the new state.
    mInternals->mState = state;
    if (state == kStateFinished)
        didFinish();
    else if (state == 3)
        didEnterState3();
}

CWorkItemQueue::CWorkItemQueue(SShared) :
    mInternals(new CWorkItemQueueInternals(nullptr,
            getSharedThreadLimit((sProcessorCount != 0) ? sProcessorCount.load() : CSystemInfo::getCPUCount())))
{
    // Must not call getSharedQueue, which is still initialising its static while this runs.
    SDispatcher* dispatcher = new SDispatcher;
    dispatcher->mSharedInternals = mInternals;
    sGetDispatcherRef() = dispatcher;
}

CWorkItemQueue::CWorkItemQueue(SInt32 threadLimit) : CWorkItemQueue(getSharedQueue(), threadLimit) {}

CWorkItemQueue::CWorkItemQueue(CWorkItemQueue& parent, SInt32 threadLimit) :
    mInternals(new CWorkItemQueueInternals(parent.mInternals, threadLimit))
{
    mInternals->mOwnReference = new SWorkItemQueueReference{mInternals};
    // From here on sDispatch can reach the queue through its parent.
    parent.mInternals->mChildren.add(mInternals->mOwnReference);
}

CWorkItemQueue::~CWorkItemQueue()
{
    // The shared queue lives as long as the process; only child queues come here.
    SDispatcher& dispatcher = *sGetDispatcherRef();
    dispatcher.mLock.lock();
    // Suspending and emptying under the dispatch lock ensures that no further item of this queue
    // starts. Dropped items never run.
    mInternals->mIsSuspended = true;
    mInternals->lock();
    mInternals->mWaitingItems.removeAll();
    mInternals->unlock();
    dispatcher.mLock.unlock();

    // Waits without the dispatch lock, so that other queues go on and the running items can still
    // add work. Only this queue's own items are waited for, not those of its children.
    mInternals->mCondition.waitUntil([this] { return mInternals->mRunningItems.isEmpty(); });

    dispatcher.mLock.lock();
    // Read under the lock, because the parent's own destructor may have given this queue a new
    // parent meanwhile.
    CWorkItemQueueInternals& parent = *mInternals->mParent;
    mInternals->mChildren.apply([](SWorkItemQueueReference& child, void* userData) {
        child.mQueueInternals->mParent = static_cast<CWorkItemQueueInternals*>(userData);
    }, &parent);
    // The children outlive this queue and move up one level, where the parent's limit and
    // suspension apply to them directly.
    mInternals->mChildren.moveAllTo(parent.mChildren);
    parent.mChildren.remove(*mInternals->mOwnReference);
    dispatcher.mLock.unlock();

    // Comes after the queue has left the tree, so getNextItem can no longer reach it.
    delete mInternals;

    // Moved children may now start items that this queue's limit held back.
    sDispatch();
}

CWorkItemQueue& CWorkItemQueue::getSharedQueue()
{
    // Static initialisation of a local is thread-safe, so the pool is made once.
    static CWorkItemQueue* sSharedQueue = new CWorkItemQueue(SShared());
    return *sSharedQueue;
}

void CWorkItemQueue::setProcessorCount(UInt32 processorCount)
{
    // Read once, when the shared queue is made, so it has an effect only before the first
    // getSharedQueue.
    sProcessorCount = processorCount;
}

SInt32 CWorkItemQueue::getSharedThreadLimit(UInt32 processorCount)
{
    // Leaves one processor free but keeps at least one thread: 8 gives 7, while 1 and 0 give 1.
    return (processorCount > 1) ? (SInt32) (processorCount - 1) : 1;
}

void CWorkItemQueue::addWorkItem(CWorkItem& workItem, SInt32 priority)
{
    // The caller keeps ownership, so the work item must stay alive until it has finished or its
    // queue is destroyed.
    sAdd(*mInternals, workItem, false, priority);
}

CWorkItem& CWorkItemQueue::addProc(CProcWorkItem::Proc proc, void* context, SInt32 priority)
{
    CProcWorkItem* workItem = new CProcWorkItem(proc, context);
    sAdd(*mInternals, *workItem, true, priority);

    return *workItem;
}

// Holds back new items of this queue and its children; running ones go on.
void CWorkItemQueue::suspend()
{
    SDispatcher& dispatcher = *sGetDispatcherRef();
    dispatcher.mLock.lock();
    mInternals->mIsSuspended = true;
    dispatcher.mLock.unlock();
}

void CWorkItemQueue::resume()
{
    SDispatcher& dispatcher = *sGetDispatcherRef();
    dispatcher.mLock.lock();
    mInternals->mIsSuspended = false;
    dispatcher.mLock.unlock();

    // Items that became ready need a new dispatch, called after the unlock because sDispatch takes
    // the same lock.
    sDispatch();
}

UInt32 CWorkItemQueue::getActiveCount() const
{
    return mInternals->getActiveCount();
}
