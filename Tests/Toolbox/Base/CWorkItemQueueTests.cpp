#include "CLock.h"
#include "CString.h"
#include "CThread.h"
#include "CWorkItemQueue.h"
#include "TestDeadline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <pthread.h>
#include <thread>
#include <vector>

namespace {

// What items report: the order they ran in, and a gate that holds them until the test opens it. The gate and
// the progress have conditions of their own, so that a signal meant for the test never wakes a held item instead.
struct SRecorder {
    CCondition mGate;
    bool mIsOpen = true;
    CCondition mProgress;
    std::vector<int> mOrder;
    UInt32 mStarted = 0;

    void run(int identifier)
    {
        signalProgress([this] { mStarted++; });
        mGate.waitUntil([this] { return mIsOpen; });
        // Passes the wake-up on to the next held item.
        mGate.lock();
        mGate.signal();
        mGate.unlock();
        signalProgress([&] { mOrder.push_back(identifier); });
    }
    template <typename T> void signalProgress(T change)
    {
        mProgress.lock();
        change();
        mProgress.signal();
        mProgress.unlock();
    }
    void setOpen(bool isOpen)
    {
        mGate.lock();
        mIsOpen = isOpen;
        mGate.signal();
        mGate.unlock();
    }
    void waitForStarted(UInt32 count) { mProgress.waitUntil([&] { return mStarted >= count; }); }
    void waitForFinished(size_t count) { mProgress.waitUntil([&] { return mOrder.size() >= count; }); }
    std::vector<int> getOrder()
    {
        mProgress.lock();
        std::vector<int> order = mOrder;
        mProgress.unlock();
        return order;
    }
};

void sOpenFor(SRecorder& recorder, size_t finishedCount)
{
    recorder.setOpen(true);
    recorder.waitForFinished(finishedCount);
}

struct SItemContext {
    SRecorder* mRecorder;
    int mIdentifier;
};

void sRunItem(void* context, CWorkItem&)
{
    SItemContext& itemContext = *static_cast<SItemContext*>(context);
    itemContext.mRecorder->run(itemContext.mIdentifier);
}

class CRecordingWorkItem : public CWorkItem {
public:
    CRecordingWorkItem(SRecorder& recorder, int identifier) : mRecorder(recorder), mIdentifier(identifier) {}

    void perform() override { mRecorder.run(mIdentifier); }
    void didFinish() override { mFinishedState = getState(); }

    SRecorder& mRecorder;
    int mIdentifier;
    SInt32 mFinishedState = -1;
};

class CWorkItemQueueTest : public testing::Test {
protected:
    // The shared queue is made once per process: every case here sizes it as for 8 processors.
    void SetUp() override { CWorkItemQueue::setProcessorCount(8); }
};

TEST_F(CWorkItemQueueTest, SharedThreadLimitLeavesOneProcessorButIsAtLeastOne)
{
    struct SCase {
        UInt32 mProcessorCount;
        SInt32 mThreadLimit;
    } cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 2}, {8, 7}, {64, 63}};
    for (const SCase& testCase : cases)
        EXPECT_EQ(CWorkItemQueue::getSharedThreadLimit(testCase.mProcessorCount), testCase.mThreadLimit)
                << testCase.mProcessorCount;
}

void sRunOneItemOnOneProcessor()
{
    CWorkItemQueue::setProcessorCount(1);
    SRecorder recorder;
    SItemContext context{&recorder, 1};
    CWorkItemQueue::getSharedQueue().addProc(sRunItem, &context, 0);
    recorder.waitForFinished(1);
    EXPECT_EQ(recorder.getOrder(), std::vector<int>{1});
}

// In a process of its own, whose shared queue is made for one processor.
TEST(CWorkItemQueueOneProcessorTest, AnItemRunsOnOneProcessor)
{
    EXPECT_FINISHES_WITHIN(30, sRunOneItemOnOneProcessor());
}

TEST_F(CWorkItemQueueTest, AtMostSevenItemsRunAtOnceOnEightProcessors)
{
    SRecorder recorder;
    recorder.setOpen(false);
    std::vector<CRecordingWorkItem*> items;
    for (int i = 0; i < 10; i++) {
        items.push_back(new CRecordingWorkItem(recorder, i));
        CWorkItemQueue::getSharedQueue().addWorkItem(*items.back(), 0);
    }

    // Dispatching is done by the time the add returns.
    int runningCount = 0, waitingCount = 0;
    for (CRecordingWorkItem* item : items) {
        runningCount += (item->getState() == CWorkItem::kStateRunning) ? 1 : 0;
        waitingCount += (item->getState() == CWorkItem::kStateWaiting) ? 1 : 0;
    }
    EXPECT_EQ(runningCount, 7);
    EXPECT_EQ(waitingCount, 3);
    EXPECT_EQ(CWorkItemQueue::getSharedQueue().getActiveCount(), 7u);

    sOpenFor(recorder, 10);
    // The state is set, then the hook runs, then the queue lets go of the item.
    while (CWorkItemQueue::getSharedQueue().getActiveCount() != 0)
        sched_yield();
    for (CRecordingWorkItem* item : items) {
        EXPECT_EQ(item->getState(), CWorkItem::kStateFinished);
        EXPECT_EQ(item->mFinishedState, CWorkItem::kStateFinished);
        delete item;
    }
}

TEST_F(CWorkItemQueueTest, SmallerPriorityFirstThenOlder)
{
    SRecorder recorder;
    CWorkItemQueue queue(1);
    queue.suspend();
    SItemContext contexts[] = {{&recorder, 0}, {&recorder, 1}, {&recorder, 2}};
    SInt32 priorities[] = {5, 1, 1};
    for (int i = 0; i < 3; i++)
        queue.addProc(sRunItem, &contexts[i], priorities[i]);
    EXPECT_EQ(queue.getActiveCount(), 0u);

    queue.resume();
    recorder.waitForFinished(3);
    EXPECT_EQ(recorder.getOrder(), (std::vector<int>{1, 2, 0}));
}

TEST_F(CWorkItemQueueTest, ChildWithLimitOneRunsOneItemAtATime)
{
    SRecorder recorder;
    recorder.setOpen(false);
    CWorkItemQueue parent(4);
    CWorkItemQueue child(parent, 1);
    CRecordingWorkItem first(recorder, 1), second(recorder, 2);
    child.addWorkItem(first, 0);
    child.addWorkItem(second, 0);

    recorder.waitForStarted(1);
    EXPECT_EQ(first.getState(), CWorkItem::kStateRunning);
    EXPECT_EQ(second.getState(), CWorkItem::kStateWaiting);
    EXPECT_EQ(child.getActiveCount(), 1u);
    EXPECT_EQ(parent.getActiveCount(), 1u);

    sOpenFor(recorder, 2);
    EXPECT_EQ(recorder.getOrder(), (std::vector<int>{1, 2}));
    while (parent.getActiveCount() != 0)
        sched_yield();
}

TEST_F(CWorkItemQueueTest, SuspendedQueueStartsNothingOfItsOwnOrItsChildren)
{
    SRecorder recorder;
    CWorkItemQueue parent(4);
    CWorkItemQueue child(parent, 4);
    parent.suspend();
    CRecordingWorkItem own(recorder, 1), childs(recorder, 2);
    parent.addWorkItem(own, 0);
    child.addWorkItem(childs, 0);
    EXPECT_EQ(own.getState(), CWorkItem::kStateWaiting);
    EXPECT_EQ(childs.getState(), CWorkItem::kStateWaiting);

    parent.resume();
    recorder.waitForFinished(2);
    // Both may run at once, so their order is open.
    std::vector<int> order = recorder.getOrder();
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    while (parent.getActiveCount() != 0)
        sched_yield();
}

struct SProcRecord {
    CCondition mCondition;
    void* mContext = nullptr;
    CWorkItem* mItem = nullptr;
    pthread_t mThread = {};
    bool mHasRun = false;
};

void sRecordProc(void* context, CWorkItem& item)
{
    SProcRecord& record = *static_cast<SProcRecord*>(context);
    record.mCondition.lock();
    record.mContext = context;
    record.mItem = &item;
    record.mThread = pthread_self();
    record.mHasRun = true;
    record.mCondition.signal();
    record.mCondition.unlock();
}

TEST_F(CWorkItemQueueTest, ProcGetsItsContextAndItemOnAWorkerThread)
{
    SProcRecord record;
    CWorkItemQueue queue(2);
    CWorkItem& item = queue.addProc(sRecordProc, &record, 0);
    record.mCondition.waitUntil([&] { return record.mHasRun; });
    EXPECT_EQ(record.mContext, &record);
    EXPECT_EQ(record.mItem, &item);
    EXPECT_FALSE(pthread_equal(record.mThread, pthread_self()));
    while (queue.getActiveCount() != 0)
        sched_yield();
}

// Lets the running item end once the queue's destruction has begun: an end before it would let the queue start
// the next item, which the destruction is to drop. The destructor suspends the queue first thing, so the grace
// after the flag covers a loaded machine's descheduling.
struct SOpener {
    SRecorder& mRecorder;
    std::atomic<bool> mIsDestroying{false};
};

void sOpenOnceDestroying(CThread&, void* userData)
{
    SOpener& opener = *static_cast<SOpener*>(userData);
    opener.mRecorder.waitForStarted(1);
    while (!opener.mIsDestroying.load())
        sched_yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    opener.mRecorder.setOpen(true);
}

TEST_F(CWorkItemQueueTest, DestroyingAQueueWaitsForItsRunningItemsAndKeepsItsChildren)
{
    SRecorder recorder, childRecorder;
    recorder.setOpen(false);
    CRecordingWorkItem running(recorder, 1), dropped(recorder, 2), childItem(childRecorder, 3);
    CWorkItemQueue* queue = new CWorkItemQueue(1);
    CWorkItemQueue child(*queue, 1);
    queue->addWorkItem(running, 0);
    queue->addWorkItem(dropped, 0);
    // The parent's limit holds the child's item back while the parent's item runs.
    child.addWorkItem(childItem, 0);
    EXPECT_EQ(childItem.getState(), CWorkItem::kStateWaiting);

    SOpener opening{recorder};
    CThread opener(sOpenOnceDestroying, &opening, CString("Opener"));
    opening.mIsDestroying = true;
    delete queue;
    EXPECT_EQ(recorder.getOrder(), std::vector<int>{1});
    EXPECT_EQ(running.mFinishedState, CWorkItem::kStateFinished);
    EXPECT_EQ(dropped.getState(), CWorkItem::kStateWaiting);

    childRecorder.waitForFinished(1);
    EXPECT_EQ(childRecorder.getOrder(), std::vector<int>{3});
    while (child.getActiveCount() != 0)
        sched_yield();
}

} // namespace
